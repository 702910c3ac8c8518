// The grouped list's table, layout and interface: view modes, rows and
// columns, scroll ranges, the visible range, hit tests, selection and groups.
#include <wx/window.h>

#include <algorithm>
#include <mutex>

#include "controls/grouped_list/grouping_list_ctrl.h"
#include "platform/system/eventlog.h"
#include "platform/system/syscolors.h"
#include "platform/ui/dpi.h"

namespace {

// Every created list, with the program's main window of the moment.
struct RegistryEntry {
    CGroupingListCtrl* list;
    ui::Window* mainWindow;
};
std::vector<RegistryEntry>& Registry() {
    static std::vector<RegistryEntry> r;
    return r;
}

bool Intersects(const sys::RECT& a, const sys::RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CGroupingListCtrl::CGroupingListCtrl()
    : m_nGroupHeaderHeight(ui::DpiScaleY(30)),
      m_nMaxSpacing(std::min(ui::GetSystemMetrics(ui::SM_CXSMICON), ui::GetSystemMetrics(ui::SM_CYSMICON))),
      m_cxVScroll(ui::GetSystemMetrics(ui::SM_CXVSCROLL)),
      m_cyHScroll(ui::GetSystemMetrics(ui::SM_CYHSCROLL)),
      m_crBackground(sys::GetSysColor(sys::COLOR_WINDOW)),
      m_crText(sys::GetSysColor(sys::COLOR_WINDOWTEXT)),
      m_crHot(sys::GetSysColor(sys::COLOR_HOTLIGHT)),
      m_crHighlight(sys::GetSysColor(sys::COLOR_HIGHLIGHT)),
      m_nSpacing(ui::DpiScaleX(10)) {
    for (auto& s : m_cellSize) s = sys::SIZE{ui::DpiScaleY(75), ui::DpiScaleY(75)};
    m_cellSize[2] = sys::SIZE{-1, -1};
    m_cellSize[6] = sys::SIZE{1, 60};
    m_hInfo.nMax = 0;
}

CGroupingListCtrl::~CGroupingListCtrl() {
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [this](const RegistryEntry& e) { return e.list == this; }), r.end());
    DestroyWindow();
}

bool CGroupingListCtrl::Create(sys::DWORD style, const sys::RECT& rc, ui::Window* parent, sys::UINT id) {
    m_ownClient = sys::RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    const bool made = parent && parent->GetWx() ? CreateChild(parent, id, rc, style | ui::WS_HSCROLL)
                                                 : CreateMessageOnly(parent, id);
    if (!made) return false;
    // The creation steps (WM_CREATE) ran with the window.
    if (GetWx()) {
        // Every paint fills its whole update area itself: no erasing first.
        GetWx()->SetBackgroundStyle(wxBG_STYLE_PAINT);
        GetWx()->SetScrollbar(wxHORIZONTAL, 0, 0, 0);
        for (auto t : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                       wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
            GetWx()->Bind(t, [this](wxScrollWinEvent& e) {
                if (e.GetOrientation() != wxHORIZONTAL) return;
                const wxEventType et = e.GetEventType();
                sys::UINT code = ui::SB_THUMBTRACK;
                if (et == wxEVT_SCROLLWIN_LINEUP) code = ui::SB_LINELEFT;
                else if (et == wxEVT_SCROLLWIN_LINEDOWN) code = ui::SB_LINERIGHT;
                else if (et == wxEVT_SCROLLWIN_PAGEUP) code = ui::SB_PAGELEFT;
                else if (et == wxEVT_SCROLLWIN_PAGEDOWN) code = ui::SB_PAGERIGHT;
                else if (et == wxEVT_SCROLLWIN_TOP) code = ui::SB_LEFT;
                else if (et == wxEVT_SCROLLWIN_BOTTOM) code = ui::SB_RIGHT;
                else if (et == wxEVT_SCROLLWIN_THUMBRELEASE) code = ui::SB_THUMBPOSITION;
                SendMessage(sys::WM_HSCROLL, sys::MAKEWPARAM(static_cast<sys::WORD>(code), static_cast<sys::WORD>(e.GetPosition())), 0);
            });
        }
    }
    return true;
}

sys::RECT CGroupingListCtrl::ClientRect() const {
    if (GetWx()) {
        sys::RECT rc;
        GetClientRect(&rc);
        return rc;
    }
    return m_ownClient;
}

int CGroupingListCtrl::HeaderOffset() const { return m_bHeaderVisible ? ui::DpiScaleY(20) : 0; }
int CGroupingListCtrl::ViewTop() const { return m_vScrollBar.GetScrollPos() + HeaderOffset(); }

bool CGroupingListCtrl::IsVScrollBarShown() const {
    ui::SCROLLINFO si;
    m_vScrollBar.GetScrollInfo(&si);
    return si.nMax != 0;
}

// ---- hooks ----------------------------------------------------------------------------------

sys::COLORREF CGroupingListCtrl::GetBackgroundColor() { return m_crBackground; }
void CGroupingListCtrl::SetExtraSpacing(int) {}

