// Tree-view semantics without a display: lazy children, vetoable selection
// and expansion, deletion, keyboard, callback texts, check boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dpi.h"
#include "platform/ui/tree_view.h"

namespace {

using namespace ui;

constexpr UINT kTreeId = 1300;

class Owner : public Window {
public:
    TreeView* tree = nullptr;
    std::vector<std::string> log;
    bool vetoSelection = false;
    HTREEITEM lazy = nullptr;
    int deleted = 0;

    void OnExpanding(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(h);
        log.push_back((nm->action == TVE_EXPAND ? "expanding " : "collapsing ") + tree->GetItemText(nm->itemNew.hItem));
        // Children of the lazy folder are made on first expansion.
        if (nm->action == TVE_EXPAND && nm->itemNew.hItem == lazy && !tree->GetChildItem(lazy)) {
            tree->InsertItem("2024", lazy);
            tree->InsertItem("2025", lazy);
        }
        *r = FALSE_;
    }
    void OnSelChanging(NMHDR*, LRESULT* r) { *r = vetoSelection ? TRUE_ : FALSE_; }
    void OnSelChanged(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(h);
        log.push_back("selected " + (nm->itemNew.hItem ? tree->GetItemText(nm->itemNew.hItem) : std::string("none")) +
                      " by " + std::to_string(nm->action));
    }
    void OnDispInfo(NMHDR* h, LRESULT*) {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(h);
        if (di->item.mask & TVIF_TEXT) di->item.text = "item #" + std::to_string(di->item.lParam);
        if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = di->item.lParam == 7 ? 1 : 0;
    }
    void OnDelete(NMHDR*, LRESULT*) { ++deleted; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, Window)
    ON_NOTIFY(TVN_ITEMEXPANDING, kTreeId, OnExpanding)
    ON_NOTIFY(TVN_SELCHANGING, kTreeId, OnSelChanging)
    ON_NOTIFY(TVN_SELCHANGED, kTreeId, OnSelChanged)
    ON_NOTIFY(TVN_GETDISPINFO, kTreeId, OnDispInfo)
    ON_NOTIFY(TVN_DELETEITEM, kTreeId, OnDelete)
END_MESSAGE_MAP()

class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDpiForTesting(96, 96);
        owner.CreateMessageOnly();
        owner.tree = &tree;
        ASSERT_TRUE(tree.Create(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, RECT{0, 0, 200, 100}, &owner, kTreeId));
        tree.SendMessage(sys::WM_SIZE, 0, sys::MAKELPARAM(200, 100));  // five rows
        pictures = tree.InsertItem("Pictures");
        owner.lazy = tree.InsertItem("Archive", TVI_ROOT, TVI_LAST, 0, false, 1);
        tree.InsertItem("Beach", pictures, TVI_SORT);
        tree.InsertItem("Alps", pictures, TVI_SORT);
        tree.InsertItem("City", pictures, TVI_SORT);
        owner.log.clear();
    }
    void TearDown() override { SetDpiForTesting(0, 0); }
    std::vector<std::string> Children(HTREEITEM parent) {
        std::vector<std::string> out;
        for (HTREEITEM c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c)) out.push_back(tree.GetItemText(c));
        return out;
    }
    Owner owner;
    TreeView tree;
    HTREEITEM pictures = nullptr;
};

TEST_F(TreeFixture, SortedInsertAndLazyChildren) {
    EXPECT_EQ(Children(pictures), (std::vector<std::string>{"Alps", "Beach", "City"}));
    EXPECT_TRUE(tree.ItemHasChildren(owner.lazy));
    EXPECT_TRUE(Children(owner.lazy).empty());
    ASSERT_TRUE(tree.Expand(owner.lazy, TVE_EXPAND));
    EXPECT_EQ(Children(owner.lazy), (std::vector<std::string>{"2024", "2025"}));
    EXPECT_TRUE(tree.GetItemState(owner.lazy, TVIS_EXPANDED));
    EXPECT_TRUE(tree.Expand(owner.lazy, TVE_EXPAND));  // already: no second notification
    EXPECT_EQ(owner.log, (std::vector<std::string>{"expanding Archive"}));
    HTREEITEM leaf = tree.GetChildItem(pictures);
    EXPECT_FALSE(tree.Expand(leaf, TVE_EXPAND));  // nothing to show
}

