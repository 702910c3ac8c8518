#include "platform/ui/frame.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibook.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/system/registry.h"
#include "platform/ui/dc.h"
#include "platform/ui/dpi.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbar_customize.h"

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

std::set<DockManager*>& AllDockManagers() {
    static std::set<DockManager*> s;
    return s;
}

std::unique_ptr<VisualManager>& CurrentVisualManager() {
    static std::unique_ptr<VisualManager> vm = std::make_unique<VisualManager>();
    return vm;
}


RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1}; }

std::atomic<int>& AnimationSwitch() {
    // -1: not decided yet (the environment decides).
    static std::atomic<int> on{-1};
    return on;
}

// The docking art drawn through the visual manager and the panes' hooks.
class VisualDockArt : public wxAuiDefaultDockArt {
public:
    explicit VisualDockArt(const DockManager* dock) : m_dock(dock) {}
    int GetMetric(int id) override {
        if (id == wxAUI_DOCKART_CAPTION_SIZE) return m_dock->GetCaptionHeight();
        return wxAuiDefaultDockArt::GetMetric(id);
    }
    void DrawCaption(wxDC& dc, wxWindow*, const wxString& text, const wxRect& r, wxAuiPaneInfo& pane) override {
        DC d(&dc);
        d.SelectFont(MakeFont(DefaultGuiFont()));
        const bool active = (pane.state & wxAuiPaneInfo::optionActive) != 0;
        if (PaneHooks* h = m_dock->GetHooks(m_dock->PaneIdFromName(pane.name.utf8_string())))
            if (h->OnNcPaint(d, ToRect(r), active)) return;
        GetVisualManager().DrawPaneCaption(d, ToRect(r), text.utf8_string(), active);
    }
    void DrawBackground(wxDC& dc, wxWindow*, int, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawPaneBackground(d, ToRect(r));
    }
    void DrawSash(wxDC& dc, wxWindow*, int, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawSash(d, ToRect(r));
    }
    void DrawBorder(wxDC& dc, wxWindow* w, const wxRect& r, wxAuiPaneInfo& pane) override {
        if (pane.IsToolbar()) return wxAuiDefaultDockArt::DrawBorder(dc, w, r, pane);
        DC d(&dc);
        GetVisualManager().DrawPaneBorder(d, ToRect(r));
    }

private:
    const DockManager* m_dock;
};

// Tabs of our tab groups drawn through the visual manager.
class VisualTabArt : public wxAuiGenericTabArt {
public:
    wxAuiTabArt* Clone() override { return new VisualTabArt(*this); }
    void DrawBackground(wxDC& dc, wxWindow*, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawTabAreaBackground(d, ToRect(r));
    }
    void DrawBorder(wxDC& dc, wxWindow*, const wxRect& r) override {
        DC d(&dc);
        d.FrameRect(ToRect(r), GetVisualManager().GetColor(VisualManager::Border));
    }
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& in, int closeState, wxRect* outTab,
                 wxRect* outButton, int* xExtent) override {
        if (closeState != wxAUI_BUTTON_STATE_HIDDEN)  // tabs with close buttons: the toolkit's own drawing
            return wxAuiGenericTabArt::DrawTab(dc, wnd, page, in, closeState, outTab, outButton, xExtent);
        int extent = 0;
        const wxSize size = GetTabSize(dc, wnd, page.caption, page.bitmap, page.active, closeState, &extent);
        const wxRect tab(in.x, in.y, size.x, in.height);
        DC d(&dc);
        d.SelectFont(MakeFont(DefaultGuiFont()));
        GetVisualManager().DrawTab(d, ToRect(tab), page.caption.utf8_string(), page.active);
        if (outTab) *outTab = tab;
        if (outButton) *outButton = wxRect();
        if (xExtent) *xExtent = extent;
    }
};

// Tool-bar backgrounds and labels through the visual manager.
class VisualToolBarArt : public wxAuiDefaultToolBarArt {
public:
    wxAuiToolBarArt* Clone() override { return new VisualToolBarArt(*this); }
    void DrawBackground(wxDC& dc, wxWindow*, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawToolBarBackground(d, ToRect(r));
    }
    void DrawPlainBackground(wxDC& dc, wxWindow* w, const wxRect& r) override { DrawBackground(dc, w, r); }
    void DrawLabel(wxDC& dc, wxWindow*, const wxAuiToolBarItem& item, const wxRect& r) override {
        DC d(&dc);
        d.SelectFont(MakeFont(DefaultGuiFont()));
        d.SetBkMode(TRANSPARENT);
        d.SetTextColor(GetVisualManager().GetColor(VisualManager::ToolBarText));
        RECT rc = ToRect(r);
        d.DrawText(item.GetLabel().utf8_string(), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
};

wxColour ToWx(COLORREF c) { return wxColour(sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)); }

void ApplyToolBarArt(wxAuiToolBar* bar) {
    auto* art = new VisualToolBarArt;
    art->SetTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
    bar->SetArtProvider(art);
    bar->SetForegroundColour(ToWx(GetVisualManager().GetColor(VisualManager::ToolBarText)));
}

std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\n') o += "\\n";
        else if (c == '\\') o += "\\\\";
        else o += c;
    }
    return o;
}

