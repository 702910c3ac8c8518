#include "platform/ui/frame.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "platform/ui/dpi.h"
#include "platform/ui/resources.h"

namespace ui {
namespace {

// CmdUI over a toolkit update event (menu items, tool-bar buttons).
class WxCmdUI : public CmdUI {
public:
    explicit WxCmdUI(wxUpdateUIEvent& e) : m_e(e) { m_nID = static_cast<UINT>(e.GetId()); }
    void Enable(BOOL on) override {
        CmdUI::Enable(on);
        m_e.Enable(on != 0);
    }
    void SetCheck(int check) override {
        CmdUI::SetCheck(check);
        m_e.Check(check != 0);
    }
    void SetText(const std::string& s) override {
        CmdUI::SetText(s);
        m_e.SetText(wxString::FromUTF8(s));
    }

private:
    wxUpdateUIEvent& m_e;
};

// CmdUI over one status-bar pane: disabled panes show no text.
class StatusCmdUI : public CmdUI {
public:
    StatusCmdUI(wxStatusBar* bar, int index, UINT id) : m_bar(bar), m_index(index) {
        m_nID = id;
        m_nIndex = static_cast<UINT>(index);
    }
    void Enable(BOOL on) override {
        CmdUI::Enable(on);
        if (!on) m_bar->SetStatusText(wxEmptyString, m_index);
    }
    void SetText(const std::string& s) override {
        CmdUI::SetText(s);
        if (enabled) m_bar->SetStatusText(wxString::FromUTF8(s), m_index);
    }

private:
    wxStatusBar* m_bar;
    int m_index;
};

}  // namespace

// ---- FrameWnd ------------------------------------------------------------------------

FrameWnd::FrameWnd() = default;

FrameWnd::~FrameWnd() {
    m_dock.reset();
}

bool FrameWnd::Create(const std::string& title, const RECT& rc, UINT menuBarId) {
    if (m_hWnd) return false;
    auto* f = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxPoint(rc.left, rc.top),
                          wxSize(rc.right - rc.left, rc.bottom - rc.top));
    Attach(f, true, 0);
    m_dock = std::make_unique<DockManager>(this);
    f->Bind(wxEVT_UPDATE_UI, &FrameWnd::OnUpdateUI, this);
    if (menuBarId && !LoadMenuBar(menuBarId)) return false;
    return true;
}

wxFrame* FrameWnd::GetWxFrame() const { return dynamic_cast<wxFrame*>(m_wx); }

DockManager& FrameWnd::Dock() { return *m_dock; }

void FrameWnd::RecalcLayout() {
    if (m_dock) m_dock->Update();
}

BOOL FrameWnd::OnCmdMsg(UINT id, int code, void* extra, HandlerProbe* probe) {
    if (m_inRouting) return FALSE_;  // a view that routes back to its frame
    m_inRouting = true;
    BOOL done = FALSE_;
    if (m_activeView && m_activeView != this) done = m_activeView->OnCmdMsg(id, code, extra, probe);
    if (!done) done = Window::OnCmdMsg(id, code, extra, probe);
    for (size_t i = 0; !done && i < m_extraTargets.size(); ++i) done = m_extraTargets[i]->OnCmdMsg(id, code, extra, probe);
    m_inRouting = false;
    return done;
}

void FrameWnd::OnUpdateUI(wxUpdateUIEvent& e) {
    const int id = e.GetId();
    // Only commands: menu items and tool-bar buttons, not ordinary windows.
    wxWindow* obj = dynamic_cast<wxWindow*>(e.GetEventObject());
    const bool isBar = dynamic_cast<wxAuiToolBar*>(obj) || dynamic_cast<wxToolBar*>(obj);
    if (id <= 0 || id > 0xFFFF || (obj && !isBar && obj->GetId() == id)) {
        e.Skip();
        return;
    }
    WxCmdUI ui(e);
    ui.DoUpdate(this, true);
}

void FrameWnd::UpdateCommandUI() {
    wxFrame* f = GetWxFrame();
    if (!f) return;
    if (wxMenuBar* mb = f->GetMenuBar())
        for (size_t i = 0; i < mb->GetMenuCount(); ++i) mb->GetMenu(i)->UpdateUI(f);
    if (m_dock) {
        wxAuiPaneInfoArray& panes = m_dock->GetWx()->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            if (auto* tb = dynamic_cast<wxAuiToolBar*>(panes[i].window)) tb->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    }
    if (wxStatusBar* sb = f->GetStatusBar()) {
        for (size_t i = 1; i < m_indicators.size(); ++i) {
            StatusCmdUI ui(sb, static_cast<int>(i), m_indicators[i]);
            ui.DoUpdate(this, false);
        }
    }
}

