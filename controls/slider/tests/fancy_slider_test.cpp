// The fancy slider without a display: ranges and pages, the default on a
// right click, the wheel, keys, the value edit, the notifications, and the
// renderer's mapping of positions to pixels and drags.
#include <gtest/gtest.h>

#include "controls/slider/fancy_slider.h"
#include "platform/ui/dpi.h"
#include "platform/ui/messages.h"

namespace {

class Panel : public ui::Window {
public:
    Panel() { CreateMessageOnly(); }
    std::vector<std::pair<sys::UINT, sys::LPARAM>> heard;
    int Count(sys::UINT msg) const {
        return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](auto& h) { return h.first == msg; }));
    }
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override {
        if (msg >= WM_SLIDER_CHANGED && msg <= WM_SLIDER_BUTTONUP) heard.emplace_back(msg, lp);
        return ui::Window::WindowProc(msg, wp, lp);
    }
};

class FancySlider : public ::testing::Test {
protected:
    void SetUp() override { ui::SetDpiForTesting(96, 96); }
    void TearDown() override {
        ui::ClearKeyStatesForTesting();
        ui::SetDpiForTesting(0, 0);
    }
    void Make(float min, float max, float def, bool decimal = false) {
        ASSERT_TRUE(slider.Create(sys::RECT{0, 0, 239, 26}, &panel, 900));
        slider.SetRange("Exposure", min, max, def, decimal ? sys::TRUE_ : sys::FALSE_);
        slider.InitSlider(0);
    }
    sys::BOOL Pre(sys::UINT msg, sys::WPARAM wp = 0, sys::LPARAM lp = 0) {
        ui::MSG m{slider.GetRenderer().GetSafeHwnd(), msg, wp, lp, 0};
        return ui::Window::WalkPreTranslateTree(&slider.GetRenderer(), &m);
    }
    Panel panel;
    CTolvexFancySlider slider;
};

TEST_F(FancySlider, RangesPagesAndDefaults) {
    struct Case {
        float min, max, def;
        int page, start, low, high;
    } const cases[] = {
        {-100, 100, 0, 10, 0, -100, 100},
        {0, 255, 128, 25, 128, 0, 255},
        {0.5f, 9.5f, 3, 0, 3, 0, 9},  // 9 / 10 truncated
        {0, 5, kKeepDefault, 0, 5, 0, 5},  // the default stays 10, brought into the range
    };
    for (const Case& c : cases) {
        CTolvexFancySlider s;
        ASSERT_TRUE(s.Create(sys::RECT{0, 0, 239, 26}, &panel, 901));
        s.SetRange("Label", c.min, c.max, c.def, sys::FALSE_);
        s.InitSlider(0);
        EXPECT_EQ(s.GetRenderer().m_page, c.page) << c.min << ".." << c.max;
        EXPECT_EQ(s.GetPos(), c.start) << c.min << ".." << c.max;
        EXPECT_EQ(s.GetRenderer().m_minimum, c.low);
        EXPECT_EQ(s.GetRenderer().m_maximum, c.high);
        EXPECT_EQ(s.GetRenderer().m_valueText, std::to_string(c.start));
    }
    // A default outside the range keeps the earlier one.
    CTolvexFancySlider s;
    s.SetRange("Label", 0, 50, 80, sys::FALSE_);
    EXPECT_FLOAT_EQ(s.GetDefaultValue(), 10.0f);
    // Styles: 0 scaled, an unknown id 0 unscaled.
    ui::ScreenDpi() = ui::DpiScale(192, 192);
    EXPECT_EQ(CTolvexFancySlider::LookupStyle(0).width, 420);
    EXPECT_EQ(CTolvexFancySlider::LookupStyle(9).width, 210);
    ui::ScreenDpi() = ui::DpiScale();
}

TEST_F(FancySlider, RightClickWheelAndKeys) {
    Make(-100, 100, 0);
    // A right click at the default still reports once; after a change twice.
    EXPECT_TRUE(Pre(sys::WM_RBUTTONDOWN));
    EXPECT_EQ(panel.Count(WM_SLIDER_CHANGED), 1);
    panel.heard.clear();
    slider.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(ui::MK_SHIFT, 120), 0);  // Shift: a page
    EXPECT_EQ(slider.GetPos(), 10);
    slider.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(0, static_cast<sys::WORD>(static_cast<short>(-240))), 0);
    EXPECT_EQ(slider.GetPos(), 8);
    EXPECT_EQ(panel.Count(WM_SLIDER_CHANGED), 2);
    panel.heard.clear();
    Pre(sys::WM_RBUTTONDOWN);
    EXPECT_EQ(slider.GetPos(), 0);
    EXPECT_EQ(panel.Count(WM_SLIDER_CHANGED), 2);
    // Up and Right step up, Down and Left down; Escape is reported.
    panel.heard.clear();
    EXPECT_TRUE(Pre(sys::WM_KEYDOWN, ui::VK_UP));
    EXPECT_TRUE(Pre(sys::WM_KEYDOWN, ui::VK_RIGHT));
    EXPECT_TRUE(Pre(sys::WM_KEYDOWN, ui::VK_LEFT));
    EXPECT_EQ(slider.GetPos(), 1);
    EXPECT_EQ(panel.Count(WM_SLIDER_CHANGED), 3);
    EXPECT_TRUE(Pre(sys::WM_KEYDOWN, ui::VK_ESCAPE));
    EXPECT_EQ(panel.Count(WM_SLIDER_ESCAPE), 1);
    // The renderer's own keys: a page, the ends.
    slider.GetRenderer().SendMessage(sys::WM_KEYDOWN, ui::VK_PRIOR, 0);
    EXPECT_EQ(slider.GetPos(), 11);
    slider.GetRenderer().SendMessage(sys::WM_KEYDOWN, ui::VK_END, 0);
    EXPECT_EQ(slider.GetPos(), 100);
    ui::PumpPendingMessages();  // its positions reach the slider
    EXPECT_EQ(slider.GetRenderer().m_valueText, "100");
}

