#include "platform/ui/dock_manager.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/system/registry.h"
#include "platform/ui/dock_art.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/visual_manager.h"

namespace ui {
namespace {

std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\n') o += "\\n";
        else if (c == '\\') o += "\\\\";
        else o += c;
    }
    return o;
}

int AuiDir(DockSide s) {
    switch (s) {
        case DockSide::Left: return wxAUI_DOCK_LEFT;
        case DockSide::Right: return wxAUI_DOCK_RIGHT;
        case DockSide::Top: return wxAUI_DOCK_TOP;
        case DockSide::Bottom: return wxAUI_DOCK_BOTTOM;
        default: return wxAUI_DOCK_LEFT;
    }
}

DockSide SideFromAui(const wxAuiPaneInfo& p) {
    if (p.IsFloating()) return DockSide::Float;
    switch (p.dock_direction) {
        case wxAUI_DOCK_RIGHT: return DockSide::Right;
        case wxAUI_DOCK_TOP: return DockSide::Top;
        case wxAUI_DOCK_BOTTOM: return DockSide::Bottom;
        default: return DockSide::Left;
    }
}

}  // namespace

// ---- DockManager ------------------------------------------------------------------------

struct DockManager::Pane {
    UINT id = 0;
    wxWindow* content = nullptr;
    std::string caption;
    DockSide side = DockSide::Left;
    int width = 200, height = 200;
    PaneHooks* hooks = nullptr;
    int group = 0;
    bool visible = true;
    bool autoHide = false;
    DWORD paneStyle = PANE_STYLE_ALL;
    DWORD tabbedStyle = PANE_TABS_REGULAR;
    std::string savedInfo;  // pane info while folded away (auto-hide)
};

struct DockManager::Group {
    int no = 0;
    wxAuiNotebook* book = nullptr;
    std::vector<UINT> order;
};

DockManager::DockManager(FrameWnd* frame) : m_frame(frame), m_aui(std::make_unique<wxAuiManager>(frame->GetWx())) {
    m_aui->SetArtProvider(MakeDockArt(this));
    m_slideTimer = std::make_unique<wxTimer>();
    m_slideTimer->Bind(wxEVT_TIMER, &DockManager::OnSlideTimer, this);
    // Ahead of the toolkit's own handling of caption clicks.
    m_aui->Bind(wxEVT_LEFT_DOWN, &DockManager::OnManagerLeftDown, this);
    m_aui->Bind(wxEVT_LEFT_UP, &DockManager::OnManagerMouse, this);
    m_aui->Bind(wxEVT_MOTION, &DockManager::OnManagerMouse, this);
    m_aui->Bind(wxEVT_LEAVE_WINDOW, &DockManager::OnManagerMouse, this);
    AllDockManagers().insert(this);
}

DockManager::~DockManager() {
    AllDockManagers().erase(this);
    m_slideTimer->Stop();
    m_aui->UnInit();
}

DockSide DockSideFromStyle(DWORD style) {
    if (style & CBRS_ALIGN_LEFT) return DockSide::Left;
    if (style & CBRS_ALIGN_TOP) return DockSide::Top;
    if (style & CBRS_ALIGN_RIGHT) return DockSide::Right;
    if (style & CBRS_ALIGN_BOTTOM) return DockSide::Bottom;
    return DockSide::Float;
}

bool DockManager::AddPane(UINT id, wxWindow* content, const std::string& caption, DWORD windowStyle, DWORD tabbedStyle,
                          DWORD paneStyle, int width, int height, PaneHooks* hooks) {
    if (!AddPane(id, content, caption, DockSideFromStyle(windowStyle), width, height, hooks)) return false;
    Pane* p = Find(id);
    p->paneStyle = paneStyle & PANE_STYLE_ALL;
    p->tabbedStyle = tabbedStyle;
    wxAuiPaneInfo& info = m_aui->GetPane(content);
    info.Floatable((paneStyle & PANE_CAN_FLOAT) != 0).CloseButton((paneStyle & PANE_CAN_CLOSE) != 0);
    if (!(paneStyle & PANE_CAN_RESIZE)) info.Fixed();
    if (!(paneStyle & PANE_CAN_FLOAT) && DockSideFromStyle(windowStyle) == DockSide::Float) {
        // Asked to float but may not: docked on the left instead.
        info.Dock().Left();
        p->side = DockSide::Left;
    }
    return true;
}

