#include "platform/ui/list_view.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/dpi.h"
#include "platform/ui/row_scroll_bar.h"

namespace ui {

ListView::ListView() = default;

ListView::~ListView() {
    if (m_editBox) {
        m_editBox->Destroy();
        m_editBox = nullptr;
    }
}

bool ListView::Create(DWORD style, const RECT& rc, Window* parent, UINT id) {
    m_style = style;
    if (!m_rowH) m_rowH = DpiScaleY(20);
    m_clientW = rc.right - rc.left;
    m_clientH = rc.bottom - rc.top;
    bool ok;
    if (parent && parent->GetWx()) {
        ok = CreateChild(parent, id, rc, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
        if (ok) {
            BindRowScrollBar(
                m_wx, [this] { return m_top; }, [this] { return GetCountPerPage(); }, [this](int top) { ScrollTo(top); });
            wxSize cs = m_wx->GetClientSize();
            m_clientW = cs.x;
            m_clientH = cs.y;
        }
    } else {
        ok = CreateMessageOnly(parent, id);
    }
    UpdateScrollBar();
    return ok;
}

int ListView::InsertColumn(int index, const std::string& heading, int format, int width) {
    index = std::clamp(index, 0, static_cast<int>(m_columns.size()));
    m_columns.insert(m_columns.begin() + index, Column{heading, format, width});
    for (auto& it : m_items)
        if (static_cast<int>(it.texts.size()) > index) it.texts.insert(it.texts.begin() + index, std::string());
    Invalidate();
    return index;
}

int ListView::GetColumnWidth(int col) const {
    return col >= 0 && col < static_cast<int>(m_columns.size()) ? m_columns[col].width : 0;
}

void ListView::SetColumnWidth(int col, int width) {
    if (col >= 0 && col < static_cast<int>(m_columns.size())) m_columns[col].width = std::max(0, width);
    Invalidate();
}

int ListView::InsertItem(int index, const std::string& text, int image) {
    if (Virtual()) return -1;
    index = std::clamp(index, 0, m_count);
    Item it;
    it.texts.push_back(text);
    it.image = image;
    m_items.insert(m_items.begin() + index, std::move(it));
    m_state.insert(m_state.begin() + index, 0u);
    ++m_count;
    if (m_focus >= index) ++m_focus;
    if (m_anchor >= index) ++m_anchor;
    UpdateScrollBar();
    Invalidate();
    return index;
}

bool ListView::SetItemText(int item, int sub, const std::string& text) {
    if (Virtual() || item < 0 || item >= m_count || sub < 0) return false;
    auto& t = m_items[item].texts;
    if (static_cast<int>(t.size()) <= sub) t.resize(sub + 1);
    t[sub] = text;
    Invalidate();
    return true;
}

std::string ListView::GetItemText(int item, int sub) { return DisplayText(item, sub); }

bool ListView::SetItemData(int item, LPARAM data) {
    if (Virtual() || item < 0 || item >= m_count) return false;
    m_items[item].data = data;
    return true;
}

LPARAM ListView::GetItemData(int item) const {
    return !Virtual() && item >= 0 && item < m_count ? m_items[item].data : 0;
}

bool ListView::DeleteItem(int item) {
    if (item < 0 || item >= m_count) return false;
    NMLISTVIEW nm;
    nm.iItem = item;
    Notify(nm.hdr, LVN_FIRST - 3 /* LVN_DELETEITEM */);
    if (!Virtual()) m_items.erase(m_items.begin() + item);
    m_state.erase(m_state.begin() + item);
    --m_count;
    if (m_focus == item) m_focus = -1;
    else if (m_focus > item) --m_focus;
    if (m_anchor == item) m_anchor = -1;
    else if (m_anchor > item) --m_anchor;
    ScrollTo(m_top);
    return true;
}

bool ListView::DeleteAllItems() {
    NMLISTVIEW nm;
    Notify(nm.hdr, LVN_DELETEALLITEMS);
    m_items.clear();
    m_state.clear();
    m_count = 0;
    m_focus = m_anchor = -1;
    m_top = 0;
    m_hintFrom = m_hintTo = -1;
    UpdateScrollBar();
    Invalidate();
    return true;
}

void ListView::SetItemCount(int count) {
    count = std::max(0, count);
    if (!Virtual()) return;
    m_state.resize(static_cast<size_t>(count), 0u);
    m_count = count;
    if (m_focus >= count) m_focus = -1;
    if (m_anchor >= count) m_anchor = -1;
    m_hintFrom = m_hintTo = -1;
    ScrollTo(m_top);
    Invalidate();
}

LRESULT ListView::Notify(NMHDR& hdr, UINT code) {
    hdr.code = code;
    return NotifyParent(hdr);
}

void ListView::SendItemChanged(int item, UINT oldState, UINT newState) {
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    if (!Virtual() && item >= 0) nm.lParam = m_items[item].data;
    Notify(nm.hdr, LVN_ITEMCHANGED);
}

void ListView::ChangeState(int item, UINT state, UINT mask, bool notify) {
    if (item < 0 || item >= m_count) return;
    const UINT old = m_state[item];
    UINT now = (old & ~mask) | (state & mask);
    if (now == old) return;
    if (notify && !Virtual()) {
        NMLISTVIEW nm;
        nm.iItem = item;
        nm.uOldState = old;
        nm.uNewState = now;
        nm.uChanged = LVIF_STATE;
        nm.lParam = m_items[item].data;
        if (Notify(nm.hdr, LVN_ITEMCHANGING)) return;  // vetoed
    }
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        if (m_focus >= 0 && m_focus != item) ChangeState(m_focus, 0, LVIS_FOCUSED, notify);
        m_focus = item;
    } else if (!(now & LVIS_FOCUSED) && (old & LVIS_FOCUSED) && m_focus == item) {
        m_focus = -1;
    }
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && !Multi()) ClearSelection(item);
    m_state[item] = now;
    if (notify) SendItemChanged(item, old, now);
    Invalidate(false);
}

