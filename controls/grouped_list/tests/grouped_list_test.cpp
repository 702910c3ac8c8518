// The grouped list without a display: layout in the view modes, the scroll
// ranges, hit tests, selection by clicks, bands and keys, and groups.
#include <gtest/gtest.h>

#include <numeric>

#include "controls/grouped_list/grouping_list_ctrl.h"
#include "platform/ui/dpi.h"
#include "platform/ui/messages.h"

namespace {

// A list filled the way derived lists fill it, recording its own messages.
class TestList : public CGroupingListCtrl {
public:
    std::vector<std::pair<sys::WPARAM, sys::LPARAM>> selectionMessages;
    int beginDrags = 0;

    // Groups of the given sizes (none: an ungrouped table of `items`).
    // Groups of the given sizes (none: an ungrouped table of `items`), some collapsed.
    void Fill(const std::vector<int>& groups, int items = 0, const std::vector<int>& collapsed = {}) {
        FillTable(groups, items);
        if (collapsed.empty()) return;
        for (Item_Tag& h : m_items)
            if (h.nType == kEntryHeader && std::find(collapsed.begin(), collapsed.end(), h.nOwner) != collapsed.end()) h.bExpanded = 0;
        const sys::RECT c = ClientRect();
        Relayout(c.right, c.bottom, sys::TRUE_);
        UpdateVScrollBar();
        UpdateVisibleRange(0, sys::TRUE_);
    }
    const Item_Tag& Entry(int i) const { return m_items[static_cast<size_t>(i)]; }
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override {
        if (msg == WM_GLC_SELECTION) selectionMessages.emplace_back(wp, lp);
        if (msg == WM_GLC_BEGIN_DRAG) {
            ++beginDrags;
            m_bDragStarted = 1;  // a derived list starts its drag here
        }
        return CGroupingListCtrl::WindowProc(msg, wp, lp);
    }
    std::vector<int> Selected() const {
        std::vector<int> v;
        for (int i = GetNextSelected(-1, nullptr, nullptr); i >= 0; i = GetNextSelected(i, nullptr, nullptr)) v.push_back(i);
        return v;
    }
    void Click(int entry, bool ctrl = false, bool shift = false, sys::POINT offset = {30, 30}) {
        ui::SetKeyStateForTesting(ui::VK_CONTROL, ctrl);
        ui::SetKeyStateForTesting(ui::VK_SHIFT, shift);
        const sys::POINT p = ClientPoint(entry, offset);
        SendMessage(sys::WM_LBUTTONDOWN, 0, sys::MAKELPARAM(static_cast<sys::WORD>(p.x), static_cast<sys::WORD>(p.y)));
        SendMessage(sys::WM_LBUTTONUP, 0, sys::MAKELPARAM(static_cast<sys::WORD>(p.x), static_cast<sys::WORD>(p.y)));
        ui::ClearKeyStatesForTesting();
    }
    sys::POINT ClientPoint(int entry, sys::POINT offset) {
        sys::RECT r;
        GetEntryRect(entry, &r, sys::TRUE_);
        return sys::POINT{r.left + offset.x, r.top + offset.y};
    }
    void Key(sys::UINT vk, bool ctrl = false, bool shift = false) {
        ui::SetKeyStateForTesting(ui::VK_CONTROL, ctrl);
        ui::SetKeyStateForTesting(ui::VK_SHIFT, shift);
        SendMessage(sys::WM_KEYDOWN, vk, 0);
        ui::ClearKeyStatesForTesting();
    }
    void Mouse(sys::UINT msg, int x, int y) {
        SendMessage(msg, 0, sys::MAKELPARAM(static_cast<sys::WORD>(static_cast<short>(x)), static_cast<sys::WORD>(static_cast<short>(y))));
    }
};

class GroupedList : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetDpiForTesting(96, 96);
        ASSERT_TRUE(list.Create(ui::WS_CHILD, sys::RECT{0, 0, 400, 300}, nullptr, 7));
    }
    void TearDown() override {
        ui::ClearKeyStatesForTesting();
        ui::SetDpiForTesting(0, 0);
    }
    TestList list;
};

