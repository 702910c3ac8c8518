#include "common/vezidur/actions/layer_action.h"

#include "common/pimage/layers/em_multi_layer_manager.h"

using qel::CXMLNode;

bool CLayerAction::WriteTargetLayerIndex(CXMLNode* element) const {
    return CXMLNode::AddIntChild(element, "TargetLayerIndex", GetTargetLayerIndex()) != nullptr;
}

bool CLayerAction::ReadTargetLayerIndex(const CXMLNode* element) {
    m_targets.clear();
    int index = 0;
    if (!CXMLNode::GetIntChild(element, "TargetLayerIndex", index)) return false;
    if (index >= 0) m_targets.push_back(index);
    return true;
}

bool CLayerAction::WriteTargetLayerIndices(CXMLNode* element) const {
    if (!element) return false;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        CXMLNode* c = CXMLNode::AddIntChild(element, "TargetLayerIndex", m_targets[i]);
        if (!c || !CXMLNode::AddIndexAttribute(c, static_cast<int>(i))) return false;
    }
    return true;
}

bool CLayerAction::ReadTargetLayerIndices(const CXMLNode* element, bool resultWhenNone) {
    std::vector<const CXMLNode*> found;
    for (std::size_t i = 0; element && i < element->ChildCount(); ++i)
        if (element->ChildAt(i)->GetName() == "TargetLayerIndex") found.push_back(element->ChildAt(i));
    if (found.empty()) return resultWhenNone;
    std::vector<int> list(found.size(), 0);
    for (const CXMLNode* c : found) {
        int idx = 0;
        const qel::CXMLAttribute* a = c->FindAttribute("idx");
        if (!a || a->GetValue().empty() || a->GetValue()[0] < '0' || a->GetValue()[0] > '9') return false;
        CXMLNode::GetIndexAttribute(c, idx);
        if (idx < 0 || idx >= static_cast<int>(found.size())) return false;
        if (c->HasText()) list[static_cast<std::size_t>(idx)] = CXMLNode::TextToInt(c->GetText());
    }
    m_targets = std::move(list);
    return true;
}

int CLayerAction::ResolveTarget(const CEMMultiLayerManager& document) const {
    const int index = m_targets.empty() ? document.GetActiveLayerIndex() : m_targets[0];
    return index >= 0 && index < document.GetLayerCount() ? index : -1;
}
