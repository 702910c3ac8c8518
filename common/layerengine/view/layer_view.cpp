#include "common/layerengine/view/layer_view.h"

#include <wx/dc.h>
#include <wx/display.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

#include "common/layerengine/view/drawing_cursors.h"
#include "common/layerengine/view/zoom_line_cache.h"
#include "common/pimage/bitmap/dib_quantize.h"
#include "common/pimage/gpu/window_target.h"
#include "platform/ui/dc.h"
#include "platform/ui/display.h"

namespace {

constexpr std::size_t kLineBufferBytes = 12288;

// x / y rounded toward zero for the integer coordinate rules.
long long ScaleDown(long long v, int num, int den) { return num ? v * den / num : 0; }

}  // namespace

void ResetRenderStateRecord(LayerRenderState& state) { state = LayerRenderState{}; }

CLayerView::CLayerView() : m_lineBuffer(kLineBufferBytes), m_resourceOwners(8) {
    m_resourceOwners.max_load_factor(1.0f);
    m_gammaTable.SetGamma(1.0);
    // The animation objects; later ones only when the earlier ones exist.
    m_animationManager = std::make_unique<ui::AnimationManager>();
    if (m_animationManager) m_animationTimer = std::make_unique<ui::AnimationTimer>();
}

CLayerView::~CLayerView() {
    m_animationCallbackArmed = 0;
    StopZoomAnimation();
    ReleaseDeviceResources();
    HideDrawingCursor(1);
    HideGradientCursor(1);
    if (m_displayPalette) gdi::DeleteObject(m_displayPalette);
    m_displayPalette = nullptr;
    if (m_animationTimer) m_animationTimer->SetTimerUpdateHandler(nullptr, ui::IdleBehavior::Disable);
    DestroyWindow();
}

bool CLayerView::Create(ui::Window* parent, UINT id, const RECT& rect) {
    if (!CreateChild(parent, id, rect, ui::WS_CHILD | ui::WS_VISIBLE)) return false;
    SetWindowCursor(wxCURSOR_ARROW);
    return true;
}

// ---- image and state ----------------------------------------------------------------

CDIBPtr CLayerView::GetDisplaySourceImage() const {
    if (m_renderer && m_renderer->GetDocument()) {
        if (CEMLayerPtr bottom = m_renderer->GetDocument()->GetLayer(0); bottom && bottom->GetHighBitDepthDisplay() == 0)
            return bottom->GetImage();
    }
    return m_image;
}

void CLayerView::SetImage(const CDIBPtr& image, int invalidate, int createSelection) {
    const int width = image ? image->GetWidth() : 0, height = image ? image->GetHeight() : 0;
    const RECT client = ClientRect();
    if (m_image && image && width != m_imageWidth && height != m_imageHeight && m_imageWidth > 0 && m_imageHeight > 0) {
        // Keep the relative position of the point under the client centre.
        const POINT c = ClientCentreImagePoint();
        const int nx = sys::MulDiv(c.x, width, m_imageWidth), ny = sys::MulDiv(c.y, height, m_imageHeight);
        m_scrollX = sys::MulDiv(nx, m_zoomNumerator, m_zoomDenominator) - client.right / 2;
        m_scrollY = sys::MulDiv(ny, m_zoomNumerator, m_zoomDenominator) - client.bottom / 2;
    }
    m_image = image;
    m_imageWidth = width;
    m_imageHeight = height;
    UpdateDisplayPalette();
    if (GetWx()) {
        if (invalidate) InvalidateClient(true);
        PostMessage(kMsgRecentre);
    }
    if (createSelection && image && !m_selection && IsEditModeActive()) {
        auto whole = std::make_shared<CSelection>(width, height);
        whole->SelectAll();
        SetSelection(whole);
    }
    RecalcScroll();
    if (m_state.cursorKind == 2) UpdateBrushCursor(nullptr, nullptr, nullptr, nullptr);
}

