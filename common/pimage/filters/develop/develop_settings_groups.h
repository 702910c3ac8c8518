// The develop settings groups of the adjustment panels: each holds the values
// of one panel, restores its defaults (Init) and compares itself with another
// group of its kind (Equals: the rules of each group are in the sources). The
// key of every field in the develop settings text is the group's name, a dot
// and the field's name ("Exposure.Contrast"); fields named Unnamed... or
// documented as such have no key and are only carried with the group.
//
// Doubles whose panel shows a whole-number slider hold the slider value / 100
// (exposure, highlight recovery, fill light, clarity, noise reduction);
// integers hold the slider value itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/pimage/filters/develop/develop_param_base.h"

class CDevelopExposureParams : public CDevelopParamBase {
public:
    CDevelopExposureParams() { CDevelopExposureParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopExposureParams& other) const;

    std::int32_t Treatment = 0;  // 0 colour, 1 black and white
    double Exposure = 0;
    double HighlightRecovery = 0;
    double FillLight = 0;
    std::int32_t Contrast = 0;
    // Black and white level on a 0..255 scale; no key.
    std::int32_t BlackLevel = 0;
    std::int32_t WhiteLevel = 255;
    std::int32_t Saturation = 0;
    std::int32_t Vibrance = 0;
    double ClarityStrength = 0;
    std::int32_t MidLevel = 50;  // no key
    std::int32_t Dehaze = 0;
};

class CDevelopWhiteBalanceParams : public CDevelopParamBase {
public:
    CDevelopWhiteBalanceParams() { CDevelopWhiteBalanceParams::Init(); }
    void Init() override;
    // Temperature and tint count only when AsShot is 0.
    bool Equals(const CDevelopWhiteBalanceParams& other) const;

    std::int32_t AsShot = 1;  // 1: the camera's as-shot white balance
    std::int32_t Temperature = 4990;
    std::int32_t Tint = 0;
    std::int32_t Strength = 100;
};

// Eight colour bands and three node curves (hue, saturation, brightness).
class CDevelopAdvancedHSLParams : public CDevelopParamBase {
public:
    static constexpr int kMaxNodes = 256;
    static constexpr int kCurveSize = 256;
    static constexpr int kBands = 8;

    CDevelopAdvancedHSLParams() { CDevelopAdvancedHSLParams::Init(); }
    // Keeps Active.
    void Init() override;
    // Mode -1 matches any mode; the three 256-entry curves are not compared.
    bool Equals(const CDevelopAdvancedHSLParams& other) const;

    std::int32_t Mode = -1;  // -1: none chosen
    std::array<std::int32_t, kCurveSize> SaturationCurve{};
    std::array<std::int32_t, kCurveSize> HueCurve{};
    std::array<std::int32_t, kCurveSize> BrightnessCurve{};
    std::array<std::int32_t, kBands> SaturationSliders{};
    std::array<std::int32_t, kBands> BrightnessSliders{};
    std::array<std::int32_t, kBands> HueSliders{};
    std::array<std::int32_t, kBands> ContrastSliders{};
    std::array<std::int32_t, kBands> BalanceSliders{};
    // Node counts of the node curves (0..kMaxNodes; the first count entries
    // of each X and Y array are in use).
    std::int32_t NumSaturationNodes = 2;
    std::int32_t iNumBrightnessNodes = 2;
    std::int32_t iNumHueNodes = 2;
    std::array<double, kMaxNodes> SaturationNodesX{};
    std::array<double, kMaxNodes> SaturationNodesY{};
    std::array<double, kMaxNodes> BrightnessNodesX{};
    std::array<double, kMaxNodes> BrightnessNodesY{};
    std::array<double, kMaxNodes> HueNodesX{};
    std::array<double, kMaxNodes> HueNodesY{};
    std::int32_t VerticalSaturation = 0;
    std::int32_t VerticalBrightness = 0;
    std::int32_t VerticalHue = 0;
};

class CDevelopAdvancedBlackAndWhiteParams : public CDevelopParamBase {
public:
    static constexpr int kBands = 8;

    CDevelopAdvancedBlackAndWhiteParams() { CDevelopAdvancedBlackAndWhiteParams::Init(); }
    // Keeps Active.
    void Init() override;
    bool Equals(const CDevelopAdvancedBlackAndWhiteParams& other) const;

