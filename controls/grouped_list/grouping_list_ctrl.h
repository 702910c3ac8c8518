// The grouped list: the scrolling list window every thumbnail file list
// stands on. It holds a flat table of entries in display order (items, or
// group headers each followed by their items), lays them out in one of seven
// view modes, keeps the scroll state in its own vertical bar and the
// window's horizontal bar, the visible range, the selection, the current
// entry and the drop highlight, answers hit tests, paints the visible
// entries through its drawing hooks (flicker-free: the toolkit paints
// off-screen), and turns clicks, band
// selection and keys into selection changes. Derived lists fill the table
// and draw the entries.
//
// Without a toolkit window on the parent the list keeps a client size of
// its own (WM_SIZE) and works for layout, selection and keys alone.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/scroll_header.h"
#include "platform/ui/window.h"

// One entry of the table.
struct Item_Tag {
    sys::RECT rcItem;       // its cell, in content coordinates
    int nType;              // 1 item, 2 group header
    std::uint32_t nState;   // 0x1 current, 0x2 selected, 0x4 drop highlight
    int bPlaced;            // it has a place in the layout
    int nData;              // item: its index in its group (ungrouped: in the table); header: -1
    int nOwner;             // item: its header's table index (ungrouped: 0); header: the group number
    int nTextWidth;         // item: caption width for the list mode
    int nTocGroup;          // header: the group number
    int nCount;             // header: items of the group
    int nSelected;          // header: selected items of the group
    int bExpanded;          // header: 1 expanded
};
static_assert(sizeof(Item_Tag) == 56);

inline constexpr int kEntryItem = 1;
inline constexpr int kEntryHeader = 2;
inline constexpr std::uint32_t kEntryCurrent = 0x1;
inline constexpr std::uint32_t kEntrySelected = 0x2;
inline constexpr std::uint32_t kEntryDropHilite = 0x4;

// Messages of the list: to itself for its derived lists, and to its parent.
inline constexpr sys::UINT WM_GLC_COLUMN_WIDTH = sys::WM_USER + 1;      // posted: column wParam, width lParam
inline constexpr sys::UINT WM_GLC_REPAINT = sys::WM_USER + 2;           // posted: RepaintAll
inline constexpr sys::UINT WM_GLC_ITEM_SIZE = sys::WM_USER + 3;         // sent after SetItemSize
inline constexpr sys::UINT WM_GLC_VISIBLE_RANGE = sys::WM_USER + 5;     // sent after every visible-range update
inline constexpr sys::UINT WM_GLC_INVALIDATE_ENTRY = sys::WM_USER + 6;  // wParam the entry
inline constexpr sys::UINT WM_GLC_SELECTION = sys::WM_USER + 7;         // posted: (-1, 1), or (index, 0) for a Ctrl-click removal
inline constexpr sys::UINT WM_GLC_BEGIN_DRAG = sys::WM_USER + 8;        // sent
inline constexpr sys::UINT WM_GLC_MOUSE_OVER = sys::WM_USER + 9;        // sent: entry, content point
inline constexpr sys::UINT WM_GLC_CURRENT_CHANGING = sys::WM_USER + 10; // sent before the current entry changes
inline constexpr sys::UINT WM_GLC_VISIBLE_RANGE_POSTED = sys::WM_USER + 12;
inline constexpr sys::UINT WM_GLC_COLUMN_DRAG_END = sys::WM_USER + 22;
inline constexpr sys::UINT WM_GLC_BEFORE_PAINT = sys::WM_USER + 100;    // to the parent, before every paint
inline constexpr sys::UINT kBandScrollTimer = 32000;

class CGroupingListCtrl : public ui::Window {
public:
    CGroupingListCtrl();
    ~CGroupingListCtrl() override;

    bool Create(sys::DWORD style, const sys::RECT& rc, ui::Window* parent, sys::UINT id);

    // ---- hooks of derived lists --------------------------------------------------
    // The entry under a client point (converted in place to content
    // coordinates): index (-1 none), type and part; answers the part.
    virtual int HitTest(sys::POINT* pt, int* pIndex, int* pType, int* pPart, sys::BOOL bExact);
    virtual sys::COLORREF GetBackgroundColor();
    virtual void SetExtraSpacing(int nSpare);
    virtual void UpdateNavigationState() {}
    virtual int MeasureItemText(int index);
    virtual sys::BOOL GetGroupText(int group, std::string* text);
    virtual void DrawEntry(ui::DC* dc, sys::RECT* rc, int index);
    virtual int HitTestItemPart(sys::POINT* pt, int index);
    virtual int HitTestGroupPart(sys::POINT* pt, int index);
    virtual void DrawOverlay(ui::DC* dc);

