#include "common/vezidur/actions/effect_actions_b.h"

#include <cmath>
#include <limits>

using actions::EffectField;

namespace {
constexpr int kAny = std::numeric_limits<int>::max();
}

std::span<const EffectField<COutlineParams>> COutlineAction::Fields() {
    using F = EffectField<COutlineParams>;
    using P = COutlineParams;
    static constexpr F f[] = {F::Int("LineWidth", &P::LineWidth, 0, 1000),
                              F::Int("Threshold", &P::Threshold, 0, 255),
                              F::Int("UseOriginalLineColor", &P::UseOriginalLineColor, 0, 1),
                              F::Color("LineColor", &P::LineColor),
                              F::Int("UseOriginalBGColor", &P::UseOriginalBGColor, 0, 1),
                              F::Color("BGColor", &P::BGColor)};
    return f;
}

std::span<const EffectField<CPencilParams>> CPencilAction::Fields() { return {}; }
std::span<const EffectField<CSobelParams>> CSobelAction::Fields() { return {}; }

std::span<const EffectField<COrtonParams>> COrtonAction::Fields() {
    using F = EffectField<COrtonParams>;
    static constexpr F f[] = {F::Real("Blurring", &COrtonParams::Blurring, 0.0, 10.0),
                              F::Int("Contrast", &COrtonParams::Contrast, -1000, 1000),
                              F::Int("Brightness", &COrtonParams::Brightness, -1000, 1000)};
    return f;
}

std::span<const EffectField<CLomoParams>> CLomoAction::Fields() {
    using F = EffectField<CLomoParams>;
    // "ColorDistotion" is the element's name as scripts have always spelled it.
    static constexpr F f[] = {F::Int("ColorDistotion", &CLomoParams::ColorDistotion, 0, 1000),
                              F::Int("VignetteStrength", &CLomoParams::VignetteStrength, 0, 1000)};
    return f;
}

std::span<const EffectField<CPixelateParams>> CPixelateAction::Fields() {
    using F = EffectField<CPixelateParams>;
    static constexpr F f[] = {F::Int("HorizontalWidth", &CPixelateParams::HorizontalWidth, 1, 100),
                              F::Int("VerticalWidth", &CPixelateParams::VerticalWidth, 1, 100),
                              F::Int("Square", &CPixelateParams::Square, 0, 1)};
    return f;
}

std::span<const EffectField<CPosterizeParams>> CPosterizeAction::Fields() {
    using F = EffectField<CPosterizeParams>;
    static constexpr F f[] = {F::Int("NumLevels", &CPosterizeParams::NumLevels, 2, 255)};
    return f;
}

std::span<const EffectField<CRippleParams>> CRippleAction::Fields() {
    using F = EffectField<CRippleParams>;
    using P = CRippleParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Amplitude", &P::Amplitude, 1, 100),
                              F::Int("Wavelength", &P::Wavelength, 1, 100),
                              F::Int("LightStrength", &P::LightStrength, 0, 100),
                              F::Int("RippleHorizontally", &P::RippleHorizontally, 0, 1),
                              F::Int("RippleVertically", &P::RippleVertically, 0, 1),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color)};
    return f;
}

std::span<const EffectField<CScatteredTilesParams>> CScatteredTilesAction::Fields() {
    using F = EffectField<CScatteredTilesParams>;
    using P = CScatteredTilesParams;
    static constexpr F f[] = {F::Int("HorizontalWidth", &P::HorizontalWidth, 1, 1000),
                              F::Int("VerticalWidth", &P::VerticalWidth, 1, 1000),
                              F::Int("Square", &P::Square, 0, 1),
                              F::Int("ScatterAmount", &P::ScatterAmount, 1, 1000),
                              F::Color("BGColor", &P::BGColor),
                              F::Int("RandomSeed", &P::RandomSeed, 1, 999)};
    return f;
}

std::span<const EffectField<CColorizeParams>> CColorizeAction::Fields() {
    using F = EffectField<CColorizeParams>;
    static constexpr F f[] = {F::Int("HuePer", &CColorizeParams::HuePer, -100, 100),
                              F::Int("SatPer", &CColorizeParams::SatPer, 0, 1000)};
    return f;
}

