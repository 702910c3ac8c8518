#include "common/layerengine/layer_view.h"

#include "common/layerengine/layer_controller.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

sys::POINT CLayerView::ViewToImage(sys::POINT p) const {
    const double z = m_zoom > 0 ? m_zoom : 1.0;
    return {int(std::floor((p.x + m_scroll.x) / z)), int(std::floor((p.y + m_scroll.y) / z))};
}

sys::RECT CLayerView::ImageToView(const sys::RECT& r) const {
    const double z = m_zoom > 0 ? m_zoom : 1.0;
    return {int(std::floor(r.left * z)) - m_scroll.x, int(std::floor(r.top * z)) - m_scroll.y,
            int(std::ceil(r.right * z)) - m_scroll.x, int(std::ceil(r.bottom * z)) - m_scroll.y};
}

int CLayerView::HitTestGrip(sys::POINT p) const {
    const CLayer* layer = m_controller ? m_controller->GetActiveLayer() : nullptr;
    if (!layer) return kNoGrip;
    const sys::RECT v = ImageToView(layer->GetRect());
    const int mx = (v.left + v.right) / 2, my = (v.top + v.bottom) / 2;
    const sys::POINT grips[8] = {{v.left, v.top},     {mx, v.top},         {v.right, v.top}, {v.right, my},
                                 {v.right, v.bottom}, {mx, v.bottom},      {v.left, v.bottom}, {v.left, my}};
    for (int g = 0; g < 8; ++g)
        if (std::abs(p.x - grips[g].x) <= kGripSize / 2 && std::abs(p.y - grips[g].y) <= kGripSize / 2) return g + 1;
    return kNoGrip;
}

void CLayerView::SetTracker(const sys::RECT* imageRect, bool gripStyle) {
    if (m_hasTracker) InvalidateTracker(false);
    m_hasTracker = imageRect != nullptr;
    m_trackerGrips = gripStyle;
    m_tracker = imageRect ? *imageRect : sys::RECT{0, 0, 0, 0};
    if (m_hasTracker) InvalidateTracker(false);
}

void CLayerView::InvalidateImageRect(const sys::RECT& imageRect, bool erase) {
    sys::RECT v = ImageToView(imageRect);
    v.left -= 8;
    v.top -= 8;
    v.right += 8;
    v.bottom += 8;
    m_repainted.push_back(v);
    if (m_repainted.size() > 64) m_repainted.erase(m_repainted.begin());
    if (m_wx) m_wx->RefreshRect(wxRect(v.left, v.top, v.right - v.left, v.bottom - v.top), erase);
}

void CLayerView::InvalidateTracker(bool erase) {
    if (m_hasTracker) InvalidateImageRect(m_tracker, erase);
}

void CLayerView::SetMouseCapture(bool on) {
    if (on == m_captured) return;
    m_captured = on;
    if (!m_wx) return;
    if (on && !m_wx->HasCapture()) m_wx->CaptureMouse();
    if (!on && m_wx->HasCapture()) m_wx->ReleaseMouse();
}
