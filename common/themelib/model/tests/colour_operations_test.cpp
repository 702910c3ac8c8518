// The colour arithmetic of the theme defaults, checked on the values the
// defaults rely on (near-black lightening, the stop at white, truncation).
#include <gtest/gtest.h>

#include "common/themelib/model/colour_operations.h"

namespace {

constexpr sys::COLORREF Rgb(unsigned rrggbb) {
    return sys::RGB(static_cast<sys::BYTE>(rrggbb >> 16), static_cast<sys::BYTE>(rrggbb >> 8),
                    static_cast<sys::BYTE>(rrggbb));
}

struct HslCase {
    const char* what;
    enum { Darken, Lighten, Lightness, Scale, Blend } op;
    unsigned a, b;  // colours as #RRGGBB
    double amount;
    bool keepSaturation;
    unsigned expected;
};

TEST(ColourOperations, TableOfCases) {
    const HslCase cases[] = {
        {"black lightened by 0.1 is the fixed grey", HslCase::Lighten, 0x000000, 0, 0.1, false, 0x323232},
        {"near-black lightened becomes ratio x 255", HslCase::Lighten, 0x010101, 0, 0.1, false, 0x1A1A1A},
        {"black by 0.2", HslCase::Lighten, 0x000000, 0, 0.2, false, 0x333333},
        {"black by 0.3 rounds halves up", HslCase::Lighten, 0x000000, 0, 0.3, false, 0x4D4D4D},
        {"lightening stops at white", HslCase::Lighten, 0xD5D5D5, 0, 0.2, false, 0xFFFFFF},
        {"just below white", HslCase::Lighten, 0xD4D4D4, 0, 0.2, false, 0xFEFEFE},
        {"a hue is kept", HslCase::Lighten, 0x648FB4, 0, 0.4, false, 0xA7C6E0},
        {"dark grey lightened", HslCase::Lighten, 0x2D2D2D, 0, 0.55, false, 0x454545},
        {"red darkened halves lightness and saturation", HslCase::Darken, 0xFF0000, 0, 0.5, false, 0x5F1F1F},
        {"red darkened keeping saturation", HslCase::Darken, 0xFF0000, 0, 0.5, true, 0x7F0000},
        {"ratio above 1 gives black", HslCase::Darken, 0x808080, 0, 1.5, false, 0x000000},
        {"grey darkened", HslCase::Darken, 0xCDCDCD, 0, 0.3, false, 0x8F8F8F},
        {"lightness of a grey truncates", HslCase::Lightness, 0x808080, 0, 0.5, false, 0x7F7F7F},
        {"lightness of a colour", HslCase::Lightness, 0x8CC8FC, 0, 0.4, false, 0x056CC6},
        {"scaling caps at 255", HslCase::Scale, 0xFFFFFF, 0, 140, false, 0xFFFFFF},
        {"scaling up", HslCase::Scale, 0x648FB4, 0, 140, false, 0x8CC8FC},
        {"scaling down drops the remainder", HslCase::Scale, 0x648FB4, 0, 75, false, 0x4B6B87},
        {"a quarter of white over black", HslCase::Blend, 0xFFFFFF, 0x000000, 0.25, false, 0x3F3F3F},
        {"t = 1 is a", HslCase::Blend, 0x123456, 0xABCDEF, 1.0, false, 0x123456},
        {"t = 0 is b", HslCase::Blend, 0x123456, 0xABCDEF, 0.0, false, 0xABCDEF},
        {"0.9 against black", HslCase::Blend, 0x648FB4, 0x000000, 0.9, false, 0x5A80A2},
        {"half against #555555", HslCase::Blend, 0xCDCDCD, 0x555555, 0.5, false, 0x919191},
    };
    for (const HslCase& c : cases) {
        sys::COLORREF got = 0;
        switch (c.op) {
            case HslCase::Darken: got = DarkenColorHsl(Rgb(c.a), c.amount, c.keepSaturation); break;
            case HslCase::Lighten: got = LightenColorHsl(Rgb(c.a), c.amount, c.keepSaturation); break;
            case HslCase::Lightness: got = SetColorLightnessHsl(Rgb(c.a), c.amount); break;
            case HslCase::Scale: got = ScaleColorPercent(Rgb(c.a), static_cast<int>(c.amount)); break;
            case HslCase::Blend: got = InterpolateColor(Rgb(c.a), Rgb(c.b), c.amount); break;
        }
        EXPECT_EQ(got, Rgb(c.expected)) << c.what;
    }
}

TEST(ColourOperations, HslRoundTripKeepsPrimaryAndGreyColours) {
    for (unsigned c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u}) {
        EXPECT_EQ(Theme::HslToRgb(Theme::RgbToHsl(Rgb(c))), Rgb(c)) << std::hex << c;
    }
    const Theme::Hsl red = Theme::RgbToHsl(Rgb(0xFF0000));
    EXPECT_DOUBLE_EQ(red.h, 0.0);
    EXPECT_DOUBLE_EQ(red.s, 1.0);
    EXPECT_DOUBLE_EQ(red.l, 0.5);
    EXPECT_NEAR(Theme::RgbToHsl(Rgb(0x0000FF)).h, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(Theme::RgbToHsl(Rgb(0xFF00FF)).h, 5.0 / 6.0, 1e-12);  // a negative hue wraps
}

}  // namespace
