// CLayerView: the edit-mode image view. A child window that shows one image
// (the edited document's composite through its renderer, or a plain bitmap)
// at a zoom ratio with scroll offsets; a view pixel v shows image pixel i
// where v = numerator x i / denominator - scroll. It animates zoom changes,
// keeps the selection outline crawling, turns mouse gestures into
// selections, pans, drives the floating brush and gradient cursors, and
// paints through the graphics layer with colour management (the Direct2D
// path, layer_view_paint.cpp) or through device contexts (the GDI path,
// layer_view_gdi.cpp). The edit view derives from it and overrides its
// virtual operations; the view-tool layer engine (layer_engine.h) attaches
// its manager and controller to it. New selections are announced to the
// view's observers (EMSetNewSelection).
//
// Files: layer_view.cpp (state, zoom, scrolling, coordinates, timers,
// messages), layer_view_animation.cpp (animated zoom, navigator),
// layer_view_paint.cpp, layer_view_gdi.cpp, layer_view_input.cpp (mouse and
// keys), drawing_cursors.cpp (the view's side of the cursors).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/layerengine/selection/selection.h"
#include "common/layerengine/view/view_services.h"
#include "common/pimage/color/color_manager.h"
#include "common/pimage/filters/tone/gamma.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/layer_renderer.h"
#include "platform/gfx/fx/swap_chain.h"
#include "platform/ui/animation.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window.h"

using sys::BOOL;
using sys::LPARAM;
using sys::LRESULT;
using sys::UINT;
using sys::UINT_PTR;
using sys::WPARAM;

class wxDC;
namespace ui {
class DC;
}
class CLayerManager;
class CLayerController;
class ZoomLineCache;
class CGradientCursor;

// The view state the host exchanges with the view as a whole.
struct LayerViewState {
    std::int32_t lowColorOption8 = 1;
    std::int32_t lowColorOption16 = 1;
    double gamma = 1.0;
    // 1 plain, 3 rectangle marquee, 4 lasso, 5 move the selected content,
    // 6 move the selection outline, 8 ellipse marquee.
    std::int32_t mouseMode = 1;
    std::int32_t hideDrawingCursor = 0;
    std::int32_t reserved1 = 0;
    std::int32_t showSelectionOutline = 0;
    std::int32_t showSelection = 1;
    std::int32_t rubberBandVisible = 0;
    std::int32_t allowContentMove = 0;
    std::int32_t allowOutlineMove = 0;
    // 2 brush cursor, 3 linear gradient cursor, 4 radial gradient cursor.
    std::int32_t cursorKind = 0;
    std::int32_t reserved2 = 0;
    std::int32_t reserved3 = 3;
    std::int32_t brushCursorVisible = 0;
    std::int32_t reserved4 = 1;
    // Answer the set-cursor message without the default cursor.
    std::int32_t cursorHandled = 0;
    sys::COLORREF backgroundColor = 0;
    gdi::HBITMAP backgroundBitmap = nullptr;
    // Gradient handles as fractions of the image width and height.
    double gradientPointAX = 0.5, gradientPointAY = 0.25;
    double gradientPointBX = 0.5, gradientPointBY = 0.75;
    double gradientPointCX = 0.75, gradientPointCY = 0.5;
    double gradientPointDX = 0.25, gradientPointDY = 0.5;
    std::int32_t reserved5 = 0, reserved6 = 30;
    std::int64_t trailing = 1;
};

// The interactive render state the edit view fills and painting consumes.
struct LayerRenderState {
    RECT sourceRect{0, 0, 0, 0};  // the part of the document to render
    sys::SIZE renderSize{0, 0};
    std::int32_t fitMode = 1;  // 2: fit the document into the window, 10-pixel margin
    std::int32_t scaleAroundCentre = 0;
    std::int32_t keepZoomScale = 1;
    std::int32_t keepScrollY = 1;
    std::int32_t keepScrollX = 1;
    double extraScaleX = 1.0, extraScaleY = 1.0;
    double cachedZoom = 1.0;
    std::int32_t cachedZoomNumerator = 100, cachedZoomDenominator = 100;
    sys::SIZE documentSize{0, 0};
};
void ResetRenderStateRecord(LayerRenderState& state);

