#include "common/vezidur/actions/effect_actions_d.h"

using actions::EffectField;

std::span<const EffectField<CUnsharpMaskParams>> CUnsharpMaskAction::Fields() {
    using F = EffectField<CUnsharpMaskParams>;
    using P = CUnsharpMaskParams;
    static constexpr F f[] = {F::Int("Amount", &P::Amount, 1, 10000),
                              F::Float("Radius", &P::Radius, 0.0, 1000.0),
                              F::Int("Threshold", &P::Threshold, 0, 255),
                              F::Int("Detail", &P::Detail, 0, 100),
                              F::Int("UseNoCache", &P::UseNoCache, 0, 1),
                              F::Int("MaskAmount", &P::MaskAmount, 0, 100),
                              F::Int("CopyAlphaChannel", &P::CopyAlphaChannel, 0, 1)};
    return f;
}

CUnsharpMaskAction::CUnsharpMaskAction(const CFilterParams* params) : CParamEffectAction(params) {
    MutableParams().MaskSource = CDIBPtr();
    DropRunState();
}

void CUnsharpMaskAction::DropRunState() {
    CUnsharpMaskParams& p = MutableParams();
    p.ShowMask = 0;
    p.CropMask = 0;
    p.ShowSelectiveOverlay = 0;
    p.DevelopSettings = nullptr;
}

bool CUnsharpMaskAction::ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    const bool ok = CParamEffectAction::ReadParams(element, stepIndex, reader);
    DropRunState();
    return ok;
}

CDIBPtr CUnsharpMaskAction::Run(CUnsharpMask& filter, const CDIBPtr& source,
                                const std::shared_ptr<StepImageScaling>& context) {
    CUnsharpMaskParams copy = GetParams();
    if (context && context->Scaled) copy.Radius = static_cast<float>(static_cast<double>(copy.Radius) * context->Factor);
    return filter.Apply(source, copy);
}

std::span<const EffectField<CConvolveParams>> CConvolveAction::Fields() {
    using F = EffectField<CConvolveParams>;
    using P = CConvolveParams;
    static const F f[] = {F::IntList("Matrix", &P::Matrix), F::Int("DivisionFactor", &P::DivisionFactor, -100000, 100000),
                          F::Int("Bias", &P::Bias, -100000, 100000), F::Int("RestoreEdges", &P::RestoreEdges, 0, 1)};
    return f;
}