int CGroupingListCtrl::MeasureItemText(int index) {
    if (ValidEntry(index)) m_items[static_cast<size_t>(index)].nTextWidth = 35;
    return 35;
}

sys::BOOL CGroupingListCtrl::GetGroupText(int, std::string*) { return sys::FALSE_; }

int CGroupingListCtrl::HitTestItemPart(sys::POINT* pt, int index) {
    if ((m_nViewMode == 0 || m_nViewMode == 5) && ValidEntry(index)) {
        const sys::RECT& c = m_items[static_cast<size_t>(index)].rcItem;
        const sys::RECT hot{c.left + m_rcItemHotSpot.left, c.top + m_rcItemHotSpot.top, c.left + m_rcItemHotSpot.right,
                            c.top + m_rcItemHotSpot.bottom};
        if (pt->x >= hot.left && pt->x < hot.right && pt->y >= hot.top && pt->y < hot.bottom) return 3;
    }
    return 2;
}

int CGroupingListCtrl::HitTestGroupPart(sys::POINT* pt, int index) {
    if (!ValidEntry(index)) return 0;
    const sys::RECT& c = m_items[static_cast<size_t>(index)].rcItem;
    return pt->x >= c.right - 25 && pt->x < c.right - 5 && pt->y >= c.top + 5 && pt->y < c.bottom - 5 ? 1 : 0;
}

int CGroupingListCtrl::HitTest(sys::POINT* pt, int* pIndex, int* pType, int* pPart, sys::BOOL bExact) {
    pt->x += m_hInfo.nPos;
    pt->y += m_vScrollBar.GetScrollPos();
    *pIndex = -1;
    *pType = 0;
    *pPart = 0;
    if (m_nEntries == 0 || m_nFirstVisible < 0 || m_nLastVisible < 0) return 0;
    const int margin = GetItemMargin();
    for (int i = m_nFirstVisible; i <= m_nLastVisible && i < m_nEntries; ++i) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (!e.bPlaced) continue;
        sys::RECT c = e.rcItem;
        if (e.nType == kEntryItem && !bExact) {
            c.left += margin;
            c.top += margin;
            c.right -= margin;
            c.bottom -= margin;
        }
        if (pt->x >= c.left && pt->x < c.right && pt->y >= c.top && pt->y < c.bottom) {
            *pIndex = i;
            *pType = e.nType;
            *pPart = e.nType == kEntryItem ? HitTestItemPart(pt, i) : HitTestGroupPart(pt, i);
            return *pPart;
        }
    }
    return 0;
}

// ---- content and layout ----------------------------------------------------------------------

void CGroupingListCtrl::ResetContent() {
    m_items.clear();
    m_items.shrink_to_fit();
    m_nEntries = m_nItems = m_nGroups = 0;
    m_nContentExtent = 0;
    m_nColumns = 0;
    m_nRows = 0;
    m_nLabelEditEntry = -1;
    m_cellSize[2] = sys::SIZE{-1, -1};
    m_paintList.clear();
    m_nFirstVisible = m_nLastVisible = -1;
    m_selected.clear();
    m_changed.clear();
    m_nCurrent = -1;
    m_nAnchor = m_nCaret = 0;
    m_bBanding = 0;
    m_ptBandStart = sys::POINT{-1, -1};
    m_rcBand = sys::RECT{0, 0, 0, 0};
}

void CGroupingListCtrl::FillTable(const std::vector<int>& groupSizes, int items) {
    ResetContent();
    m_bGrouped = !groupSizes.empty();
    m_nGroups = static_cast<int>(groupSizes.size());
    m_nItems = m_bGrouped ? 0 : std::max(0, items);
    for (int n : groupSizes) m_nItems += std::max(0, n);
    m_nEntries = m_nItems + m_nGroups;
    m_items.assign(static_cast<size_t>(m_nEntries), Item_Tag{});
    int i = 0;
    if (m_bGrouped) {
        for (int g = 0; g < m_nGroups; ++g) {
            Item_Tag& h = m_items[static_cast<size_t>(i)];
            h.nType = kEntryHeader;
            h.nOwner = g;
            h.nData = -1;
            h.bPlaced = 1;
            h.nCount = std::max(0, groupSizes[static_cast<size_t>(g)]);
            h.nTocGroup = g;
            h.bExpanded = 1;
            const int header = i++;
            for (int k = 0; k < h.nCount; ++k, ++i) {
                Item_Tag& e = m_items[static_cast<size_t>(i)];
                e.nType = kEntryItem;
                e.nOwner = header;
                e.nData = k;
                e.bPlaced = 1;
            }
        }
    } else {
        for (; i < m_nEntries; ++i) {
            Item_Tag& e = m_items[static_cast<size_t>(i)];
            e.nType = kEntryItem;
            e.nData = i;
            e.bPlaced = 1;
        }
    }
    SetCurrent(m_nEntries > 0 ? 0 : -1);
    const sys::RECT c = ClientRect();
    Relayout(c.right, c.bottom, sys::TRUE_);
    UpdateVScrollBar();
    UpdateHScrollBar();
    UpdateVisibleRange(0, sys::TRUE_);
}

