// The grouped list's input: clicks with and without Ctrl and Shift, the press
// that turns into a drag, band selection with auto-scroll, and keyboard
// navigation across rows, columns, pages and groups.
#include <algorithm>
#include <cstdlib>

#include "controls/grouped_list/grouping_list_ctrl.h"

namespace {
constexpr int kDragThreshold = 5;
constexpr int kBandThreshold = 2;
constexpr unsigned kBandTimerMs = 5;
}  // namespace

void CGroupingListCtrl::PostSelectionChanged(sys::WPARAM wp, sys::LPARAM lp) { PostMessage(WM_GLC_SELECTION, wp, lp); }

// ---- mouse ----------------------------------------------------------------------------------

void CGroupingListCtrl::OnLButtonDown(sys::UINT, sys::POINT point) {
    SetFocus();
    m_ptPress = point;
    m_bDragStarted = 0;
    m_nPendingClick = -1;
    const bool ctrl = ui::IsKeyDown(ui::VK_CONTROL), shift = ui::IsKeyDown(ui::VK_SHIFT);
    m_bCtrlAtPress = ctrl;
    m_bShiftAtPress = shift;
    sys::POINT pt = point;
    int index, type, part;
    HitTest(&pt, &index, &type, &part, sys::FALSE_);
    if (index < 0) {
        BeginBandSelect(&pt, ctrl, shift);
        return;
    }
    m_changed.clear();
    if (type == kEntryItem) {
        ItemClick(index, ctrl, shift);
        m_nDragEntry = index;
        m_bDragPending = 1;
        return;
    }
    if (HitTestGroupPart(&pt, index) == 1) {
        ToggleGroupExpanded(index);
    } else {
        ToggleGroupSelection(index);
        InvalidateSelection();
        PostSelectionChanged();
    }
}

void CGroupingListCtrl::ItemClick(int index, sys::BOOL bCtrl, sys::BOOL bShift) {
    if (IsItemSelected(index) && !bCtrl && !bShift) {
        m_nPendingClick = index;
        SetCurrent(index);
        InvalidateSelection();
        UpdateWindow();
        return;
    }
    m_nPendingClick = -1;
    if (bCtrl && !bShift) return;  // Ctrl clicks act on release
    if (!bCtrl) ClearSelection();
    if (bShift) {
        const int lo = std::min(m_nAnchor, index), hi = std::max(m_nAnchor, index);
        for (int i = lo; i <= hi; ++i) SelectItem(i, sys::FALSE_, sys::FALSE_);
    } else {
        SetCurrent(index);
        SelectItem(index, sys::TRUE_, sys::TRUE_);
    }
    if (!EnsureVisible(index, sys::FALSE_)) InvalidateSelection();
    PostSelectionChanged();
}

void CGroupingListCtrl::OnLButtonUp(sys::UINT, sys::POINT point) {
    m_bDragPending = 0;
    m_nDragEntry = -1;
    if (m_bBanding) {
        EndBandSelect();
        return;
    }
    sys::POINT pt = point;
    int hit, type, part;
    HitTest(&pt, &hit, &type, &part, sys::FALSE_);
    if (m_bDragStarted || m_bShiftAtPress) return;
    if (m_bCtrlAtPress && hit >= 0) {
        SetCurrent(hit);
        if (IsItemSelected(hit)) {
            m_nAnchor = m_nCaret = hit;
            DeselectItem(hit);
            PostSelectionChanged(static_cast<sys::WPARAM>(hit), 0);
        } else {
            SelectItem(hit, sys::TRUE_, sys::TRUE_);
            PostSelectionChanged();
        }
        InvalidateSelection();
    } else if (!m_bCtrlAtPress && hit >= 0 && IsItemSelected(hit) && hit == m_nPendingClick) {
        ClearSelection();
        m_nAnchor = m_nCaret = hit;
        SelectItem(hit, sys::TRUE_, sys::TRUE_);
        PostSelectionChanged();
        InvalidateSelection();
    }
    m_nPendingClick = -1;
}

