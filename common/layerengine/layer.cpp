#include "common/layerengine/layer.h"

#include "common/layerengine/layer_controller.h"

#include <algorithm>

void CLayer::Select(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    if (m_redrawOnSelection && m_manager) m_manager->Redraw();
    if (m_manager && m_manager->m_controller) m_manager->m_controller->OnLayerSelected(this, selected);
}

void CLayerManager::AddLayer(CLayer* layer) {
    if (!layer || std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end()) return;
    layer->m_manager = this;
    m_layers.push_back(layer);
}

void CLayerManager::RemoveLayer(CLayer* layer) {
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it == m_layers.end()) return;
    (*it)->m_manager = nullptr;
    m_layers.erase(it);
}

CLayer* CLayerManager::HitTest(sys::POINT p) const {
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        const sys::RECT r = (*it)->GetRect();
        if (p.x >= r.left - kHitTolerance && p.x < r.right + kHitTolerance && p.y >= r.top - kHitTolerance &&
            p.y < r.bottom + kHitTolerance)
            return *it;
    }
    return nullptr;
}

void CLayerManager::Redraw() {
    if (m_redraw) m_redraw();
}
