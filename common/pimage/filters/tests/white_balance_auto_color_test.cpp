// White balance by temperature and tint with its estimates, and auto colour,
// on small generated pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/pimage/color/color_temperature.h"
#include "common/pimage/filters/color/auto_color.h"
#include "common/pimage/filters/color/white_balance.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Balance(const CDIBPtr& src, float temp, float tint, float strength = 1.0f) {
    CWhiteBalanceTintTemp f;
    CWhiteBalanceTintTempParams p;
    p.Temp = temp, p.Tint = tint, p.Strength = strength;
    return f.Apply(src, p);
}

// A picture lit by the light of (temp, tint): grey levels from dark to bright
// down the rows, each channel times that light's gain.
CDIBPtr CastPicture(float temp, float tint, int bpp) {
    float g[3];
    ComputeWhiteBalanceGains(temp, tint, &g[0], &g[1], &g[2]);
    const double full = bpp == 64 ? 65535.0 : 255.0;
    return ft::Make(12, 40, bpp, [&](int, int y, int c) {
        if (c == 3) return static_cast<unsigned>(full);
        const int rgb = bpp == 64 ? c : 2 - c;  // channel index as red, green, blue
        const double grey = (30 + 4.5 * y) / 255.0 * full;
        return static_cast<unsigned>(std::clamp(grey * g[rgb], 0.0, full));
    });
}

unsigned Spread(const CDIBPtr& img, int x, int y) {
    const unsigned a = ft::Get(img, x, y, 0), b = ft::Get(img, x, y, 1), c = ft::Get(img, x, y, 2);
    return std::max({a, b, c}) - std::min({a, b, c});
}

TEST(WhiteBalance, NeutralSettingsStrengthZeroAndWhite) {
    const CDIBPtr src = ft::Make(8, 3, 32, [](int x, int y, int c) { return c == 3 ? 200u : static_cast<unsigned>((x * 31 + y * 17 + c * 40) % 255); });
    EXPECT_TRUE(ft::SamePixels(Balance(src, 0, 0), src));
    EXPECT_TRUE(ft::SamePixels(Balance(src, 0.7f, -0.4f, 0.0f), src));
    EXPECT_TRUE(ft::SamePixels(Balance(src, 0.7f, -0.4f, std::nanf("")), src));  // NaN strength: none
    // White carries no weight whatever the light.
    for (int bpp : {32, 64}) {
        const unsigned full = bpp == 64 ? 65535 : 255;
        const CDIBPtr white = ft::MakeConst(2, 2, bpp, full);
        EXPECT_TRUE(ft::SamePixels(Balance(white, -0.9f, 0.5f), white)) << bpp;
    }
}

TEST(WhiteBalance, PixelsFollowTheGainsAndKeepAlpha) {
    float g[3];
    ComputeWhiteBalanceGains(-0.4f, 0.25f, &g[0], &g[1], &g[2]);
    const CDIBPtr src = ft::Make(1, 1, 32, [](int, int, int c) { return c == 3 ? 77u : 100u; });
    const CDIBPtr out = Balance(src, -0.4f, 0.25f);
    ASSERT_FALSE(out.IsEmpty());
    // Y = 100, weight 1 - 100^8 / 255^8.
    const float y2 = 100.0f * 100.0f, y4 = y2 * y2;
    const float w = 1.0f - y4 * y4 * 5.59343472240964e-20f;
    for (int rgb = 0; rgb < 3; ++rgb) {
        const float v = 100.0f + (100.0f / g[rgb] - 100.0f) * w;
        EXPECT_EQ(ft::Get(out, 0, 0, 2 - rgb), static_cast<unsigned>(v)) << rgb;
    }
    EXPECT_EQ(ft::Get(out, 0, 0, 3), 77u);
    const CDIBPtr wide = ft::Make(1, 1, 64, [](int, int, int c) { return c == 3 ? 4321u : 25700u; });
    const CDIBPtr wideOut = Balance(wide, -0.4f, 0.25f);
    ASSERT_FALSE(wideOut.IsEmpty());
    EXPECT_EQ(ft::Get(wideOut, 0, 0, 3), 4321u);
    EXPECT_GT(ft::Get(wideOut, 0, 0, 2), ft::Get(wideOut, 0, 0, 0));  // a warm light: red lowered more than blue
}