class CLayerView : public ui::Window, public CSubject {
public:
    // Timers.
    static constexpr UINT_PTR kOutlineTimer = 2;
    static constexpr UINT_PTR kAutoScrollTimer = 3;
    static constexpr UINT_PTR kCursorForegroundTimer = 4;
    static constexpr UINT_PTR kAccurateRepaintTimer = 5;
    static constexpr UINT_PTR kNavigatorTimer = 6;
    static constexpr UINT_PTR kRefreshTimer = 7;
    // Messages.
    static constexpr UINT kMsgButtonsReleased = 0x80BF;
    static constexpr UINT kMsgRecentre = 0x80C0;
    static constexpr UINT kMsgZoomStep = 0x04BE;           // to the parent after each animated step
    static constexpr UINT kMsgHostMayShowNavigator = 0x0426;
    static constexpr UINT kMsgHostCreateNavigator = 0x1D47;
    static constexpr UINT kMsgHostNavigatorNotice = 0x0429;
    static constexpr UINT kMsgHostOutlineSwitched = 0x1D49;
    static constexpr UINT kMsgNavigatorShow = 0x0425;
    static constexpr UINT kMsgNavigatorScroll = 0x0418;
    static constexpr UINT kMsgNavigatorMaxScroll = 0x0419;
    static constexpr UINT kMsgContentMoveStart = 0x8094;
    static constexpr UINT kMsgContentMoveStep = 0x8093;
    static constexpr UINT kMsgContentMoveEnd = 0x8095;
    static constexpr int kNoPoint = 32767;
    // Mouse modes.
    enum MouseMode {
        kModePlain = 1,
        kModeRectangle = 3,
        kModeLasso = 4,
        kModeMoveContent = 5,
        kModeMoveOutline = 6,
        kModeEllipse = 8,
    };

    CLayerView();
    ~CLayerView() override;

    // Creates the child window (client edge, double clicks, arrow cursor).
    bool Create(ui::Window* parent, UINT id, const RECT& rect);

