// Layer actions that change one layer effect: one action per effect kind
// that puts its values in the place of the layer's effect of that kind, and
// one that switches an effect on or off. The effect elements are shared
// with the whole-stack actions.
#pragma once

#include <memory>
#include <string_view>

#include "common/pimage/layers/layer_effects.h"
#include "common/vezidur/actions/layer_action.h"

// One effect as an element named after its kind, "version" "1", with
// "IsActive" and its parameters; every child is required on reading, and
// values outside their range (blend modes outside 0..24) are refused.
bool WriteBevelEffect(qel::CXMLNode* parent, const CLayerEffectBevel& effect);
bool ReadBevelEffect(const qel::CXMLNode* parent, CLayerEffectBevel& effect);
bool WriteBlurEffect(qel::CXMLNode* parent, const CLayerEffectBlur& effect);
bool ReadBlurEffect(const qel::CXMLNode* parent, CLayerEffectBlur& effect);
bool WriteDropShadowEffect(qel::CXMLNode* parent, const CLayerEffectDropShadow& effect);
bool ReadDropShadowEffect(const qel::CXMLNode* parent, CLayerEffectDropShadow& effect);
bool WriteInnerGlowEffect(qel::CXMLNode* parent, const CLayerEffectInnerGlow& effect);
bool ReadInnerGlowEffect(const qel::CXMLNode* parent, CLayerEffectInnerGlow& effect);
bool WriteInnerShadowEffect(qel::CXMLNode* parent, const CLayerEffectInnerShadow& effect);
bool ReadInnerShadowEffect(const qel::CXMLNode* parent, CLayerEffectInnerShadow& effect);
bool WriteOutlineEffect(qel::CXMLNode* parent, const CLayerEffectOutline& effect);
bool ReadOutlineEffect(const qel::CXMLNode* parent, CLayerEffectOutline& effect);

// The same under one overloaded name, for code written once for every kind.
#define TOLVEX_EFFECT_ELEMENT_IO(E)                                 \
    bool WriteLayerEffect(qel::CXMLNode* parent, const E& effect); \
    bool ReadLayerEffect(const qel::CXMLNode* parent, E& effect);
TOLVEX_EFFECT_ELEMENT_IO(CLayerEffectBevel)
TOLVEX_EFFECT_ELEMENT_IO(CLayerEffectBlur)
TOLVEX_EFFECT_ELEMENT_IO(CLayerEffectDropShadow)
TOLVEX_EFFECT_ELEMENT_IO(CLayerEffectInnerGlow)
TOLVEX_EFFECT_ELEMENT_IO(CLayerEffectInnerShadow)
TOLVEX_EFFECT_ELEMENT_IO(CLayerEffectOutline)
#undef TOLVEX_EFFECT_ELEMENT_IO

class CSetLayerEffectAction : public CLayerAction {
public:
    using CLayerAction::CLayerAction;
    // The active layer's effect of the action's kind (empty when none).
    virtual std::shared_ptr<CLayerEffect> GetCurrentEffect(const std::shared_ptr<CEMMultiLayerManager>& document) const = 0;
    // A new effect holding the action's values.
    virtual std::shared_ptr<CLayerEffect> CreateEffect() const = 0;
    // Takes the values of an effect of the action's kind; others are ignored.
    virtual void SetEffect(const std::shared_ptr<CLayerEffect>& effect) = 0;
    int GetEffectKind() const { return CreateEffect()->GetKind(); }
    // Puts a copy of the action's effect in the place of the active layer's
    // effect of that kind.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

namespace actions {

template <class Derived, class E>
class CSetLayerEffectValueAction : public CSetLayerEffectAction {
public:
    CSetLayerEffectValueAction() : CSetLayerEffectAction(1, 0) {}
    CSetLayerEffectValueAction(int target, const E& effect) : CSetLayerEffectAction(1, 0, target), m_effect(effect) {}

    std::string_view GetScriptName() const override { return Derived::kScriptName; }
    int GetActionId() const override { return Derived::kActionId; }
    const E& GetEffect() const { return m_effect; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore*) override {
        qel::CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
        return e && WriteLayerEffect(e, m_effect) && WriteTargetLayerIndex(e);
    }
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader*) override {
        E read;
        if (!ReadFrame(element, 1, stepIndex) || !ReadLayerEffect(element, read) ||
            !ReadTargetLayerIndex(element))
            return false;
        m_effect = read;
        return true;
    }
    std::shared_ptr<CLayerEffect> GetCurrentEffect(
        const std::shared_ptr<CEMMultiLayerManager>& document) const override;
    std::shared_ptr<CLayerEffect> CreateEffect() const override { return std::make_shared<E>(m_effect); }
    void SetEffect(const std::shared_ptr<CLayerEffect>& effect) override {
        if (auto* e = dynamic_cast<const E*>(effect.get())) m_effect = *e;
    }

private:
    E m_effect;
};

// The active layer's effect of that kind, when it is of class E.
std::shared_ptr<CLayerEffect> ActiveLayerEffect(const std::shared_ptr<CEMMultiLayerManager>& document, int kind);

template <class Derived, class E>
std::shared_ptr<CLayerEffect> CSetLayerEffectValueAction<Derived, E>::GetCurrentEffect(
    const std::shared_ptr<CEMMultiLayerManager>& document) const {
    auto effect = ActiveLayerEffect(document, m_effect.GetKind());
    return dynamic_cast<const E*>(effect.get()) ? effect : nullptr;
}

}  // namespace actions