DWORD DockManager::GetPaneStyle(UINT id) const {
    const Pane* p = Find(id);
    return p ? p->paneStyle : 0;
}

bool DockManager::EnableDocking(UINT id, DWORD align) {
    wxAuiPaneInfo* info = nullptr;
    if (const Pane* p = Find(id)) {
        info = &(p->group ? m_aui->GetPane(GroupName(p->group)) : m_aui->GetPane(p->content));
    } else {
        wxAuiPaneInfo& tb = m_aui->GetPane("toolbar:" + std::to_string(id));
        if (tb.IsOk()) info = &tb;
    }
    if (!info || !info->IsOk()) return false;
    info->LeftDockable((align & CBRS_ALIGN_LEFT) != 0).TopDockable((align & CBRS_ALIGN_TOP) != 0)
        .RightDockable((align & CBRS_ALIGN_RIGHT) != 0).BottomDockable((align & CBRS_ALIGN_BOTTOM) != 0);
    return true;
}

PaneHooks* DockManager::GetHooks(UINT id) const {
    const Pane* p = Find(id);
    return p ? p->hooks : nullptr;
}

UINT DockManager::PaneIdFromName(const std::string& name) const {
    auto number = [&](size_t prefix) -> long long {
        long long v = -1;
        const char* end = name.data() + name.size();
        auto [ptr, ec] = std::from_chars(name.data() + prefix, end, v);
        return ec == std::errc() && ptr == end ? v : -1;
    };
    if (name.rfind("pane:", 0) == 0) {
        const long long v = number(5);
        return v > 0 && Find(static_cast<UINT>(v)) ? static_cast<UINT>(v) : 0;
    }
    if (name.rfind("group:", 0) == 0) {
        const long long v = number(6);
        auto it = m_groups.find(static_cast<int>(v));
        if (it == m_groups.end() || it->second->order.empty()) return 0;
        return GetActiveTab(it->second->order.front());
    }
    return 0;
}

int DockManager::GetCaptionHeight() const {
    const int standard = GetVisualManager().GetCaptionHeight();
    int h = -1;
    for (auto& [id, p] : m_panes) {
        if (!p->hooks) continue;
        const int own = p->hooks->GetCaptionHeight();
        if (own > 0) h = std::max(h, own);
        else if (own < 0) h = std::max(h, standard);
    }
    return h < 0 ? standard : h;
}

int DockManager::HitTest(POINT pt, UINT* paneId) const {
    if (paneId) *paneId = 0;
    const wxAuiPaneInfoArray& all = m_aui->GetAllPanes();
    for (size_t i = 0; i < all.GetCount(); ++i) {
        const wxAuiPaneInfo& info = all[i];
        if (!info.IsShown() || info.IsToolbar() || info.IsFloating() || !info.rect.Contains(pt.x, pt.y)) continue;
        const UINT id = PaneIdFromName(info.name.utf8_string());
        if (!id) continue;
        if (paneId) *paneId = id;
        if (const PaneHooks* h = GetHooks(id))
            if (const int own = h->HitTest(pt); own != HTNOWHERE) return own;
        const int top = info.rect.y + (info.HasBorder() ? m_aui->GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) : 0);
        if (info.HasCaption() && pt.y < top + GetCaptionHeight()) return HTCAPTION;
        return HTCLIENT;
    }
    return HTNOWHERE;
}

RECT DockManager::GetCaptionRect(UINT id) const {
    const Pane* p = Find(id);
    if (!p || p->autoHide || p->group) return RECT{0, 0, 0, 0};
    const wxAuiPaneInfo& info = m_aui->GetPane(p->content);
    if (!info.IsOk() || !info.IsShown() || info.IsFloating() || !info.HasCaption() || info.rect.IsEmpty())
        return RECT{0, 0, 0, 0};
    const int border = info.HasBorder() ? m_aui->GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) : 0;
    return RECT{info.rect.x + border, info.rect.y + border, info.rect.GetRight() + 1 - border,
                info.rect.y + border + GetCaptionHeight()};
}