wxBitmapBundle ButtonImage(UINT cmd, int w, int h) {
    if (auto p = res::FindIcon(cmd)) {
        if (p->extension() == ".svg") {
            wxBitmapBundle b = wxBitmapBundle::FromSVGFile(wxString::FromUTF8(p->string()), wxSize(w, h));
            if (b.IsOk()) return b;
        } else {
            wxBitmap bmp(wxString::FromUTF8(p->string()), wxBITMAP_TYPE_PNG);
            if (bmp.IsOk()) return wxBitmapBundle(bmp);
        }
    }
    // A visible stand-in until the icon exists.
    wxBitmap bmp(w, h, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxLIGHT_GREY_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, w, h);
    }
    return wxBitmapBundle(bmp);
}

wxAuiToolBar* AsToolBar(wxWindow* w) { return dynamic_cast<wxAuiToolBar*>(w); }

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

// ---- ToolBar -------------------------------------------------------------------------

bool ToolBar::Create(FrameWnd* frame, UINT id, UINT resId, UINT bitmapId, DWORD style) {
    if (!frame || !frame->GetWx() || m_bar) return false;
    auto def = res::LoadToolBar(resId);
    if (!def) return false;
    m_id = id;
    m_style = style;
    const DockSide side = GetDockSide();
    long wxStyle = wxAUI_TB_HORZ_LAYOUT;
    if (side == DockSide::Left || side == DockSide::Right) wxStyle |= wxAUI_TB_VERTICAL;
    if (!(style & CBRS_TOOLTIPS)) wxStyle |= wxAUI_TB_NO_TOOLTIPS;
    if (style & CBRS_GRIPPER) wxStyle |= wxAUI_TB_GRIPPER;
    m_bar = new wxAuiToolBar(frame->GetWx(), static_cast<int>(id), wxDefaultPosition, wxDefaultSize, wxStyle);
    ApplyToolBarArt(m_bar);
    m_frame = frame->GetSafeHwnd();
    // A right click anywhere on the bar: the frame builds the context menu.
    auto contextMenu = [hwnd = m_frame, id, bar = m_bar](wxPoint screen) {
        if (screen == wxDefaultPosition) screen = bar->ClientToScreen(wxPoint(0, 0));
        ui::SendMessage(hwnd, RegisterWindowMessage(kToolBarContextMenuMessage), id,
                        sys::MAKELPARAM(static_cast<WORD>(static_cast<short>(screen.x)), static_cast<WORD>(static_cast<short>(screen.y))));
    };
    m_bar->Bind(wxEVT_CONTEXT_MENU, [contextMenu](wxContextMenuEvent& e) { contextMenu(e.GetPosition()); });
    m_bar->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK, [contextMenu](wxAuiToolBarEvent&) { contextMenu(wxGetMousePosition()); });
    int w = DpiScaleX(def->width), h = DpiScaleY(def->height);
    std::vector<UINT> commands;
    for (UINT cmd : def->buttons)
        if (cmd) commands.push_back(cmd);
    std::vector<wxBitmap> strip;
    const UINT stripId = bitmapId ? bitmapId : def->image;
    if (auto path = stripId ? res::FindIcon(stripId) : std::nullopt) {
        if (path->extension() == ".svg") {
            // One drawing for every DPI: rendered at the scaled button size.
            strip = res::LoadStrip(stripId, w, h, static_cast<int>(commands.size()));
        } else if (auto probe = res::LoadStrip(stripId, 1, 0, 1); !probe.empty()) {
            // A bitmap made for one DPI: its height is the button size.
            const int sh = probe.front().GetHeight();
            const int sw = def->height > 0 ? sh * def->width / def->height : sh;
            strip = res::LoadStrip(stripId, sw, sh, static_cast<int>(commands.size()));
            if (!strip.empty()) {
                w = sw;
                h = sh;
            }
        }
    }
    m_bar->SetToolBitmapSize(wxSize(w, h));
    for (size_t i = 0; i < commands.size(); ++i)
        m_images[commands[i]] = i < strip.size() ? wxBitmapBundle(strip[i]) : ButtonImage(commands[i], w, h);
    m_all = def->buttons;
    AddButtons(def->buttons);
    m_caption = res::LoadString(id);
    return true;
}

