// An own-drawn list view with the list-view semantics the code relies on:
// report columns, virtual (owner-data) items asked for with LVN_GETDISPINFO,
// cache hints, custom-draw stages, selection and focus state with the
// item-changed notifications, state images, label editing, keyboard and
// mouse handling, scrolling.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

class wxTextCtrl;

namespace ui {

inline constexpr UINT LVIF_TEXT = 0x1;
inline constexpr UINT LVIF_IMAGE = 0x2;
inline constexpr UINT LVIF_PARAM = 0x4;
inline constexpr UINT LVIF_STATE = 0x8;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
inline constexpr UINT LVNI_ALL = 0x0;
inline constexpr UINT LVNI_FOCUSED = 0x1;
inline constexpr UINT LVNI_SELECTED = 0x2;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// Styles.
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    std::string text;  // filled by the receiver of LVN_GETDISPINFO
    bool hasText = true;  // false in LVN_ENDLABELEDIT when editing was cancelled
    int iImage = -1;
    LPARAM lParam = 0;
};
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{0, 0};
    LPARAM lParam = 0;
};
using NMITEMACTIVATE = NMLISTVIEW;
struct NMLVODSTATECHANGE {
    NMHDR hdr;
    int iFrom = 0;
    int iTo = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
};
struct NMLVCACHEHINT {
    NMHDR hdr;
    int iFrom = 0;
    int iTo = 0;
};
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    DC* hdc = nullptr;
    RECT rc{0, 0, 0, 0};
    UINT_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iSubItem = 0;
};
inline constexpr UINT CDIS_SELECTED = 0x1;
inline constexpr UINT CDIS_FOCUS = 0x10;

class ListView : public Window {
public:
    ListView();
    ~ListView() override;

    // A child of `parent` with a toolkit window; without one (parent has no
    // toolkit window) the list works for routing and logic only.
    bool Create(DWORD style, const RECT& rc, Window* parent, UINT id);
    DWORD GetStyle() const { return m_style; }
    void SetExtendedStyle(DWORD ex) { m_exStyle = ex; }
    DWORD GetExtendedStyle() const { return m_exStyle; }

    int InsertColumn(int index, const std::string& heading, int format = LVCFMT_LEFT, int width = 100);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetColumnWidth(int col) const;
    void SetColumnWidth(int col, int width);

    // Items kept by the control (not for owner-data lists).
    int InsertItem(int index, const std::string& text, int image = -1);
    bool SetItemText(int item, int sub, const std::string& text);
    std::string GetItemText(int item, int sub);  // owner data: asks the parent
    bool SetItemData(int item, LPARAM data);
    LPARAM GetItemData(int item) const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    // Owner-data lists: the count; selection beyond the new end is dropped.
    void SetItemCount(int count);
    int GetItemCount() const { return m_count; }

    bool SetItemState(int item, UINT state, UINT mask);  // item -1: every item
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, UINT flags) const;
    int GetSelectedCount() const;
    bool GetCheck(int item) const { return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2; }
    void SetCheck(int item, bool on) { SetItemState(item, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK); }

    // Geometry.
    void SetRowHeight(int h);
    int GetRowHeight() const { return m_rowH; }
    int GetHeaderHeight() const;
    int GetTopIndex() const { return m_top; }
    int GetCountPerPage() const;
    bool EnsureVisible(int item, bool partialOk = false);
    void ScrollTo(int top);
    int HitTest(POINT pt) const;  // -1 outside the items
    bool GetItemRect(int item, RECT* rc) const;

    // Label editing.
    bool EditLabel(int item);
    int GetEditingItem() const { return m_editItem; }
    // Ends the edit (the toolkit edit box calls it; tests may too).
    void EndLabelEdit(bool commit, const std::string& text);

    // Draws the visible part (WM_PAINT does this with the window's DC).
    void Paint(DC& dc);
    void SetColors(COLORREF text, COLORREF back, COLORREF selText, COLORREF selBack);

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    struct Item {
        std::vector<std::string> texts;
        int image = -1;
        LPARAM data = 0;
    };
    struct Column {
        std::string heading;
        int format;
        int width;
    };
    bool Virtual() const { return (m_style & LVS_OWNERDATA) != 0; }
    bool Multi() const { return !(m_style & LVS_SINGLESEL); }
    LRESULT Notify(NMHDR& hdr, UINT code);
    void SendItemChanged(int item, UINT oldState, UINT newState);
    void ChangeState(int item, UINT state, UINT mask, bool notify);
    void ClearSelection(int except);
    void SelectRange(int from, int to);
    void MoveFocusTo(int item, bool shift, bool ctrl);
    void OnMouseDown(UINT msg, WPARAM flags, POINT pt);
    void OnKey(UINT vk);
    void UpdateScrollBar();
    void Scrolled();
    std::string DisplayText(int item, int sub);

    DWORD m_style = LVS_REPORT;
    DWORD m_exStyle = 0;
    std::vector<Column> m_columns;
    std::vector<Item> m_items;
    std::vector<UINT> m_state;
    int m_count = 0;
    int m_focus = -1;
    int m_anchor = -1;
    int m_top = 0;
    int m_rowH = 0;
    int m_clientW = 0;
    int m_clientH = 0;
    int m_hintFrom = -1, m_hintTo = -1;
    int m_editItem = -1;
    wxTextCtrl* m_editBox = nullptr;
    COLORREF m_text = 0, m_back = 0xFFFFFF, m_selText = 0xFFFFFF, m_selBack = sys::RGB(0x33, 0x66, 0xCC);
};

}  // namespace ui
