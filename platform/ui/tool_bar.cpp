#include "platform/ui/tool_bar.h"

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <sstream>

#include "platform/system/registry.h"
#include "platform/ui/dock_art.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbar_customize.h"

namespace ui {
namespace {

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

}  // namespace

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

}  // namespace ui
