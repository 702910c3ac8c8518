#include "common/vezidur/actions/layer_effect_actions.h"

#include <array>
#include <span>

#include "common/pimage/layers/em_multi_layer_manager.h"

using qel::CXMLNode;

namespace actions {

template <class E>
struct Field {
    enum Form { kFloat, kColor, kBlend };
    std::string_view name;
    Form form;
    float E::*real = nullptr;
    sys::COLORREF E::*color = nullptr;
    int E::*blend = nullptr;
    float low = 0, high = 0;

    static constexpr Field Real(std::string_view n, float E::*f, float lo, float hi) {
        return {n, kFloat, f, nullptr, nullptr, lo, hi};
    }
    static constexpr Field Color(std::string_view n, sys::COLORREF E::*f) { return {n, kColor, nullptr, f}; }
    static constexpr Field Blend(std::string_view n, int E::*f) { return {n, kBlend, nullptr, nullptr, f}; }
};

template <class E>
bool WriteFields(CXMLNode* parent, std::string_view name, std::span<const Field<E>> fields, const E& effect) {
    CXMLNode* e = CXMLNode::AddChild(parent, name);
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, 1, 0);
    if (!CXMLNode::AddIntChild(e, "IsActive", effect.IsActive ? 1 : 0)) return false;
    for (const Field<E>& f : fields) {
        CXMLNode* c = nullptr;
        switch (f.form) {
            case Field<E>::kFloat: c = CXMLNode::AddDoubleChild(e, f.name, effect.*(f.real)); break;
            case Field<E>::kColor: c = CXMLNode::AddUIntChild(e, f.name, effect.*(f.color)); break;
            case Field<E>::kBlend: c = CXMLNode::AddIntChild(e, f.name, effect.*(f.blend)); break;
        }
        if (!c) return false;
    }
    return true;
}

template <class E>
bool ReadFields(const CXMLNode* parent, std::string_view name, std::span<const Field<E>> fields, E& effect) {
    const CXMLNode* e = parent ? parent->FindChild(name) : nullptr;
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 1, major, minor)) return false;
    E read = effect;
    int active = 0;
    if (!CXMLNode::GetIntChild(e, "IsActive", active)) return false;
    read.IsActive = active != 0;
    for (const Field<E>& f : fields) {
        switch (f.form) {
            case Field<E>::kFloat: {
                float v = 0;
                if (!CXMLNode::GetFloatChild(e, f.name, v) || !(v >= f.low && v <= f.high)) return false;
                read.*(f.real) = v;
                break;
            }
            case Field<E>::kColor: {
                std::uint32_t v = 0;
                if (!CXMLNode::GetUIntChild(e, f.name, v) || v > 0xFFFFFF) return false;
                read.*(f.color) = v;
                break;
            }
            case Field<E>::kBlend: {
                int v = 0;
                if (!CXMLNode::GetIntChild(e, f.name, v) || !IsValidBlendMode(v, read.*(f.blend))) return false;
                break;
            }
        }
    }
    effect = read;
    return true;
}

// Lengths in pixels, angles in degrees, opacities in percent.
constexpr float kLength = 10000.0f;

using Glow = CLayerEffectInnerGlow;
using InnerShadow = CLayerEffectInnerShadow;
using Bevel = CLayerEffectBevel;
using Outline = CLayerEffectOutline;
using Blur = CLayerEffectBlur;
using Shadow = CLayerEffectDropShadow;

constexpr std::array<Field<Bevel>, 4> kBevel{
    Field<Bevel>::Real("Weight", &Bevel::Weight, 0, 100), Field<Bevel>::Real("Elevation", &Bevel::Elevation, 0, 90),
    Field<Bevel>::Real("Radius", &Bevel::Radius, 0, kLength), Field<Bevel>::Real("Angle", &Bevel::Angle, -360, 360)};
constexpr std::array<Field<Blur>, 1> kBlur{Field<Blur>::Real("Strength", &Blur::Strength, 0, kLength)};
constexpr std::array<Field<Shadow>, 5> kShadow{
    Field<Shadow>::Real("BlurRadius", &Shadow::BlurRadius, 0, kLength),
    Field<Shadow>::Real("Distance", &Shadow::Distance, 0, kLength),
    Field<Shadow>::Real("Opacity", &Shadow::Opacity, 0, 100), Field<Shadow>::Real("Angle", &Shadow::Angle, -360, 360),
    Field<Shadow>::Color("ShadowColor", &Shadow::ShadowColor)};