int CGroupingListCtrl::ColumnsForWidth(int width) const {
    if (m_nViewMode == 1 || m_nViewMode == 4 || m_nViewMode == 6) return 1;
    const int w = m_cellSize[m_nViewMode].cx;
    return std::max(1, w > 0 ? width / w : 1);
}

int CGroupingListCtrl::GetItemMargin() const {
    switch (m_nViewMode) {
        case 0: case 5: case 6: return m_nSpacing;
        case 3: return ui::DpiScaleY(5);
        default: return 0;
    }
}

int CGroupingListCtrl::GetColumnsTotalWidth() const {
    int total = 0;
    ui::HDITEM h;
    for (int i = 0; i < m_header.GetItemCount(); ++i)
        if (m_header.GetItem(i, &h)) total += h.cxy;
    return total;
}

void CGroupingListCtrl::PlaceHeader() {
    const sys::RECT c = ClientRect();
    const int width = std::max(GetColumnsTotalWidth(), static_cast<int>(c.right - c.left));
    m_header.MoveWindow(sys::RECT{-m_hInfo.nPos, 0, -m_hInfo.nPos + width, ui::DpiScaleY(20)});
}

void CGroupingListCtrl::PlaceVScrollBar(int cx, int cy) {
    // Below the header when it shows (it covers the top of the right edge):
    // the bar moving never makes the toolkit draw the header again.
    m_vScrollBar.MoveWindow(sys::RECT{cx - m_cxVScroll, HeaderOffset(), cx, std::max(HeaderOffset(), cy)});
}

int CGroupingListCtrl::SetViewMode(int mode) {
    if (mode < 0 || mode > 6) return -1;
    const int previous = m_nViewMode;
    if (mode == previous) return previous;
    m_nViewMode = mode;
    m_bHeaderVisible = mode == 1 || mode == 4;
    m_header.ShowWindow(m_bHeaderVisible != 0);
    if (m_bHeaderVisible) PlaceHeader();
    {
        const sys::RECT c = ClientRect();
        PlaceVScrollBar(c.right - c.left, c.bottom - c.top);
    }
    m_nContentExtent = 0;
    m_nRows = -1;
    const sys::RECT c = ClientRect();
    const int cx = c.right - c.left, cy = c.bottom - c.top;
    if (cx > 0 && cy > 0) {
        const sys::BOOL changed = mode == 2 || mode == 5 ? LayoutHorizontal(cy) : Relayout(cx, cy, sys::FALSE_);
        if (changed) {
            UpdateVScrollBar();
            UpdateHScrollBar();
            UpdateVisibleRange(0, sys::TRUE_);
            RepaintAll();
        }
    }
    return previous;
}

sys::BOOL CGroupingListCtrl::SetItemSize(const sys::SIZE* size) {
    if (m_nViewMode == 1 || m_nViewMode == 2 || m_nViewMode == 3) return sys::FALSE_;
    m_cellSize[0] = *size;
    m_cellSize[5] = *size;
    m_cellSize[1] = sys::SIZE{GetColumnsTotalWidth(), ui::GetSystemMetrics(ui::SM_CYSMICON) + 2 * ui::DpiScaleY(2)};
    m_cellSize[4] = sys::SIZE{GetColumnsTotalWidth(), size->cy};
    m_nContentExtent = 0;
    const sys::RECT c = ClientRect();
    const int cx = c.right - c.left, cy = c.bottom - c.top;
    if (cx > 0 && cy > 0) {
        if (m_nViewMode == 5) LayoutHorizontal(cy);
        else Relayout(cx, cy, sys::FALSE_);
    }
    UpdateVScrollBar();
    UpdateHScrollBar();
    UpdateVisibleRange(0, sys::TRUE_);
    SendMessage(WM_GLC_ITEM_SIZE, 0, 0);
    PostRepaint();
    return sys::TRUE_;
}

