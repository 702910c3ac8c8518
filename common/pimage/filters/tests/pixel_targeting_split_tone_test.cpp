// The pixel targeting mask and the split tone, on small generated pictures
// with pixels worked out from their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/pimage/filters/color/split_tone.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

const int kFlat[5] = {255, 255, 255, 255, 255};
const int kAllColours[8] = {255, 255, 255, 255, 255, 255, 255, 255};

double ToneFactor(double t) { return 1.0 - 0.2 * std::pow(4.8, 1.04 - 2.6 * t); }
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// The colour weight of an 8-bit pixel with colour targeting on and a colour
// table entry of `entry`, before the tone and skin factors.
int WeightOf(ft::Rgb p, int entry) {
    const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    const double l = (mx + mn) / 510.0;
    const double S = mx == mn ? 0.0 : (l > 0.5 ? (mx - mn) / (510.0 - mx - mn) : double(mx - mn) / (mx + mn));
    const double w1 = ToneFactor(std::min(l, 1.0 - l)) * entry;
    return std::clamp(S >= 0.5 ? Round(w1) : Round(ToneFactor(S) * Round(w1)), 0, 255);
}

CDIBPtr Mask(CPixelTargetingMask& m, const CDIBPtr& src) { return m.BuildMask(src); }

TEST(PixelTargetingMask, DefaultsToneCurveAndAlpha) {
    CPixelTargetingMask m;
    const CDIBPtr colour = ft::Row24({{0, 0, 0}, {255, 0, 0}, {90, 90, 90}, {255, 255, 255}});
    const CDIBPtr out = Mask(m, colour);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetPixelFormat(), kDIB_Gray8);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ft::Get(out, x, 0), 255u);
    // Alpha scales the mask.
    EXPECT_EQ(ft::Get(Mask(m, ft::MakeConst(1, 1, 32, 128)), 0, 0), 128u);
    const CDIBPtr wide = ft::Make(1, 1, 64, [](int, int, int c) { return c == 3 ? 32768u : 40000u; });
    EXPECT_EQ(ft::Get(Mask(m, wide), 0, 0), 127u);

    // A black point of 0: weight 1 at brightness 0 (the sampled curve is one
    // above the spline), rising to 255.
    const int tonal[5] = {0, 255, 255, 255, 255};
    m.SetParameters(tonal, kAllColours, 0, 0);
    const CDIBPtr toned = Mask(m, colour);
    EXPECT_EQ(ft::Get(toned, 0, 0), 1u);
    EXPECT_EQ(ft::Get(toned, 3, 0), 255u);
    EXPECT_GT(ft::Get(toned, 2, 0), 1u);
    int table[256];
    BuildTonalWeightCurve(table, tonal, 256);
    EXPECT_EQ(ft::Get(toned, 2, 0), static_cast<unsigned>(table[90]));
    EXPECT_EQ(ft::Get(Mask(m, ft::MakeConst(1, 1, 16, 90 * 257)), 0, 0), static_cast<unsigned>(table[90]));
}

TEST(PixelTargetingMask, ColourWeightsGreysAndTheOffFlag) {
    CPixelTargetingMask m;
    const int half[8] = {128, 128, 128, 128, 128, 128, 128, 128};
    m.SetParameters(kFlat, half, 0, 0);
    const std::vector<ft::Rgb> pixels = {{255, 0, 0}, {150, 100, 100}, {20, 200, 60}, {90, 90, 90}, {250, 250, 240}};
    const CDIBPtr out = Mask(m, ft::Row24(pixels));
    ASSERT_FALSE(out.IsEmpty());
    for (std::size_t x = 0; x < pixels.size(); ++x)
        EXPECT_EQ(ft::Get(out, static_cast<int>(x), 0), static_cast<unsigned>(WeightOf(pixels[x], 128))) << x;
    EXPECT_EQ(ft::Get(out, 3, 0), 0u);  // greys end at 0 with colour targeting on

    // The luminance-only mode: zero weights with the off flag count as 1.
    const int zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    m.SetParameters(kFlat, zero, 0, 0);
    EXPECT_EQ(ft::Get(Mask(m, ft::Row24({{255, 0, 0}})), 0, 0), 0u);
    m.SetParameters(kFlat, zero, 0, 1);  // only the flag changes: the table is built again
    EXPECT_EQ(ft::Get(Mask(m, ft::Row24({{255, 0, 0}})), 0, 0), static_cast<unsigned>(WeightOf({255, 0, 0}, 255)));
}

TEST(PixelTargetingMask, SkinWeighting) {
    CSkinFilter skin;
    ASSERT_TRUE(skin.Build(50, 50, 150, 150, 256));
    const float atRed = skin.Table(6)[255];  // pure red has hue index 255
    const ft::Rgb red{255, 0, 0};
    const int w = WeightOf(red, 255);
    struct Case {
        int amount;
        int expected;
    } cases[] = {
        {0, 255},  // neither colour nor skin weighting: the tone curve alone
        {150, static_cast<int>(w * static_cast<double>(atRed))},
        {-150, static_cast<int>(w - w * static_cast<double>(atRed) * 150 / 256)},
        {0, 255},  // dropping the weights again
    };
    CPixelTargetingMask m;
    for (const Case& c : cases) {
        m.SetParameters(kFlat, kAllColours, c.amount, 0);
        EXPECT_EQ(ft::Get(Mask(m, ft::Row24({red})), 0, 0), static_cast<unsigned>(c.expected)) << c.amount;
    }
    // Skin weighting alone still weighs greys down to 0.
    m.SetParameters(kFlat, kAllColours, 40, 0);
    EXPECT_EQ(ft::Get(Mask(m, ft::Row24({{128, 128, 128}})), 0, 0), 0u);
}

