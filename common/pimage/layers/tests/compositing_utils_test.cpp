#include "common/pimage/layers/compositing_utils.h"

#include <gtest/gtest.h>

#include "common/pimage/layers/blend_pixel.h"
#include "common/pimage/layers/blend_rows.h"
#include "common/pimage/layers/tests/layer_test_util.h"

#include <cmath>
#include <random>

namespace {

using namespace layer_test;

class CompositingUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }
};

// Byte c of pixel (x, y) (top-down) for any bit count of 8 or more.
int Px(const CDIBPtr& d, int x, int y, int c = 0) {
    return d->GetScanLine(d->GetHeight() - 1 - y)[x * d->GetBitCount() / 8 + c];
}

TEST_F(CompositingUtilsTest, PasteCutsAtEveryEdge) {
    for (int bpp : {8, 24, 32, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr dst = Solid(6, 4, bpp, 0);
        CDIBPtr src = Solid(4, 3, bpp, 9);
        // Past the right edge and above the top.
        PasteDIBAt(dst, src, 4, -1);
        EXPECT_EQ(Px(dst, 3, 0), 0);
        EXPECT_EQ(Px(dst, 4, 0), 9);
        EXPECT_EQ(Px(dst, 5, 1), 9) << "the last column is filled";
        EXPECT_EQ(Px(dst, 5, 2), 0);
        // At a negative column only the overlapping part lands.
        CDIBPtr left = Solid(6, 4, bpp, 0);
        CDIBPtr pattern = Pattern(4, 3, bpp);
        PasteDIBAt(left, pattern, -2, 1);
        EXPECT_EQ(Px(left, 0, 1), Px(pattern, 2, 0));
        EXPECT_EQ(Px(left, 1, 3), Px(pattern, 3, 2));
        EXPECT_EQ(Px(left, 2, 1), 0);
        EXPECT_EQ(Px(left, 0, 0), 0);
    }
    // Wholly outside: nothing.
    CDIBPtr dst = Solid(4, 4, 24, 0);
    PasteDIBAt(dst, Solid(2, 2, 24, 9), -2, 0);
    PasteDIBAt(dst, Solid(2, 2, 24, 9), 4, 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, 0), 0);
}

TEST_F(CompositingUtilsTest, PasteCopiesBitsAndConvertsFormats) {
    CDIBPtr dst = GetDIBFactory()->GetDIB(16, 1, 1);
    std::memset(dst->GetScanLine(0), 0, 4);
    CDIBPtr src = GetDIBFactory()->GetDIB(3, 1, 1);
    src->GetScanLine(0)[0] = 0xA0;  // 1 0 1
    PasteDIBAt(dst, src, 6, 0);
    EXPECT_EQ(dst->GetScanLine(0)[0], 0x02);  // bit 6
    EXPECT_EQ(dst->GetScanLine(0)[1], 0x80);  // bit 8

    CDIBPtr base = Solid(4, 4, 32, 0);
    CDIBPtr pasted = PasteDIB(base, Solid(2, 2, 24, 200), PasteRect{1, 1, 3});
    ASSERT_TRUE(pasted);
    EXPECT_NE(pasted, base);
    EXPECT_EQ(Px(pasted, 1, 1, 0), 200);
    EXPECT_EQ(Px(base, 1, 1, 0), 0) << "the original is untouched";
    EXPECT_FALSE(PasteDIB(CDIBPtr(), base, PasteRect{}));
}

