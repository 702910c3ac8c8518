#include "common/vezidur/actions/noise_geometry_actions.h"

using actions::EffectField;

std::span<const EffectField<CMedianParams>> CMedianAction::Fields() {
    using F = EffectField<CMedianParams>;
    static constexpr F f[] = {F::Int("FilterShape", &CMedianParams::MedianType, 0, 2)};
    return f;
}

std::span<const EffectField<CAddNoiseParams>> CAddNoiseAction::Fields() {
    using F = EffectField<CAddNoiseParams>;
    using P = CAddNoiseParams;
    static constexpr F f[] = {F::Int("Intensity", &P::Intensity, 1, 1000),
                              F::Int("ColorProximity", &P::ColorProximity, 1, 255),
                              F::Int("AdjustColor", &P::AdjustColor, 0, 1),
                              F::Int("AdjustArea", &P::AdjustArea, 0, 1),
                              F::Int("MonochromeNoise", &P::MonochromeNoise, 0, 1),
                              F::Color("noiseColorAdjust", &P::noiseColorAdjust),
                              F::Color("noiseSource", &P::noiseSource),
                              F::Int("RandomSeed", &P::RandomSeed, 0, 999)};
    return f;
}

std::span<const EffectField<CFlipParams>> CFlipAction::Fields() {
    using F = EffectField<CFlipParams>;
    static constexpr F f[] = {F::Int("Horizontal", &CFlipParams::Horizontal, 0, 1),
                              F::Int("Vertical", &CFlipParams::Vertical, 0, 1)};
    return f;
}