void DockManager::RedrawCaption(UINT id) {
    const RECT rc = GetCaptionRect(id);
    if (rc.right <= rc.left || !m_aui->GetManagedWindow()) return;
    m_aui->GetManagedWindow()->RefreshRect(wxRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top), false);
}

UINT DockManager::CaptionPaneAt(POINT pt) const {
    for (auto& [id, p] : m_panes) {
        if (!p->hooks) continue;
        const RECT rc = GetCaptionRect(id);
        if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) return id;
    }
    return 0;
}

void DockManager::OnManagerMouse(wxMouseEvent& e) {
    const POINT pt{e.GetX(), e.GetY()};
    const UINT over = e.GetEventType() == wxEVT_LEAVE_WINDOW ? 0 : CaptionPaneAt(pt);
    if (m_mousePane && m_mousePane != over && !(e.LeftIsDown() || e.GetEventType() == wxEVT_LEFT_UP)) {
        if (PaneHooks* h = GetHooks(m_mousePane)) h->OnCaptionMouse(sys::WM_MOUSELEAVE, pt);
        m_mousePane = 0;
    }
    // While a press is held the pane that had it keeps the messages.
    const UINT target = m_mousePane && (e.LeftIsDown() || e.GetEventType() == wxEVT_LEFT_UP) ? m_mousePane : over;
    if (target) {
        m_mousePane = target;
        const UINT msg = e.GetEventType() == wxEVT_LEFT_UP ? sys::WM_LBUTTONUP : sys::WM_MOUSEMOVE;
        if (PaneHooks* h = GetHooks(target); h && h->OnCaptionMouse(msg, pt)) return;
    }
    e.Skip();
}

void DockManager::OnManagerLeftDown(wxMouseEvent& e) {
    UINT id = 0;
    const int hit = HitTest(POINT{e.GetX(), e.GetY()}, &id);
    const PaneHooks* h = id ? GetHooks(id) : nullptr;
    if (const UINT captionPane = CaptionPaneAt(POINT{e.GetX(), e.GetY()})) {
        m_mousePane = captionPane;
        if (PaneHooks* ch = GetHooks(captionPane); ch && ch->OnCaptionMouse(sys::WM_LBUTTONDOWN, POINT{e.GetX(), e.GetY()}))
            return;
    }
    if (h && hit == HTCLOSE) {
        ShowPane(id, false);
        return;
    }
    // The hook's own HTCLIENT over the caption: no drag starts there.
    if (h && hit == HTCLIENT && h->HitTest(POINT{e.GetX(), e.GetY()}) == HTCLIENT) return;
    e.Skip();
}

DockManager::Pane* DockManager::Find(UINT id) {
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second.get();
}
const DockManager::Pane* DockManager::Find(UINT id) const {
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second.get();
}

std::vector<UINT> DockManager::GetPaneIds() const {
    std::vector<UINT> ids;
    for (auto& [id, p] : m_panes) ids.push_back(id);
    return ids;
}

std::string DockManager::GroupName(int group) const { return "group:" + std::to_string(group); }

bool DockManager::AddPane(UINT id, Window* content, const std::string& caption, DockSide side, int width, int height,
                          PaneHooks* hooks) {
    return content && AddPane(id, content->GetWx(), caption, side, width, height, hooks);
}

bool DockManager::AddPane(UINT id, wxWindow* content, const std::string& caption, DockSide side, int width, int height,
                          PaneHooks* hooks) {
    if (!content || m_panes.count(id)) return false;
    auto p = std::make_unique<Pane>();
    p->id = id;
    p->content = content;
    p->caption = caption;
    p->side = side;
    p->width = width;
    p->height = height;
    p->hooks = hooks;
    wxAuiPaneInfo info;
    info.Name("pane:" + std::to_string(id)).Caption(wxString::FromUTF8(caption)).BestSize(width, height).MinSize(100, 100)
        .CloseButton(true).PinButton(false).FloatingSize(width, height);
    if (hooks && hooks->GetCaptionHeight() == 0) info.CaptionVisible(false);
    if (side == DockSide::Float) info.Float();
    else info.Direction(AuiDir(side));
    m_aui->AddPane(content, info);
    m_panes.emplace(id, std::move(p));
    return true;
}