void CGroupingListCtrl::OnRButtonDown(sys::UINT, sys::POINT point) {
    SetFocus();
    m_ptPress = point;
    sys::POINT pt = point;
    int hit, type, part;
    HitTest(&pt, &hit, &type, &part, sys::FALSE_);
    if (hit < 0) {
        BeginBandSelect(&pt, ui::IsKeyDown(ui::VK_CONTROL), ui::IsKeyDown(ui::VK_SHIFT));
        return;
    }
    if (type == kEntryItem) {
        if (!IsItemSelected(hit)) {
            ClearSelection();
            SelectItem(hit, sys::TRUE_, sys::TRUE_);
            InvalidateSelection();
            PostSelectionChanged();
        }
        SetCurrent(hit);
        m_nDragEntry = hit;
        m_bDragPending = 1;
    }
    if (!EnsureVisible(hit, sys::FALSE_)) InvalidateSelection();
}

void CGroupingListCtrl::OnRButtonUp(sys::UINT, sys::POINT) {
    m_bDragPending = 0;
    m_nDragEntry = -1;
    EndBandSelect();
}

void CGroupingListCtrl::OnMouseMove(sys::UINT, sys::POINT point) {
    if (m_nEntries == 0) return;
    if (m_bBanding) {
        TrackBand(point);
        return;
    }
    if (m_bDragPending && (std::abs(point.x - m_ptPress.x) > kDragThreshold || std::abs(point.y - m_ptPress.y) > kDragThreshold)) {
        m_bDragPending = 0;
        m_nDragEntry = -1;
        SendMessage(WM_GLC_BEGIN_DRAG, 0, 0);
        return;
    }
    sys::POINT pt = point;
    int hit, type, part;
    HitTest(&pt, &hit, &type, &part, sys::TRUE_);
    SendMessage(WM_GLC_MOUSE_OVER, static_cast<sys::WPARAM>(hit),
                sys::MAKELPARAM(static_cast<sys::WORD>(pt.x), static_cast<sys::WORD>(pt.y)));
}

// ---- band selection -----------------------------------------------------------------------------

void CGroupingListCtrl::BeginBandSelect(sys::POINT* pt, sys::BOOL bCtrl, sys::BOOL bShift) {
    CaptureMouse(true);
    m_bBanding = 1;
    m_ptBandStart = *pt;
    m_rcBand = sys::RECT{pt->x, pt->y, pt->x, pt->y};
    if (bCtrl) {
        m_bandSnapshot = m_selected;
        m_nBandMode = 1;
    } else if (bShift) {
        m_bandSnapshot = m_selected;
        m_nBandMode = 2;
    }
}

void CGroupingListCtrl::TrackBand(sys::POINT point) {
    const bool horizontal = m_nViewMode == 2 || m_nViewMode == 5;
    const sys::RECT c = ClientRect();
    ui::SCROLLINFO si;
    m_vScrollBar.GetScrollInfo(&si);
    const int pos = horizontal ? m_hInfo.nPos : si.nPos;
    const int maxPos = horizontal ? m_hInfo.nMax - static_cast<int>(m_hInfo.nPage) : si.nMax - static_cast<int>(si.nPage);
    const int coord = horizontal ? point.x : point.y;
    const int end = horizontal ? c.right : c.bottom;
    if (coord < 0 && pos > 0) {
        m_nAutoScrollDelta = coord;
        SetTimer(kBandScrollTimer, kBandTimerMs);
    } else if (coord > end && pos < maxPos) {
        m_nAutoScrollDelta = coord - end;
        SetTimer(kBandScrollTimer, kBandTimerMs);
    } else {
        m_nAutoScrollDelta = 0;
        KillTimer(kBandScrollTimer);
    }
    const sys::POINT p{point.x + m_hInfo.nPos, point.y + m_vScrollBar.GetScrollPos()};
    if (p.x == m_ptBandStart.x && p.y == m_ptBandStart.y) return;
    m_rcBand = sys::RECT{std::min(p.x, m_ptBandStart.x), std::min(p.y, m_ptBandStart.y), std::max(p.x, m_ptBandStart.x),
                         std::max(p.y, m_ptBandStart.y)};
    if (m_rcBand.right - m_rcBand.left > kBandThreshold || m_rcBand.bottom - m_rcBand.top > kBandThreshold) {
        if (horizontal) SelectInBandHorizontal(m_nFirstVisible, m_nLastVisible + 1, &m_rcBand);
        else SelectInBandVertical(m_nFirstVisible, m_nLastVisible + 1, &m_rcBand);
    }
    RepaintAll();
}