TEST(WhiteBalance, PickedGreyAndTheEstimateMakeTheCastNeutral) {
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr cast = CastPicture(-0.35f, 0.3f, bpp);
        const int row = 20;  // a middle grey
        ASSERT_GT(Spread(cast, 3, row), bpp == 64 ? 3000u : 12u);
        // Picking the grey patch.
        const double r = ft::Get(cast, 3, row, bpp == 64 ? 0 : 2), g = ft::Get(cast, 3, row, 1),
                     b = ft::Get(cast, 3, row, bpp == 64 ? 2 : 0);
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        float temp, tint;
        WhiteBalanceControlsForLight(static_cast<float>(r / y), static_cast<float>(g / y), static_cast<float>(b / y),
                                     &temp, &tint);
        EXPECT_NEAR(temp, -0.35f, 0.02f);
        EXPECT_NEAR(tint, 0.3f, 0.03f);
        const unsigned tolerance = bpp == 64 ? 600 : 3;
        EXPECT_LE(Spread(Balance(cast, temp, tint), 3, row), tolerance);
        // The automatic estimate from the bright near-grey pixels.
        float er, eg, eb;
        ASSERT_TRUE(EstimateWhiteBalanceColor(cast, &er, &eg, &eb));
        WhiteBalanceControlsForLight(er, eg, eb, &temp, &tint);
        EXPECT_LE(Spread(Balance(cast, temp, tint), 3, row), tolerance);
    }
}

TEST(WhiteBalance, EstimatesAndGreyWorldGains) {
    float r, g, b;
    // No pixel between the bounds (a single level): the light is grey.
    ASSERT_TRUE(EstimateWhiteBalanceColor(ft::MakeConst(4, 4, 24, 90), &r, &g, &b));
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FALSE(EstimateWhiteBalanceColor(ft::MakeConst(4, 4, 8, 90), &r, &g, &b));

    struct Case {
        int bpp;
        bool fourth;
        unsigned red, green, blue, alpha;
        double gains[4];
    } cases[] = {
        {24, false, 64, 128, 32, 0, {2.0, 1.0, 4.0, 0.0}},
        {32, true, 64, 128, 32, 64, {2.0, 1.0, 4.0, 2.0}},
        {64, false, 64 * 256 + 200, 128 * 256, 32 * 256 + 255, 0, {2.0, 1.0, 4.0, 0.0}},  // high bytes
        {64, true, 64 * 256, 0, 32 * 256, 128 * 256, {2.0, 1.0, 4.0, 1.0}},               // no green: gain 1
    };
    for (const Case& c : cases) {
        const unsigned rgba[4] = {c.red, c.green, c.blue, c.alpha};
        const CDIBPtr img = ft::Make(3, 2, c.bpp, [&](int, int, int ch) {
            if (c.bpp == 64 || ch == 3) return rgba[ch];
            return rgba[2 - ch];  // blue, green, red in memory
        });
        double gains[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(ComputeChannelBalanceGains(img, c.fourth, gains));
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(gains[i], c.gains[i]) << c.bpp << " " << i;
    }
}

TEST(WhiteBalance, CancelGivesNothing) {
    par::SetMaxThreads(1);
    CWhiteBalanceTintTemp f;
    CWhiteBalanceTintTempParams p;
    p.Temp = 0.2f;
    ft::ProgressLog log;
    log.cancelAfter = 2;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(ft::MakeConst(3, 10, 32, 100), p).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{0, 1, 2}));
    par::SetMaxThreads(0);
}

// A histogram counted from the picture.
struct Counted {
    CHistogramData data;
    explicit Counted(const CDIBPtr& img) { data.Compute(img); }
};

CDIBPtr AutoColor(const CDIBPtr& src, const CHistogramData* h, double percent, int showClipping = 0,
                  const CDIBPtr& destination = CDIBPtr()) {
    CAutoColor f;
    CAutoColorParams p;
    p.Histogram = h;
    p.ShadowClipPercent = p.HighlightClipPercent = percent;
    p.ShowClipping = showClipping;
    p.Destination = destination;
    return f.Apply(src, p);
}

// The stretched and given-back pixel (red, green, blue) for stretch tables
// of each channel's clip levels.
ft::Rgb StretchedPixel(ft::Rgb in, const int lo[3], const int hi[3], int M) {
    const int R1 = CAutoColor::BuildStretchTable(lo[0], hi[0], M)[in[0]];
    const int G1 = CAutoColor::BuildStretchTable(lo[1], hi[1], M)[in[1]];
    const int B1 = CAutoColor::BuildStretchTable(lo[2], hi[2], M)[in[2]];
    const double R = in[0], G = in[1], B = in[2];
    const int r = R1 - static_cast<int>((0.177 * G1 + 0.09 * R1 + 0.033 * B1) - (0.177 * G + 0.09 * R + 0.033 * B));
    const int g = G1 - static_cast<int>((0.177 * R1 + 0.34809999999999997 * G1 + 0.0649 * B1) -
                                        (0.177 * R + 0.34809999999999997 * G + 0.0649 * B));
    const int b = B1 - static_cast<int>((0.0649 * G1 + 0.033 * R1 + 0.0121 * B1) - (0.0649 * G + 0.033 * R + 0.0121 * B));
    return {static_cast<unsigned>(std::clamp(r, 0, M)), static_cast<unsigned>(std::clamp(g, 0, M)),
            static_cast<unsigned>(std::clamp(b, 0, M))};
}

