#include "common/pimage/filters/develop/develop_group_flags.h"

#include <utility>

#include "common/pimage/filters/develop/develop_params.h"

namespace {

using Flag = std::int32_t DevelopGroupFlags::*;

struct FlagBit {
    Flag flag;
    int bit;
};

// Every flag with its bit in the mask form, in the record's order.
constexpr FlagBit kFlagBits[DevelopGroupFlags::kFlagCount] = {
    {&DevelopGroupFlags::ExposureTreatment, 0},
    {&DevelopGroupFlags::ExposureAmount, 1},
    {&DevelopGroupFlags::HighlightRecovery, 2},
    {&DevelopGroupFlags::Contrast, 3},
    {&DevelopGroupFlags::FillLight, 4},
    {&DevelopGroupFlags::Saturation, 7},
    {&DevelopGroupFlags::Dehaze, 41},
    {&DevelopGroupFlags::Vibrance, 8},
    {&DevelopGroupFlags::WhiteBalance, 9},
    {&DevelopGroupFlags::ColorProfile, 10},
    {&DevelopGroupFlags::ToneCurves, 11},
    {&DevelopGroupFlags::BrightnessContrastCurves, 12},
    {&DevelopGroupFlags::Lighting, 14},
    {&DevelopGroupFlags::Sharpening, 15},
    {&DevelopGroupFlags::NoiseReduction, 16},
    {&DevelopGroupFlags::ChromaticAberration, 17},
    {&DevelopGroupFlags::LensDistortion, 18},
    {&DevelopGroupFlags::Rotation, 19},
    {&DevelopGroupFlags::Perspective, 20},
    {&DevelopGroupFlags::Vignette, 24},
    {&DevelopGroupFlags::Crop, 21},
    {&DevelopGroupFlags::AdvancedHSL, 22},
    {&DevelopGroupFlags::AdvancedBlackAndWhite, 23},
    {&DevelopGroupFlags::SplitTone, 25},
    {&DevelopGroupFlags::RedEye, 26},
    {&DevelopGroupFlags::Clarity, 27},
    {&DevelopGroupFlags::TuningBrushes, 28},
    {&DevelopGroupFlags::TuningGradients, 29},
    {&DevelopGroupFlags::TuningRadialGradients, 30},
    {&DevelopGroupFlags::DetailBrushes, 31},
    {&DevelopGroupFlags::DetailGradients, 32},
    {&DevelopGroupFlags::DetailRadialGradients, 33},
    {&DevelopGroupFlags::PostCropVignette, 34},
    {&DevelopGroupFlags::SoftFocus, 35},
    {&DevelopGroupFlags::CrossProcess, 36},
    {&DevelopGroupFlags::CloneHeal, 37},
    {&DevelopGroupFlags::PhotoEffect, 38},
    {&DevelopGroupFlags::AddColor, 39},
    {&DevelopGroupFlags::GradientMap, 40},
    {&DevelopGroupFlags::SkinTune, 42},
    {&DevelopGroupFlags::Grain, 43},
    {&DevelopGroupFlags::LUT, 44},
    {&DevelopGroupFlags::AllSelectiveAdjustments, 45},
};

// The selective groups' own flags in CDevelopParams::Group order.
constexpr Flag kSelectiveFlags[CDevelopParams::kGroupCount] = {
    &DevelopGroupFlags::TuningBrushes, &DevelopGroupFlags::TuningGradients,
    &DevelopGroupFlags::TuningRadialGradients, &DevelopGroupFlags::DetailBrushes,
    &DevelopGroupFlags::DetailGradients, &DevelopGroupFlags::DetailRadialGradients,
};

}  // namespace

std::uint64_t DevelopGroupFlags::ToMask() const {
    std::uint64_t mask = 0;
    for (const FlagBit& f : kFlagBits)
        if (this->*f.flag != 0) mask |= std::uint64_t{1} << f.bit;
    return mask;
}

void DevelopGroupFlags::FromMask(std::uint64_t mask) {
    for (const FlagBit& f : kFlagBits) this->*f.flag = (mask >> f.bit) & 1 ? 1 : 0;
}

void DevelopGroupFlags::Intersect(const DevelopGroupFlags& other) { FromMask(ToMask() & other.ToMask()); }

void DevelopGroupFlags::Unite(const DevelopGroupFlags& other) { FromMask(ToMask() | other.ToMask()); }

void DevelopGroupFlags::Invert() { FromMask(~ToMask()); }

void DevelopGroupFlags::SelectGeometry() { LensDistortion = Rotation = Perspective = Crop = 1; }

void DevelopGroupFlags::ClearRedEye() { RedEye = 0; }

bool DevelopGroupFlags::AnyExposure() const {
    return ExposureTreatment || ExposureAmount || HighlightRecovery || Contrast || FillLight || Saturation ||
           Dehaze || Vibrance || Clarity;
}

bool DevelopGroupFlags::AnyStyle() const { return CrossProcess || PhotoEffect || AddColor || GradientMap || Grain; }

std::int32_t& DevelopGroupFlags::SelectiveGroup(int group) { return this->*kSelectiveFlags[group]; }

std::int32_t DevelopGroupFlags::SelectiveGroup(int group) const { return this->*kSelectiveFlags[group]; }

void InitDevelopGroupFlags(DevelopGroupFlags& flags) { SetDevelopGroupFlags(flags, 1); }

void SetDevelopGroupFlags(DevelopGroupFlags& flags, std::int32_t value) {
    for (const FlagBit& f : kFlagBits) flags.*f.flag = value;
}

