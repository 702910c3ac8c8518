// A scroll-bar control with the scroll-information semantics (range, page,
// position; the parent hears WM_VSCROLL / WM_HSCROLL with the scroll codes)
// and a header control (columns with widths; the parent hears
// HDN_ITEMCHANGING when a width changes and HDN_ENDDRAG after a column
// drag). Without a toolkit window on the parent both keep their state
// themselves, for logic that runs without a display.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr UINT SIF_RANGE = 0x1;
inline constexpr UINT SIF_PAGE = 0x2;
inline constexpr UINT SIF_POS = 0x4;
inline constexpr UINT SIF_TRACKPOS = 0x10;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT fMask = SIF_ALL;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

class ScrollBarCtrl : public Window {
public:
    bool Create(bool vertical, const RECT& rc, Window* parent, UINT id);
    // The position is kept within min .. max - page + 1.
    BOOL SetScrollInfo(const SCROLLINFO& si, bool redraw = true);
    BOOL GetScrollInfo(SCROLLINFO* si) const;
    int SetScrollPos(int pos, bool redraw = true);  // answers the previous position
    int GetScrollPos() const { return m_info.nPos; }
    bool IsVertical() const { return m_vertical; }

private:
    void Apply();
    void OnScroll(UINT code, int track);
    bool m_vertical = true;
    SCROLLINFO m_info;
    int m_appliedRange = -1, m_appliedPage = -1;  // what the toolkit's bar was last given
};

// Header items.
inline constexpr UINT HDI_WIDTH = 0x1;
inline constexpr UINT HDI_TEXT = 0x2;
inline constexpr UINT HDI_FORMAT = 0x4;
inline constexpr UINT HDI_ORDER = 0x80;
struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    std::string text;
    int fmt = 0;
    int iOrder = 0;
};
struct NMHEADER {
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    HDITEM* pitem = nullptr;
};
inline constexpr UINT HDN_FIRST = 0u - 300u;
inline constexpr UINT HDN_ITEMCHANGINGW = HDN_FIRST - 20;
inline constexpr UINT HDN_ENDDRAG = HDN_FIRST - 11;
// Header styles.
inline constexpr DWORD HDS_BUTTONS = 0x2;
inline constexpr DWORD HDS_HOTTRACK = 0x4;
inline constexpr DWORD HDS_DRAGDROP = 0x40;
inline constexpr DWORD HDS_FULLDRAG = 0x80;

class HeaderCtrl : public Window {
public:
    bool Create(DWORD style, const RECT& rc, Window* parent, UINT id);
    int InsertItem(int index, const HDITEM& item);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool GetItem(int index, HDITEM* item) const;
    bool SetItem(int index, const HDITEM& item);
    void SetFont(const FontDesc& font);
    // A user's change of a column width (the toolkit's resizing calls it;
    // tests may too): the parent is asked first and may refuse.
    bool ChangeWidth(int index, int width);
    void EndDrag();

private:
    void Sync();
    std::vector<HDITEM> m_items;
};

}  // namespace ui
