#include "common/layerengine/view/drawing_cursors.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/popupwin.h>
#include <wx/region.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/crop.h"
#include "platform/ui/dc.h"

// ---- the windows ---------------------------------------------------------------------

// A shaped popup window that paints through its owner.
class CursorWindow : public wxPopupWindow {
public:
    CursorWindow(wxWindow* parent, CDrawingCursor* brush, CGradientCursor* gradient)
        : wxPopupWindow(parent, wxBORDER_NONE | wxFRAME_SHAPED), m_brush(brush), m_gradient(gradient) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (m_brush) m_brush->PaintInto(dc);
            if (m_gradient) m_gradient->PaintInto(dc);
        });
    }
    // The window shows only where the owner draws.
    void ShapeFromOwner() {
        const wxSize s = GetClientSize();
        if (s.x <= 0 || s.y <= 0) return;
        wxBitmap mask(s.x, s.y, 24);
        {
            wxMemoryDC dc(mask);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            m_shaping = true;
            if (m_brush) m_brush->PaintInto(dc);
            if (m_gradient) m_gradient->PaintInto(dc);
            m_shaping = false;
        }
        SetShape(wxRegion(mask, *wxBLACK));
    }
    bool Shaping() const { return m_shaping; }

private:
    CDrawingCursor* m_brush;
    CGradientCursor* m_gradient;
    bool m_shaping = false;
};

namespace {

// Test hooks: the pointer position and the foreground window.
std::optional<POINT>& PointerOverride() {
    static std::optional<POINT> p;
    return p;
}
std::optional<wxWindow*>& ForegroundOverride() {
    static std::optional<wxWindow*> w;
    return w;
}

POINT PointerPosition() {
    if (PointerOverride()) return *PointerOverride();
    const wxPoint p = wxGetMousePosition();
    return POINT{p.x, p.y};
}

// A ring: black outside, white inside, so that it shows on any picture.
void Ring(wxDC& dc, double cx, double cy, double diameter, bool shaping) {
    if (diameter < 2) return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxCoord r = static_cast<wxCoord>(diameter / 2);
    dc.SetPen(wxPen(shaping ? *wxWHITE : *wxBLACK, shaping ? 3 : 1));
    dc.DrawCircle(static_cast<wxCoord>(cx), static_cast<wxCoord>(cy), r);
    if (!shaping && r > 1) {
        dc.SetPen(wxPen(*wxWHITE, 1));
        dc.DrawCircle(static_cast<wxCoord>(cx), static_cast<wxCoord>(cy), r - 1);
    }
}

bool Shaping(const CursorWindow* w) { return w && w->Shaping(); }

RECT ScreenRectOf(const ui::Window* w) {
    RECT r{0, 0, 0, 0};
    if (w) w->GetWindowRect(&r);
    return r;
}

int g_cursorSuppressed = 0;

}  // namespace

void SetPointerPositionForTesting(const POINT* screen) {
    if (screen)
        PointerOverride() = *screen;
    else
        PointerOverride().reset();
}

void SetForegroundWindowForTesting(wxWindow* window, bool set) {
    if (set)
        ForegroundOverride() = window;
    else
        ForegroundOverride().reset();
}

// ---- brush cursors ----------------------------------------------------------------------

CDrawingCursor::CDrawingCursor() = default;

CDrawingCursor::~CDrawingCursor() { DestroyWindow(); }

void CDrawingCursor::MakeWindow(CLayerView* view, sys::SIZE size) {
    DestroyWindow();
    m_size = sys::SIZE{std::max(3, size.cx), std::max(3, size.cy)};
    m_drawRect = RECT{0, 0, m_size.cx, m_size.cy};
    wxWindow* parent = view && view->GetWx() ? wxGetTopLevelParent(view->GetWx()) : nullptr;
    m_window = new CursorWindow(parent, this, nullptr);
    m_window->SetSize(m_size.cx, m_size.cy);
    m_window->ShapeFromOwner();
}

bool CDrawingCursor::Init(CLayerView* view, sys::SIZE size, int innerViewSize, const CDIBPtr& preview) {
    m_innerViewSize = innerViewSize;
    m_preview = preview;
    MakeWindow(view, size);
    return m_window != nullptr;
}

wxWindow* CDrawingCursor::GetWindow() const { return m_window; }

bool CDrawingCursor::IsVisible() const { return m_window && m_window->IsShown(); }

void CDrawingCursor::Show(bool show) {
    if (!m_window) return;
    if (show && !m_window->IsShown()) m_window->Show();
    if (!show && m_window->IsShown()) m_window->Hide();
}