void ListView::ClearSelection(int except) {
    if (Virtual()) {
        bool any = false;
        for (int i = 0; i < m_count; ++i) {
            if (i != except && (m_state[i] & LVIS_SELECTED)) {
                m_state[i] &= ~LVIS_SELECTED;
                any = true;
            }
        }
        // Owner-data lists report a change of many items as one of item -1.
        if (any) SendItemChanged(-1, LVIS_SELECTED, 0);
        Invalidate(false);
        return;
    }
    for (int i = 0; i < m_count; ++i)
        if (i != except && (m_state[i] & LVIS_SELECTED)) ChangeState(i, 0, LVIS_SELECTED, true);
}

void ListView::SelectRange(int from, int to) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, m_count - 1);
    if (from > to) return;
    if (Virtual()) {
        for (int i = from; i <= to; ++i) m_state[i] |= LVIS_SELECTED;
        NMLVODSTATECHANGE nm;
        nm.iFrom = from;
        nm.iTo = to;
        nm.uNewState = LVIS_SELECTED;
        nm.uOldState = 0;
        Notify(nm.hdr, LVN_ODSTATECHANGED);
        Invalidate(false);
        return;
    }
    for (int i = from; i <= to; ++i) ChangeState(i, LVIS_SELECTED, LVIS_SELECTED, true);
}

bool ListView::SetItemState(int item, UINT state, UINT mask) {
    if (item >= m_count) return false;
    if (item >= 0) {
        ChangeState(item, state, mask, true);
        return true;
    }
    mask &= ~LVIS_FOCUSED;  // only one item can have the focus
    if (!mask) return true;
    if (Virtual()) {
        bool any = false;
        for (int i = 0; i < m_count; ++i) {
            const UINT now = (m_state[i] & ~mask) | (state & mask);
            any = any || now != m_state[i];
            m_state[i] = now;
        }
        if (any) SendItemChanged(-1, ~state & mask, state & mask);
        Invalidate(false);
        return true;
    }
    if ((state & mask & LVIS_SELECTED) && !Multi()) mask &= ~LVIS_SELECTED;
    for (int i = 0; i < m_count; ++i) ChangeState(i, state, mask, true);
    return true;
}