void ToolBar::AddButtons(const std::vector<UINT>& buttons) {
    m_bar->ClearTools();
    for (UINT cmd : buttons) {
        if (cmd == 0) {
            m_bar->AddSeparator();
            continue;
        }
        const res::CommandText t = res::LoadCommandString(cmd);
        m_bar->AddTool(static_cast<int>(cmd), wxString::FromUTF8(t.tooltip), m_images[cmd], wxString::FromUTF8(t.tooltip),
                       wxITEM_NORMAL);
        if (wxAuiToolBarItem* item = m_bar->FindTool(static_cast<int>(cmd))) item->SetLongHelp(wxString::FromUTF8(t.status));
    }
    m_bar->Realize();
}

std::string ToolBar::SaveState() const {
    std::string s = "toolbar 1";
    for (UINT cmd : GetButtons()) s += " " + std::to_string(cmd);
    return s;
}

bool ToolBar::LoadState(const std::string& state) {
    if (!m_bar) return false;
    std::istringstream in(state);
    std::string tag;
    int version = 0;
    if (!(in >> tag >> version) || tag != "toolbar" || version != 1) return false;
    std::vector<UINT> buttons;
    long long v;
    while (in >> v) {
        // Only buttons this tool bar offers; unknown commands are dropped.
        if (v == 0 || (v > 0 && std::find(m_all.begin(), m_all.end(), static_cast<UINT>(v)) != m_all.end()))
            buttons.push_back(static_cast<UINT>(v));
    }
    if (!in.eof()) return false;
    AddButtons(buttons);
    return true;
}

bool ToolBar::SaveStateToRegistry(const std::string& section) const {
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, section.c_str(), 0, nullptr, 0, sys::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != sys::ERROR_SUCCESS)
        return false;
    const std::string name = "ToolBar-" + std::to_string(m_id);
    const bool ok = sys::RegSetString(key, name.c_str(), SaveState()) == sys::ERROR_SUCCESS;
    sys::RegCloseKey(key);
    return ok;
}

bool ToolBar::LoadStateFromRegistry(const std::string& section) {
    sys::HKEY key = nullptr;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, section.c_str(), 0, sys::KEY_READ, &key) != sys::ERROR_SUCCESS) return false;
    std::string text;
    const std::string name = "ToolBar-" + std::to_string(m_id);
    const bool got = sys::RegGetString(key, name.c_str(), &text) == sys::ERROR_SUCCESS;
    sys::RegCloseKey(key);
    return got && LoadState(text);
}

std::vector<UINT> ToolBar::GetButtons() const {
    std::vector<UINT> out;
    if (!m_bar) return out;
    for (size_t i = 0; i < m_bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* it = m_bar->FindToolByIndex(static_cast<int>(i));
        out.push_back(it->GetKind() == wxITEM_SEPARATOR ? 0u : static_cast<UINT>(it->GetId()));
    }
    return out;
}

DockSide ToolBar::GetDockSide() const {
    // Tool bars never float at creation: no alignment docks them on top.
    const DockSide s = DockSideFromStyle(m_style);
    return s == DockSide::Float ? DockSide::Top : s;
}

bool ToolBar::SetButtons(const std::vector<UINT>& buttons) {
    if (!m_bar) return false;
    for (UINT cmd : buttons)
        if (cmd && std::find(m_all.begin(), m_all.end(), cmd) == m_all.end()) return false;
    AddButtons(buttons);
    return true;
}

bool ToolBar::Customize(const std::string& title) {
    if (!m_bar) return false;
    ToolBarCustomizeDialog dlg(*this);
    return dlg.DoModal(m_bar->GetParent(), title) == IDOK;
}

bool ToolBar::RemoveButton(UINT cmd) {
    if (!m_bar || !m_bar->DeleteTool(static_cast<int>(cmd))) return false;
    m_bar->Realize();
    return true;
}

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
    m_aui->SetArtProvider(new VisualDockArt(this));
    m_slideTimer = std::make_unique<wxTimer>();
    m_slideTimer->Bind(wxEVT_TIMER, &DockManager::OnSlideTimer, this);
    // Ahead of the toolkit's own handling of caption clicks.
    m_aui->Bind(wxEVT_LEFT_DOWN, &DockManager::OnManagerLeftDown, this);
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

void SetAnimationsEnabled(bool on) { AnimationSwitch() = on ? 1 : 0; }

