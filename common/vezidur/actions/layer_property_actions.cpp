#include "common/vezidur/actions/layer_property_actions.h"

#include "common/pimage/layers/em_multi_layer_manager.h"

namespace {
bool HasLayer(const CEMMultiLayerManager& d, int index) { return index >= 0 && index < d.GetLayerCount(); }
}  // namespace

bool CSetLayerVisibilityAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& doc, CEMLayerRenderer*) {
    if (!doc) return false;
    CEMMultiLayerManager& document = *doc;
    document.SetLayerVisible(document.GetActiveLayerIndex(), m_value != 0);
    return true;
}

bool CSetAllLayerVisibilityAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& doc, CEMLayerRenderer*) {
    if (!doc) return false;
    CEMMultiLayerManager& document = *doc;
    document.SetAllLayersVisible(m_value != 0);
    return true;
}

bool CSetLayerClippingAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& doc, CEMLayerRenderer*) {
    if (!doc) return false;
    CEMMultiLayerManager& document = *doc;
    document.SetLayerClipped(document.GetActiveLayerIndex(), m_value != 0);
    return true;
}

bool CSetLayerOpacityAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& doc, CEMLayerRenderer*) {
    if (!doc) return false;
    CEMMultiLayerManager& document = *doc;
    document.SetLayerOpacity(document.GetActiveLayerIndex(), m_value);
    return true;
}

int CSetLayerOpacityAction::GetActiveOpacity(const CEMMultiLayerManager& document) {
    const int i = document.GetActiveLayerIndex();
    return HasLayer(document, i) ? document.GetLayerOpacity(i) : 100;
}

bool CSetLayerMaskFeatheringAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& doc, CEMLayerRenderer*) {
    if (!doc) return false;
    CEMMultiLayerManager& document = *doc;
    document.SetLayerMaskFeathering(document.GetActiveLayerIndex(), m_value);
    return true;
}

int CSetLayerMaskFeatheringAction::GetActiveFeathering(const CEMMultiLayerManager& document) {
    const int i = document.GetActiveLayerIndex();
    return HasLayer(document, i) ? document.GetLayerMaskFeathering(i) : 0;
}