TEST_F(GroupedList, GridLayoutOfGroupsAndTheScrollBar) {
    list.Fill({6, 11, 3});
    // 400 wide, the bar is needed (content taller than 300): 5 columns of 75
    // would fit 400 - bar; the header rows are 30 high.
    ASSERT_TRUE(list.IsVScrollBarShown());
    const int columns = list.GetColumns();
    EXPECT_EQ(columns, (400 - ui::GetSystemMetrics(ui::SM_CXVSCROLL)) / 75);
    EXPECT_EQ(list.Entry(0).rcItem.top, 0);
    EXPECT_EQ(list.Entry(0).rcItem.bottom, 30);
    EXPECT_EQ(list.Entry(1).rcItem.top, 30);  // the first item under its header
    EXPECT_EQ(list.Entry(2).rcItem.left, list.Entry(1).rcItem.right);
    // Group 1 starts under the last row of group 0 (6 items, `columns` per row).
    const int rows0 = (6 + columns - 1) / columns;
    EXPECT_EQ(list.Entry(7).rcItem.top, 30 + rows0 * 75);
    EXPECT_EQ(list.Entry(7).nType, kEntryHeader);
    ui::SCROLLINFO si;
    EXPECT_EQ(list.GetContentExtent(), list.Entry(22).rcItem.bottom);
    // Narrower: fewer columns, a taller content.
    list.SendMessage(sys::WM_SIZE, 0, sys::MAKELPARAM(200, 300));
    EXPECT_LT(list.GetColumns(), columns);
    EXPECT_GT(list.GetContentExtent(), 30 + rows0 * 75);
    (void)si;
}

TEST_F(GroupedList, EmptyTablesAndViewModes) {
    list.Fill({}, 0);
    EXPECT_FALSE(list.IsVScrollBarShown());
    sys::POINT p{10, 10};
    int index = 0, type = 0, part = 0;
    list.HitTest(&p, &index, &type, &part, sys::FALSE_);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.GetCurrentInfo(nullptr, nullptr), -1);
    EXPECT_EQ(list.SetViewMode(7), -1);
    EXPECT_EQ(list.GetViewMode(), 0);
    EXPECT_EQ(list.SetViewMode(0), 0);
    for (int mode : {1, 2, 3}) {
        list.SetViewMode(mode);
        const sys::SIZE s{50, 50};
        EXPECT_FALSE(list.SetItemSize(&s)) << mode;
    }
    list.SetViewMode(0);
    const sys::SIZE s{50, 40};
    EXPECT_TRUE(list.SetItemSize(&s));
    EXPECT_EQ(list.GetCellSize(0).cx, 50);
    EXPECT_EQ(list.GetCellSize(5).cy, 40);
}