TEST(AutoColor, StretchTablesAndGiveBack) {
    EXPECT_EQ(CAutoColor::BuildStretchTable(0, 34, 255)[3], 22);  // u M comes out just below 22.5
    const auto identity = CAutoColor::BuildStretchTable(0, 255, 255);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i);
    const auto wide = CAutoColor::BuildStretchTable(1000, 2000, 65535);
    EXPECT_EQ(wide[999], 0);
    EXPECT_EQ(wide[1500], 32768);
    EXPECT_EQ(wide[2001], 65535);

    // With no budget the levels are the first above the darkest value and the
    // last below the brightest: red 51 .. 199, green and blue 1 .. 254. Red
    // 50 falls to 0 before its share of the luminance change comes back.
    const std::vector<ft::Rgb> pixels = {{50, 0, 0}, {200, 255, 255}, {125, 100, 100}};
    const CDIBPtr src = ft::Row24(pixels);
    Counted count(src);
    const CDIBPtr out = AutoColor(src, &count.data, 0.0);
    ASSERT_FALSE(out.IsEmpty());
    const int lo[3] = {51, 1, 1}, hi[3] = {199, 254, 254};
    for (int x = 0; x < 3; ++x) EXPECT_EQ(ft::RgbAt(out, x), StretchedPixel(pixels[x], lo, hi, 255)) << x;
    EXPECT_NE(ft::RgbAt(out, 2)[0], 125u);
}

TEST(AutoColor, ClippingDisplayDestinationAndRefusals) {
    // Red 250 is stretched to 255 (newly clipped: pure red); white stays white.
    const CDIBPtr src = ft::Row24({{250, 100, 100}, {255, 255, 255}, {0, 0, 0}, {5, 200, 10}});
    CHistogramData h;
    ASSERT_TRUE(h.Compute(src));
    const CDIBPtr out = AutoColor(src, &h, 30.0, 1);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::RgbAt(out, 0), (ft::Rgb{255, 0, 0}));
    EXPECT_EQ(ft::RgbAt(out, 1), (ft::Rgb{255, 255, 255}));

    const CDIBPtr into = ft::MakeConst(4, 1, 24, 7);
    const CDIBPtr written = AutoColor(src, &h, 30.0, 1, into);
    EXPECT_EQ(written.Get(), into.Get());
    EXPECT_TRUE(ft::SamePixels(written, out));
    EXPECT_TRUE(AutoColor(src, &h, 30.0, 0, ft::MakeConst(3, 1, 24, 7)).IsEmpty());  // wrong size

    EXPECT_TRUE(AutoColor(src, nullptr, 0.1).IsEmpty());
    const CDIBPtr white = ft::MakeConst(3, 3, 24, 255);
    CHistogramData whiteCount;
    whiteCount.Compute(white);
    EXPECT_TRUE(AutoColor(white, &whiteCount, 0.1).IsEmpty());  // dark level not below bright
    const CDIBPtr wide = ft::MakeConst(3, 3, 64, 3000);
    EXPECT_TRUE(AutoColor(wide, &h, 0.1).IsEmpty());             // a 256-level histogram for 16-bit channels
    EXPECT_FALSE(AutoColor(src, &h, std::nan("")).IsEmpty());  // a NaN budget counts as 0
}

TEST(AutoColor, SixteenBitChannelsAndAlpha) {
    const CDIBPtr src = ft::Make(4, 1, 64, [](int x, int, int c) { return c == 3 ? 999u : static_cast<unsigned>(1000 + x * 20000); });
    CHistogramData h;
    ASSERT_TRUE(h.Compute(src));
    const CDIBPtr out = AutoColor(src, &h, 0.0);
    ASSERT_FALSE(out.IsEmpty());
    const int lo[3] = {1001, 1001, 1001}, hi[3] = {60999, 60999, 60999};
    for (int x = 0; x < 4; ++x) {
        const unsigned v = 1000 + x * 20000;
        const ft::Rgb expected = StretchedPixel({v, v, v}, lo, hi, 65535);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out, x, 0, c), expected[c]) << x;
        EXPECT_EQ(ft::Get(out, x, 0, 3), 999u);
    }
}

}  // namespace
