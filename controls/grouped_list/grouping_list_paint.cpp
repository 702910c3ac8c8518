// The grouped list on screen: creation, painting (into the toolkit's own
// off-screen surface), the plain default drawing, the band and the drop indicator, both
// scroll bars, the wheel, gestures, size changes and the animated scroll.
#include <wx/dcclient.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/grouped_list/grouping_list_ctrl.h"
#include "platform/system/eventlog.h"
#include "platform/ui/dpi.h"
#include "platform/ui/message_box.h"

void RegisterGroupingList(CGroupingListCtrl* list, ui::Window* mainWindow);

namespace {
double g_zoomAccumulator = 0.0;
}

void CGroupingListCtrl::CaptureMouse(bool on) {
    if (!GetWx()) return;
    if (on && !GetWx()->HasCapture()) GetWx()->CaptureMouse();
    else if (!on && GetWx()->HasCapture()) GetWx()->ReleaseMouse();
}

void CGroupingListCtrl::PostRepaint() {
    if (m_repaintPosted) return;
    m_repaintPosted = PostMessage(WM_GLC_REPAINT, 0, 0) != sys::FALSE_;
}

void CGroupingListCtrl::SetTocColors(sys::COLORREF background, sys::COLORREF text, sys::COLORREF hot, sys::COLORREF highlight) {
    m_crBackground = background;
    m_crText = text;
    m_crHot = hot;
    m_crHighlight = highlight;
}

// ---- painting ----------------------------------------------------------------------------------

sys::BOOL CGroupingListCtrl::CollectEntriesInRect(sys::RECT* rc, sys::BOOL bClient) {
    if (m_nFirstVisible < 0) return sys::FALSE_;
    m_paintList.clear();
    sys::RECT r = *rc;
    if (bClient) {
        const int dx = m_hInfo.nPos, dy = m_vScrollBar.GetScrollPos();
        r = sys::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    for (int i = m_nFirstVisible; i <= m_nLastVisible && i < m_nEntries; ++i) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (!e.bPlaced) continue;
        if (e.rcItem.left < r.right && r.left < e.rcItem.right && e.rcItem.top < r.bottom && r.top < e.rcItem.bottom)
            m_paintList.push_back(i);
    }
    return m_paintList.empty() ? sys::FALSE_ : sys::TRUE_;
}

void CGroupingListCtrl::PaintCollected(ui::DC* dc) {
    bool current = false;
    for (int i : m_paintList) {
        if (i == m_nCurrent) {
            current = true;
            continue;
        }
        sys::RECT r;
        GetEntryRect(i, &r, sys::TRUE_);
        if (r.right > r.left && r.bottom > r.top) DrawEntry(dc, &r, i);
    }
    if (current) {
        sys::RECT r;
        GetEntryRect(m_nCurrent, &r, sys::TRUE_);
        if (r.right > r.left && r.bottom > r.top) DrawEntry(dc, &r, m_nCurrent);
    }
    m_paintList.clear();
}

void CGroupingListCtrl::DrawEntry(ui::DC* dc, sys::RECT* rc, int index) {
    const wxFont old = dc->SelectFont(m_headerFont);
    const Item_Tag& e = m_items[static_cast<size_t>(index)];
    if (e.nType == kEntryItem) {
        const int m = GetItemMargin();
        const sys::RECT r{rc->left + m, rc->top + m, rc->right - m, rc->bottom - m};
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.top);
        dc->LineTo(r.right, r.bottom);
        dc->LineTo(r.left, r.bottom);
        dc->LineTo(r.left, r.top);
    } else {
        dc->FillSolidRect(*rc, sys::RGB(200, 200, 200));
        std::string text;
        if (GetGroupText(e.nOwner, &text)) {
            const int mode = dc->SetBkMode(ui::TRANSPARENT);
            sys::RECT r = *rc;
            dc->DrawText(text, &r, ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_END_ELLIPSIS);
            dc->SetBkMode(mode);
        }
    }
    dc->SelectFont(old);
}