    // ---- image and state ----
    CDIBPtr GetDisplaySourceImage() const;
    CDIBPtr GetImage() const { return m_image; }
    void SetImage(const CDIBPtr& image, int invalidate, int createSelection);
    void GetViewState(LayerViewState& out) const { out = m_state; }
    void SetViewState(const LayerViewState& state);
    const LayerViewState& ViewState() const { return m_state; }
    void ResetRenderState();
    LayerRenderState& RenderState() { return m_renderState; }
    int GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(int mode) { m_renderMode = mode; }
    void SetRenderer(std::shared_ptr<CEMLayerRenderer> renderer);
    const std::shared_ptr<CEMLayerRenderer>& GetRenderer() const { return m_renderer; }
    void SetLayerManager(CLayerManager* manager) { m_layerManager = manager; }
    CLayerManager* GetLayerManager() const { return m_layerManager; }
    void SetLayerController(CLayerController* controller) { m_layerController = controller; }
    CLayerController* GetLayerController() const { return m_layerController; }
    void SetControllerInputEnabled(int on) { m_controllerInputEnabled = on; }
    // The tool keeps its own life; the instruction becomes the view's.
    void SetDrawingTool(CDrawingTool* tool, std::unique_ptr<CDrawingInstruction> instruction);
    int SetColorManager(const ColorManagerPtr& manager);
    int SetProofColorManager(const ColorManagerPtr& manager);
    // When set, the manager of the monitor holding the window replaces the
    // one given with SetColorManager.
    void SetMultiMonitorColorManager(std::shared_ptr<CMultiMonitorColorManager> managers) {
        m_multiMonitor = std::move(managers);
    }
    void SetSelection(const std::shared_ptr<CSelection>& selection);
    void AssignSelection(const std::shared_ptr<CSelection>& selection) { m_selection = selection; }
    const std::shared_ptr<CSelection>& GetSelection() const { return m_selection; }
    const std::shared_ptr<CSelection>& GetPendingSelection() const { return m_pendingSelection; }
    void SetSelectionMode(int mode) { m_selectionCombineMode = mode; }
    void SetSelectionOutlineVisible(int on);
    bool IsSelectionOutlineShown() const;
    void DropBlurredSelectionMask() { m_blurredSelectionMask.reset(); }
    void SetShowSelection(int on) { m_state.showSelection = on; }
    int GetShowSelection() const { return m_state.showSelection; }
    void SetTransformRect(const RECT* rect, int showHandles);
    const RECT& GetTransformRect() const { return m_transformRect; }
    void SetOverlayStyle(int index, int style);
    void SetOverlayColor(int index, sys::COLORREF colour, int opacityPercent);
    void SetHighQualityZoomOut(int on);
    void SetSelectionFeather(int feather);
    void SetRendererSwitch(int on);
    void SetViewName(const std::string& name) { m_viewName = name; }
    void SetGuidelineManager(std::shared_ptr<CGuidelineManager> manager) { m_guidelines = std::move(manager); }
    void SetGridOverlay(CFilterGrid* grid) { m_grid = grid; }
    void SetLayerOverlay(CLayerOverlay* overlay) { m_layerOverlay = overlay; }
    void SetNavigatorWindow(ui::HWND navigator) { m_navigatorWindow = navigator; }
    void SetHostWindow(ui::HWND host) { m_hostWindow = host; }
    void SetNavigatorEnabled(int on) { m_navigatorEnabled = on; }
    void SetDirect2DPainting(int on) { m_direct2DPainting = on; }
    int IsDirect2DPainting() const { return m_direct2DPainting; }
    void SetPaintingEnabled(int on) { m_paintingEnabled = on; }
    void SetAllowZoomAnimation(int on) { m_allowZoomAnimation = on; }
    void SetDrawCheckerboard(int on) { m_drawCheckerboard = on; }
    void SetGreyscaleDisplay(int on) { m_greyscaleDisplay = on; }
    void SetPostMoveMessages(int on) { m_postMoveMessages = on; }
    void SetZoomCacheAllowed(int on) { m_zoomCacheAllowed = on; }
    void SetRenderSingleImage(int on) { m_renderSingleImage = on; }
    void SetCheckBottomLayerImage(int on) { m_checkBottomLayerImage = on; }
    void SetRegionRenderSwitch(std::uint8_t now, std::uint8_t next) {
        m_regionRenderSwitch = now;
        m_regionRenderSwitchNext = next;
    }
    void SetImageFeedbackRect(const RECT& rect) { m_feedbackRect = rect; }
    void SetBrushCursorScale(double scale) { m_brushCursorScale = scale; }
    void SetCursorShowsImage(int on) { m_cursorShowsImage = on; }

    // ---- zoom, scrolling and coordinates ----
    double GetZoomFactor() const;
    void GetZoomRatio(int& numerator, int& denominator) const {
        numerator = m_zoomNumerator;
        denominator = m_zoomDenominator;
    }
    void SetZoom(int numerator, int denominator);
    // A zoom that keeps the image pixel under a view point (the mouse) in
    // place, animated as SetZoom would be (the scroll moves with the zoom).
    void ZoomAt(int numerator, int denominator, POINT viewPoint);
    virtual void ScrollBy(int dx, int dy);
    void ScrollToCentre(const POINT* imagePoint, int invalidate);
    void RecalcScroll();
    void CentreImage();
    void RecentreOnVisibleArea();
    POINT GetScrollPosition() const { return POINT{m_scrollX, m_scrollY}; }
    void GetScrollLimits(RECT* limits) const { *limits = RECT{m_minScrollX, m_minScrollY, m_maxScrollX, m_maxScrollY}; }
    POINT ViewToImage(POINT p) const;
    POINT ImageToView(POINT p) const;
    gfx::Point2F ViewToImageF(gfx::Point2F p) const;
    gfx::Point2F ImageToViewF(gfx::Point2F p) const;
    RECT ViewRectToImage(const RECT& r) const;
    RECT ImageRectToView(const RECT& r) const;
    void GetVisibleImageRect(RECT& r) const;
    bool IsImageClipped() const;
    void InvalidateImageRect(const RECT& imageRect, int erase);
    void InvalidateImageRectInflated(const RECT& imageRect, int erase);
    void InvalidateTransformRect(int erase);

