#include "common/vezidur/actions/color_effect_actions.h"

using actions::EffectField;
using qel::CXMLNode;

std::span<const EffectField<CVibranceParams>> CVibranceAction::Fields() {
    using F = EffectField<CVibranceParams>;
    using P = CVibranceParams;
    static constexpr F f[] = {F::Int("Strength", &P::Strength, -100, 100),
                              F::Int("Hue", &P::Hue, -1000, 1000),
                              F::Int("Range", &P::Range, -1000, 1000),
                              F::IntArray("SaturationCurve", &P::SaturationCurve, 256, -256, 256),
                              F::IntArray("HueCurve", &P::HueCurve, 256, -256, 256),
                              F::IntArray("LightnessCurve", &P::LightnessCurve, 256, -256, 256),
                              F::Int("CurveWidth", &P::CurveWidth, 0, 1000),
                              F::Int("SkinFilterRange", &P::SkinFilterRange, 0, 1000),
                              F::Int("LipFilterRange", &P::LipFilterRange, 0, 1000),
                              F::Int("SkinAvoidingStrength", &P::SkinAvoidingStrength, 0, 100),
                              F::Int("LipAvoidingStrength", &P::LipAvoidingStrength, 0, 100)};
    return f;
}

std::span<const EffectField<CDehazeParams>> CDehazeAction::Fields() {
    using F = EffectField<CDehazeParams>;
    static constexpr F f[] = {F::Float("Amount", &CDehazeParams::Amount, 0, 1)};
    return f;
}

bool CColorLUTEffectAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CColorLUTParams& p = GetParams();
    if (p.Extent0 < 0) return false;
    return CXMLNode::AddIntChild(e, "Extent0", p.Extent0) && CXMLNode::AddIntChild(e, "Extent1", p.Extent1) &&
           CXMLNode::AddIntChild(e, "Extent2", p.Extent2) && CXMLNode::AddFloatArrayChild(e, "Data", p.Data) &&
           CFilterAction::WriteParams(e, stepIndex, store);
}

bool CColorLUTEffectAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CColorLUTParams& p = MutableParams();
    // A missing extent repeats the one before it (the first defaults to 0).
    int extent = 0;
    bool ok = true;
    const std::pair<std::string_view, int*> extents[] = {
        {"Extent0", &p.Extent0}, {"Extent1", &p.Extent1}, {"Extent2", &p.Extent2}};
    for (const auto& [name, out] : extents) {
        CXMLNode::GetIntChild(element, name, extent);
        ok = ok && extent >= 0 && extent <= kMaxExtent;
        *out = extent;
    }
    // A table that cannot be read is left empty: the filter then keeps the
    // image as it is.
    p.Data.clear();
    constexpr int kMaxFloats = 3 * kMaxExtent * kMaxExtent * kMaxExtent;
    if (!CXMLNode::GetFloatArrayChild(element, "Data", p.Data, kMaxFloats)) p.Data.clear();
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    p.Init();
    return false;
}
