#include "common/vezidur/actions/effect_actions_c.h"

#include <limits>

using actions::EffectField;

namespace {

constexpr int kAny = std::numeric_limits<int>::max();

// A size scaled with the step's image: at least 2, cut toward zero.
int ScaledSize(int value, double factor) {
    double v = static_cast<double>(value) * factor;
    if (!(v > 2.0)) v = 2.0;
    return v < 2147483647.0 ? static_cast<int>(v) : std::numeric_limits<int>::max();
}

}  // namespace

std::span<const EffectField<CBathroomWindowParams>> CBathroomWindowAction::Fields() {
    using F = EffectField<CBathroomWindowParams>;
    using P = CBathroomWindowParams;
    static constexpr F f[] = {F::Int("Privacy", &P::Privacy, 1, 20),
                              F::Int("Horizontal", &P::Horizontal, 0, 1)};
    return f;
}

std::span<const EffectField<CBulgeParams>> CBulgeAction::Fields() {
    using F = EffectField<CBulgeParams>;
    using P = CBulgeParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Radius", &P::Radius, -100000, 100000),
                              F::Int("Strength", &P::Strength, -100000, 100000),
                              F::Int("BulgeHorizontally", &P::BulgeHorizontally, 0, 1),
                              F::Int("BulgeVertically", &P::BulgeVertically, 0, 1),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color),
                              F::Int("Quality", &P::Quality, 0, 2)};
    return f;
}

std::span<const EffectField<CGrainParams>> CGrainAction::Fields() {
    using F = EffectField<CGrainParams>;
    using P = CGrainParams;
    static constexpr F f[] = {F::Int("Amount", &P::Amount, -100000, 100000),
                              F::Int("Sharpness", &P::Sharpness, -100000, 100000),
                              F::Int("Size", &P::Size, 1, 100)};
    return f;
}

CDIBPtr CGrainAction::Run(CGrain& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context) {
    CGrainParams copy = GetParams();
    if (context && context->Scaled) copy.Size = ScaledSize(copy.Size, context->Factor);
    return filter.Apply(source, copy);
}

std::span<const EffectField<CPaintingParams>> CPaintingAction::Fields() {
    using F = EffectField<CPaintingParams>;
    using P = CPaintingParams;
    static constexpr F f[] = {F::Int("BrushSize", &P::BrushSize, -100000, 100000),
                              F::Int("Density", &P::Density, -100000, 100000),
                              F::Int("PaintThickness", &P::PaintThickness, -100000, 100000),
                              F::Int("Colorfulness", &P::Colorfulness, -100000, 100000),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color),
                              F::Int("RandomSeed", &P::RandomSeed, 0, kAny)};
    return f;
}

std::span<const EffectField<CGraniteParams>> CGraniteAction::Fields() {
    using F = EffectField<CGraniteParams>;
    using P = CGraniteParams;
    static constexpr F f[] = {F::Int("Angle", &P::Angle, -360, 360),
                              F::Int("Radius", &P::Radius, -100000, 100000),
                              F::Int("Threshold", &P::Threshold, -100000, 100000)};
    return f;
}

std::span<const EffectField<CMirrorParams>> CMirrorAction::Fields() {
    using F = EffectField<CMirrorParams>;
    using P = CMirrorParams;
    static constexpr F f[] = {F::Int("MirrorPos", &P::MirrorPos, 1, 1000),
                              F::Int("Horizontal", &P::Horizontal, 0, 1)};
    return f;
}

std::span<const EffectField<COilPaintParams>> COilPaintAction::Fields() {
    using F = EffectField<COilPaintParams>;
    using P = COilPaintParams;
    static constexpr F f[] = {F::Int("BrushWidth", &P::BrushWidth, 0, 64),
                              F::Int("Intensity", &P::Intensity, -100000, 100000),
                              F::Int("Vibrance", &P::Vibrance, -100000, 100000)};
    return f;
}

CDIBPtr COilPaintAction::Run(COilPaint& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context) {
    COilPaintParams copy = GetParams();
    if (context && context->Scaled) copy.BrushWidth = ScaledSize(copy.BrushWidth, context->Factor);
    return filter.Apply(source, copy);
}

std::span<const EffectField<COldParams>> COldAction::Fields() {
    using F = EffectField<COldParams>;
    using P = COldParams;
    static constexpr F f[] = {F::Int("Age", &P::Age, 0, 255)};
    return f;
}

std::span<const EffectField<CCollageParams>> CCollageAction::Fields() {
    using F = EffectField<CCollageParams>;
    using P = CCollageParams;
    static constexpr F f[] = {F::Int("NumPhotos", &P::NumPhotos, -100000, 100000),
                              F::Int("PhotoSize", &P::PhotoSize, 0, 200),
                              F::Int("Spread", &P::Spread, -100000, 100000),
                              F::Int("Quality", &P::Quality, 0, 2),
                              F::Int("RandomSeed", &P::RandomSeed, 0, kAny),
                              F::Color("BGColor", &P::BGColor)};
    return f;
}

