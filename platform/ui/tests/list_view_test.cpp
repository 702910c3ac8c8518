// List-view semantics without a display: virtual data, selection and focus
// with their notifications, keyboard and mouse, scrolling, label editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dpi.h"
#include "platform/ui/list_view.h"

namespace {

using namespace ui;

constexpr UINT kListId = 1200;

// The parent: answers LVN_GETDISPINFO and records the notifications.
class Owner : public Window {
public:
    std::vector<std::string> log;
    bool refuseEdit = false;
    bool vetoChanging = false;
    bool acceptEnd = true;

    void OnDispInfo(NMHDR* h, LRESULT*) {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
        di->item.text = "row " + std::to_string(di->item.iItem) + "." + std::to_string(di->item.iSubItem);
    }
    void OnChanged(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        log.push_back("changed " + std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + "->" +
                      std::to_string(nm->uNewState));
    }
    void OnChanging(NMHDR*, LRESULT* r) { *r = vetoChanging ? TRUE_ : FALSE_; }
    void OnOdState(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(h);
        log.push_back("range " + std::to_string(nm->iFrom) + ".." + std::to_string(nm->iTo));
    }
    void OnClick(NMHDR* h, LRESULT*) { log.push_back("click " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem)); }
    void OnActivate(NMHDR* h, LRESULT*) {
        log.push_back("activate " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem));
    }
    void OnColumn(NMHDR* h, LRESULT*) { log.push_back("column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem)); }
    void OnBeginEdit(NMHDR*, LRESULT* r) { *r = refuseEdit ? TRUE_ : FALSE_; }
    void OnEndEdit(NMHDR* h, LRESULT* r) {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
        log.push_back(di->item.hasText ? "end " + di->item.text : "end cancelled");
        *r = acceptEnd ? TRUE_ : FALSE_;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, Window)
    ON_NOTIFY(LVN_GETDISPINFO, kListId, OnDispInfo)
    ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnChanged)
    ON_NOTIFY(LVN_ITEMCHANGING, kListId, OnChanging)
    ON_NOTIFY(LVN_ODSTATECHANGED, kListId, OnOdState)
    ON_NOTIFY(NM_CLICK, kListId, OnClick)
    ON_NOTIFY(LVN_ITEMACTIVATE, kListId, OnActivate)
    ON_NOTIFY(LVN_COLUMNCLICK, kListId, OnColumn)
    ON_NOTIFY(LVN_BEGINLABELEDIT, kListId, OnBeginEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, kListId, OnEndEdit)
END_MESSAGE_MAP()

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDpiForTesting(96, 96);
        owner.CreateMessageOnly();
    }
    void TearDown() override {
        ClearKeyStatesForTesting();
        SetDpiForTesting(0, 0);
    }
    void Make(DWORD style, int count) {
        ASSERT_TRUE(list.Create(style, RECT{0, 0, 300, 222}, &owner, kListId));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
        list.InsertColumn(1, "Size", LVCFMT_RIGHT, 100);
        // Header 22 + ten rows of 20.
        list.SendMessage(sys::WM_SIZE, 0, sys::MAKELPARAM(300, 222));
        if (style & LVS_OWNERDATA) {
            list.SetItemCount(count);
        } else {
            for (int i = 0; i < count; ++i) list.InsertItem(i, "item " + std::to_string(i));
        }
        owner.log.clear();
    }
    void Click(int row, UINT flags = 0, UINT msg = sys::WM_LBUTTONDOWN) {
        list.SendMessage(msg, flags | MK_LBUTTON, sys::MAKELPARAM(10, static_cast<WORD>(22 + row * 20 + 5)));
    }
    void Key(UINT vk) { list.SendMessage(sys::WM_KEYDOWN, vk, 1); }
    Owner owner;
    ListView list;
};

TEST_F(ListFixture, VirtualListAsksTheParentForTexts) {
    Make(LVS_REPORT | LVS_OWNERDATA, 100000);
    EXPECT_EQ(list.GetItemCount(), 100000);
    EXPECT_EQ(list.GetItemText(99999, 1), "row 99999.1");
    EXPECT_EQ(list.GetItemText(100000, 0), "");
    EXPECT_EQ(list.InsertItem(0, "x"), -1);  // owner data keeps no items
    EXPECT_EQ(list.GetCountPerPage(), 10);
}