bool AnimationsEnabled() {
    int v = AnimationSwitch();
    if (v < 0) {
        const char* env = std::getenv("TOLVEX_NO_ANIMATIONS");
        v = (env && *env && std::string(env) != "0") ? 0 : 1;
        AnimationSwitch() = v;
    }
    return v != 0;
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

void DockManager::OnManagerLeftDown(wxMouseEvent& e) {
    UINT id = 0;
    const int hit = HitTest(POINT{e.GetX(), e.GetY()}, &id);
    const PaneHooks* h = id ? GetHooks(id) : nullptr;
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
    g->book->SetArtProvider(new VisualTabArt);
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
}

bool DockManager::StepSlide() {
    Pane* p = m_slidOut ? Find(m_slidOut) : nullptr;
    if (!p || !m_slideStep || m_slideExtent >= m_slideFull) {
        m_slideTimer->Stop();
        return false;
    }
    m_slideExtent = std::min(m_slideFull, m_slideExtent + m_slideStep);
    PlaceSlide(*p);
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

// ---- VisualManager -------------------------------------------------------------------------

COLORREF VisualManager::GetColor(ColorId id) const {
    switch (id) {
        case Background: return sys::RGB(0xF3, 0xF3, 0xF3);
        case Text: return sys::RGB(0x1E, 0x1E, 0x1E);
        case Caption: return sys::RGB(0xE1, 0xE1, 0xE1);
        case CaptionText: return sys::RGB(0x1E, 0x1E, 0x1E);
        case ActiveCaption: return sys::RGB(0xC9, 0xDA, 0xF2);
        case Border: return sys::RGB(0xC8, 0xC8, 0xC8);
        case TabBackground: return sys::RGB(0xE8, 0xE8, 0xE8);
        case TabSelected: return sys::RGB(0xFF, 0xFF, 0xFF);
        case ToolBarBackground: return sys::RGB(0xF0, 0xF0, 0xF0);
        case TabText: return sys::RGB(0x1E, 0x1E, 0x1E);
        case ToolBarText: return sys::RGB(0x1E, 0x1E, 0x1E);
        case Highlight: return sys::RGB(0x99, 0xC2, 0xEB);
    }
    return 0;
}

COLORREF DarkVisualManager::GetColor(ColorId id) const {
    switch (id) {
        case Background: return sys::RGB(0x2B, 0x2B, 0x2B);
        case Text: return sys::RGB(0xE6, 0xE6, 0xE6);
        case Caption: return sys::RGB(0x3A, 0x3A, 0x3A);
        case CaptionText: return sys::RGB(0xE6, 0xE6, 0xE6);
        case ActiveCaption: return sys::RGB(0x26, 0x4F, 0x78);
        case Border: return sys::RGB(0x50, 0x50, 0x50);
        case TabBackground: return sys::RGB(0x33, 0x33, 0x33);
        case TabSelected: return sys::RGB(0x45, 0x45, 0x45);
        case ToolBarBackground: return sys::RGB(0x30, 0x30, 0x30);
        case TabText: return sys::RGB(0xE6, 0xE6, 0xE6);
        case ToolBarText: return sys::RGB(0xE6, 0xE6, 0xE6);
        case Highlight: return sys::RGB(0x3D, 0x6A, 0x99);
    }
    return 0;
}

int VisualManager::GetCaptionHeight() const { return DpiScaleY(22); }

int VisualManager::GetSlideStep() const { return DpiScaleX(40); }

void VisualManager::DrawTabAreaBackground(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(Background)); }

void VisualManager::DrawSash(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(Background)); }

void VisualManager::DrawPaneBorder(DC& dc, const RECT& rc) { dc.FrameRect(rc, GetColor(Border)); }

void VisualManager::DrawPaneCaption(DC& dc, const RECT& rc, const std::string& caption, bool active) {
    dc.FillSolidRect(rc, GetColor(active ? ActiveCaption : Caption));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetColor(CaptionText));
    RECT tr{rc.left + DpiScaleX(6), rc.top, rc.right - DpiScaleX(40), rc.bottom};
    dc.DrawText(caption, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void VisualManager::DrawPaneBackground(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(Background)); }

void VisualManager::DrawTab(DC& dc, const RECT& rc, const std::string& text, bool selected) {
    dc.FillSolidRect(rc, GetColor(selected ? TabSelected : TabBackground));
    dc.FrameRect(rc, GetColor(Border));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetColor(TabText));
    RECT tr = rc;
    dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void VisualManager::DrawToolBarBackground(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(ToolBarBackground)); }

VisualManager& GetVisualManager() { return *CurrentVisualManager(); }

void SetVisualManager(std::unique_ptr<VisualManager> vm) {
    CurrentVisualManager() = vm ? std::move(vm) : std::make_unique<VisualManager>();
    const wxColour barText = ToWx(GetVisualManager().GetColor(VisualManager::ToolBarText));
    for (DockManager* d : AllDockManagers()) {
        wxAuiPaneInfoArray& panes = d->GetWx()->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            if (wxAuiToolBar* bar = AsToolBar(panes[i].window)) bar->SetForegroundColour(barText);
        d->GetWx()->Update();
        if (wxWindow* w = d->GetWx()->GetManagedWindow()) w->Refresh();
    }
}

}  // namespace ui
