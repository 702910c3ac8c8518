#include "platform/ui/tree_view.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <functional>

#include "platform/ui/dpi.h"
#include "platform/ui/row_scroll_bar.h"

namespace ui {

struct TreeNode {
    std::string text;
    bool callbackText = false;
    int children = 0;  // 1: has children, 0: by its kids, I_CHILDRENCALLBACK: ask
    LPARAM data = 0;
    UINT state = 0;
    int check = 0;  // state image: 0 none, 1 unchecked, 2 checked
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> kids;
};

TreeView::TreeView() : m_root(std::make_unique<TreeNode>()) { m_root->state = TVIS_EXPANDED; }

TreeView::~TreeView() {
    if (m_editBox) m_editBox->Destroy();
}

bool TreeView::Create(DWORD style, const RECT& rc, Window* parent, UINT id) {
    m_style = style;
    m_rowH = DpiScaleY(20);
    m_indent = DpiScaleX(19);
    m_clientW = rc.right - rc.left;
    m_clientH = rc.bottom - rc.top;
    bool ok;
    if (parent && parent->GetWx()) {
        ok = CreateChild(parent, id, rc, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
        if (ok) {
            BindRowScrollBar(
                m_wx, [this] { return m_top; }, [this] { return GetVisibleCount(); }, [this](int top) { ScrollTo(top); });
        }
    } else {
        ok = CreateMessageOnly(parent, id);
    }
    return ok;
}

bool TreeView::Valid(HTREEITEM item) const { return item && m_live.count(item) != 0; }

LRESULT TreeView::Notify(NMHDR& hdr, UINT code) {
    hdr.code = code;
    return NotifyParent(hdr);
}

TVITEM TreeView::Describe(HTREEITEM item) {
    TVITEM it;
    if (!Valid(item)) return it;
    it.hItem = item;
    it.state = item->state;
    it.lParam = item->data;
    it.text = item->callbackText ? std::string() : item->text;
    return it;
}

HTREEITEM TreeView::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after, LPARAM data, bool callbackText,
                               int children) {
    TreeNode* p = parent == TVI_ROOT || parent == nullptr ? m_root.get() : parent;
    if (p != m_root.get() && !Valid(p)) return nullptr;
    auto node = std::make_unique<TreeNode>();
    node->text = text;
    node->callbackText = callbackText;
    node->children = children;
    node->data = data;
    node->parent = p;
    node->check = (m_style & TVS_CHECKBOXES) ? 1 : 0;
    TreeNode* raw = node.get();
    auto& kids = p->kids;
    auto pos = kids.end();
    if (after == TVI_FIRST) {
        pos = kids.begin();
    } else if (after == TVI_SORT) {
        pos = std::find_if(kids.begin(), kids.end(), [&](const std::unique_ptr<TreeNode>& k) { return k->text > text; });
    } else if (after != TVI_LAST) {
        auto it = std::find_if(kids.begin(), kids.end(), [&](const std::unique_ptr<TreeNode>& k) { return k.get() == after; });
        if (it != kids.end()) pos = it + 1;
    }
    kids.insert(pos, std::move(node));
    m_live.insert(raw);
    ++m_count;
    UpdateScrollBar();
    Invalidate(false);
    return raw;
}

void TreeView::DeleteTree(TreeNode* n) {
    for (auto& k : n->kids) DeleteTree(k.get());
    NMTREEVIEW nm;
    nm.itemOld = Describe(n);
    Notify(nm.hdr, TVN_DELETEITEM);
    m_live.erase(n);
    --m_count;
}

bool TreeView::DeleteItem(HTREEITEM item) {
    if (item == TVI_ROOT) return DeleteAllItems();
    if (!Valid(item)) return false;
    if (m_editing && (m_editing == item || Level(m_editing) > Level(item))) EndLabelEdit(false, {});
    // A selection inside the doomed subtree moves first, while both items live.
    for (TreeNode* s = m_selected; s; s = s->parent) {
        if (s != item) continue;
        HTREEITEM next = GetNextSiblingItem(item);
        if (!next) next = GetPrevSiblingItem(item);
        if (!next && item->parent != m_root.get()) next = item->parent;
        if (!Select(next, TVC_UNKNOWN)) {
            m_selected = nullptr;
        }
        break;
    }
    if (m_selected == item) m_selected = nullptr;
    TreeNode* parent = item->parent;
    DeleteTree(item);
    auto& kids = parent->kids;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [&](const std::unique_ptr<TreeNode>& k) { return k.get() == item; }),
               kids.end());
    ScrollTo(m_top);
    Invalidate(false);
    return true;
}

