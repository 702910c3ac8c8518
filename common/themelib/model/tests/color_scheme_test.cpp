// The colour scheme table: empty until the first theme applies its mode,
// light and dark values by slot, system colours read once.
#include <gtest/gtest.h>

#include "common/themelib/model/color_scheme.h"
#include "common/themelib/model/tolvex_theme.h"
#include "platform/system/syscolors.h"

namespace {

class ColorScheme : public ::testing::Test {
protected:
    void SetUp() override { Theme::ResetSchemesForTesting(); }
    void TearDown() override {
        sys::SetSysColorSource(nullptr);
        Theme::ResetSchemesForTesting();
    }
};

TEST_F(ColorScheme, EmptyUntilAThemeAppliesItsMode) {
    EXPECT_EQ(g_SystemColorSchemeMode, 2);
    for (int n = 0; n < Theme::kSchemeColorCount; n += 7) EXPECT_EQ(SchemeColor(n), 0u) << n;
    CTolvexTheme light("Light", 0, 22127);
    light.ApplySchemeMode();
    EXPECT_EQ(g_SystemColorSchemeMode, 0);
    EXPECT_NE(SchemeColor(2), 0u);
}

TEST_F(ColorScheme, SlotsByMode) {
    struct Slot {
        int n;
        sys::COLORREF light, dark;
    } const slots[] = {
        {176, sys::RGB(0xA7, 0xA7, 0xA7), sys::RGB(0x25, 0x25, 0x25)},
        {19, sys::RGB(0x64, 0x8F, 0xB4), sys::RGB(0x64, 0x8F, 0xB4)},
        {0, sys::RGB(0xC0, 0xC0, 0xC0), sys::RGB(0x60, 0x60, 0x60)},
        {179, sys::RGB(0xC0, 0xC0, 0xC0), sys::RGB(0x60, 0x60, 0x60)},
        {313, sys::RGB(0x64, 0x8F, 0xB4), sys::RGB(0x64, 0x8F, 0xB4)},
        {315, sys::RGB(0x00, 0x64, 0xE1), sys::RGB(0x00, 0x4B, 0x96)},
        {285, sys::RGB(0x00, 0x00, 0xFF), sys::RGB(0xFF, 0x80, 0x00)},
        {154, 0, 0},  // unused slots stay empty
        {288, 0, 0},
        {317, 0, 0},
    };
    CTolvexTheme light("Light", 0, 0), dark("Dark", 1, 0);
    for (const Slot& s : slots) {
        light.ApplySchemeMode();
        EXPECT_EQ(SchemeColor(s.n), s.light) << s.n;
        dark.ApplySchemeMode();
        EXPECT_EQ(SchemeColor(s.n), s.dark) << s.n;
    }
}

TEST_F(ColorScheme, SystemColoursAreReadOnceWhenTheTableIsFilled) {
    sys::SetSysColorSource([](int i) { return i == sys::COLOR_BTNFACE ? sys::RGB(1, 2, 3) : sys::GetClassicSysColor(i); });
    CTolvexTheme light("Light", 0, 0);
    light.ApplySchemeMode();
    EXPECT_EQ(SchemeColor(283), sys::RGB(1, 2, 3));
    EXPECT_EQ(SchemeColor(284), sys::GetClassicSysColor(sys::COLOR_WINDOWTEXT));
    sys::SetSysColorSource([](int) { return sys::RGB(9, 9, 9); });
    light.ApplySchemeMode();
    EXPECT_EQ(SchemeColor(283), sys::RGB(1, 2, 3));
    CTolvexTheme dark("Dark", 1, 0);
    dark.ApplySchemeMode();
    EXPECT_EQ(SchemeColor(283), sys::RGB(0x69, 0x69, 0x69));
}

}  // namespace
