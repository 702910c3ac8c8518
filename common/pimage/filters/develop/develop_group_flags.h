// DevelopGroupFlags: a choice of develop settings groups. It selects what the
// settings text carries, reports what a text carried and names the groups
// CDevelopParams::CopyGroups copies. The exposure group has one flag per key,
// the style group one per part; AllSelectiveAdjustments stands for all six
// selective-adjustment groups when copying. The viewer keeps the user's
// choice in the registry value "DevelopSettingsFlags" in the 64-bit mask form.
#pragma once

#include <cstdint>

class CDevelopParams;
class CDevelopAdvancedHSLParams;
class CDevelopToneCurveParams;
class CSelectiveAdjustmentGroup;

struct DevelopGroupFlags {
    // 0 not selected, anything else selected.
    std::int32_t ExposureTreatment = 0;
    std::int32_t ExposureAmount = 0;
    std::int32_t HighlightRecovery = 0;
    std::int32_t Contrast = 0;
    std::int32_t FillLight = 0;
    std::int32_t Saturation = 0;
    std::int32_t Dehaze = 0;
    std::int32_t Vibrance = 0;
    std::int32_t WhiteBalance = 0;
    std::int32_t ColorProfile = 0;
    std::int32_t ToneCurves = 0;
    std::int32_t BrightnessContrastCurves = 0;
    std::int32_t Lighting = 0;
    std::int32_t Sharpening = 0;
    std::int32_t NoiseReduction = 0;
    std::int32_t ChromaticAberration = 0;
    std::int32_t LensDistortion = 0;
    std::int32_t Rotation = 0;
    std::int32_t Perspective = 0;
    std::int32_t Vignette = 0;
    std::int32_t Crop = 0;
    std::int32_t AdvancedHSL = 0;
    std::int32_t AdvancedBlackAndWhite = 0;
    std::int32_t SplitTone = 0;
    std::int32_t RedEye = 0;
    std::int32_t Clarity = 0;
    std::int32_t TuningBrushes = 0;
    std::int32_t TuningGradients = 0;
    std::int32_t TuningRadialGradients = 0;
    std::int32_t DetailBrushes = 0;
    std::int32_t DetailGradients = 0;
    std::int32_t DetailRadialGradients = 0;
    std::int32_t PostCropVignette = 0;
    std::int32_t SoftFocus = 0;
    std::int32_t CrossProcess = 0;
    std::int32_t CloneHeal = 0;
    std::int32_t PhotoEffect = 0;
    std::int32_t AddColor = 0;
    std::int32_t GradientMap = 0;
    std::int32_t SkinTune = 0;
    std::int32_t Grain = 0;
    std::int32_t LUT = 0;
    std::int32_t AllSelectiveAdjustments = 0;

    static constexpr int kFlagCount = 43;

    // Bit b set exactly when the flag of mask bit b is set. Bits 5, 6, 13 and
    // 46..63 carry nothing.
    std::uint64_t ToMask() const;
    // Every flag 1 or 0 from its bit.
    void FromMask(std::uint64_t mask);
    // Through the mask form, so every flag ends 0 or 1.
    void Intersect(const DevelopGroupFlags& other);
    void Unite(const DevelopGroupFlags& other);
    void Invert();
    // Lens distortion, rotation, perspective and crop set; the rest kept.
    void SelectGeometry();
    void ClearRedEye();

    // Any of the nine exposure flags (the eight exposure keys and Clarity).
    bool AnyExposure() const;
    // Any of the five style flags.
    bool AnyStyle() const;
    // The selective-adjustment group `group` (CDevelopParams::Group order),
    // by its own flag only.
    std::int32_t& SelectiveGroup(int group);
    std::int32_t SelectiveGroup(int group) const;
};

// Every flag 1.
void InitDevelopGroupFlags(DevelopGroupFlags& flags);
// Every flag `value`.
void SetDevelopGroupFlags(DevelopGroupFlags& flags, std::int32_t value);
// Sets the version of every selected group (the exposure group when any
// exposure flag is set, the style group under CrossProcess alone, never the
// skin-tune group). False for null settings.
bool SetDevelopGroupVersions(CDevelopParams* params, std::int32_t version, const DevelopGroupFlags& flags);

// Whole-group copies (every field, those the text does not carry included);
// each returns the target.
CDevelopAdvancedHSLParams& CopyAdvancedHSLParams(CDevelopAdvancedHSLParams& to, const CDevelopAdvancedHSLParams& from);
CDevelopToneCurveParams& CopyToneCurveParams(CDevelopToneCurveParams& to, const CDevelopToneCurveParams& from);
CSelectiveAdjustmentGroup& CopySelectiveAdjustmentGroup(CSelectiveAdjustmentGroup& to,
                                                        const CSelectiveAdjustmentGroup& from);
