#include "common/layerengine/layer_controller.h"

#include <algorithm>
#include <cstdlib>

CLayerController::CLayerController(CLayerView* view, CLayerManager* layers) : m_view(view), m_layers(layers) {
    if (m_layers) m_layers->m_controller = this;
    if (m_view) {
        m_view->m_controller = this;
        m_view->m_layers = layers;
    }
}

void CLayerController::OnLButtonDown(unsigned flags, sys::POINT point) {
    if (m_view && m_layers) {
        const sys::POINT image = m_view->ViewToImage(point);
        const int grip = m_active ? m_view->HitTestGrip(point) : 0;
        if (grip >= 1 && grip <= 8) {
            m_grip = grip;
            m_dragging = m_resizing = 1;
            m_last = point;
            if (m_active->m_content) m_active->m_content->OnResizeBegin(m_active->GetRect());
            m_view->SetMouseCapture(true);
        } else if (CLayer* layer = m_layers->HitTest(image); layer && layer->m_enabled) {
            CLayer* previous = m_active;
            m_active = layer;
            for (int i = 0; i < m_layers->GetLayerCount(); ++i)
                if (CLayer* other = m_layers->GetLayer(i); other != layer && other->m_selected) other->Select(false);
            layer->Select(true);
            if (layer->m_redrawOnSelection || (previous && previous->m_redrawOnSelection)) m_layers->Redraw();
            if (layer->IsMovable()) {
                m_last = point;
                m_dragging = 1;
                if (layer->m_content) layer->m_content->OnMoveBegin(layer->GetRect());
                m_view->SetMouseCapture(true);
            }
        }
        m_view->Invalidate(false);
    }
    if (m_handler) m_handler->OnButtonDown(flags, point);
}

void CLayerController::OnLButtonUp(unsigned flags, sys::POINT point) {
    const bool wasDragging = m_dragging != 0, wasResizing = m_resizing != 0;
    m_dragging = m_resizing = 0;
    m_grip = 0;
    if (m_view) m_view->SetMouseCapture(false);
    if (wasDragging && m_active && m_active->m_content) {
        if (wasResizing) m_active->m_content->OnResizeEnd(m_active->GetRect());
        else m_active->m_content->OnMoveEnd(m_active->GetRect());
    }
    if (m_handler) m_handler->OnButtonUp(flags, point);
}

void CLayerController::OnMouseMove(unsigned flags, sys::POINT point) {
    if (m_resizing) {
        ResizeStep(point);
    } else if (m_dragging && m_active && m_view && (point.x != m_last.x || point.y != m_last.y)) {
        const sys::POINT a = m_view->ViewToImage(m_last), b = m_view->ViewToImage(point);
        const int dx = b.x - a.x, dy = b.y - a.y;
        const sys::RECT old = m_active->GetRect();
        const sys::RECT moved{old.left + dx, old.top + dy, old.right + dx, old.bottom + dy};
        m_view->SetTracker(&moved, (m_active->m_style & CLayer::kStyleTracker) != 0);
        m_active->MoveBy(dx, dy);
        if (m_layers) m_layers->Redraw();
        if (m_active->m_content) m_active->m_content->OnMoved(m_active->GetRect());
        m_view->InvalidateImageRect({std::min(old.left, moved.left) - std::abs(dx), std::min(old.top, moved.top) - std::abs(dy),
                                     std::max(old.right, moved.right) + std::abs(dx),
                                     std::max(old.bottom, moved.bottom) + std::abs(dy)},
                                    false);
        m_last = point;
    }
    if (m_handler) m_handler->OnMouseMove(flags, point);
}

void CLayerController::OnContentClick(unsigned flags, sys::POINT point) {
    if (m_active && m_active->m_content && m_view) {
        const sys::POINT image = m_view->ViewToImage(point);
        m_active->m_content->OnContentClick({image.x - m_active->m_position.x, image.y - m_active->m_position.y});
    }
    if (m_handler) m_handler->OnContentClick(flags, point);
}

void CLayerController::SelectLayer(CLayer* layer) {
    m_active = layer;
    if (!layer || !layer->m_enabled || !m_layers) return;
    for (int i = 0; i < m_layers->GetLayerCount(); ++i)
        if (CLayer* other = m_layers->GetLayer(i); other != layer && other->m_selected) other->Select(false);
    layer->Select(true);
}

void CLayerController::RefreshTracker() {
    if (!m_view) return;
    if (m_active) {
        const sys::RECT r = m_active->GetRect();
        m_view->SetTracker(&r, (m_active->m_style & CLayer::kStyleTracker) != 0);
    } else {
        m_view->SetTracker(nullptr, false);
    }
}

void CLayerController::ShowLayerRect(CLayer* layer) {
    if (m_handler) m_handler->OnTrackerShown(layer);
    if (!m_view || !layer) return;
    const sys::RECT r = layer->GetRect();
    m_view->SetTracker(&r, (layer->m_style & CLayer::kStyleTracker) != 0);
}

void CLayerController::OnLayerSelected(CLayer* layer, bool selected) {
    if (selected && layer == m_active) ShowLayerRect(layer);
}

void CLayerController::ResizeStep(sys::POINT point) {
    if (!m_active || !m_view) return;
    const sys::POINT a = m_view->ViewToImage(m_last), b = m_view->ViewToImage(point);
    const int dx = b.x - a.x, dy = b.y - a.y;
    sys::RECT r = m_active->GetRect();
    const bool left = m_grip == CLayerView::kTopLeft || m_grip == CLayerView::kBottomLeft || m_grip == CLayerView::kLeft;
    const bool right =
        m_grip == CLayerView::kTopRight || m_grip == CLayerView::kBottomRight || m_grip == CLayerView::kRight;
    const bool top = m_grip == CLayerView::kTopLeft || m_grip == CLayerView::kTop || m_grip == CLayerView::kTopRight;
    const bool bottom =
        m_grip == CLayerView::kBottomLeft || m_grip == CLayerView::kBottom || m_grip == CLayerView::kBottomRight;
    // An edge stops one pixel short of the opposite one.
    if (left) r.left = std::min(r.left + dx, r.right - 1);
    if (right) r.right = std::max(r.right + dx, r.left + 1);
    if (top) r.top = std::min(r.top + dy, r.bottom - 1);
    if (bottom) r.bottom = std::max(r.bottom + dy, r.top + 1);
    const sys::RECT old = m_active->GetRect();
    m_active->SetRect(r);
    if (m_layers) m_layers->Redraw();
    m_view->SetTracker(&r, (m_active->m_style & CLayer::kStyleTracker) != 0);
    if (m_active->m_content) m_active->m_content->OnResized(r);
    m_view->InvalidateImageRect({std::min(old.left, r.left), std::min(old.top, r.top), std::max(old.right, r.right),
                                 std::max(old.bottom, r.bottom)},
                                false);
    m_last = point;
}