bool DockManager::AddToolBar(ToolBar* bar, int row) {
    if (!bar || !bar->GetWx()) return false;
    const DockSide side = bar->GetDockSide();
    const bool vertical = side == DockSide::Left || side == DockSide::Right;
    wxAuiPaneInfo info;
    info.Name("toolbar:" + std::to_string(bar->GetId())).Caption(wxString::FromUTF8(bar->GetCaption())).ToolbarPane()
        .Direction(AuiDir(side)).Row(row).Gripper((bar->GetStyle() & CBRS_GRIPPER) != 0);
    // A bar docks along the sides that keep its orientation.
    if (vertical) info.TopDockable(false).BottomDockable(false);
    else info.LeftDockable(false).RightDockable(false);
    return m_aui->AddPane(bar->GetWx(), info);
}

bool DockManager::SetCenter(wxWindow* content) {
    if (!content) return false;
    return m_aui->AddPane(content, wxAuiPaneInfo().Name("center").CenterPane());
}

void DockManager::PlaceGroupPage(Pane& p, Group& g) {
    // Visible members are pages, in group order.
    int index = 0;
    for (UINT other : g.order) {
        if (other == p.id) break;
        const Pane* o = Find(other);
        if (o && o->visible && !o->autoHide) ++index;
    }
    if (p.content->GetParent() != g.book) p.content->Reparent(g.book);
    g.book->InsertPage(static_cast<size_t>(index), p.content, wxString::FromUTF8(p.caption), false);
}

