#include "common/vezidur/actions/effect_actions_a.h"

#include <cmath>

using actions::EffectField;
using actions::kAnySeed;

std::span<const EffectField<CBlindsParams>> CBlindsAction::Fields() {
    using F = EffectField<CBlindsParams>;
    static constexpr F f[] = {F::Int("Angle", &CBlindsParams::Angle, 0, 359),
                              F::Int("Width", &CBlindsParams::Width, 1, 1000),
                              F::Int("Opacity", &CBlindsParams::Opacity, 1, 99),
                              F::Color("Color", &CBlindsParams::Color)};
    return f;
}

std::span<const EffectField<CClarityFilterParams>> CClarityAction::Fields() {
    using F = EffectField<CClarityFilterParams>;
    static constexpr F f[] = {F::Real("Amount", &CClarityFilterParams::Amount, -1000.0, 1000.0)};
    return f;
}

int CClarityAction::BlurRadiusFor(int width, int height) {
    double d = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width) * 0.02;
    if (d < 1.0) d = 1.0;
    return static_cast<int>(std::nearbyint(static_cast<float>(d)));
}

CDIBPtr CClarityAction::Run(CClarity& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
    MutableParams().Radius = BlurRadiusFor(source->GetWidth(), source->GetHeight());
    return filter.Apply(source, MutableParams());
}

std::span<const EffectField<CColoredEdgesParams>> CColoredEdgesAction::Fields() {
    using F = EffectField<CColoredEdgesParams>;
    static constexpr F f[] = {F::Int("Intensity", &CColoredEdgesParams::Intensity, 1, 100),
                              F::Color("Color", &CColoredEdgesParams::Color),
                              F::Matrix("Filter", &CColoredEdgesParams::Filter),
                              F::Matrix("BlurFilter", &CColoredEdgesParams::BlurFilter),
                              F::Int("UseBlurFilter", &CColoredEdgesParams::UseBlurFilter, 0, 1)};
    return f;
}

std::span<const EffectField<CContoursParams>> CContoursAction::Fields() {
    using F = EffectField<CContoursParams>;
    static constexpr F f[] = {F::Int("Rounding", &CContoursParams::Rounding, 0, 1000),
                              F::Int("Lines", &CContoursParams::Lines, 2, 255),
                              F::Int("JustOutline", &CContoursParams::JustOutline, 0, 1),
                              F::Int("Strength", &CContoursParams::Strength, 1, 100),
                              F::Color("LineColor", &CContoursParams::LineColor)};
    return f;
}

std::span<const EffectField<CCrayonDrawingParams>> CCrayonDrawingAction::Fields() { return {}; }
std::span<const EffectField<CCrosshatchParams>> CCrosshatchAction::Fields() { return {}; }
std::span<const EffectField<CEdgeDetectParams>> CEdgeDetectAction::Fields() { return {}; }
std::span<const EffectField<CNegativeParams>> CNegativeAction::Fields() { return {}; }

std::span<const EffectField<CDauberParams>> CDauberAction::Fields() {
    using F = EffectField<CDauberParams>;
    static constexpr F f[] = {F::Int("Intensity", &CDauberParams::Intensity, 0, 1000),
                              F::Int("Frequency", &CDauberParams::Frequency, 0, 4096),
                              F::Int("UseOriginalColor", &CDauberParams::UseOriginalColor, 0, 1),
                              F::Color("Color", &CDauberParams::Color),
                              F::Int("RandomSeed", &CDauberParams::RandomSeed, 0, kAnySeed)};
    return f;
}

std::span<const EffectField<CEmbossParams>> CEmbossAction::Fields() {
    using F = EffectField<CEmbossParams>;
    static constexpr F f[] = {F::Int("Azimuth", &CEmbossParams::Azimuth, -360, 360),
                              F::Int("Elevation", &CEmbossParams::Elevation, 0, 90),
                              F::Int("Weight", &CEmbossParams::Weight, 0, 100),
                              F::Int("KeepOriginalFormat", &CEmbossParams::KeepOriginalFormat, 0, 1)};
    return f;
}

std::span<const EffectField<CFurryEdgesParams>> CFurryEdgesAction::Fields() {
    using F = EffectField<CFurryEdgesParams>;
    using P = CFurryEdgesParams;
    static constexpr F f[] = {F::Int("Frequency", &P::Frequency, 1, 1000),
                              F::Int("Threshold", &P::Threshold, 1, 255),
                              F::Int("FurLength", &P::FurLength, 1, 1000),
                              F::Matrix("Filter", &P::Filter),
                              F::Int("UseOriginalColor", &P::UseOriginalColor, 0, 1),
                              F::Color("Color", &P::Color),
                              F::Int("UseOriginalCanvasColor", &P::UseOriginalCanvasColor, 0, 1),
                              F::Color("CanvasColor", &P::CanvasColor),
                              F::Int("Angle", &P::Angle, 0, 359),
                              F::Int("Variance", &P::Variance, 1, 359),
                              F::Int("RandomSeed", &P::RandomSeed, 1, 999)};
    return f;
}

std::span<const EffectField<CGradientMapParams>> CGradientMapAction::Fields() {
    using F = EffectField<CGradientMapParams>;
    static constexpr F f[] = {F::Color("Dark", &CGradientMapParams::Dark),
                              F::Color("Bright", &CGradientMapParams::Bright)};
    return f;
}

std::span<const EffectField<CGlowingEdgesParams>> CGlowingEdgesAction::Fields() {
    using F = EffectField<CGlowingEdgesParams>;
    static constexpr F f[] = {F::Int("Intensity", &CGlowingEdgesParams::Intensity, 1, 1000),
                              F::Color("Color", &CGlowingEdgesParams::Color)};
    return f;
}
