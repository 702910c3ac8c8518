// View-tool layers: the movable, resizable objects a tool shows over the
// edit-mode image (crop frames, text boxes and the like). A layer has a
// position and a size in image pixels (together its rectangle), selection
// and enabled flags, style flags (bit 0 the tracker style, bit 1 movable), a
// content object told about moves and resizes, and the manager that holds it.
// The manager keeps the layers in order, finds the topmost one under a point
// and redraws them through the view.
#pragma once

#include <functional>
#include <vector>

#include "platform/system/wintypes.h"

class CLayer;
class CLayerManager;
class CLayerController;

// What a layer's owner hears about it; every notification gets the layer's
// rectangle (image pixels).
class CLayerContent {
public:
    virtual ~CLayerContent() = default;
    virtual void OnMoveBegin(const sys::RECT&) {}
    virtual void OnMoved(const sys::RECT&) {}
    virtual void OnMoveEnd(const sys::RECT&) {}
    virtual void OnResizeBegin(const sys::RECT&) {}
    virtual void OnResized(const sys::RECT&) {}
    virtual void OnResizeEnd(const sys::RECT&) {}
    // A click inside the layer, relative to its top-left corner.
    virtual void OnContentClick(sys::POINT) {}
};

// The observer the controller tells about every mouse event.
class CLayerHandler {
public:
    virtual ~CLayerHandler() = default;
    virtual void OnButtonDown(unsigned, sys::POINT) {}
    virtual void OnButtonUp(unsigned, sys::POINT) {}
    virtual void OnMouseMove(unsigned, sys::POINT) {}
    virtual void OnContentClick(unsigned, sys::POINT) {}
    virtual void OnTrackerShown(CLayer*) {}
};

class CLayer {
public:
    static constexpr unsigned kStyleTracker = 1;  // the tracker shows grips
    static constexpr unsigned kStyleMovable = 2;

    CLayer(sys::POINT position, sys::SIZE size, unsigned style = kStyleMovable) : m_position(position), m_size(size),
                                                                                 m_style(style) {}
    virtual ~CLayer() = default;

    sys::RECT GetRect() const {
        return {m_position.x, m_position.y, m_position.x + m_size.cx, m_position.y + m_size.cy};
    }
    void MoveBy(int dx, int dy) {
        m_position.x += dx;
        m_position.y += dy;
    }
    void SetRect(const sys::RECT& r) {
        m_position = {r.left, r.top};
        m_size = {r.right - r.left, r.bottom - r.top};
    }
    // Selects or unselects; a change redraws when the layer asks for it and
    // tells the controller.
    void Select(bool selected);
    bool IsMovable() const { return (m_style & kStyleMovable) != 0; }

    sys::POINT m_position{0, 0};
    sys::SIZE m_size{0, 0};
    bool m_selected = false;
    bool m_enabled = true;
    bool m_redrawOnSelection = false;
    unsigned m_style = kStyleMovable;
    CLayerContent* m_content = nullptr;
    CLayerManager* m_manager = nullptr;
};

class CLayerManager {
public:
    // The hit area of a layer reaches this far past its rectangle.
    static constexpr int kHitTolerance = 25;

    // Appended on top; the manager does not own the layers.
    void AddLayer(CLayer* layer);
    void RemoveLayer(CLayer* layer);
    int GetLayerCount() const { return int(m_layers.size()); }
    CLayer* GetLayer(int index) const {
        return index >= 0 && index < int(m_layers.size()) ? m_layers[size_t(index)] : nullptr;
    }
    // The topmost layer whose hit area holds the image point, or null.
    CLayer* HitTest(sys::POINT imagePoint) const;
    // Redraws the layers into the view and updates it.
    void Redraw();

    std::function<void()> m_redraw;              // set by the view
    CLayerController* m_controller = nullptr;    // told about selection changes

private:
    std::vector<CLayer*> m_layers;
};