    std::array<std::int32_t, kBands> BrightnessBandValues{};
    std::array<std::int32_t, kBands> ContrastStrengthBandValues{};
    std::array<std::int32_t, kBands> ContrastBalanceBandValues{};
    std::int32_t TintAmount = 0;
    std::int32_t TintHue = 0;
};

// The working colour space of the develop pass, named by the file name of its
// ICC profile.
class CDevelopColorProfileParams : public CDevelopParamBase {
public:
    // Longest name the group holds, in UTF-16 units.
    static constexpr std::size_t kMaxName = 260;

    CDevelopColorProfileParams() { CDevelopColorProfileParams::Init(); }
    void Init() override;
    // Names compared exactly (case counts).
    bool Equals(const CDevelopColorProfileParams& other) const;

    std::string ProfileName;
};

// Three lighting modes: simple, zevod OD (equaliser) and advanced curves.
class CDevelopLightingParams : public CDevelopParamBase {
public:
    static constexpr int kCurveSize = 256;
    static constexpr int kMaxEQPoints = 16;

    CDevelopLightingParams() { CDevelopLightingParams::Init(); }
    void Init() override;
    // CurvesValid counts unless the other group's Mode is -1; then this
    // group's CurvesValid picks the two response curves or the three simple
    // values; LegacyZevodOD last.
    bool Equals(const CDevelopLightingParams& other) const;

    std::int32_t Mode = -1;  // -1 none chosen, 0 simple, 1 zevod OD, 2 advanced
    // 1: the two response curves are in use (and written to the text); no key.
    std::int32_t CurvesValid = 1;
    std::array<double, kCurveSize> BrighteningCurve{};  // gain per level, 1.0 neutral
    std::array<double, kCurveSize> DarkeningCurve{};
    // 1 when the settings came from the older flat keys; no key.
    std::int32_t LegacyZevodOD = 0;
    double SimpleShadows = 0;
    double SimpleMidtones = 0;
    double SimpleHighlights = 0;
    double ZevodODBrightening = 0;
    double ZevodODDarkening = 0;
    std::int32_t NumEQPoints = 0;
    std::array<double, kMaxEQPoints> BrighteningEQPoints{};
    std::array<double, kMaxEQPoints> DarkeningEQPoints{};
    std::int32_t ZevodODIsAutoBrightenCurve = 1;
    std::int32_t ZevodODIsAutoDarkenCurve = 1;
    double BrighteningComp = 0;
    double DarkeningComp = 0;
    double BrighteningAmp = 1.0;
    double DarkeningAmp = 1.0;
    std::int32_t AdvancedIsAutoBrightenCurve = 1;
    std::int32_t AdvancedIsAutoDarkenCurve = 1;
};

class CDevelopSharpeningParams : public CDevelopParamBase {
public:
    // Amount a settings object made with default sharpening starts with.
    static constexpr std::int32_t kDefaultAmount = 75;

    CDevelopSharpeningParams() { CDevelopSharpeningParams::Init(); }
    void Init() override;
    // Init, then with `sharpen` set: Active 1 and Amount 75.
    void InitWithDefaultSharpening(std::int32_t sharpen);
    bool Equals(const CDevelopSharpeningParams& other) const;

    // -100..100; the negative part softens the whole image in the detail
    // stage's blur passes.
    std::int32_t Amount = 0;
    std::int32_t Radius = 2;
    std::int32_t Threshold = 0;
    std::int32_t MaskAmount = 0;
    std::int32_t Detail = 50;
};

// One level of the denoise tuning tables: five doubles and two integers.
struct DenoiseLevelRecord {
    std::array<double, 5> Values{};
    std::array<std::int32_t, 2> Counts{};

    bool operator==(const DenoiseLevelRecord&) const = default;
};

class CDevelopNoiseReductionParams : public CDevelopParamBase {
public:
    CDevelopNoiseReductionParams();
    // Also refills the two level tables (their fourth doubles stay).
    void Init() override;
    // The five keyed doubles.
    bool Equals(const CDevelopNoiseReductionParams& other) const;

    double Luma = 0;
    double LumaStrength = 1.0;
    double Color = 0;
    double PreserveDetail = 0;
    double PreserveDetailThreshold = 0.85;
    double UnnamedWeight = 0.5;  // no key
    // Per-level working values; no key, not compared.
    std::array<DenoiseLevelRecord, 4> DenoiseLevelsA{};
    std::array<DenoiseLevelRecord, 4> DenoiseLevelsB{};
};