UINT ListView::GetItemState(int item, UINT mask) const {
    return item >= 0 && item < m_count ? (m_state[item] & mask) : 0;
}

int ListView::GetNextItem(int start, UINT flags) const {
    for (int i = std::max(start + 1, 0); i < m_count; ++i) {
        if ((flags & LVNI_SELECTED) && !(m_state[i] & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(m_state[i] & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}

int ListView::GetSelectedCount() const {
    return static_cast<int>(std::count_if(m_state.begin(), m_state.end(), [](UINT s) { return (s & LVIS_SELECTED) != 0; }));
}

void ListView::SetRowHeight(int h) {
    m_rowH = std::max(1, h);
    ScrollTo(m_top);
}

int ListView::GetHeaderHeight() const {
    return (m_style & LVS_REPORT) && !(m_style & LVS_NOCOLUMNHEADER) ? DpiScaleY(22) : 0;
}

int ListView::GetCountPerPage() const {
    const int rowH = m_rowH ? m_rowH : 20;
    return std::max(0, (m_clientH - GetHeaderHeight()) / rowH);
}

void ListView::ScrollTo(int top) {
    const int maxTop = std::max(0, m_count - std::max(1, GetCountPerPage()));
    top = std::clamp(top, 0, maxTop);
    if (top != m_top) {
        m_top = top;
        Invalidate(false);
    }
    UpdateScrollBar();
}

bool ListView::EnsureVisible(int item, bool) {
    if (item < 0 || item >= m_count) return false;
    const int page = std::max(1, GetCountPerPage());
    if (item < m_top) ScrollTo(item);
    else if (item >= m_top + page) ScrollTo(item - page + 1);
    return true;
}

int ListView::HitTest(POINT pt) const {
    const int y = pt.y - GetHeaderHeight();
    if (y < 0 || pt.x < 0 || (m_clientW > 0 && pt.x >= m_clientW)) return -1;
    const int i = m_top + y / (m_rowH ? m_rowH : 20);
    return i < m_count ? i : -1;
}

bool ListView::GetItemRect(int item, RECT* rc) const {
    if (item < 0 || item >= m_count) return false;
    const int y = GetHeaderHeight() + (item - m_top) * m_rowH;
    int w = 0;
    for (auto& c : m_columns) w += c.width;
    if (!(m_style & LVS_REPORT) || w == 0) w = m_clientW;
    *rc = RECT{0, y, w, y + m_rowH};
    return true;
}

void ListView::UpdateScrollBar() {
    if (!m_wx) return;
    const int page = std::max(1, GetCountPerPage());
    m_wx->SetScrollbar(wxVERTICAL, m_top, page, m_count);
}

std::string ListView::DisplayText(int item, int sub) {
    if (item < 0 || item >= m_count) return {};
    if (!Virtual()) {
        const auto& t = m_items[item].texts;
        return sub >= 0 && sub < static_cast<int>(t.size()) ? t[sub] : std::string();
    }
    NMLVDISPINFO di;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    di.item.iSubItem = sub;
    Notify(di.hdr, LVN_GETDISPINFO);
    return di.item.text;
}

void ListView::MoveFocusTo(int item, bool shift, bool ctrl) {
    item = std::clamp(item, 0, m_count - 1);
    if (ctrl && !shift && Multi()) {
        ChangeState(item, LVIS_FOCUSED, LVIS_FOCUSED, true);
    } else if (shift && Multi() && m_anchor >= 0) {
        ClearSelection(-1);
        SelectRange(m_anchor, item);
        ChangeState(item, LVIS_FOCUSED, LVIS_FOCUSED, true);
    } else {
        ClearSelection(item);
        ChangeState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
        m_anchor = item;
    }
    EnsureVisible(item);
}

void ListView::OnMouseDown(UINT msg, WPARAM flags, POINT pt) {
    if (m_editItem >= 0) EndLabelEdit(true, m_editBox ? m_editBox->GetValue().utf8_string() : std::string());
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const bool shift = (flags & MK_SHIFT) != 0;
    if (pt.y < GetHeaderHeight()) {
        if (msg != sys::WM_LBUTTONDOWN) return;
        int x = 0;
        for (int c = 0; c < GetColumnCount(); ++c) {
            x += m_columns[c].width;
            if (pt.x < x) {
                NMLISTVIEW nm;
                nm.iItem = -1;
                nm.iSubItem = c;
                Notify(nm.hdr, LVN_COLUMNCLICK);
                return;
            }
        }
        return;
    }
    const int hit = HitTest(pt);
    NMITEMACTIVATE act;
    act.iItem = hit;
    act.ptAction = pt;
    if (msg == sys::WM_LBUTTONDOWN) {
        if (m_wx) m_wx->SetFocus();
        if (hit < 0) {
            if (!(Multi() && ctrl)) ClearSelection(-1);
        } else if ((m_exStyle & LVS_EX_CHECKBOXES) && pt.x < DpiScaleX(18)) {
            SetCheck(hit, !GetCheck(hit));
        } else if (Multi() && ctrl) {
            ChangeState(hit, (m_state[hit] & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED, true);
            ChangeState(hit, LVIS_FOCUSED, LVIS_FOCUSED, true);
            m_anchor = hit;
        } else if (Multi() && shift && m_anchor >= 0) {
            ClearSelection(-1);
            SelectRange(m_anchor, hit);
            ChangeState(hit, LVIS_FOCUSED, LVIS_FOCUSED, true);
        } else {
            ClearSelection(hit);
            ChangeState(hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
            m_anchor = hit;
        }
        Notify(act.hdr, NM_CLICK);
    } else if (msg == sys::WM_LBUTTONDBLCLK) {
        Notify(act.hdr, NM_DBLCLK);
        if (hit >= 0) {
            NMITEMACTIVATE a2 = act;
            Notify(a2.hdr, LVN_ITEMACTIVATE);
        }
    } else if (msg == sys::WM_RBUTTONDOWN) {
        if (hit >= 0 && !(m_state[hit] & LVIS_SELECTED)) {
            ClearSelection(hit);
            ChangeState(hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
            m_anchor = hit;
        }
        Notify(act.hdr, NM_RCLICK);
    }
}

void ListView::OnKey(UINT vk) {
    NMLVKEYDOWN kd;
    kd.wVKey = static_cast<WORD>(vk);
    Notify(kd.hdr, LVN_KEYDOWN);
    if (m_count == 0) return;
    const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
    const int f = m_focus < 0 ? -1 : m_focus;
    const int page = std::max(1, GetCountPerPage());
    switch (vk) {
        case VK_DOWN: MoveFocusTo(f + 1, shift, ctrl); break;
        case VK_UP: MoveFocusTo(f < 0 ? 0 : f - 1, shift, ctrl); break;
        case VK_NEXT: MoveFocusTo(f + page, shift, ctrl); break;
        case VK_PRIOR: MoveFocusTo(f - page, shift, ctrl); break;
        case VK_HOME: MoveFocusTo(0, shift, ctrl); break;
        case VK_END: MoveFocusTo(m_count - 1, shift, ctrl); break;
        case VK_SPACE:
            if (f < 0) break;
            if (m_exStyle & LVS_EX_CHECKBOXES) SetCheck(f, !GetCheck(f));
            else if (ctrl && Multi()) ChangeState(f, (m_state[f] & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED, true);
            break;
        case VK_RETURN: {
            NMITEMACTIVATE a;
            a.iItem = f;
            Notify(a.hdr, LVN_ITEMACTIVATE);
            break;
        }
        case 'A':
            if (ctrl && Multi()) SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
            break;
        case VK_F1 + 1:  // F2
            if (f >= 0) EditLabel(f);
            break;
        default: break;
    }
}

bool ListView::EditLabel(int item) {
    if (!(m_style & LVS_EDITLABELS) || item < 0 || item >= m_count) return false;
    if (m_editItem >= 0) EndLabelEdit(false, {});
    NMLVDISPINFO di;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    di.item.text = DisplayText(item, 0);
    if (Notify(di.hdr, LVN_BEGINLABELEDIT)) return false;  // the parent refused
    EnsureVisible(item);
    m_editItem = item;
    if (m_wx) {
        RECT rc;
        GetItemRect(item, &rc);
        m_editBox = new wxTextCtrl(m_wx, wxID_ANY, wxString::FromUTF8(di.item.text), wxPoint(rc.left, rc.top),
                                   wxSize(std::max(60, GetColumnWidth(0)), rc.bottom - rc.top), wxTE_PROCESS_ENTER);
        m_editBox->SelectAll();
        m_editBox->SetFocus();
        m_editBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
            EndLabelEdit(true, m_editBox ? m_editBox->GetValue().utf8_string() : std::string());
        });
        m_editBox->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE) EndLabelEdit(false, {});
            else e.Skip();
        });
        m_editBox->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            if (m_editItem >= 0) EndLabelEdit(true, m_editBox ? m_editBox->GetValue().utf8_string() : std::string());
        });
    }
    return true;
}

void ListView::EndLabelEdit(bool commit, const std::string& text) {
    if (m_editItem < 0) return;
    const int item = m_editItem;
    m_editItem = -1;
    if (m_editBox) {
        wxTextCtrl* box = m_editBox;
        m_editBox = nullptr;
        box->Hide();
        box->CallAfter([box] { box->Destroy(); });
    }
    NMLVDISPINFO di;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    di.item.hasText = commit;
    di.item.text = commit ? text : std::string();
    const LRESULT accept = Notify(di.hdr, LVN_ENDLABELEDIT);
    if (commit && accept && !Virtual()) SetItemText(item, 0, text);
    Invalidate(false);
}

void ListView::SetColors(COLORREF text, COLORREF back, COLORREF selText, COLORREF selBack) {
    m_text = text;
    m_back = back;
    m_selText = selText;
    m_selBack = selBack;
    Invalidate(false);
}

void ListView::Paint(DC& dc) {
    const RECT client{0, 0, m_clientW, m_clientH};
    NMLVCUSTOMDRAW cd;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = &dc;
    cd.nmcd.rc = client;
    const LRESULT pre = Notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
    if (pre & CDRF_SKIPDEFAULT) return;
    dc.FillSolidRect(client, m_back);

    const int headerH = GetHeaderHeight();
    if (headerH > 0) {
        int x = 0;
        for (auto& c : m_columns) {
            RECT hr{x, 0, x + c.width, headerH};
            dc.FillSolidRect(hr, sys::RGB(0xEE, 0xEE, 0xEE));
            dc.FillSolidRect(RECT{hr.right - 1, 2, hr.right, headerH - 2}, sys::RGB(0xC8, 0xC8, 0xC8));
            RECT tr{hr.left + 6, 0, hr.right - 6, headerH};
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(m_text);
            const UINT align = c.format == LVCFMT_RIGHT ? DT_RIGHT : c.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
            dc.DrawText(c.heading, &tr, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            x += c.width;
        }
        dc.FillSolidRect(RECT{0, headerH - 1, std::max(x, m_clientW), headerH}, sys::RGB(0xC8, 0xC8, 0xC8));
    }

    const int first = m_top;
    const int last = std::min(m_count, m_top + GetCountPerPage() + 1) - 1;
    if (Virtual() && last >= first && (first != m_hintFrom || last != m_hintTo)) {
        NMLVCACHEHINT hint;
        hint.iFrom = first;
        hint.iTo = last;
        m_hintFrom = first;
        m_hintTo = last;
        Notify(hint.hdr, LVN_ODCACHEHINT);
    }
    for (int i = first; i <= last; ++i) {
        RECT rc;
        GetItemRect(i, &rc);
        if (rc.right < m_clientW) rc.right = m_clientW;
        const bool sel = (m_state[i] & LVIS_SELECTED) != 0;
        NMLVCUSTOMDRAW item;
        item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        item.nmcd.hdc = &dc;
        item.nmcd.rc = rc;
        item.nmcd.dwItemSpec = static_cast<UINT_PTR>(i);
        item.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | (i == m_focus ? CDIS_FOCUS : 0);
        item.nmcd.lItemlParam = Virtual() ? 0 : m_items[i].data;
        item.clrText = sel ? m_selText : m_text;
        item.clrTextBk = sel ? m_selBack : m_back;
        LRESULT ir = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) ir = Notify(item.nmcd.hdr, NM_CUSTOMDRAW);
        if (!(ir & CDRF_SKIPDEFAULT)) {
            dc.FillSolidRect(rc, item.clrTextBk);
            int x = 0;
            const int cols = std::max(1, GetColumnCount());
            for (int c = 0; c < cols; ++c) {
                const int w = GetColumnCount() ? m_columns[c].width : m_clientW;
                RECT tr{x + 6, rc.top, x + w - 6, rc.bottom};
                if (c == 0 && (m_exStyle & LVS_EX_CHECKBOXES)) {
                    const int box = DpiScaleX(13);
                    RECT br{x + 3, rc.top + (m_rowH - box) / 2, x + 3 + box, rc.top + (m_rowH - box) / 2 + box};
                    dc.FillSolidRect(br, 0xFFFFFF);
                    dc.FrameRect(br, sys::RGB(0x60, 0x60, 0x60));
                    if (GetCheck(i)) dc.FillSolidRect(RECT{br.left + 3, br.top + 3, br.right - 3, br.bottom - 3}, sys::RGB(0x20, 0x20, 0x20));
                    tr.left = br.right + 4;
                }
                dc.SetBkMode(TRANSPARENT);
                dc.SetTextColor(item.clrText);
                const int fmt = GetColumnCount() ? m_columns[c].format : LVCFMT_LEFT;
                const UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
                dc.DrawText(DisplayText(i, c), &tr, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
                x += w;
            }
            if (i == m_focus) dc.FrameRect(rc, sel ? m_selText : sys::RGB(0x80, 0x80, 0x80));
        }
        if (ir & CDRF_NOTIFYPOSTPAINT) {
            item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            Notify(item.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
    if (pre & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        Notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

LRESULT ListView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    const POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
    switch (msg) {
        case sys::WM_SIZE:
            m_clientW = sys::LOWORD(static_cast<sys::DWORD_PTR>(lp));
            m_clientH = sys::HIWORD(static_cast<sys::DWORD_PTR>(lp));
            ScrollTo(m_top);
            Invalidate(false);
            break;
        case sys::WM_PAINT: {
            PaintDC dc(this);
            if (dc.IsValid()) Paint(dc);
            return 0;
        }
        case sys::WM_ERASEBKGND: return 1;
        case sys::WM_LBUTTONDOWN:
        case sys::WM_LBUTTONDBLCLK:
        case sys::WM_RBUTTONDOWN:
            OnMouseDown(msg, wp, pt);
            return 0;
        case sys::WM_KEYDOWN:
            OnKey(static_cast<UINT>(wp));
            return 0;
        case sys::WM_MOUSEWHEEL: {
            const short delta = static_cast<short>(sys::HIWORD(wp));
            ScrollTo(m_top - delta / 120 * 3);
            return 0;
        }
        case sys::WM_SETFOCUS: {
            NMHDR h;
            Notify(h, NM_SETFOCUS);
            Invalidate(false);
            break;
        }
        case sys::WM_KILLFOCUS: {
            NMHDR h;
            Notify(h, NM_KILLFOCUS);
            Invalidate(false);
            break;
        }
        default: break;
    }
    return Window::WindowProc(msg, wp, lp);
}

}  // namespace ui