    // ---- content and layout ----------------------------------------------------------
    void ResetContent();
    // Replaces the table with groups of the given sizes, each header followed
    // by its items (no sizes: `items` ungrouped items), every entry placed and
    // every group expanded; lays it out at the client size with the first
    // entry current. Derived lists then draw entries from nOwner and nData.
    void FillTable(const std::vector<int>& groupSizes, int items = 0);
    int SetViewMode(int mode);
    int GetViewMode() const { return m_nViewMode; }
    sys::BOOL SetItemSize(const sys::SIZE* size);
    sys::SIZE GetCellSize(int mode) const { return m_cellSize[mode]; }
    int GetColumnsTotalWidth() const;
    sys::BOOL Relayout(int width, int height, sys::BOOL bForce);
    sys::BOOL LayoutHorizontal(int height);
    void LayoutRows(int start, int y);
    void UpdateVScrollBar();
    void UpdateHScrollBar();
    void UpdateGroupHeaderWidths();
    int ColumnsForWidth(int width) const;
    int GetItemMargin() const;
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    int GetContentExtent() const { return m_nContentExtent; }
    ui::HeaderCtrl& GetHeader() { return m_header; }

    // ---- geometry ------------------------------------------------------------------------
    sys::BOOL GetEntryRect(int index, sys::RECT* rc, sys::BOOL bClient) const;
    sys::BOOL IsEntryFullyVisible(int index) const;
    int GetFirstVisible();
    int GetLastVisible() const { return m_nLastVisible; }
    void UpdateVisibleRange(int start, sys::BOOL bForward);
    sys::BOOL EnsureVisible(int index, sys::BOOL bAnimate);
    void ScrollEntryToTop(int index, sys::BOOL bRepaintIfUnchanged, sys::BOOL bAnimate);
    void ScrollHorzToEntry(int index);
    void RepaintAll();
    int GetVScrollPos() const { return m_vScrollBar.GetScrollPos(); }
    int GetHScrollPos() const { return m_hInfo.nPos; }
    bool IsVScrollBarShown() const;

    // ---- selection, current entry, groups ------------------------------------------------
    void SelectItem(int index, sys::BOOL bSetAnchor = sys::TRUE_, sys::BOOL bSetCaret = sys::TRUE_);
    void DeselectItem(int index);
    void SelectRange(int from, int to, sys::BOOL bSetAnchor, sys::BOOL bSetCaret);
    void ClearSelection();
    void SelectAll();
    void InvertSelection();
    void ToggleGroupSelection(int header);
    sys::BOOL IsItemSelected(int index) const;
    int GetNextSelected(int after, int* pGroup, int* pData) const;
    size_t GetSelectedCount() const { return m_selected.size(); }
    void SetCurrent(int index);
    int GetCurrentInfo(int* pGroup, int* pData) const;
    int GetCurrent() const { return m_nCurrent; }
    int GetAnchor() const { return m_nAnchor; }
    int GetCaret() const { return m_nCaret; }
    void SetDropHilite(int index);
    int GetItemGroup(int index) const;
    void InvalidateSelection();
    void SetAllGroupsExpanded(sys::BOOL bExpand);
    void ToggleGroupExpanded(int header);

    // ---- painting, scrolling, input (see the paint and input files) ------------------------
    void PaintCollected(ui::DC* dc);
    sys::BOOL CollectEntriesInRect(sys::RECT* rc, sys::BOOL bClient);
    void DrawRubberBand(ui::DC* dc);
    void DrawDropIndicator(int index, sys::BOOL bErase, sys::BOOL bAfter);
    void AnimatedScrollTo(int pos);
    void AnimateGroupToggle(int header, sys::BOOL bExpand);
    void CreateAnimationSurfaces();
    static void SuspendAnimationSurfaces();
    static void ResumeAnimationSurfaces();
    // The toolkit's gesture handlers.
    sys::BOOL OnGestureZoom(sys::POINT center, double factor);
    sys::BOOL OnGesturePan(sys::POINT from, sys::POINT to);
    void SetTocColors(sys::COLORREF background, sys::COLORREF text, sys::COLORREF hot, sys::COLORREF highlight);
    // Paints the update area of the view into `dc` as WM_PAINT does.
    void PaintTo(ui::DC& dc, const sys::RECT& update);