void CGroupingListCtrl::DrawOverlay(ui::DC* dc) {
    if (m_bBanding) DrawRubberBand(dc);
}

void CGroupingListCtrl::DrawRubberBand(ui::DC* dc) {
    const int w = m_rcBand.right - m_rcBand.left, h = m_rcBand.bottom - m_rcBand.top;
    if (w <= 3 && h <= 3) return;
    const int dx = m_hInfo.nPos, dy = m_vScrollBar.GetScrollPos();
    const sys::RECT r{m_rcBand.left - dx, m_rcBand.top - dy, m_rcBand.right - dx, m_rcBand.bottom - dy};
    wxImage fill(w, h);
    fill.SetRGB(wxRect(0, 0, w, h), sys::GetRValue(m_crHighlight), sys::GetGValue(m_crHighlight), sys::GetBValue(m_crHighlight));
    dc->AlphaBlend(r.left, r.top, w, h, wxBitmap(fill, 24), 0, 0, w, h, 50, false);
    dc->FrameRect(r, m_crHighlight);
}

void CGroupingListCtrl::PaintTo(ui::DC& dc, const sys::RECT& update) {
    // The toolkit paints every window into an off-screen surface of its own
    // and shows it at once, so the list draws straight into the paint DC:
    // the background of the update area, the entries in it, the overlay.
    const sys::RECT c = ClientRect();
    sys::RECT area{std::max(c.left, update.left), std::max(c.top, update.top), std::min(c.right, update.right),
                   std::min(c.bottom, update.bottom)};
    if (area.right <= area.left || area.bottom <= area.top) area = c;
    dc.FillSolidRect(area, GetBackgroundColor());
    if (m_nItems > 0) {
        sys::RECT r = area;
        if (CollectEntriesInRect(&r, sys::TRUE_)) PaintCollected(&dc);
    }
    DrawOverlay(&dc);
    ++m_paints;
}

void CGroupingListCtrl::OnPaint() {
    if (ui::Window* p = GetParent()) p->SendMessage(WM_GLC_BEFORE_PAINT, 0, 0);
    ui::PaintDC dc(this);
    if (!dc.IsValid()) return;
    sys::RECT update = ClientRect();
    if (GetWx()) {
        const wxRect u = GetWx()->GetUpdateClientRect();
        if (!u.IsEmpty()) update = sys::RECT{u.x, u.y, u.GetRight() + 1, u.GetBottom() + 1};
    }
    PaintTo(dc, update);
}

void CGroupingListCtrl::DrawDropIndicator(int index, sys::BOOL bErase, sys::BOOL bAfter) {
    if (index < 0 || index > m_nEntries || m_nEntries == 0) return;
    const int ref = index == m_nEntries ? m_nEntries - 1 : index;
    const bool after = bAfter || index == m_nEntries;
    sys::RECT c;
    GetEntryRect(ref, &c, sys::TRUE_);
    sys::RECT parts[3];
    if (m_nViewMode == 0 || m_nViewMode == 3 || m_nViewMode == 5 || m_nViewMode == 6) {
        const int x = after ? c.right : c.left;
        parts[0] = sys::RECT{x - 1, c.top, x + 1, c.bottom};
        parts[1] = sys::RECT{x - 2, c.top - 2, x + 2, c.top};
        parts[2] = sys::RECT{x - 2, c.bottom, x + 2, c.bottom + 2};
    } else {
        const int y = after ? c.bottom : c.top;
        parts[0] = sys::RECT{c.left + 2, y - 1, c.right - 2, y + 1};
        parts[1] = sys::RECT{c.left, y - 2, c.left + 2, y + 2};
        parts[2] = sys::RECT{c.right - 2, y - 2, c.right, y + 2};
    }
    if (bErase) {
        if (GetWx())
            for (const sys::RECT& r : parts)
                GetWx()->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), true);
    } else {
        ui::ClientDC dc(this);
        if (dc.IsValid())
            for (const sys::RECT& r : parts) dc.FillSolidRect(r, sys::RGB(255, 0, 0));
    }
    UpdateWindow();
}

// ---- size and scrolling ----------------------------------------------------------------------