bool TreeView::DeleteAllItems() {
    if (m_editing) EndLabelEdit(false, {});
    for (auto& k : m_root->kids) DeleteTree(k.get());
    m_root->kids.clear();
    m_selected = nullptr;
    m_top = 0;
    UpdateScrollBar();
    Invalidate(false);
    return true;
}

HTREEITEM TreeView::GetRootItem() const { return m_root->kids.empty() ? nullptr : m_root->kids.front().get(); }

HTREEITEM TreeView::GetChildItem(HTREEITEM item) const {
    const TreeNode* n = item == TVI_ROOT || item == nullptr ? m_root.get() : item;
    if (n != m_root.get() && !Valid(item)) return nullptr;
    return n->kids.empty() ? nullptr : n->kids.front().get();
}

HTREEITEM TreeView::GetNextSiblingItem(HTREEITEM item) const {
    if (!Valid(item)) return nullptr;
    auto& kids = item->parent->kids;
    for (size_t i = 0; i + 1 < kids.size(); ++i)
        if (kids[i].get() == item) return kids[i + 1].get();
    return nullptr;
}

HTREEITEM TreeView::GetPrevSiblingItem(HTREEITEM item) const {
    if (!Valid(item)) return nullptr;
    auto& kids = item->parent->kids;
    for (size_t i = 1; i < kids.size(); ++i)
        if (kids[i].get() == item) return kids[i - 1].get();
    return nullptr;
}

HTREEITEM TreeView::GetParentItem(HTREEITEM item) const {
    if (!Valid(item) || item->parent == m_root.get()) return nullptr;
    return item->parent;
}

int TreeView::Level(HTREEITEM item) const {
    int l = 0;
    for (TreeNode* p = item->parent; p && p != m_root.get(); p = p->parent) ++l;
    return l;
}

std::string TreeView::GetItemText(HTREEITEM item) {
    if (!Valid(item)) return {};
    if (!item->callbackText) return item->text;
    NMTVDISPINFO di;
    di.item = Describe(item);
    di.item.mask = TVIF_TEXT;
    Notify(di.hdr, TVN_GETDISPINFO);
    return di.item.text;
}

bool TreeView::SetItemText(HTREEITEM item, const std::string& text) {
    if (!Valid(item)) return false;
    item->text = text;
    item->callbackText = false;
    Invalidate(false);
    return true;
}

LPARAM TreeView::GetItemData(HTREEITEM item) const { return Valid(item) ? item->data : 0; }

bool TreeView::SetItemData(HTREEITEM item, LPARAM data) {
    if (!Valid(item)) return false;
    item->data = data;
    return true;
}

void TreeView::SetChildrenFlag(HTREEITEM item, int children) {
    if (Valid(item)) item->children = children;
    Invalidate(false);
}

bool TreeView::ItemHasChildren(HTREEITEM item) {
    if (!Valid(item)) return false;
    if (!item->kids.empty()) return true;
    if (item->children != I_CHILDRENCALLBACK) return item->children > 0;
    NMTVDISPINFO di;
    di.item = Describe(item);
    di.item.mask = TVIF_CHILDREN;
    Notify(di.hdr, TVN_GETDISPINFO);
    return di.item.cChildren > 0;
}

UINT TreeView::GetItemState(HTREEITEM item, UINT mask) const { return Valid(item) ? (item->state & mask) : 0; }

bool TreeView::Expand(HTREEITEM item, UINT code) {
    if (!Valid(item)) return false;
    const bool expanded = (item->state & TVIS_EXPANDED) != 0;
    if (code == TVE_TOGGLE) code = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if ((code == TVE_EXPAND) == expanded) return true;
    if (code == TVE_EXPAND && !ItemHasChildren(item)) return false;
    NMTREEVIEW nm;
    nm.action = code;
    nm.itemNew = Describe(item);
    if (Notify(nm.hdr, TVN_ITEMEXPANDING)) return false;  // vetoed
    if (!Valid(item)) return false;
    if (code == TVE_EXPAND) {
        item->state |= TVIS_EXPANDED;
    } else {
        item->state &= ~TVIS_EXPANDED;
        // A hidden selection moves up to the collapsed item.
        for (TreeNode* s = m_selected ? m_selected->parent : nullptr; s; s = s->parent)
            if (s == item) {
                Select(item, TVC_UNKNOWN);
                break;
            }
    }
    NMTREEVIEW done;
    done.action = code;
    done.itemNew = Describe(item);
    Notify(done.hdr, TVN_ITEMEXPANDED);
    ScrollTo(m_top);
    Invalidate(false);
    return true;
}