void CLayerView::SetViewState(const LayerViewState& state) {
    const int depth = ui::GetDisplayBitDepth();
    bool repaint = false;
    if (state.lowColorOption8 != m_state.lowColorOption8 && depth == 8) repaint = true;
    if (state.lowColorOption16 != m_state.lowColorOption16 && depth == 16) repaint = true;
    if (state.gamma != m_state.gamma) {
        m_gammaTable.SetGamma(state.gamma);
        m_state.gamma = state.gamma;
        UpdateDisplayPalette();
        DropZoomCache();
        repaint = true;
    }
    if (state.showSelectionOutline != m_state.showSelectionOutline) {
        if (state.showSelectionOutline) StartOutlineTimer();
        if (m_hostWindow)
            ui::SendMessage(m_hostWindow, kMsgHostOutlineSwitched, static_cast<WPARAM>(state.showSelectionOutline), 0);
    }
    if (state.mouseMode != m_state.mouseMode) EndRubberBand();
    if (state.cursorKind != 3 && state.cursorKind != 4) HideGradientCursor(1);
    m_state = state;
    if (repaint && GetWx()) InvalidateClient(true);
}

void CLayerView::ResetRenderState() {
    const sys::SIZE doc = m_renderer ? m_renderer->GetDocumentSize() : sys::SIZE{m_imageWidth, m_imageHeight};
    m_renderState = LayerRenderState{};
    m_renderState.sourceRect = RECT{0, 0, doc.cx, doc.cy};
    m_renderState.renderSize = doc;
    m_renderState.documentSize = doc;
    m_renderState.cachedZoomNumerator = m_zoomNumerator;
    m_renderState.cachedZoomDenominator = m_zoomDenominator;
    m_renderState.fitMode = 0;
    m_renderState.keepZoomScale = 0;
    m_renderState.keepScrollX = 0;
    m_renderState.keepScrollY = 0;
    m_renderState.scaleAroundCentre = 0;
    m_renderState.extraScaleX = 0;
    m_renderState.extraScaleY = 0;
    m_renderState.cachedZoom = 0;
    m_renderMode = 1;
}

void CLayerView::SetRenderer(std::shared_ptr<CEMLayerRenderer> renderer) { m_renderer = std::move(renderer); }

void CLayerView::SetDrawingTool(CDrawingTool* tool, std::unique_ptr<CDrawingInstruction> instruction) {
    m_drawingTool = tool;
    m_instruction = std::move(instruction);
}

int CLayerView::SetColorManager(const ColorManagerPtr& manager) {
    if (manager.get() != m_monitorColorManager.get()) m_monitorColorManager = manager;
    return 1;
}

int CLayerView::SetProofColorManager(const ColorManagerPtr& manager) {
    if (manager.get() != m_proofColorManager.get()) m_proofColorManager = manager;
    return 1;
}

void CLayerView::SetSelection(const std::shared_ptr<CSelection>& selection) {
    m_selection = selection;
    if (!m_selection) return;
    if (m_selection->IsSelectionEmpty())
        KillOutlineTimer();
    else
        StartOutlineTimer();
}

void CLayerView::SetSelectionOutlineVisible(int on) {
    if (on && !m_state.showSelectionOutline) StartOutlineTimer();
    m_state.showSelectionOutline = on;
}

bool CLayerView::IsSelectionOutlineShown() const {
    return m_state.showSelectionOutline && m_selection &&
           (!m_selection->IsSelectionEmpty() || m_selection->m_outlineFlag);
}

void CLayerView::SetTransformRect(const RECT* rect, int showHandles) {
    m_transformRect = rect ? *rect : RECT{0, 0, 0, 0};
    m_showHandles = showHandles;
}

void CLayerView::SetOverlayStyle(int index, int style) {
    if (index == 0 || index == 1) m_outlineStyle[index] = style;
}