constexpr std::array<Field<Glow>, 5> kGlow{
    Field<Glow>::Real("BlurRadius", &Glow::BlurRadius, 0, kLength),
    Field<Glow>::Real("Thickness", &Glow::Thickness, 0, kLength), Field<Glow>::Real("Opacity", &Glow::Opacity, 0, 100),
    Field<Glow>::Color("Color", &Glow::Color), Field<Glow>::Blend("BlendMode", &Glow::BlendMode)};
constexpr std::array<Field<InnerShadow>, 6> kInnerShadow{
    Field<InnerShadow>::Real("BlurRadius", &InnerShadow::BlurRadius, 0, kLength),
    Field<InnerShadow>::Real("Distance", &InnerShadow::Distance, 0, kLength),
    Field<InnerShadow>::Real("Opacity", &InnerShadow::Opacity, 0, 100),
    Field<InnerShadow>::Real("Angle", &InnerShadow::Angle, -360, 360),
    Field<InnerShadow>::Color("ShadowColor", &InnerShadow::ShadowColor),
    Field<InnerShadow>::Blend("BlendMode", &InnerShadow::BlendMode)};
constexpr std::array<Field<Outline>, 4> kOutline{
    Field<Outline>::Real("Thickness", &Outline::Thickness, 0, kLength),
    Field<Outline>::Real("Opacity", &Outline::Opacity, 0, 100),
    Field<Outline>::Real("BlurRadius", &Outline::BlurRadius, 0, kLength), Field<Outline>::Color("Color", &Outline::Color)};


std::shared_ptr<CLayerEffect> ActiveLayerEffect(const std::shared_ptr<CEMMultiLayerManager>& document, int kind) {
    if (!document) return nullptr;
    return document->GetLayerEffectAt(document->GetActiveLayerIndex(), kind);
}

}  // namespace actions

#define TOLVEX_EFFECT_ELEMENT(E, Name, Table, WriteName, ReadName)                                  \
    bool WriteLayerEffect(CXMLNode* p, const E& e) { return actions::WriteFields<E>(p, Name, actions::Table, e); } \
    bool ReadLayerEffect(const CXMLNode* p, E& e) { return actions::ReadFields<E>(p, Name, actions::Table, e); }   \
    bool WriteName(CXMLNode* p, const E& e) { return WriteLayerEffect(p, e); }                     \
    bool ReadName(const CXMLNode* p, E& e) { return ReadLayerEffect(p, e); }

TOLVEX_EFFECT_ELEMENT(CLayerEffectBevel, "Bevel", kBevel, WriteBevelEffect, ReadBevelEffect)
TOLVEX_EFFECT_ELEMENT(CLayerEffectBlur, "Blur", kBlur, WriteBlurEffect, ReadBlurEffect)
TOLVEX_EFFECT_ELEMENT(CLayerEffectDropShadow, "DropShadow", kShadow, WriteDropShadowEffect, ReadDropShadowEffect)
TOLVEX_EFFECT_ELEMENT(CLayerEffectInnerGlow, "InnerGlow", kGlow, WriteInnerGlowEffect, ReadInnerGlowEffect)
TOLVEX_EFFECT_ELEMENT(CLayerEffectInnerShadow, "InnerShadow", kInnerShadow, WriteInnerShadowEffect,
                      ReadInnerShadowEffect)
TOLVEX_EFFECT_ELEMENT(CLayerEffectOutline, "Outline", kOutline, WriteOutlineEffect, ReadOutlineEffect)

#undef TOLVEX_EFFECT_ELEMENT

bool CSetLayerEffectAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document, CEMLayerRenderer*) {
    if (!document) return false;
    document->SetLayerEffectAt(document->GetActiveLayerIndex(), CreateEffect());
    return true;
}

namespace {
constexpr std::array<std::string_view, 6> kTypeNames{"InnerGlow", "InnerShadow", "Bevel", "Outline", "Blur", "Shadow"};
}

bool CSetLayerEffectActiveAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    if (m_kind < 0 || m_kind >= static_cast<int>(kTypeNames.size())) return false;
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "Active", m_active);
    CXMLNode::AddStringChild(e, "Type", kTypeNames[static_cast<std::size_t>(m_kind)]);
    return WriteTargetLayerIndex(e);
}

bool CSetLayerEffectActiveAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    int active = 0;
    std::string type;
    if (!CXMLNode::GetIntChild(element, "Active", active) || !CXMLNode::GetStringChild(element, "Type", type))
        return false;
    auto it = std::find(kTypeNames.begin(), kTypeNames.end(), type);
    if (it == kTypeNames.end() || !ReadTargetLayerIndex(element)) return false;
    m_active = active;
    m_kind = static_cast<int>(it - kTypeNames.begin());
    return true;
}

bool CSetLayerEffectActiveAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                  CEMLayerRenderer*) {
    auto effect = actions::ActiveLayerEffect(document, m_kind);
    if (!effect) return false;
    // The document hands out copies: the switched effect goes back in place.
    effect->IsActive = m_active != 0;
    return document->SetLayerEffectAt(document->GetActiveLayerIndex(), effect);
}

// ---- whole stacks ----

std::shared_ptr<CLayerEffectStack> CSetLayerEffectStackAction::GetCurrentStack(
    const std::shared_ptr<CEMMultiLayerManager>& document) const {
    if (!document) return nullptr;
    const int active = document->GetActiveLayerIndex();
    if (active < 0 || active >= document->GetLayerCount()) return nullptr;
    return std::make_shared<CLayerEffectStack>(document->GetLayerEffects(active));
}

bool CSetLayerEffectStackAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                 CEMLayerRenderer*) {
    if (!document) return false;
    document->SetLayerEffects(document->GetActiveLayerIndex(), *CreateStack());
    return true;
}

bool CResetLayerEffectsAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    return e && WriteTargetLayerIndex(e);
}

bool CResetLayerEffectsAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    return ReadFrame(element, 1, stepIndex) && ReadTargetLayerIndex(element);
}

namespace {

// The stack's effect of a kind as its class (a stack always holds all six).
template <class E>
E& EffectOf(CLayerEffectStack& stack, int kind) {
    return dynamic_cast<E&>(*stack.GetEffect(static_cast<std::size_t>(kind)));
}

}  // namespace

bool CSetLayerEffectsAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    if (!m_stack) m_stack = std::make_shared<CLayerEffectStack>();
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode* s = CXMLNode::AddChild(e, "LayerEffectsStack");
    if (!s) return false;
    CXMLNode::SetVersionAttribute(s, 1, 0);
    CLayerEffectStack& k = *m_stack;
    if (!WriteBevelEffect(s, EffectOf<CLayerEffectBevel>(k, LAYER_EFFECT_BEVEL)) ||
        !WriteBlurEffect(s, EffectOf<CLayerEffectBlur>(k, LAYER_EFFECT_BLUR)) ||
        !WriteDropShadowEffect(s, EffectOf<CLayerEffectDropShadow>(k, LAYER_EFFECT_DROP_SHADOW)) ||
        !WriteInnerGlowEffect(s, EffectOf<CLayerEffectInnerGlow>(k, LAYER_EFFECT_INNER_GLOW)) ||
        !WriteInnerShadowEffect(s, EffectOf<CLayerEffectInnerShadow>(k, LAYER_EFFECT_INNER_SHADOW)) ||
        !WriteOutlineEffect(s, EffectOf<CLayerEffectOutline>(k, LAYER_EFFECT_OUTLINE)))
        return false;
    return WriteTargetLayerIndex(e);
}

bool CSetLayerEffectsAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    auto stack = std::make_shared<CLayerEffectStack>();
    const CXMLNode* s = element->FindChild("LayerEffectsStack");
    std::uint32_t major = 0, minor = 0;
    CLayerEffectStack& k = *stack;
    const bool ok = qel::CheckXMLVersion(s, 1, major, minor) &&
                    ReadBevelEffect(s, EffectOf<CLayerEffectBevel>(k, LAYER_EFFECT_BEVEL)) &&
                    ReadBlurEffect(s, EffectOf<CLayerEffectBlur>(k, LAYER_EFFECT_BLUR)) &&
                    ReadDropShadowEffect(s, EffectOf<CLayerEffectDropShadow>(k, LAYER_EFFECT_DROP_SHADOW)) &&
                    ReadInnerGlowEffect(s, EffectOf<CLayerEffectInnerGlow>(k, LAYER_EFFECT_INNER_GLOW)) &&
                    ReadInnerShadowEffect(s, EffectOf<CLayerEffectInnerShadow>(k, LAYER_EFFECT_INNER_SHADOW)) &&
                    ReadOutlineEffect(s, EffectOf<CLayerEffectOutline>(k, LAYER_EFFECT_OUTLINE)) &&
                    ReadTargetLayerIndex(element);
    m_stack = ok ? stack : nullptr;
    return ok;
}