int DockManager::NewGroup(Pane& first) {
    const int no = m_nextGroup++;
    auto g = std::make_unique<Group>();
    g->no = no;
    g->book = new wxAuiNotebook(m_frame->GetWx(), wxID_ANY, wxDefaultPosition, wxSize(first.width, first.height),
                                wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    g->book->SetArtProvider(MakeTabArt());
    wxAuiPaneInfo info = m_aui->GetPane(first.content);
    m_aui->DetachPane(first.content);
    info.Name(GroupName(no)).Window(g->book);
    info.Caption(wxString::FromUTF8(first.caption));
    m_aui->AddPane(g->book, info);
    g->order.push_back(first.id);
    first.group = no;
    if (first.visible) PlaceGroupPage(first, *g);
    m_groups.emplace(no, std::move(g));
    return no;
}

bool DockManager::AttachToTabGroup(UINT target, UINT id, bool activate) {
    Pane* t = Find(target);
    Pane* p = Find(id);
    if (!t || !p || t == p || t->autoHide) return false;
    if (!(t->tabbedStyle & PANE_TABS_REGULAR) || !(p->tabbedStyle & PANE_TABS_REGULAR)) return false;
    if (p->autoHide) SetAutoHide(id, false);
    if (p->group) {
        if (p->group == t->group) return true;
        RemoveFromGroup(*p);
    } else {
        m_aui->DetachPane(p->content);
    }
    if (!t->group) NewGroup(*t);
    Group& g = *m_groups[t->group];
    g.order.push_back(id);
    p->group = g.no;
    if (p->visible) PlaceGroupPage(*p, g);
    else {
        p->content->Reparent(m_frame->GetWx());
        p->content->Hide();
    }
    if (activate) SetActiveTab(id);
    SyncGroupVisibility(g.no);
    m_aui->Update();
    return true;
}

void DockManager::RemoveFromGroup(Pane& p) {
    auto it = m_groups.find(p.group);
    if (it == m_groups.end()) return;
    Group& g = *it->second;
    const int idx = g.book->GetPageIndex(p.content);
    if (idx != wxNOT_FOUND) g.book->RemovePage(static_cast<size_t>(idx));
    p.content->Reparent(m_frame->GetWx());
    g.order.erase(std::remove(g.order.begin(), g.order.end(), p.id), g.order.end());
    p.group = 0;
    if (g.order.empty()) {
        m_aui->DetachPane(g.book);
        g.book->Destroy();
        m_groups.erase(it);
    } else {
        SyncGroupVisibility(g.no);
    }
}

bool DockManager::DetachFromTabGroup(UINT id) {
    Pane* p = Find(id);
    if (!p || !p->group) return false;
    const wxAuiPaneInfo groupInfo = m_aui->GetPane(GroupName(p->group));
    RemoveFromGroup(*p);
    wxAuiPaneInfo info = groupInfo;
    info.Name("pane:" + std::to_string(id)).Caption(wxString::FromUTF8(p->caption)).Window(p->content).Show(p->visible);
    m_aui->AddPane(p->content, info);
    p->content->Show(p->visible);
    m_aui->Update();
    return true;
}

void DockManager::SyncGroupVisibility(int group) {
    auto it = m_groups.find(group);
    if (it == m_groups.end()) return;
    Group& g = *it->second;
    wxAuiPaneInfo& info = m_aui->GetPane(g.book);
    info.Show(g.book->GetPageCount() > 0);
    const int sel = g.book->GetSelection();
    if (sel != wxNOT_FOUND) info.Caption(g.book->GetPageText(static_cast<size_t>(sel)));
}

std::vector<UINT> DockManager::GetTabGroup(UINT id) const {
    const Pane* p = Find(id);
    if (!p) return {};
    if (!p->group) return {id};
    return m_groups.at(p->group)->order;
}

UINT DockManager::GetActiveTab(UINT id) const {
    const Pane* p = Find(id);
    if (!p || !p->group) return p ? id : 0;
    const Group& g = *m_groups.at(p->group);
    const int sel = g.book->GetSelection();
    if (sel == wxNOT_FOUND) return 0;
    wxWindow* page = g.book->GetPage(static_cast<size_t>(sel));
    for (UINT m : g.order)
        if (Find(m)->content == page) return m;
    return 0;
}

void DockManager::SetActiveTab(UINT id) {
    Pane* p = Find(id);
    if (!p || !p->group) return;
    Group& g = *m_groups[p->group];
    const int idx = g.book->GetPageIndex(p->content);
    if (idx != wxNOT_FOUND) g.book->SetSelection(static_cast<size_t>(idx));
    SyncGroupVisibility(g.no);
}

void DockManager::ShowPane(UINT id, bool show, bool activate) {
    Pane* p = Find(id);
    if (!p || p->visible == show) {
        if (p && show && activate) SetActiveTab(id);
        return;
    }
    p->visible = show;
    if (p->autoHide) {
        RebuildAutoHideBars();
    } else if (p->group) {
        Group& g = *m_groups[p->group];
        if (show) {
            PlaceGroupPage(*p, g);
        } else {
            const int idx = g.book->GetPageIndex(p->content);
            if (idx != wxNOT_FOUND) g.book->RemovePage(static_cast<size_t>(idx));
            p->content->Reparent(m_frame->GetWx());
            p->content->Hide();
        }
        if (show && activate) SetActiveTab(id);
        SyncGroupVisibility(g.no);
    } else {
        m_aui->GetPane(p->content).Show(show);
    }
    if (p->hooks) p->hooks->OnPaneShown(show);
    m_aui->Update();
}

bool DockManager::IsPaneVisible(UINT id) const {
    const Pane* p = Find(id);
    return p && p->visible;
}

void DockManager::FloatPane(UINT id) {
    Pane* p = Find(id);
    if (!p || p->autoHide || !(p->paneStyle & PANE_CAN_FLOAT)) return;
    wxAuiPaneInfo& info = p->group ? m_aui->GetPane(GroupName(p->group)) : m_aui->GetPane(p->content);
    info.Float();
    m_aui->Update();
}

void DockManager::DockPane(UINT id, DockSide side) {
    Pane* p = Find(id);
    if (!p || side == DockSide::Float) return FloatPane(id);
    p->side = side;
    if (p->autoHide) {
        RebuildAutoHideBars();
        return;
    }
    wxAuiPaneInfo& info = p->group ? m_aui->GetPane(GroupName(p->group)) : m_aui->GetPane(p->content);
    info.Dock().Direction(AuiDir(side));
    m_aui->Update();
}

DockSide DockManager::GetPaneSide(UINT id) const {
    const Pane* p = Find(id);
    if (!p) return DockSide::Left;
    if (p->autoHide) return p->side;
    const wxAuiPaneInfo& info = p->group ? m_aui->GetPane(GroupName(p->group)) : m_aui->GetPane(p->content);
    return info.IsOk() ? SideFromAui(info) : p->side;
}

std::string DockManager::GetPaneCaption(UINT id) const {
    const Pane* p = Find(id);
    return p ? p->caption : std::string();
}

bool DockManager::SetAutoHide(UINT id, bool on) {
    Pane* p = Find(id);
    if (!p || p->autoHide == on) return p != nullptr;
    if (on && !(p->paneStyle & PANE_CAN_AUTOHIDE)) return false;
    if (on) {
        if (p->group) DetachFromTabGroup(id);
        wxAuiPaneInfo& info = m_aui->GetPane(p->content);
        if (info.IsFloating()) return false;  // only docked panes fold away
        p->side = SideFromAui(info);
        p->savedInfo = m_aui->SavePaneInfo(info).utf8_string();
        m_aui->DetachPane(p->content);
        p->content->Hide();
        p->autoHide = true;
    } else {
        if (m_slidOut == id) SlideIn();
        p->autoHide = false;
        wxAuiPaneInfo info;
        m_aui->LoadPaneInfo(wxString::FromUTF8(p->savedInfo), info);
        info.Window(p->content).Show(p->visible);
        m_aui->AddPane(p->content, info);
        p->content->Show(p->visible);
        p->savedInfo.clear();
    }
    RebuildAutoHideBars();
    m_aui->Update();
    return true;
}

bool DockManager::IsAutoHidden(UINT id) const {
    const Pane* p = Find(id);
    return p && p->autoHide;
}

void DockManager::RebuildAutoHideBars() {
    for (auto& [side, bar] : m_autoHideBars) {
        m_aui->DetachPane(bar);
        bar->Destroy();
    }
    m_autoHideBars.clear();
    std::map<DockSide, std::vector<Pane*>> bySide;
    for (auto& [id, p] : m_panes)
        if (p->autoHide && p->visible) bySide[p->side].push_back(p.get());
    for (auto& [side, panes] : bySide) {
        const bool vertical = side == DockSide::Left || side == DockSide::Right;
        auto* bar = new wxAuiToolBar(m_frame->GetWx(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_TEXT | (vertical ? wxAUI_TB_VERTICAL : wxAUI_TB_HORIZONTAL));
        ApplyToolBarArt(bar);
        for (Pane* p : panes) {
            bar->AddTool(static_cast<int>(p->id), wxString::FromUTF8(p->caption), wxNullBitmap, wxString::FromUTF8(p->caption));
        }
        bar->Realize();
        bar->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) {
            const UINT id = static_cast<UINT>(e.GetId());
            if (m_slidOut == id) SlideIn();
            else SlideOut(id);
        });
        wxAuiPaneInfo info;
        info.Name("autohide:" + std::to_string(static_cast<int>(side))).ToolbarPane().Direction(AuiDir(side)).Layer(10)
            .Gripper(false).Floatable(false).Movable(false).CaptionVisible(false);
        m_aui->AddPane(bar, info);
        m_autoHideBars[side] = bar;
    }
}