TEST_F(ListFixture, VirtualSelectionNotifications) {
    Make(LVS_REPORT | LVS_OWNERDATA, 100000);
    Click(3);
    Click(7, MK_SHIFT);
    EXPECT_EQ(list.GetSelectedCount(), 5);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 7);
    Click(5, MK_CONTROL);  // toggles one out
    EXPECT_EQ(list.GetSelectedCount(), 4);
    EXPECT_EQ(list.GetItemState(5, LVIS_SELECTED), 0u);
    Click(2);  // plain click: only that one
    EXPECT_EQ(list.GetSelectedCount(), 1);
    list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    const std::vector<std::string> expect = {
        "changed 3 0->3", "click 3",                                   // select + focus
        "changed -1 2->0", "range 3..7",                              // shift: old selection out, range in
        "changed 3 3->2", "changed 7 2->3", "click 7",                 // focus moves to the clicked end
        "changed 5 2->0", "changed 7 3->2", "changed 5 0->1", "click 5",  // ctrl toggles, focus moves
        "changed -1 2->0", "changed 5 1->0", "changed 2 0->3", "click 2",  // others cleared as item -1
        "changed -1 2->0",
    };
    EXPECT_EQ(owner.log, expect);
}

TEST_F(ListFixture, KeyboardMovesFocusAndScrolls) {
    Make(LVS_REPORT | LVS_OWNERDATA, 100000);
    Key(VK_DOWN);  // nothing focused: the first item
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    Key(VK_NEXT);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 10);
    EXPECT_EQ(list.GetTopIndex(), 1);
    Key(VK_END);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 99999);
    EXPECT_EQ(list.GetTopIndex(), 99990);
    SetKeyStateForTesting(VK_SHIFT, true);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(list.GetSelectedCount(), 3);
    SetKeyStateForTesting(VK_SHIFT, false);
    SetKeyStateForTesting(VK_CONTROL, true);
    Key('A');
    EXPECT_EQ(list.GetSelectedCount(), 100000);
    SetKeyStateForTesting(VK_CONTROL, false);
    Key(VK_HOME);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    owner.log.clear();
    Key(VK_RETURN);
    Click(4, 0, sys::WM_LBUTTONDBLCLK);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"activate 0", "activate 4"}));
    // Wheel, clamped at both ends.
    list.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(list.GetTopIndex(), 6);
    list.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(0, 1200), 0);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.HitTest(POINT{10, 22 + 45}), 2);
    EXPECT_EQ(list.HitTest(POINT{10, 5}), -1);  // header
}

TEST_F(ListFixture, ShrinkingTheCountDropsFocusAndClampsScrolling) {
    Make(LVS_REPORT | LVS_OWNERDATA, 1000);
    Key(VK_END);
    list.SetItemCount(50);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), -1);
    EXPECT_EQ(list.GetTopIndex(), 40);
    list.SetItemCount(0);
    Key(VK_DOWN);  // nothing to move to
    EXPECT_EQ(list.GetTopIndex(), 0);
    Click(0);
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ListFixture, KeptItemsSingleSelectVetoAndColumns) {
    Make(LVS_REPORT | LVS_SINGLESEL, 5);
    list.SetItemText(2, 1, "2 KB");
    EXPECT_EQ(list.GetItemText(2, 1), "2 KB");
    EXPECT_EQ(list.GetItemText(2, 0), "item 2");
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
    list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);  // select-all means nothing with single selection
    EXPECT_EQ(list.GetSelectedCount(), 1);
    owner.vetoChanging = true;
    Click(0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
    owner.vetoChanging = false;
    list.InsertItem(0, "new first");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);  // state moves with the item
    list.DeleteItem(4);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    owner.log.clear();
    list.SendMessage(sys::WM_LBUTTONDOWN, MK_LBUTTON, sys::MAKELPARAM(160, 5));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"column 1"}));
}

TEST_F(ListFixture, LabelEditing) {
    Make(LVS_REPORT | LVS_EDITLABELS, 3);
    owner.refuseEdit = true;
    EXPECT_FALSE(list.EditLabel(1));
    owner.refuseEdit = false;
    ASSERT_TRUE(list.EditLabel(1));
    EXPECT_EQ(list.GetEditingItem(), 1);
    list.EndLabelEdit(true, "renamed");
    EXPECT_EQ(list.GetItemText(1, 0), "renamed");
    owner.acceptEnd = false;
    list.EditLabel(2);
    list.EndLabelEdit(true, "rejected");
    EXPECT_EQ(list.GetItemText(2, 0), "item 2");
    list.EditLabel(0);
    list.EndLabelEdit(false, "ignored");
    EXPECT_EQ(owner.log, (std::vector<std::string>{"end renamed", "end rejected", "end cancelled"}));
    ListView plain;
    Owner o2;
    o2.CreateMessageOnly();
    plain.Create(LVS_REPORT, RECT{0, 0, 100, 100}, &o2, kListId);
    plain.InsertItem(0, "x");
    EXPECT_FALSE(plain.EditLabel(0));  // without LVS_EDITLABELS
}

}  // namespace
