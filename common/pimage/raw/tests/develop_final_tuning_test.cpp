// The develop tuning pass: clarity, soft focus, post-crop vignette, colour
// conversion, clipping warning.
#include "common/pimage/raw/develop_final_tuning.h"

#include <gtest/gtest.h>

#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

class DevelopTuningPartIIITest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }

    CDIBPtr Run(const CDIBPtr& src, CDevelopTuningPartIIIParams p) {
        return filter.Apply(src, p);
    }
    CDevelopTuningPartIII filter;
};

// A vertical step edge: dark left half, light right half.
CDIBPtr Step(int bpp, unsigned dark, unsigned light) {
    return ft::Make(40, 12, bpp, [&](int x, int, int c) { return c == 3 ? 0u : (x < 20 ? dark : light); });
}

TEST_F(DevelopTuningPartIIITest, NothingOnLeavesTheImageAndMakesNoBlur) {
    for (int bpp : {8, 16, 24, 64}) {
        const CDIBPtr src = Step(bpp, bpp == 16 || bpp == 64 ? 9000 : 40, bpp == 16 || bpp == 64 ? 50000 : 200);
        CDevelopTuningPartIIIParams p;
        const CDIBPtr out = Run(src, p);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        EXPECT_TRUE(ft::SamePixels(out, src)) << bpp;
        EXPECT_FALSE(filter.IsBlurCached(static_cast<float>(p.ClarityRadius), 0)) << bpp;
    }
}

TEST_F(DevelopTuningPartIIITest, ClarityRaisesEdgeContrastAndLeavesFlatAreas) {
    struct Case {
        int bpp;
        unsigned dark, light;
    } cases[] = {{8, 60, 180}, {24, 60, 180}, {16, 15000, 46000}, {64, 15000, 46000}};
    for (const Case& c : cases) {
        const CDIBPtr src = Step(c.bpp, c.dark, c.light);
        CDevelopTuningPartIIIParams p;
        p.ClarityStrength = 0.8;
        p.ClarityRadius = 3;
        const CDIBPtr out = Run(src, p);
        ASSERT_FALSE(out.IsEmpty()) << c.bpp;
        EXPECT_LT(ft::Get(out, 18, 5), c.dark) << c.bpp;   // darker next to the edge
        EXPECT_GT(ft::Get(out, 21, 5), c.light) << c.bpp;  // lighter next to the edge
        EXPECT_EQ(ft::Get(out, 2, 5), c.dark) << c.bpp;    // far from it the blur equals the pixel
        EXPECT_EQ(ft::Get(out, 38, 5), c.light) << c.bpp;
    }
    // A flat image has no difference to its blur: unchanged.
    const CDIBPtr flat = ft::MakeConst(16, 16, 24, 123);
    CDevelopTuningPartIIIParams p;
    p.ClarityStrength = 1;
    p.ClarityRadius = 4;
    EXPECT_TRUE(ft::SamePixels(Run(flat, p), flat));
    // An inactive exposure group switches global clarity off.
    CDevelopParams dev;
    dev.Exposure.Active = 0;
    p.DevelopSettings = &dev;
    const CDIBPtr edge = Step(24, 60, 180);
    EXPECT_TRUE(ft::SamePixels(Run(edge, p), edge));
}

TEST_F(DevelopTuningPartIIITest, SoftFocusSoftensMidtoneEdges) {
    for (int bpp : {8, 24}) {
        const CDIBPtr src = Step(bpp, 110, 150);
        CDevelopTuningPartIIIParams p;
        p.SoftFocusStrength = 1.0;
        p.ClarityRadius = 3;
        const CDIBPtr out = Run(src, p);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        EXPECT_GT(ft::Get(out, 19, 5), 110u) << bpp;  // pulled toward the blur
        EXPECT_LT(ft::Get(out, 20, 5), 150u) << bpp;
        EXPECT_EQ(ft::Get(out, 2, 5), 110u) << bpp;   // flat areas: blur equals pixel
        // Brightness adds a screen blend toward lighter values.
        p.SoftFocusBrightness = 0.5;
        const CDIBPtr lit = Run(src, p);
        EXPECT_GT(ft::Get(lit, 2, 5), 110u) << bpp;
    }
}