// The fixed tuning values of the two denoise level tables; the fourth double
// of every record is left as it is.
void SetNoiseReductionLevelDefaults(std::array<DenoiseLevelRecord, 4>& a, std::array<DenoiseLevelRecord, 4>& b);

class CDevelopSkinTuneParams : public CDevelopParamBase {
public:
    CDevelopSkinTuneParams() { CDevelopSkinTuneParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopSkinTuneParams& other) const;

    std::int32_t Smoothing = 0;
    std::int32_t Glow = 0;
    std::int32_t Radius = 50;
};

// A three-dimensional colour lookup table loaded from a LUT file.
class CDevelopLUTParams : public CDevelopParamBase {
public:
    CDevelopLUTParams() { CDevelopLUTParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopLUTParams& other) const;

    std::array<std::int32_t, 3> Extents{};
    std::vector<float> Data;  // three values per table point
    std::string Title;
    std::int32_t Opacity = 100;
    std::int32_t BlendMode = 0;
};

class CDevelopPostCropVignetteParams : public CDevelopParamBase {
public:
    CDevelopPostCropVignetteParams() { CDevelopPostCropVignetteParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopPostCropVignetteParams& other) const;

    double Strength = 0;
    double Radius = 0.5;
    double Feathering = 0.5;
    double Roundness = 0;
};

class CDevelopSoftFocusParams : public CDevelopParamBase {
public:
    CDevelopSoftFocusParams() { CDevelopSoftFocusParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopSoftFocusParams& other) const;

    double Strength = 0;
    double Brightness = 0;
    double Contrast = 0;
    double TonalWidth = 0.5;
};

// The style panel: cross process, photo effect, added colour, gradient map
// and grain. Its active flag is written as "Style.Active", its version as
// "CrossProcess.Version". Colours are COLORREF values (red in the low byte).
class CDevelopCrossProcessParams : public CDevelopParamBase {
public:
    static constexpr std::int32_t kDefaultGradientDark = 0x00FF0000;   // blue
    static constexpr std::int32_t kDefaultGradientLight = 0x00007CFF;  // red 255, green 124

    CDevelopCrossProcessParams() { CDevelopCrossProcessParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopCrossProcessParams& other) const;

    double CrossProcessStrength = 0;
    std::int32_t EnablePhotoEffect = 0;
    std::int32_t PhotoEffectOpacity = 100;
    std::int32_t PhotoEffectBlendMode = 0;
    std::int32_t PhotoEffect = 0;
    std::int32_t EnableAddColor = 0;
    std::int32_t AddColorOpacity = 100;
    std::int32_t AddColorBlendMode = 0;
    std::int32_t AddColorColor = 0;
    std::int32_t EnableGradientMap = 0;
    std::int32_t GradientMapOpacity = 100;
    std::int32_t GradientMapBlendMode = 0;
    std::int32_t GradientMapColorDark = kDefaultGradientDark;
    std::int32_t GradientMapColorLight = kDefaultGradientLight;
    std::int32_t GrainAmount = 0;
    std::int32_t GrainSharpness = 30;
    std::int32_t GrainSize = 20;
};

struct DevelopEyePosition {
    double X = 0, Y = 0;
};

// One entry per corrected eye; the three lists run in parallel.
class CDevelopRedEyeParams : public CDevelopParamBase {
public:
    CDevelopRedEyeParams() { CDevelopRedEyeParams::Init(); }
    void Init() override;
    // Positions within 0.001 (absolute); sizes and darkening amounts exact.
    bool Equals(const CDevelopRedEyeParams& other) const;

    std::vector<DevelopEyePosition> EyePositions;
    std::vector<double> EyeSizes;
    std::vector<double> EyeDarkeningAmounts;
};

class CDevelopSplitToneParams : public CDevelopParamBase {
public:
    CDevelopSplitToneParams() { CDevelopSplitToneParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopSplitToneParams& other) const;

    std::int32_t ShadowsHue = 0;
    std::int32_t ShadowsSaturation = 0;
    std::int32_t HighlightsHue = 0;
    std::int32_t HighlightsSaturation = 0;
    std::int32_t Balance = 0;
};