void CGroupingListCtrl::OnBandTimer() {
    if (m_nAutoScrollDelta == 0) {
        KillTimer(kBandScrollTimer);
        return;
    }
    const bool horizontal = m_nViewMode == 2 || m_nViewMode == 5;
    const int d = m_nAutoScrollDelta;
    if (!horizontal) {
        if (m_rcBand.top == m_ptBandStart.y) m_rcBand.bottom += d;
        else m_rcBand.top += d;
        if (m_rcBand.top > m_rcBand.bottom) std::swap(m_rcBand.top, m_rcBand.bottom);
    } else {
        if (m_rcBand.left == m_ptBandStart.x) m_rcBand.right += d;
        else m_rcBand.left += d;
        if (m_rcBand.left > m_rcBand.right) std::swap(m_rcBand.left, m_rcBand.right);
    }
    if (m_rcBand.right - m_rcBand.left > kBandThreshold || m_rcBand.bottom - m_rcBand.top > kBandThreshold) {
        if (horizontal) SelectInBandHorizontal(m_nFirstVisible, m_nLastVisible + 1, &m_rcBand);
        else SelectInBandVertical(m_nFirstVisible, m_nLastVisible + 1, &m_rcBand);
    }
    const int old = horizontal ? m_hInfo.nPos : m_vScrollBar.GetScrollPos();
    if (horizontal) SetHPos(old + d);
    else SetVPos(old + d);
    const int now = horizontal ? m_hInfo.nPos : m_vScrollBar.GetScrollPos();
    if (now > old) UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
    else UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
    PostRepaint();
}

void CGroupingListCtrl::BandCovers(int index) {
    // Selected unless it was selected before the band: then Ctrl (mode 1)
    // unselects it while covered, Shift (mode 2) for good.
    if (!m_bandSnapshot.count(index)) {
        SelectItem(index, sys::FALSE_, sys::FALSE_);
    } else if (m_nBandMode == 1) {
        DeselectItem(index);
    } else if (m_nBandMode == 2) {
        m_bandSnapshot.erase(index);
        DeselectItem(index);
    }
}

sys::BOOL CGroupingListCtrl::SelectInBandVertical(int from, int to, sys::RECT* band) {
    ClearSelection();
    const int margin = GetItemMargin();
    auto snap = [&](int i) { return m_bandSnapshot.count(i) != 0; };
    auto restore = [&](int i) {
        if (snap(i)) SelectItem(i, sys::FALSE_, sys::FALSE_);
        else DeselectItem(i);
    };
    from = std::max(0, from);
    to = std::min(to, m_nEntries);
    int i = from;
    // Entries before the band.
    for (; i < to; ++i) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (e.nType == kEntryHeader && !e.bExpanded) {
            for (int k = 1; k <= e.nCount; ++k)
                if (snap(i + k)) SelectItem(i + k, sys::FALSE_, sys::FALSE_);
            i += e.nCount;
            continue;
        }
        if (e.rcItem.bottom - margin < band->top) restore(i);
        else break;
    }
    // Entries from the band on.
    for (; i < to; ++i) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (e.rcItem.top + margin > band->bottom) {
            for (int k = i; k < m_nEntries; ++k)
                if (snap(k)) SelectItem(k, sys::FALSE_, sys::FALSE_);
            break;
        }
        if (e.nType == kEntryHeader && !e.bExpanded) {
            for (int k = 1; k <= e.nCount; ++k)
                if (snap(i + k)) SelectItem(i + k, sys::FALSE_, sys::FALSE_);
            i += e.nCount;
            continue;
        }
        const sys::RECT c{e.rcItem.left + margin, e.rcItem.top + margin, e.rcItem.right - margin, e.rcItem.bottom - margin};
        const bool inBand = e.nType == kEntryItem && e.bPlaced && c.left < band->right && band->left < c.right &&
                            c.top < band->bottom && band->top < c.bottom;
        if (inBand) BandCovers(i);
        else restore(i);
    }
    // Snapshot entries outside the walked range stay as they were.
    for (int k : m_bandSnapshot)
        if ((k < from || k >= to) && ValidEntry(k)) SelectItem(k, sys::FALSE_, sys::FALSE_);
    return m_selected.empty() ? sys::FALSE_ : sys::TRUE_;
}

