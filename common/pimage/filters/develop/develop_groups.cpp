#include "common/pimage/filters/develop/develop_groups.h"

#include "common/pimage/filters/develop/develop_params.h"

#include <algorithm>
#include <cmath>

bool NearlyEqual(double a, double b) {
    const double d = std::fabs(a - b);
    if (d < 1e-37) return true;
    return d / std::max(std::fabs(a), std::fabs(b)) <= 1e-5;
}

namespace {

void ResetBase(CDevelopParamBase& g) {
    g.Active = 0;
    g.Version = 9;
}

bool SameBase(const CDevelopParamBase& a, const CDevelopParamBase& b) {
    return a.Active == b.Active && a.Version == b.Version;
}

}  // namespace

// ---- crop ----

void CDevelopCropParams::Reset() {
    ResetBase(*this);
    m_automatic = 1;
    m_left = m_top = 0;
    m_right = m_bottom = 1;
    m_proportionConstrained = m_proportionConstrainedOriginal = 1;
    m_proportionOrientation = 2;
    m_proportionNum = m_proportionDen = 0;
}

bool CDevelopCropParams::Equals(const CDevelopCropParams& o) const {
    if (!SameBase(*this, o) || m_automatic != o.m_automatic) return false;
    if (!NearlyEqual(m_left, o.m_left) || !NearlyEqual(m_top, o.m_top) || !NearlyEqual(m_right, o.m_right) ||
        !NearlyEqual(m_bottom, o.m_bottom))
        return false;
    if (m_proportionConstrained != o.m_proportionConstrained ||
        m_proportionConstrainedOriginal != o.m_proportionConstrainedOriginal ||
        m_proportionOrientation != o.m_proportionOrientation)
        return false;
    // The numerator and denominator count only while the proportion is not
    // the original one.
    return m_proportionConstrainedOriginal != 0 ||
           (m_proportionNum == o.m_proportionNum && m_proportionDen == o.m_proportionDen);
}

// ---- tone curves ----

void CDevelopToneCurveParams::Reset() {
    ResetBase(*this);
    for (CDevelopToneCurve& c : m_curves) {
        c = CDevelopToneCurve{};
        if (m_curveKind == 0) {
            c.m_nodeCount = 2;
            c.m_nodesX[1] = c.m_nodesY[1] = 1.0;
        }
        if (m_curveKind == 0 || m_curveKind == 1) {
            c.m_gamma = 1.0;
            c.m_whitePoint = 255;
        }
    }
}

bool CDevelopToneCurveParams::Equals(const CDevelopToneCurveParams& o) const {
    if (!SameBase(*this, o)) return false;
    for (size_t k = 0; k < m_curves.size(); ++k) {
        const CDevelopToneCurve& a = m_curves[k];
        const CDevelopToneCurve& b = o.m_curves[k];
        if (a.m_nodeCount != b.m_nodeCount || a.m_blackPoint != b.m_blackPoint || a.m_whitePoint != b.m_whitePoint ||
            !NearlyEqual(a.m_gamma, b.m_gamma))
            return false;
        const int used = std::clamp(a.m_nodeCount, 0, 256);
        for (int i = 0; i < used; ++i)
            if (!NearlyEqual(a.m_nodesX[size_t(i)], b.m_nodesX[size_t(i)]) ||
                !NearlyEqual(a.m_nodesY[size_t(i)], b.m_nodesY[size_t(i)]))
                return false;
    }
    return true;
}

bool CDevelopToneCurveParams::IsIdentity() const {
    for (const CDevelopToneCurve& c : m_curves) {
        if (c.m_nodeCount != 2) return false;
        // Each coordinate neither less nor greater than its value.
        if (c.m_nodesX[0] < 0 || c.m_nodesX[0] > 0 || c.m_nodesY[0] < 0 || c.m_nodesY[0] > 0) return false;
        if (c.m_nodesX[1] < 1 || c.m_nodesX[1] > 1 || c.m_nodesY[1] < 1 || c.m_nodesY[1] > 1) return false;
        if (c.m_blackPoint != 0 || c.m_gamma != 1.0 || c.m_whitePoint != 255) return false;
    }
    return true;
}

// ---- chromatic aberration ----