std::span<const EffectField<CPixelExplosionParams>> CPixelExplosionAction::Fields() {
    using F = EffectField<CPixelExplosionParams>;
    using P = CPixelExplosionParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 1, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Intensity", &P::Intensity, 1, 100),
                              F::Int("ExplodeHorizontally", &P::ExplodeHorizontally, 0, 1),
                              F::Int("ExplodeVertically", &P::ExplodeVertically, 0, 1),
                              F::Int("RandomSeed", &P::RandomSeed, 0, 999)};
    return f;
}

std::span<const EffectField<CRadialWavesParams>> CRadialWavesAction::Fields() {
    using F = EffectField<CRadialWavesParams>;
    using P = CRadialWavesParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Amplitude", &P::Amplitude, -100000, 100000),
                              F::Int("Wavelength", &P::Wavelength, -100000, 100000),
                              F::Int("LightStrength", &P::LightStrength, -100000, 100000),
                              F::Int("WaveHorizontally", &P::WaveHorizontally, 0, 1),
                              F::Int("WaveVertically", &P::WaveVertically, 0, 1),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color)};
    return f;
}

std::span<const EffectField<CRainParams>> CRainAction::Fields() {
    using F = EffectField<CRainParams>;
    using P = CRainParams;
    static constexpr F f[] = {F::Int("Angle", &P::Angle, -360, 360),
                              F::Int("Strength", &P::Strength, -100000, 100000),
                              F::Int("Opacity", &P::Opacity, 0, 255),
                              F::Int("Amount", &P::Amount, -100000, 100000),
                              F::Int("AngleVariance", &P::AngleVariance, -100000, 100000),
                              F::Int("StrengthVariance", &P::StrengthVariance, -100000, 100000),
                              F::Int("BackgroundBlur", &P::BackgroundBlur, -100000, 100000),
                              F::Color("Color", &P::Color)};
    return f;
}

std::span<const EffectField<CDramaticParams>> CDramaticAction::Fields() {
    using F = EffectField<CDramaticParams>;
    using P = CDramaticParams;
    static constexpr F f[] = {F::Int("Strength", &P::Strength, -100000, 100000),
                              F::Int("Radius", &P::Radius, -100000, 100000)};
    return f;
}

std::span<const EffectField<CGrungeParams>> CGrungeAction::Fields() {
    using F = EffectField<CGrungeParams>;
    using P = CGrungeParams;
    static constexpr F f[] = {F::Int("Color", &P::Color, 0, 100)};
    return f;
}

std::span<const EffectField<CGloomParams>> CGloomAction::Fields() {
    using F = EffectField<CGloomParams>;
    using P = CGloomParams;
    static constexpr F f[] = {F::Int("Color", &P::Color, 0, 100)};
    return f;
}

std::span<const EffectField<CPhotoEffectParams>> CPhotoEffectAction::Fields() {
    using F = EffectField<CPhotoEffectParams>;
    using P = CPhotoEffectParams;
    static constexpr F f[] = {F::Int("Filter", &P::Filter, 0, 20)};
    return f;
}

std::span<const EffectField<CChildhoodParams>> CChildhoodAction::Fields() {
    using F = EffectField<CChildhoodParams>;
    using P = CChildhoodParams;
    static constexpr F f[] = {F::Int("FilterType", &P::FilterType, 0, 4)};
    return f;
}

std::span<const EffectField<CShearParams>> CShearAction::Fields() {
    using F = EffectField<CShearParams>;
    using P = CShearParams;
    static constexpr F f[] = {F::Int("Amount", &P::Amount, -100000, 100000),
                              F::Int("Fulcrum", &P::Fulcrum, -100000, 100000),
                              F::Int("Horizontal", &P::Horizontal, 0, 1),
                              F::Int("Quality", &P::Quality, 0, 2),
                              F::Color("Color", &P::Color)};
    return f;
}

std::span<const EffectField<CSolarizeParams>> CSolarizeAction::Fields() {
    using F = EffectField<CSolarizeParams>;
    using P = CSolarizeParams;
    static constexpr F f[] = {F::Int("Threshold", &P::Threshold, 0, 255),
                              F::Int("Solarize", &P::Solarize, -100000, 100000)};
    return f;
}

std::span<const EffectField<CSunspotParams>> CSunspotAction::Fields() {
    using F = EffectField<CSunspotParams>;
    using P = CSunspotParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Brightness", &P::Brightness, 0, 100)};
    return f;
}

std::span<const EffectField<CTopographyParams>> CTopographyAction::Fields() {
    using F = EffectField<CTopographyParams>;
    using P = CTopographyParams;
    static constexpr F f[] = {F::Int("Rounding", &P::Rounding, -100000, 100000),
                              F::Int("NumLines", &P::NumLines, -100000, 100000)};
    return f;
}

std::span<const EffectField<CWaterParams>> CWaterAction::Fields() {
    using F = EffectField<CWaterParams>;
    using P = CWaterParams;
    static constexpr F f[] = {F::Int("MirrorPos", &P::MirrorPos, 0, 100),
                              F::Int("HAmplitude", &P::HAmplitude, -100000, 100000),
                              F::Int("HWavelength", &P::HWavelength, -100000, 100000),
                              F::Int("HPerspective", &P::HPerspective, -100000, 100000),
                              F::Int("VAmplitude", &P::VAmplitude, -100000, 100000),
                              F::Int("VWavelength", &P::VWavelength, -100000, 100000),
                              F::Int("VPerspective", &P::VPerspective, -100000, 100000),
                              F::Int("Lighting", &P::Lighting, -100000, 100000)};
    return f;
}