    void ItemClick(int index, sys::BOOL bCtrl, sys::BOOL bShift);
    void BeginBandSelect(sys::POINT* pt, sys::BOOL bCtrl, sys::BOOL bShift);
    void TrackBand(sys::POINT pt);
    void EndBandSelect();
    sys::BOOL SelectInBandVertical(int from, int to, sys::RECT* band);
    sys::BOOL SelectInBandHorizontal(int from, int to, sys::RECT* band);
    int PageMove(int index, sys::BOOL bDown);
    int RowNeighbour(int index, sys::BOOL bDown);
    int NextPlacedItem(int index, sys::BOOL bForward);
    int FindInRowForward(int start, int x);
    int FindInRowBackward(int start, int x);
    bool IsBanding() const { return m_bBanding != 0; }
    const sys::RECT& GetBandRect() const { return m_rcBand; }

    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;

    // Drawing counts, for measuring.
    std::uint64_t PaintCount() const { return m_paints; }

protected:
    // The client rectangle (the window's, or the size WM_SIZE gave).
    sys::RECT ClientRect() const;
    int ViewTop() const;  // the content y of the top of the view (below the header)
    int HeaderOffset() const;
    void SetHScrollInfo(int min, int max, int page, int pos);
    void SetHPos(int pos);
    void PlaceHeader();
    void PlaceVScrollBar(int cx, int cy);
    bool ValidEntry(int index) const { return index >= 0 && index < m_nEntries; }
    void CaptureMouse(bool on);

    // Message handlers.
    void OnPaint();
    void OnSize(int cx, int cy);
    void OnVScroll(sys::UINT code, int track);
    void OnHScroll(sys::UINT code, int track);
    sys::BOOL OnMouseWheel(sys::UINT flags, short delta, sys::POINT pt);
    void OnColumnWidthChanged();
    void OnLButtonDown(sys::UINT flags, sys::POINT pt);
    void OnLButtonUp(sys::UINT flags, sys::POINT pt);
    void OnRButtonDown(sys::UINT flags, sys::POINT pt);
    void OnRButtonUp(sys::UINT flags, sys::POINT pt);
    void OnMouseMove(sys::UINT flags, sys::POINT pt);
    sys::BOOL OnKeyDown(sys::UINT key);
    void OnBandTimer();
    void SetVPos(int pos);
    void KeySelectionStep(int target, bool ctrl, bool shift, bool leftRight);
    void KeyVisibilityStep(int target);
    // An entry the band covers, by the band's mode.
    void BandCovers(int index);
    void PostSelectionChanged(sys::WPARAM wp = static_cast<sys::WPARAM>(-1), sys::LPARAM lp = 1);
    // Posts WM_GLC_REPAINT unless one is already waiting: one repaint
    // covers every request made before it runs.
    void PostRepaint();

    // The table and its counts.
    std::vector<Item_Tag> m_items;
    int m_bAnimate = 1;
    int m_bSurfacesReady = 0;
    int m_nEntries = 0, m_nItems = 0, m_nGroups = 0;
    int m_bGrouped = 0;
    int m_nFirstVisible = -1, m_nLastVisible = -1;
    std::set<int> m_selected, m_changed, m_bandSnapshot;
    int m_nDropHilite = -1;
    int m_nCurrent = -1;
    int m_nAnchor = 0, m_nCaret = 0;
    int m_bCtrlAtPress = 0, m_bShiftAtPress = 0;
    int m_nPendingClick = -1;
    int m_bDragStarted = 0;
    int m_bBanding = 0;
    sys::POINT m_ptBandStart{0, 0};
    sys::RECT m_rcBand{0, 0, 0, 0};
    int m_nBandMode = 0;
    int m_nAutoScrollDelta = 0;
    int m_nGroupHeaderHeight;
    int m_nMinSpacing = 1, m_nMaxSpacing;
    int m_nDragEntry = -1;
    int m_bDragPending = 0;
    sys::POINT m_ptPress{0, 0};
    int m_nLabelEditEntry = -1;
    ui::HeaderCtrl m_header;
    sys::RECT m_rcItemHotSpot{0, 0, 0, 0};
    sys::SIZE m_cellSize[7];
    int m_nViewMode = 0;
    ui::FontDesc m_headerFont;
    ui::ScrollBarCtrl m_vScrollBar;
    int m_cxVScroll, m_cyHScroll;
    sys::COLORREF m_crBackground, m_crText, m_crHot, m_crHighlight;
    int m_nExtraSpacing = 0;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nSpacing;
    int m_nContentExtent = 0;
    std::vector<int> m_paintList;
    int m_bHeaderVisible = 0;

private:
    ui::SCROLLINFO m_hInfo;  // the window's horizontal bar
    sys::RECT m_ownClient{0, 0, 0, 0};
    std::uint64_t m_paints = 0;
    bool m_repaintPosted = false;
};
