#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/color/color_cast.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/tests/test_images.h"

using ft::Rgb;
using ft::Row24;

TEST(ChannelMixer, WeightsBrightnessAndDepths) {
    const CDIBPtr src = Row24({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}});
    struct Case {
        int red, green, blue, brightness;
        std::vector<unsigned> grey;
    };
    const Case cases[] = {
        {30, 59, 11, 0, {77, 150, 28, 255, 0}},      // 76.5 + 0.5 truncated
        {80, 80, 80, 0, {204, 204, 204, 255, 0}},    // a sum above 100 saturates
        {-50, 0, 0, 0, {0, 0, 0, 0, 0}},             // below 0 clamps
        {30, 59, 11, 100, {177, 250, 128, 255, 100}},  // offset after rounding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        CChannelMixerParams p;
        p.Red = c.red, p.Green = c.green, p.Blue = c.blue, p.Brightness = c.brightness;
        CChannelMixer f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        for (int x = 0; x < 5; ++x) EXPECT_EQ(ft::RgbAt(out, x), (Rgb{c.grey[x], c.grey[x], c.grey[x]})) << x;
    }
    // 32-bit and 64-bit keep alpha; 64-bit brightness is in 256ths.
    CChannelMixerParams p;
    p.Brightness = 100;
    CChannelMixer f;
    CDIBPtr out32 = f.Apply(ft::Make(1, 1, 32, [](int, int, int c) { return c == 3 ? 10u : 0u; }), p);
    EXPECT_EQ(ft::Get(out32, 0, 0, 0), 100u);
    EXPECT_EQ(ft::Get(out32, 0, 0, 3), 10u);
    CDIBPtr out64 = f.Apply(ft::Make(1, 1, 64, [](int, int, int c) { return c == 3 ? 1234u : 0u; }), p);
    EXPECT_EQ(ft::Get(out64, 0, 0, 2), 25600u);
    EXPECT_EQ(ft::Get(out64, 0, 0, 3), 1234u);
    p.Init();
    EXPECT_EQ(p.Brightness, 0);
    EXPECT_EQ(p.Green, 59);
    // Cancel: no image at all.
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &stop;
    EXPECT_TRUE(f.Apply(ft::MakeConst(4, 40, 24, 50), p).IsEmpty());
}

TEST(ChannelMixer, WideRowsFollowTheFormula) {
    // Rows long enough for the eight-pixel path, each pixel checked against
    // the formula: trunc(wr R + wb B + wg G + 0.5) + brightness, clamped.
    std::mt19937 rng(21);
    for (int bpp : {24, 32}) {
        for (int trial = 0; trial < 4; ++trial) {
            const int red = static_cast<int>(rng() % 161) - 30, green = static_cast<int>(rng() % 161) - 30;
            const int blue = static_cast<int>(rng() % 161) - 30, brightness = static_cast<int>(rng() % 101) - 50;
            CDIBPtr src = ft::Make(37 + trial, 3, bpp, [&](int, int, int) { return static_cast<unsigned>(rng() & 255); });
            CChannelMixerParams p;
            p.Red = red, p.Green = green, p.Blue = blue, p.Brightness = brightness;
            CChannelMixer f;
            CDIBPtr out = f.Apply(src, p);
            ASSERT_FALSE(out.IsEmpty());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < src->GetWidth(); ++x) {
                    double s = red * 0.01 * ft::Get(src, x, y, 2) + blue * 0.01 * ft::Get(src, x, y, 0);
                    s = s + green * 0.01 * ft::Get(src, x, y, 1);
                    const unsigned want = static_cast<unsigned>(
                        std::clamp(static_cast<long long>(static_cast<int>(s + 0.5)) + brightness, 0LL, 255LL));
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(out, x, y, c), want) << bpp << " " << x << "," << y;
                    if (bpp == 32) {
                        ASSERT_EQ(ft::Get(out, x, y, 3), ft::Get(src, x, y, 3));
                    }
                }
        }
    }
}

