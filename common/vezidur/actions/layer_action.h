// CLayerAction: the base of every action that changes the layer list or a
// layer's properties. It keeps the indices of its target layers and writes
// them as "TargetLayerIndex" after the action's own children.
#pragma once

#include <memory>
#include <vector>

#include "common/vezidur/actions/edit_action.h"

class CEMMultiLayerManager;
class CEMLayerRenderer;

class CLayerAction : public CEditAction {
public:
    CLayerAction(int major, int minor) : CEditAction(kLayerAction, major, minor) {}
    // A negative index leaves the list empty.
    CLayerAction(int major, int minor, int index) : CEditAction(kLayerAction, major, minor) {
        if (index >= 0) m_targets.push_back(index);
    }
    CLayerAction(int major, int minor, std::vector<int> indices)
        : CEditAction(kLayerAction, major, minor), m_targets(std::move(indices)) {}
    CLayerAction(const CLayerAction&) = default;

    virtual int GetActionId() const = 0;
    // The first target, -1 when none.
    virtual int GetTargetLayerIndex() const { return m_targets.empty() ? -1 : m_targets[0]; }
    virtual int GetDestinationIndex() const { return -1; }
    virtual int GetLayerType() const { return 0; }
    virtual bool HasSeveralTargets() const { return m_targets.size() > 1; }
    virtual bool AppliesToAllLayers() const { return false; }
    virtual std::vector<int> GetTargetLayerIndices() const { return m_targets; }

    // Carries the action out on the document's active layer (the replaying
    // step has made the target the active one). False without a document or
    // when the document does not allow it (no such layer, no mask ...).
    // Actions that render the document use `renderer` when one is given,
    // else one of their own over the document.
    virtual bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                 CEMLayerRenderer* renderer = nullptr) = 0;

protected:
    bool WriteTargetLayerIndex(qel::CXMLNode* element) const;
    // Requires the child; a negative value leaves the list empty.
    bool ReadTargetLayerIndex(const qel::CXMLNode* element);
    // One "TargetLayerIndex" per target with "idx" its position.
    bool WriteTargetLayerIndices(qel::CXMLNode* element) const;
    bool ReadTargetLayerIndices(const qel::CXMLNode* element, bool resultWhenNone);

    // The layer the action works on: its target, or the document's active
    // layer when it has none; -1 when that is not a layer of the document.
    int ResolveTarget(const CEMMultiLayerManager& document) const;

    std::vector<int> m_targets;
};

namespace actions {

// A layer action whose element holds nothing but its target layer.
template <class Derived>
class CTargetOnlyLayerAction : public CLayerAction {
public:
    CTargetOnlyLayerAction() : CLayerAction(1, 0) {}
    explicit CTargetOnlyLayerAction(int target) : CLayerAction(1, 0, target) {}
    std::string_view GetScriptName() const override { return Derived::kScriptName; }
    int GetActionId() const override { return Derived::kActionId; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore*) override {
        qel::CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
        return e && WriteTargetLayerIndex(e);
    }
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader*) override {
        return ReadFrame(element, 1, stepIndex) && ReadTargetLayerIndex(element);
    }
};

}  // namespace actions