std::span<const EffectField<CShiftParams>> CShiftAction::Fields() {
    using F = EffectField<CShiftParams>;
    using P = CShiftParams;
    static constexpr F f[] = {F::Int("Angle", &P::Angle, -3600, 3600),
                              F::Int("Strength", &P::Strength, 0, 1000),
                              F::Int("Width", &P::Width, 1, 1000),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color),
                              F::Int("RandomSeed", &P::RandomSeed, 0, kAny)};
    return f;
}

std::span<const EffectField<CStainedGlassParams>> CStainedGlassAction::Fields() {
    using F = EffectField<CStainedGlassParams>;
    static constexpr F f[] = {F::Int("ChunkSize", &CStainedGlassParams::ChunkSize, 1, 1000),
                              F::Int("RandomSeed", &CStainedGlassParams::RandomSeed, 0, kAny)};
    return f;
}

std::span<const EffectField<CSwirlParams>> CSwirlAction::Fields() {
    using F = EffectField<CSwirlParams>;
    using P = CSwirlParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("Radius", &P::Radius, 0, 1000),
                              F::Int("Strength", &P::Strength, -200, 200),
                              F::Int("Focus", &P::Focus, 1, 100),
                              F::Int("SwirlHorizontally", &P::SwirlHorizontally, 0, 1),
                              F::Int("SwirlVertically", &P::SwirlVertically, 0, 1),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color)};
    return f;
}

std::span<const EffectField<CThresholdParams>> CThresholdAction::Fields() {
    using F = EffectField<CThresholdParams>;
    static constexpr F f[] = {F::Int("Threshold", &CThresholdParams::Threshold, 0, 255)};
    return f;
}

std::span<const EffectField<CWeaveParams>> CWeaveAction::Fields() {
    using F = EffectField<CWeaveParams>;
    static constexpr F f[] = {F::Int("StripWidth", &CWeaveParams::StripWidth, 1, 1000),
                              F::Int("GapWidth", &CWeaveParams::GapWidth, 0, 1000),
                              F::Color("BGColor", &CWeaveParams::BGColor)};
    return f;
}

std::span<const EffectField<CGaussianBlurParams>> CGaussianBlurAction::Fields() {
    using F = EffectField<CGaussianBlurParams>;
    using P = CGaussianBlurParams;
    static constexpr F f[] = {F::Float("Radius", &P::Radius, 0.0, 10000.0),
                              F::Int("IntegerRadius", &P::IntegerRadius, 0, 1),
                              F::Int("StopBlurringAtBorders", &P::StopBlurringAtBorders, 0, 1)};
    return f;
}

CDIBPtr CGaussianBlurAction::Run(CGaussianBlur& filter, const CDIBPtr& source,
                                 const std::shared_ptr<StepImageScaling>& context) {
    CGaussianBlurParams copy = GetParams();
    if (context && context->Scaled) copy.Radius = static_cast<float>(static_cast<double>(copy.Radius) * context->Factor);
    return filter.Apply(source, copy);
}

std::span<const EffectField<CSpreadParams>> CSpreadAction::Fields() {
    using F = EffectField<CSpreadParams>;
    static constexpr F f[] = {F::Int("HorizontalSpread", &CSpreadParams::HorizontalSpread, 1, 1000),
                              F::Int("VerticalSpread", &CSpreadParams::VerticalSpread, 1, 1000),
                              F::Int("RandomSeed", &CSpreadParams::RandomSeed, 0, kAny)};
    return f;
}

std::span<const EffectField<CSmartBlurParams>> CSmartBlurAction::Fields() {
    using F = EffectField<CSmartBlurParams>;
    static constexpr F f[] = {F::Int("Radius", &CSmartBlurParams::Radius, 0, 1000),
                              F::Int("Threshold", &CSmartBlurParams::Threshold, 0, 255)};
    return f;
}

std::span<const EffectField<CLensBlurParams>> CLensBlurAction::Fields() {
    using F = EffectField<CLensBlurParams>;
    using P = CLensBlurParams;
    static constexpr F f[] = {F::Int("Type", &P::Type, 0, 20),
                              F::Real("Size", &P::Size, 0.0, 10.0),
                              F::Int("BokehBrightness", &P::BokehBrightness, 1, 10),
                              F::Int("BokehFrequency", &P::BokehFrequency, 0, 100),
                              F::Int("Quality", &P::Quality, 0, 2)};
    return f;
}