TEST(ColorCast, PickedColourBecomesNeutral) {
    const CDIBPtr src = Row24({{200, 100, 100}, {0, 40, 90}, {17, 99, 230}});
    struct Case {
        const char* name;
        Rgb colour;  // red, green, blue
        int strength;
        std::vector<Rgb> want;
    };
    const Case cases[] = {
        {"white is neutral already", {255, 255, 255}, 100, {{200, 100, 100}, {0, 40, 90}, {17, 99, 230}}},
        {"a grey is neutral already", {90, 90, 90}, 100, {{200, 100, 100}, {0, 40, 90}, {17, 99, 230}}},
        {"strength 0", {200, 100, 100}, 0, {{200, 100, 100}, {0, 40, 90}, {17, 99, 230}}},
        // Y = 129: the picked colour becomes its own luminance grey.
        {"full strength", {200, 100, 100}, 100, {{129, 129, 129}, {0, 51, 116}, {10, 127, 255}}},
        {"half strength", {200, 100, 100}, 50, {{156, 112, 112}, {0, 45, 101}, {13, 111, 255}}},
        // A picked red of 0 at full strength: divisor 0, so red 0 stays 0 and
        // any other red tops out; Y = 89, green and blue are divided by 128 / 89.
        {"zero channel", {0, 128, 128}, 100, {{255, 69, 69}, {0, 27, 62}, {255, 68, 159}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CColorCastParams p;
        p.Color[0] = static_cast<std::uint8_t>(c.colour[2]);
        p.Color[1] = static_cast<std::uint8_t>(c.colour[1]);
        p.Color[2] = static_cast<std::uint8_t>(c.colour[0]);
        p.Strength = c.strength;
        CColorCast f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        for (std::size_t x = 0; x < c.want.size(); ++x) EXPECT_EQ(ft::RgbAt(out, static_cast<int>(x)), c.want[x]) << x;
    }
    // 16-bit tables and alpha kept.
    CColorCastParams p;
    p.Color[0] = 0, p.Color[1] = 128, p.Color[2] = 128;  // blue 0
    CColorCast f;
    CDIBPtr out = f.Apply(ft::Make(2, 1, 64, [](int x, int, int c) { return c == 3 ? 777u : (x ? 1000u : 0u); }), p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 1, 0, 2), 65535u);  // blue, 16-bit
    EXPECT_EQ(ft::Get(out, 0, 0, 2), 0u);
    EXPECT_EQ(ft::Get(out, 1, 0, 3), 777u);
}

TEST(Saturation, MatrixMixWithGrey) {
    const CDIBPtr src = Row24({{200, 100, 50}, {0, 0, 0}, {255, 255, 255}});
    struct Case {
        int saturation;
        std::vector<Rgb> want;
    };
    const Case cases[] = {
        {-100, {{126, 126, 126}, {0, 0, 0}, {255, 255, 255}}},
        {50, {{237, 87, 12}, {0, 0, 0}, {255, 255, 255}}},
        {0, {{200, 100, 50}, {0, 0, 0}, {255, 255, 255}}},
        {2147483647, {{255, 0, 0}, {0, 0, 0}, {255, 255, 255}}},  // huge: no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saturation);
        CSaturationParams p;
        p.Saturation = c.saturation;
        CSaturation f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        for (std::size_t x = 0; x < c.want.size(); ++x) EXPECT_EQ(ft::RgbAt(out, static_cast<int>(x)), c.want[x]) << x;
    }
    // A 32-bit picture is converted and keeps its alpha.
    CSaturationParams p;
    p.Saturation = -100;
    CSaturation f;
    CDIBPtr out = f.Apply(ft::Make(1, 1, 32, [](int, int, int c) { const unsigned v[4] = {50, 100, 200, 33}; return v[c]; }), p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out, 0, 0, 0), 126u);
    EXPECT_EQ(ft::Get(out, 0, 0, 3), 33u);
}

