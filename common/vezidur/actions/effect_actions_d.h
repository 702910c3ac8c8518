// Effect actions over the sharpening and convolution filters: unsharp mask
// and convolve.
#pragma once

#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/vezidur/actions/effect_action_template.h"

// The unsharp mask keeps no mask image or run-time state of its caller, and
// runs on a private copy whose radius follows the step's image scaling.
class CUnsharpMaskAction : public actions::CParamEffectAction<CUnsharpMaskAction, CUnsharpMaskParams, CUnsharpMask> {
public:
    static constexpr std::string_view kScriptName = "UnsharpMask";
    static constexpr int kActionId = 65;
    CUnsharpMaskAction() = default;
    explicit CUnsharpMaskAction(const CFilterParams* params);
    static std::span<const actions::EffectField<CUnsharpMaskParams>> Fields();
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CUnsharpMask& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);

private:
    void DropRunState();
};

class CConvolveAction : public actions::CParamEffectAction<CConvolveAction, CConvolveParams, CConvolve> {
public:
    static constexpr std::string_view kScriptName = "Convolve";
    static constexpr int kActionId = 21;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CConvolveParams>> Fields();
};
