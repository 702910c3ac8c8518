#include "common/pimage/effects/tone_recipes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/effects/photo_looks.h"
#include "common/pimage/effects/vignette.h"
#include "common/pimage/filters/color/rgb_gain.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/tone/cubic_spline.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/pimage/imaging/levels_dib.h"
#include "common/pimage/layers/blend_image.h"

namespace {

// One recipe step: the next image from the current one, empty on failure.
struct Steps {
    const CFilterParams& caller;

    template <class TFilter, class TParams>
    CDIBPtr Filter(const CDIBPtr& image, TParams& p) const {
        p.ProgressCallback = caller.ProgressCallback;
        p.ProgressUserData = caller.ProgressUserData;
        TFilter f;
        return f.Apply(image, p);
    }

    // Multiplies a colour into the image in place.
    bool ColourMultiply(const CDIBPtr& image, std::uint32_t colour, int opacity) const {
        auto factory = GetDIBFactory();
        CDIBPtr fill = factory ? factory->GetDIB(image->GetWidth(), image->GetHeight(), image->GetBitCount(),
                                                 image->GetPaletteSize(), image->GetPalette())
                               : CDIBPtr();
        if (fill.IsEmpty() || !FillDIB(fill, colour, 0)) return false;
        BlendParams bp;
        bp.mode = 2;
        bp.opacity = opacity;
        return BlendImage(image, CDIBPtr(), fill, CDIBPtr(), bp) != 0;
    }

    CDIBPtr Vignette(const CDIBPtr& image) const {
        CVignetteParams p;
        p.HorizontalPos = p.VerticalPos = 500;
        p.ClearRadius = 548, p.TransitionRadius = 364, p.Round = 0, p.Outline = 0, p.Color = 0, p.dwOperation = 0;
        p.Stretch = CChildhood::VignetteStretch(image->GetWidth(), image->GetHeight());
        p.Setting1 = 200;
        p.ProgressCallback = caller.ProgressCallback;
        p.ProgressUserData = caller.ProgressUserData;
        CVignette f;
        f.SetAlphaPolicy(2);
        return f.Apply(image, p);
    }

    CDIBPtr Levels(const CDIBPtr& image, double exposure, int sCurve, double gamma) const {
        LevelsSettings s;
        s.BlackPoint = 0, s.WhitePoint = 255, s.Contrast = sCurve, s.Brightness = 0, s.Exposure = exposure, s.Gamma = gamma;
        return ApplyLevelsToDIB(image, s, &FilterParamsProgress, const_cast<CFilterParams*>(&caller), 0);
    }
    CDIBPtr LevelSteps(const CDIBPtr& image, int steps, int sCurve, double gamma) const {
        return Levels(image, steps * 0.03, sCurve, gamma);
    }

    CDIBPtr Gains(const CDIBPtr& image, int r, int g, int b) const {
        CRGBParams p;
        p.Red = r, p.Green = g, p.Blue = b;
        return Filter<CRGB>(image, p);
    }

    // A tone table on one channel (0 master, 1 red, 2 green, 3 blue), the
    // others the identity.
    CDIBPtr Curve(const CDIBPtr& image, int channel, const std::vector<int>& table) const {
        std::vector<int> identity(256);
        std::iota(identity.begin(), identity.end(), 0);
        CCurvesParams p;
        p.RGBCurve = channel == 0 ? table : identity;
        p.RedCurve = channel == 1 ? table : identity;
        p.GreenCurve = channel == 2 ? table : identity;
        p.BlueCurve = channel == 3 ? table : identity;
        return Filter<CCurves>(image, p);
    }
    CDIBPtr Lift(const CDIBPtr& image, int channel, int a) const {
        return Curve(image, channel, CChildhood::SplineTable({0, 256 - a, 256, 0}));
    }
    CDIBPtr Fade(const CDIBPtr& image) const {
        return Curve(image, 0, CChildhood::SplineTable({0, 224, 64, 192, 192, 32, 256, 0}));
    }
};

}  // namespace

bool CChildhoodParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CChildhoodParams*>(&other);
    return o && o->FilterType == FilterType;
}
bool CDramaticParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDramaticParams*>(&other);
    return o && o->Strength == Strength && o->Radius == Radius && o->UseReferenceSize == UseReferenceSize &&
           o->ReferenceSize.cx == ReferenceSize.cx && o->ReferenceSize.cy == ReferenceSize.cy;
}

int CChildhood::NameStringIdFor(int t) {
    static constexpr int kIds[] = {8217, 8219, 8216, 8218, 8220};
    return t >= 0 && t <= 4 ? kIds[t] : 8134;
}

int CChildhood::VignetteStretch(int w, int h) {
    if (w <= 0 || h <= 0) return 0;
    if (w > h) return static_cast<int>((static_cast<double>(w) / h - 1.0) * -1000.0);
    return static_cast<int>((static_cast<double>(h) / w - 1.0) * 1000.0);
}

