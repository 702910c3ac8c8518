#include "common/pimage/filters/develop/develop_settings_groups.h"

#include <cmath>

namespace {

// Every group restores these two first; the black-and-white and advanced HSL
// groups keep their active flag.
void InitBase(CDevelopParamBase& g, bool keepActive = false) {
    if (!keepActive) g.Active = 0;
    g.Version = kDevelopSettingsVersion;
}

bool NearlyEqualPrefix(const double* a, const double* b, std::int32_t count, std::int32_t capacity) {
    const std::int32_t n = count < 0 ? 0 : (count > capacity ? capacity : count);
    for (std::int32_t i = 0; i < n; ++i)
        if (!IsNearlyEqual(a[i], b[i])) return false;
    return true;
}

template <std::size_t N>
bool NearlyEqualAll(const std::array<double, N>& a, const std::array<double, N>& b) {
    return NearlyEqualPrefix(a.data(), b.data(), static_cast<std::int32_t>(N), static_cast<std::int32_t>(N));
}

}  // namespace

// ---- exposure ----

void CDevelopExposureParams::Init() {
    InitBase(*this);
    Treatment = 0;
    Exposure = HighlightRecovery = FillLight = 0;
    Contrast = 0;
    BlackLevel = 0;
    WhiteLevel = 255;
    Saturation = Vibrance = 0;
    ClarityStrength = 0;
    MidLevel = 50;
    Dehaze = 0;
}

bool CDevelopExposureParams::Equals(const CDevelopExposureParams& o) const {
    return SameBase(o) && Treatment == o.Treatment && IsNearlyEqual(Exposure, o.Exposure) &&
           IsNearlyEqual(HighlightRecovery, o.HighlightRecovery) && IsNearlyEqual(FillLight, o.FillLight) &&
           Contrast == o.Contrast && BlackLevel == o.BlackLevel && WhiteLevel == o.WhiteLevel &&
           Saturation == o.Saturation && Vibrance == o.Vibrance && IsNearlyEqual(ClarityStrength, o.ClarityStrength) &&
           MidLevel == o.MidLevel && Dehaze == o.Dehaze;
}

// ---- white balance ----

void CDevelopWhiteBalanceParams::Init() {
    InitBase(*this);
    AsShot = 1;
    Temperature = 4990;
    Tint = 0;
    Strength = 100;
}

bool CDevelopWhiteBalanceParams::Equals(const CDevelopWhiteBalanceParams& o) const {
    if (!SameBase(o) || AsShot != o.AsShot || Strength != o.Strength) return false;
    // Both on the as-shot balance: the custom values are not in use.
    return AsShot != 0 || (Temperature == o.Temperature && Tint == o.Tint);
}

// ---- advanced HSL ----

void CDevelopAdvancedHSLParams::Init() {
    InitBase(*this, true);
    Mode = -1;
    SaturationCurve.fill(0);
    HueCurve.fill(0);
    BrightnessCurve.fill(0);
    SaturationSliders.fill(0);
    BrightnessSliders.fill(0);
    HueSliders.fill(0);
    ContrastSliders.fill(0);
    BalanceSliders.fill(0);
    NumSaturationNodes = iNumBrightnessNodes = iNumHueNodes = 2;
    for (auto* x : {&SaturationNodesX, &BrightnessNodesX, &HueNodesX}) {
        x->fill(0);
        (*x)[1] = 1.0;
    }
    for (auto* y : {&SaturationNodesY, &BrightnessNodesY, &HueNodesY}) {
        y->fill(0);
        (*y)[0] = (*y)[1] = 0.5;
    }
    VerticalSaturation = VerticalBrightness = VerticalHue = 0;
}

