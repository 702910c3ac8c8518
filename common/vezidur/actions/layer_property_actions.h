// Layer actions that set one integer property: a layer's visibility,
// clipping, opacity or mask feathering, or the visibility of every layer.
#pragma once

#include <limits>
#include <string_view>

#include "common/vezidur/actions/layer_action.h"

namespace actions {

// One value child, range-checked on reading, and (unless AllLayers) the
// target layer after it.
template <class Derived>
class CLayerValueAction : public CLayerAction {
public:
    CLayerValueAction() : CLayerAction(1, 0), m_value(Derived::kDefault) {}
    CLayerValueAction(int target, int value) : CLayerAction(1, 0, target), m_value(value) {}

    std::string_view GetScriptName() const override { return Derived::kScriptName; }
    int GetActionId() const override { return Derived::kActionId; }
    int GetValue() const { return m_value; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore*) override {
        qel::CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
        if (!e) return false;
        qel::CXMLNode::AddIntChild(e, Derived::kValueName, m_value);
        return Derived::kAllLayers || WriteTargetLayerIndex(e);
    }

    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader*) override {
        if (!ReadFrame(element, 1, stepIndex)) return false;
        int v = 0;
        if (!qel::CXMLNode::GetIntChild(element, Derived::kValueName, v) || v < Derived::kLow || v > Derived::kHigh)
            return false;
        if (!Derived::kAllLayers && !ReadTargetLayerIndex(element)) return false;
        m_value = v;
        return true;
    }

protected:
    int m_value;
};

}  // namespace actions

class CSetLayerVisibilityAction : public actions::CLayerValueAction<CSetLayerVisibilityAction> {
public:
    static constexpr std::string_view kScriptName = "SetLayerVisibility";
    static constexpr std::string_view kValueName = "Visible";
    static constexpr int kActionId = 8, kDefault = 1, kLow = 0, kHigh = std::numeric_limits<int>::max();
    static constexpr bool kAllLayers = false;
    using CLayerValueAction::CLayerValueAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CSetAllLayerVisibilityAction : public actions::CLayerValueAction<CSetAllLayerVisibilityAction> {
public:
    static constexpr std::string_view kScriptName = "SetAllLayerVisibility";
    static constexpr std::string_view kValueName = "Visible";
    static constexpr int kActionId = 36, kDefault = 1, kLow = 0, kHigh = std::numeric_limits<int>::max();
    static constexpr bool kAllLayers = true;
    CSetAllLayerVisibilityAction() = default;
    explicit CSetAllLayerVisibilityAction(int visible) : CLayerValueAction(-1, visible) {}
    bool HasSeveralTargets() const override { return true; }
    bool AppliesToAllLayers() const override { return true; }
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CSetLayerClippingAction : public actions::CLayerValueAction<CSetLayerClippingAction> {
public:
    static constexpr std::string_view kScriptName = "SetLayerClipping";
    static constexpr std::string_view kValueName = "Clipped";
    static constexpr int kActionId = 9, kDefault = 1, kLow = 0, kHigh = std::numeric_limits<int>::max();
    static constexpr bool kAllLayers = false;
    using CLayerValueAction::CLayerValueAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CSetLayerOpacityAction : public actions::CLayerValueAction<CSetLayerOpacityAction> {
public:
    static constexpr std::string_view kScriptName = "SetLayerOpacity";
    static constexpr std::string_view kValueName = "Opacity";
    static constexpr int kActionId = 10, kDefault = 100, kLow = 0, kHigh = 100;
    static constexpr bool kAllLayers = false;
    using CLayerValueAction::CLayerValueAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    // The active layer's opacity (100 without an active layer).
    static int GetActiveOpacity(const CEMMultiLayerManager& document);
};

class CSetLayerMaskFeatheringAction : public actions::CLayerValueAction<CSetLayerMaskFeatheringAction> {
public:
    static constexpr std::string_view kScriptName = "SetLayerMaskFeathering";
    static constexpr std::string_view kValueName = "Feathering";
    static constexpr int kActionId = 11, kDefault = 0, kLow = 0, kHigh = 1000;
    static constexpr bool kAllLayers = false;
    using CLayerValueAction::CLayerValueAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    // The active layer's mask feathering (0 without an active layer).
    static int GetActiveFeathering(const CEMMultiLayerManager& document);
};
