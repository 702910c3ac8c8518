#include "common/pimage/effects/tilt_shift.h"

#include <cmath>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/filters/blur/variable_blur.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/layers/linear_gradient_mask.h"

namespace {

bool Near(const TiltShiftPoint& a, const TiltShiftPoint& b) {
    return std::fabs(a.x - b.x) <= 0.001 && std::fabs(a.y - b.y) <= 0.001;
}

// trunc(size x fraction); a fraction that is not a number counts as 0.
sys::POINT ToPixels(const TiltShiftPoint& p, sys::SIZE size) {
    auto scale = [](double f, int n) { return std::isnan(f) ? 0 : SaturateToInt(std::trunc(n * f)); };
    return {scale(p.x, size.cx), scale(p.y, size.cy)};
}

}  // namespace

bool CTiltShiftParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CTiltShiftParams*>(&other);
    return o && o->blurType == blurType && o->Blur == Blur && o->Saturation == Saturation &&
           Near(o->StartGradient, StartGradient) && Near(o->StopGradient, StopGradient) &&
           Near(o->RestartGradient, RestartGradient) && Near(o->RestartBlur, RestartBlur) &&
           o->LensBlur.Equals(LensBlur);
}

CDIBPtr CTiltShift::MakeBlurMap(sys::SIZE size, const CTiltShiftParams& params) {
    CDIBPtr upper = CreateGradientMask(size, ToPixels(params.StartGradient, size), ToPixels(params.StopGradient, size),
                                       params.ProgressCallback, params.ProgressUserData);
    if (upper.IsEmpty()) return {};
    CDIBPtr lower = CreateGradientMask(size, ToPixels(params.RestartBlur, size),
                                       ToPixels(params.RestartGradient, size), params.ProgressCallback,
                                       params.ProgressUserData);
    if (lower.IsEmpty() || !CombineMasksMax(upper, lower)) return {};
    return upper;
}

CDIBPtr CTiltShift::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CTiltShiftParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    if (params->blurType != 0 && params->blurType != 1) return {};
    SetCurrentSource(source);
    CDIBPtr result;
    [&] {
        CDIBPtr image = source;
        if (params->Saturation > 0) {
            auto vp = SubFilterParams<CVibranceParams>(*params);
            vp.Strength = 0;
            vp.SaturationCurve.assign(256, params->Saturation);
            vp.HueCurve.assign(256, 0);
            vp.LightnessCurve.assign(256, 0);
            vp.CurveWidth = 256;
            CVibrance vibrance;
            image = vibrance.Apply(source, vp);
            if (image.IsEmpty()) return;
        }
        CDIBPtr map = MakeBlurMap(image->GetSize(), *params);
        if (map.IsEmpty()) return;
        if (params->blurType == 0) {
            auto bp = SubFilterParams<CVariableBlurParams>(*params);
            bp.RadiusMap = map;
            bp.Radius = static_cast<float>(params->Blur) * params->FilterFloat;
            bp.Iterations = 2;
            CVariableBlur blur;
            result = blur.Apply(image, bp);
        } else {
            CLensBlurParams lp = params->LensBlur;
            lp.DepthMap = map;
            CLensBlur blur;
            result = blur.Apply(image, lp);
        }
    }();
    ReleaseSource();
    return result;
}