bool TreeView::Select(HTREEITEM item, UINT action) {
    if (item && !Valid(item)) return false;
    if (item == m_selected) return true;
    NMTREEVIEW nm;
    nm.action = action;
    nm.itemOld = Describe(m_selected);
    nm.itemNew = Describe(item);
    if (Notify(nm.hdr, TVN_SELCHANGING)) return false;
    if (Valid(m_selected)) m_selected->state &= ~TVIS_SELECTED;
    m_selected = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        EnsureVisible(item);
    }
    NMTREEVIEW done = nm;
    done.itemNew = Describe(item);
    Notify(done.hdr, TVN_SELCHANGED);
    Invalidate(false);
    return true;
}

void TreeView::Rows(std::vector<TreeNode*>* out) {
    std::function<void(TreeNode*)> walk = [&](TreeNode* n) {
        for (auto& k : n->kids) {
            out->push_back(k.get());
            if (k->state & TVIS_EXPANDED) walk(k.get());
        }
    };
    walk(m_root.get());
}

int TreeView::RowOf(HTREEITEM item) {
    std::vector<TreeNode*> rows;
    Rows(&rows);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

HTREEITEM TreeView::GetNextVisibleItem(HTREEITEM item) {
    std::vector<TreeNode*> rows;
    Rows(&rows);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() || it + 1 == rows.end() ? nullptr : *(it + 1);
}

int TreeView::GetVisibleCount() const { return std::max(0, m_clientH / std::max(1, m_rowH)); }

bool TreeView::EnsureVisible(HTREEITEM item) {
    if (!Valid(item)) return false;
    for (TreeNode* p = item->parent; p && p != m_root.get(); p = p->parent)
        if (!(p->state & TVIS_EXPANDED) && !Expand(p, TVE_EXPAND)) return false;
    const int row = RowOf(item);
    const int page = std::max(1, GetVisibleCount());
    if (row < m_top) ScrollTo(row);
    else if (row >= m_top + page) ScrollTo(row - page + 1);
    return true;
}

void TreeView::ScrollTo(int top) {
    std::vector<TreeNode*> rows;
    Rows(&rows);
    const int maxTop = std::max(0, static_cast<int>(rows.size()) - std::max(1, GetVisibleCount()));
    m_top = std::clamp(top, 0, maxTop);
    UpdateScrollBar();
    Invalidate(false);
}

void TreeView::UpdateScrollBar() {
    if (!m_wx) return;
    std::vector<TreeNode*> rows;
    Rows(&rows);
    m_wx->SetScrollbar(wxVERTICAL, m_top, std::max(1, GetVisibleCount()), static_cast<int>(rows.size()));
}

bool TreeView::GetCheck(HTREEITEM item) const { return Valid(item) && item->check == 2; }

bool TreeView::SetCheck(HTREEITEM item, bool on) {
    if (!Valid(item) || !(m_style & TVS_CHECKBOXES)) return false;
    item->check = on ? 2 : 1;
    Invalidate(false);
    return true;
}

HTREEITEM TreeView::HitTest(POINT pt, bool* onButton) {
    if (onButton) *onButton = false;
    if (pt.y < 0 || pt.x < 0) return nullptr;
    std::vector<TreeNode*> rows;
    Rows(&rows);
    const int row = m_top + pt.y / std::max(1, m_rowH);
    if (row >= static_cast<int>(rows.size())) return nullptr;
    TreeNode* n = rows[row];
    const int base = (Level(n) + ((m_style & TVS_LINESATROOT) ? 1 : 0)) * m_indent;
    if (onButton && pt.x >= base - m_indent && pt.x < base && (m_style & TVS_HASBUTTONS)) *onButton = true;
    return n;
}

bool TreeView::GetItemRect(HTREEITEM item, RECT* rc, bool textOnly) {
    const int row = RowOf(item);
    if (row < 0) return false;
    const int y = (row - m_top) * m_rowH;
    int x = textOnly ? (Level(item) + ((m_style & TVS_LINESATROOT) ? 1 : 0)) * m_indent : 0;
    if (textOnly && (m_style & TVS_CHECKBOXES)) x += DpiScaleX(18);
    *rc = RECT{x, y, m_clientW, y + m_rowH};
    return true;
}

bool TreeView::EditLabel(HTREEITEM item) {
    if (!(m_style & TVS_EDITLABELS) || !Valid(item)) return false;
    if (m_editing) EndLabelEdit(false, {});
    NMTVDISPINFO di;
    di.item = Describe(item);
    di.item.text = GetItemText(item);
    if (Notify(di.hdr, TVN_BEGINLABELEDIT)) return false;
    EnsureVisible(item);
    m_editing = item;
    if (m_wx) {
        RECT rc;
        GetItemRect(item, &rc, true);
        m_editBox = new wxTextCtrl(m_wx, wxID_ANY, wxString::FromUTF8(di.item.text), wxPoint(rc.left, rc.top),
                                   wxSize(std::max(80, rc.right - rc.left), rc.bottom - rc.top), wxTE_PROCESS_ENTER);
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
            if (m_editing) EndLabelEdit(true, m_editBox ? m_editBox->GetValue().utf8_string() : std::string());
        });
    }
    return true;
}

