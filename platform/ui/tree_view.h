// An own-drawn tree view with the tree-view semantics the code relies on:
// items by handle, callback texts and child counts asked for with
// TVN_GETDISPINFO, lazy children filled in TVN_ITEMEXPANDING, vetoable
// selection and expansion, state-image check boxes, label editing, custom
// draw, keyboard and mouse, scrolling.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window.h"

namespace ui {

struct TreeNode;
using HTREEITEM = TreeNode*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr DWORD TVS_CHECKBOXES = 0x0100;
inline constexpr DWORD TVS_FULLROWSELECT = 0x1000;

inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
inline constexpr UINT TVE_TOGGLE = 0x3;
inline constexpr UINT TVC_UNKNOWN = 0x0;
inline constexpr UINT TVC_BYMOUSE = 0x1;
inline constexpr UINT TVC_BYKEYBOARD = 0x2;
inline constexpr UINT TVIF_TEXT = 0x1;
inline constexpr UINT TVIF_CHILDREN = 0x40;
inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr int I_CHILDRENCALLBACK = -1;

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    std::string text;
    bool hasText = true;
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag{0, 0};
};
struct NMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iLevel = 0;
};

class TreeView : public Window {
public:
    TreeView();
    ~TreeView() override;

    bool Create(DWORD style, const RECT& rc, Window* parent, UINT id);

    // text: a string, or a callback text with `callbackText` (TVN_GETDISPINFO).
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                         LPARAM data = 0, bool callbackText = false, int children = 0);
    bool DeleteItem(HTREEITEM item);
    bool DeleteAllItems();
    int GetCount() const { return m_count; }

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const { return m_selected; }
    // The next item a reader sees going down (expanded items only).
    HTREEITEM GetNextVisibleItem(HTREEITEM item);

    std::string GetItemText(HTREEITEM item);
    bool SetItemText(HTREEITEM item, const std::string& text);
    LPARAM GetItemData(HTREEITEM item) const;
    bool SetItemData(HTREEITEM item, LPARAM data);
    bool ItemHasChildren(HTREEITEM item);
    // I_CHILDRENCALLBACK asks the parent when needed.
    void SetChildrenFlag(HTREEITEM item, int children);
    UINT GetItemState(HTREEITEM item, UINT mask) const;

    bool Expand(HTREEITEM item, UINT code);
    bool SelectItem(HTREEITEM item) { return Select(item, TVC_UNKNOWN); }
    bool EnsureVisible(HTREEITEM item);
    bool GetCheck(HTREEITEM item) const;
    bool SetCheck(HTREEITEM item, bool on);

    bool EditLabel(HTREEITEM item);
    void EndLabelEdit(bool commit, const std::string& text);
    HTREEITEM GetEditingItem() const { return m_editing; }

    int GetItemHeight() const { return m_rowH; }
    int GetVisibleCount() const;
    HTREEITEM HitTest(POINT pt, bool* onButton = nullptr);
    bool GetItemRect(HTREEITEM item, RECT* rc, bool textOnly);
    int GetTopIndex() const { return m_top; }

    void Paint(DC& dc);
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    bool Valid(HTREEITEM item) const;
    bool Select(HTREEITEM item, UINT action);
    void Rows(std::vector<TreeNode*>* out);
    int RowOf(HTREEITEM item);
    void ScrollTo(int top);
    void UpdateScrollBar();
    LRESULT Notify(NMHDR& hdr, UINT code);
    TVITEM Describe(HTREEITEM item);
    void Unlink(TreeNode* n);
    void DeleteTree(TreeNode* n);
    int Level(HTREEITEM item) const;
    void OnKey(UINT vk);
    void OnMouse(UINT msg, POINT pt);

    DWORD m_style = 0;
    std::unique_ptr<TreeNode> m_root;
    HTREEITEM m_selected = nullptr;
    HTREEITEM m_editing = nullptr;
    int m_count = 0;
    int m_top = 0;
    int m_rowH = 20;
    int m_indent = 19;
    int m_clientW = 0, m_clientH = 0;
    std::unordered_set<TreeNode*> m_live;
    class wxTextCtrl* m_editBox = nullptr;
};

}  // namespace ui