TEST_F(DevelopTuningPartIIITest, BrushedClarityFollowsItsMask) {
    // Two edges; the brush's mask covers only the lower one (stored rows
    // 0..5 are the bottom of the picture).
    const CDIBPtr src = ft::Make(40, 12, 24, [](int x, int, int) { return x < 20 ? 60u : 180u; });
    CDevelopParams dev;
    dev.Exposure.Active = 1;
    CSelectiveAdjustmentGroup& brushes = dev.GetGroup(CDevelopParams::TuningBrushes);
    brushes.Active = 1;
    CSelectiveAdjustment& a = brushes.Adjustments[0];
    a.Mask = ft::Make(40, 12, 8, [](int, int y, int) { return y < 6 ? 255u : 0u; });
    a.Active = a.Enabled = 1;
    a.Clarity = 80;
    CDevelopTuningPartIIIParams p;
    p.ClarityRadius = 3;
    p.DevelopSettings = &dev;
    p.ReferenceSize = {40, 12};
    const CDIBPtr out = Run(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_LT(ft::Get(out, 18, 2), 60u);   // under the mask
    EXPECT_EQ(ft::Get(out, 18, 9), 60u);   // outside it
    EXPECT_GT(ft::Get(out, 21, 2), 180u);
    EXPECT_EQ(ft::Get(out, 21, 9), 180u);
}

TEST_F(DevelopTuningPartIIITest, RoundVignetteIsACircleAndBlackensOutside) {
    const CDIBPtr src = ft::MakeConst(100, 60, 24, 255);
    CDevelopTuningPartIIIParams p;
    p.VignetteStrength = -1;
    p.VignetteRoundness = 1;
    const CDIBPtr out = Run(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 0, 0), 0u);    // corner: outside
    EXPECT_EQ(ft::Get(out, 99, 59), 0u);
    EXPECT_EQ(ft::Get(out, 50, 30), 255u);  // centre
    // Same distance along the width and the height: same fade.
    for (int d : {10, 20, 25}) {
        EXPECT_EQ(ft::Get(out, 50 + d, 30), ft::Get(out, 50, 30 + d)) << d;
        EXPECT_EQ(ft::Get(out, 50 - d, 30), ft::Get(out, 50, 30 - d)) << d;
    }
    // The fade runs from the shape's edge inward.
    EXPECT_LT(ft::Get(out, 96, 30), ft::Get(out, 92, 30));
    EXPECT_GT(ft::Get(out, 96, 30), 0u);
    EXPECT_LT(ft::Get(out, 92, 30), 255u);
    // A positive strength fades toward white.
    const CDIBPtr black = ft::MakeConst(100, 60, 8, 0);
    p.VignetteStrength = 1;
    const CDIBPtr lit = Run(black, p);
    EXPECT_EQ(ft::Get(lit, 0, 0), 255u);
    EXPECT_EQ(ft::Get(lit, 50, 30), 0u);
}

TEST_F(DevelopTuningPartIIITest, CropRectangleBoundsThePass) {
    const CDIBPtr src = ft::MakeConst(30, 20, 24, 255);
    CDevelopTuningPartIIIParams p;
    p.VignetteStrength = -1;
    p.VignetteRoundness = 1;
    p.CropRect = {10, 5, 20, 15};
    const CDIBPtr out = Run(src, p);
    ASSERT_FALSE(out.IsEmpty());
    unsigned touched = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
            if (!inside) {
                EXPECT_EQ(ft::Get(out, x, y), 255u) << x << "," << y;
            } else if (ft::Get(out, x, y) != 255u) {
                ++touched;
            }
        }
    EXPECT_GT(touched, 0u);
}

TEST_F(DevelopTuningPartIIITest, ClippingWarningAndColourConversion) {
    struct Case {
        ft::Rgb in, out;
    } cases[] = {
        {{255, 255, 255}, {255, 0, 0}},  // all clipped white: red
        {{0, 0, 0}, {0, 255, 0}},        // all clipped black: green
        {{255, 100, 0}, {255, 67, 0}},   // one white channel: a third toward red
        {{128, 90, 30}, {128, 90, 30}},  // nothing clipped
    };
    std::vector<ft::Rgb> pixels;
    for (const Case& c : cases) pixels.push_back(c.in);
    CDevelopTuningPartIIIParams p;
    p.ClippingWarning = 1;
    const CDIBPtr out = Run(ft::Row24(pixels), p);
    ASSERT_FALSE(out.IsEmpty());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ft::RgbAt(out, static_cast<int>(i)), cases[i].out) << i;
    }

    // A matrix that swaps red and blue between a decoding and an encoding
    // curve swaps the channels (up to the tables' rounding).
    CDevelopTuningPartIIIParams q;
    q.ColorMatrixRows = q.ColorMatrixCols = 3;
    q.ColorMatrix = {{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};
    q.TransferTypeA = 1;
    q.TransferTypeB = 0;
    const CDIBPtr swapped = Run(ft::Row24({{200, 120, 30}}), q);
    ASSERT_FALSE(swapped.IsEmpty());
    const ft::Rgb s = ft::RgbAt(swapped, 0);
    EXPECT_NEAR(s[0], 30, 2);
    EXPECT_NEAR(s[1], 120, 2);
    EXPECT_NEAR(s[2], 200, 2);
}

TEST_F(DevelopTuningPartIIITest, CancelGivesNothingAndUnsupportedDepthsFail) {
    ft::ProgressLog log;
    log.cancelAfter = 0;
    CDevelopTuningPartIIIParams p;
    p.VignetteStrength = 0.5;
    p.ProgressCallback = ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(Run(ft::MakeConst(20, 40, 24, 100), p).IsEmpty());
    CDevelopTuningPartIIIParams plain;
    EXPECT_TRUE(filter.Run(ft::MakeConst(4, 4, 32, 100), plain).IsEmpty());
    EXPECT_TRUE(filter.Run(CDIBPtr(), plain).IsEmpty());
}

}  // namespace