TEST_F(CompositingUtilsTest, BlendThroughMask24And64) {
    CDIBPtr base = Solid(4, 2, 24, 100), layer = Solid(4, 2, 24, 200), out = Solid(4, 2, 24, 0);
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(4, 2);
    for (int r = 0; r < 2; ++r) {
        std::uint8_t* m = mask->GetScanLine(r);
        m[0] = 0, m[1] = 255, m[2] = 128, m[3] = 255;
    }
    const RECT clip{0, 0, 3, 2};
    BlendParams p;
    p.clip = &clip;
    ASSERT_TRUE(BlendThroughMask(out, base, layer, mask, p));
    EXPECT_EQ(Px(out, 0, 0), 100) << "mask 0 keeps the base";
    EXPECT_EQ(Px(out, 1, 0), 200);
    EXPECT_EQ(Px(out, 2, 0), 150);
    EXPECT_EQ(Px(out, 3, 0), 0) << "outside the clip";
    p.opacity = 50;
    ASSERT_TRUE(BlendThroughMask(out, base, layer, mask, p));
    EXPECT_NEAR(Px(out, 1, 0), 150, 1);

    // A bitmap smaller than the rectangle: refused, nothing written.
    CDIBPtr small = Solid(2, 2, 24, 7);
    const RECT wide{0, 0, 4, 2};
    p.clip = &wide;
    CDIBPtr untouched = Solid(4, 2, 24, 1);
    EXPECT_FALSE(BlendThroughMask(untouched, base, small, mask, p));
    EXPECT_EQ(Px(untouched, 0, 0), 1);

    // 64 bits: the full weight is 65280, so the layer never fully replaces the base.
    CDIBPtr b64 = Solid(4, 2, 64, 0), l64 = Solid(4, 2, 64, 255), o64 = Solid(4, 2, 64, 0);
    p.opacity = 100;
    ASSERT_TRUE(BlendThroughMask(o64, b64, l64, mask, p));
    const auto* px = reinterpret_cast<const std::uint16_t*>(o64->GetScanLine(0)) + 4;
    EXPECT_LT(px[0], 65535);
    EXPECT_GT(px[0], 65000);
}

TEST_F(CompositingUtilsTest, BlendColorThroughMaskLaysTheColourOutAsBgr) {
    CDIBPtr base = Solid(2, 1, 32, 0), out = Solid(2, 1, 32, 0);
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(2, 1);
    mask->GetScanLine(0)[0] = 255;
    mask->GetScanLine(0)[1] = 0;
    const RECT clip{0, 0, 2, 1};
    BlendParams p;
    p.clip = &clip;
    ASSERT_TRUE(BlendColorThroughMask(out, base, 0x00302010u, mask, p));  // red 0x10, green 0x20, blue 0x30
    EXPECT_EQ(Px(out, 0, 0, 0), 0x30);
    EXPECT_EQ(Px(out, 0, 0, 1), 0x20);
    EXPECT_EQ(Px(out, 0, 0, 2), 0x10);
    EXPECT_EQ(Px(out, 1, 0, 2), 0);
}

TEST_F(CompositingUtilsTest, PlacedStampMeetsTheRightPixels) {
    CDIBPtr dst = Solid(5, 5, 24, 0), src = Solid(5, 5, 24, 240);
    CDIBPtr stamp = GetDIBFactory()->GetGrayDIB(3, 3);
    for (int r = 0; r < 3; ++r) std::memset(stamp->GetScanLine(r), 255, 3);
    stamp->GetScanLine(2)[0] = 0;  // stamp's top-left pixel: no coverage
    BlendParams p;
    p.x = -1;
    p.y = 3;
    BlendThroughPlacedMask(dst, src, stamp, CDIBPtr(), p);
    EXPECT_EQ(Px(dst, 0, 3), 240);
    EXPECT_EQ(Px(dst, 1, 4), 240);
    EXPECT_EQ(Px(dst, 2, 3), 0) << "beyond the stamp";
    EXPECT_EQ(Px(dst, 0, 2), 0) << "above the stamp";

    // A second mask of zero keeps the pixel.
    CDIBPtr second = GetDIBFactory()->GetGrayDIB(5, 5);
    for (int r = 0; r < 5; ++r) std::memset(second->GetScanLine(r), 0, 5);
    CDIBPtr dst2 = Solid(5, 5, 24, 0);
    p.x = p.y = 0;
    BlendThroughPlacedMask(dst2, src, stamp, second, p);
    EXPECT_EQ(Px(dst2, 1, 1), 0);
    // Mismatched sizes are refused.
    BlendThroughPlacedMask(dst2, Solid(4, 4, 24, 9), stamp, CDIBPtr(), p);
    EXPECT_EQ(Px(dst2, 1, 1), 0);
}