wxRect DockManager::SlideArea(const Pane& p) const {
    wxWindow* frame = m_frame->GetWx();
    const wxSize cs = frame->GetClientSize();
    wxRect area(0, 0, cs.x, cs.y);
    if (auto it = m_autoHideBars.find(p.side); it != m_autoHideBars.end()) {
        const wxRect b = it->second->GetRect();
        switch (p.side) {
            case DockSide::Left: area.x = b.GetRight() + 1; area.width = p.width; break;
            case DockSide::Right: area.width = p.width; area.x = b.x - p.width; break;
            case DockSide::Top: area.y = b.GetBottom() + 1; area.height = p.height; break;
            default: area.height = p.height; area.y = b.y - p.height; break;
        }
        if (p.side == DockSide::Left || p.side == DockSide::Right) {
            area.y = 0;
            area.height = cs.y;
        }
    }
    return area;
}

void DockManager::PlaceSlide(Pane& p) {
    // The pane grows out of its bar: the edge by the bar stays put.
    wxRect area = SlideArea(p);
    const int e = std::clamp(m_slideExtent, 1, m_slideFull);
    switch (p.side) {
        case DockSide::Left: area.width = e; break;
        case DockSide::Right: area.x += area.width - e; area.width = e; break;
        case DockSide::Top: area.height = e; break;
        default: area.y += area.height - e; area.height = e; break;
    }
    p.content->SetSize(area);
}