bool SetDevelopGroupVersions(CDevelopParams* params, std::int32_t version, const DevelopGroupFlags& f) {
    if (!params) return false;
    CDevelopParams& p = *params;
    const std::pair<std::int32_t, CDevelopParamBase*> groups[] = {
        {f.AnyExposure(), &p.Exposure},
        {f.WhiteBalance, &p.WhiteBalance},
        {f.ColorProfile, &p.ColorProfile},
        {f.ToneCurves, &p.ToneCurves},
        {f.BrightnessContrastCurves, &p.BrightnessContrastCurves},
        {f.Lighting, &p.Lighting},
        {f.Sharpening, &p.Sharpening},
        {f.NoiseReduction, &p.NoiseReduction},
        {f.ChromaticAberration, &p.ChromaticAberration},
        {f.LensDistortion, &p.LensDistortion},
        {f.Rotation, &p.Rotation},
        {f.Perspective, &p.Perspective},
        {f.Vignette, &p.Vignette},
        {f.Crop, &p.Crop},
        {f.AdvancedHSL, &p.AdvancedHSL},
        {f.AdvancedBlackAndWhite, &p.AdvancedBlackAndWhite},
        {f.SplitTone, &p.SplitTone},
        {f.RedEye, &p.RedEye},
        {f.PostCropVignette, &p.PostCropVignette},
        {f.SoftFocus, &p.SoftFocus},
        {f.CrossProcess, &p.CrossProcess},
        {f.CloneHeal, &p.CloneHeal},
        {f.LUT, &p.LUT},
    };
    for (const auto& [selected, group] : groups)
        if (selected) group->Version = version;
    for (int g = 0; g < CDevelopParams::kGroupCount; ++g)
        if (f.SelectiveGroup(g)) p.GetGroup(g).Version = version;
    return true;
}

CDevelopAdvancedHSLParams& CopyAdvancedHSLParams(CDevelopAdvancedHSLParams& to, const CDevelopAdvancedHSLParams& from) {
    return to = from;
}

CDevelopToneCurveParams& CopyToneCurveParams(CDevelopToneCurveParams& to, const CDevelopToneCurveParams& from) {
    return to = from;
}

CSelectiveAdjustmentGroup& CopySelectiveAdjustmentGroup(CSelectiveAdjustmentGroup& to,
                                                        const CSelectiveAdjustmentGroup& from) {
    return to = from;
}

void CDevelopParams::CopyGroups(CDevelopParams& t, const DevelopGroupFlags& f) const {
    if (&t == this) return;
    // Exposure: only the flagged keys, with the active flag and version.
    if (f.ExposureTreatment) t.Exposure.Treatment = Exposure.Treatment;
    if (f.ExposureAmount) t.Exposure.Exposure = Exposure.Exposure;
    if (f.HighlightRecovery) t.Exposure.HighlightRecovery = Exposure.HighlightRecovery;
    if (f.FillLight) t.Exposure.FillLight = Exposure.FillLight;
    if (f.Contrast) t.Exposure.Contrast = Exposure.Contrast;
    if (f.Saturation) t.Exposure.Saturation = Exposure.Saturation;
    if (f.Dehaze) t.Exposure.Dehaze = Exposure.Dehaze;
    if (f.Vibrance) t.Exposure.Vibrance = Exposure.Vibrance;
    if (f.Clarity) t.Exposure.ClarityStrength = Exposure.ClarityStrength;
    if (f.AnyExposure()) {
        t.Exposure.Active = Exposure.Active;
        t.Exposure.Version = Exposure.Version;
    }
    if (f.WhiteBalance) t.WhiteBalance = WhiteBalance;
    if (f.ToneCurves) CopyToneCurveParams(t.ToneCurves, ToneCurves);
    if (f.BrightnessContrastCurves) CopyToneCurveParams(t.BrightnessContrastCurves, BrightnessContrastCurves);
    if (f.AdvancedHSL) CopyAdvancedHSLParams(t.AdvancedHSL, AdvancedHSL);
    if (f.AdvancedBlackAndWhite) t.AdvancedBlackAndWhite = AdvancedBlackAndWhite;
    if (f.ColorProfile) t.ColorProfile = ColorProfile;
    if (f.Lighting) t.Lighting = Lighting;
    if (f.SplitTone) t.SplitTone = SplitTone;
    if (f.Sharpening) t.Sharpening = Sharpening;
    if (f.SkinTune) t.SkinTune = SkinTune;
    if (f.Perspective) t.Perspective = Perspective;
    if (f.Vignette) t.Vignette = Vignette;
    if (f.Rotation) t.Rotation = Rotation;
    if (f.PostCropVignette) t.PostCropVignette = PostCropVignette;
    if (f.SoftFocus) t.SoftFocus = SoftFocus;
    if (f.NoiseReduction) t.NoiseReduction = NoiseReduction;
    if (f.ChromaticAberration) t.ChromaticAberration = ChromaticAberration;
    if (f.LensDistortion) t.LensDistortion = LensDistortion;
    if (f.Crop) t.Crop = Crop;
    if (f.RedEye) t.RedEye = RedEye;
    // The style group goes whole under CrossProcess; its other flags select
    // keys of the text only.
    if (f.CrossProcess) t.CrossProcess = CrossProcess;
    for (int g = 0; g < kGroupCount; ++g)
        if (f.SelectiveGroup(g) || f.AllSelectiveAdjustments) CopySelectiveAdjustmentGroup(t.GetGroup(g), GetGroup(g));
    if (f.CloneHeal) t.CloneHeal = CloneHeal;
    if (f.LUT) t.LUT = LUT;
}
