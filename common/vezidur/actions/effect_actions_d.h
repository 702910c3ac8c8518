// Effect actions over the sharpening, convolution and tilt-shift filters:
// unsharp mask, convolve and tilt shift.
#pragma once

#include "common/pimage/effects/tilt_shift.h"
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

// The blur is a percentage of a tenth of the image diagonal, applied to the
// action's own settings for the length of a run; the lens-blur stage reports
// its progress to the action too.
class CTiltShiftAction : public actions::CParamEffectAction<CTiltShiftAction, CTiltShiftParams, CTiltShift> {
public:
    static constexpr std::string_view kScriptName = "TiltShift";
    static constexpr int kActionId = 73;
    CTiltShiftAction() { HookLensBlur(); }
    explicit CTiltShiftAction(const CFilterParams* params) : CParamEffectAction(params) { HookLensBlur(); }
    static std::span<const actions::EffectField<CTiltShiftParams>> Fields();
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CTiltShift& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // The blur a run on a w x h image uses for the recorded one.
    static int ScaledBlur(int blur, int width, int height);

private:
    void HookLensBlur();
};
