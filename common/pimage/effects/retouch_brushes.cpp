#include "common/pimage/effects/retouch_brushes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/pimage/effects/effect_rects.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/pimage/filters/tone/tone_curves.h"
#include "common/pimage/layers/blend_image.h"

namespace {

using effects::IsEmptyRect;
using effects::SameRect;

// The parameters' callback in the form the blend reports through.
int BlendProgress(void* params, unsigned done, unsigned total) {
    const auto* p = static_cast<const CFilterParams*>(params);
    return p->ProgressCallback(p->ProgressUserData, static_cast<int>(done), static_cast<int>(total));
}

}  // namespace

CRetouchBrush::CRetouchBrush() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

bool CRetouchBrush::UsesTarget(const CDIBPtr& target, const RECT& strokeRect, const RECT& rect) {
    if (target.IsEmpty() || IsEmptyRect(strokeRect) || IsEmptyRect(rect)) return false;
    const double w = target->GetWidth(), h = target->GetHeight();
    if (rect.left < 0 || rect.top < 0 || rect.right > w || rect.bottom > h) return false;
    const double area = (static_cast<double>(rect.right) - rect.left) * (static_cast<double>(rect.bottom) - rect.top);
    return area / (w * h) < 0.9;
}

template <class Filter>
CDIBPtr CRetouchBrush::RunBrush(const CDIBPtr& source, const CDIBPtr& target, const RECT& strokeRect,
                                const RECT& rect, int margin, const CFilterParams& params, bool blendProgress,
                                Filter&& filter) {
    if (UsesTarget(target, strokeRect, rect) && source->SameSize(target)) {
        CDIBPtr cut = CropDIB(source, rect);
        if (!cut.IsEmpty()) {
            CDIBPtr filtered = filter(cut);
            if (filtered.IsEmpty()) return {};
            BlendParams bp;
            bp.x = rect.left;
            bp.y = rect.top;
            if (margin > 0) {
                // Half the margin beyond the stroke stays; the rest only fed the blur.
                const int half = margin / 2;
                filtered = CropDIB(filtered, {half, half, cut->GetWidth() - half, cut->GetHeight() - half});
                if (filtered.IsEmpty()) return {};
                bp.x = strokeRect.left - half;
                bp.y = strokeRect.top - half;
            }
            const bool report = blendProgress && params.ProgressCallback;
            BlendImage(target, CDIBPtr(), filtered, CDIBPtr(), bp, report ? &BlendProgress : nullptr,
                       report ? const_cast<CFilterParams*>(&params) : nullptr);
            return target;
        }
    }
    return filter(source);
}

// ---- dodge and burn ------------------------------------------------------------------

bool CDodgeAndBurnBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDodgeAndBurnBrushParams*>(&other);
    return o && o->ToneBand == ToneBand && SameRect(o->StrokeRect, StrokeRect) && o->Strength == Strength &&
           o->Range == Range;
}

std::vector<int> CDodgeAndBurnBrush::BuildToneTable(int band, int strength, int range, int count) {
    std::vector<int> table(static_cast<size_t>(count));
    bool built = false;
    switch (band) {
        case 0: built = BuildShadowsToneCurve(table.data(), strength, range, count) != 0; break;
        case 1: built = BuildMidtonesToneCurve(table.data(), strength, count) != 0; break;
        case 2: built = BuildHighlightsToneCurve(table.data(), strength, range, count) != 0; break;
        default: break;
    }
    // Another band changes nothing (an all-zero master table would paint black).
    if (!built) std::iota(table.begin(), table.end(), 0);
    return table;
}

CDIBPtr CDodgeAndBurnBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDodgeAndBurnBrushParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const int count = source->GetBitCount() == 64 ? 65536 : 256;
    CCurvesParams curves = SubFilterParams<CCurvesParams>(*params);
    curves.RGBCurve = BuildToneTable(params->ToneBand, params->Strength, params->Range, count);
    curves.RedCurve.resize(static_cast<size_t>(count));
    std::iota(curves.RedCurve.begin(), curves.RedCurve.end(), 0);
    curves.GreenCurve = curves.BlueCurve = curves.RedCurve;
    return RunBrush(source, params->TargetImage, params->StrokeRect, params->StrokeRect, 0, *params, true,
                    [&](const CDIBPtr& image) {
                        CCurves filter;
                        return filter.Apply(image, curves);
                    });
}

// ---- saturation ----------------------------------------------------------------------

bool CSaturationBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSaturationBrushParams*>(&other);
    return o && SameRect(o->StrokeRect, StrokeRect) && o->Strength == Strength && o->UseVibrance == UseVibrance;
}

CDIBPtr CSaturationBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSaturationBrushParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    CVibranceParams vibrance = SubFilterParams<CVibranceParams>(*params);
    vibrance.HueCurve.assign(256, 0);
    vibrance.LightnessCurve = vibrance.HueCurve;
    if (params->UseVibrance) {
        vibrance.SaturationCurve.assign(256, 0);
        vibrance.Strength = params->Strength;
    } else {
        vibrance.SaturationCurve.assign(256, params->Strength);
        vibrance.Strength = 0;
    }
    return RunBrush(source, params->TargetImage, params->StrokeRect, params->StrokeRect, 0, *params, false,
                    [&](const CDIBPtr& image) {
                        CVibrance filter;
                        return filter.Apply(image, vibrance);
                    });
}

// ---- blur ----------------------------------------------------------------------------

bool CBlurBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CBlurBrushParams*>(&other);
    return o && SameRect(o->StrokeRect, StrokeRect) && o->TargetImage.Get() == TargetImage.Get() &&
           o->Strength == Strength;
}

float CBlurBrush::BlurRadius(int strength, double diagonal) {
    float r = static_cast<float>(strength) * static_cast<float>(diagonal) * 0.0001f;
    if (!(r > 0.7f)) r = 0.7f;
    // No blur reaches farther than the picture's diagonal.
    return std::min(r, std::max(0.7f, static_cast<float>(diagonal)));
}

int CBlurBrush::BlurMargin(float radius) {
    const int m = static_cast<int>(2.0f * radius);
    return m % 2 ? m + 1 : m;
}

CDIBPtr CBlurBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CBlurBrushParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const float r = BlurRadius(params->Strength, source->GetDiagonal());
    const int M = BlurMargin(r);
    const RECT& s = params->StrokeRect;
    auto grow = [](sys::LONG v, int by) { return SaturateToInt(static_cast<double>(v) + by); };
    const RECT grown{grow(s.left, -M), grow(s.top, -M), grow(s.right, M), grow(s.bottom, M)};
    CGaussianBlurParams blur = SubFilterParams<CGaussianBlurParams>(*params);
    blur.Radius = r;
    blur.IntegerRadius = 1;
    return RunBrush(source, params->TargetImage, s, grown, M, *params, false, [&](const CDIBPtr& image) {
        CGaussianBlur filter;
        return filter.Apply(image, blur);
    });
}