void CGroupingListCtrl::LayoutRows(int start, int y) {
    const sys::RECT c = ClientRect();
    const int avail = (c.right - c.left) - (IsVScrollBarShown() ? m_cxVScroll : 0);
    if (m_nViewMode == 6) m_cellSize[6].cx = std::max(avail, ui::DpiScaleX(150));
    int rowWidth = avail;
    if (m_nViewMode == 1 || m_nViewMode == 4) rowWidth = std::max(avail, static_cast<int>(m_cellSize[m_nViewMode].cx));
    const sys::SIZE cell = m_cellSize[m_nViewMode];
    const int step = cell.cx + m_nExtraSpacing;
    const int columns = std::max(1, m_nColumns);
    // The items of one group under y: rows of `columns` cells.
    auto layoutGroup = [&](int index, int n, int top, bool expanded) {
        if (!expanded) {
            for (int k = 0; k < n; ++k) m_items[static_cast<size_t>(index + k)].bPlaced = 0;
            return top;
        }
        for (int k = 0; k < n; ++k) {
            const int row = k / columns, col = k % columns;
            Item_Tag& e = m_items[static_cast<size_t>(index + k)];
            e.rcItem = sys::RECT{col * step, top + row * cell.cy, col * step + step, top + row * cell.cy + cell.cy};
            e.bPlaced = 1;
        }
        const int rows = (n + columns - 1) / columns;
        return top + rows * cell.cy;
    };
    if (m_bGrouped) {
        int i = start;
        while (i < m_nEntries) {
            Item_Tag& h = m_items[static_cast<size_t>(i)];
            const int width = m_nViewMode == 6 ? std::max(avail, ui::DpiScaleX(150)) : rowWidth;
            h.rcItem = sys::RECT{0, y, width, y + m_nGroupHeaderHeight};
            h.bPlaced = 1;
            y = layoutGroup(i + 1, h.nCount, h.rcItem.bottom, h.bExpanded != 0);
            i += 1 + h.nCount;
        }
    } else {
        y = layoutGroup(0, m_nEntries, y, true);
    }
    m_nContentExtent = y;
}

sys::BOOL CGroupingListCtrl::Relayout(int width, int height, sys::BOOL bForce) {
    if (m_nEntries == 0) return sys::FALSE_;
    const int headerOffset = HeaderOffset();
    height -= headerOffset;
    const bool shown = IsVScrollBarShown();
    if (shown) width -= m_cxVScroll;
    SetExtraSpacing(m_nExtraSpacing);
    int columns = ColumnsForWidth(width);
    sys::BOOL result = sys::FALSE_;
    if (m_nContentExtent == 0) {
        m_nColumns = columns;
        LayoutRows(0, headerOffset);
        result = sys::TRUE_;
    } else {
        const bool hidden = !shown;
        auto flipNeeded = [&] { return (hidden && m_nContentExtent > height) || (!hidden && m_nContentExtent < height); };
        bool flipped = false;
        if (flipNeeded()) {
            width += hidden ? -m_cxVScroll : m_cxVScroll;
            columns = ColumnsForWidth(width);
            flipped = true;
        }
        if (columns != m_nColumns || bForce || m_nViewMode == 6) {
            m_nColumns = columns;
            LayoutRows(0, headerOffset);
            if (flipNeeded() && !flipped) {
                width += hidden ? -m_cxVScroll : m_cxVScroll;
                const int again = ColumnsForWidth(width);
                if (again != m_nColumns) {
                    m_nColumns = again;
                    LayoutRows(0, headerOffset);
                }
                columns = m_nColumns;
            }
            result = sys::TRUE_;
        }
    }
    SetExtraSpacing((width - columns * m_cellSize[m_nViewMode].cx) / std::max(1, columns));
    return result;
}

sys::BOOL CGroupingListCtrl::LayoutHorizontal(int height) {
    if (m_nViewMode == 2) {
        const int rowH = ui::DpiScaleY(18);
        const int rows = std::max(1, height / rowH);
        if (rows == m_nRows) return sys::FALSE_;
        m_nRows = rows;
        if (m_cellSize[2].cx == -1) {
            int widest = ui::DpiScaleX(110);
            for (int i = 0; i < m_nEntries; ++i) widest = std::max(widest, MeasureItemText(i));
            m_cellSize[2] = sys::SIZE{widest + rowH, rowH};
        }
        for (int i = 0; i < m_nEntries; ++i) {
            const int col = i / rows, k = i % rows;
            Item_Tag& e = m_items[static_cast<size_t>(i)];
            const int x = col * m_cellSize[2].cx;
            e.rcItem = sys::RECT{x, rowH * k, x + rowH + e.nTextWidth, rowH * (k + 1)};
            e.bPlaced = 1;
        }
        return sys::TRUE_;
    }
    m_nRows = 1;
    int x = 0;
    for (int i = 0; i < m_nEntries; ++i) {
        Item_Tag& e = m_items[static_cast<size_t>(i)];
        e.rcItem = sys::RECT{x, 0, x + m_cellSize[5].cx, m_cellSize[5].cy};
        e.bPlaced = 1;
        x = e.rcItem.right;
    }
    return sys::TRUE_;
}

void CGroupingListCtrl::UpdateVScrollBar() {
    const bool wasShown = IsVScrollBarShown();
    const sys::RECT c = ClientRect();
    const int height = c.bottom - c.top;
    ui::SCROLLINFO si;
    si.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
    if (m_nViewMode == 2 || m_nViewMode == 5 || m_nEntries == 0 || m_nContentExtent <= height) {
        si.nMin = si.nMax = 0;
        si.nPage = 0;
        m_vScrollBar.SetScrollInfo(si);
        m_vScrollBar.SetScrollPos(0);
        m_vScrollBar.ShowWindow(false);
    } else {
        si.nMin = 0;
        si.nMax = m_nContentExtent;
        si.nPage = static_cast<sys::UINT>(height);
        m_vScrollBar.SetScrollInfo(si);
        m_vScrollBar.ShowWindow(true);
    }
    // No group navigation buttons here.
    if (wasShown != IsVScrollBarShown()) UpdateGroupHeaderWidths();
}

