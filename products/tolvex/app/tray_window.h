// CTrayWnd: the program's hidden main window for the whole run. It outlives
// every mode frame (so the program can run with none open), owns the
// notification-area icon and its menu, and is the window through which the
// program is asked to quit: closing it ends the main loop.
#pragma once

#include <wx/frame.h>

#include <functional>
#include <memory>

class wxMenu;

class CTrayWnd : public wxFrame {
public:
    static constexpr int kIconId = 1001;
    static constexpr unsigned kMsgIconCallback = 1529;
    static constexpr unsigned kMenuId = 403;
    static constexpr unsigned kIconResource = 2;
    static constexpr unsigned kTipString = 1034;
    // Commands of the icon's menu.
    static constexpr int kCmdScreenCapture = 2109;
    static constexpr int kCmdExit = 2110;
    static constexpr int kCmdNewBrowser = 2111;
    static constexpr int kCmdNewViewer = 2112;
    static constexpr int kCmdAbout = 2113;
    // Mouse messages of the icon call-back.
    static constexpr int kLeftDown = 513;
    static constexpr int kLeftDoubleClick = 515;
    static constexpr int kRightDown = 516;

    // What the window asks of the application.
    struct Host {
        std::function<bool()> modeWindowsHidden;     // ShowAllModeWindows hid them
        std::function<void()> bringModeFramesToFront;
        std::function<void()> closeAllModeFrames;
        std::function<void()> openBrowserFrame;      // a new Manage frame
        std::function<void()> openViewerFrame;       // a new View frame, never an open one
        std::function<void()> showAboutBox;
        std::function<void()> onClosed;              // the window is gone: the main loop ends
    };

    explicit CTrayWnd(Host host);
    ~CTrayWnd() override;

    // Whether the desktop shows our icon (it has a notification area).
    bool HasIcon() const { return m_icon != nullptr; }
    // The icon's menu: the first submenu of menu 403, screen capture removed
    // while it is not offered. The caller owns it.
    wxMenu* CreateTrayMenu() const;
    // A mouse message on the icon `id`; ignored while the mode windows are
    // hidden. A right click shows the menu.
    void OnIconCallback(int id, int mouseMessage);
    // A menu command; false for one the window does not handle.
    bool OnTrayCommand(int id);
    // Quit request from anywhere on the user-interface thread: every frame
    // closes, then this window.
    void RequestQuit();
    static bool IsScreenCaptureOffered();

private:
    class Icon;
    void OnClose(wxCloseEvent& event);
    Host m_host;
    std::unique_ptr<Icon> m_icon;
    bool m_closed = false;
};