TEST_F(GroupedList, CollapsedGroupsAreNotPlacedHitOrDrawnButRangesSelectThem) {
    list.Fill({4, 4, 4}, 0, {1});
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(list.Entry(i).bPlaced, 0) << i;
    EXPECT_EQ(list.Entry(10).rcItem.top, list.Entry(5).rcItem.bottom);  // the next header follows the header
    // Expanded and collapsed again, the items keep cells that lie under the
    // next header now: a hit there finds the header.
    list.ToggleGroupExpanded(5);
    const sys::RECT old = list.Entry(6).rcItem;
    list.ToggleGroupExpanded(5);
    EXPECT_EQ(list.Entry(6).bPlaced, 0);
    sys::POINT p{old.left + 30, old.top + 20};
    int index = -1, type = 0, part = 0;
    list.HitTest(&p, &index, &type, &part, sys::TRUE_);
    EXPECT_TRUE(index < 6 || index > 9) << index;
    list.SelectRange(3, 12, sys::TRUE_, sys::TRUE_);
    EXPECT_TRUE(list.IsItemSelected(7));
    EXPECT_EQ(list.Entry(5).nSelected, 4);
    // Right on the collapsed header expands it, Left collapses it again.
    list.SetCurrent(5);
    list.Key(ui::VK_RIGHT);
    EXPECT_EQ(list.Entry(5).bExpanded, 1);
    EXPECT_EQ(list.Entry(7).bPlaced, 1);
    list.Key(ui::VK_LEFT);
    EXPECT_EQ(list.Entry(5).bExpanded, 0);
    // Home and End skip collapsed groups.
    list.Fill({4, 4}, 0, {0});
    list.Key(ui::VK_HOME);
    EXPECT_EQ(list.GetCurrent(), 6);
    list.Fill({4, 4}, 0, {1});
    list.Key(ui::VK_END);
    EXPECT_EQ(list.GetCurrent(), 4);
    list.Fill({4, 4}, 0, {0, 1});
    list.SetCurrent(0);
    list.Key(ui::VK_HOME);
    EXPECT_EQ(list.GetCurrent(), 0);  // every group collapsed: nothing
}