    // ---- timers ----
    void StartOutlineTimer();
    void KillOutlineTimer();
    void ScheduleRefresh();
    void ScheduleAccurateRepaint();
    void CancelAccurateRepaint();

    // ---- graphics resources ----
    bool EnsureDeviceContext();
    void ReleaseDeviceResources();
    int AddDeviceResourceOwner(std::function<void(void*)> callback, void* owner);
    void RemoveDeviceResourceOwner(void* owner);
    const pgpu::Direct2DContextPtr& GetContextWrapper() const { return m_context; }
    int GuidelineHitTest(POINT p) const;

    // ---- animated zoom and navigator (layer_view_animation.cpp) ----
    void AnimateZoom(int numerator, int denominator, POINT scroll);
    void StopZoomAnimation();
    bool IsAnimating() const;
    void ApplyAnimationStep();
    void UpdateNavigator(int onlyNotify);
    // The manager's status change (busy / idle).
    void OnManagerStatusChanged(ui::AnimationStatus newStatus, ui::AnimationStatus previous);
    ui::AnimationManager* GetAnimationManager() const { return m_animationManager.get(); }
    double GetAnimationTime() const;

    // ---- painting (layer_view_paint.cpp, layer_view_gdi.cpp) ----
    int PaintLayers(const RECT& update);
    void PaintDirect2D();
    int ApplyColorManagementD2D(const gfx::ImagePtr& image, gfx::Point2F targetOffset, const gfx::RectF* source,
                                CColorManager& manager);
    int DrawColorManagedByDIB(const gfx::ImagePtr& image, const gfx::RectF& destination, const gfx::RectF* source,
                              CColorManager& manager);
    int DrawMaskOutline(const gfx::BitmapPtr& mask, const gfx::RectF& destination, POINT offset, int numerator,
                        int denominator, int styleIndex, float renderScale);
    int DrawToolStroke(const LayerRenderState& region, bool clipToSelection, const gfx::BitmapPtr& selectionMask,
                       float scale);
    void DrawTransformRectD2D();
    int DrawImageGDI(const CDIBPtr& dib, const RECT& paint, ui::DC& dc, RECT* drawn);
    int DrawImageGDIAt(const CDIBPtr& dib, const RECT& paint, ui::DC& dc, RECT* drawn, POINT scroll, int numerator,
                       int denominator);
    int CreateZoomCache(const RECT& client, double zoom, const RECT& paint);
    void FillBackgroundGDI(ui::DC& dc, const RECT& rect);
    void DrawSelectionFeedbackGDI(POINT start, POINT end);
    void DrawTransformRectGDI(ui::DC& dc);
    void UpdateDisplayPalette();
    const CGammaTable& GetGammaTable() const { return m_gammaTable; }
    int GetFrameCount() const { return m_frameCount; }
    // How many composites the paints asked the renderer for, and how many
    // paints were handled, since the view was made.
    std::uint64_t GetCompositeRequestCount() const { return m_compositeRequests; }

    // ---- input (layer_view_input.cpp) ----
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(ui::DC* dc);
    virtual BOOL OnSetCursor(ui::Window* window, UINT hitTest, UINT message);
    virtual int IsInstantZoomRequired() { return 0; }
    virtual void OnZoomChanged() {}
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void EndRubberBand();
    void EndCapture();
    int HitTestTransformHandle(POINT viewPoint) const;
    static RECT GetHandleRect(const RECT& rect, int index);
    int GetMouseMode() const { return m_state.mouseMode; }
    bool IsDragging() const { return m_dragging != 0; }
    bool IsPanning() const { return m_panning != 0; }
    bool IsLassoActive() const { return m_lassoActive != 0; }
    POINT GetMoveOffset() const { return m_moveOffset; }
    RECT GetRubberBand() const { return m_rubberBand; }
    POINT GetRubberBandStart() const { return m_rubberBandStart; }
    POINT GetRubberBandEnd() const { return m_rubberBandEnd; }
    // The cursor shape last set on the window (a wxStockCursor number).
    int GetShownCursor() const { return m_shownCursor; }