void CGroupingListCtrl::OnSize(int cx, int cy) {
    if (!GetWx()) m_ownClient = sys::RECT{0, 0, cx, cy};
    PlaceVScrollBar(cx, cy);
    const int oldH = m_hInfo.nPos;
    sys::BOOL changed = sys::FALSE_;
    if (cx != 0 && cy != 0)
        changed = m_nViewMode == 2 || m_nViewMode == 5 ? LayoutHorizontal(cy) : Relayout(cx, cy, sys::FALSE_);
    UpdateVScrollBar();
    UpdateHScrollBar();
    if (changed) {
        UpdateVisibleRange(0, sys::TRUE_);
    } else {
        ui::SCROLLINFO si;
        m_vScrollBar.GetScrollInfo(&si);
        if (si.nMax < si.nPos + static_cast<int>(si.nPage)) UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
        else UpdateVisibleRange(0, sys::TRUE_);
        UpdateGroupHeaderWidths();
    }
    if (m_nCurrent < 0) ScrollEntryToTop(0, sys::FALSE_, sys::FALSE_);
    else EnsureVisible(m_nCurrent, sys::FALSE_);
    if (m_bHeaderVisible && (m_hInfo.nPos != oldH || GetColumnsTotalWidth() < cx)) PlaceHeader();
    RepaintAll();
}

void CGroupingListCtrl::OnColumnWidthChanged() {
    const sys::SIZE s0 = m_cellSize[0];
    m_cellSize[1] = sys::SIZE{GetColumnsTotalWidth(), m_cellSize[1].cy};
    m_cellSize[4] = sys::SIZE{GetColumnsTotalWidth(), m_cellSize[4].cy};
    m_cellSize[0] = s0;
    for (Item_Tag& e : m_items)
        if (e.nType == kEntryItem) e.rcItem.right = e.rcItem.left + m_cellSize[m_nViewMode].cx + m_nExtraSpacing;
    UpdateGroupHeaderWidths();
    const int oldPos = m_hInfo.nPos, page = static_cast<int>(m_hInfo.nPage);
    UpdateHScrollBar();
    if (m_hInfo.nMax < oldPos + page) {
        const sys::RECT c = ClientRect();
        m_header.MoveWindow(sys::RECT{page - m_hInfo.nMax, 0, page - m_hInfo.nMax + std::max(GetColumnsTotalWidth(), static_cast<int>(c.right - c.left)),
                                      ui::DpiScaleY(20)});
        SetHPos(m_hInfo.nMax - page);
    }
    RepaintAll();
}