bool CDevelopAdvancedHSLParams::Equals(const CDevelopAdvancedHSLParams& o) const {
    if (!SameBase(o)) return false;
    if (Mode != o.Mode && Mode != -1 && o.Mode != -1) return false;
    if (VerticalSaturation != o.VerticalSaturation || VerticalBrightness != o.VerticalBrightness ||
        VerticalHue != o.VerticalHue)
        return false;
    if (SaturationSliders != o.SaturationSliders || BrightnessSliders != o.BrightnessSliders ||
        HueSliders != o.HueSliders || ContrastSliders != o.ContrastSliders || BalanceSliders != o.BalanceSliders)
        return false;
    if (NumSaturationNodes != o.NumSaturationNodes || iNumBrightnessNodes != o.iNumBrightnessNodes ||
        iNumHueNodes != o.iNumHueNodes)
        return false;
    return NearlyEqualPrefix(SaturationNodesX.data(), o.SaturationNodesX.data(), NumSaturationNodes, kMaxNodes) &&
           NearlyEqualPrefix(SaturationNodesY.data(), o.SaturationNodesY.data(), NumSaturationNodes, kMaxNodes) &&
           NearlyEqualPrefix(BrightnessNodesX.data(), o.BrightnessNodesX.data(), iNumBrightnessNodes, kMaxNodes) &&
           NearlyEqualPrefix(BrightnessNodesY.data(), o.BrightnessNodesY.data(), iNumBrightnessNodes, kMaxNodes) &&
           NearlyEqualPrefix(HueNodesX.data(), o.HueNodesX.data(), iNumHueNodes, kMaxNodes) &&
           NearlyEqualPrefix(HueNodesY.data(), o.HueNodesY.data(), iNumHueNodes, kMaxNodes);
}

// ---- black and white ----

void CDevelopAdvancedBlackAndWhiteParams::Init() {
    InitBase(*this, true);
    BrightnessBandValues.fill(0);
    ContrastStrengthBandValues.fill(0);
    ContrastBalanceBandValues.fill(0);
    TintAmount = TintHue = 0;
}

bool CDevelopAdvancedBlackAndWhiteParams::Equals(const CDevelopAdvancedBlackAndWhiteParams& o) const {
    return SameBase(o) && BrightnessBandValues == o.BrightnessBandValues &&
           ContrastStrengthBandValues == o.ContrastStrengthBandValues &&
           ContrastBalanceBandValues == o.ContrastBalanceBandValues && TintAmount == o.TintAmount &&
           TintHue == o.TintHue;
}

// ---- colour profile ----

void CDevelopColorProfileParams::Init() {
    InitBase(*this);
    ProfileName.clear();
}

bool CDevelopColorProfileParams::Equals(const CDevelopColorProfileParams& o) const {
    return SameBase(o) && ProfileName == o.ProfileName;
}

// ---- lighting ----

void CDevelopLightingParams::Init() {
    InitBase(*this);
    Mode = -1;
    CurvesValid = 1;
    BrighteningCurve.fill(1.0);
    DarkeningCurve.fill(1.0);
    LegacyZevodOD = 0;
    SimpleShadows = SimpleMidtones = SimpleHighlights = 0;
    ZevodODBrightening = ZevodODDarkening = 0;
    NumEQPoints = 0;
    BrighteningEQPoints.fill(0);
    DarkeningEQPoints.fill(0);
    ZevodODIsAutoBrightenCurve = ZevodODIsAutoDarkenCurve = 1;
    BrighteningComp = DarkeningComp = 0;
    BrighteningAmp = DarkeningAmp = 1.0;
    AdvancedIsAutoBrightenCurve = AdvancedIsAutoDarkenCurve = 1;
}

bool CDevelopLightingParams::Equals(const CDevelopLightingParams& o) const {
    if (!SameBase(o)) return false;
    if (CurvesValid != o.CurvesValid && o.Mode != -1) return false;
    if (CurvesValid == 1) {
        if (!NearlyEqualAll(BrighteningCurve, o.BrighteningCurve) || !NearlyEqualAll(DarkeningCurve, o.DarkeningCurve))
            return false;
    } else if (!IsNearlyEqual(SimpleShadows, o.SimpleShadows) || !IsNearlyEqual(SimpleMidtones, o.SimpleMidtones) ||
               !IsNearlyEqual(SimpleHighlights, o.SimpleHighlights)) {
        return false;
    }
    return LegacyZevodOD == o.LegacyZevodOD;
}

// ---- sharpening ----

void CDevelopSharpeningParams::Init() {
    InitBase(*this);
    Amount = 0;
    Radius = 2;
    Threshold = 0;
    MaskAmount = 0;
    Detail = 50;
}

