#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/levels.h"

namespace {

// A grey ramp: pixel x has level x on every channel (24-bit: 256 x 1).
CDIBPtr Ramp(int bpp) {
    const bool wide = bpp == 64 || bpp == 16;
    return ft::Make(256, 1, bpp, [&](int x, int, int c) {
        if (bpp == 32 && c == 3) return 77u;
        if (bpp == 64 && c == 3) return 4000u;
        return wide ? static_cast<unsigned>(x) * 257u : static_cast<unsigned>(x);
    });
}

CDIBPtr Blank(const CDIBPtr& like) {
    return GetDIBFactory()->GetDIB(like->GetWidth(), like->GetHeight(), like->GetBitCount(), 0, nullptr, nullptr,
                                   like->GetPixelFormat() == kDIB_Gray16);
}

CDIBPtr Tone(const CDIBPtr& src, const LevelsSettings& s, int clip = 0) {
    CDIBPtr out = Blank(src);
    if (!ApplyToneLevels(src, out, s, nullptr, nullptr, clip)) return {};
    return out;
}

LevelsSettings With(void (*set)(LevelsSettings&)) {
    LevelsSettings s;
    set(s);
    return s;
}

}  // namespace

TEST(ToneLevels, CurveOfEachSettingOnEightBitRamp) {
    struct Case {
        const char* name;
        LevelsSettings settings;
        std::vector<std::pair<int, unsigned>> levels;  // input -> output
    };
    const Case cases[] = {
        {"defaults are the identity", LevelsSettings{}, {{0, 0}, {64, 64}, {200, 200}, {255, 255}}},
        {"black 50 white 200", With([](LevelsSettings& s) { s.BlackPoint = 50, s.WhitePoint = 200; }),
         {{0, 0}, {50, 0}, {51, 2}, {125, 128}, {199, 253}, {200, 255}, {255, 255}}},
        {"contrast 50 is the sine curve", With([](LevelsSettings& s) { s.Contrast = 50; }),
         {{0, 0}, {64, 38}, {128, 128}, {255, 255}}},
        {"brightness 10", With([](LevelsSettings& s) { s.Brightness = 10; }), {{0, 26}, {240, 255}}},
        {"gamma 2", With([](LevelsSettings& s) { s.Gamma = 2.0; }), {{64, 128}}},
        {"exposure one stop", With([](LevelsSettings& s) { s.Exposure = 1.0; }), {{0, 0}, {128, 185}, {255, 255}}},
        {"fill light darkens", With([](LevelsSettings& s) { s.FillLight = -1.0; }), {{64, 50}, {128, 101}}},
        // Negative levels are 0 before the power: gamma 0.5 must not turn
        // the levels brightness pushed below 0 back up.
        {"negative levels stay black", With([](LevelsSettings& s) { s.Brightness = -50, s.Gamma = 0.5; }),
         {{0, 0}, {10, 0}, {100, 0}, {200, 21}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr out = Tone(Ramp(24), c.settings);
        ASSERT_FALSE(out.IsEmpty());
        for (auto [in, want] : c.levels)
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(ft::Get(out, in, 0, ch), want) << "input " << in;
    }
}

TEST(ToneLevels, FillLightResaturatesColourPixels) {
    // Fill light 1: the table lifts 64 to 150 and 200/100/50 to 236/183/133;
    // saturation factor 1.4 with weights -8, -62, -31 then gives these.
    CDIBPtr src = ft::Make(2, 1, 24, [](int x, int, int c) {
        const unsigned px[2][3] = {{64, 64, 64}, {50, 100, 200}};  // blue, green, red
        return px[x][c];
    });
    CDIBPtr out = Tone(src, With([](LevelsSettings& s) { s.FillLight = 1.0; }));
    ASSERT_FALSE(out.IsEmpty());
    const unsigned want[2][3] = {{151, 151, 151}, {109, 179, 253}};
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out, x, 0, c), want[x][c]) << x << "," << c;

    // The same at 16 bits per channel (alpha kept).
    CDIBPtr deep = ft::Make(2, 1, 64, [](int x, int, int c) {
        const unsigned px[2][4] = {{64, 64, 64, 9}, {200, 100, 50, 9}};  // red, green, blue, alpha
        return c == 3 ? 1234u : px[x][c] * 257u;
    });
    LevelsSettings s16;
    s16.WhitePoint = 65535;
    s16.FillLight = 1.0;
    CDIBPtr out16 = Tone(deep, s16);
    ASSERT_FALSE(out16.IsEmpty());
    const unsigned want16[2][3] = {{38851, 38851, 38851}, {65048, 45913, 28254}};
    for (int x = 0; x < 2; ++x) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out16, x, 0, c), want16[x][c]) << x << "," << c;
        EXPECT_EQ(ft::Get(out16, x, 0, 3), 1234u);
    }
}

