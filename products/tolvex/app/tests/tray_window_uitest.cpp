// The tray window on a display: its menu (screen capture left out while it is
// not offered), its commands, the icon's clicks ignored while the mode windows
// are hidden, and quitting through it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "platform/ui/resources.h"
#include "products/tolvex/app/tray_window.h"

namespace {

class TrayWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ui::res::SetLanguage(1033); }
    std::vector<std::string> calls;
    bool hidden = false;

    CTrayWnd* Make() {
        CTrayWnd::Host host;
        host.modeWindowsHidden = [this] { return hidden; };
        host.bringModeFramesToFront = [this] { calls.push_back("front"); };
        host.closeAllModeFrames = [this] { calls.push_back("close frames"); };
        host.openBrowserFrame = [this] { calls.push_back("browser"); };
        host.openViewerFrame = [this] { calls.push_back("viewer"); };
        host.showAboutBox = [this] { calls.push_back("about"); };
        host.onClosed = [this] { calls.push_back("closed"); };
        return new CTrayWnd(std::move(host));
    }
    static void Pump() {
        for (int i = 0; i < 5; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        }
    }
};

TEST_F(TrayWindowTest, TheMenuOffersItsCommandsWithoutScreenCapture) {
    CTrayWnd* tray = Make();
    EXPECT_FALSE(tray->IsShown());
    EXPECT_EQ(tray->GetTitle(), "Tolvex-Tray");
    std::unique_ptr<wxMenu> menu(tray->CreateTrayMenu());
    ASSERT_TRUE(menu);
    for (int id : {CTrayWnd::kCmdAbout, CTrayWnd::kCmdNewBrowser, CTrayWnd::kCmdNewViewer, CTrayWnd::kCmdExit}) {
        ASSERT_TRUE(menu->FindItem(id)) << id;
        EXPECT_TRUE(menu->IsEnabled(id)) << id;
    }
    EXPECT_FALSE(menu->FindItem(CTrayWnd::kCmdScreenCapture));
    EXPECT_FALSE(tray->OnTrayCommand(CTrayWnd::kCmdScreenCapture));

    struct Case { int command; const char* call; };
    for (const Case c : {Case{CTrayWnd::kCmdNewBrowser, "browser"}, Case{CTrayWnd::kCmdNewViewer, "viewer"},
                         Case{CTrayWnd::kCmdAbout, "about"}}) {
        calls.clear();
        EXPECT_TRUE(tray->OnTrayCommand(c.command));
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
    tray->Destroy();
    Pump();
}

TEST_F(TrayWindowTest, IconClicksAreIgnoredWhileTheModeWindowsAreHidden) {
    CTrayWnd* tray = Make();
    hidden = true;
    for (int m : {CTrayWnd::kLeftDown, CTrayWnd::kLeftDoubleClick, CTrayWnd::kRightDown})
        tray->OnIconCallback(CTrayWnd::kIconId, m);
    Pump();
    EXPECT_TRUE(calls.empty());

    hidden = false;
    tray->OnIconCallback(CTrayWnd::kIconId + 1, CTrayWnd::kLeftDown);  // another icon
    tray->OnIconCallback(CTrayWnd::kIconId, CTrayWnd::kLeftDown);
    tray->OnIconCallback(CTrayWnd::kIconId, CTrayWnd::kLeftDoubleClick);  // posted: a new Manage frame
    Pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"front", "browser"}));
    tray->Destroy();
    Pump();
}

TEST_F(TrayWindowTest, ExitClosesTheFramesThenTheWindow) {
    CTrayWnd* tray = Make();
    EXPECT_TRUE(tray->OnTrayCommand(CTrayWnd::kCmdExit));
    Pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"close frames", "closed"}));
}

}  // namespace
