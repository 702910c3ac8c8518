// Message maps, command routing, update handlers, notifications and
// reflection on windows without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace {

using namespace ui;

std::vector<std::string> g_log;
UINT g_regMsg = RegisterWindowMessage("tolvex.test.window.registered");

class BaseWnd : public Window {
public:
    LRESULT OnBaseMsg(WPARAM wp, LPARAM) {
        g_log.push_back("base msg " + std::to_string(wp));
        return 5;
    }
    void OnOverridden() { g_log.push_back("base overridden"); }
    void OnBaseOnly() { g_log.push_back("base only"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, Window)
    ON_MESSAGE(sys::WM_USER + 1, OnBaseMsg)
    ON_COMMAND(100, OnOverridden)
    ON_COMMAND(101, OnBaseOnly)
END_MESSAGE_MAP()

class TestWnd : public BaseWnd {
public:
    bool enable102 = false;
    bool passEx = true;
    LRESULT OnRegistered(WPARAM wp, LPARAM lp) { return static_cast<LRESULT>(wp + static_cast<WPARAM>(lp)); }
    void OnOverridden() { g_log.push_back("derived overridden"); }
    void OnRange(UINT id) { g_log.push_back("range " + std::to_string(id)); }
    BOOL OnEx(UINT id) {
        g_log.push_back("ex " + std::to_string(id));
        return passEx ? FALSE_ : TRUE_;
    }
    void OnLater() { g_log.push_back("after ex"); }
    void OnUpdate102(CmdUI* ui) { ui->Enable(enable102); }
    void OnUpdateRange(CmdUI* ui) { ui->SetCheck(static_cast<int>(ui->m_nID - 199)); }
    void On102() { g_log.push_back("102"); }
    void OnClicked() { g_log.push_back("clicked 300"); }
    void OnItemChanged(NMHDR* h, LRESULT* r) {
        g_log.push_back("itemchanged " + std::to_string(h->idFrom));
        *r = 77;
    }
    void OnTimer(UINT_PTR id) { g_log.push_back("timer " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestWnd, BaseWnd)
    ON_REGISTERED_MESSAGE(g_regMsg, OnRegistered)
    ON_COMMAND(100, OnOverridden)
    ON_COMMAND_EX(150, OnEx)
    ON_COMMAND(150, OnLater)
    ON_COMMAND_RANGE(110, 119, OnRange)
    ON_COMMAND(102, On102)
    ON_UPDATE_COMMAND_UI(102, OnUpdate102)
    ON_UPDATE_COMMAND_UI_RANGE(200, 202, OnUpdateRange)
    ON_BN_CLICKED(300, OnClicked)
    ON_NOTIFY(LVN_ITEMCHANGED, 400, OnItemChanged)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// A child that handles some of its own notifications.
class ReflectingChild : public Window {
public:
    void OnOwnClick(NMHDR*, LRESULT* r) {
        g_log.push_back("child reflected click");
        *r = 9;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingChild, Window)
    ON_NOTIFY_REFLECT(NM_CLICK, OnOwnClick)
END_MESSAGE_MAP()

class ParentWnd : public TestWnd {
public:
    void OnClick(NMHDR*, LRESULT*) { g_log.push_back("parent click"); }
    void OnDbl(NMHDR*, LRESULT*) { g_log.push_back("parent dblclk"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParentWnd, TestWnd)
    ON_NOTIFY(NM_CLICK, 500, OnClick)
    ON_NOTIFY(NM_DBLCLK, 500, OnDbl)
END_MESSAGE_MAP()

class MessageMaps : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        ASSERT_TRUE(w.CreateMessageOnly());
    }
    LRESULT Command(UINT id, UINT code = 0, HWND ctl = nullptr) {
        return w.SendMessage(sys::WM_COMMAND, sys::MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                             reinterpret_cast<LPARAM>(ctl));
    }
    TestWnd w;
};

TEST_F(MessageMaps, MessagesFindTheNearestHandlerAndUnhandledGoToTheDefault) {
    EXPECT_EQ(w.SendMessage(sys::WM_USER + 1, 3), 5);  // inherited
    EXPECT_EQ(w.SendMessage(g_regMsg, 2, 40), 42);
    EXPECT_EQ(w.SendMessage(sys::WM_USER + 77), 0);  // nobody
    w.PostMessage(sys::WM_TIMER, 12);
    PumpPendingMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"base msg 3", "timer 12"}));
}

TEST_F(MessageMaps, CommandRouting) {
    struct Case {
        UINT id;
        std::vector<std::string> expect;
        LRESULT handled;
    };
    const Case cases[] = {
        {100, {"derived overridden"}, 1},  // derived entry hides the base one
        {101, {"base only"}, 1},
        {110, {"range 110"}, 1},
        {119, {"range 119"}, 1},
        {120, {}, 0},
        {150, {"ex 150", "after ex"}, 1},  // EX answering FALSE_ continues routing
    };
    for (const auto& c : cases) {
        g_log.clear();
        EXPECT_EQ(Command(c.id), c.handled) << c.id;
        EXPECT_EQ(g_log, c.expect) << c.id;
    }
    w.passEx = false;
    g_log.clear();
    Command(150);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ex 150"}));
}

TEST_F(MessageMaps, DisabledMenuCommandsAreIgnoredButControlNotificationsAreNot) {
    Command(102);
    EXPECT_TRUE(g_log.empty());
    w.enable102 = true;
    Command(102);
    EXPECT_EQ(g_log, (std::vector<std::string>{"102"}));
    // BN_CLICKED with the same id as a command, but from a control.
    Window button;
    button.CreateMessageOnly(&w, 300);
    g_log.clear();
    Command(300, BN_CLICKED, button.GetSafeHwnd());
    EXPECT_EQ(g_log, (std::vector<std::string>{"clicked 300"}));
    // A different notification code of that control is not the click.
    g_log.clear();
    EXPECT_EQ(Command(300, EN_CHANGE, button.GetSafeHwnd()), 0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(MessageMaps, UpdateHandlers) {
    CmdUI a;
    a.m_nID = 102;
    EXPECT_TRUE(a.DoUpdate(&w, true));
    EXPECT_FALSE(a.enabled);
    CmdUI r;
    r.m_nID = 201;
    EXPECT_TRUE(r.DoUpdate(&w, true));
    EXPECT_EQ(r.checked, 2);
    // No update handler: enabled exactly when a command handler exists.
    struct Case {
        UINT id;
        bool enabled;
    };
    for (Case c : {Case{101, true}, Case{115, true}, Case{999, false}}) {
        CmdUI u;
        u.m_nID = c.id;
        EXPECT_FALSE(u.DoUpdate(&w, true));
        EXPECT_EQ(u.enabled, c.enabled) << c.id;
    }
    CmdUI keep;
    keep.m_nID = 999;
    keep.DoUpdate(&w, false);
    EXPECT_TRUE(keep.enabled);
    EXPECT_TRUE(g_log.empty());  // probing ran no command
}

TEST(Notifications, ReflectionFirstThenParentMapByIdAndCode) {
    g_log.clear();
    ParentWnd parent;
    parent.CreateMessageOnly();
    ReflectingChild child;
    child.CreateMessageOnly(&parent, 500);
    Window plain;
    plain.CreateMessageOnly(&parent, 400);
    EXPECT_EQ(parent.GetDlgItem(500), &child);

    NMHDR click{nullptr, 0, NM_CLICK};
    EXPECT_EQ(child.NotifyParent(click), 9);
    NMHDR dbl{nullptr, 0, NM_DBLCLK};
    child.NotifyParent(dbl);
    NMHDR changed{nullptr, 0, LVN_ITEMCHANGED};
    EXPECT_EQ(plain.NotifyParent(changed), 77);
    NMHDR other{nullptr, 0, LVN_ITEMCHANGING};
    EXPECT_EQ(plain.NotifyParent(other), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child reflected click", "parent dblclk", "itemchanged 400"}));
}

TEST(Windows, DestroyingMakesTheHandleStaleAndPreTranslateWalksToTheTop) {
    struct Eater : Window {
        UINT eat = 0;
        int destroyed = 0;
        BOOL PreTranslateMessage(MSG* m) override { return m->wParam == eat; }
        LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
            if (msg == sys::WM_DESTROY) ++destroyed;
            return Window::WindowProc(msg, wp, lp);
        }
    };
    Eater top;
    top.eat = VK_ESCAPE;
    top.CreateMessageOnly();
    Window mid, leaf;
    mid.CreateMessageOnly(&top, 1);
    leaf.CreateMessageOnly(&mid, 2);
    EXPECT_EQ(leaf.GetTopLevelParent(), &top);
    MSG esc{leaf.GetSafeHwnd(), sys::WM_KEYDOWN, VK_ESCAPE, 0, 0};
    MSG ret{leaf.GetSafeHwnd(), sys::WM_KEYDOWN, VK_RETURN, 0, 0};
    EXPECT_TRUE(Window::WalkPreTranslateTree(&leaf, &esc));
    EXPECT_FALSE(Window::WalkPreTranslateTree(&leaf, &ret));

    HWND h = top.GetSafeHwnd();
    top.SendMessage(sys::WM_CLOSE);  // the default closes
    EXPECT_EQ(top.destroyed, 1);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Window::FromHandle(h), nullptr);
    EXPECT_FALSE(ui::PostMessage(h, sys::WM_USER));
}

}  // namespace