TEST(ToneLevels, DepthsAndFormats) {
    LevelsSettings s;
    s.BlackPoint = 50;
    s.WhitePoint = 200;
    // 32-bit keeps alpha; 8-bit grey maps its indices.
    for (int bpp : {8, 32}) {
        SCOPED_TRACE(bpp);
        CDIBPtr out = Tone(Ramp(bpp), s);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 125, 0, 0), 128u);
        EXPECT_EQ(ft::Get(out, 40, 0, 0), 0u);
        if (bpp == 32) {
            EXPECT_EQ(ft::Get(out, 125, 0, 3), 77u);
        }
    }
    // 16-bit grey and 64-bit with 16-bit points and 65,536-entry tables.
    LevelsSettings deep;
    deep.BlackPoint = 12850;
    deep.WhitePoint = 51400;
    for (int bpp : {16, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr src = ft::Make(3, 1, bpp, [](int x, int, int c) {
            const unsigned v[3] = {12850, 12851, 32125};
            return c == 3 ? 4000u : v[x];
        });
        CDIBPtr out = Tone(src, deep);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 0, 0, 0), 0u);
        EXPECT_EQ(ft::Get(out, 1, 0, 0), 2u);
        EXPECT_EQ(ft::Get(out, 2, 0, 0), 32768u);
        if (bpp == 64) {
            EXPECT_EQ(ft::Get(out, 2, 0, 3), 4000u);
        }
    }
    // An 8-bit colour-palette image maps each entry's green and the result
    // takes a grey table.
    RGBQUAD pal[2] = {{10, 100, 200, 0}, {0, 30, 0, 0}};
    CDIBPtr indexed = GetDIBFactory()->GetDIB(2, 1, 8, 2, pal);
    indexed->GetScanLine(0)[0] = 0;
    indexed->GetScanLine(0)[1] = 1;
    CDIBPtr out = GetDIBFactory()->GetDIB(2, 1, 8, 2, pal);
    LevelsSettings g;
    g.Gamma = 2.0;
    ASSERT_EQ(ApplyToneLevels(indexed, out, g, nullptr, nullptr, 0), 1);
    EXPECT_EQ(out->GetScanLine(0)[0], 160);  // sqrt(100 / 255) x 255 = 159.7
    EXPECT_EQ(out->GetScanLine(0)[1], 87);   // sqrt(30 / 255) x 255 = 87.5
    EXPECT_EQ(out->GetPalette()[1].rgbRed, 1);
    EXPECT_EQ(out->GetPixelFormat(), kDIB_Gray8);
}

TEST(ToneLevels, ClippingDisplay) {
    // 250 pushed to 255 turns pure red; 255 that stays 255 is not flagged;
    // 60 pushed to 0 turns pure green.
    CDIBPtr src = ft::Make(3, 1, 24, [](int x, int, int c) {
        const unsigned px[3][3] = {{10, 10, 250}, {255, 255, 255}, {100, 60, 100}};  // blue, green, red
        return px[x][c];
    });
    LevelsSettings s;
    s.BlackPoint = 70;
    s.WhitePoint = 240;
    CDIBPtr out = Tone(src, s, 1);
    ASSERT_FALSE(out.IsEmpty());
    const unsigned want[3][3] = {{0, 0, 255}, {255, 255, 255}, {0, 255, 0}};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out, x, 0, c), want[x][c]) << x << "," << c;
}