TEST_F(GroupedList, ClicksWithAndWithoutModifiers) {
    list.Fill({}, 20);
    list.Click(2);
    EXPECT_EQ(list.Selected(), (std::vector<int>{2}));
    EXPECT_EQ(list.GetCurrent(), 2);
    EXPECT_EQ(list.GetAnchor(), 2);
    // Shift: the range from the anchor; current and anchor stay.
    list.Click(5, false, true);
    EXPECT_EQ(list.Selected(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(list.GetCurrent(), 2);
    EXPECT_EQ(list.GetAnchor(), 2);
    // Ctrl on a selected item removes it on release, reporting it.
    ui::PumpPendingMessages();
    list.selectionMessages.clear();
    list.Click(4, true);
    EXPECT_EQ(list.Selected(), (std::vector<int>{2, 3, 5}));
    ui::PumpPendingMessages();
    ASSERT_FALSE(list.selectionMessages.empty());
    EXPECT_EQ(list.selectionMessages.back(), (std::pair<sys::WPARAM, sys::LPARAM>{4, 0}));
    // A press on a selected item and a release without moving: that item alone.
    list.Click(3);
    EXPECT_EQ(list.Selected(), (std::vector<int>{3}));
    // A press on a selected item that moves away starts a drag and keeps the selection.
    list.Click(6, false, true);
    const sys::POINT p = list.ClientPoint(4, {30, 30});
    list.Mouse(sys::WM_LBUTTONDOWN, p.x, p.y);
    list.Mouse(sys::WM_MOUSEMOVE, p.x + 20, p.y);
    EXPECT_EQ(list.beginDrags, 1);
    EXPECT_EQ(list.Selected(), (std::vector<int>{3, 4, 5, 6}));
    list.Mouse(sys::WM_LBUTTONUP, p.x + 20, p.y);
    EXPECT_EQ(list.Selected(), (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(GroupedList, BandSelection) {
    list.Fill({}, 30);
    const int columns = list.GetColumns();
    const sys::RECT first = list.Entry(0).rcItem;
    // A band from empty space (the margin of item 0) over items 0, 1 and the row below.
    const int x0 = first.left + 2, y0 = first.top + 2;
    list.Mouse(sys::WM_LBUTTONDOWN, x0, y0);
    ASSERT_TRUE(list.IsBanding());
    list.Mouse(sys::WM_MOUSEMOVE, first.right + 30, first.bottom + 30);
    list.Mouse(sys::WM_LBUTTONUP, first.right + 30, first.bottom + 30);
    EXPECT_EQ(list.Selected(), (std::vector<int>{0, 1, columns, columns + 1}));
    // Ctrl: the covered items are inverted, and restored when the band moves off.
    ui::SetKeyStateForTesting(ui::VK_CONTROL, true);
    list.Mouse(sys::WM_LBUTTONDOWN, x0, y0);
    list.Mouse(sys::WM_MOUSEMOVE, first.right - 20, first.bottom - 20);  // item 0 only
    EXPECT_FALSE(list.IsItemSelected(0));
    EXPECT_TRUE(list.IsItemSelected(1));
    list.Mouse(sys::WM_MOUSEMOVE, x0 + 6, y0 + 6);  // off again, in the margin
    EXPECT_TRUE(list.IsItemSelected(0));
    list.Mouse(sys::WM_MOUSEMOVE, first.right - 20, first.bottom - 20);
    list.Mouse(sys::WM_MOUSEMOVE, x0 + 2, y0 + 2);  // a band of 2 x 2 pixels selects nothing anew
    EXPECT_FALSE(list.IsItemSelected(0));
    list.Mouse(sys::WM_MOUSEMOVE, x0 + 6, y0 + 6);
    list.Mouse(sys::WM_LBUTTONUP, x0 + 6, y0 + 6);
    ui::ClearKeyStatesForTesting();
    // Shift: covered items of the earlier selection are dropped for good.
    ui::SetKeyStateForTesting(ui::VK_SHIFT, true);
    list.Mouse(sys::WM_LBUTTONDOWN, x0, y0);
    list.Mouse(sys::WM_MOUSEMOVE, first.right - 20, first.bottom - 20);
    list.Mouse(sys::WM_MOUSEMOVE, x0 + 6, y0 + 6);
    list.Mouse(sys::WM_LBUTTONUP, x0 + 6, y0 + 6);
    ui::ClearKeyStatesForTesting();
    EXPECT_FALSE(list.IsItemSelected(0));
    EXPECT_TRUE(list.IsItemSelected(1));
    // A click on empty space without modifiers clears; anchor and caret go to the current entry.
    list.SetCurrent(7);
    list.Mouse(sys::WM_LBUTTONDOWN, x0, y0);
    list.Mouse(sys::WM_LBUTTONUP, x0, y0);
    EXPECT_TRUE(list.Selected().empty());
    EXPECT_EQ(list.GetAnchor(), 7);
    EXPECT_EQ(list.GetCaret(), 7);
}

TEST_F(GroupedList, KeysMoveAcrossRowsColumnsAndPages) {
    list.Fill({}, 40);
    const int columns = list.GetColumns();
    ASSERT_GE(columns, 3);
    list.Key(ui::VK_RIGHT);
    list.Key(ui::VK_RIGHT);
    EXPECT_EQ(list.GetCurrent(), 2);
    EXPECT_EQ(list.Selected(), (std::vector<int>{2}));
    // Down keeps the column of the last Left/Right move.
    list.Key(ui::VK_DOWN);
    EXPECT_EQ(list.GetCurrent(), 2 + columns);
    // Shift extends from the anchor.
    list.Key(ui::VK_DOWN, false, true);
    EXPECT_EQ(list.GetCurrent(), 2 + 2 * columns);
    EXPECT_EQ(list.Selected().front(), 2 + columns);
    EXPECT_EQ(static_cast<int>(list.Selected().size()), columns + 1);
    // Ctrl moves without selecting; Space with Ctrl toggles.
    list.Key(ui::VK_RIGHT, true);
    EXPECT_EQ(list.GetCurrent(), 3 + 2 * columns);
    EXPECT_FALSE(list.IsItemSelected(3 + 2 * columns));
    list.Key(ui::VK_SPACE, true);
    EXPECT_TRUE(list.IsItemSelected(3 + 2 * columns));
    list.Key(ui::VK_SPACE, true);
    EXPECT_FALSE(list.IsItemSelected(3 + 2 * columns));
    // Page down lands further down and scrolls; End and Home.
    list.Key(ui::VK_HOME);
    list.Key(ui::VK_NEXT);
    EXPECT_GT(list.GetCurrent(), 2 * columns);
    list.Key(ui::VK_END);
    EXPECT_EQ(list.GetCurrent(), 39);
    EXPECT_GT(list.GetVScrollPos(), 0);
    EXPECT_TRUE(list.IsEntryFullyVisible(39));
    list.Key(ui::VK_HOME);
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_EQ(list.GetVScrollPos(), 0);
}

TEST_F(GroupedList, ScrollingByLinesPagesAndTheWheel) {
    list.Fill({}, 100);
    const int rowHeight = list.GetCellSize(0).cy;
    list.SendMessage(sys::WM_VSCROLL, ui::SB_LINEDOWN, 0);
    EXPECT_EQ(list.GetVScrollPos(), rowHeight);
    EXPECT_EQ(list.GetFirstVisible(), list.GetColumns());
    list.SendMessage(sys::WM_VSCROLL, ui::SB_LINEUP, 0);
    EXPECT_EQ(list.GetVScrollPos(), 0);
    list.SendMessage(sys::WM_VSCROLL, ui::SB_PAGEDOWN, 0);
    EXPECT_GT(list.GetVScrollPos(), rowHeight);
    list.SendMessage(sys::WM_VSCROLL, ui::SB_BOTTOM, 0);
    ui::SCROLLINFO si;
    EXPECT_GE(list.GetVScrollPos() + 300, list.GetContentExtent());
    EXPECT_EQ(list.GetLastVisible(), 99);
    list.SendMessage(sys::WM_VSCROLL, ui::SB_TOP, 0);
    EXPECT_EQ(list.GetFirstVisible(), 0);
    // The wheel with Shift does nothing.
    list.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(ui::MK_SHIFT, static_cast<sys::WORD>(-120)), 0);
    ui::PumpPendingMessages();
    EXPECT_EQ(list.GetVScrollPos(), 0);
    list.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(0, static_cast<sys::WORD>(static_cast<short>(-120))), 0);
    ui::PumpPendingMessages();
    EXPECT_EQ(list.GetVScrollPos(), rowHeight);
    (void)si;
}

TEST_F(GroupedList, AHundredThousandItemsLayOutAndSelect) {
    std::vector<int> groups(100, 1000);
    list.Fill(groups);
    EXPECT_EQ(list.GetContentExtent(), list.Entry(100099).rcItem.bottom);
    list.Key(ui::VK_END);
    EXPECT_EQ(list.GetCurrent(), 100099);
    EXPECT_TRUE(list.IsEntryFullyVisible(100099));
    list.Key(ui::VK_HOME, false, true);  // Shift+Home: everything from the first item
    EXPECT_EQ(list.GetSelectedCount(), 100000u);
    EXPECT_EQ(list.Entry(0).nSelected, 1000);
    list.ClearSelection();
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    EXPECT_EQ(list.Entry(99099).nSelected, 0);
}

TEST_F(GroupedList, HorizontalModes) {
    list.Fill({}, 50);
    list.SetViewMode(2);
    EXPECT_EQ(list.GetRows(), 300 / ui::DpiScaleY(18));
    EXPECT_EQ(list.GetCellSize(2).cx, ui::DpiScaleX(110) + ui::DpiScaleY(18));  // measured captions are 35 wide
    EXPECT_FALSE(list.IsVScrollBarShown());
    EXPECT_EQ(list.Entry(list.GetRows()).rcItem.left, list.GetCellSize(2).cx);  // the next column
    list.SetViewMode(5);
    EXPECT_EQ(list.GetRows(), 1);
    EXPECT_EQ(list.Entry(3).rcItem.left, 3 * list.GetCellSize(5).cx);
    list.SetCurrent(0);
    list.Key(ui::VK_END);
    EXPECT_EQ(list.GetCurrent(), 49);
    EXPECT_GT(list.GetHScrollPos(), 0);
    list.SetViewMode(6);
    EXPECT_GE(list.GetCellSize(6).cx, ui::DpiScaleX(150));
}

}  // namespace