void CGroupingListCtrl::SetHScrollInfo(int min, int max, int page, int pos) {
    m_hInfo.nMin = min;
    m_hInfo.nMax = max;
    m_hInfo.nPage = static_cast<sys::UINT>(std::max(0, page));
    m_hInfo.nPos = std::clamp(pos, min, std::max(min, max - page));
    if (GetWx()) GetWx()->SetScrollbar(wxHORIZONTAL, m_hInfo.nPos, std::max(0, page), max > 0 ? max : 0);
}

void CGroupingListCtrl::SetHPos(int pos) { SetHScrollInfo(m_hInfo.nMin, m_hInfo.nMax, static_cast<int>(m_hInfo.nPage), pos); }

void CGroupingListCtrl::UpdateHScrollBar() {
    const sys::RECT c = ClientRect();
    const int width = c.right - c.left;
    int extent = 0;
    const bool vbar = IsVScrollBarShown();
    if (m_nViewMode == 1 || m_nViewMode == 4) {
        extent = m_cellSize[m_nViewMode].cx + (vbar ? m_cxVScroll : 0);
    } else if (m_nViewMode == 2 || m_nViewMode == 5) {
        const int rows = std::max(1, m_nRows);
        const int cw = std::max(1, static_cast<int>(m_cellSize[m_nViewMode].cx));
        extent = cw * ((m_nEntries + rows - 1) / rows);
        if (width < extent) extent += width % cw;
    } else if (m_nViewMode == 6) {
        extent = m_cellSize[6].cx + (vbar ? m_cxVScroll : 0);
    }
    if (extent <= width) SetHScrollInfo(0, 0, 0, 0);
    else SetHScrollInfo(0, extent, width, m_hInfo.nPos);
}

void CGroupingListCtrl::UpdateGroupHeaderWidths() {
    if (m_nViewMode == 2 || m_nViewMode == 5) return;
    const sys::RECT c = ClientRect();
    const int right = std::max(static_cast<int>(c.right) - (IsVScrollBarShown() ? m_cxVScroll : 0),
                               static_cast<int>(m_cellSize[m_nViewMode].cx));
    for (int i = 0; i < m_nEntries; ++i) {
        Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (e.nType == kEntryHeader) e.rcItem.right = right;
    }
    Invalidate(true);
    UpdateWindow();
}

// ---- geometry --------------------------------------------------------------------------------

sys::BOOL CGroupingListCtrl::GetEntryRect(int index, sys::RECT* rc, sys::BOOL bClient) const {
    if (!ValidEntry(index)) return sys::FALSE_;
    *rc = m_items[static_cast<size_t>(index)].rcItem;
    if (bClient) {
        const int dx = m_hInfo.nPos, dy = m_vScrollBar.GetScrollPos();
        rc->left -= dx;
        rc->right -= dx;
        rc->top -= dy;
        rc->bottom -= dy;
    }
    return sys::TRUE_;
}

sys::BOOL CGroupingListCtrl::IsEntryFullyVisible(int index) const {
    sys::RECT r;
    if (!GetEntryRect(index, &r, sys::TRUE_)) return sys::TRUE_;
    const sys::RECT c = ClientRect();
    const int top = HeaderOffset();
    const int right = c.right - (IsVScrollBarShown() ? m_cxVScroll : 0);
    return r.top >= top && r.bottom <= c.bottom && r.left >= 0 && r.right <= std::max(right, static_cast<int>(r.right - r.left))
               ? sys::TRUE_
               : sys::FALSE_;
}

int CGroupingListCtrl::GetFirstVisible() {
    if (m_nEntries > 0 && m_nFirstVisible == -1) UpdateVisibleRange(0, sys::TRUE_);
    return m_nFirstVisible;
}

