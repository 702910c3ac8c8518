#include "common/vezidur/actions/effect_actions_d.h"

#include <cmath>

#include "common/vezidur/actions/effect_actions_b.h"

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

// ---- tilt shift ----

namespace {

using TiltPoint = TiltShiftPoint CTiltShiftParams::*;
constexpr std::pair<std::string_view, TiltPoint> kTiltPoints[] = {{"StartGradient", &CTiltShiftParams::StartGradient},
                                                                   {"StopGradient", &CTiltShiftParams::StopGradient},
                                                                   {"RestartGradient", &CTiltShiftParams::RestartGradient},
                                                                   {"RestartBlur", &CTiltShiftParams::RestartBlur}};
// Points are fractions of the picture; a little outside it is allowed.
constexpr double kPointLow = -1.0, kPointHigh = 2.0;

// The point starts at 0, 0; X is read before Y and stays when Y fails.
bool ReadTiltPoint(const qel::CXMLNode* e, std::string_view name, TiltShiftPoint& out) {
    out = {0.0, 0.0};
    const qel::CXMLNode* c = e->FindChild(name);
    double x = 0.0, y = 0.0;
    if (!c || !qel::CXMLNode::GetDoubleChild(c, "X", x) || !(x >= kPointLow && x <= kPointHigh)) return false;
    out.x = x;
    if (!qel::CXMLNode::GetDoubleChild(c, "Y", y) || !(y >= kPointLow && y <= kPointHigh)) return false;
    out.y = y;
    return true;
}

}  // namespace

std::span<const EffectField<CTiltShiftParams>> CTiltShiftAction::Fields() {
    using F = EffectField<CTiltShiftParams>;
    using P = CTiltShiftParams;
    static constexpr F f[] = {F::Int("blurType", &P::blurType, 0, 1), F::Int("Blur", &P::Blur, 0, 1000),
                              F::Int("Saturation", &P::Saturation, -100, 100)};
    return f;
}

void CTiltShiftAction::HookLensBlur() {
    CTiltShiftParams& p = MutableParams();
    p.LensBlur.ProgressCallback = p.ProgressCallback;
    p.LensBlur.ProgressUserData = p.ProgressUserData;
}

bool CTiltShiftAction::WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    qel::CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CTiltShiftParams& p = GetParams();
    if (!actions::WriteEffectFields<CTiltShiftParams>(e, Fields(), p)) return false;
    for (const auto& [name, field] : kTiltPoints) {
        qel::CXMLNode* c = qel::CXMLNode::AddChild(e, name);
        if (!c || !qel::CXMLNode::AddDoubleChild(c, "X", (p.*field).x) ||
            !qel::CXMLNode::AddDoubleChild(c, "Y", (p.*field).y))
            return false;
    }
    return actions::WriteEffectFields<CLensBlurParams>(e, CLensBlurAction::Fields(), p.LensBlur) &&
           CFilterAction::WriteParams(e, stepIndex, store);
}

bool CTiltShiftAction::ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CTiltShiftParams& p = MutableParams();
    bool ok = actions::ReadEffectFields<CTiltShiftParams>(element, Fields(), p);
    for (const auto& [name, field] : kTiltPoints) ok = ok && ReadTiltPoint(element, name, p.*field);
    ok = ok && actions::ReadEffectFields<CLensBlurParams>(element, CLensBlurAction::Fields(), p.LensBlur) &&
         CFilterAction::ReadParams(element, stepIndex, reader);
    if (ok) return true;
    p.Init();
    return false;
}

int CTiltShiftAction::ScaledBlur(int blur, int width, int height) {
    const double w = std::abs(width), h = std::abs(height);
    const int diagonal = static_cast<int>(std::sqrt(w * w + h * h));
    int scale = static_cast<int>(diagonal * 0.1);
    if (scale <= 1) scale = 1;
    return static_cast<int>(scale / 100.0 * blur);
}

CDIBPtr CTiltShiftAction::Run(CTiltShift& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
    if (source.IsEmpty()) return {};
    CTiltShiftParams& p = MutableParams();
    const int recorded = p.Blur;
    p.Blur = ScaledBlur(recorded, source->GetWidth(), source->GetHeight());
    CDIBPtr result = filter.Apply(source, p);
    p.Blur = recorded;
    return result;
}
