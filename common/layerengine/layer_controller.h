// CLayerController: the mouse handling of view-tool layers. A press on a grip
// of the active layer starts a resize; a press on a layer selects it (when it
// is enabled) and, when it is movable, starts a move; moves drag, a release
// ends the drag. Every event is passed on to the handler when there is one.
#pragma once

#include "common/layerengine/layer_view.h"

class CLayerController {
public:
    CLayerController(CLayerView* view, CLayerManager* layers);
    virtual ~CLayerController() = default;

    void OnLButtonDown(unsigned flags, sys::POINT point);
    void OnLButtonUp(unsigned flags, sys::POINT point);
    void OnMouseMove(unsigned flags, sys::POINT point);
    // The further button event the view forwards after taking the focus.
    void OnContentClick(unsigned flags, sys::POINT point);

    // Makes the layer the active one and, when it is enabled, the only
    // selected one.
    void SelectLayer(CLayer* layer);
    // Shows the active layer's rectangle as the view's tracker (none without
    // an active layer).
    void RefreshTracker();
    // Tells the handler, then shows the layer's rectangle as the tracker.
    void ShowLayerRect(CLayer* layer);
    // A layer's selection changed (the layer calls it).
    void OnLayerSelected(CLayer* layer, bool selected);
    // Resizes the active layer by the movement since the last point (the
    // edges the dragged grip moves), redraws, tells its content, keeps the
    // point.
    void ResizeStep(sys::POINT point);

    CLayer* GetActiveLayer() const { return m_active; }
    bool IsDragging() const { return m_dragging != 0; }
    bool IsResizing() const { return m_resizing != 0; }
    int GetGrip() const { return m_grip; }

    CLayerHandler* m_handler = nullptr;

private:
    CLayerView* m_view;
    CLayerManager* m_layers;
    sys::POINT m_last{0, 0};  // view coordinates
    int m_dragging = 0;
    int m_resizing = 0;
    CLayer* m_active = nullptr;
    int m_grip = 0;
    int m_enabled = 1;
};