void TreeView::EndLabelEdit(bool commit, const std::string& text) {
    if (!m_editing) return;
    HTREEITEM item = m_editing;
    m_editing = nullptr;
    if (m_editBox) {
        wxTextCtrl* box = m_editBox;
        m_editBox = nullptr;
        box->Hide();
        box->CallAfter([box] { box->Destroy(); });
    }
    if (!Valid(item)) return;
    NMTVDISPINFO di;
    di.item = Describe(item);
    di.item.hasText = commit;
    di.item.text = commit ? text : std::string();
    const LRESULT accept = Notify(di.hdr, TVN_ENDLABELEDIT);
    if (commit && accept && Valid(item)) SetItemText(item, text);
}

void TreeView::OnKey(UINT vk) {
    NMLVKEYDOWN kd;  // same layout as the tree's key notification
    kd.wVKey = static_cast<WORD>(vk);
    Notify(kd.hdr, TVN_FIRST - 12 /* TVN_KEYDOWN */);
    std::vector<TreeNode*> rows;
    Rows(&rows);
    if (rows.empty()) return;
    const int cur = m_selected ? RowOf(m_selected) : -1;
    auto go = [&](int row) { Select(rows[std::clamp(row, 0, static_cast<int>(rows.size()) - 1)], TVC_BYKEYBOARD); };
    switch (vk) {
        case VK_DOWN: go(cur + 1); break;
        case VK_UP: go(cur < 0 ? 0 : cur - 1); break;
        case VK_HOME: go(0); break;
        case VK_END: go(static_cast<int>(rows.size()) - 1); break;
        case VK_NEXT: go(cur + std::max(1, GetVisibleCount() - 1)); break;
        case VK_PRIOR: go(cur - std::max(1, GetVisibleCount() - 1)); break;
        case VK_RIGHT:
            if (!m_selected) break;
            if (!(m_selected->state & TVIS_EXPANDED)) Expand(m_selected, TVE_EXPAND);
            else if (!m_selected->kids.empty()) Select(m_selected->kids.front().get(), TVC_BYKEYBOARD);
            break;
        case VK_LEFT:
            if (!m_selected) break;
            if (m_selected->state & TVIS_EXPANDED) Expand(m_selected, TVE_COLLAPSE);
            else if (m_selected->parent != m_root.get()) Select(m_selected->parent, TVC_BYKEYBOARD);
            break;
        case VK_SPACE:
            if (m_selected && (m_style & TVS_CHECKBOXES)) SetCheck(m_selected, !GetCheck(m_selected));
            break;
        case VK_RETURN: {
            NMHDR h;
            Notify(h, NM_RETURN);
            break;
        }
        case VK_F1 + 1:
            if (m_selected) EditLabel(m_selected);
            break;
        default: break;
    }
}

void TreeView::OnMouse(UINT msg, POINT pt) {
    if (m_editing) EndLabelEdit(true, m_editBox ? m_editBox->GetValue().utf8_string() : std::string());
    bool onButton = false;
    HTREEITEM hit = HitTest(pt, &onButton);
    NMHDR h;
    if (msg == sys::WM_LBUTTONDOWN) {
        if (m_wx) m_wx->SetFocus();
        if (hit && onButton) {
            Expand(hit, TVE_TOGGLE);
        } else if (hit && (m_style & TVS_CHECKBOXES)) {
            RECT rc;
            GetItemRect(hit, &rc, true);
            if (pt.x >= rc.left - DpiScaleX(18) && pt.x < rc.left) SetCheck(hit, !GetCheck(hit));
            else Select(hit, TVC_BYMOUSE);
        } else if (hit) {
            Select(hit, TVC_BYMOUSE);
        }
        Notify(h, NM_CLICK);
    } else if (msg == sys::WM_LBUTTONDBLCLK) {
        if (Notify(h, NM_DBLCLK) == 0 && hit) Expand(hit, TVE_TOGGLE);
    } else if (msg == sys::WM_RBUTTONDOWN) {
        Notify(h, NM_RCLICK);
    }
}