void DockManager::SlideOut(UINT id) {
    Pane* p = Find(id);
    if (!p || !p->autoHide) return;
    if (m_slidOut) SlideIn();
    const wxRect area = SlideArea(*p);
    m_slideFull = std::max(1, (p->side == DockSide::Left || p->side == DockSide::Right) ? area.width : area.height);
    int step = p->hooks ? p->hooks->GetSlideStep() : 0;
    if (step == 0) step = GetVisualManager().GetSlideStep();
    m_slideStep = AnimationsEnabled() && step > 0 && step < m_slideFull ? step : 0;
    m_slideExtent = m_slideStep ? m_slideStep : m_slideFull;
    m_slidOut = id;
    PlaceSlide(*p);
    p->content->Show();
    p->content->Raise();
    if (m_slideStep) m_slideTimer->Start(15);
    if (p->hooks) p->hooks->OnPaneShown(true);
    if (p->hooks) p->hooks->OnSlideStep(ToRect(p->content->GetScreenRect()));
}

bool DockManager::StepSlide() {
    Pane* p = m_slidOut ? Find(m_slidOut) : nullptr;
    if (!p || !m_slideStep || m_slideExtent >= m_slideFull) {
        m_slideTimer->Stop();
        return false;
    }
    m_slideExtent = std::min(m_slideFull, m_slideExtent + m_slideStep);
    PlaceSlide(*p);
    if (p->hooks) p->hooks->OnSlideStep(ToRect(p->content->GetScreenRect()));
    if (m_slideExtent >= m_slideFull) {
        m_slideTimer->Stop();
        return false;
    }
    return true;
}

bool DockManager::IsSliding() const { return m_slidOut && m_slideStep && m_slideExtent < m_slideFull; }

void DockManager::OnSlideTimer(wxTimerEvent&) { StepSlide(); }

void DockManager::SlideIn() {
    m_slideTimer->Stop();
    if (!m_slidOut) return;
    Pane* p = Find(m_slidOut);
    m_slidOut = 0;
    m_slideExtent = m_slideFull = m_slideStep = 0;
    if (!p) return;
    p->content->Hide();
    if (p->hooks) p->hooks->OnSlideStep(RECT{0, 0, 0, 0});
    if (p->hooks) p->hooks->OnPaneShown(false);
}

void DockManager::Update() { m_aui->Update(); }

int DockManager::PercentOfScreenHeight(int percent) { return GetSystemMetrics(SM_CYSCREEN) * percent / 100; }

std::string DockManager::SaveLayout() const {
    std::ostringstream o;
    o << "dock-layout 1\n";
    for (auto& [id, p] : m_panes) {
        o << "pane " << id << " visible " << (p->visible ? 1 : 0) << " autohide " << (p->autoHide ? 1 : 0) << " side "
          << static_cast<int>(p->side) << "\n";
        if (p->autoHide) o << "autoinfo " << id << " " << Escape(p->savedInfo) << "\n";
    }
    for (auto& [no, g] : m_groups) {
        o << "group " << no << " active " << GetActiveTab(g->order.front()) << " order";
        for (UINT id : g->order) o << " " << id;
        o << "\n";
    }
    o << "aui " << Escape(m_aui->SavePerspective().utf8_string()) << "\n";
    return o.str();
}

