#include "controls/dpi/drawing_helpers.h"

#include <wx/window.h>

namespace {

// Rows 0xA0 and 0x50: a 2 x 2 checkerboard.
ui::MonoPattern Checkerboard() {
    ui::MonoPattern p;
    p.width = 2;
    p.height = 2;
    p.rows[0] = 0xA0;
    p.rows[1] = 0x50;
    return p;
}

// The four one-pixel edges of rc (the interior left out).
void FrameEdges(ui::DC& dc, const sys::RECT& rc, sys::DWORD rop) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    const ui::MonoPattern p = Checkerboard();
    dc.PatBltPattern(rc.left, rc.top, w, 1, p, rop);
    if (h > 1) dc.PatBltPattern(rc.left, rc.bottom - 1, w, 1, p, rop);
    if (h > 2) {
        dc.PatBltPattern(rc.left, rc.top + 1, 1, h - 2, p, rop);
        if (w > 1) dc.PatBltPattern(rc.right - 1, rc.top + 1, 1, h - 2, p, rop);
    }
}

}  // namespace

void RefreshWindow(ui::Window* window, bool invalidate, bool frameChanged) {
    if (!window) return;
    if (frameChanged && window->GetWx()) window->GetWx()->SendSizeEvent();
    if (invalidate) window->Invalidate(true);
}

void SetRedrawKeepStyle(ui::Window* window, bool redraw) {
    if (!window || !window->GetSafeHwnd()) return;
    window->SendMessage(sys::WM_SETREDRAW, redraw ? 1 : 0, 0);
    if (wxWindow* w = window->GetWx()) {
        if (!redraw && !w->IsFrozen()) w->Freeze();
        else if (redraw && w->IsFrozen()) w->Thaw();
    }
}

void DrawDragFrame(ui::DC& dc, const sys::RECT& rc, sys::COLORREF colour, bool transparent, sys::COLORREF background) {
    const int saved = dc.SaveDC();
    dc.SetTextColor(colour);
    dc.SetBkColor(transparent ? 0 : background);  // exclusive-or with black changes nothing
    FrameEdges(dc, rc, ui::PATINVERT);
    dc.RestoreDC(saved);
}

void DrawPatternFrame(ui::DC& dc, const sys::RECT& rc, sys::COLORREF foreground, sys::COLORREF background) {
    const int saved = dc.SaveDC();
    dc.SetTextColor(foreground);
    dc.SetBkColor(background);
    FrameEdges(dc, rc, ui::PATCOPY);
    dc.RestoreDC(saved);
}

bool DrawGradientRect(ui::DC& dc, const sys::RECT& rc, sys::COLORREF a, sys::COLORREF b, bool horizontal, bool mirrored) {
    if (!mirrored) return dc.GradientFill(rc, a, b, horizontal) != 0;
    sys::RECT first = rc, second = rc;
    if (horizontal) {
        const int mid = (rc.left + rc.right) / 2;
        first.right = mid;
        second.left = mid;
    } else {
        const int mid = (rc.top + rc.bottom) / 2;
        first.bottom = mid;
        second.top = mid;
    }
    const bool ok1 = dc.GradientFill(first, a, b, horizontal) != 0;
    const bool ok2 = dc.GradientFill(second, b, a, horizontal) != 0;
    return ok1 && ok2;
}