void CDevelopSharpeningParams::InitWithDefaultSharpening(std::int32_t sharpen) {
    Init();
    if (sharpen) {
        Active = 1;
        Amount = kDefaultAmount;
    }
}

bool CDevelopSharpeningParams::Equals(const CDevelopSharpeningParams& o) const {
    return SameBase(o) && Amount == o.Amount && Radius == o.Radius && Threshold == o.Threshold &&
           MaskAmount == o.MaskAmount && Detail == o.Detail;
}

// ---- noise reduction ----

void SetNoiseReductionLevelDefaults(std::array<DenoiseLevelRecord, 4>& a, std::array<DenoiseLevelRecord, 4>& b) {
    struct Row {
        double v0, v1, v2, v4;
        std::int32_t c0, c1;
    };
    static constexpr Row kA[4] = {{0.8, 200, 1.0, 0, 3, 3}, {0.8, 50, 0, 0, 3, 3}, {0.8, 12, 0, 0, 3, 3},
                                  {0.8, 6, 0, 0, 3, 3}};
    static constexpr Row kB[4] = {{0, 0, 0, 0, 0, 0}, {1.0, 0, 0, 0.8, 2, 5}, {1.0, 0, 0, 0.4, 2, 5},
                                  {1.0, 0, 0, 0.2, 2, 5}};
    auto fill = [](std::array<DenoiseLevelRecord, 4>& t, const Row* rows) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            DenoiseLevelRecord& r = t[i];
            r.Values[0] = rows[i].v0;
            r.Values[1] = rows[i].v1;
            r.Values[2] = rows[i].v2;
            r.Values[4] = rows[i].v4;  // the fourth value (index 3) stays
            r.Counts = {rows[i].c0, rows[i].c1};
        }
    };
    fill(a, kA);
    fill(b, kB);
}

CDevelopNoiseReductionParams::CDevelopNoiseReductionParams() { CDevelopNoiseReductionParams::Init(); }

void CDevelopNoiseReductionParams::Init() {
    InitBase(*this);
    Luma = 0;
    LumaStrength = 1.0;
    Color = 0;
    PreserveDetail = 0;
    PreserveDetailThreshold = 0.85;
    UnnamedWeight = 0.5;
    SetNoiseReductionLevelDefaults(DenoiseLevelsA, DenoiseLevelsB);
}

bool CDevelopNoiseReductionParams::Equals(const CDevelopNoiseReductionParams& o) const {
    return SameBase(o) && IsNearlyEqual(Luma, o.Luma) && IsNearlyEqual(LumaStrength, o.LumaStrength) &&
           IsNearlyEqual(Color, o.Color) && IsNearlyEqual(PreserveDetail, o.PreserveDetail) &&
           IsNearlyEqual(PreserveDetailThreshold, o.PreserveDetailThreshold);
}

// ---- skin tune ----

void CDevelopSkinTuneParams::Init() {
    InitBase(*this);
    Smoothing = Glow = 0;
    Radius = 50;
}

bool CDevelopSkinTuneParams::Equals(const CDevelopSkinTuneParams& o) const {
    return SameBase(o) && Smoothing == o.Smoothing && Glow == o.Glow && Radius == o.Radius;
}

// ---- colour LUT ----

void CDevelopLUTParams::Init() {
    InitBase(*this);
    Extents.fill(0);
    Data.clear();
    Title.clear();
    Opacity = 100;
    BlendMode = 0;
}

bool CDevelopLUTParams::Equals(const CDevelopLUTParams& o) const {
    if (!SameBase(o) || Extents != o.Extents || Data.size() != o.Data.size() || BlendMode != o.BlendMode ||
        Opacity != o.Opacity || Title != o.Title)
        return false;
    for (std::size_t i = 0; i < Data.size(); ++i)
        if (!IsNearlyEqual(Data[i], o.Data[i])) return false;
    return true;
}

// ---- post-crop vignette and soft focus ----

void CDevelopPostCropVignetteParams::Init() {
    InitBase(*this);
    Strength = 0;
    Radius = 0.5;
    Feathering = 0.5;
    Roundness = 0;
}

