// The view-tool layer engine: overlay objects (watermarks, crop and resize
// frames, speech bubbles, boxes) that tools show over the image in a layer
// view. Each overlay is a CLayer with its own bitmap and mask at a position;
// a CLayerContent produces that bitmap at a requested size; a CLayerHandler
// hears of moves and resizes; the CLayerManager keeps the layers in drawing
// order and composes them into one canvas the view shows (or, with a
// document, into the active layer's processed target); the CLayerController
// turns the view's mouse and key input into picking, moving and resizing.
// Coordinates are canvas pixels, y downwards. Everything runs on the
// user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "core/containers/table.h"
#include "platform/system/wintypes.h"
#include "platform/ui/gdi/gdi.h"

class CLayerView;
class CLayerManager;
class CLayer;

using sys::POINT;
using sys::UINT;

class CLayerContent {
public:
    // A content that goes first leaves its layer without one.
    virtual ~CLayerContent();
    // Produces the bitmap at that size and hands it to the layer.
    virtual void SetSize(int width, int height) {
        (void)width;
        (void)height;
    }
    // Produces the bitmap again at the current size.
    virtual void Render() {}
    CLayer* m_layer = nullptr;
};

// A content made of a picture (and its mask), resampled to the size asked.
class CImageLayerContent : public CLayerContent {
public:
    CImageLayerContent(CDIBPtr image, CDIBPtr mask) : m_image(std::move(image)), m_mask(std::move(mask)) {}
    void SetSize(int width, int height) override;
    void Render() override;
    CDIBPtr m_image;
    CDIBPtr m_mask;
};

class CLayerHandler {
public:
    // A handler that goes first leaves its layer without one.
    virtual ~CLayerHandler();
    virtual void OnLayerDoubleClick(POINT pointInLayer) { (void)pointInLayer; }
    virtual void OnMoveBegin(const RECT& bounds) { (void)bounds; }
    virtual void OnMove(const RECT& bounds) { (void)bounds; }
    virtual void OnMoveEnd(const RECT& bounds) { (void)bounds; }
    virtual void OnResizeBegin(const RECT& bounds) { (void)bounds; }
    virtual void OnResize(const RECT& bounds) { (void)bounds; }
    virtual void OnResizeEnd(const RECT& bounds) { (void)bounds; }
    CLayer* m_layer = nullptr;
};

// The tool's input listener: six notifications.
class CLayerInputListener {
public:
    virtual ~CLayerInputListener() = default;
    virtual void OnButtonDown(UINT flags, POINT point) { (void)flags, (void)point; }
    virtual void OnButtonUp(UINT flags, POINT point) { (void)flags, (void)point; }
    virtual void OnMouseMove(UINT flags, POINT point) { (void)flags, (void)point; }
    virtual void OnDoubleClick(UINT flags, POINT point) { (void)flags, (void)point; }
    virtual void OnLayerSelected(CLayer* layer, int selected) { (void)layer, (void)selected; }
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) { (void)key, (void)repeat, (void)flags; }
};

class CLayer {
    friend class CLayerContent;
    friend class CLayerHandler;

public:
    // Flag bits.
    static constexpr int kShowFrame = 1;  // frame with handles while tracked
    static constexpr int kMovable = 2;

    CLayer(CLayerManager* manager, CLayerContent* content, bool ownsContent);
    virtual ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    void SetPosition(int x, int y);
    void MoveBy(int dx, int dy);
    void SetBounds(const RECT& rect);
    void ResizeBy(int left, int top, int right, int bottom);
    // Whether the manager's dirty rectangle is not empty afterwards.
    bool SetVisible(int visible);
    void SetBlendMode(int mode);
    void SetOpacity(int percent, int invalidate);
    void SetSelected(int selected);
    void AddFlags(int bits) { m_flags |= bits; }
    void SetFlags(int mask, int values) { m_flags = (m_flags & ~mask) | (values & mask); }
    void SetImage(const CDIBPtr& image, const CDIBPtr& mask);
    void SetHandler(CLayerHandler* handler);
    bool HitTest(POINT point, int threshold) const;

    POINT GetPosition() const { return POINT{m_x, m_y}; }
    RECT GetBounds() const;
    const CDIBPtr& GetImage() const { return m_image; }
    const CDIBPtr& GetMask() const { return m_mask; }
    int IsSelected() const { return m_selected; }
    int GetOpacity() const { return m_opacity; }
    int IsVisible() const { return m_visible; }
    int GetBlendMode() const { return m_blendMode; }
    int IsSelectable() const { return m_selectable; }
    int GetHighlight() const { return m_highlight; }
    int GetFlags() const { return m_flags; }
    CLayerHandler* GetHandler() const { return m_handler; }
    CLayerContent* GetContent() const { return m_content; }