void CDrawingCursor::CentreOn(POINT screen) {
    if (!m_window) return;
    const int cx = (m_drawRect.left + m_drawRect.right) / 2, cy = (m_drawRect.top + m_drawRect.bottom) / 2;
    m_window->Move(screen.x - cx, screen.y - cy);
}

void CDrawingCursor::DestroyWindow() {
    if (!m_window) return;
    m_window->Hide();
    m_window->Destroy();
    m_window = nullptr;
}

void CDrawingCursor::PaintInto(wxDC& dc) const {
    const bool shaping = Shaping(m_window);
    const double cx = (m_drawRect.left + m_drawRect.right - 1) / 2.0, cy = (m_drawRect.top + m_drawRect.bottom - 1) / 2.0;
    if (m_preview && !shaping) {
        CDIBPtr shown = m_preview;
        wxImage image(shown->GetWidth(), shown->GetHeight(), false);
        for (int y = 0; y < shown->GetHeight(); ++y) {
            const std::uint8_t* row = shown->GetScanLine(shown->GetHeight() - 1 - y);
            const int step = shown->GetBitCount() / 8;
            for (int x = 0; x < shown->GetWidth(); ++x) image.SetRGB(x, y, row[x * step + 2], row[x * step + 1], row[x * step]);
        }
        const int d = m_drawRect.right - m_drawRect.left;
        dc.DrawBitmap(wxBitmap(image.Scale(std::max(1, d), std::max(1, d))), m_drawRect.left, m_drawRect.top);
    } else if (m_preview && shaping) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawCircle(static_cast<wxCoord>(cx), static_cast<wxCoord>(cy), (m_drawRect.right - m_drawRect.left) / 2);
    }
    Ring(dc, cx, cy, std::min(m_drawRect.right - m_drawRect.left, m_drawRect.bottom - m_drawRect.top) - 1.0, shaping);
    if (m_innerViewSize > 1) Ring(dc, cx, cy, m_innerViewSize, shaping);
}

bool CCloneHealCursor::Init(CLayerView* view, sys::SIZE size, int innerViewSize, POINT source, POINT target,
                            double scale, const CDIBPtr& preview) {
    m_source = source;
    m_target = target;
    m_scale = scale;
    m_halfSize = size.cx / 2;
    m_innerViewSize = innerViewSize;
    m_preview = preview;
    const sys::SIZE window = GetCloneWindowSize(view, target, m_halfSize, source, scale);
    MakeWindow(view, window);
    // The ring sits in the middle of the window, around the target.
    m_drawRect = RECT{window.cx / 2 - m_halfSize, window.cy / 2 - m_halfSize, window.cx / 2 + m_halfSize,
                      window.cy / 2 + m_halfSize};
    const int sx = window.cx / 2 + static_cast<int>((source.x - target.x) * scale);
    const int sy = window.cy / 2 + static_cast<int>((source.y - target.y) * scale);
    m_sourceRect = RECT{sx - 6, sy - 6, sx + 7, sy + 7};
    if (m_window) m_window->ShapeFromOwner();
    return m_window != nullptr;
}

void CCloneHealCursor::SetClonePoints(POINT target, int halfSize, POINT source) {
    m_target = target;
    m_source = source;
    m_halfSize = halfSize;
}

sys::SIZE CCloneHealCursor::GetCloneWindowSize(CLayerView* view, POINT target, int halfSize, POINT source,
                                               double scale) {
    const int dx = static_cast<int>(std::abs((source.x - target.x) * scale)) + 8;
    const int dy = static_cast<int>(std::abs((source.y - target.y) * scale)) + 8;
    int w = 2 * std::max(halfSize + 2, dx), h = 2 * std::max(halfSize + 2, dy);
    // Within the monitor.
    const int monitor = view && view->GetWx() ? wxDisplay::GetFromWindow(view->GetWx()) : 0;
    const wxRect area = wxDisplay(monitor >= 0 ? static_cast<unsigned>(monitor) : 0u).GetGeometry();
    w = std::min(w, std::max(3, area.width));
    h = std::min(h, std::max(3, area.height));
    return sys::SIZE{w, h};
}