TEST(ToneLevels, RefusalsAndCancel) {
    CDIBPtr src = Ramp(24);
    CDIBPtr out = Blank(src);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LevelsSettings bad[] = {
        With([](LevelsSettings& s) { s.BlackPoint = 100, s.WhitePoint = 100; }),
        With([](LevelsSettings& s) { s.Gamma = 0.0; }),
        With([](LevelsSettings& s) { s.Exposure = std::numeric_limits<double>::infinity(); }),
    };
    for (const auto& s : bad) EXPECT_EQ(ApplyToneLevels(src, out, s, nullptr, nullptr, 0), 0);
    LevelsSettings n;
    n.FillLight = nan;
    EXPECT_EQ(ApplyToneLevels(src, out, n, nullptr, nullptr, 0), 0);
    // Other formats and mismatched destinations.
    EXPECT_EQ(ApplyToneLevels(src, ft::MakeConst(256, 1, 32, 0), LevelsSettings{}, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ApplyToneLevels(src, ft::MakeConst(255, 1, 24, 0), LevelsSettings{}, nullptr, nullptr, 0), 0);
    // Huge settings stay within the range.
    LevelsSettings huge;
    huge.FillLight = 1e12;
    huge.Exposure = 1e6;
    huge.Brightness = 2147483647;
    huge.Contrast = -2147483647;
    EXPECT_EQ(ApplyToneLevels(src, out, huge, nullptr, nullptr, 1), 1);

    // Progress is (percent, 100) and a 0 answer stops with 0.
    CDIBPtr tall = ft::MakeConst(4, 200, 24, 90);
    CDIBPtr tallOut = Blank(tall);
    ft::ProgressLog log;
    ASSERT_EQ(ApplyToneLevels(tall, tallOut, LevelsSettings{}, &ft::ProgressLog::Callback, &log, 0), 1);
    ASSERT_FALSE(log.positions.empty());
    for (std::size_t i = 1; i < log.positions.size(); ++i) EXPECT_GT(log.positions[i], log.positions[i - 1]);
    EXPECT_LE(log.positions.back(), 100);
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    EXPECT_EQ(ApplyToneLevels(tall, tallOut, LevelsSettings{}, &ft::ProgressLog::Callback, &stop, 0), 0);
}

TEST(ChannelLevels, TablesPerChannelAndClipping) {
    CDIBPtr src = ft::Make(5, 1, 24, [](int x, int, int) {
        const unsigned v[5] = {10, 20, 120, 220, 230};
        return v[x];
    });
    LevelsSettings r, g, b;
    r.BlackPoint = 20, r.WhitePoint = 220;
    g.Gamma = 2.0;
    b.WhitePoint = 200, b.Gamma = 0.5;
    CDIBPtr out = Blank(src);
    ASSERT_EQ(ApplyChannelLevels(src, out, r, g, b, nullptr, nullptr, 0), 1);
    const unsigned red[5] = {0, 0, 128, 255, 255};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ft::Get(out, x, 0, 2), red[x]) << x;
    EXPECT_EQ(ft::Get(out, 2, 0, 0), 92u);  // blue: (120 / 200)^2 x 255 = 91.8
    // Clipping tests the input against each channel's own points: 230 is
    // above red's white point (red), 10 below red's black point (green).
    ASSERT_EQ(ApplyChannelLevels(src, out, r, g, b, nullptr, nullptr, 1), 1);
    EXPECT_EQ(ft::Get(out, 4, 0, 2), 255u);
    EXPECT_EQ(ft::Get(out, 4, 0, 1), 0u);
    EXPECT_EQ(ft::Get(out, 0, 0, 1), 255u);
    EXPECT_EQ(ft::Get(out, 0, 0, 2), 0u);
    // 64-bit keeps alpha; a record with black >= white is refused.
    CDIBPtr deep = ft::Make(1, 1, 64, [](int, int, int c) { return c == 3 ? 99u : 30000u; });
    CDIBPtr deepOut = Blank(deep);
    LevelsSettings full;
    full.WhitePoint = 60000;
    ASSERT_EQ(ApplyChannelLevels(deep, deepOut, full, full, full, nullptr, nullptr, 0), 1);
    EXPECT_EQ(ft::Get(deepOut, 0, 0, 0), 32768u);
    EXPECT_EQ(ft::Get(deepOut, 0, 0, 3), 99u);
    LevelsSettings inverted;
    inverted.BlackPoint = 200, inverted.WhitePoint = 100;
    EXPECT_EQ(ApplyChannelLevels(src, out, r, inverted, b, nullptr, nullptr, 0), 0);
}