void CGroupingListCtrl::UpdateVisibleRange(int start, sys::BOOL bForward) {
    if (m_nEntries == 0 || start < 0) return;
    start = std::min(start, m_nEntries - 1);
    m_nFirstVisible = m_nLastVisible = -1;
    const sys::RECT c = ClientRect();
    const int hpos = m_hInfo.nPos, vpos = m_vScrollBar.GetScrollPos();
    const sys::RECT view{hpos, vpos + HeaderOffset(), hpos + (c.right - c.left), vpos + (c.bottom - c.top)};
    const bool horizontal = m_nViewMode == 2 || m_nViewMode == 5;
    if (bForward) {
        for (int i = start; i < m_nEntries; ++i) {
            const Item_Tag& e = m_items[static_cast<size_t>(i)];
            if (!e.bPlaced) continue;
            if (horizontal ? e.rcItem.right <= view.left : e.rcItem.bottom <= view.top) continue;
            if (horizontal ? e.rcItem.left >= view.right : e.rcItem.top >= view.bottom) break;
            if (!Intersects(e.rcItem, view)) continue;
            if (m_nFirstVisible < 0) m_nFirstVisible = i;
            m_nLastVisible = i;
        }
    } else {
        for (int i = start; i >= 0; --i) {
            const Item_Tag& e = m_items[static_cast<size_t>(i)];
            if (!e.bPlaced) continue;
            if (horizontal ? e.rcItem.left >= view.right : e.rcItem.top >= view.bottom) continue;
            if (horizontal ? e.rcItem.right <= view.left : e.rcItem.bottom <= view.top) break;
            if (!Intersects(e.rcItem, view)) continue;
            if (m_nLastVisible < 0) m_nLastVisible = i;
            m_nFirstVisible = i;
        }
    }
    UpdateNavigationState();
    SendMessage(WM_GLC_VISIBLE_RANGE, 0, 0);
    PostMessage(WM_GLC_VISIBLE_RANGE_POSTED, 0, 0);
}

void CGroupingListCtrl::SetVPos(int pos) { m_vScrollBar.SetScrollPos(pos); }

sys::BOOL CGroupingListCtrl::EnsureVisible(int index, sys::BOOL bAnimate) {
    if (!ValidEntry(index) || IsEntryFullyVisible(index)) return sys::FALSE_;
    const Item_Tag& e = m_items[static_cast<size_t>(index)];
    const sys::RECT c = ClientRect();
    if (m_nViewMode == 2 || m_nViewMode == 5) {
        const int old = m_hInfo.nPos;
        const int pos = e.rcItem.left < old ? e.rcItem.left : e.rcItem.right - (c.right - c.left);
        SetHPos(pos);
        if (!bAnimate) {
            if (m_hInfo.nPos > old) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
            else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
            PostRepaint();
        }
        return sys::TRUE_;
    }
    const int old = m_vScrollBar.GetScrollPos();
    const int headerOffset = HeaderOffset();
    int pos;
    if (e.rcItem.top - headerOffset < old) pos = e.rcItem.top - headerOffset;
    else pos = old + e.rcItem.bottom - (old + (c.bottom - c.top));
    if (bAnimate) {
        AnimatedScrollTo(pos);
    } else {
        SetVPos(pos);
        if (m_vScrollBar.GetScrollPos() > old) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
        else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
        PostRepaint();
    }
    return sys::TRUE_;
}

void CGroupingListCtrl::ScrollEntryToTop(int index, sys::BOOL bRepaintIfUnchanged, sys::BOOL bAnimate) {
    if (!ValidEntry(index)) return;
    const Item_Tag& e = m_items[static_cast<size_t>(index)];
    ui::SCROLLINFO si;
    m_vScrollBar.GetScrollInfo(&si);
    const int headerOffset = HeaderOffset();
    const int old = si.nPos;
    int target = std::max(0, static_cast<int>(e.rcItem.top) - headerOffset);
    const int last = std::max(0, si.nMax - static_cast<int>(si.nPage));
    const bool limited = target > last;
    target = std::min(target, last);
    if (old == e.rcItem.top) {
        if (bRepaintIfUnchanged) RepaintAll();
        return;
    }
    if (bAnimate) {
        AnimatedScrollTo(target);
        return;
    }
    SetVPos(target);
    if (limited) UpdateVisibleRange(m_nEntries - 1, sys::FALSE_);
    else UpdateVisibleRange(0, sys::TRUE_);
    if (target < old) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
    else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
    PostRepaint();
}

void CGroupingListCtrl::ScrollHorzToEntry(int index) {
    if (!ValidEntry(index)) return;
    SetHPos(std::max(0, static_cast<int>(m_items[static_cast<size_t>(index)].rcItem.left)));
    UpdateVisibleRange(0, sys::TRUE_);
    UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
    PostRepaint();
}

void CGroupingListCtrl::RepaintAll() {
    // The view: below the header, left of the vertical bar when it shows.
    // The header repaints itself when its columns or its place change; the
    // view is never scrolled by moving pixels, so nothing of the view's
    // ever lands on it and it is not asked to repaint here.
    if (GetWx()) {
        const sys::RECT c = ClientRect();
        const int right = c.right - (IsVScrollBarShown() ? m_cxVScroll : 0);
        const int top = HeaderOffset();
        if (right > c.left && c.bottom > top) GetWx()->RefreshRect(wxRect(c.left, top, right - c.left, c.bottom - top), false);
    }
    UpdateWindow();
}

// ---- selection, current entry, groups ----------------------------------------------------------

void CGroupingListCtrl::SelectItem(int index, sys::BOOL bSetAnchor, sys::BOOL bSetCaret) {
    if (!ValidEntry(index)) return;
    Item_Tag& e = m_items[static_cast<size_t>(index)];
    if (e.nType != kEntryItem || (e.nState & kEntrySelected)) return;
    if (bSetAnchor) m_nAnchor = index;
    if (bSetCaret) m_nCaret = index;
    e.nState |= kEntrySelected;
    m_selected.insert(index);
    if (e.bPlaced) m_changed.insert(index);
    if (m_bGrouped && ValidEntry(e.nOwner)) {
        ++m_items[static_cast<size_t>(e.nOwner)].nSelected;
        m_changed.insert(e.nOwner);
    }
}

