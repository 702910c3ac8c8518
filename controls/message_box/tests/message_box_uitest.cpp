// The themed message boxes on a display: the button that closes them comes
// back, the check box's state goes in and out through the caller's integer,
// captions, margins and the uniform background.
#include <gtest/gtest.h>

#include <wx/dialog.h>

#include "controls/message_box/tolvex_message_box.h"
#include "platform/ui/frame.h"
#include "platform/ui/visual_manager.h"

namespace {

// What the user does once the box is up: tick or untick, then press.
struct UserAction {
    int tick = -1;  // -1: leave the check box as it is
    int press = ui::IDOK;
};

class MessageBoxes : public ::testing::Test {
protected:
    void Act(UserAction a) {
        ui::KitMessageBox::SetModalHookForTesting([this, a](ui::KitMessageBox* box) {
            seen.push_back(box);
            checkShown = box->IsCheckBoxShown();
            buttons = box->GetButtons();
            margins = box->GetContentMargins();
            buttonMargins = box->GetButtonMargins();
            title = box->GetWxDialog()->GetTitle().utf8_string();
            owner = box->GetParentWindow();
            if (a.tick >= 0) box->SetCheck(a.tick != 0);
            box->PressButton(a.press);
        });
    }
    void TearDown() override { ui::KitMessageBox::SetModalHookForTesting(nullptr); }
    std::vector<ui::KitMessageBox*> seen;
    bool checkShown = false;
    std::vector<int> buttons;
    sys::RECT margins{}, buttonMargins{};
    std::string title;
    ui::Window* owner = nullptr;
};

TEST_F(MessageBoxes, ButtonsAndCheckStateRoundTrip) {
    struct Case {
        const char* what;
        sys::UINT style;
        int stateIn;
        UserAction action;
        int result, stateOut;
    } const cases[] = {
        {"ticked on entry, closed with Yes", ui::MB_YESNO | ui::MB_ICONQUESTION, 5, {-1, ui::IDYES}, ui::IDYES, ui::IDYES},
        {"unticked, then No", ui::MB_YESNO, 1, {0, ui::IDNO}, ui::IDNO, 0},
        {"ticked by the user, Cancel", ui::MB_YESNOCANCEL, 0, {1, ui::IDCANCEL}, ui::IDCANCEL, ui::IDCANCEL},
        {"OK alone", ui::MB_OK | ui::MB_ICONWARNING, 0, {-1, ui::IDOK}, ui::IDOK, 0},
        {"retry", ui::MB_RETRYCANCEL, 0, {1, ui::IDRETRY}, ui::IDRETRY, ui::IDRETRY},
        {"abort retry ignore", ui::MB_ABORTRETRYIGNORE, 0, {-1, ui::IDIGNORE}, ui::IDIGNORE, 0},
    };
    for (const Case& c : cases) {
        Act(c.action);
        int state = c.stateIn;
        EXPECT_EQ(TolvexMessageBoxWithCheck("Delete the selected photos?", c.style, "Do not ask again", &state), c.result)
            << c.what;
        EXPECT_TRUE(checkShown) << c.what;
        EXPECT_EQ(state, c.stateOut) << c.what;
        EXPECT_EQ(buttons, ui::KitMessageBox::ButtonsOfStyle(c.style)) << c.what;
    }
}

TEST_F(MessageBoxes, NoCheckBoxWithoutTextAndStateAndTheStateIsLeftAlone) {
    int state = 7;
    Act({1, ui::IDOK});
    EXPECT_EQ(TolvexMessageBoxWithCheck("Text", ui::MB_OK, nullptr, &state), ui::IDOK);
    EXPECT_FALSE(checkShown);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(TolvexMessageBoxFromIds(61440, ui::MB_OK, 0, &state), ui::IDOK);
    EXPECT_FALSE(checkShown);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(TolvexMessageBox(nullptr, "Text", "Caption", ui::MB_OK, "Check", nullptr), ui::IDOK);
    EXPECT_FALSE(checkShown);
}

TEST_F(MessageBoxes, CaptionsOwnersAndMargins) {
    Act({-1, ui::IDOK});
    TolvexMessageBox(nullptr, "Text", nullptr, ui::MB_OK);
    EXPECT_EQ(title, ui::GetApplicationName());
    TolvexMessageBox(nullptr, "Text", "", ui::MB_OK);
    EXPECT_EQ(title, "");
    TolvexMessageBoxFromIdsWithCaption(nullptr, 61440, 4242424, ui::MB_OK);  // a missing id: an empty caption
    EXPECT_EQ(title, "");
    EXPECT_EQ(margins.left, 4);
    EXPECT_EQ(margins.bottom, 2);
    EXPECT_EQ(buttonMargins.top, 2);
    EXPECT_EQ(buttonMargins.right, 4);
    // The box is owned by the window that asked.
    ui::FrameWnd frame;
    ASSERT_TRUE(frame.Create("Owner", sys::RECT{0, 0, 300, 200}));
    TolvexMessageBox(&frame, "Text", "Caption", ui::MB_OK);
    EXPECT_EQ(owner, &frame);
}

TEST_F(MessageBoxes, OneUniformBackground) {
    // The kit box paints its button row apart; the themed box does not.
    class Probe : public CTolvexMessageBox {
    public:
        using CTolvexMessageBox::CTolvexMessageBox;
        sys::BOOL Paint(ui::DC& dc) { return OnEraseBkgnd(dc); }
    };
    class KitProbe : public ui::KitMessageBox {
    public:
        using ui::KitMessageBox::KitMessageBox;
        sys::BOOL Paint(ui::DC& dc) { return OnEraseBkgnd(dc); }
    };
    ui::MessageBoxParams p;
    p.text = "Text";
    Probe themed(p);
    KitProbe kit(p);
    for (auto* box : std::initializer_list<ui::KitMessageBox*>{&themed, &kit}) {
        ui::KitMessageBox::SetModalHookForTesting([&](ui::KitMessageBox* b) {
            sys::RECT rc{};
            b->GetClientRect(&rc);
            ui::MemoryDC dc(rc.right, rc.bottom, sys::RGB(1, 2, 3));
            if (b == &themed) themed.Paint(dc);
            else kit.Paint(dc);
            const wxImage img = dc.ToImage();
            const bool uniform = img.GetRed(2, 2) == img.GetRed(2, rc.bottom - 2) &&
                                 img.GetGreen(2, 2) == img.GetGreen(2, rc.bottom - 2);
            EXPECT_EQ(uniform, b == &themed);
            b->PressButton(ui::IDOK);
        });
        box->DoModal();
    }
}

}  // namespace