TEST(Colorize, TableAndLevels) {
    struct Case {
        int hue, sat;
        std::vector<std::pair<int, Rgb>> levels;
    };
    const Case cases[] = {
        {8, 24, {{0, {0, 0, 0}}, {64, {79, 63, 48}}, {128, {158, 126, 97}}, {200, {213, 199, 186}}, {255, {254, 254, 254}}}},
        {50, 0, {{200, {199, 199, 199}}, {255, {254, 254, 254}}}},
        {-100, 80, {{200, {199, 199, 199}}}},
        {33, 300, {{128, {0, 255, 0}}}},  // saturation beyond 100 percent is limited
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        const CColorize::Table t = CColorize::BuildTable(c.hue, c.sat);
        for (auto [level, rgb] : c.levels)
            EXPECT_EQ((Rgb{t[level][2], t[level][1], t[level][0]}), rgb) << level;
    }
    // Grey levels of 24-bit pixels and of 8-bit grey; always 24-bit out.
    CColorizeParams p;
    p.SatPer = 0;
    CColorize f;
    CDIBPtr out = f.Apply(Row24({{10, 20, 200}}), p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::RgbAt(out, 0), (Rgb{38, 38, 38}));  // (587 x 20 + 299 x 10 + 114 x 200 + 500) / 1000
    CDIBPtr grey = f.Apply(ft::MakeConst(2, 2, 8, 200), p);
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(grey->GetBitCount(), 24);
    EXPECT_EQ(ft::RgbAt(grey, 1), (Rgb{199, 199, 199}));
}

TEST(Negative, SamplesOrColourTables) {
    CNegative f;
    CNegativeParams p;
    // 64-bit: colours inverted, alpha kept; twice gives the source back.
    CDIBPtr deep = ft::Make(1, 1, 64, [](int, int, int c) { const unsigned v[4] = {0, 1000, 65535, 4000}; return v[c]; });
    CDIBPtr once = f.Apply(deep, p);
    ASSERT_FALSE(once.IsEmpty());
    EXPECT_EQ(ft::Get(once, 0, 0, 0), 65535u);
    EXPECT_EQ(ft::Get(once, 0, 0, 1), 64535u);
    EXPECT_EQ(ft::Get(once, 0, 0, 2), 0u);
    EXPECT_EQ(ft::Get(once, 0, 0, 3), 4000u);
    EXPECT_TRUE(ft::SamePixels(f.Apply(once, p), deep));
    // 8-bit grey: the indices, with the grey table kept.
    CDIBPtr grey = f.Apply(ft::Make(2, 1, 8, [](int x, int, int) { return x ? 200u : 0u; }), p);
    EXPECT_EQ(ft::Get(grey, 0, 0), 255u);
    EXPECT_EQ(ft::Get(grey, 1, 0), 55u);
    EXPECT_EQ(grey->GetPalette()[7].rgbRed, 7);
    // 8-bit colour table and 1-bit black and white: the table is inverted,
    // the indices stay.
    RGBQUAD pal8[2] = {{10, 20, 30, 5}, {200, 100, 0, 6}};
    CDIBPtr indexed = GetDIBFactory()->GetDIB(2, 1, 8, 2, pal8);
    indexed->GetScanLine(0)[0] = 1;
    CDIBPtr inv8 = f.Apply(indexed, p);
    ASSERT_FALSE(inv8.IsEmpty());
    EXPECT_EQ(inv8->GetScanLine(0)[0], 1);
    EXPECT_EQ(inv8->GetPalette()[1].rgbBlue, 55);
    EXPECT_EQ(inv8->GetPalette()[1].rgbRed, 255);
    EXPECT_EQ(inv8->GetPalette()[1].rgbReserved, 6);
    CDIBPtr bits = GetDIBFactory()->GetDIB(8, 1, 1, 0, nullptr);
    bits->GetScanLine(0)[0] = 0b10100000;
    CDIBPtr invBits = f.Apply(bits, p);
    ASSERT_FALSE(invBits.IsEmpty());
    EXPECT_EQ(invBits->GetScanLine(0)[0], 0b10100000);
    EXPECT_EQ(invBits->GetPalette()[0].rgbGreen, 255);
    EXPECT_EQ(invBits->GetPalette()[1].rgbGreen, 0);
    // 16-bit grey is refused when it may not be converted.
    p.ConversionAllowed = 0;
    EXPECT_TRUE(f.Apply(ft::MakeConst(2, 2, 16, 5), p).IsEmpty());
}
