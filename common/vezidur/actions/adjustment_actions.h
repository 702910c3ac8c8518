// Adjustment actions: exposure and brightness (levels, with an automatic
// exposure), and the channel mixer.
#pragma once

#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/levels/levels.h"
#include "common/vezidur/actions/effect_action_template.h"

class CExposureBrightnessAction : public CFilterAction {
public:
    static constexpr std::string_view kScriptName = "ExposureBrightness";
    static constexpr int kActionId = 1;
    CExposureBrightnessAction() : CFilterAction(1, 0, 1) {}
    CExposureBrightnessAction(const LevelsSettings& levels, int autoExposure)
        : CFilterAction(1, 0, 1), m_auto(autoExposure), m_levels(levels) {}

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    const LevelsSettings& GetLevels() const { return m_levels; }
    int GetAuto() const { return m_auto; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr ApplyToImage(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection,
                         IFilterActionProgressCallback* progress, void* progressUser,
                         const std::shared_ptr<StepImageScaling>& context) override;
    // The levels run on one image (the automatic exposure worked out on it).
    CDIBPtr RunFilter(const CDIBPtr& source);

private:
    int m_auto = 0;
    LevelsSettings m_levels;
};

class CChannelMixerAction : public actions::CParamEffectAction<CChannelMixerAction, CChannelMixerParams, CChannelMixer> {
public:
    static constexpr std::string_view kScriptName = "ChannelMixer";
    static constexpr int kActionId = 2;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CChannelMixerParams>> Fields();
};