// Each pixel of a mask blend is the pixel routine applied to the base
// pixel: every mode, alpha treatment and opacity, masks of 0 included (over
// both alphas the routine recomputes even those), portable and AVX2 rows,
// and an output that is the layer itself.
TEST_F(CompositingUtilsTest, MaskBlendsEqualThePixelRoutineOnEveryMode) {
    const int W = 37, H = 3;
    std::mt19937 rng(4);
    auto noise = [&](int bpp) {
        CDIBPtr d = bpp == 8 ? GetDIBFactory()->GetGrayDIB(W, H) : GetDIBFactory()->GetDIB(W, H, bpp);
        for (int r = 0; r < H; ++r)
            for (std::int64_t i = 0; i < d->GetStride(); ++i) d->GetScanLine(r)[i] = static_cast<std::uint8_t>(rng() % 4 ? rng() : 255);
        return d;
    };
    const RECT clip{2, 0, 35, 3};
    for (const bool vector : {false, true}) {
        const bool was = blend_rows::UseAvx2();
        blend_rows::UseAvx2() = vector && was;
        for (int bpp : {24, 32})
            for (int mode = 0; mode <= 28; ++mode) {
                if (mode == kBlendDissolve) continue;
                for (int am = 0; am < 4; ++am)
                    for (int opacity : {100, 45}) {
                        SCOPED_TRACE(testing::Message() << bpp << " mode " << mode << " alpha " << am << " opacity "
                                                        << opacity << (vector ? " vector" : ""));
                        CDIBPtr base = noise(bpp), layer = noise(bpp), mask = noise(8), out = noise(bpp);
                        BlendParams p;
                        p.clip = &clip;
                        p.mode = mode;
                        p.alphaMode = am;
                        p.opacity = opacity;
                        CDIBPtr expected = GetDIBFactory()->CloneDIB(out);
                        const int n = bpp / 8;
                        for (int y = 0; y < H; ++y)
                            for (int x = clip.left; x < clip.right; ++x) {
                                const int m = Px(mask, x, y);
                                const int w = opacity == 100 ? m : static_cast<int>(std::lround(opacity / 100.0 * m));
                                std::uint8_t t[4], s[4];
                                for (int c = 0; c < n; ++c) t[c] = Px(base, x, y, c), s[c] = Px(layer, x, y, c);
                                if (bpp == 24 && opacity == 100 && mode == 0) {
                                    for (int c = 0; c < 3; ++c) t[c] = m == 255 ? s[c] : static_cast<std::uint8_t>(t[c] + ((m * (s[c] - t[c])) >> 8));
                                } else if (bpp == 24) {
                                    BlendModeColor8(t, s, opacity == 100 ? m : static_cast<int>(std::lround(m * opacity / 100.0)), mode, 3, nullptr);
                                } else if (opacity == 100 && mode == 0) {
                                    continue;  // the Normal shortcut keeps the output's own channels
                                } else {
                                    BlendMode8(t, s, w, mode, 4, am, nullptr);
                                }
                                std::uint8_t* e = expected->GetScanLine(H - 1 - y) + x * n;
                                std::memcpy(e, t, static_cast<std::size_t>(n));
                            }
                        if (bpp == 32 && opacity == 100 && mode == 0) continue;
                        ASSERT_TRUE(BlendThroughMask(out, base, layer, mask, p));
                        for (int y = 0; y < H; ++y)
                            ASSERT_EQ(std::memcmp(out->GetScanLine(y), expected->GetScanLine(y), static_cast<std::size_t>(W * n)), 0);
                        // Written over the layer it reads, the 24-bit form reads each layer pixel first.
                        if (bpp == 24) {
                            ASSERT_TRUE(BlendThroughMask(layer, base, layer, mask, p));
                            for (int y = 0; y < H; ++y)
                                for (int x = clip.left; x < clip.right; ++x)
                                    for (int c = 0; c < 3; ++c) ASSERT_EQ(Px(layer, x, y, c), Px(expected, x, y, c));
                        }
                    }
            }
        blend_rows::UseAvx2() = was;
    }
}

TEST_F(CompositingUtilsTest, LerpRoutines) {
    std::uint8_t o8 = 0;
    LerpChannel8(100, 200, 128, &o8);
    EXPECT_EQ(o8, 150);
    LerpChannel8(200, 100, 128, &o8);
    EXPECT_EQ(o8, 150);
    std::uint16_t o16 = 0;
    LerpChannel16(0, 65535, 32768, &o16);
    EXPECT_EQ(o16, 32767);
    LerpChannel16InPlace(&o16, 0, 65536);
    EXPECT_EQ(o16, 0);
    int acc = 10;
    LerpInt8(&acc, 0, 128);
    EXPECT_EQ(acc, 5);
    acc = 0;
    LerpInt16(&acc, 1000, 32768);
    EXPECT_EQ(acc, 500);
}

}  // namespace