std::span<const EffectField<CWaterDropsParams>> CWaterDropsAction::Fields() {
    using F = EffectField<CWaterDropsParams>;
    using P = CWaterDropsParams;
    static constexpr F f[] = {F::Int("DropDensity", &P::DropDensity, -100000, 100000),
                              F::Int("Radius", &P::Radius, -100000, 100000),
                              F::Int("Strength", &P::Strength, -100000, 100000),
                              F::Int("RandomSeed", &P::RandomSeed, 0, kAny),
                              F::Int("Quality", &P::Quality, 0, 2)};
    return f;
}

std::span<const EffectField<CWavesParams>> CWavesAction::Fields() {
    using F = EffectField<CWavesParams>;
    using P = CWavesParams;
    static constexpr F f[] = {F::Int("Angle", &P::Angle, -360, 360),
                              F::Int("WaveLength", &P::WaveLength, -100000, 100000),
                              F::Int("Amplitude", &P::Amplitude, -100000, 100000),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color)};
    return f;
}

std::span<const EffectField<CWindParams>> CWindAction::Fields() {
    using F = EffectField<CWindParams>;
    using P = CWindParams;
    static constexpr F f[] = {F::Int("Angle", &P::Angle, 0, 359),
                              F::Int("Strength", &P::Strength, 1, 100),
                              F::Int("Threshold", &P::Threshold, 1, 255),
                              F::Color("Color", &P::Color),
                              F::Int("ChanceOfWind", &P::ChanceOfWind, 1, 100),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Int("UseOriginalBGColor", &P::UseOriginalBGColor, 0, 1),
                              F::Color("BackgroundColor", &P::BackgroundColor),
                              F::Int("RandomSeed", &P::RandomSeed, 0, 999)};
    return f;
}

std::span<const EffectField<CCartoonParams>> CCartoonAction::Fields() {
    using F = EffectField<CCartoonParams>;
    using P = CCartoonParams;
    static constexpr F f[] = {F::Int("USMStrength", &P::USMStrength, -100000, 100000),
                              F::Int("USMRadius", &P::USMRadius, -100000, 100000),
                              F::Int("USMThreshold", &P::USMThreshold, -100000, 100000),
                              F::Int("SBStrength", &P::SBStrength, -100000, 100000),
                              F::Int("SBThreshold", &P::SBThreshold, -100000, 100000),
                              F::Int("GEIntensity", &P::GEIntensity, -100000, 100000),
                              F::Int("RemoveSmallDetails", &P::RemoveSmallDetails, 0, 1)};
    return f;
}

std::span<const EffectField<CLinearBlurParams>> CLinearBlurAction::Fields() {
    using F = EffectField<CLinearBlurParams>;
    using P = CLinearBlurParams;
    static constexpr F f[] = {F::Int("Angle", &P::Angle, -360, 360),
                              F::Int("Strength", &P::Strength, -100000, 100000)};
    return f;
}

CDIBPtr CLinearBlurAction::Run(CLinearBlur& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context) {
    CLinearBlurParams copy = GetParams();
    if (context && context->Scaled) copy.Strength = ScaledSize(copy.Strength, context->Factor);
    return filter.Apply(source, copy);
}

std::span<const EffectField<CRadialBlurParams>> CRadialBlurAction::Fields() {
    using F = EffectField<CRadialBlurParams>;
    using P = CRadialBlurParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Angle", &P::Angle, -360, 360),
                              F::Int("Clockwise", &P::Clockwise, 0, 1)};
    return f;
}

std::span<const EffectField<CZoomBlurParams>> CZoomBlurAction::Fields() {
    using F = EffectField<CZoomBlurParams>;
    using P = CZoomBlurParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Intensity", &P::Intensity, -100000, 100000),
                              F::Int("ZoomIn", &P::ZoomIn, 0, 1)};
    return f;
}

std::span<const EffectField<CSheetMetalParams>> CSheetMetalAction::Fields() {
    using F = EffectField<CSheetMetalParams>;
    using P = CSheetMetalParams;
    static constexpr F f[] = {F::Int("Rounding", &P::Rounding, 1, 248),
                              F::Int("Detail", &P::Detail, -100000, 100000),
                              F::Int("Angle", &P::Angle, 0, 359),
                              F::Int("Indented", &P::Indented, 0, 1),
                              F::Color("MetalColor", &P::MetalColor)};
    return f;
}

CPaintingAction::CPaintingAction(const CFilterParams* params) : CParamEffectAction(params) {
    // A painting action always works from the size of the image it is given.
    MutableParams().UseFullSize = 0;
}

bool CPaintingAction::ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    const bool ok = CParamEffectAction::ReadParams(element, stepIndex, reader);
    MutableParams().UseFullSize = 0;
    return ok;
}