void CGroupingListCtrl::OnVScroll(sys::UINT code, int track) {
    ui::SCROLLINFO si;
    m_vScrollBar.GetScrollInfo(&si);
    const int pos = si.nPos;
    switch (code) {
        case ui::SB_LINEUP: {
            if (pos == 0 || m_nFirstVisible < 0) return;
            const Item_Tag& first = m_items[static_cast<size_t>(m_nFirstVisible)];
            if (first.rcItem.top < ViewTop()) {
                ScrollEntryToTop(m_nFirstVisible, sys::FALSE_, sys::FALSE_);
                return;
            }
            int above = -1;
            for (int i = m_nFirstVisible - 1; i >= 0; --i) {
                const Item_Tag& e = m_items[static_cast<size_t>(i)];
                if (e.bPlaced && e.rcItem.bottom <= first.rcItem.top) {
                    above = i;
                    break;
                }
            }
            if (above < 0) {
                ScrollEntryToTop(m_nFirstVisible, sys::FALSE_, sys::FALSE_);
                return;
            }
            const int rowBottom = m_items[static_cast<size_t>(above)].rcItem.bottom;
            int start = above;
            while (start > 0) {
                const Item_Tag& e = m_items[static_cast<size_t>(start - 1)];
                if (!e.bPlaced || e.rcItem.bottom < rowBottom) break;
                --start;
            }
            m_nFirstVisible = start;
            ScrollEntryToTop(start, sys::FALSE_, sys::FALSE_);
            return;
        }
        case ui::SB_LINEDOWN: {
            if (pos >= si.nMax - static_cast<int>(si.nPage) || m_nFirstVisible < 0) return;
            const int bottom = m_items[static_cast<size_t>(m_nFirstVisible)].rcItem.bottom;
            int next = m_nFirstVisible;
            for (int i = m_nFirstVisible + 1; i < m_nEntries; ++i) {
                const Item_Tag& e = m_items[static_cast<size_t>(i)];
                if (e.bPlaced && e.rcItem.top >= bottom) {
                    next = i;
                    break;
                }
            }
            m_nFirstVisible = next;
            ScrollEntryToTop(next, sys::FALSE_, sys::FALSE_);
            return;
        }
        case ui::SB_PAGEUP:
        case ui::SB_PAGEDOWN: {
            SendMessage(sys::WM_SETREDRAW, 0, 0);
            const int target = m_nFirstVisible >= 0 ? PageMove(m_nFirstVisible, code == ui::SB_PAGEDOWN) : -1;
            SendMessage(sys::WM_SETREDRAW, 1, 0);
            if (target >= 0) ScrollEntryToTop(target, sys::TRUE_, sys::FALSE_);
            return;
        }
        case ui::SB_THUMBPOSITION:
            UpdateVisibleRange(0, sys::TRUE_);
            RepaintAll();
            return;
        case ui::SB_THUMBTRACK:
        case ui::SB_TOP:
        case ui::SB_BOTTOM: {
            const int target = code == ui::SB_TOP ? 0 : code == ui::SB_BOTTOM ? si.nMax : track;
            if (code == ui::SB_THUMBTRACK && target == pos) return;
            SetVPos(target);
            if (m_vScrollBar.GetScrollPos() > pos) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
            else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
            PostRepaint();
            return;
        }
        default:
            return;
    }
}

void CGroupingListCtrl::OnHScroll(sys::UINT code, int track) {
    const int pos = m_hInfo.nPos, page = static_cast<int>(m_hInfo.nPage), max = m_hInfo.nMax;
    if (m_nViewMode != 2 && m_nViewMode != 5) {
        int target = pos;
        switch (code) {
            case ui::SB_LINELEFT: target = pos - 10; break;
            case ui::SB_LINERIGHT: target = pos + 10; break;
            case ui::SB_PAGELEFT: target = pos - page; break;
            case ui::SB_PAGERIGHT: target = pos + page; break;
            case ui::SB_THUMBPOSITION: case ui::SB_THUMBTRACK: target = track; break;
            case ui::SB_LEFT: target = 0; break;
            case ui::SB_RIGHT: target = max; break;
            default: return;
        }
        SetHPos(std::clamp(target, m_hInfo.nMin, std::max(m_hInfo.nMin, max - page)));
        if (m_bHeaderVisible) PlaceHeader();
        PostRepaint();
        return;
    }
    // The list and the film strip move by columns.
    const int rows = std::max(1, m_nRows);
    const int cw = std::max(1, static_cast<int>(m_cellSize[m_nViewMode].cx));
    int first = std::max(0, m_nFirstVisible);
    switch (code) {
        case ui::SB_LINELEFT:
            if (pos == 0) return;
            if (m_items[static_cast<size_t>(first)].rcItem.left >= pos) first = std::max(0, first - rows);
            break;
        case ui::SB_LINERIGHT:
            if (pos >= max - page) return;
            first = std::min(first + rows, m_nEntries - 1);
            break;
        case ui::SB_THUMBPOSITION:
            UpdateVisibleRange(0, sys::TRUE_);
            ScrollHorzToEntry(std::max(0, m_nFirstVisible));
            PostRepaint();
            return;
        case ui::SB_THUMBTRACK: {
            const int k = (track - pos) / cw;
            if (k == 0) return;
            first = std::clamp(first + k * rows, 0, m_nEntries - 1);
            break;
        }
        case ui::SB_PAGELEFT:
        case ui::SB_PAGERIGHT: {
            const bool right = code == ui::SB_PAGERIGHT;
            int target = PageMove(first, right);
            if (target < 0) return;
            first = target;
            break;
        }
        case ui::SB_LEFT:
            if (pos == 0) return;
            first = 0;
            break;
        case ui::SB_RIGHT:
            if (pos >= max - page) return;
            first = m_nEntries - 1;
            break;
        default:
            return;
    }
    m_nFirstVisible = first;
    ScrollHorzToEntry(first);
}

