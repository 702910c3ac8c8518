// CLayerView: the edit-mode image view as the view-tool layers see it. This
// holds what the layer controller asks of the view: conversion of view
// points to image points by the zoom and the scroll offsets, the eight grips
// of the active layer's rectangle, the tracker rectangle shown for it, and
// invalidation of image rectangles on the window. The painting of the image
// and the tools' gestures are the view's own business beyond this.
#pragma once

#include <vector>

#include "common/layerengine/layer.h"
#include "platform/ui/window.h"

class CLayerView : public ui::Window {
public:
    // Grips of a rectangle, in view pixels around each point.
    static constexpr int kGripSize = 8;
    enum Grip { kNoGrip = 0, kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft, kLeft };

    // View point to image point: (view + scroll) / zoom, rounded down.
    sys::POINT ViewToImage(sys::POINT viewPoint) const;
    // Image rectangle to view pixels.
    sys::RECT ImageToView(const sys::RECT& imageRect) const;
    // 1 to 8 when the view point lies on a grip of the active layer's
    // rectangle (as the controller has it), 0 otherwise.
    int HitTestGrip(sys::POINT viewPoint) const;
    // Shows the rectangle (image pixels) as the tracker, or none; with
    // grips when `gripStyle` (the layer's tracker style bit). The old and
    // the new tracker are repainted.
    void SetTracker(const sys::RECT* imageRect, bool gripStyle);
    bool HasTracker() const { return m_hasTracker; }
    const sys::RECT& GetTracker() const { return m_tracker; }
    // The image rectangle in view pixels, grown by 8, repainted.
    void InvalidateImageRect(const sys::RECT& imageRect, bool erase);
    void InvalidateTracker(bool erase);
    // Mouse capture while a layer is dragged.
    void SetMouseCapture(bool on);
    bool HasMouseCapture() const { return m_captured; }

    double m_zoom = 1.0;
    sys::POINT m_scroll{0, 0};
    CLayerController* m_controller = nullptr;
    CLayerManager* m_layers = nullptr;
    // View rectangles repainted, newest last (for whoever watches; kept short).
    std::vector<sys::RECT> m_repainted;

private:
    bool m_hasTracker = false;
    bool m_trackerGrips = false;
    sys::RECT m_tracker{0, 0, 0, 0};
    bool m_captured = false;
};