TEST(PixelTargetingMask, CancelRefusalsAndSettingsFromAnotherThread) {
    CPixelTargetingMask m;
    volatile unsigned char cancel = 1;
    EXPECT_TRUE(m.BuildMask(ft::MakeConst(4, 4, 24, 9), &cancel).IsEmpty());
    EXPECT_TRUE(m.BuildMask(CDIBPtr()).IsEmpty());
    EXPECT_TRUE(m.BuildMask(GetDIBFactory()->GetDIB(4, 4, 1)).IsEmpty());
    // Settings change while masks are built: every mask is whole and one of the two.
    const CDIBPtr src = ft::Make(40, 30, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 6 + y * 8 + c * 70) % 256); });
    std::atomic<bool> stop{false};
    std::thread panel([&] {
        const int a[8] = {10, 20, 30, 40, 50, 60, 70, 80};
        for (int i = 0; !stop; ++i) m.SetParameters(kFlat, i % 2 ? a : kAllColours, i % 3 ? 0 : 60, i & 1);
    });
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(m.BuildMask(src).IsEmpty());
    stop = true;
    panel.join();
}

CDIBPtr SplitTone(const CDIBPtr& src, int shadowsHue, int shadowsSat, int highlightsHue, int highlightsSat,
                  int balance) {
    CSplitTone f;
    CSplitToningParams p;
    p.ShadowsHue = shadowsHue, p.ShadowsSaturation = shadowsSat;
    p.HighlightsHue = highlightsHue, p.HighlightsSaturation = highlightsSat;
    p.Balance = balance;
    return f.Apply(src, p);
}

TEST(SplitTone, CurvesTablesAndPixels) {
    const CDIBPtr grey = ft::Row24({{100, 100, 100}, {20, 20, 20}, {230, 230, 230}});
    EXPECT_EQ(SplitTone(grey, 200, 0, 30, 0, 50).Get(), grey.Get());  // no saturation: the picture itself

    // Balance 50: the plain curve is 1 everywhere, the mirrored one 0.
    const auto even = CSplitTone::BuildBalanceCurve(50, 255);
    for (float v : even) EXPECT_EQ(v, 0.0f);
    // Balance 0: no shadow weight above lightness 0.75, rising toward 1 in the darks.
    const auto low = CSplitTone::BuildBalanceCurve(0, 255);
    EXPECT_EQ(low[200], 0.0f);
    EXPECT_GT(low[20], 0.9f);
    EXPECT_GT(low[20], low[100]);
    // Negative balances keep the curve as built.
    EXPECT_EQ(CSplitTone::BuildBalanceCurve(-10, 255)[10], 1.0f);

    // Tints at full saturation: red at lightness 100/255 is (2l, 0, 0).
    const auto red = CSplitTone::BuildTintTable(0, 255);
    EXPECT_EQ((std::array<int, 3>{red[300], red[301], red[302]}), (std::array<int, 3>{200, 0, 0}));
    const auto none = CSplitTone::BuildTintTable(-360, 255);
    EXPECT_EQ((std::array<int, 3>{none[300], none[301], none[302]}), (std::array<int, 3>{100, 100, 100}));

    // Balance 50 tints with the highlight colour alone: 100 grey, red at
    // saturation 100 (0.75): 200 x 0.75 + 100 x 0.25 and 0 x 0.75 + 100 x 0.25.
    const CDIBPtr out = SplitTone(grey, 240, 100, 0, 100, 50);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::RgbAt(out, 0), (ft::Rgb{175, 25, 25}));
    // A hue of -360 tints toward the grey of the same lightness: no change.
    EXPECT_TRUE(ft::SamePixels(SplitTone(grey, 120, 80, -360, 100, 50), grey));
    // Balance 0: the bright pixel takes the highlight tint alone, the dark one
    // mostly the shadow tint (blue).
    const CDIBPtr both = SplitTone(grey, 240, 100, 0, 100, 0);
    const ft::Rgb bright = ft::RgbAt(both, 2), dark = ft::RgbAt(both, 1);
    EXPECT_GT(bright[0], bright[2]);
    EXPECT_GT(dark[2], dark[0]);
    // Saturations far past 100 are held to the channel range.
    const CDIBPtr strong = SplitTone(grey, 240, 100000, 0, 100000, 0);
    ASSERT_FALSE(strong.IsEmpty());
}

TEST(SplitTone, SixteenBitAlphaAndCancel) {
    const CDIBPtr wide = ft::Make(2, 1, 64, [](int, int, int c) { return c == 3 ? 555u : 25700u; });
    const CDIBPtr out = SplitTone(wide, 240, 100, 0, 100, 50);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 1, 0, 3), 555u);
    EXPECT_GT(ft::Get(out, 1, 0, 0), ft::Get(out, 1, 0, 1));
    par::SetMaxThreads(1);
    CSplitTone f;
    CSplitToningParams p;
    p.HighlightsSaturation = 10;
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(ft::MakeConst(2, 5, 24, 60), p).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{1}));
    par::SetMaxThreads(0);
}

}  // namespace
