#include "products/tolvex/app/tray_window.h"

#include <wx/menu.h>
#include <wx/taskbar.h>

#include "platform/system/eventlog.h"
#include "platform/ui/resources.h"

// The notification-area icon; its mouse events become the icon call-back.
class CTrayWnd::Icon : public wxTaskBarIcon {
public:
    explicit Icon(CTrayWnd& owner) : m_owner(owner) {
        SetIcon(ui::res::LoadImage(kIconResource, 16, 16), wxString::FromUTF8(ui::res::LoadString(kTipString)));
        Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { m_owner.OnIconCallback(kIconId, kLeftDown); });
        Bind(wxEVT_TASKBAR_LEFT_DCLICK,
             [this](wxTaskBarIconEvent&) { m_owner.OnIconCallback(kIconId, kLeftDoubleClick); });
        Bind(wxEVT_TASKBAR_RIGHT_DOWN, [this](wxTaskBarIconEvent&) { m_owner.OnIconCallback(kIconId, kRightDown); });
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_owner.OnTrayCommand(e.GetId()); });
    }
    ~Icon() override { RemoveIcon(); }
    void ShowMenu() {
        std::unique_ptr<wxMenu> menu(m_owner.CreateTrayMenu());
        if (menu) PopupMenu(menu.get());
    }

private:
    CTrayWnd& m_owner;
};

CTrayWnd::CTrayWnd(Host host)
    : wxFrame(nullptr, wxID_ANY, "Tolvex-Tray", wxDefaultPosition, wxSize(0, 0)), m_host(std::move(host)) {
    Bind(wxEVT_CLOSE_WINDOW, &CTrayWnd::OnClose, this);
    sys::DebugOut("Tray window: file-association check not applicable on Linux (desktop files own associations)\n");
    sys::DebugOut("Tray window: portable-device notifications skipped: devices are not built yet\n");
    if (wxTaskBarIcon::IsAvailable()) {
        m_icon = std::make_unique<Icon>(*this);
    } else {
        sys::DebugOut("Tray window: no notification area on this desktop, no icon\n");
    }
}

CTrayWnd::~CTrayWnd() { m_icon.reset(); }

bool CTrayWnd::IsScreenCaptureOffered() {
    // The screen-capture dialog is not part of the program yet.
    return false;
}

wxMenu* CTrayWnd::CreateTrayMenu() const {
    std::unique_ptr<wxMenuBar> bar(ui::res::LoadMenuBar(kMenuId));
    if (!bar || bar->GetMenuCount() == 0) return nullptr;
    wxMenu* menu = bar->Remove(0);
    for (int id : {kCmdNewBrowser, kCmdNewViewer, kCmdScreenCapture, kCmdExit})
        if (menu->FindItem(id)) menu->Enable(id, true);
    if (!IsScreenCaptureOffered() && menu->FindItem(kCmdScreenCapture)) menu->Destroy(kCmdScreenCapture);
    return menu;
}

void CTrayWnd::OnIconCallback(int id, int mouseMessage) {
    if (id != kIconId || (m_host.modeWindowsHidden && m_host.modeWindowsHidden())) return;
    switch (mouseMessage) {
        case kLeftDown:
            if (m_host.bringModeFramesToFront) m_host.bringModeFramesToFront();
            break;
        case kLeftDoubleClick:
            CallAfter([this] { OnTrayCommand(kCmdNewBrowser); });
            break;
        case kRightDown:
            if (m_icon) m_icon->ShowMenu();
            break;
        default: break;
    }
}

bool CTrayWnd::OnTrayCommand(int id) {
    switch (id) {
        case kCmdScreenCapture:
            return IsScreenCaptureOffered();
        case kCmdExit:
            RequestQuit();
            return true;
        case kCmdNewBrowser:
            if (m_host.openBrowserFrame) m_host.openBrowserFrame();
            return true;
        case kCmdNewViewer:
            if (m_host.openViewerFrame) m_host.openViewerFrame();
            return true;
        case kCmdAbout:
            if (m_host.showAboutBox) m_host.showAboutBox();
            return true;
        default: return false;
    }
}

void CTrayWnd::RequestQuit() {
    if (m_host.closeAllModeFrames) m_host.closeAllModeFrames();
    if (!m_closed) Close(true);
}

void CTrayWnd::OnClose(wxCloseEvent&) {
    if (m_closed) return;
    m_closed = true;
    m_icon.reset();
    if (m_host.onClosed) m_host.onClosed();
    Destroy();
}
