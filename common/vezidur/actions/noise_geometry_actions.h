// Effect actions of noise, detail and geometry: vignette, despeckle, median,
// add noise, red eye, flip.
#pragma once

#include "common/pimage/effects/flip.h"
#include "common/pimage/effects/vignette.h"
#include "common/pimage/filters/median/despeckle.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/texture/add_noise.h"
#include "common/vezidur/actions/effect_action_template.h"

// The vignette filters the alpha channel too. With the Sobel-edges fill
// (operation 2) the stored strength is a percentage of 4% of the picture's
// diagonal, turned into pixels for each run.
class CVignetteAction : public actions::CParamEffectAction<CVignetteAction, CVignetteParams, CVignette> {
public:
    static constexpr std::string_view kScriptName = "Vignette";
    static constexpr int kActionId = 77;
    static constexpr int kAlphaPolicy = 2;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CVignetteParams>> Fields();
    CDIBPtr Run(CVignette& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // The strength a run uses on `source` for the stored one.
    static int RunSetting(const CVignetteParams& p, const CDIBPtr& source);
};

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

// Red eyes taken out at centres given as fractions of the picture, sizes as
// fractions of its diagonal; the whole image is the picture.
class CRedEyeAction : public actions::CParamEffectAction<CRedEyeAction, CRedEyeParams, CDevelopRedEye> {
public:
    static constexpr std::string_view kScriptName = "RedEye";
    static constexpr int kActionId = 82;
    static constexpr int kUsesSelection = 0;
    // Eyes a script may hold.
    static constexpr int kMaxEyes = 4096;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CRedEyeParams>> Fields() { return {}; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CDevelopRedEye& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // Gives the filter the whole of `source` as its geometry.
    static void SetWholeImage(CDevelopRedEye& filter, const CDIBPtr& source);
};