TEST(LevelsSearches, AutomaticPoints) {
    // Levels 10 .. 240 with thresholds of 0: points 11 and 239.
    CDIBPtr span = ft::Make(231, 1, 24, [](int x, int, int) { return static_cast<unsigned>(10 + x); });
    int black = -5, white = -5;
    ASSERT_EQ(FindAutoLevels(span, &black, &white, 0.0, 0.0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 11);
    EXPECT_EQ(white, 239);
    // 1 percent of 231 pixels (threshold 2): the third level from each end.
    ASSERT_EQ(FindAutoLevels(span, &black, &white, 1.0, 1.0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 13);
    EXPECT_EQ(white, 237);

    // 16-bit grey: counted by high bytes, answered in 16-bit levels, the
    // white point above the black point even for one level.
    CDIBPtr flat16 = ft::MakeConst(4, 4, 16, 0x4080);
    ASSERT_EQ(FindAutoLevels(flat16, &black, &white, 0.0, 0.0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 0x41 * 256);
    EXPECT_EQ(white, 0x41 * 256 + 1);
    EXPECT_EQ(FindAutoLevels(ft::MakeConst(2, 2, 64, 1), &black, &white, 0, 0, nullptr, nullptr), 0);

    // From a histogram counted beforehand; per channel with the white point
    // kept one above the black point on a single colour.
    CDIBPtr single = ft::Make(3, 3, 24, [](int, int, int c) { return 40u + 50u * c; });  // blue 40, green 90, red 140
    CHistogramData hist;
    ASSERT_EQ(hist.Compute(single), 1);
    ASSERT_EQ(FindAutoLevelsFromHistogram(single, &black, &white, hist, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 100);  // luminance (306 x 140 + 601 x 90 + 117 x 40) >> 10 = 99
    EXPECT_EQ(white, 98);
    int rb, rw, gb, gw, bb, bw;
    ASSERT_EQ(FindAutoChannelLevelsFromHistogram(&single->GetInfo()->bmiHeader, &rb, &rw, &gb, &gw, &bb, &bw, hist, 0,
                                                 0, nullptr, nullptr),
              1);
    EXPECT_EQ(rb, 141);
    EXPECT_EQ(rw, 142);
    EXPECT_EQ(gb, 91);
    EXPECT_EQ(gw, 92);
    EXPECT_EQ(bb, 41);
    EXPECT_EQ(bw, 42);
    ASSERT_EQ(FindAutoChannelLevels(single, &rb, &rw, &gb, &gw, &bb, &bw, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(rb, 141);
    EXPECT_EQ(rw, 139);  // no limit without the histogram form

    // Every search calls (0, 1) before searching; a cancelled count fails.
    ft::ProgressLog log;
    ASSERT_EQ(FindAutoLevels(span, &black, &white, 0, 0, &ft::ProgressLog::Callback, &log), 1);
    EXPECT_EQ(log.positions.back(), 0);
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    EXPECT_EQ(FindAutoLevels(span, &black, &white, 0, 0, &ft::ProgressLog::Callback, &stop), 0);
}

TEST(LevelsSearches, DarkAndLightColours) {
    // 100 pixels: 2 black-ish (sum 30), 96 mid, 2 white-ish.
    CDIBPtr img = ft::Make(10, 10, 24, [](int x, int y, int c) {
        const int i = y * 10 + x;
        if (i < 2) return c == 2 ? 20u : 5u;       // red 20, green 5, blue 5
        if (i >= 98) return c == 0 ? 240u : 250u;  // blue 240
        return 128u;
    });
    int dr, lr, dg, lg, db, lb;
    ASSERT_EQ(FindDarkAndLightColors(img, &dr, &lr, &dg, &lg, &db, &lb, 0.0, 0.0), 1);
    EXPECT_EQ(dr, 20);
    EXPECT_EQ(dg, 5);
    EXPECT_EQ(lr, 250);
    EXPECT_EQ(lb, 240);
    // 2 percent: the dark colour is the first bin with 2 darker pixels below it.
    ASSERT_EQ(FindDarkAndLightColors(img, &dr, &lr, &dg, &lg, &db, &lb, 2.0, 2.0), 1);
    EXPECT_EQ(dr, 128);
    EXPECT_EQ(lr, 128);
    EXPECT_EQ(FindDarkAndLightColors(img, &dr, &lr, &dg, &lg, &db, &lb, 100.0, 0.0), 0);
    // The bare-header form over the same pixels; 64-bit answers 16-bit means.
    CDIBPtr flat = MakeContiguousDIB(img);
    ASSERT_EQ(FindDarkAndLightColors(&flat->GetInfo()->bmiHeader, flat->GetBits(), &dr, &lr, &dg, &lg, &db, &lb, 0, 0),
              1);
    EXPECT_EQ(dr, 20);
    CDIBPtr deep = ft::Make(2, 1, 64, [](int x, int, int c) { return c == 3 ? 0u : (x ? 60000u : 1000u + c); });
    ASSERT_EQ(FindDarkAndLightColors(deep, &dr, &lr, &dg, &lg, &db, &lb, 0, 0), 1);
    EXPECT_EQ(dr, 1000);
    EXPECT_EQ(db, 1002);
    EXPECT_EQ(lg, 60000);
}

TEST(LevelsSearches, AutoExposureAndCurve) {
    // Level 128 with one percent at 129: more than 0.1 percent lies above
    // bin 128, so the search ends there -> log2(1 / 0.2140) = 2.224 stops.
    CDIBPtr img = ft::Make(100, 100, 24, [](int, int y, int) { return y == 0 ? 129u : 128u; });
    double exposure = 0;
    int contrast = 7;
    ASSERT_EQ(ComputeAutoExposure(img, &exposure, &contrast, 0.1, nullptr, nullptr), 1);
    EXPECT_NEAR(exposure, 2.2240, 1e-4);
    EXPECT_EQ(contrast, 0);
    // A black picture has no level to lift: 0, outputs unchanged.
    exposure = -1;
    EXPECT_EQ(ComputeAutoExposure(ft::MakeConst(10, 10, 24, 0), &exposure, &contrast, 0.1, nullptr, nullptr), 0);
    EXPECT_EQ(exposure, -1);

    EXPECT_DOUBLE_EQ(ApplyExposureCurve(0.0, 2.0), 0.0);
    EXPECT_NEAR(ApplyExposureCurve(0.37, 1.0), 0.37, 1e-12);
    EXPECT_NEAR(ApplyExposureCurve(0.5, 2.0), 0.7222564266, 1e-9);
}

TEST(LevelsSearches, ApplyLevelsToDIBCopies) {
    LevelsSettings s;
    s.BlackPoint = 50;
    s.WhitePoint = 200;
    CDIBPtr src = Ramp(24);
    CDIBPtr out = ApplyLevelsToDIB(src, s, nullptr, nullptr);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 125, 0, 1), 128u);
    EXPECT_EQ(ft::Get(src, 125, 0, 1), 125u);
    EXPECT_TRUE(ApplyLevelsToDIB(ft::MakeConst(2, 2, 24, 0), With([](LevelsSettings& t) { t.WhitePoint = 0; }), nullptr,
                                 nullptr)
                    .IsEmpty());
}