    // ---- drawing cursors (drawing_cursors.cpp) ----
    void UpdateDrawingCursor(int show, const int* size, const int* inner, const POINT* source, const POINT* target);
    void UpdateBrushCursor(const int* size, const int* inner, const POINT* source, const POINT* target);
    void SetBrushCursorSize(int size, int inner, const POINT* source, const POINT* target);
    void HideDrawingCursor(int destroy);
    void HideGradientCursor(int destroy);
    bool IsDrawingCursorVisible() const;
    bool IsCursorOverView();
    bool IsViewForeground();
    static void SetCursorSuppressed(int value);
    static int IsCursorSuppressed();
    int HitTestGradientHandle();
    void PositionDrawingCursor();
    static void SetCursorPreviewImage(class CDrawingCursor* cursor, const CDIBPtr& image);
    CDIBPtr GetCursorSourceImage(CEMMultiLayerManager* document, const RECT& rect);
    // The gradient handles A to D in view pixels.
    std::vector<POINT> GradientPointsInView() const;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void SetWindowCursor(int stockCursor);
    void Capture();
    void ReleaseCaptureIfHeld();
    bool HasMouseCapture() const;
    void RedrawNow();
    void InvalidateClient(bool erase);
    void InvalidateRect(const RECT& rect, bool erase);
    RECT ClientRect() const;
    // Limits of the current zoom and image (no clamping of the offsets).
    void ComputeScrollLimits();
    int ClampScrollX(int x) const;
    int ClampScrollY(int y) const;
    POINT ClientCentreImagePoint() const;
    // Whether a change of zoom lands at once rather than animated.
    bool IsZoomImmediate();
    void DropZoomCache();
    // The colour manager of the monitor holding the window (or the one set).
    ColorManagerPtr ManagerForWindow(const ColorManagerPtr& given) const;
    // The combine mode of a new selection for these mouse flags.
    int CombineModeOf(UINT flags) const;
    POINT SnapPoint(POINT p) const;
    bool ModifierHeld() const;

    // input pieces
    void BeginLasso(UINT flags, POINT point);
    void ContinueLasso(UINT flags, POINT point);
    void EndLasso(UINT flags, POINT point);
    void MoveSelectionDrag(UINT flags, POINT point);
    void EndMoveSelection(UINT flags, POINT point);
    void EndMarquee(UINT flags, POINT point);
    void AutoScrollStep();
    void AnnounceSelection(int mode);
    void UpdateContentOffsetFromCursor(POINT cursor);

    // painting pieces
    bool EnsureBrushes();
    gfx::ImagePtr BuildImageChain(const gfx::BitmapPtr& rendered, float renderScale, float scale, bool zoomedOut);
    void Present(const gfx::Bitmap& backBuffer, const std::vector<sys::RECT>& dirty);
    void PaintGDI();