void CCloneHealCursor::PaintInto(wxDC& dc) const {
    CDrawingCursor::PaintInto(dc);
    // The source: a cross.
    const bool shaping = Shaping(m_window);
    const int cx = (m_sourceRect.left + m_sourceRect.right) / 2, cy = (m_sourceRect.top + m_sourceRect.bottom) / 2;
    dc.SetPen(wxPen(shaping ? *wxWHITE : *wxBLACK, shaping ? 3 : 1));
    dc.DrawLine(m_sourceRect.left, cy, m_sourceRect.right, cy);
    dc.DrawLine(cx, m_sourceRect.top, cx, m_sourceRect.bottom);
}

// ---- the gradient cursor ----------------------------------------------------------------

CGradientCursor::CGradientCursor(CLayerView* view) {
    wxWindow* parent = view && view->GetWx() ? wxGetTopLevelParent(view->GetWx()) : nullptr;
    m_window = new CursorWindow(parent, nullptr, this);
}

CGradientCursor::~CGradientCursor() { DestroyWindow(); }

void CGradientCursor::DestroyWindow() {
    if (!m_window) return;
    m_window->Hide();
    m_window->Destroy();
    m_window = nullptr;
}

wxWindow* CGradientCursor::GetWindow() const { return m_window; }
bool CGradientCursor::IsVisible() const { return m_window && m_window->IsShown(); }

void CGradientCursor::Show(bool show) {
    if (!m_window) return;
    if (show && !m_window->IsShown()) m_window->Show();
    if (!show && m_window->IsShown()) m_window->Hide();
}

void CGradientCursor::SetPoints(POINT a, POINT b, POINT c, POINT d, int highlighted) {
    m_points[0] = a, m_points[1] = b, m_points[2] = c, m_points[3] = d;
    m_highlighted = highlighted;
    Reshape();
}

void CGradientCursor::SetHighlightedHandle(int handle) {
    if (handle == m_highlighted) return;
    m_highlighted = handle;
    if (m_window) m_window->Refresh(false);
}

POINT CGradientCursor::GetExtraHandle(POINT a, POINT b, double scale) {
    const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return POINT{static_cast<int>(mx), static_cast<int>(my)};
    const double k = 50.0 / scale / len;
    return POINT{static_cast<int>(std::lround(mx - dy * k)), static_cast<int>(std::lround(my + dx * k))};
}

void CGradientCursor::Cover(const RECT& screen) {
    if (!m_window) return;
    m_window->SetSize(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
    Reshape();
    Show(true);
}

void CGradientCursor::Reshape() {
    if (m_window) {
        m_window->ShapeFromOwner();
        m_window->Refresh(false);
    }
}

void CGradientCursor::PaintInto(wxDC& dc) const {
    const bool shaping = Shaping(m_window);
    const POINT a = m_points[0], b = m_points[1];
    const POINT mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const POINT extra = GetExtraHandle(a, b);
    dc.SetPen(wxPen(shaping ? *wxWHITE : *wxBLACK, shaping ? 3 : 1));
    dc.DrawLine(a.x, a.y, b.x, b.y);
    if (m_radial) {
        dc.DrawLine(m_points[2].x, m_points[2].y, m_points[3].x, m_points[3].y);
        dc.DrawLine(mid.x, mid.y, extra.x, extra.y);
    }
    // Handles in hit-test order: 1 B, 2 A, 3 the middle, 4 the extra, 5 C, 6 D.
    const POINT handles[6] = {b, a, mid, extra, m_points[2], m_points[3]};
    const int count = m_radial ? 6 : 3;
    for (int i = 0; i < count; ++i) {
        const bool lit = m_highlighted == i + 1;
        dc.SetPen(wxPen(shaping ? *wxWHITE : *wxBLACK, 1));
        dc.SetBrush(shaping ? *wxWHITE_BRUSH : (lit ? wxBrush(wxColour(255, 200, 0)) : *wxWHITE_BRUSH));
        dc.DrawCircle(handles[i].x, handles[i].y, 6);
    }
}

// ---- the manager --------------------------------------------------------------------

void CDrawingCursorManager::SetBrushCursor(std::unique_ptr<CDrawingCursor> cursor) {
    std::lock_guard guard(m_lock);
    if (m_brush) m_brush->DestroyWindow();
    m_brush = std::move(cursor);
}

void CDrawingCursorManager::SetGradientCursor(std::unique_ptr<CGradientCursor> cursor) {
    std::lock_guard guard(m_lock);
    if (m_gradient) m_gradient->DestroyWindow();
    m_gradient = std::move(cursor);
}

void CDrawingCursorManager::StampTime() { m_stamp = std::chrono::steady_clock::now(); }

void CDrawingCursorManager::Positioned(POINT position) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - m_lastTick).count();
    const double distance = std::hypot(position.x - m_lastPosition.x, position.y - m_lastPosition.y);
    m_speed = ms > 0 ? distance / ms : 0;
    m_lastPosition = position;
    m_lastTick = now;
}

