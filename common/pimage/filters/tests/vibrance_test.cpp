#include <gtest/gtest.h>

#include <array>

#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/tests/test_images.h"

using ft::Rgb;
using ft::Row24;

TEST(Vibrance, AvoidanceWeights) {
    CVibranceAvoidance a;
    ASSERT_TRUE(a.Update(50, 50, 85, 85, 256));
    const auto& pos = a.Weights(true);
    const auto& neg = a.Weights(false);
    ASSERT_EQ(pos.size(), 256u);
    EXPECT_NEAR(pos[14], 0.15f, 0.01f);       // the skin bump at 0.054 x 256
    EXPECT_NEAR(pos[0], 0.15f, 0.01f);        // the lip bumps at both ends of the circle
    EXPECT_NEAR(pos[170], 1.0f, 1e-6f);       // blue hues are not spared
    EXPECT_NEAR(neg[14], 1.0f - 0.85f / 3.0f, 0.01f);
    // A range of 0 gives a spike, never NaN.
    ASSERT_TRUE(a.Update(0, 0, 85, 85, 256));
    for (float w : a.Weights(true)) EXPECT_TRUE(w >= 0.0f && w <= 1.0f);
    float table[4];
    BuildGaussianTable(1.0f, 0.5f, 2.0f, 1.0f, table, 4);
    EXPECT_FLOAT_EQ(table[1], 2.5f);
    EXPECT_NEAR(table[3], 2.0f * std::exp(-2.0f) + 0.5f, 1e-6f);
}

TEST(Vibrance, PixelCases) {
    // Blue-ish pixel with S 0.2 and L 0.5 (hue 2/3, W = 1); the grey; a
    // blue with S 0.5; a red of hue 1.
    const CDIBPtr src = Row24({{102, 102, 153}, {90, 90, 90}, {50, 50, 150}, {200, 50, 50}});
    struct Case {
        const char* name;
        void (*edit)(CVibranceParams&);
        std::vector<Rgb> want;
    };
    const Case cases[] = {
        {"defaults change nothing", [](CVibranceParams&) {},
         {{102, 102, 153}, {90, 90, 90}, {50, 50, 150}, {200, 50, 50}}},
        // S 0.2 -> ((1 - 0.2) x 2 + 1) x 0.2 = 0.52 at its own hue and lightness.
        {"strength 100", [](CVibranceParams& p) { p.Strength = 100; },
         {{61, 61, 194}, {90, 90, 90}, {0, 0, 200}, {209, 41, 41}}},
        {"strength 150 is 100", [](CVibranceParams& p) { p.Strength = 150; },
         {{61, 61, 194}, {90, 90, 90}, {0, 0, 200}, {209, 41, 41}}},
        // -3 x 0.4 x 0.5 + 0.5 < 0: the blue becomes its weighted grey; the
        // red of hue 1 is spared by the lip weights.
        {"strength -100", [](CVibranceParams& p) { p.Strength = -100; },
         {{106, 106, 106}, {90, 90, 90}, {58, 58, 58}, {110, 89, 89}}},
        {"hue shift of half the circle", [](CVibranceParams& p) { std::fill(p.HueCurve.begin(), p.HueCurve.end(), 128); },
         {{153, 153, 102}, {90, 90, 90}, {150, 150, 50}, {50, 200, 200}}},
        {"lightness", [](CVibranceParams& p) { std::fill(p.LightnessCurve.begin(), p.LightnessCurve.end(), 10); },
         {{105, 105, 156}, {90, 90, 90}, {58, 58, 158}, {210, 60, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVibranceParams p;
        c.edit(p);
        CVibrance f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        for (std::size_t x = 0; x < c.want.size(); ++x) EXPECT_EQ(ft::RgbAt(out, static_cast<int>(x)), c.want[x]) << x;
    }
}

TEST(Vibrance, SkinHuesAreSpared) {
    // Skin hue (step 14) against blue: the same saturation rises far less.
    const CDIBPtr src = Row24({{153, 119, 102}, {102, 102, 153}});
    CVibranceParams p;
    p.Strength = 100;
    CVibrance f;
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    const int skinRise = static_cast<int>(ft::RgbAt(out, 0)[0]) - 153;
    const int blueRise = static_cast<int>(ft::RgbAt(out, 1)[2]) - 153;
    EXPECT_GT(skinRise, 0);
    EXPECT_LT(skinRise * 4, blueRise);
}

TEST(Vibrance, AlphaDepthsCacheAndCancel) {
    CVibranceParams p;
    p.Strength = 60;
    std::fill(p.LightnessCurve.begin(), p.LightnessCurve.end(), -20);
    CVibrance f;
    // 32-bit keeps alpha; 64-bit matches the 8-bit result at 16 bits.
    CDIBPtr src32 = ft::Make(8, 8, 32, [](int x, int y, int c) { return c == 3 ? 40u + x : (x * 31 + y * 17 + c * 70) % 256; });
    CDIBPtr out32 = f.Apply(src32, p);
    ASSERT_FALSE(out32.IsEmpty());
    EXPECT_EQ(ft::Get(out32, 5, 2, 3), 45u);
    CDIBPtr src64 = ft::Make(8, 8, 64, [&](int x, int y, int c) {
        return c == 3 ? 999u : ft::Get(src32, x, y, 2 - c) * 257u;
    });
    CDIBPtr out64 = f.Apply(src64, p);
    ASSERT_FALSE(out64.IsEmpty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(static_cast<int>(ft::Get(out64, x, y, c) / 257), static_cast<int>(ft::Get(out32, x, y, 2 - c)), 1);
            EXPECT_EQ(ft::Get(out64, x, y, 3), 999u);
        }
    // The hue / saturation / lightness cache gives the same picture.
    CDIBPtr src24 = ft::Make(16, 16, 24, [](int x, int y, int c) { return (x * 37 + y * 11 + c * 90) % 256u; });
    CDIBPtr direct = f.Apply(src24, p);
    p.UseHSLCache = 1;
    CVibrance cached;
    cached.SetCaching(1);
    CDIBPtr viaCache = cached.Apply(src24, p);
    ASSERT_FALSE(viaCache.IsEmpty());
    EXPECT_LE(ft::MaxDiff(direct, viaCache), 1u);
    // Cancel gives no picture.
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    p.UseHSLCache = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &stop;
    EXPECT_TRUE(f.Apply(src24, p).IsEmpty());
    // Short tables are refused.
    CVibranceParams shortTables;
    shortTables.HueCurve.resize(10);
    EXPECT_TRUE(f.Apply(src24, shortTables).IsEmpty());
}
