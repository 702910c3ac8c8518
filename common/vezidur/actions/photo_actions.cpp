#include "common/vezidur/actions/photo_actions.h"

#include <limits>

using actions::EffectField;

namespace {
constexpr int kAny = std::numeric_limits<int>::max();
}

std::span<const EffectField<CSkinTuneParams>> CSkinTuneAction::Fields() {
    using F = EffectField<CSkinTuneParams>;
    using P = CSkinTuneParams;
    static constexpr F f[] = {F::Float("Smoothing", &P::Smoothing, 0.0, 1.0), F::Float("Glow", &P::Glow, 0.0, 1.0),
                              F::Float("Radius", &P::Radius, 0.0, 1.0)};
    return f;
}

std::span<const EffectField<CTurbulenceParams>> CTurbulenceAction::Fields() {
    using F = EffectField<CTurbulenceParams>;
    using P = CTurbulenceParams;
    static constexpr F f[] = {F::Int("Octaves", &P::Octaves, 1, 16),
                              F::Float("BaseFrequency", &P::BaseFrequency, 0.0, 100.0),
                              F::Int("RandomSeed", &P::RandomSeed, 0, kAny)};
    return f;
}

std::span<const EffectField<CJiggleParams>> CJiggleAction::Fields() {
    using F = EffectField<CJiggleParams>;
    using P = CJiggleParams;
    // The seed is written before the strength.
    static constexpr F f[] = {F::Int("Octaves", &P::Octaves, 1, 16),
                              F::Float("BaseFrequency", &P::BaseFrequency, 0.0, 100.0),
                              F::Int("RandomSeed", &P::RandomSeed, 0, kAny), F::Int("Strength", &P::Strength, 0, 1000)};
    return f;
}
