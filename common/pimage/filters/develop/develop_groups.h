// Small groups of the develop settings and the clone-and-heal cache.
//
// The groups: crop, tone curves, chromatic aberration, rotation, perspective,
// lens vignette and clone-and-heal strokes, and the ones develop mode's
// adjustment layers follow (skin tune, the exposure group's dehaze, the
// colour lookup table and the style group). Each starts from the settings
// base (active flag 0, version 9), compares with Equals and gets its
// defaults back with Reset. kPrefix is the group's name in the develop
// settings text, whose keys are the name, a point and the member's key.
//
// The clone-and-heal cache keeps the image after a prefix of the settings'
// clone-and-heal strokes, so that a render applies only the strokes added
// since.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/develop/selective_adjustments.h"
#include "platform/system/wintypes.h"

// |a - b| < 1e-37, or |a - b| over the larger of |a| and |b| at most 1e-5.
bool NearlyEqual(double a, double b);

class CDevelopCropParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "Crop";
    CDevelopCropParams() { Reset(); }
    void Reset() override;
    bool Equals(const CDevelopCropParams& other) const;
    // Active with edges other than the whole image.
    bool IsCropping() const { return Active && !(m_left == 0 && m_top == 0 && m_right == 1 && m_bottom == 1); }

    int m_automatic = 1;
    double m_left = 0, m_top = 0, m_right = 1, m_bottom = 1;  // fractions of the image
    int m_proportionConstrained = 1;
    int m_proportionConstrainedOriginal = 1;
    int m_proportionOrientation = 2;
    int m_proportionNum = 0;
    int m_proportionDen = 0;
};

struct CDevelopToneCurve {
    int m_nodeCount = 0;
    std::array<double, 256> m_nodesX{};
    std::array<double, 256> m_nodesY{};
    int m_blackPoint = 0;
    double m_gamma = 0;
    int m_whitePoint = 0;
};

class CDevelopToneCurveParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "ToneCurves";
    // Kind 0: each curve (0, 0)-(1, 1); kind 1: no nodes; else all zero.
    explicit CDevelopToneCurveParams(int curveKind = 0) : m_curveKind(curveKind) { Reset(); }
    void Reset() override;
    bool Equals(const CDevelopToneCurveParams& other) const;
    // Every curve the two nodes (0, 0) and (1, 1), black 0, gamma 1, white 255.
    bool IsIdentity() const;

    std::array<CDevelopToneCurve, 4> m_curves;  // RGB, red, green, blue
    int m_curveKind = 0;
};

class CDevelopChromaticAberrationParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "ChromaticAberration";
    CDevelopChromaticAberrationParams() { Reset(); }
    void Reset() override;
    bool Equals(const CDevelopChromaticAberrationParams& other) const;

    int m_redCyan = 0;
    int m_blueYellow = 0;
    int m_defringeStrength = 0;
    int m_defringeRadius = 1;
    int m_defringeColor = 50;
    std::array<std::uint8_t, 32> m_workState{};  // the correction's working state: not compared, not stored
};

class CDevelopRotationParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "Rotation";
    CDevelopRotationParams() { Reset(); }
    void Reset() override;
    bool Equals(const CDevelopRotationParams& other) const;
    // The quarter turn in degrees: -1 gives -90, 1 gives 90, 2 gives 180.
    int QuarterTurnDegrees() const;

    int m_rotate90 = 0;
    double m_straightenAngle = 0;  // degrees
};

class CDevelopPerspectiveParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "Perspective";
    CDevelopPerspectiveParams() { Reset(); }
    void Reset() override;
    bool Equals(const CDevelopPerspectiveParams& other) const;
    bool AnySet() const { return m_vertical || m_horizontal || m_trapezoidH || m_trapezoidV; }

    int m_vertical = 0, m_horizontal = 0, m_trapezoidH = 0, m_trapezoidV = 0;
};

class CDevelopVignetteParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "Vignette";
    CDevelopVignetteParams() { Reset(); }
    void Reset() override;
    bool Equals(const CDevelopVignetteParams& other) const;

    int m_radius = 50;
    int m_strength = 0;
};

class CDevelopCloneHealParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "CloneHeal";
    static constexpr const char* kStrokesPrefix = "CloneHealBrushes";
    CDevelopCloneHealParams() { Reset(); }
    void Reset() override;
    // The active flag and the strokes, text by text; not the version or the
    // patch.
    bool Equals(const CDevelopCloneHealParams& other) const;

    std::vector<std::string> m_strokes;  // one repair-record text per stroke, in the order applied
    CDIBPtr m_patch;
    sys::RECT m_patchRect{0, 0, 0, 0};
    std::int64_t m_patchPos = 0;
    std::int64_t m_patchExtent = 0;
};

// ---- the groups develop mode's adjustment layers follow ----

class CDevelopSkinTuneParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "SkinTune";
    CDevelopSkinTuneParams() { Reset(); }
    void Reset() override;

    int Smoothing = 0;
    int Glow = 0;
    int Radius = 50;
};

// The exposure group as far as develop mode's layers read it.
class CDevelopExposureParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "Exposure";
    CDevelopExposureParams() { Reset(); }
    void Reset() override;

    int Dehaze = 0;
};

class CDevelopLUTParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "LUT";
    CDevelopLUTParams() { Reset(); }
    void Reset() override;

    std::array<int, 3> Extents{0, 0, 0};
    std::vector<float> Data;  // three values per table point
    std::string Title;
    int Opacity = 100;
    int BlendMode = 0;
};

// The style group: cross process, photo effect, added colour, gradient map
// and grain.
class CDevelopCrossProcessParams : public CDevelopParamBase {
public:
    static constexpr const char* kPrefix = "Style";
    CDevelopCrossProcessParams() { Reset(); }
    void Reset() override;

    double CrossProcessStrength = 0;
    int EnablePhotoEffect = 0;
    int PhotoEffect = 0;
    int PhotoEffectOpacity = 100;
    int PhotoEffectBlendMode = 0;
    int EnableAddColor = 0;
    std::uint32_t AddColorColor = 0;  // COLORREF
    int AddColorOpacity = 100;
    int AddColorBlendMode = 0;
    int EnableGradientMap = 0;
    std::uint32_t GradientMapColorDark = 0xFF0000;
    std::uint32_t GradientMapColorLight = 0x7CFF;
    int GradientMapOpacity = 100;
    int GradientMapBlendMode = 0;
    int GrainAmount = 0;
    int GrainSharpness = 30;
    int GrainSize = 20;
};

// ---- the clone-and-heal cache ----

class CDevelopParams;

class CCloneHealCacheMgr {
public:
    CCloneHealCacheMgr() = default;
    virtual ~CCloneHealCacheMgr() { Clear(); }

    void Clear() {
        m_image.Reset();
        m_strokes.clear();
    }
    void AddStroke(std::string stroke) { m_strokes.push_back(std::move(stroke)); }
    // Entry `index`, or empty outside the list.
    std::string GetStroke(int index) const;
    // Keeps the cache while its strokes are, exactly, the first strokes of
    // the settings' clone-and-heal group; clears it otherwise. Nothing for
    // null settings.
    void Validate(const CDevelopParams* settings);

    CDIBPtr m_image;  // the image after the cached strokes; empty when nothing is cached
    std::vector<std::string> m_strokes;
};