void CGroupingListCtrl::DeselectItem(int index) {
    if (!ValidEntry(index)) return;
    Item_Tag& e = m_items[static_cast<size_t>(index)];
    if (!(e.nState & kEntrySelected)) return;
    e.nState &= ~kEntrySelected;
    m_selected.erase(index);
    m_changed.insert(index);
    if (m_bGrouped && ValidEntry(e.nOwner) && m_items[static_cast<size_t>(e.nOwner)].nType == kEntryHeader) {
        --m_items[static_cast<size_t>(e.nOwner)].nSelected;
        m_changed.insert(e.nOwner);
    }
}

void CGroupingListCtrl::SelectRange(int from, int to, sys::BOOL bSetAnchor, sys::BOOL bSetCaret) {
    if (bSetAnchor) m_nAnchor = to;
    if (bSetCaret) m_nCaret = to;
    const int lo = std::max(0, std::min(from, to)), hi = std::min(m_nEntries - 1, std::max(from, to));
    for (int i = lo; i <= hi; ++i) SelectItem(i, sys::FALSE_, sys::FALSE_);
}

void CGroupingListCtrl::ClearSelection() {
    for (int i : m_selected) {
        Item_Tag& e = m_items[static_cast<size_t>(i)];
        e.nState &= ~kEntrySelected;
        m_changed.insert(i);
        if (m_bGrouped && ValidEntry(e.nOwner)) {
            m_items[static_cast<size_t>(e.nOwner)].nSelected = 0;
            m_changed.insert(e.nOwner);
        }
    }
    m_selected.clear();
}

void CGroupingListCtrl::SelectAll() {
    ClearSelection();
    for (int i = 0; i < m_nEntries; ++i) SelectItem(i, sys::FALSE_, sys::FALSE_);
    m_changed.clear();
    PostSelectionChanged();
    RepaintAll();
}

void CGroupingListCtrl::InvertSelection() {
    for (int i = 0; i < m_nEntries; ++i) {
        if (m_items[static_cast<size_t>(i)].nType != kEntryItem) continue;
        if (IsItemSelected(i)) DeselectItem(i);
        else SelectItem(i, sys::FALSE_, sys::FALSE_);
    }
    PostSelectionChanged();
    PostRepaint();
}

void CGroupingListCtrl::ToggleGroupSelection(int header) {
    if (!ValidEntry(header)) return;
    Item_Tag& h = m_items[static_cast<size_t>(header)];
    if (h.nType != kEntryHeader) return;
    if (h.nSelected == h.nCount) {
        if (!m_bCtrlAtPress) ClearSelection();
        else
            for (int k = 1; k <= h.nCount; ++k) DeselectItem(header + k);
        return;
    }
    if (!m_bCtrlAtPress) ClearSelection();
    m_changed.insert(header);
    for (int k = 1; k <= h.nCount; ++k) SelectItem(header + k, sys::FALSE_, sys::FALSE_);
    h.nSelected = h.nCount;
}

sys::BOOL CGroupingListCtrl::IsItemSelected(int index) const {
    return ValidEntry(index) && (m_items[static_cast<size_t>(index)].nState & kEntrySelected) ? sys::TRUE_ : sys::FALSE_;
}

int CGroupingListCtrl::GetNextSelected(int after, int* pGroup, int* pData) const {
    auto it = after < 0 ? m_selected.begin() : m_selected.upper_bound(after);
    if (it == m_selected.end()) return -1;
    const Item_Tag& e = m_items[static_cast<size_t>(*it)];
    if (pData) *pData = e.nData;
    if (pGroup) *pGroup = m_bGrouped && ValidEntry(e.nOwner) ? m_items[static_cast<size_t>(e.nOwner)].nOwner : -1;
    return *it;
}

void CGroupingListCtrl::SetCurrent(int index) {
    if (index == m_nCurrent) return;
    SendMessage(WM_GLC_CURRENT_CHANGING, 0, 0);
    if (ValidEntry(m_nCurrent)) {
        m_items[static_cast<size_t>(m_nCurrent)].nState &= ~kEntryCurrent;
        m_changed.insert(m_nCurrent);
    }
    if (ValidEntry(index)) {
        m_items[static_cast<size_t>(index)].nState |= kEntryCurrent;
        m_changed.insert(index);
    }
    m_nCurrent = index;
}