void CLayerView::SetOverlayColor(int index, sys::COLORREF colour, int opacityPercent) {
    if (index != 0 && index != 1) return;
    m_overlayColor[index] = gfx::ColorF{(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                                        ((colour >> 16) & 0xFF) / 255.0f, opacityPercent * 0.01f};
}

void CLayerView::SetHighQualityZoomOut(int on) {
    m_highQualityZoomOut = on;
    DropZoomCache();
}

void CLayerView::SetSelectionFeather(int feather) {
    if (feather != m_selectionFeather) DropBlurredSelectionMask();
    m_selectionFeather = feather;
}

void CLayerView::SetRendererSwitch(int on) {
    if (m_renderer) m_renderer->SetSwitch(CEMLayerRenderer::kFullResolutionPixels, on);
}

// ---- zoom, scrolling, coordinates -------------------------------------------------

double CLayerView::GetZoomFactor() const {
    return m_zoomDenominator ? static_cast<double>(m_zoomNumerator) / m_zoomDenominator : 0.0;
}

RECT CLayerView::ClientRect() const {
    RECT r{0, 0, 0, 0};
    GetClientRect(&r);
    return r;
}

void CLayerView::ComputeScrollLimits() {
    const RECT c = ClientRect();
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    const int sw = m_image && m_zoomDenominator ? sys::MulDiv(m_imageWidth, m_zoomNumerator, m_zoomDenominator) : 0;
    const int sh = m_image && m_zoomDenominator ? sys::MulDiv(m_imageHeight, m_zoomNumerator, m_zoomDenominator) : 0;
    if (sw < cw) {
        m_minScrollX = m_maxScrollX = -((cw - sw) / 2);
    } else {
        m_minScrollX = 0;
        m_maxScrollX = sw - cw;
    }
    if (sh < ch) {
        m_minScrollY = m_maxScrollY = -((ch - sh) / 2);
    } else {
        m_minScrollY = 0;
        m_maxScrollY = sh - ch;
    }
}

int CLayerView::ClampScrollX(int x) const { return std::max(m_minScrollX, std::min(m_maxScrollX, x)); }
int CLayerView::ClampScrollY(int y) const { return std::max(m_minScrollY, std::min(m_maxScrollY, y)); }

POINT CLayerView::ClientCentreImagePoint() const {
    const RECT c = ClientRect();
    if (!m_zoomNumerator) return POINT{0, 0};
    return POINT{sys::MulDiv(c.right / 2 + m_scrollX, m_zoomDenominator, m_zoomNumerator),
                 sys::MulDiv(c.bottom / 2 + m_scrollY, m_zoomDenominator, m_zoomNumerator)};
}

void CLayerView::DropZoomCache() { m_zoomCache.reset(); }

void CLayerView::ScrollToCentre(const POINT* imagePoint, int invalidate) {
    DropZoomCache();
    ComputeScrollLimits();
    const POINT p = imagePoint ? *imagePoint : POINT{0, 0};
    const RECT c = ClientRect();
    const int oldX = m_scrollX, oldY = m_scrollY;
    m_scrollX = ClampScrollX(sys::MulDiv(p.x, m_zoomNumerator, m_zoomDenominator) - c.right / 2);
    m_scrollY = ClampScrollY(sys::MulDiv(p.y, m_zoomNumerator, m_zoomDenominator) - c.bottom / 2);
    if (invalidate && (oldX != m_scrollX || oldY != m_scrollY) && GetWx()) InvalidateClient(false);
}

void CLayerView::RecalcScroll() {
    if (!m_image) return;
    RecentreOnVisibleArea();
}

void CLayerView::RecentreOnVisibleArea() {
    if (!m_image || !m_zoomNumerator) return;
    const RECT c = ClientRect();
    const int sw = sys::MulDiv(m_imageWidth, m_zoomNumerator, m_zoomDenominator);
    const int sh = sys::MulDiv(m_imageHeight, m_zoomNumerator, m_zoomDenominator);
    const int vw = std::min<int>(c.right, sw), vh = std::min<int>(c.bottom, sh);
    const POINT p{sys::MulDiv(vw / 2 + m_scrollX, m_zoomDenominator, m_zoomNumerator),
                  sys::MulDiv(vh / 2 + m_scrollY, m_zoomDenominator, m_zoomNumerator)};
    ScrollToCentre(&p, 1);
}

void CLayerView::CentreImage() {
    const POINT p{m_imageWidth / 2, m_imageHeight / 2};
    ScrollToCentre(&p, 0);
}

void CLayerView::ScrollBy(int dx, int dy) {
    const int savedOutline = m_state.showSelectionOutline;
    m_state.showSelectionOutline = 0;
    ComputeScrollLimits();
    const int nx = ClampScrollX(m_scrollX + dx), ny = ClampScrollY(m_scrollY + dy);
    const int mx = nx - m_scrollX, my = ny - m_scrollY;
    DropZoomCache();
    const bool feedback = m_rubberBandFeedback != 0;
    if (feedback) {
        DrawSelectionFeedbackGDI(m_rubberBandStart, m_rubberBandEnd);  // erase
        if (m_anchor[0] || m_anchor[1]) {
            m_rubberBandEnd.x -= mx, m_rubberBandEnd.y -= my;
        } else if (m_anchor[2] || m_anchor[3] || !m_moveAnchored) {
            m_rubberBandStart.x -= mx, m_rubberBandStart.y -= my;
        }
    }
    const int renderModeBefore = m_renderMode;
    m_scrollX = nx;
    m_scrollY = ny;
    if (m_direct2DPainting) {
        if (m_renderMode == 2 && !m_panPreviewMode && (mx || my)) m_renderMode = 1;
        if (GetWx()) RedrawNow();
    } else if ((mx || my) && GetWx()) {
        // The image's area in the client, centred and bounded by it.
        const RECT c = ClientRect();
        const int sw = sys::MulDiv(m_imageWidth, m_zoomNumerator, m_zoomDenominator);
        const int sh = sys::MulDiv(m_imageHeight, m_zoomNumerator, m_zoomDenominator);
        RECT clip{std::max<int>(0, -m_scrollX), std::max<int>(0, -m_scrollY), 0, 0};
        clip.right = std::min<int>(c.right, clip.left + sw);
        clip.bottom = std::min<int>(c.bottom, clip.top + sh);
        const wxRect area(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        GetWx()->ScrollWindow(-mx, -my, &area);
    }
    if (m_restoreRenderMode) m_renderMode = renderModeBefore;
    if (feedback) DrawSelectionFeedbackGDI(m_rubberBandStart, m_rubberBandEnd);
    m_state.showSelectionOutline = savedOutline;
    UpdateNavigator(0);
}

bool CLayerView::IsZoomImmediate() {
    if (IsInstantZoomRequired() || !m_allowZoomAnimation || !m_direct2DPainting || !m_renderer) return true;
    return !m_renderer->HasActiveLayerTarget() ||
           (m_renderer->GetDocument() && m_renderer->GetDocument()->GetLayerCount() > 1);
}

void CLayerView::ZoomAt(int numerator, int denominator, POINT viewPoint) {
    if (numerator < 1 || denominator < 1) return;
    if (numerator == m_zoomNumerator && denominator == m_zoomDenominator) return;
    // The image point under the view point, in exact fractions.
    const double ix = (static_cast<double>(m_scrollX) + viewPoint.x) * m_zoomDenominator / m_zoomNumerator;
    const double iy = (static_cast<double>(m_scrollY) + viewPoint.y) * m_zoomDenominator / m_zoomNumerator;
    const POINT scroll{static_cast<int>(std::floor(ix * numerator / denominator - viewPoint.x + 0.5)),
                       static_cast<int>(std::floor(iy * numerator / denominator - viewPoint.y + 0.5))};
    if (IsZoomImmediate()) {
        m_zoomNumerator = numerator;
        m_zoomDenominator = denominator;
        DropZoomCache();
        ComputeScrollLimits();
        m_scrollX = ClampScrollX(scroll.x);
        m_scrollY = ClampScrollY(scroll.y);
        if (GetWx()) InvalidateClient(false);
        if (m_state.cursorKind == 2) UpdateBrushCursor(nullptr, nullptr, nullptr, nullptr);
    } else {
        AnimateZoom(numerator, denominator, scroll);
    }
    UpdateNavigator(0);
}

void CLayerView::SetZoom(int numerator, int denominator) {
    if (numerator == m_zoomNumerator && denominator == m_zoomDenominator) return;
    if (IsZoomImmediate()) {
        if (m_image) {
            const POINT centre = ClientCentreImagePoint();
            m_zoomNumerator = numerator;
            m_zoomDenominator = denominator;
            ScrollToCentre(&centre, 1);
        } else {
            m_zoomNumerator = numerator;
            m_zoomDenominator = denominator;
            ScrollToCentre(nullptr, 0);
        }
        if (GetWx()) InvalidateClient(false);
        if (m_state.cursorKind == 2) UpdateBrushCursor(nullptr, nullptr, nullptr, nullptr);
    } else {
        AnimateZoom(numerator, denominator, POINT{m_scrollX, m_scrollY});
    }
    UpdateNavigator(0);
}

POINT CLayerView::ViewToImage(POINT p) const {
    if (!m_zoomNumerator) return POINT{0, 0};
    return POINT{static_cast<int>(ScaleDown(static_cast<long long>(m_scrollX) + p.x, m_zoomNumerator, m_zoomDenominator)),
                 static_cast<int>(ScaleDown(static_cast<long long>(m_scrollY) + p.y, m_zoomNumerator, m_zoomDenominator))};
}

POINT CLayerView::ImageToView(POINT p) const {
    if (!m_zoomDenominator) return POINT{0, 0};
    return POINT{static_cast<int>(static_cast<long long>(m_zoomNumerator) * p.x / m_zoomDenominator - m_scrollX),
                 static_cast<int>(static_cast<long long>(m_zoomNumerator) * p.y / m_zoomDenominator - m_scrollY)};
}

gfx::Point2F CLayerView::ViewToImageF(gfx::Point2F p) const {
    if (!m_zoomNumerator) return gfx::Point2F{0, 0};
    const float f = static_cast<float>(m_zoomDenominator) / static_cast<float>(m_zoomNumerator);
    return gfx::Point2F{(m_scrollX + p.x) * f, (m_scrollY + p.y) * f};
}

gfx::Point2F CLayerView::ImageToViewF(gfx::Point2F p) const {
    if (!m_zoomDenominator) return gfx::Point2F{0, 0};
    const float f = static_cast<float>(m_zoomNumerator) / static_cast<float>(m_zoomDenominator);
    return gfx::Point2F{f * p.x - m_scrollX, f * p.y - m_scrollY};
}

RECT CLayerView::ViewRectToImage(const RECT& r) const {
    if (!m_zoomNumerator) return RECT{0, 0, 0, 0};
    const POINT a = ViewToImage(POINT{r.left, r.top}), b = ViewToImage(POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

RECT CLayerView::ImageRectToView(const RECT& r) const {
    const POINT a = ImageToView(POINT{r.left, r.top}), b = ImageToView(POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

void CLayerView::GetVisibleImageRect(RECT& r) const {
    if (!m_image) return;
    const RECT v = ViewRectToImage(ClientRect());
    auto cx = [&](int x) { return std::clamp(x, 0, std::max(0, m_imageWidth - 1)); };
    auto cy = [&](int y) { return std::clamp(y, 0, std::max(0, m_imageHeight - 1)); };
    r = RECT{cx(v.left), cy(v.top), cx(v.right), cy(v.bottom)};
}

bool CLayerView::IsImageClipped() const { return m_minScrollX < m_maxScrollX || m_minScrollY < m_maxScrollY; }

void CLayerView::InvalidateRect(const RECT& r, bool erase) {
    if (!GetWx() || r.right <= r.left || r.bottom <= r.top) return;
    const wxRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
    GetWx()->RefreshRect(area, erase);
}

void CLayerView::InvalidateClient(bool erase) {
    if (GetWx()) GetWx()->Refresh(erase);
}

void CLayerView::RedrawNow() {
    if (!GetWx()) return;
    GetWx()->Refresh(false);
    GetWx()->Update();
}

void CLayerView::InvalidateImageRect(const RECT& imageRect, int erase) {
    RECT v = ImageRectToView(imageRect);
    if (v.left > v.right) std::swap(v.left, v.right);
    if (v.top > v.bottom) std::swap(v.top, v.bottom);
    InvalidateRect(v, erase != 0);
}

void CLayerView::InvalidateImageRectInflated(const RECT& imageRect, int erase) {
    RECT v = ImageRectToView(imageRect);
    if (v.left > v.right) std::swap(v.left, v.right);
    if (v.top > v.bottom) std::swap(v.top, v.bottom);
    InvalidateRect(RECT{v.left - 8, v.top - 8, v.right + 8, v.bottom + 8}, erase != 0);
}

void CLayerView::InvalidateTransformRect(int erase) {
    if (!GetWx()) return;
    InvalidateImageRectInflated(m_transformRect, erase);
}

// ---- timers -------------------------------------------------------------------------

void CLayerView::StartOutlineTimer() {
    if (!GetSafeHwnd()) return;
    m_outlineTimer = SetTimer(kOutlineTimer, m_direct2DPainting ? 10 : 100);
}

void CLayerView::KillOutlineTimer() {
    if (GetSafeHwnd()) KillTimer(kOutlineTimer);
    m_outlineTimer = 0;
}

void CLayerView::ScheduleRefresh() {
    if (GetSafeHwnd()) SetTimer(kRefreshTimer, 1);
}

void CLayerView::ScheduleAccurateRepaint() {
    if (!m_accurateRepaintAllowed || !GetSafeHwnd()) return;
    SetTimer(kAccurateRepaintTimer, 150);
    m_accurateRepaintPending = 1;
}

void CLayerView::CancelAccurateRepaint() {
    if (!m_accurateRepaintPending) return;
    m_accurateRepaintPending = 0;
    if (GetSafeHwnd()) KillTimer(kAccurateRepaintTimer);
    m_accurateRepaintAllowed = 1;
}

void CLayerView::OnTimer(UINT_PTR id) {
    switch (id) {
        case kOutlineTimer:
            KillTimer(kOutlineTimer);
            if (m_state.showSelectionOutline && m_selection &&
                (!m_selection->IsSelectionEmpty() || m_selection->m_outlineFlag) && m_outlineStyle[0] == 0) {
                if (!m_direct2DPainting)
                    DrawSelectionFeedbackGDI(POINT{0, 0}, POINT{0, 0});
                else if (!IsAnimating())
                    RedrawNow();
            }
            StartOutlineTimer();
            break;
        case kAutoScrollTimer: AutoScrollStep(); break;
        case kCursorForegroundTimer:
            if (!IsViewForeground()) {
                KillTimer(kCursorForegroundTimer);
                HideDrawingCursor(0);
            }
            break;
        case kAccurateRepaintTimer:
            m_accurateRepaintPending = 0;
            KillTimer(kAccurateRepaintTimer);
            m_accurateRepaint = 1;
            RedrawNow();
            break;
        case kNavigatorTimer:
            KillTimer(kNavigatorTimer);
            if (m_navigatorWindow) {
                if (ui::Window* nav = ui::Window::FromHandle(m_navigatorWindow); nav && nav->IsWindowVisible())
                    nav->Invalidate(true);
            }
            break;
        case kRefreshTimer:
            KillTimer(kRefreshTimer);
            InvalidateClient(true);
            if (GetWx()) GetWx()->Update();
            break;
        default: break;
    }
}

// ---- graphics resources ---------------------------------------------------------------

bool CLayerView::EnsureDeviceContext() {
    if (!m_context) {
        m_targetBitmap.reset();
        if (!GetWx()) return false;
        pgpu::InitDirect2DManager();
        gfx::WindowTarget target;
        target.clientSize = [this] {
            const RECT c = ClientRect();
            return gfx::SizeU{static_cast<std::uint32_t>(std::max<int>(1, c.right)),
                              static_cast<std::uint32_t>(std::max<int>(1, c.bottom))};
        };
        target.present = [this](const gfx::Bitmap& back, const std::vector<sys::RECT>& dirty) { Present(back, dirty); };
        m_context = pgpu::CreateDirect2DDeviceContextForWindow(target, m_targetBitmap, m_swapChain,
                                                               gfx::SwapEffect::Sequential);
    }
    return m_context != nullptr;
}

void CLayerView::ReleaseDeviceResources() {
    m_targetBitmap.reset();
    m_context.reset();
    m_swapChain.reset();
    m_checkerBrush.reset();
    m_patternBrush.reset();
    m_blurredSelectionMask.reset();
    // A copy: a call-back may remove its owner.
    const auto owners = m_resourceOwners;
    for (const auto& [owner, callback] : owners)
        if (callback) callback(owner);
}

int CLayerView::AddDeviceResourceOwner(std::function<void(void*)> callback, void* owner) {
    m_resourceOwners.emplace(owner, std::move(callback));
    return 1;
}

void CLayerView::RemoveDeviceResourceOwner(void* owner) { m_resourceOwners.erase(owner); }

int CLayerView::GuidelineHitTest(POINT p) const { return m_guidelines ? m_guidelines->HitTest(p) : 0; }

ColorManagerPtr CLayerView::ManagerForWindow(const ColorManagerPtr& given) const {
    if (m_multiMonitor) {
        if (ColorManagerPtr m = m_multiMonitor->GetManagerForWindow(GetSafeHwnd()); m.get()) return m;
    }
    return given;
}

// ---- messages ---------------------------------------------------------------------

LRESULT CLayerView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    const POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
    const UINT flags = static_cast<UINT>(wp);
    switch (msg) {
        case sys::WM_PAINT: OnPaint(); return 0;
        case sys::WM_ERASEBKGND: return OnEraseBkgnd(nullptr);
        case sys::WM_LBUTTONDOWN: OnLButtonDown(flags, pt); return 0;
        case sys::WM_LBUTTONUP: OnLButtonUp(flags, pt); return 0;
        case sys::WM_RBUTTONDOWN: OnRButtonDown(flags, pt); return 0;
        case sys::WM_RBUTTONUP: OnRButtonUp(flags, pt); return 0;
        case sys::WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, pt); return 0;
        case sys::WM_MOUSEMOVE:
            // The cursor is set for the window under the mouse first.
            if (!OnSetCursor(this, 1 /* in the client area */, msg)) SetWindowCursor(wxCURSOR_ARROW);
            OnMouseMove(flags, pt);
            return 0;
        case sys::WM_SETCURSOR:
            if (!OnSetCursor(this, sys::LOWORD(static_cast<sys::DWORD_PTR>(lp)), sys::HIWORD(static_cast<sys::DWORD_PTR>(lp))))
                SetWindowCursor(wxCURSOR_ARROW);
            return 1;
        case sys::WM_SIZE:
            OnSize(flags, static_cast<short>(sys::LOWORD(static_cast<sys::DWORD_PTR>(lp))),
                   static_cast<short>(sys::HIWORD(static_cast<sys::DWORD_PTR>(lp))));
            return 0;
        case sys::WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wp));
            return ui::Window::WindowProc(msg, wp, lp);
        case kMsgButtonsReleased: m_buttonsReleased = 1; return 0;
        case kMsgRecentre: RecentreOnVisibleArea(); return 0;
        case sys::WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wp), sys::LOWORD(static_cast<sys::DWORD_PTR>(lp)),
                      sys::HIWORD(static_cast<sys::DWORD_PTR>(lp)));
            return ui::Window::WindowProc(msg, wp, lp);
        default: return ui::Window::WindowProc(msg, wp, lp);
    }
}