void CDevelopChromaticAberrationParams::Reset() {
    ResetBase(*this);
    m_redCyan = m_blueYellow = m_defringeStrength = 0;
    m_defringeRadius = 1;
    m_defringeColor = 50;
    m_workState.fill(0);
}

bool CDevelopChromaticAberrationParams::Equals(const CDevelopChromaticAberrationParams& o) const {
    return SameBase(*this, o) && m_redCyan == o.m_redCyan && m_blueYellow == o.m_blueYellow &&
           m_defringeStrength == o.m_defringeStrength && m_defringeRadius == o.m_defringeRadius &&
           m_defringeColor == o.m_defringeColor;
}

// ---- rotation, perspective, vignette ----

void CDevelopRotationParams::Reset() {
    ResetBase(*this);
    m_rotate90 = 0;
    m_straightenAngle = 0;
}

bool CDevelopRotationParams::Equals(const CDevelopRotationParams& o) const {
    return SameBase(*this, o) && m_rotate90 == o.m_rotate90 && NearlyEqual(m_straightenAngle, o.m_straightenAngle);
}

int CDevelopRotationParams::QuarterTurnDegrees() const {
    switch (m_rotate90) {
        case -1: return -90;
        case 1: return 90;
        case 2: return 180;
        default: return 0;
    }
}

void CDevelopPerspectiveParams::Reset() {
    ResetBase(*this);
    m_vertical = m_horizontal = m_trapezoidH = m_trapezoidV = 0;
}

bool CDevelopPerspectiveParams::Equals(const CDevelopPerspectiveParams& o) const {
    return SameBase(*this, o) && m_vertical == o.m_vertical && m_horizontal == o.m_horizontal &&
           m_trapezoidH == o.m_trapezoidH && m_trapezoidV == o.m_trapezoidV;
}

void CDevelopVignetteParams::Reset() {
    ResetBase(*this);
    m_radius = 50;
    m_strength = 0;
}

bool CDevelopVignetteParams::Equals(const CDevelopVignetteParams& o) const {
    return SameBase(*this, o) && m_radius == o.m_radius && m_strength == o.m_strength;
}

// ---- clone and heal ----

void CDevelopCloneHealParams::Reset() {
    ResetBase(*this);
    m_strokes.clear();
    m_patch.Reset();
    m_patchRect = sys::RECT{0, 0, 0, 0};
    m_patchPos = m_patchExtent = 0;
}

bool CDevelopCloneHealParams::Equals(const CDevelopCloneHealParams& o) const {
    return Active == o.Active && m_strokes == o.m_strokes;
}

// ---- develop mode's layer groups ----

void CDevelopSkinTuneParams::Reset() {
    ResetBase(*this);
    Smoothing = Glow = 0;
    Radius = 50;
}

void CDevelopExposureParams::Reset() {
    ResetBase(*this);
    Dehaze = 0;
}

void CDevelopLUTParams::Reset() {
    ResetBase(*this);
    Extents = {0, 0, 0};
    Data.clear();
    Title.clear();
    Opacity = 100;
    BlendMode = 0;
}

void CDevelopCrossProcessParams::Reset() {
    ResetBase(*this);
    CrossProcessStrength = 0;
    EnablePhotoEffect = PhotoEffect = PhotoEffectBlendMode = 0;
    PhotoEffectOpacity = 100;
    EnableAddColor = AddColorBlendMode = 0;
    AddColorColor = 0;
    AddColorOpacity = 100;
    EnableGradientMap = GradientMapBlendMode = 0;
    GradientMapColorDark = 0xFF0000;
    GradientMapColorLight = 0x7CFF;
    GradientMapOpacity = 100;
    GrainAmount = 0;
    GrainSharpness = 30;
    GrainSize = 20;
}

// ---- the clone-and-heal cache ----

std::string CCloneHealCacheMgr::GetStroke(int index) const {
    if (index < 0 || size_t(index) >= m_strokes.size()) return {};
    return m_strokes[size_t(index)];
}

void CCloneHealCacheMgr::Validate(const CDevelopParams* settings) {
    if (!settings) return;
    const std::vector<std::string>& wanted = settings->CloneHeal.m_strokes;
    if (wanted.size() < m_strokes.size()) {
        Clear();
        return;
    }
    for (size_t i = 0; i < m_strokes.size(); ++i)
        if (m_strokes[i] != wanted[i]) {
            Clear();
            return;
        }
}