sys::BOOL CGroupingListCtrl::SelectInBandHorizontal(int from, int to, sys::RECT* band) {
    ClearSelection();
    auto snap = [&](int i) { return m_bandSnapshot.count(i) != 0; };
    from = std::max(0, from);
    to = std::min(to, m_nEntries);
    for (int i = from; i < to; ++i) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        const bool inBand = e.bPlaced && e.rcItem.left < band->right && band->left < e.rcItem.right &&
                            e.rcItem.top < band->bottom && band->top < e.rcItem.bottom;
        if (inBand) {
            BandCovers(i);
        } else if (snap(i)) {
            SelectItem(i, sys::FALSE_, sys::FALSE_);
        }
    }
    for (int k : m_bandSnapshot)
        if ((k < from || k >= to) && ValidEntry(k)) SelectItem(k, sys::FALSE_, sys::FALSE_);
    return m_selected.empty() ? sys::FALSE_ : sys::TRUE_;
}

void CGroupingListCtrl::EndBandSelect() {
    if (!m_bBanding) return;
    CaptureMouse(false);
    KillTimer(kBandScrollTimer);
    const int w = m_rcBand.right - m_rcBand.left, h = m_rcBand.bottom - m_rcBand.top;
    if (w > 0 || h > 0) {
        if (w > kBandThreshold || h > kBandThreshold) {
            if (m_nViewMode == 2 || m_nViewMode == 5) SelectInBandHorizontal(0, m_nEntries, &m_rcBand);
            else SelectInBandVertical(0, m_nEntries, &m_rcBand);
        }
    } else if (m_nBandMode == 0) {
        ClearSelection();
        if (ValidEntry(m_nCurrent)) m_nAnchor = m_nCaret = m_nCurrent;
    }
    m_nBandMode = 0;
    m_bBanding = 0;
    m_bandSnapshot.clear();
    m_rcBand = sys::RECT{0, 0, 0, 0};
    PostSelectionChanged();
    RepaintAll();
}

// ---- keyboard -----------------------------------------------------------------------------------

int CGroupingListCtrl::NextPlacedItem(int index, sys::BOOL bForward) {
    for (int i = bForward ? index + 1 : index - 1; i >= 0 && i < m_nEntries; i += bForward ? 1 : -1) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (e.bPlaced && e.nType == kEntryItem) return i;
    }
    return -1;
}

int CGroupingListCtrl::FindInRowForward(int start, int x) {
    if (!ValidEntry(start)) return -1;
    const int bottom = m_items[static_cast<size_t>(start)].rcItem.bottom;
    int last = start;
    for (int i = start; i < m_nEntries && m_items[static_cast<size_t>(i)].rcItem.bottom == bottom; ++i) {
        if (m_items[static_cast<size_t>(i)].rcItem.left == x) return i;
        last = i;
    }
    return last;
}

int CGroupingListCtrl::FindInRowBackward(int start, int x) {
    if (!ValidEntry(start)) return -1;
    const int bottom = m_items[static_cast<size_t>(start)].rcItem.bottom;
    for (int i = start; i >= 0 && m_items[static_cast<size_t>(i)].rcItem.bottom == bottom; --i)
        if (m_items[static_cast<size_t>(i)].rcItem.left <= x) return i;
    return -1;
}

int CGroupingListCtrl::RowNeighbour(int index, sys::BOOL bDown) {
    if (!ValidEntry(index)) return -1;
    const int x = ValidEntry(m_nCaret) ? m_items[static_cast<size_t>(m_nCaret)].rcItem.left : 0;
    const int bottom = m_items[static_cast<size_t>(index)].rcItem.bottom;
    for (int i = bDown ? index + 1 : index - 1; i >= 0 && i < m_nEntries; i += bDown ? 1 : -1) {
        const Item_Tag& e = m_items[static_cast<size_t>(i)];
        if (!e.bPlaced || e.rcItem.bottom == bottom) continue;
        if (e.nType == kEntryHeader) return i;
        return bDown ? FindInRowForward(i, x) : FindInRowBackward(i, x);
    }
    return -1;
}

