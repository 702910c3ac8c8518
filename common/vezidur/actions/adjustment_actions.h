// Adjustment actions: exposure and brightness (levels, with an automatic
// exposure), and the channel mixer.
#pragma once

#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/color/rgb_gain.h"
#include "common/pimage/filters/color/split_tone.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/color/white_balance.h"
#include "common/pimage/filters/levels/levels.h"
#include "common/vezidur/actions/effect_action_template.h"

class CExposureBrightnessAction : public CRunFilterAction {
public:
    static constexpr std::string_view kScriptName = "ExposureBrightness";
    static constexpr int kActionId = 1;
    CExposureBrightnessAction() : CRunFilterAction(1, 0, 1) {}
    CExposureBrightnessAction(const LevelsSettings& levels, int autoExposure)
        : CRunFilterAction(1, 0, 1), m_auto(autoExposure), m_levels(levels) {}

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    const LevelsSettings& GetLevels() const { return m_levels; }
    int GetAuto() const { return m_auto; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // The levels run on one image (the automatic exposure worked out on it).
    CDIBPtr RunFilter(const CDIBPtr& source) override;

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

// The temperature slider (-100 .. 100) as colour temperature in kelvin, and
// back, along the slider's table of eleven points.
int TemperatureSliderToKelvin(int slider);
int KelvinToTemperatureSlider(int kelvin);

// Colour temperature and tint taken out; with Auto 1 both are estimated from
// the image for each run (the recorded values stay).
class CColorCastAction
    : public actions::CParamEffectAction<CColorCastAction, CWhiteBalanceTintTempParams, CWhiteBalanceTintTemp> {
public:
    static constexpr std::string_view kScriptName = "ColorCast";
    static constexpr int kActionId = 84;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CWhiteBalanceTintTempParams>> Fields() { return {}; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CWhiteBalanceTintTemp& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // The temperature (kelvin) and tint the automatic mode finds in an image.
    static void EstimateTemperatureAndTint(const CDIBPtr& image, int& kelvin, int& tint);
};

// Vibrance followed, when any percentage is set, by an RGB percentage pass;
// progress runs 0..500 then 500..1000 of 1000 over the two passes.
class CColorHSLAction : public CRunFilterAction {
public:
    static constexpr std::string_view kScriptName = "ColorHSL";
    static constexpr int kActionId = 4;
    static constexpr int kPassSplit = 500;
    CColorHSLAction();
    CColorHSLAction(const CVibranceParams& vibrance, const CRGBParams& rgb);
    CColorHSLAction(const CColorHSLAction&) = delete;

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    const CVibranceParams& GetVibrance() const { return m_vibrance; }
    const CRGBParams& GetRGB() const { return m_rgb; }
    bool HasRGBAdjustment() const { return m_rgb.Red != 0 || m_rgb.Green != 0 || m_rgb.Blue != 0; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr RunFilter(const CDIBPtr& source) override;
    // The progress function of both passes; `user` is the action.
    static int ColorHSLProgressRelay(void* user, int row, int rows);

private:
    void Hook();

    CVibranceParams m_vibrance;
    CRGBParams m_rgb;
    int m_firstPass = 1;
};

class CSplitToneAction : public actions::CParamEffectAction<CSplitToneAction, CSplitToningParams, CSplitTone> {
public:
    static constexpr std::string_view kScriptName = "SplitTone";
    static constexpr int kActionId = 75;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CSplitToningParams>> Fields();
};
