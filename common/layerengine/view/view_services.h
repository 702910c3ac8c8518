// What the layer view uses of the windows and tools above it, which the edit
// view, its tools and the Layers pane provide: the edit-mode switch, the
// observer subject and the new-selection notice, the guideline manager and
// the grid overlay, the layer overlay, and the drawing tools with their
// instructions. The view holds these as interfaces; their implementations
// belong to the code that attaches them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/layerengine/selection/selection.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/em_layer.h"

// ---- the viewer's edit-mode switch ---------------------------------------------
// 1 while the viewer frame shows the Edit mode, else 0.
int IsEditModeActive();
void SetEditModeActive(int active);

// ---- observers -------------------------------------------------------------------

// An edit-mode notice handed to observers; `kind` says which.
class EMUpdateType {
public:
    explicit EMUpdateType(int kind) : m_kind(kind) {}
    virtual ~EMUpdateType() = default;
    int GetKind() const { return m_kind; }

private:
    int m_kind;
};

class CObserver {
public:
    virtual ~CObserver() = default;
    virtual void Update(int code, EMUpdateType* update) = 0;
};

// A list of weak observer pointers: Notify calls every observer still alive,
// in the order they were attached.
class CSubject {
public:
    virtual ~CSubject() = default;
    void AddObserver(const std::shared_ptr<CObserver>& observer) { m_observers.push_back(observer); }
    void RemoveObserver(const CObserver* observer);
    void Notify(int code, EMUpdateType* update);

private:
    std::vector<std::weak_ptr<CObserver>> m_observers;
};

// The notice of a new selection (kind 37): the selection and the mouse mode
// that made it.
class EMSetNewSelection : public EMUpdateType {
public:
    static constexpr int kKind = 37;
    EMSetNewSelection() : EMUpdateType(kKind) {}
    std::shared_ptr<CSelection> selection;
    int mode = 0;
};

// ---- guidelines and grid ------------------------------------------------------

class CGuidelineManager {
public:
    virtual ~CGuidelineManager() = default;
    // A view point snapped to a guideline close enough (unchanged when
    // snapping is off or none is close).
    virtual POINT SnapPoint(POINT viewPoint) = 0;
    // The snapped point for moving a rectangle whose bounds are given.
    virtual POINT SnapMovePoint(POINT viewPoint, const RECT& bounds) = 0;
    virtual int HitTest(POINT viewPoint) = 0;
    virtual void OnButtonUp(POINT imagePoint) = 0;
    virtual void SetPointerOver(int over) = 0;
    virtual void OnMouseMove(POINT imagePoint) = 0;
    virtual void Draw(const pgpu::Direct2DContextPtr& context) = 0;

    int m_active = 0;       // guidelines are shown and take the mouse
    int m_snappingOff = 0;  // points are not snapped
};

class CFilterGrid {
public:
    virtual ~CFilterGrid() = default;
    virtual void Draw(const pgpu::Direct2DContextPtr& context, const RECT& windowRect) = 0;
};

// The edit view's overlay drawn over the image with the active layer.
class CLayerOverlay {
public:
    virtual ~CLayerOverlay() = default;
    virtual void Draw(const pgpu::Direct2DContextPtr& context, const CEMLayerPtr& activeLayer) = 0;
};

// ---- drawing tools ---------------------------------------------------------------

// One stroke being drawn, with how it is composited on the layer.
class CDrawingInstruction {
public:
    virtual ~CDrawingInstruction() = default;
    // Composition of the stroke over the layer: opacity and blend mode.
    float opacity = 1.0f;
    int blendMode = 0;
};

class CDrawingTool {
public:
    virtual ~CDrawingTool() = default;
    // Kinds whose live stroke is composited even while the mask is edited.
    static constexpr int kMaskStrokeKindA = 25;
    static constexpr int kMaskStrokeKindB = 28;
    virtual int GetKind() const = 0;
    virtual int IsEditingMask() const = 0;
    // Renders the instruction's current stroke for the region (document
    // pixels at `scale`) into *stroke; *worked tells whether it did anything.
    virtual void RenderStroke(gfx::BitmapPtr* stroke, const pgpu::Direct2DContextPtr& context,
                              CDrawingInstruction* instruction, gfx::SizeU size, int* worked, const RECT& region,
                              float scale) = 0;
    // Draws the tool's preview over the image.
    virtual void DrawPreview(CDrawingInstruction* instruction, const pgpu::Direct2DContextPtr& context,
                             gfx::SizeU layerSize, const RECT& destination, double zoom, POINT origin) = 0;
};