bool DockManager::LoadLayout(const std::string& layout) {
    std::istringstream in(layout);
    std::string line;
    if (!std::getline(in, line) || line != "dock-layout 1") return false;
    struct PaneState {
        bool visible, autoHide;
        int side;
        std::string info;
    };
    std::map<UINT, PaneState> states;
    struct GroupState {
        int no;
        UINT active;
        std::vector<UINT> order;
    };
    std::vector<GroupState> groups;
    std::string perspective;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "pane") {
            UINT id;
            std::string k1, k2, k3;
            int v, a, s;
            if (!(ls >> id >> k1 >> v >> k2 >> a >> k3 >> s)) return false;
            states[id] = PaneState{v != 0, a != 0, s, {}};
        } else if (kind == "autoinfo") {
            UINT id;
            ls >> id;
            std::string rest;
            std::getline(ls, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            states[id].info = res::UnescapeTsv(rest);
        } else if (kind == "group") {
            GroupState g{};
            std::string k1, k2;
            if (!(ls >> g.no >> k1 >> g.active >> k2)) return false;
            UINT id;
            while (ls >> id) g.order.push_back(id);
            groups.push_back(std::move(g));
        } else if (kind == "aui") {
            perspective = res::UnescapeTsv(line.size() > 4 ? line.substr(4) : std::string());
        }
    }
    // Back to plain docked panes, then rebuild groups and folds as saved.
    SlideIn();
    for (auto& [id, p] : m_panes) {
        if (p->autoHide) SetAutoHide(id, false);
    }
    for (auto& [id, p] : m_panes) {
        if (p->group) DetachFromTabGroup(id);
    }
    for (auto& [id, p] : m_panes) {
        auto it = states.find(id);
        if (it != states.end()) ShowPane(id, it->second.visible);
    }
    for (const GroupState& g : groups) {
        std::vector<UINT> members;
        for (UINT id : g.order)
            if (Find(id)) members.push_back(id);
        if (members.size() < 1) continue;
        Pane* first = Find(members[0]);
        m_aui->DetachPane(first->content);
        m_aui->AddPane(first->content, wxAuiPaneInfo().Name("pane:" + std::to_string(first->id)));
        const int saveNext = m_nextGroup;
        m_nextGroup = g.no;
        NewGroup(*first);
        m_nextGroup = std::max(saveNext, g.no + 1);
        for (size_t i = 1; i < members.size(); ++i) AttachToTabGroup(members[0], members[i]);
        if (g.active) SetActiveTab(g.active);
    }
    for (auto& [id, st] : states) {
        Pane* p = Find(id);
        if (!p || !st.autoHide) continue;
        p->side = static_cast<DockSide>(st.side);
        SetAutoHide(id, true);
        if (!st.info.empty()) p->savedInfo = st.info;
        p->side = static_cast<DockSide>(st.side);
    }
    RebuildAutoHideBars();
    if (!perspective.empty() && !m_aui->LoadPerspective(wxString::FromUTF8(perspective), false)) return false;
    for (auto& [no, g] : m_groups) SyncGroupVisibility(no);
    m_aui->Update();
    return true;
}

bool DockManager::SaveLayoutToRegistry(const std::string& section) const {
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, section.c_str(), 0, nullptr, 0, sys::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != sys::ERROR_SUCCESS)
        return false;
    const bool ok = sys::RegSetString(key, "DockLayout", SaveLayout()) == sys::ERROR_SUCCESS;
    sys::RegCloseKey(key);
    return ok;
}

bool DockManager::LoadLayoutFromRegistry(const std::string& section) {
    sys::HKEY key = nullptr;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, section.c_str(), 0, sys::KEY_READ, &key) != sys::ERROR_SUCCESS) return false;
    std::string text;
    const bool got = sys::RegGetString(key, "DockLayout", &text) == sys::ERROR_SUCCESS;
    sys::RegCloseKey(key);
    return got && LoadLayout(text);
}

}  // namespace ui