sys::BOOL CGroupingListCtrl::OnMouseWheel(sys::UINT flags, short delta, sys::POINT) {
    if (flags & ui::MK_SHIFT) return sys::TRUE_;
    const bool down = delta < 0;
    if (m_nViewMode == 1 && IsVScrollBarShown()) {
        const int lines = 3;  // the system's wheel scroll lines
        const int step = m_cellSize[1].cy * lines;
        const int pos = m_vScrollBar.GetScrollPos();
        SetVPos(down ? pos + step : pos - step);
        if (down) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
        else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
        RepaintAll();
        return sys::TRUE_;
    }
    const sys::UINT code = down ? ui::SB_LINEDOWN : ui::SB_LINEUP;
    PostMessage(IsVScrollBarShown() ? sys::WM_VSCROLL : sys::WM_HSCROLL, code, 0);
    return sys::TRUE_;
}

sys::BOOL CGroupingListCtrl::OnGestureZoom(sys::POINT center, double factor) {
    g_zoomAccumulator += (factor - 1.0) * 4.0;
    const int n = static_cast<int>(g_zoomAccumulator);
    if (n != 0) {
        SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(ui::MK_CONTROL, static_cast<sys::WORD>(static_cast<short>(n * 120))),
                    sys::MAKELPARAM(static_cast<sys::WORD>(center.x), static_cast<sys::WORD>(center.y)));
        g_zoomAccumulator -= n;
    }
    sys::DebugOut("%f   %f   %d\n", factor, g_zoomAccumulator, n);
    return sys::TRUE_;
}

sys::BOOL CGroupingListCtrl::OnGesturePan(sys::POINT from, sys::POINT to) {
    const int pos = m_vScrollBar.GetScrollPos();
    SetVPos(pos + from.y - to.y);
    if (m_vScrollBar.GetScrollPos() > pos) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
    else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
    PostRepaint();
    return sys::TRUE_;
}

void CGroupingListCtrl::AnimatedScrollTo(int target) {
    int pos = m_vScrollBar.GetScrollPos();
    if (pos == target) return;
    const int d = std::abs(target - pos);
    const bool down = target > pos;
    auto moveTo = [&](int p) {
        SetVPos(p);
        if (down) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
        else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
    };
    if (d < 8) {
        moveTo(target);
        return;
    }
    auto step = [&](int by) {
        pos += down ? by : -by;
        moveTo(pos);
        RepaintAll();
    };
    const int half = d / 2;
    int moved = 0;
    double s = std::pow(10.0, 1.3);
    while (moved + static_cast<int>(s) <= half) {
        step(static_cast<int>(s));
        moved += static_cast<int>(s);
        s = std::pow(s, 1.3);
    }
    step(half - moved);
    step(half - moved);
    const int covered = 2 * half - moved;
    s = std::pow(s, 1.0 / 1.3);
    int c = covered + static_cast<int>(s);
    while (d > c) {
        step(static_cast<int>(s + 0.5));
        s = std::pow(s, 1.0 / 1.3);
        c += static_cast<int>(s);
    }
    moveTo(target);
    RepaintAll();
}

// ---- messages ---------------------------------------------------------------------------------