TEST_F(FancySlider, AltAndButtonUpAndHoverNotifications) {
    Make(0, 100, 50);
    slider.m_altNotify = sys::TRUE_;
    EXPECT_TRUE(Pre(sys::WM_SYSKEYDOWN, ui::VK_MENU, 0));                  // first press
    EXPECT_FALSE(Pre(sys::WM_SYSKEYDOWN, ui::VK_MENU, 1 << 30));          // auto-repeat: neither reported nor consumed
    EXPECT_TRUE(Pre(sys::WM_SYSKEYUP, ui::VK_MENU, static_cast<sys::LPARAM>(3u << 30)));  // release
    EXPECT_EQ(panel.Count(WM_SLIDER_ALTKEY), 2);
    slider.m_buttonUpNotify = sys::TRUE_;
    slider.m_buttonUpCookie = 77;
    EXPECT_FALSE(Pre(sys::WM_LBUTTONUP));
    ASSERT_EQ(panel.Count(WM_SLIDER_BUTTONUP), 1);
    slider.m_hoverNotify = sys::TRUE_;
    slider.m_hoverCookie = 5;
    slider.SendMessage(sys::WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(panel.Count(WM_SLIDER_HOVER), 1);
    EXPECT_TRUE(slider.GetRenderer().m_hot);
}

TEST_F(FancySlider, TypedValues) {
    Make(0, 255, 10);
    // A click in the value box opens the edit.
    const sys::RECT box = slider.GetRenderer().m_valueBox;
    slider.SendMessage(sys::WM_LBUTTONDOWN, 0, sys::MAKELPARAM(static_cast<sys::WORD>(box.left + 2), static_cast<sys::WORD>(box.top + 2)));
    ASSERT_NE(slider.GetValueEdit(), nullptr);
    EXPECT_TRUE(slider.GetRenderer().m_editing);
    slider.GetValueEdit()->SetWindowText("300");  // over the maximum: the thumb goes to 255 at once
    EXPECT_EQ(slider.GetPos(), 255);
    slider.GetValueEdit()->SetWindowText("-5");  // no negatives here: the sign is refused
    EXPECT_EQ(slider.GetValueEdit()->GetText(), "5");
    EXPECT_EQ(slider.GetPos(), 5);
    // Left and Right move the caret in the edit; Up still steps the slider.
    EXPECT_FALSE(Pre(sys::WM_KEYDOWN, ui::VK_LEFT));
    EXPECT_TRUE(Pre(sys::WM_KEYDOWN, ui::VK_UP));
    EXPECT_EQ(slider.GetPos(), 6);
    // Losing the focus ends the edit.
    slider.GetValueEdit()->LoseFocus();
    ui::PumpPendingMessages();
    EXPECT_EQ(slider.GetValueEdit(), nullptr);
    EXPECT_FALSE(slider.GetRenderer().m_editing);

    CTolvexFancySlider decimal;
    ASSERT_TRUE(decimal.Create(sys::RECT{0, 0, 239, 26}, &panel, 902));
    decimal.SetRange("Gamma", 0, 100, 1, sys::TRUE_);
    decimal.InitSlider(0);
    const sys::RECT b = decimal.GetRenderer().m_valueBox;
    decimal.SendMessage(sys::WM_LBUTTONDOWN, 0, sys::MAKELPARAM(static_cast<sys::WORD>(b.left + 2), static_cast<sys::WORD>(b.top + 2)));
    ASSERT_NE(decimal.GetValueEdit(), nullptr);
    decimal.GetValueEdit()->SetWindowText("12.75");
    EXPECT_EQ(decimal.GetPos(), 12);
}

TEST_F(FancySlider, NotificationsOffKeepTheLastReportedValue) {
    Make(0, 100, 50);
    slider.m_notifyParent = sys::FALSE_;
    slider.SetPos(70, sys::TRUE_);
    slider.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(panel.Count(WM_SLIDER_CHANGED), 0);
    slider.m_notifyParent = sys::TRUE_;
    slider.SendMessage(sys::WM_MOUSEWHEEL, sys::MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(panel.Count(WM_SLIDER_CHANGED), 1);
}

TEST_F(FancySlider, RendererPixelsAndDrags) {
    Make(0, 100, 0);
    CTolvexFancySliderRenderer& r = slider.GetRenderer();
    const float half = 5.0f;
    const float usable = static_cast<float>(239 - 0 - ui::DpiScaleX(5) - r.m_boxWidth) - 2 * half;
    EXPECT_EQ(r.PosToPixel(0), static_cast<int>(half + 1));
    EXPECT_EQ(r.PosToPixel(100), static_cast<int>(half + 1 + usable));
    // The thumb's pixel is one right of the track position, so going back
    // may land one step higher, never further.
    for (int p : {0, 10, 37, 99, 100}) EXPECT_NEAR(r.PixelToPos(r.PosToPixel(p)), p, 1) << p;
    EXPECT_EQ(r.PixelToPos(static_cast<int>(half)), 0);
    EXPECT_EQ(r.PixelToPos(static_cast<int>(half + usable)), 100);
    // A press jumps the thumb to the pixel; dragging past the end keeps the maximum.
    const int x50 = static_cast<int>(half + usable / 2);
    r.StartDrag(0, sys::POINT{x50, 20});
    EXPECT_EQ(r.m_position, 50);
    EXPECT_TRUE(r.m_dragging);
    r.SendMessage(sys::WM_MOUSEMOVE, 0, sys::MAKELPARAM(1000, 20));
    EXPECT_EQ(r.m_position, 100);
    r.SendMessage(sys::WM_LBUTTONUP, 0, sys::MAKELPARAM(1000, 20));
    EXPECT_FALSE(r.m_dragging);
    ui::PumpPendingMessages();
    EXPECT_EQ(slider.GetPos(), 100);
    // A line step snaps toward zero.
    CTolvexFancySlider stepped;
    ASSERT_TRUE(stepped.Create(sys::RECT{0, 0, 239, 26}, &panel, 903));
    stepped.m_lineStep = 5;
    stepped.SetRange("Step", -50, 50, 0, sys::FALSE_);
    stepped.InitSlider(0);
    CTolvexFancySliderRenderer& s = stepped.GetRenderer();
    s.StartDrag(0, sys::POINT{s.PosToPixel(23), 20});
    EXPECT_EQ(s.m_position, 20);
    s.SendMessage(sys::WM_MOUSEMOVE, 0, sys::MAKELPARAM(static_cast<sys::WORD>(s.PosToPixel(-7)), 20));
    EXPECT_EQ(s.m_position, -5);
    // Disabled: no drags and no keys.
    stepped.SendMessage(sys::WM_ENABLE, 0, 0);
    EXPECT_FALSE(s.m_dragging);
    s.StartDrag(0, sys::POINT{s.PosToPixel(40), 20});
    EXPECT_EQ(s.m_position, -5);
    s.SendMessage(sys::WM_KEYDOWN, ui::VK_HOME, 0);
    EXPECT_EQ(s.m_position, -5);
}

TEST_F(FancySlider, TrackColoursByTypeAndLabels) {
    Make(0, 100, 42);
    CTolvexFancySliderRenderer& r = slider.GetRenderer();
    struct Case {
        int type;
        size_t stops;
    } const cases[] = {{2, 4}, {3, 4}, {4, 2}, {7, 2}, {8, 7}, {9, 2}, {11, 3}, {12, 2}, {10, 3}};
    for (const Case& c : cases) {
        r.SetTrackStyle(c.type);
        EXPECT_EQ(r.GetGradientColors().size(), c.stops) << c.type;
    }
    r.SetTrackStyle(2);
    EXPECT_EQ(r.GetGradientColors().front(), (gfx::ColorF{0, 1, 0, 1}));
    r.SetTrackStyle(99);  // an unknown type keeps the colours
    EXPECT_EQ(r.GetGradientColors().size(), 4u);
    slider.SetTrackColors({sys::RGB(255, 0, 0), sys::RGB(0, 0, 255)});
    EXPECT_EQ(r.GetGradientColors().back(), (gfx::ColorF{0, 0, 1, 1}));
    slider.SetTrackColors({});
    EXPECT_EQ(r.GetGradientColors().size(), 2u);
    // Labels with the value.
    EXPECT_EQ(r.LabelText(), "Exposure");
    r.m_valueInLabel = true;
    EXPECT_EQ(r.LabelText(), "Exposure = 42");
    r.m_divisor = 100;
    EXPECT_EQ(r.LabelText(), "Exposure = 0.42");
    r.m_divisor = 0;
    EXPECT_EQ(r.LabelText(), "");
    // The background moves towards the middle: a light base darkens.
    r.m_baseColour = sys::RGB(250, 250, 250);
    const gfx::ColorF c = r.AdjustColor(0.3);
    EXPECT_NEAR(c.r, (250 - 75) / 255.0f, 1e-4);
}

}  // namespace