    std::string m_name;
    int m_selectable = 1;
    int m_hitTestByMask = 1;
    int m_highlight = 0;  // mixed with the highlight colour while selected

private:
    void Invalidate(const RECT& r);
    int m_x = 0, m_y = 0;
    int m_visible = 0;
    int m_blendMode = 0;
    int m_opacity = 100;
    int m_selected = 0;
    int m_flags = 0;
    int m_ownsContent = 0;
    CDIBPtr m_image, m_mask;
    CLayerManager* m_manager;
    CLayerContent* m_content;
    CLayerHandler* m_handler = nullptr;
};

class CLayerController {
public:
    CLayerController() = default;
    virtual ~CLayerController() = default;

    void OnLButtonDown(UINT flags, POINT viewPoint);
    void OnLButtonUp(UINT flags, POINT viewPoint);
    void OnMouseMove(UINT flags, POINT viewPoint);
    void OnLButtonDblClk(UINT flags, POINT viewPoint);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void SelectLayer(CLayer* layer);
    void OnLayerSelected(CLayer* layer, int selected);
    void UpdateTransformRect();
    void ResizeStep(POINT imagePoint);
    void ForgetLayer(CLayer* layer);
    // Replaces the dragged handle when the rectangle turned inside out.
    void FlipHandle(const RECT& rect);
    void BeginResize(int handle, POINT imagePoint);

    CLayerView* m_view = nullptr;
    CLayerManager* m_manager = nullptr;
    POINT m_lastPoint{0, 0};
    int m_dragging = 0;
    int m_resizing = 0;
    CLayer* m_tracked = nullptr;
    int m_handle = 0;
    CLayerInputListener* m_listener = nullptr;
};

class CLayerManager {
public:
    explicit CLayerManager(CLayerView* view);
    virtual ~CLayerManager();
    CLayerManager(const CLayerManager&) = delete;
    CLayerManager& operator=(const CLayerManager&) = delete;

    void CreateCanvas(int width, int height, int bitsPerPixel);
    CLayer* AddLayer(CLayerContent* content, CLayerHandler* handler, bool ownsContent);
    CLayer* GetLayer(int index) const { return m_layers.GetAt(index); }
    int GetLayerCount() const { return m_layers.GetCount(); }
    CLayer* HitTest(POINT point) const;
    bool Invalidate(const RECT& rect);
    void Redraw();
    void RemoveAllLayers();

    void SetDocument(std::shared_ptr<CEMMultiLayerManager> document) { m_document = std::move(document); }
    const CDIBPtr& GetCanvas() const { return m_canvas; }
    CLayerController* GetController() const { return m_controller; }
    CLayerView* GetView() const { return m_view; }
    // The size of layer 0's image (resizes stay within one pixel past it).
    sys::SIZE BottomLayerSize() const;
    bool IsDirty() const { return m_dirty != 0; }
    const RECT& GetDirtyRect() const { return m_dirtyRect; }
    // The highlight colour of selected layers (the system's by default).
    void SetHighlightColor(sys::COLORREF colour) { m_highlight = colour; }

private:
    CDIBPtr m_canvas;
    Table<CLayer> m_layers{false, [](CLayer*) {}};
    CLayerView* m_view;
    CLayerController* m_controller;
    RECT m_dirtyRect{0, 0, 0, 0};
    int m_dirty = 0;
    std::shared_ptr<CEMMultiLayerManager> m_document;
    sys::COLORREF m_highlight;
};

// A memory drawing context with a DIB selected into it, for contents that
// draw their bitmap with device-context calls.
class CDIBContext {
public:
    CDIBContext(int width, int height, bool grey);
    virtual ~CDIBContext();
    CDIBContext(const CDIBContext&) = delete;
    CDIBContext& operator=(const CDIBContext&) = delete;
    CDIBPtr GetDIB() const { return m_dib; }
    gdi::HDC GetDC() const { return m_dc; }
    bool IsValid() const { return m_dc != nullptr; }

private:
    gdi::HDC m_dc = nullptr;
    CDIBPtr m_dib;
    gdi::HGDIOBJ m_previous = nullptr;
    gdi::HBITMAP m_bitmap = nullptr;
};
