// Effect actions of noise and geometry: despeckle, median, add noise, flip.
#pragma once

#include "common/pimage/effects/flip.h"
#include "common/pimage/filters/median/despeckle.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/texture/add_noise.h"
#include "common/vezidur/actions/effect_action_template.h"

class CDespeckleAction : public actions::CParamEffectAction<CDespeckleAction, CDespeckleParams, CDespeckle> {
public:
    static constexpr std::string_view kScriptName = "Despeckle";
    static constexpr int kActionId = 78;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CDespeckleParams>> Fields() { return {}; }
};

class CMedianAction : public actions::CParamEffectAction<CMedianAction, CMedianParams, CMedian> {
public:
    static constexpr std::string_view kScriptName = "Median";
    static constexpr int kActionId = 79;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CMedianParams>> Fields();
};

class CAddNoiseAction : public actions::CParamEffectAction<CAddNoiseAction, CAddNoiseParams, CAddNoise> {
public:
    static constexpr std::string_view kScriptName = "AddNoise";
    static constexpr int kActionId = 81;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CAddNoiseParams>> Fields();
};

// A flip applies to every layer and mask and to the selection, and never
// through the selection.
class CFlipAction : public actions::CParamEffectAction<CFlipAction, CFlipParams, CFlip> {
public:
    static constexpr std::string_view kScriptName = "Flip";
    static constexpr int kActionId = 83;
    static constexpr int kUsesSelection = 0;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CFlipParams>> Fields();
    bool AppliesToAllLayers() const override { return true; }
    bool AppliesToSelection() const override { return true; }
};