CDrawingCursorManager& GetDrawingCursorManager() {
    static CDrawingCursorManager manager;
    return manager;
}

// ---- the view's side ---------------------------------------------------------------

void CLayerView::SetCursorSuppressed(int value) { g_cursorSuppressed = value; }
int CLayerView::IsCursorSuppressed() { return g_cursorSuppressed; }

std::vector<POINT> CLayerView::GradientPointsInView() const {
    const double zoom = GetZoomFactor();
    auto at = [&](double fx, double fy) {
        return POINT{static_cast<int>(m_imageWidth * zoom * fx) - m_scrollX,
                     static_cast<int>(m_imageHeight * zoom * fy) - m_scrollY};
    };
    return {at(m_state.gradientPointAX, m_state.gradientPointAY), at(m_state.gradientPointBX, m_state.gradientPointBY),
            at(m_state.gradientPointCX, m_state.gradientPointCY), at(m_state.gradientPointDX, m_state.gradientPointDY)};
}

bool CLayerView::IsDrawingCursorVisible() const {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    const bool visible = (manager.GetBrushCursor() && manager.GetBrushCursor()->IsVisible()) ||
                         (manager.GetGradientCursor() && manager.GetGradientCursor()->IsVisible());
    manager.Unlock();
    return visible;
}

bool CLayerView::IsCursorOverView() {
    if (!GetWx()) return false;
    const POINT p = PointerPosition();
    const RECT r = ScreenRectOf(this);
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return false;
    // The window under the pointer, looking through the cursor windows.
    wxWindow* under = PointerOverride() ? GetWx() : wxFindWindowAtPoint(wxPoint(p.x, p.y));
    if (under && dynamic_cast<CursorWindow*>(under)) under = GetWx();
    if (!under || !dynamic_cast<CLayerView*>(ui::Window::FromWx(under))) return false;
    g_cursorSuppressed = 0;
    return true;
}

bool CLayerView::IsViewForeground() {
    wxWindow* top = GetWx() ? wxGetTopLevelParent(GetWx()) : nullptr;
    wxWindow* foreground = nullptr;
    if (ForegroundOverride()) {
        foreground = *ForegroundOverride();
    } else {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(w); tlw && tlw->IsActive()) foreground = tlw;
        if (!foreground)
            if (wxWindow* focus = wxWindow::FindFocus()) foreground = wxGetTopLevelParent(focus);
    }
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    if (!foreground) return !manager.GetBrushCursor();
    if (foreground == top) return true;
    return manager.GetBrushCursor() && foreground == manager.GetBrushCursor()->GetWindow();
}

int CLayerView::HitTestGradientHandle() {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    if (!manager.GetGradientCursor() || !IsCursorOverView() || !GetWx()) return 0;
    const POINT screen = PointerPosition();
    const wxPoint client = GetWx()->ScreenToClient(wxPoint(screen.x, screen.y));
    const std::vector<POINT> p = GradientPointsInView();
    const POINT mid{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
    const POINT extra = CGradientCursor::GetExtraHandle(p[0], p[1]);
    struct Handle {
        int id;
        POINT at;
    };
    const Handle order[] = {{1, p[1]}, {2, p[0]}, {3, mid}, {5, p[2]}, {6, p[3]}, {4, extra}};
    for (const Handle& h : order)
        if (std::hypot(client.x - h.at.x, client.y - h.at.y) <= 14.0) return h.id;
    return 0;
}

void CLayerView::HideGradientCursor(int destroy) {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    if (CGradientCursor* g = manager.GetGradientCursor()) {
        if (destroy)
            g->DestroyWindow();
        else
            g->Show(false);
    }
    manager.Unlock();
    manager.SetGradientCursor(nullptr);
}

void CLayerView::HideDrawingCursor(int destroy) {
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) {
        HideGradientCursor(destroy);
        return;
    }
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    if (destroy)
        manager.SetBrushCursor(nullptr);
    else if (CDrawingCursor* c = manager.GetBrushCursor())
        c->Show(false);
    manager.Unlock();
}

void CLayerView::SetBrushCursorSize(int size, int inner, const POINT* source, const POINT* target) {
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) return;
    UpdateDrawingCursor(m_state.brushCursorVisible, &size, &inner, source, target);
    m_lastBrushSize = size;
}