LRESULT FrameWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_IDLEUPDATECMDUI) {
        UpdateCommandUI();
        return 0;
    }
    if (msg == sys::WM_DESTROY && m_dock) m_dock->GetWx()->UnInit();
    return Window::WindowProc(msg, wp, lp);
}

bool FrameWnd::LoadMenuBar(UINT id) {
    wxMenuBar* mb = res::LoadMenuBar(id);
    if (!mb || !GetWxFrame()) return false;
    // Status-bar help from the command strings.
    for (size_t m = 0; m < mb->GetMenuCount(); ++m) {
        for (wxMenuItem* item : mb->GetMenu(m)->GetMenuItems()) {
            if (item->IsSeparator() || item->IsSubMenu()) continue;
            std::string s;
            if (res::TryLoadString(static_cast<UINT>(item->GetId()), &s)) item->SetHelp(wxString::FromUTF8(res::LoadCommandString(static_cast<UINT>(item->GetId())).status));
        }
    }
    GetWxFrame()->SetMenuBar(mb);
    return true;
}

UINT FrameWnd::TrackPopupMenu(UINT menuId, int subMenu, POINT pt, bool returnCmd) {
    wxMenu* menu = res::LoadMenu(menuId);
    if (!menu) return 0;
    wxMenu* show = menu;
    if (subMenu >= 0) {
        if (static_cast<size_t>(subMenu) >= menu->GetMenuItemCount() || !menu->FindItemByPosition(subMenu)->IsSubMenu()) {
            delete menu;
            return 0;
        }
        show = menu->FindItemByPosition(subMenu)->GetSubMenu();
    }
    const UINT r = TrackPopupMenu(show, pt, returnCmd);
    delete menu;
    return r;
}

UINT FrameWnd::TrackPopupMenu(wxMenu* menu, POINT pt, bool returnCmd) {
    if (!menu || !m_wx) return 0;
    const wxPoint client = m_wx->ScreenToClient(wxPoint(pt.x, pt.y));
    if (returnCmd) {
        const int id = m_wx->GetPopupMenuSelectionFromUser(*menu, client);
        return id == wxID_NONE ? 0 : static_cast<UINT>(id);
    }
    m_wx->PopupMenu(menu, client);
    return 0;
}

BOOL FrameWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message != sys::WM_KEYDOWN && msg->message != sys::WM_SYSKEYDOWN) return FALSE_;
    BYTE mods = 0;
    if (IsKeyDown(VK_SHIFT)) mods |= FSHIFT;
    if (IsKeyDown(VK_CONTROL)) mods |= FCONTROL;
    if (IsKeyDown(VK_MENU) || msg->message == sys::WM_SYSKEYDOWN) mods |= FALT;
    for (const Accel& a : m_accels) {
        if (a.key != msg->wParam || (a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
        SendMessage(sys::WM_COMMAND, sys::MAKEWPARAM(a.cmd, 1), 0);
        return TRUE_;
    }
    return FALSE_;
}

bool FrameWnd::CreateStatusBar(const std::vector<UINT>& indicators) {
    wxFrame* f = GetWxFrame();
    if (!f || indicators.empty()) return false;
    m_indicators = indicators;
    wxStatusBar* sb = f->CreateStatusBar(static_cast<int>(indicators.size()), wxSTB_DEFAULT_STYLE, AFX_IDW_STATUS_BAR);
    std::vector<int> widths(indicators.size(), DpiScaleX(90));
    widths[0] = -1;
    sb->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    SetMessageText(res::LoadString(AFX_IDS_IDLEMESSAGE));
    return true;
}

void FrameWnd::SetMessageText(const std::string& text) { SetPaneText(0, text); }

void FrameWnd::SetPaneText(int index, const std::string& text) {
    if (wxFrame* f = GetWxFrame(); f && f->GetStatusBar() && index >= 0 && index < f->GetStatusBar()->GetFieldsCount())
        f->GetStatusBar()->SetStatusText(wxString::FromUTF8(text), index);
}

std::string FrameWnd::GetPaneText(int index) const {
    if (wxFrame* f = GetWxFrame(); f && f->GetStatusBar() && index >= 0 && index < f->GetStatusBar()->GetFieldsCount())
        return f->GetStatusBar()->GetStatusText(index).utf8_string();
    return {};
}

}  // namespace ui