    // ---- fields ----
    std::shared_ptr<CEMLayerRenderer> m_renderer;
    std::shared_ptr<CGuidelineManager> m_guidelines;
    CDIBPtr m_image;
    int m_minScrollX = 0, m_minScrollY = 0, m_maxScrollX = 0, m_maxScrollY = 0;
    RECT m_transformRect{0, 0, 0, 0};
    int m_showHandles = 0;
    int m_zoomNumerator = 1, m_zoomDenominator = 1;
    int m_lastBrushSize = -1;
    std::vector<std::uint8_t> m_lineBuffer;
    CLayerManager* m_layerManager = nullptr;
    CLayerController* m_layerController = nullptr;
    POINT m_lastPanPoint{0, 0};
    int m_panning = 0;
    int m_buttonsReleased = 1;
    int m_controllerInputEnabled = 1;
    int m_scrollX = 0, m_scrollY = 0;
    UINT m_lastMoveFlags = 0;
    POINT m_lastMovePoint{kNoPoint, kNoPoint};
    std::string m_viewName;
    std::unique_ptr<ZoomLineCache> m_zoomCache;
    double m_zoomCacheFactor = 0;
    POINT m_zoomCacheScroll{0, 0};
    int m_cursorFollows = 1;
    int m_imageWidth = 0, m_imageHeight = 0;
    int m_highQualityZoomOut = 0;
    int m_paintingEnabled = 1;
    ColorManagerPtr m_monitorColorManager;
    ColorManagerPtr m_proofColorManager;
    std::shared_ptr<CMultiMonitorColorManager> m_multiMonitor;
    LayerViewState m_state;
    POINT m_moveOffsetAtStart{0, 0}, m_moveOffset{0, 0}, m_previousMoveOffset{0, 0};
    int m_postMoveMessages = 0;
    gdi::HPALETTE m_displayPalette = nullptr;
    CGammaTable m_gammaTable;
    RECT m_rubberBand{0, 0, 0, 0};
    int m_zoomCacheAllowed = 1;
    int m_lastMonitor = -1;
    pgpu::Direct2DContextPtr m_context;
    gfx::SwapChainPtr m_swapChain;
    LayerRenderState m_renderState;
    CDrawingTool* m_drawingTool = nullptr;
    std::unique_ptr<CDrawingInstruction> m_instruction;
    POINT m_rubberBandEnd{kNoPoint, kNoPoint}, m_rubberBandStart{kNoPoint, kNoPoint};
    CFilterGrid* m_grid = nullptr;
    CLayerOverlay* m_layerOverlay = nullptr;
    int m_renderMode = 1;
    int m_outlineStyle[2] = {0, 1};
    gfx::ColorF m_overlayColor[2] = {{1.0f, 0, 0, 0.75f}, {1.0f, 0, 0, 0.75f}};
    int m_direct2DPainting = 0;
    int m_restoreRenderMode = 1;
    int m_panPreviewMode = 0;
    std::unordered_map<void*, std::function<void(void*)>> m_resourceOwners;
    int m_accurateRepaint = 0;
    std::shared_ptr<CSelection> m_selection, m_pendingSelection;
    int m_lassoActive = 0, m_rubberBandFeedback = 0;
    RECT m_feedbackRect{0, 0, 0, 0};
    POINT m_currentMousePoint{kNoPoint, kNoPoint}, m_previousMousePoint{kNoPoint, kNoPoint};
    int m_anchor[4] = {0, 0, 0, 0};
    int m_moveAnchored = 0;
    UINT_PTR m_autoScrollTimer = 0, m_outlineTimer = 0;
    int m_dragging = 0;
    double m_brushCursorScale = 1.0;
    int m_selectionCombineMode = 0;
    int m_savedMouseMode = -1;
    ui::HWND m_navigatorWindow = nullptr, m_hostWindow = nullptr;
    int m_navigatorEnabled = 1, m_greyscaleDisplay = 0, m_selectionFeather = 0;
    gfx::BitmapPtr m_targetBitmap, m_blurredSelectionMask;
    std::shared_ptr<gfx::ImageBrush> m_checkerBrush, m_patternBrush;
    float m_outlinePhase = 0;
    std::unique_ptr<ui::AnimationManager> m_animationManager;
    std::unique_ptr<ui::AnimationTimer> m_animationTimer;
    ui::AnimationVariablePtr m_zoomVariable, m_scrollXVariable, m_scrollYVariable;
    int m_frameCount = 0;
    double m_targetZoom = 1.0;
    int m_targetScrollX = 0, m_targetScrollY = 0;
    int m_animationCallbackArmed = 1, m_allowZoomAnimation = 1, m_layerOverlayLatch = 1;
    int m_drawCheckerboard = 1, m_accurateRepaintPending = 0, m_accurateRepaintAllowed = 1;
    int m_renderSingleImage = 0, m_checkBottomLayerImage = 0, m_cursorShowsImage = 0;
    std::uint8_t m_regionRenderSwitch = 0, m_regionRenderSwitchNext = 0;

    // The device context of the paint in progress (presents go there), and
    // the paint's origin (the view pixel at document pixel 0, negated).
    wxDC* m_paintDC = nullptr;
    POINT m_paintOrigin{0, 0};
    int m_shownCursor = 0;
    std::uint64_t m_compositeRequests = 0;
};