void CLayerView::UpdateDrawingCursor(int show, const int* size, const int* inner, const POINT* source,
                                     const POINT* target) {
    if (m_state.hideDrawingCursor) return;
    const bool gradientKind = m_state.cursorKind == 3 || m_state.cursorKind == 4;
    if (m_state.cursorKind == 2) SetTimer(kCursorForegroundTimer, 500);
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    if (!show || (m_state.cursorKind == 2 && !IsViewForeground())) {
        if (gradientKind) {
            HideGradientCursor(1);
        } else {
            manager.Lock();
            if (CDrawingCursor* c = manager.GetBrushCursor()) c->Show(false);
            manager.Unlock();
        }
        return;
    }
    m_panning = 0;
    const double zoom = GetZoomFactor();
    const int innerView = inner ? static_cast<int>(*inner * zoom + 0.5) : 0;
    if (gradientKind && !manager.GetGradientCursor()) {
        manager.SetBrushCursor(nullptr);
        if (m_state.gradientPointAX == 0 && m_state.gradientPointAY == 0 && m_state.gradientPointBX == 0 &&
            m_state.gradientPointBY == 0)
            return;
        auto cursor = std::make_unique<CGradientCursor>(this);
        cursor->m_radial = m_state.cursorKind == 4 ? 1 : 0;
        const std::vector<POINT> p = GradientPointsInView();
        cursor->SetPoints(p[0], p[1], p[2], p[3], 0);
        manager.SetGradientCursor(std::move(cursor));
    }
    if (m_state.cursorKind == 2 && !manager.GetBrushCursor()) {
        manager.SetGradientCursor(nullptr);
        const int s = size ? *size : 200;
        std::unique_ptr<CDrawingCursor> cursor;
        if (source && target && (source->x != 0 || source->y != 0)) {
            auto clone = std::make_unique<CCloneHealCursor>();
            clone->Init(this, sys::SIZE{s, s}, innerView, *source, *target, zoom * m_brushCursorScale, CDIBPtr());
            cursor = std::move(clone);
        } else {
            cursor = std::make_unique<CDrawingCursor>();
            cursor->Init(this, sys::SIZE{s, s}, innerView, CDIBPtr());
        }
        cursor->m_brushSize = s;
        cursor->m_innerSize = inner ? *inner : 0;
        if (g_cursorSuppressed) cursor->Show(false);
        manager.SetBrushCursor(std::move(cursor));
    }
    if (gradientKind ? !manager.GetGradientCursor() : !manager.GetBrushCursor()) return;
    UpdateBrushCursor(size, inner, source, target);
    if (m_state.cursorKind == 2 && !IsViewForeground()) {
        HideDrawingCursor(0);
        return;
    }
    if (g_cursorSuppressed) return;
    manager.Lock();
    if (gradientKind) {
        if (CGradientCursor* g = manager.GetGradientCursor()) g->Show(true);
    } else if (CDrawingCursor* c = manager.GetBrushCursor()) {
        c->Show(true);
    }
    manager.Unlock();
}