bool CDevelopPostCropVignetteParams::Equals(const CDevelopPostCropVignetteParams& o) const {
    return SameBase(o) && IsNearlyEqual(Strength, o.Strength) && IsNearlyEqual(Radius, o.Radius) &&
           IsNearlyEqual(Feathering, o.Feathering) && IsNearlyEqual(Roundness, o.Roundness);
}

void CDevelopSoftFocusParams::Init() {
    InitBase(*this);
    Strength = Brightness = Contrast = 0;
    TonalWidth = 0.5;
}

bool CDevelopSoftFocusParams::Equals(const CDevelopSoftFocusParams& o) const {
    return SameBase(o) && IsNearlyEqual(Strength, o.Strength) && IsNearlyEqual(Brightness, o.Brightness) &&
           IsNearlyEqual(Contrast, o.Contrast) && IsNearlyEqual(TonalWidth, o.TonalWidth);
}

// ---- style ----

void CDevelopCrossProcessParams::Init() {
    InitBase(*this);
    CrossProcessStrength = 0;
    EnablePhotoEffect = 0;
    PhotoEffectOpacity = 100;
    PhotoEffectBlendMode = 0;
    PhotoEffect = 0;
    EnableAddColor = 0;
    AddColorOpacity = 100;
    AddColorBlendMode = 0;
    AddColorColor = 0;
    EnableGradientMap = 0;
    GradientMapOpacity = 100;
    GradientMapBlendMode = 0;
    GradientMapColorDark = kDefaultGradientDark;
    GradientMapColorLight = kDefaultGradientLight;
    GrainAmount = 0;
    GrainSharpness = 30;
    GrainSize = 20;
}

bool CDevelopCrossProcessParams::Equals(const CDevelopCrossProcessParams& o) const {
    return SameBase(o) && IsNearlyEqual(CrossProcessStrength, o.CrossProcessStrength) &&
           EnablePhotoEffect == o.EnablePhotoEffect && PhotoEffectOpacity == o.PhotoEffectOpacity &&
           PhotoEffectBlendMode == o.PhotoEffectBlendMode && PhotoEffect == o.PhotoEffect &&
           EnableAddColor == o.EnableAddColor && AddColorOpacity == o.AddColorOpacity &&
           AddColorBlendMode == o.AddColorBlendMode && AddColorColor == o.AddColorColor &&
           EnableGradientMap == o.EnableGradientMap && GradientMapOpacity == o.GradientMapOpacity &&
           GradientMapBlendMode == o.GradientMapBlendMode && GradientMapColorDark == o.GradientMapColorDark &&
           GradientMapColorLight == o.GradientMapColorLight && GrainAmount == o.GrainAmount &&
           GrainSharpness == o.GrainSharpness && GrainSize == o.GrainSize;
}

// ---- red eye ----

void CDevelopRedEyeParams::Init() {
    InitBase(*this);
    EyePositions.clear();
    EyeSizes.clear();
    EyeDarkeningAmounts.clear();
}

bool CDevelopRedEyeParams::Equals(const CDevelopRedEyeParams& o) const {
    if (Active != o.Active || EyePositions.size() != o.EyePositions.size()) return false;
    for (std::size_t i = 0; i < EyePositions.size(); ++i) {
        // Written so that NaN positions count as different.
        if (!(std::fabs(EyePositions[i].X - o.EyePositions[i].X) < 0.001) ||
            !(std::fabs(EyePositions[i].Y - o.EyePositions[i].Y) < 0.001))
            return false;
    }
    return EyeDarkeningAmounts == o.EyeDarkeningAmounts && EyeSizes == o.EyeSizes && Version == o.Version;
}

// ---- split tone ----

void CDevelopSplitToneParams::Init() {
    InitBase(*this);
    ShadowsHue = ShadowsSaturation = HighlightsHue = HighlightsSaturation = Balance = 0;
}

bool CDevelopSplitToneParams::Equals(const CDevelopSplitToneParams& o) const {
    return SameBase(o) && ShadowsHue == o.ShadowsHue && ShadowsSaturation == o.ShadowsSaturation &&
           HighlightsHue == o.HighlightsHue && HighlightsSaturation == o.HighlightsSaturation &&
           Balance == o.Balance;
}