int CGroupingListCtrl::PageMove(int index, sys::BOOL bDown) {
    if (!ValidEntry(index)) return -1;
    const sys::RECT c = ClientRect();
    if (m_nViewMode == 2 || m_nViewMode == 5) {
        const int cw = std::max(1, static_cast<int>(m_cellSize[m_nViewMode].cx));
        const int n = ((c.right - c.left) + cw - 1) / cw * std::max(1, m_nRows);
        int target = bDown ? index + n : index - n;
        const int top = m_items[static_cast<size_t>(index)].rcItem.top;
        if (target >= m_nEntries) {
            target = m_nEntries - 1;
            while (target > 0 && m_items[static_cast<size_t>(target)].rcItem.top != top) --target;
        } else if (target < 0) {
            target = 0;
            while (target < m_nEntries - 1 && m_items[static_cast<size_t>(target)].rcItem.top != top) ++target;
        }
        ScrollHorzToEntry(target);
        return target;
    }
    const int x = ValidEntry(m_nCaret) ? m_items[static_cast<size_t>(m_nCaret)].rcItem.left : 0;
    // The first entry of index's row.
    int rowStart = index;
    const int bottom = m_items[static_cast<size_t>(index)].rcItem.bottom;
    while (rowStart > 0 && m_items[static_cast<size_t>(rowStart - 1)].bPlaced &&
           m_items[static_cast<size_t>(rowStart - 1)].rcItem.bottom == bottom)
        --rowStart;
    const int viewHeight = (c.bottom - c.top) - HeaderOffset();
    if (bDown) {
        ScrollEntryToTop(rowStart, sys::FALSE_, sys::FALSE_);
        if (m_nLastVisible < 0) return -1;
        if (IsEntryFullyVisible(m_nLastVisible)) {
            const int next = NextPlacedItem(m_nLastVisible, sys::TRUE_);
            return next >= 0 ? FindInRowForward(next, x) : m_nEntries - 1;
        }
        const Item_Tag& last = m_items[static_cast<size_t>(m_nLastVisible)];
        if (last.rcItem.bottom - last.rcItem.top < viewHeight) return FindInRowBackward(m_nLastVisible, x);
        return m_nLastVisible + 1 < m_nEntries ? FindInRowForward(m_nLastVisible + 1, x) : m_nLastVisible;
    }
    const int pos = std::max(0, static_cast<int>(m_items[static_cast<size_t>(rowStart)].rcItem.bottom) - (c.bottom - c.top));
    SetVPos(pos);
    UpdateVisibleRange(0, sys::TRUE_);
    UpdateVisibleRange(std::max(0, m_nLastVisible), sys::FALSE_);
    PostRepaint();
    if (m_nFirstVisible < 0) return -1;
    if (IsEntryFullyVisible(m_nFirstVisible)) {
        int before = NextPlacedItem(m_nFirstVisible, sys::FALSE_);
        if (before < 0) before = m_items[0].nType == kEntryHeader && m_nEntries > 1 ? 1 : 0;
        return FindInRowBackward(before, x);
    }
    const Item_Tag& last = m_items[static_cast<size_t>(std::max(0, m_nLastVisible))];
    if (last.rcItem.bottom - last.rcItem.top >= viewHeight)
        return m_nFirstVisible == 0 ? 0 : FindInRowForward(m_nFirstVisible - 1, x);
    return FindInRowForward(m_nFirstVisible, x);
}

void CGroupingListCtrl::KeySelectionStep(int target, bool ctrl, bool shift, bool leftRight) {
    if (shift) {
        if (!ctrl) ClearSelection();
        SelectRange(m_nAnchor, target, sys::FALSE_, sys::FALSE_);
        m_nCaret = target;
    } else if (!ctrl) {
        ClearSelection();
        SelectItem(target, sys::TRUE_, leftRight ? sys::TRUE_ : sys::FALSE_);
    }
    PostSelectionChanged();
}

void CGroupingListCtrl::KeyVisibilityStep(int target) {
    if (m_nViewMode == 2 || m_nViewMode == 5) {
        sys::RECT r;
        const sys::RECT c = ClientRect();
        if (GetEntryRect(target, &r, sys::TRUE_) && r.right > c.right) {
            const int rows = std::max(1, m_nRows);
            const bool lastColumn = target / rows == (m_nEntries - 1) / rows;
            SetHPos(lastColumn ? m_hInfo.nMax : m_hInfo.nPos + m_cellSize[m_nViewMode].cx);
            UpdateVisibleRange(std::max(0, m_nFirstVisible), sys::TRUE_);
            PostRepaint();
        }
    }
    if (m_bGrouped && m_nEntries > 1 && m_items[static_cast<size_t>(target)].rcItem.top == m_items[1].rcItem.top)
        EnsureVisible(0, sys::FALSE_);
    if (!EnsureVisible(target, sys::FALSE_)) InvalidateSelection();
}