void CLayerView::UpdateBrushCursor(const int* size, const int* inner, const POINT* source, const POINT* target) {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    const bool gradientKind = m_state.cursorKind == 3 || m_state.cursorKind == 4;
    if (!gradientKind) {
        if (!m_state.brushCursorVisible || !manager.GetBrushCursor()) return;
        if (ui::IsKeyDown(ui::VK_MENU)) {
            manager.GetBrushCursor()->Show(false);
            return;
        }
        manager.Lock();
        CDrawingCursor* cursor = manager.GetBrushCursor();
        const int s = size ? *size : cursor->m_brushSize;
        const int in = inner ? *inner : cursor->m_innerSize;
        const double zoom = GetZoomFactor();
        const int d = std::max(3, static_cast<int>(s * zoom * m_brushCursorScale + 0.5));
        const int innerView = static_cast<int>(in * zoom * m_brushCursorScale + 0.5);
        // Clone data.
        std::optional<POINT> src, tgt;
        auto* clone = dynamic_cast<CCloneHealCursor*>(cursor);
        if (source && target && (source->x != 0 || source->y != 0)) {
            src = *source;
            tgt = *target;
        } else if (clone) {
            src = clone->GetSource();
            tgt = clone->GetTarget();
        }
        CDIBPtr preview;
        if (m_cursorShowsImage && src) {
            const RECT area{src->x - s / 2, src->y - s / 2, src->x - s / 2 + s, src->y - s / 2 + s};
            if (area.left >= 0 && area.top >= 0)
                preview = GetCursorSourceImage(m_renderer ? m_renderer->GetDocument().get() : nullptr, area);
        }
        const sys::SIZE have = cursor->GetWindowSize();
        const bool kindChanges = cursor->IsClone() != src.has_value();
        const bool remake = kindChanges || cursor->GetInnerViewSize() != innerView ||
                            (!src && (std::abs(have.cx - d) > 1 || std::abs(have.cy - d) > 1)) ||
                            (src && clone && (std::abs(clone->GetDrawRect().right - clone->GetDrawRect().left - d) > 1 ||
                                              clone->GetSource().x != src->x || clone->GetSource().y != src->y)) ||
                            (preview && preview != cursor->m_preview);
        if (remake) {
            std::unique_ptr<CDrawingCursor> made;
            if (src) {
                auto c = std::make_unique<CCloneHealCursor>();
                c->Init(this, sys::SIZE{d, d}, innerView, *src, *tgt, zoom * m_brushCursorScale, preview);
                made = std::move(c);
            } else {
                made = std::make_unique<CDrawingCursor>();
                made->Init(this, sys::SIZE{d, d}, innerView, preview);
            }
            made->m_brushSize = s;
            made->m_innerSize = in;
            if (g_cursorSuppressed) made->Show(false);
            manager.SetBrushCursor(std::move(made));
            cursor = manager.GetBrushCursor();
        } else {
            cursor->m_brushSize = s;
            cursor->m_innerSize = in;
        }
        // Throttled moves: a resting pointer, a jump, a clone cursor or
        // enough time passed.
        const POINT p = PointerPosition();
        const double distance = std::hypot(p.x - manager.m_lastPosition.x, p.y - manager.m_lastPosition.y);
        const bool resting = !ui::IsKeyDown(ui::VK_LBUTTON) || distance > 199;
        const double speed = manager.GetSpeed();
        const double sinceMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - manager.m_lastTick).count();
        if (speed <= 0 || distance / speed < 500 || sinceMs > 50 || src || resting) PositionDrawingCursor();
        manager.StampTime();
        manager.Unlock();
        return;
    }
    if (!manager.GetGradientCursor() || !m_image) return;
    if (m_state.gradientPointAX == 0 && m_state.gradientPointAY == 0 && m_state.gradientPointBX == 0 &&
        m_state.gradientPointBY == 0) {
        manager.SetGradientCursor(nullptr);
        return;
    }
    if (ui::IsKeyDown(ui::VK_MENU)) {
        manager.GetGradientCursor()->Show(false);
        return;
    }
    manager.Lock();
    const std::vector<POINT> p = GradientPointsInView();
    manager.GetGradientCursor()->SetPoints(p[0], p[1], p[2], p[3], HitTestGradientHandle());
    PositionDrawingCursor();
    manager.Unlock();
}

void CLayerView::PositionDrawingCursor() {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    const RECT view = ScreenRectOf(this);
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) {
        if (CGradientCursor* g = manager.GetGradientCursor()) g->Cover(view);
    } else if (CDrawingCursor* c = manager.GetBrushCursor()) {
        if (IsCursorOverView() || !m_cursorFollows) {
            const POINT p = PointerPosition();
            c->CentreOn(p);
            c->Show(true);
            manager.Positioned(p);
        } else {
            c->CentreOn(POINT{(view.left + view.right) / 2, (view.top + view.bottom) / 2});
            c->Show(!g_cursorSuppressed);
        }
    }
    manager.Unlock();
}

void CLayerView::SetCursorPreviewImage(CDrawingCursor* cursor, const CDIBPtr& image) {
    if (cursor) cursor->m_preview = image;
}

CDIBPtr CLayerView::GetCursorSourceImage(CEMMultiLayerManager* document, const RECT& rect) {
    CDIBPtr source;
    if (document) {
        if (CEMLayerPtr active = document->GetActiveLayer()) source = active->GetImage(0);
    } else {
        source = m_image;
    }
    if (!source) return {};
    CCrop crop;
    CCropParams params(rect);
    CDIBPtr cut = crop.Apply(source, params);
    if (!cut) return {};
    CDIBPtr wide = ConvertDIBToFormat(cut, kDIB_BGRA32);
    if (!wide) return {};
    const ColorManagerPtr cm = ManagerForWindow(m_monitorColorManager);
    if (cm.get() && cm->IsEnabled() && cm->HasTransform()) wide = cm->TransformDIB(wide, 1);
    return wide;
}
