#include "platform/ui/scroll_header.h"

#include <wx/headerctrl.h>
#include <wx/scrolbar.h>

#include <algorithm>

namespace ui {

// ---- ScrollBarCtrl -----------------------------------------------------------------------------

bool ScrollBarCtrl::Create(bool vertical, const RECT& rc, Window* parent, UINT id) {
    m_vertical = vertical;
    if (!parent || !parent->GetWx()) return CreateMessageOnly(parent, id);
    auto* bar = new wxScrollBar(parent->GetWx(), static_cast<int>(id), wxPoint(rc.left, rc.top),
                                wxSize(rc.right - rc.left, rc.bottom - rc.top), vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL);
    if (!Attach(bar, true, id)) return false;
    auto bind = [&](const wxEventTypeTag<wxScrollEvent>& t, UINT code) {
        bar->Bind(t, [this, code](wxScrollEvent& e) { OnScroll(code, e.GetPosition() + m_info.nMin); });
    };
    bind(wxEVT_SCROLL_LINEUP, SB_LINEUP);
    bind(wxEVT_SCROLL_LINEDOWN, SB_LINEDOWN);
    bind(wxEVT_SCROLL_PAGEUP, SB_PAGEUP);
    bind(wxEVT_SCROLL_PAGEDOWN, SB_PAGEDOWN);
    bind(wxEVT_SCROLL_THUMBTRACK, SB_THUMBTRACK);
    bind(wxEVT_SCROLL_THUMBRELEASE, SB_THUMBPOSITION);
    bind(wxEVT_SCROLL_TOP, SB_TOP);
    bind(wxEVT_SCROLL_BOTTOM, SB_BOTTOM);
    return true;
}

void ScrollBarCtrl::OnScroll(UINT code, int track) {
    m_info.nTrackPos = track;
    if (Window* p = GetParent())
        p->SendMessage(m_vertical ? sys::WM_VSCROLL : sys::WM_HSCROLL,
                       sys::MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(std::clamp(track, 0, 0xFFFF))),
                       reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void ScrollBarCtrl::Apply() {
    if (auto* bar = wxDynamicCast(m_wx, wxScrollBar)) {
        const int range = std::max(1, m_info.nMax - m_info.nMin + 1);
        const int page = std::max(1, static_cast<int>(m_info.nPage));
        // A new position alone only moves the thumb; a new range or page
        // makes the toolkit lay the bar and its parent out again.
        if (range == m_appliedRange && page == m_appliedPage) {
            if (bar->GetThumbPosition() != m_info.nPos - m_info.nMin) bar->SetThumbPosition(m_info.nPos - m_info.nMin);
            return;
        }
        bar->SetScrollbar(m_info.nPos - m_info.nMin, page, range, page, true);
        m_appliedRange = range;
        m_appliedPage = page;
    }
}

BOOL ScrollBarCtrl::SetScrollInfo(const SCROLLINFO& si, bool) {
    if (si.fMask & SIF_RANGE) {
        m_info.nMin = si.nMin;
        m_info.nMax = std::max(si.nMin, si.nMax);
    }
    if (si.fMask & SIF_PAGE) m_info.nPage = si.nPage;
    if (si.fMask & SIF_POS) m_info.nPos = si.nPos;
    const int last = std::max(m_info.nMin, m_info.nMax - static_cast<int>(m_info.nPage) + 1);
    m_info.nPos = std::clamp(m_info.nPos, m_info.nMin, last);
    Apply();
    return TRUE_;
}

BOOL ScrollBarCtrl::GetScrollInfo(SCROLLINFO* si) const {
    const UINT mask = si->fMask;
    *si = m_info;
    si->fMask = mask;
    return TRUE_;
}

int ScrollBarCtrl::SetScrollPos(int pos, bool redraw) {
    const int old = m_info.nPos;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(si, redraw);
    return old;
}

// ---- HeaderCtrl ------------------------------------------------------------------------------

bool HeaderCtrl::Create(DWORD, const RECT& rc, Window* parent, UINT id) {
    if (!parent || !parent->GetWx()) return CreateMessageOnly(parent, id);
    auto* h = new wxHeaderCtrlSimple(parent->GetWx(), static_cast<int>(id), wxPoint(rc.left, rc.top),
                                     wxSize(rc.right - rc.left, rc.bottom - rc.top), wxHD_ALLOW_REORDER);
    if (!Attach(h, true, id)) return false;
    h->Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& e) {
        if (!ChangeWidth(static_cast<int>(e.GetColumn()), e.GetWidth())) e.Veto();
    });
    h->Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& e) { ChangeWidth(static_cast<int>(e.GetColumn()), e.GetWidth()); });
    h->Bind(wxEVT_HEADER_END_REORDER, [this](wxHeaderCtrlEvent&) { EndDrag(); });
    return true;
}

void HeaderCtrl::Sync() {
    auto* h = wxDynamicCast(m_wx, wxHeaderCtrlSimple);
    if (!h) return;
    h->DeleteAllColumns();
    for (const HDITEM& it : m_items) h->AppendColumn(wxHeaderColumnSimple(wxString::FromUTF8(it.text), it.cxy));
}

int HeaderCtrl::InsertItem(int index, const HDITEM& item) {
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(m_items.begin() + index, item);
    Sync();
    return index;
}

bool HeaderCtrl::GetItem(int index, HDITEM* item) const {
    if (index < 0 || index >= GetItemCount()) return false;
    *item = m_items[static_cast<size_t>(index)];
    return true;
}

bool HeaderCtrl::SetItem(int index, const HDITEM& item) {
    if (index < 0 || index >= GetItemCount()) return false;
    HDITEM& it = m_items[static_cast<size_t>(index)];
    if (item.mask & HDI_WIDTH) it.cxy = item.cxy;
    if (item.mask & HDI_TEXT) it.text = item.text;
    if (item.mask & HDI_FORMAT) it.fmt = item.fmt;
    Sync();
    return true;
}

void HeaderCtrl::SetFont(const FontDesc& font) {
    if (m_wx) m_wx->SetFont(MakeFont(font));
}

bool HeaderCtrl::ChangeWidth(int index, int width) {
    if (index < 0 || index >= GetItemCount()) return false;
    HDITEM change;
    change.mask = HDI_WIDTH;
    change.cxy = width;
    NMHEADER nm;
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = GetDlgCtrlID();
    nm.hdr.code = HDN_ITEMCHANGINGW;
    nm.iItem = index;
    nm.pitem = &change;
    if (Window* p = GetParent())
        if (p->SendMessage(sys::WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&nm)) != 0) return false;
    m_items[static_cast<size_t>(index)].cxy = width;
    return true;
}

void HeaderCtrl::EndDrag() {
    NMHEADER nm;
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = GetDlgCtrlID();
    nm.hdr.code = HDN_ENDDRAG;
    if (Window* p = GetParent()) p->SendMessage(sys::WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&nm));
}

}  // namespace ui