#define TOLVEX_LAYER_EFFECT_ACTION(Class, Effect, Name, Id)                                  \
    class Class : public actions::CSetLayerEffectValueAction<Class, Effect> {              \
    public:                                                                                 \
        static constexpr std::string_view kScriptName = Name;                               \
        static constexpr int kActionId = Id;                                                \
        using CSetLayerEffectValueAction::CSetLayerEffectValueAction;                       \
    }

TOLVEX_LAYER_EFFECT_ACTION(CSetLayerEffectBevelAction, CLayerEffectBevel, "SetLayerEffectBevel", 26);
TOLVEX_LAYER_EFFECT_ACTION(CSetLayerEffectBlurAction, CLayerEffectBlur, "SetLayerEffectBlur", 27);
TOLVEX_LAYER_EFFECT_ACTION(CSetLayerEffectDropShadowAction, CLayerEffectDropShadow, "SetLayerEffectDropShadow", 28);
TOLVEX_LAYER_EFFECT_ACTION(CSetLayerEffectInnerGlowAction, CLayerEffectInnerGlow, "SetLayerEffectInnerGlow", 29);
TOLVEX_LAYER_EFFECT_ACTION(CSetLayerEffectInnerShadowAction, CLayerEffectInnerShadow, "SetLayerEffectInnerShadow",
                           30);
TOLVEX_LAYER_EFFECT_ACTION(CSetLayerEffectOutlineAction, CLayerEffectOutline, "SetLayerEffectOutline", 31);

#undef TOLVEX_LAYER_EFFECT_ACTION

// Switches one effect of the layer on or off; its step changes the layer's
// effect in place.
class CSetLayerEffectActiveAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "SetLayerEffectActive";
    static constexpr int kActionId = 38;
    CSetLayerEffectActiveAction() : CLayerAction(1, 0) {}
    CSetLayerEffectActiveAction(int target, int active, int kind)
        : CLayerAction(1, 0, target), m_active(active), m_kind(kind) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    void GetValues(int& active, int& kind) const {
        active = m_active;
        kind = m_kind;
    }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // Sets the active flag of the active layer's effect of that kind.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    int m_active = 0;
    int m_kind = 0;
};

// Layer actions that replace the whole effect stack of a layer.
class CSetLayerEffectStackAction : public CLayerAction {
public:
    using CLayerAction::CLayerAction;
    // A copy of the active layer's stack (empty without a document or layer).
    std::shared_ptr<CLayerEffectStack> GetCurrentStack(const std::shared_ptr<CEMMultiLayerManager>& document) const;
    virtual std::shared_ptr<CLayerEffectStack> CreateStack() const = 0;
    virtual void SetStack(const std::shared_ptr<CLayerEffectStack>& stack) = 0;
    // The active layer gets its own copy of the action's stack.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CResetLayerEffectsAction : public CSetLayerEffectStackAction {
public:
    static constexpr std::string_view kScriptName = "ResetLayerEffects";
    static constexpr int kActionId = 37;
    CResetLayerEffectsAction() : CSetLayerEffectStackAction(1, 0) {}
    explicit CResetLayerEffectsAction(int target) : CSetLayerEffectStackAction(1, 0, target) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    std::shared_ptr<CLayerEffectStack> CreateStack() const override { return std::make_shared<CLayerEffectStack>(); }
    void SetStack(const std::shared_ptr<CLayerEffectStack>&) override {}
};

class CSetLayerEffectsAction : public CSetLayerEffectStackAction {
public:
    static constexpr std::string_view kScriptName = "SetLayerEffects";
    static constexpr int kActionId = 32;
    CSetLayerEffectsAction() : CSetLayerEffectStackAction(1, 0) {}
    CSetLayerEffectsAction(int target, const std::shared_ptr<CLayerEffectStack>& stack)
        : CSetLayerEffectStackAction(1, 0, target) {
        SetStack(stack);
    }
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // A copy of the action's stack; a default one when it holds none.
    std::shared_ptr<CLayerEffectStack> CreateStack() const override {
        return std::make_shared<CLayerEffectStack>(m_stack ? *m_stack : CLayerEffectStack());
    }
    void SetStack(const std::shared_ptr<CLayerEffectStack>& stack) override {
        m_stack = stack ? std::make_shared<CLayerEffectStack>(*stack) : nullptr;
    }
    bool HasStack() const { return m_stack != nullptr; }

private:
    std::shared_ptr<CLayerEffectStack> m_stack;
};