void TreeView::Paint(DC& dc) {
    const RECT client{0, 0, m_clientW, m_clientH};
    NMTVCUSTOMDRAW cd;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = &dc;
    cd.nmcd.rc = client;
    const LRESULT pre = Notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
    if (pre & CDRF_SKIPDEFAULT) return;
    dc.FillSolidRect(client, 0xFFFFFF);
    std::vector<TreeNode*> rows;
    Rows(&rows);
    const int last = std::min(static_cast<int>(rows.size()), m_top + GetVisibleCount() + 1);
    for (int r = m_top; r < last; ++r) {
        TreeNode* n = rows[r];
        RECT rc;
        GetItemRect(n, &rc, true);
        const bool sel = n == m_selected;
        NMTVCUSTOMDRAW item;
        item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        item.nmcd.hdc = &dc;
        item.nmcd.rc = RECT{0, rc.top, m_clientW, rc.bottom};
        item.nmcd.dwItemSpec = reinterpret_cast<UINT_PTR>(n);
        item.nmcd.uItemState = sel ? CDIS_SELECTED : 0;
        item.nmcd.lItemlParam = n->data;
        item.iLevel = Level(n);
        item.clrText = sel ? 0xFFFFFF : 0;
        item.clrTextBk = sel ? sys::RGB(0x33, 0x66, 0xCC) : 0xFFFFFF;
        LRESULT ir = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) ir = Notify(item.nmcd.hdr, NM_CUSTOMDRAW);
        if (!(ir & CDRF_SKIPDEFAULT)) {
            int x = rc.left;
            if ((m_style & TVS_HASBUTTONS) && ItemHasChildren(n)) {
                const int b = DpiScaleX(9);
                RECT br{x - m_indent + (m_indent - b) / 2, rc.top + (m_rowH - b) / 2, 0, 0};
                br.right = br.left + b;
                br.bottom = br.top + b;
                dc.FrameRect(br, sys::RGB(0x80, 0x80, 0x80));
                dc.FillSolidRect(RECT{br.left + 2, br.top + b / 2, br.right - 2, br.top + b / 2 + 1}, 0);
                if (!(n->state & TVIS_EXPANDED)) dc.FillSolidRect(RECT{br.left + b / 2, br.top + 2, br.left + b / 2 + 1, br.bottom - 2}, 0);
            }
            if (m_style & TVS_CHECKBOXES) {
                const int b = DpiScaleX(13);
                RECT cb{x - DpiScaleX(16), rc.top + (m_rowH - b) / 2, 0, 0};
                cb.right = cb.left + b;
                cb.bottom = cb.top + b;
                dc.FrameRect(cb, sys::RGB(0x60, 0x60, 0x60));
                if (n->check == 2) dc.FillSolidRect(RECT{cb.left + 3, cb.top + 3, cb.right - 3, cb.bottom - 3}, 0);
            }
            const std::string text = GetItemText(n);
            const int w = dc.GetTextExtent(text).cx + DpiScaleX(6);
            RECT tr{x, rc.top, (m_style & TVS_FULLROWSELECT) ? m_clientW : x + w, rc.bottom};
            dc.FillSolidRect(tr, item.clrTextBk);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(item.clrText);
            RECT t2{tr.left + DpiScaleX(3), tr.top, tr.right, tr.bottom};
            dc.DrawText(text, &t2, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (ir & CDRF_NOTIFYPOSTPAINT) {
            item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            Notify(item.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
}

LRESULT TreeView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    const POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
    switch (msg) {
        case sys::WM_SIZE:
            m_clientW = sys::LOWORD(static_cast<sys::DWORD_PTR>(lp));
            m_clientH = sys::HIWORD(static_cast<sys::DWORD_PTR>(lp));
            ScrollTo(m_top);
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
            OnMouse(msg, pt);
            return 0;
        case sys::WM_KEYDOWN:
            OnKey(static_cast<UINT>(wp));
            return 0;
        case sys::WM_MOUSEWHEEL:
            ScrollTo(m_top - static_cast<short>(sys::HIWORD(wp)) / 120 * 3);
            return 0;
        default: break;
    }
    return Window::WindowProc(msg, wp, lp);
}

}  // namespace ui