BOOL CLayerView::OnEraseBkgnd(ui::DC*) { return 0; }

BOOL CLayerView::OnSetCursor(ui::Window*, UINT, UINT) {
    if (m_state.cursorHandled || IsDrawingCursorVisible()) {
        // The drawing cursor stands in for the pointer.
        if (IsDrawingCursorVisible()) SetWindowCursor(wxCURSOR_BLANK);
        return 1;
    }
    return 0;
}

void CLayerView::SetWindowCursor(int stockCursor) {
    m_shownCursor = stockCursor;
    if (GetWx()) GetWx()->SetCursor(wxCursor(static_cast<wxStockCursor>(stockCursor)));
}

void CLayerView::Capture() {
    if (GetWx() && !GetWx()->HasCapture()) GetWx()->CaptureMouse();
}

void CLayerView::ReleaseCaptureIfHeld() {
    if (GetWx() && GetWx()->HasCapture()) GetWx()->ReleaseMouse();
}

bool CLayerView::HasMouseCapture() const { return GetWx() && GetWx()->HasCapture(); }

void CLayerView::OnSize(UINT, int cx, int cy) {
    if (m_direct2DPainting && m_swapChain && m_context) {
        if (auto dc = m_context->GetDeviceContext()) dc->SetTarget(nullptr);
        m_targetBitmap.reset();
        if (gfx::SUCCEEDED(m_swapChain->ResizeBuffers(0, static_cast<std::uint32_t>(std::max(1, cx)),
                                                 static_cast<std::uint32_t>(std::max(1, cy)))) &&
            pgpu::CreateSwapChainBitmap(m_swapChain, m_context, m_targetBitmap)) {
            if (auto dc = m_context->GetDeviceContext()) dc->SetTarget(m_targetBitmap);
        }
    }
    DropZoomCache();
    RecalcScroll();
}

