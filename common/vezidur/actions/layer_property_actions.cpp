#include "common/vezidur/actions/layer_property_actions.h"

#include "common/pimage/layers/em_multi_layer_manager.h"

namespace {
bool HasLayer(const CEMMultiLayerManager& d, int index) { return index >= 0 && index < d.GetLayerCount(); }
}  // namespace

bool CSetLayerVisibilityAction::ApplyToDocument(CEMMultiLayerManager& document) {
    document.SetLayerVisible(document.GetActiveLayerIndex(), m_value != 0);
    return true;
}

bool CSetAllLayerVisibilityAction::ApplyToDocument(CEMMultiLayerManager& document) {
    document.SetAllLayersVisible(m_value != 0);
    return true;
}

bool CSetLayerClippingAction::ApplyToDocument(CEMMultiLayerManager& document) {
    document.SetLayerClipped(document.GetActiveLayerIndex(), m_value != 0);
    return true;
}

bool CSetLayerOpacityAction::ApplyToDocument(CEMMultiLayerManager& document) {
    document.SetLayerOpacity(document.GetActiveLayerIndex(), m_value);
    return true;
}

int CSetLayerOpacityAction::GetActiveOpacity(const CEMMultiLayerManager& document) {
    const int i = document.GetActiveLayerIndex();
    return HasLayer(document, i) ? document.GetLayerOpacity(i) : 100;
}

bool CSetLayerMaskFeatheringAction::ApplyToDocument(CEMMultiLayerManager& document) {
    document.SetLayerMaskFeathering(document.GetActiveLayerIndex(), m_value);
    return true;
}

int CSetLayerMaskFeatheringAction::GetActiveFeathering(const CEMMultiLayerManager& document) {
    const int i = document.GetActiveLayerIndex();
    return HasLayer(document, i) ? document.GetLayerMaskFeathering(i) : 0;
}