TEST_F(TreeFixture, SelectionVetoCollapseAndDeletion) {
    HTREEITEM beach = tree.GetNextSiblingItem(tree.GetChildItem(pictures));
    ASSERT_TRUE(tree.SelectItem(beach));  // expands its parent to show it
    EXPECT_TRUE(tree.GetItemState(pictures, TVIS_EXPANDED));
    owner.vetoSelection = true;
    EXPECT_FALSE(tree.SelectItem(pictures));
    EXPECT_EQ(tree.GetSelectedItem(), beach);
    owner.vetoSelection = false;
    tree.Expand(pictures, TVE_COLLAPSE);  // the hidden selection moves up
    EXPECT_EQ(tree.GetSelectedItem(), pictures);
    tree.SelectItem(beach);
    const int before = tree.GetCount();
    owner.log.clear();
    ASSERT_TRUE(tree.DeleteItem(beach));  // the selection moves to the next sibling first
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetNextSiblingItem(tree.GetChildItem(pictures)));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"selected City by 0"}));
    EXPECT_EQ(tree.GetCount(), before - 1);
    EXPECT_EQ(tree.GetItemText(beach), "");  // a stale handle is harmless
    EXPECT_FALSE(tree.SelectItem(beach));
    owner.deleted = 0;
    ASSERT_TRUE(tree.DeleteItem(pictures));  // the item and its two children
    EXPECT_EQ(owner.deleted, 3);
    EXPECT_EQ(tree.GetSelectedItem(), owner.lazy);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST_F(TreeFixture, KeyboardMouseCallbackTextsAndCheckBoxes) {
    tree.SendMessage(sys::WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Pictures");
    tree.SendMessage(sys::WM_KEYDOWN, VK_RIGHT, 1);  // expand
    tree.SendMessage(sys::WM_KEYDOWN, VK_RIGHT, 1);  // first child
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Alps");
    tree.SendMessage(sys::WM_KEYDOWN, VK_LEFT, 1);  // parent
    tree.SendMessage(sys::WM_KEYDOWN, VK_LEFT, 1);  // collapse
    EXPECT_FALSE(tree.GetItemState(pictures, TVIS_EXPANDED));
    tree.SendMessage(sys::WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(tree.GetSelectedItem(), owner.lazy);
    tree.SendMessage(sys::WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_TRUE(tree.GetCheck(owner.lazy));

    // Mouse: row 0 is Pictures; its button sits left of the text.
    tree.SendMessage(sys::WM_LBUTTONDOWN, MK_LBUTTON, sys::MAKELPARAM(10, 5));
    EXPECT_TRUE(tree.GetItemState(pictures, TVIS_EXPANDED));
    tree.SendMessage(sys::WM_LBUTTONDOWN, MK_LBUTTON, sys::MAKELPARAM(60, 25));  // row 1: Alps
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Alps");

    HTREEITEM cb = tree.InsertItem("", TVI_ROOT, TVI_FIRST, 7, true, I_CHILDRENCALLBACK);
    EXPECT_EQ(tree.GetItemText(cb), "item #7");
    EXPECT_TRUE(tree.ItemHasChildren(cb));
    EXPECT_EQ(tree.GetRootItem(), cb);
    HTREEITEM none = tree.InsertItem("", TVI_ROOT, TVI_LAST, 8, true, I_CHILDRENCALLBACK);
    EXPECT_FALSE(tree.ItemHasChildren(none));
    EXPECT_EQ(tree.InsertItem("orphan", reinterpret_cast<HTREEITEM>(0x1234)), nullptr);  // unknown parent
}

}  // namespace
