#include "common/pimage/effects/photo_looks.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/effects/vignette.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/levels/levels.h"
#include "common/pimage/filters/tone/cubic_spline.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/pimage/imaging/levels_dib.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/blend_pixel.h"

namespace {

// A filter's progress call-back handed to the bitmap routines.
struct FilterProgress {
    const CFilterParams* params;
    static int Call(void* self, unsigned done, unsigned total) {
        const auto* p = static_cast<FilterProgress*>(self)->params;
        return p->ProgressCallback ? p->ProgressCallback(p->ProgressUserData, static_cast<int>(done),
                                                         static_cast<int>(total))
                                   : 1;
    }
};

CDIBPtr BlurIntegerRadius(const CDIBPtr& image, float radius, const CFilterParams& caller) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = radius;
    p.IntegerRadius = 1;
    p.ProgressCallback = caller.ProgressCallback;
    p.ProgressUserData = caller.ProgressUserData;
    return blur.Apply(image, p);
}

}  // namespace

bool CLomoParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CLomoParams*>(&other);
    return o && o->ColorDistotion == ColorDistotion && o->VignetteStrength == VignetteStrength;
}

CLomo::CLomo() {
    for (int i = 0; i < 256; ++i) m_master[i] = i;
}

std::array<int, 256> CLomo::ContrastCurveTable(int a) {
    // Curve-control coordinates, y growing downwards.
    const int points[8] = {0, 256, 64, 192 + a, 192, 64 - a, 256, 0};
    CCubicSpline spline;
    spline.SplineInit();
    spline.SplineSetPoints(points, 4);
    std::array<int, 256> table{};
    if (!spline.ComputeCubicSpline()) {
        for (int i = 0; i < 256; ++i) table[i] = i;
        return table;
    }
    for (int x = 0; x < 256; ++x) table[x] = static_cast<int>(256.0 - spline.Evaluate(x) + 0.5);
    return table;
}

void CLomo::UpdateColorTables(int e) {
    m_red = m_green = ContrastCurveTable(e);
    m_blue = ContrastCurveTable(-e);
}

CDIBPtr CLomo::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CLomoParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    // Strengths far outside the page's range bend the curves no further.
    const int e = std::clamp(params->ColorDistotion / 2, -1000, 1000);
    UpdateColorTables(e);
    CCurvesParams curves;
    curves.RGBCurve.assign(m_master.begin(), m_master.end());
    curves.RedCurve.assign(m_red.begin(), m_red.end());
    curves.GreenCurve.assign(m_green.begin(), m_green.end());
    curves.BlueCurve.assign(m_blue.begin(), m_blue.end());
    curves.ProgressCallback = params->ProgressCallback;
    curves.ProgressUserData = params->ProgressUserData;
    CCurves curveFilter;
    CDIBPtr curved = curveFilter.Apply(source, curves);
    CDIBPtr result;
    if (!curved.IsEmpty()) {
        CVignetteParams vp;
        vp.ClearRadius = static_cast<int>(std::clamp(1000LL - 3LL * params->VignetteStrength, -2000000000LL, 2000000000LL));
        vp.TransitionRadius = 800;
        vp.ProgressCallback = params->ProgressCallback;
        vp.ProgressUserData = params->ProgressUserData;
        CVignette vignette;
        result = vignette.Apply(curved, vp);
    }
    ReleaseSource();
    return result;
}

bool COrtonParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const COrtonParams*>(&other);
    return o && o->Blurring == Blurring && o->Contrast == Contrast && o->Brightness == Brightness;
}

float COrton::BlurRadius(double diagonal, double blurring) {
    const float r = static_cast<float>(diagonal) * 0.1f * static_cast<float>(blurring);
    if (!(r >= 1.0f)) return 1.0f;
    // A radius beyond the picture's diagonal blurs no further.
    return std::min(r, std::max(1.0f, static_cast<float>(diagonal)));
}

CDIBPtr COrton::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<COrtonParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    FilterProgress progress{params};
    CDIBPtr base = source;
    if (params->Contrast > 0) {
        LevelsSettings levels;
        levels.BlackPoint = 0;
        levels.WhitePoint = 255;
        levels.Contrast = params->Contrast;
        levels.Brightness = 0;
        levels.Gamma = 1.0;
        base = ApplyLevelsToDIB(source, levels, &FilterProgress::Call, &progress, 0);
        if (base.IsEmpty()) return {};
    }
    const CDIBPtr blurred = BlurIntegerRadius(base, BlurRadius(base->GetDiagonal(), params->Blurring), *params);
    if (blurred.IsEmpty()) return {};
    BlendParams mix;
    mix.mode = kBlendScreenOverlay;
    mix.opacity = 100;
    const std::int32_t level = params->Brightness;
    mix.overlayLevel = &level;
    return CompositeImages(source, CDIBPtr(), blurred, CDIBPtr(), mix, &FilterProgress::Call, &progress);
}

bool CDiffuseGlowParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDiffuseGlowParams*>(&other);
    return o && o->GlowSize == GlowSize;
}

int CDiffuseGlow::BlurRadius(int glowSize, int width, int height) {
    const double r = std::trunc(static_cast<double>(glowSize) * std::min(width, height) * 0.002);
    if (r <= 0) return 1;
    if (r > 240) return 240;
    return static_cast<int>(r);
}

CDIBPtr CDiffuseGlow::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDiffuseGlowParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int r = BlurRadius(params->GlowSize, source->GetWidth(), source->GetHeight());
    const CDIBPtr blurred = BlurIntegerRadius(source, static_cast<float>(r), *params);
    CDIBPtr result;
    if (!blurred.IsEmpty()) {
        BlendParams screen;
        screen.mode = kBlendScreen;
        screen.opacity = 100;
        result = CompositeImages(source, CDIBPtr(), blurred, CDIBPtr(), screen);
    }
    ReleaseSource();
    return result;
}