void CLayerView::OnPaint() {
    ui::PaintDC paint(this);
    m_paintDC = paint.GetWx();
    struct Done {
        CLayerView* v;
        ~Done() { v->m_paintDC = nullptr; }
    } done{this};
    if (m_zoomNumerator < 1 || m_zoomDenominator < 1) {
        StopZoomAnimation();
        return;
    }
    if (!m_paintingEnabled) return;
    if (m_direct2DPainting) {
        ApplyAnimationStep();
        const wxRect box = GetWx()->GetUpdateRegion().GetBox();
        RECT update{box.x, box.y, box.x + box.width, box.y + box.height};
        if (update.right <= update.left || update.bottom <= update.top) update = ClientRect();
        if (!m_renderer || !m_renderer->GetDocument() || m_renderer->GetDocument()->GetLayerCount() == 0)
            paint.FillSolidRect(update, m_state.backgroundColor);
        PaintLayers(update);
    } else {
        PaintGDI();
    }
}

void CLayerView::PaintDirect2D() {
    // The edit view's entry: the same steps as the Direct2D branch of a paint.
    OnPaint();
}

void CLayerView::Present(const gfx::Bitmap& back, const std::vector<sys::RECT>& dirty) {
    const gfx::SizeU size = back.GetPixelSize();
    std::vector<sys::RECT> rects = dirty;
    if (rects.empty())
        rects.push_back(sys::RECT{0, 0, static_cast<int>(size.width), static_cast<int>(size.height)});
    if (!m_paintDC) {
        // Outside a paint nothing reaches the screen directly: ask for one.
        for (const sys::RECT& r : rects) InvalidateRect(r, false);
        return;
    }
    for (sys::RECT r : rects) {
        r.left = std::max<int>(0, r.left);
        r.top = std::max<int>(0, r.top);
        r.right = std::min<int>(static_cast<int>(size.width), r.right);
        r.bottom = std::min<int>(static_cast<int>(size.height), r.bottom);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // The back buffer's alpha is ignored: its colours go to the screen.
        const int w = r.right - r.left, h = r.bottom - r.top;
        wxImage image(w, h, false);
        unsigned char* rgb = image.GetData();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = back.Data() + (r.top + y) * back.Stride() + r.left * 4;
            unsigned char* dst = rgb + static_cast<std::size_t>(y) * w * 3;
            for (int x = 0; x < w; ++x, src += 4, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        }
        m_paintDC->DrawBitmap(wxBitmap(image), r.left, r.top, false);
    }
}