std::vector<int> CChildhood::SplineTable(const std::vector<int>& xy) {
    CCubicSpline spline;
    spline.SplineInit();
    spline.SplineSetPoints(xy.data(), static_cast<int>(xy.size() / 2));
    std::vector<int> table(256);
    if (!spline.ComputeCubicSpline() || !spline.SplineToTable(table.data(), 256.0, 0.0, 256.0, 0.0, 256)) return {};
    return table;
}

CDIBPtr CChildhood::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CChildhoodParams*>(&baseParams);
    m_filterType = p ? p->FilterType : -1;
    if (!p || source.IsEmpty() || p->FilterType < 0 || p->FilterType > 4) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const Steps s{*p};
    CDIBPtr img = source;
    // Each step takes the last one's image; an empty one ends the recipe.
    auto then = [&img](CDIBPtr next) {
        img = std::move(next);
        return !img.IsEmpty();
    };
    // A colour multiply works in place on a copy of its own: when it fails
    // the recipe ends with what it had.
    auto multiply = [&](std::uint32_t colour, int opacity) {
        CDIBPtr copy = GetDIBFactory()->CloneDIB(img);
        if (copy.IsEmpty()) return false;
        img = copy;
        return s.ColourMultiply(img, colour, opacity);
    };
    switch (p->FilterType) {
        case 0:
            if (!then(s.Lift(img, 3, 185))) return {};
            if (!multiply(0xADDDF6, 100)) return img;
            if (!then(s.Fade(img)) || !then(s.Vignette(img))) return {};
            return img;
        case 1:
            if (!then(s.Lift(img, 3, 57)) || !then(s.Levels(img, 0.93, 10, 1.0)) || !then(s.Gains(img, 0, 15, 6)) ||
                !then(s.Vignette(img)))
                return {};
            return img;
        case 2: {
            if (!then(s.Levels(img, 0, 100, 1.0)) || !then(s.Levels(img, 0, 0, 0.5))) return {};
            if (!multiply(0x9EDDED, 59)) return img;
            if (!then(s.Lift(img, 0, 45)) || !then(s.Vignette(img))) return {};
            CVibranceParams v;
            v.SaturationCurve.assign(256, -50);
            v.HueCurve.assign(256, 0);
            v.LightnessCurve.assign(256, 0);
            v.CurveWidth = 256;
            v.Strength = 0;
            if (!then(s.Filter<CVibrance>(img, v)) || !then(s.LevelSteps(img, 14, 14, 1.0))) return {};
            return img;
        }
        case 3:
            if (!then(s.Lift(img, 1, 71)) || !then(s.Lift(img, 3, 44)) || !then(s.LevelSteps(img, 13, 17, 1.0)) ||
                !then(s.Gains(img, 17, 40, 19)) || !then(s.LevelSteps(img, 0, 0, 0.85)))
                return {};
            return img;
        default: {
            if (!then(s.Levels(img, 0, 100, 1.0)) || !then(s.Levels(img, 0, 0, 0.8))) return {};
            if (!multiply(0x9EDDED, 59)) return img;
            COrtonParams o;
            if (!then(s.Lift(img, 0, 45)) || !then(s.Filter<COrton>(img, o)) || !then(s.Vignette(img)) ||
                !then(s.LevelSteps(img, 14, 4, 1.0)))
                return {};
            return img;
        }
    }
}

float CDramatic::UnsharpRadius(int radius, double diagonal, float scale) {
    const double inner = std::trunc(radius * 0.01 * diagonal * 0.1);
    const double r = std::trunc(static_cast<double>(scale) * inner);
    // Held to the picture's size: a blur past it changes nothing more.
    return static_cast<float>(std::clamp(r, 0.0, std::max(1.0, diagonal)));
}

CDIBPtr CDramatic::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CDramaticParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const sys::SIZE size = p->UseReferenceSize ? p->ReferenceSize : source->GetSize();
    const double D = std::sqrt(static_cast<double>(size.cx) * size.cx + static_cast<double>(size.cy) * size.cy);
    const float scale = std::isfinite(p->FilterFloat) ? p->FilterFloat : 1.0f;
    CUnsharpMaskParams up;
    up.Amount = static_cast<int>(std::clamp(static_cast<long long>(p->Strength) * 8, -2147483648LL, 2147483647LL));
    up.Radius = UnsharpRadius(p->Radius, std::min(D, 4.0 * source->GetDiagonal()), scale);
    up.Detail = 100;
    up.Threshold = 0;
    up.ProgressCallback = p->ProgressCallback;
    up.ProgressUserData = p->ProgressUserData;
    CUnsharpMask sharpen;
    CDIBPtr out = sharpen.Apply(source, up);
    ReleaseSource();
    if (!GetCaching()) SetCaching(0);
    return out;
}