int CGroupingListCtrl::GetCurrentInfo(int* pGroup, int* pData) const {
    if (pGroup) *pGroup = -1;
    if (pData) *pData = -1;
    if (m_nEntries == 0 || !ValidEntry(m_nCurrent)) return -1;
    const Item_Tag& e = m_items[static_cast<size_t>(m_nCurrent)];
    if (e.nType == kEntryHeader) {
        if (pGroup) *pGroup = e.nOwner;
    } else {
        if (pData) *pData = e.nData;
        if (pGroup && m_bGrouped && ValidEntry(e.nOwner)) *pGroup = m_items[static_cast<size_t>(e.nOwner)].nOwner;
    }
    return m_nCurrent;
}

void CGroupingListCtrl::SetDropHilite(int index) {
    if (ValidEntry(m_nDropHilite)) {
        m_items[static_cast<size_t>(m_nDropHilite)].nState &= ~kEntryDropHilite;
        m_changed.insert(m_nDropHilite);
    }
    if (ValidEntry(index) && m_items[static_cast<size_t>(index)].nType == kEntryItem) {
        m_items[static_cast<size_t>(index)].nState |= kEntryDropHilite;
        m_changed.insert(index);
    }
    m_nDropHilite = index;
}

int CGroupingListCtrl::GetItemGroup(int index) const {
    if (!ValidEntry(index) || !m_bGrouped) return -1;
    const Item_Tag& e = m_items[static_cast<size_t>(index)];
    return ValidEntry(e.nOwner) ? m_items[static_cast<size_t>(e.nOwner)].nOwner : -1;
}

void CGroupingListCtrl::InvalidateSelection() {
    if (GetWx()) {
        for (int i : m_changed) {
            sys::RECT r;
            if (GetEntryRect(i, &r, sys::TRUE_))
                GetWx()->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
        }
    }
    m_changed.clear();
}

void CGroupingListCtrl::SetAllGroupsExpanded(sys::BOOL bExpand) {
    if (!m_bGrouped || m_nEntries == 0) return;
    bool changed = false;
    for (Item_Tag& e : m_items) {
        if (e.nType == kEntryHeader && e.bExpanded != (bExpand ? 1 : 0)) {
            e.bExpanded = bExpand ? 1 : 0;
            changed = true;
        }
    }
    if (!changed) return;
    m_nContentExtent = 0;
    const sys::RECT c = ClientRect();
    Relayout(c.right - c.left, c.bottom - c.top, sys::TRUE_);
    UpdateVScrollBar();
    UpdateHScrollBar();
    UpdateVisibleRange(0, sys::TRUE_);
    RepaintAll();
}

void CGroupingListCtrl::ToggleGroupExpanded(int header) {
    if (!ValidEntry(header) || m_items[static_cast<size_t>(header)].nType != kEntryHeader) return;
    Item_Tag& h = m_items[static_cast<size_t>(header)];
    h.bExpanded = !h.bExpanded;
    const bool expanded = h.bExpanded != 0;
    if (expanded) {
        LayoutRows(header, h.rcItem.top);
        if (m_bSurfacesReady && m_bAnimate) AnimateGroupToggle(header, sys::TRUE_);
    } else {
        if (m_bSurfacesReady && m_bAnimate) AnimateGroupToggle(header, sys::FALSE_);
        LayoutRows(header, h.rcItem.top);
    }
    UpdateVScrollBar();
    UpdateVisibleRange(0, sys::TRUE_);
    if (!expanded) {
        RepaintAll();
        return;
    }
    const Item_Tag& hh = m_items[static_cast<size_t>(header)];
    const int last = header + hh.nCount;
    const sys::RECT c = ClientRect();
    if (hh.nCount > 0 && m_items[static_cast<size_t>(last)].rcItem.bottom - hh.rcItem.top > c.bottom - c.top)
        ScrollEntryToTop(header, sys::FALSE_, m_bAnimate);
    else if (hh.nCount > 0)
        EnsureVisible(last, m_bAnimate);
    RepaintAll();
}

// ---- animation surfaces ------------------------------------------------------------------------

namespace {
bool g_surfacesSuspended = false;
}

void CGroupingListCtrl::CreateAnimationSurfaces() {
    if (g_surfacesSuspended) return;
    // The expand and collapse animation draws through off-screen surfaces of
    // the display that this system does not have; lists repaint at once.
    static std::once_flag logged;
    std::call_once(logged, [] { sys::DebugOut("Grouped list: animated group toggling skipped, no animation surfaces\n"); });
    m_bSurfacesReady = 0;
}

void CGroupingListCtrl::SuspendAnimationSurfaces() {
    g_surfacesSuspended = true;
    for (auto& e : Registry()) e.list->m_bSurfacesReady = 0;
}

void CGroupingListCtrl::ResumeAnimationSurfaces() {
    g_surfacesSuspended = false;
    for (auto& e : Registry()) e.list->CreateAnimationSurfaces();
}

void CGroupingListCtrl::AnimateGroupToggle(int, sys::BOOL) {
    // Runs only with animation surfaces; see CreateAnimationSurfaces.
}

// Adds a list to the registry (the last creation step).
void RegisterGroupingList(CGroupingListCtrl* list, ui::Window* mainWindow) { Registry().push_back({list, mainWindow}); }