sys::BOOL CGroupingListCtrl::OnKeyDown(sys::UINT key) {
    switch (key) {
        case ui::VK_SPACE: case ui::VK_PRIOR: case ui::VK_NEXT: case ui::VK_END: case ui::VK_HOME:
        case ui::VK_LEFT: case ui::VK_UP: case ui::VK_RIGHT: case ui::VK_DOWN:
            break;
        default:
            return sys::FALSE_;
    }
    if (m_nEntries == 0 || !ValidEntry(m_nCurrent)) return sys::FALSE_;
    const bool ctrl = ui::IsKeyDown(ui::VK_CONTROL), shift = ui::IsKeyDown(ui::VK_SHIFT);
    const bool horizontal = m_nViewMode == 2 || m_nViewMode == 5;
    const Item_Tag& current = m_items[static_cast<size_t>(m_nCurrent)];
    int target = -1;
    bool leftRight = false;

    switch (key) {
        case ui::VK_UP:
        case ui::VK_DOWN:
            target = horizontal ? NextPlacedItem(m_nCurrent, key == ui::VK_DOWN) : RowNeighbour(m_nCurrent, key == ui::VK_DOWN);
            if (target < 0) {
                if (current.nState & kEntrySelected) return sys::TRUE_;
                target = m_nCurrent;
            }
            SetCurrent(target);
            if (m_items[static_cast<size_t>(target)].nType == kEntryHeader) {
                KeyVisibilityStep(target);
                return sys::TRUE_;
            }
            break;
        case ui::VK_LEFT:
        case ui::VK_RIGHT:
            if (current.nType == kEntryHeader) {
                if ((key == ui::VK_RIGHT) != (current.bExpanded != 0)) ToggleGroupExpanded(m_nCurrent);
                return sys::TRUE_;
            }
            if (!horizontal) {
                target = NextPlacedItem(m_nCurrent, key == ui::VK_RIGHT);
            } else {
                const int rows = std::max(1, m_nRows);
                if (key == ui::VK_LEFT) {
                    target = m_nCurrent - rows >= 0 ? m_nCurrent - rows : -1;
                } else {
                    const bool inLastColumn = m_nCurrent / rows == (m_nEntries - 1) / rows;
                    target = m_nCurrent + rows < m_nEntries ? m_nCurrent + rows : (inLastColumn ? m_nCurrent : m_nEntries - 1);
                }
            }
            if (target < 0) {
                if (current.nState & kEntrySelected) return sys::TRUE_;
                target = m_nCurrent;
            }
            SetCurrent(target);
            if (ctrl) m_nCaret = target;
            leftRight = true;
            break;
        case ui::VK_PRIOR:
        case ui::VK_NEXT:
            target = PageMove(m_nCurrent, key == ui::VK_NEXT);
            if (target < 0) return sys::TRUE_;
            SetCurrent(target);
            break;
        case ui::VK_HOME:
            if (!m_bGrouped) {
                target = 0;
            } else {
                for (int i = 0; i < m_nEntries; ++i) {
                    const Item_Tag& e = m_items[static_cast<size_t>(i)];
                    if (e.nType == kEntryHeader && e.bExpanded && e.nCount > 0) {
                        target = i + 1;
                        break;
                    }
                }
                if (target < 0) return sys::TRUE_;
            }
            SetCurrent(target);
            break;
        case ui::VK_END:
            target = m_nEntries - 1;
            if (m_bGrouped) {
                while (target > 0 && !m_items[static_cast<size_t>(target)].bPlaced)
                    target = m_items[static_cast<size_t>(target)].nOwner - 1;
                if (target <= 0) return sys::TRUE_;
            }
            SetCurrent(target);
            break;
        case ui::VK_SPACE:
            if (!ctrl && !shift) {
                SelectItem(m_nCurrent, sys::TRUE_, sys::TRUE_);
                InvalidateSelection();
                PostSelectionChanged();
                return sys::TRUE_;
            }
            if (ctrl && !shift) {
                if (IsItemSelected(m_nCurrent)) {
                    DeselectItem(m_nCurrent);
                    PostSelectionChanged();
                    RepaintAll();
                } else {
                    SelectItem(m_nCurrent, sys::TRUE_, sys::TRUE_);
                    InvalidateSelection();
                    PostSelectionChanged();
                }
                return sys::TRUE_;
            }
            if (!ctrl) ClearSelection();
            SelectRange(m_nAnchor, m_nCurrent, sys::FALSE_, sys::FALSE_);
            m_nCaret = m_nCurrent;
            PostSelectionChanged();
            KeyVisibilityStep(m_nCurrent);
            return sys::TRUE_;
        default:
            return sys::FALSE_;
    }
    KeySelectionStep(target, ctrl, shift, leftRight);
    KeyVisibilityStep(target);
    return sys::TRUE_;
}