sys::LRESULT CGroupingListCtrl::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    const sys::POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
    switch (msg) {
        case sys::WM_CREATE: {
            m_headerFont = ui::DefaultGuiFont();
            m_vScrollBar.Create(true, sys::RECT{0, 0, 10, 10}, this, 1);
            m_vScrollBar.SetScrollPos(0);
            m_vScrollBar.ShowWindow(false);
            const sys::RECT c = ClientRect();
            m_header.Create(ui::HDS_BUTTONS | ui::HDS_HOTTRACK | ui::HDS_DRAGDROP | ui::HDS_FULLDRAG, c, this, 100);
            m_header.SetFont(m_headerFont);
            m_header.ShowWindow(m_bHeaderVisible != 0);
            // No group navigation buttons and table of contents here.
            RegisterGroupingList(this, ui::GetActiveWindow());
            CreateAnimationSurfaces();
            return 0;
        }
        case sys::WM_DESTROY:
            CaptureMouse(false);
            ResetContent();
            break;
        case sys::WM_PAINT:
            OnPaint();
            return 0;
        case sys::WM_ERASEBKGND:
            return sys::TRUE_;
        case sys::WM_NCPAINT:
            if (ui::Window* p = GetParent()) p->SendMessage(WM_GLC_BEFORE_PAINT, 0, 0);
            break;
        case ui::WM_SYSCOLORCHANGE:
            return 0;  // the navigation buttons' theme colours: none here
        case sys::WM_SIZE:
            OnSize(sys::LOWORD(static_cast<sys::DWORD_PTR>(lp)), sys::HIWORD(static_cast<sys::DWORD_PTR>(lp)));
            return 0;
        case sys::WM_VSCROLL:
            OnVScroll(sys::LOWORD(static_cast<sys::DWORD_PTR>(wp)), m_vScrollBar.GetWx() ? [&] {
                ui::SCROLLINFO si;
                m_vScrollBar.GetScrollInfo(&si);
                return si.nTrackPos;
            }() : static_cast<int>(sys::HIWORD(static_cast<sys::DWORD_PTR>(wp))));
            return 0;
        case sys::WM_HSCROLL:
            OnHScroll(sys::LOWORD(static_cast<sys::DWORD_PTR>(wp)), sys::HIWORD(static_cast<sys::DWORD_PTR>(wp)));
            return 0;
        case sys::WM_MOUSEWHEEL:
            return OnMouseWheel(sys::LOWORD(static_cast<sys::DWORD_PTR>(wp)),
                                static_cast<short>(sys::HIWORD(static_cast<sys::DWORD_PTR>(wp))), pt);
        case sys::WM_TIMER:
            if (wp == kBandScrollTimer) OnBandTimer();
            return 0;
        case sys::WM_KEYDOWN:
            if (OnKeyDown(static_cast<sys::UINT>(wp))) return 0;
            break;
        case sys::WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_LBUTTONUP:
            OnLButtonUp(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_LBUTTONDBLCLK: {
            sys::POINT p = pt;
            int index, type, part;
            HitTest(&p, &index, &type, &part, sys::FALSE_);
            return 0;
        }
        case sys::WM_RBUTTONDOWN:
            OnRButtonDown(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_RBUTTONUP:
            OnRButtonUp(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_MOUSEMOVE:
            OnMouseMove(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_NOTIFY: {
            auto* nm = reinterpret_cast<ui::NMHEADER*>(lp);
            if (nm && nm->hdr.idFrom == 100) {
                if (nm->hdr.code == ui::HDN_ITEMCHANGINGW && nm->pitem && (nm->pitem->mask & ui::HDI_WIDTH))
                    PostMessage(WM_GLC_COLUMN_WIDTH, static_cast<sys::WPARAM>(nm->iItem), nm->pitem->cxy);
                if (nm->hdr.code == ui::HDN_ENDDRAG) {
                    PostRepaint();
                    PostMessage(WM_GLC_COLUMN_DRAG_END, 0, 0);
                }
                return 0;
            }
            break;
        }
        case WM_GLC_COLUMN_WIDTH:
            OnColumnWidthChanged();
            return 0;
        case WM_GLC_REPAINT:
            m_repaintPosted = false;
            RepaintAll();
            return 0;
        case WM_GLC_INVALIDATE_ENTRY: {
            sys::RECT r;
            if (GetEntryRect(static_cast<int>(wp), &r, sys::TRUE_) && GetWx())
                GetWx()->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
            return 0;
        }
        default:
            break;
    }
    return ui::Window::WindowProc(msg, wp, lp);
}
