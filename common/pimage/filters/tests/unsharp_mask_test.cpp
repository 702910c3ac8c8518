#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/ycbcr.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Sharpen(const CDIBPtr& src, CUnsharpMaskParams p) {
    CUnsharpMask f;
    return f.Apply(src, p);
}

// A picture with edges: vertical bars and a diagonal ramp.
unsigned Scene(int x, int y) { return ((x / 4) % 2 ? 180u : 60u) + static_cast<unsigned>((x + y) % 7); }

}  // namespace

TEST(UnsharpMask, GainConstants) {
    struct Case {
        int detail;
        int s8, s16;
    };
    for (const Case& k : {Case{0, 15, 4095}, Case{50, 51, 13270}, Case{100, 107, 27688}}) {
        CUnsharpMaskParams p;
        p.Detail = k.detail;
        EXPECT_EQ(CUnsharpMask::MakeGain(p, false).S, k.s8) << k.detail;
        EXPECT_EQ(CUnsharpMask::MakeGain(p, true).S, k.s16) << k.detail;
    }
}

TEST(UnsharpMask, CorrectionByHand) {
    struct Case {
        int amount, threshold, v, b, expected;
    };
    const Case cases[] = {
        {200, 0, 100, 110, -16},  // falling gain: MulDiv(5120, 41, 13056)
        {200, 0, 100, 151, 0},    // difference of S = 51 or more: untouched
        {200, 0, 100, 100, 0},    // no difference
        {100, 5, 100, 103, -2},   // rising part: MulDiv(1536, 3, 2560) = 1.8
        {100, 5, 100, 96, 3},     // the other sign: MulDiv(-2048, 4, 2560) = -3.2
        {100, 5, 100, 120, -14},  // falling part: MulDiv(10240, 36, 26112)
    };
    for (const Case& k : cases) {
        CUnsharpMaskParams p;
        p.Amount = k.amount;
        p.Threshold = k.threshold;
        EXPECT_EQ(CUnsharpMask::MakeGain(p, false).Correct(k.v, k.b), k.expected)
            << k.amount << " " << k.threshold << " " << k.v << " " << k.b;
    }
}

// Amounts so large that the gain's denominators round to 0, or the
// corrections overflow an int, still sharpen: the pixel moves away from its
// blur (and clamps), never one level towards it.
TEST(UnsharpMask, HugeAmountsSharpenInTheRightDirection) {
    struct Case {
        int amount, threshold;
        bool deep;
        int v, b;
    };
    const Case cases[] = {
        {200000, 1, false, 100, 101},      // rising part, denominator 0
        {2000000, 0, false, 100, 110},     // falling part, denominator 0
        {20000000, 0, true, 30000, 30500}, // 16-bit: the quotient exceeds an int
        {20000000, 0, true, 30500, 30000},
    };
    for (const Case& k : cases) {
        CUnsharpMaskParams p;
        p.Amount = k.amount;
        p.Threshold = k.threshold;
        const int c = CUnsharpMask::MakeGain(p, k.deep).Correct(k.v, k.b);
        const int top = k.deep ? 65535 : 255;
        const int r = std::clamp(k.v + c, 0, top);
        EXPECT_EQ(r, k.b > k.v ? 0 : top) << k.amount << " " << k.v << " " << k.b;
    }
    CDIBPtr src = ft::Make(20, 20, 8, [](int x, int y, int) { return Scene(x, y); });
    CUnsharpMaskParams p;
    p.Amount = 2000000;
    p.Radius = 2.0f;
    CDIBPtr out = Sharpen(src, p);
    ASSERT_FALSE(out.IsEmpty());
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    bp.Radius = 2.0f;
    CDIBPtr b = blur.Apply(src, bp);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int v = static_cast<int>(ft::Get(src, x, y)), bv = static_cast<int>(ft::Get(b, x, y));
            const int o = static_cast<int>(ft::Get(out, x, y));
            if (bv > v && bv - v < 51) {
                EXPECT_EQ(o, 0) << x << "," << y;
            } else if (bv < v && v - bv < 51) {
                EXPECT_EQ(o, 255) << x << "," << y;
            }
        }
}

// Settings past their ranges: a huge threshold gives (almost) no gain
// instead of wrapping round, and a detail outside 0..100 acts as its nearest
// end.
TEST(UnsharpMask, OutOfRangeThresholdAndDetail) {
    struct Case {
        int threshold, detail;
        bool deep;
        int v, b, expected;
    };
    const Case cases[] = {
        {100000000, 50, true, 30000, 30500, 0},
        {100000000, 50, false, 100, 110, 0},
        {2000000000, 50, true, 100, 65535, 0},
        {0, 1000000000, false, 100, 110, -18},   // as detail 100: S = 107
        {0, -1000000000, false, 100, 110, -7},   // as detail 0: S = 15
    };
    for (const Case& k : cases) {
        CUnsharpMaskParams p;
        p.Threshold = k.threshold;
        p.Detail = k.detail;
        const auto g = CUnsharpMask::MakeGain(p, k.deep);
        EXPECT_EQ(g.Correct(k.v, k.b), k.expected) << k.threshold << " " << k.detail;
    }
    CUnsharpMaskParams hi, top;
    hi.Detail = 1000000000;
    top.Detail = 100;
    EXPECT_EQ(CUnsharpMask::MakeGain(hi, true).S, CUnsharpMask::MakeGain(top, true).S);
    CUnsharpMaskParams lo, bottom;
    lo.Detail = -7;
    bottom.Detail = 0;
    EXPECT_EQ(CUnsharpMask::MakeGain(lo, false).S, CUnsharpMask::MakeGain(bottom, false).S);
}

TEST(UnsharpMask, GreyResultIsTheLumaAgainstItsBlur) {
    CDIBPtr src = ft::Make(40, 30, 8, [](int x, int y, int) { return Scene(x, y); });
    CUnsharpMaskParams p;
    p.Radius = 2.5f;
    p.Threshold = 3;
    CDIBPtr out = Sharpen(src, p);
    ASSERT_FALSE(out.IsEmpty());
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    bp.Radius = 2.5f;
    CDIBPtr b = blur.Apply(src, bp);
    const auto g = CUnsharpMask::MakeGain(p, false);
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int v = static_cast<int>(ft::Get(src, x, y)), bv = static_cast<int>(ft::Get(b, x, y));
            const unsigned want = static_cast<unsigned>(std::clamp(v + g.Correct(v, bv), 0, 255));
            ASSERT_EQ(ft::Get(out, x, y), want) << x << "," << y;
            changed += want != static_cast<unsigned>(v);
        }
    EXPECT_GT(changed, 100);
    // A colour picture whose pixels are grey sharpens like the grey one:
    // its chroma is neutral and the luma equals the grey level.
    CDIBPtr colour = ft::Make(40, 30, 24, [](int x, int y, int) { return Scene(x, y); });
    CDIBPtr colourOut = Sharpen(colour, p);
    ASSERT_FALSE(colourOut.IsEmpty());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(colourOut, x, y, c), ft::Get(out, x, y));
}

TEST(UnsharpMask, FlatImagesAndAlphaSurvive) {
    for (int bpp : {8, 16, 24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const bool deep = bpp == 16 || bpp == 64;
        CDIBPtr src = ft::Make(12, 12, bpp, [&](int x, int, int c) {
            if (c == 3) return deep ? 1000u + x : 7u * x;  // alpha
            return deep ? 30000u : 120u;
        });
        for (int direct : {0, 1}) {
            CUnsharpMaskParams p;
            p.Radius = 3.0f;
            p.UseNoCache = direct;
            CDIBPtr out = Sharpen(src, p);
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_TRUE(ft::SamePixels(out, src));
        }
    }
}

TEST(UnsharpMask, CachedPlanesFollowTheRadiusNotTheAmount) {
    std::mt19937 rng(4);
    CDIBPtr src = ft::Make(32, 24, 24, [&](int, int, int) { return rng() % 256; });
    CUnsharpMask kept;
    CUnsharpMaskParams p;
    p.Radius = 2.0f;
    ASSERT_FALSE(kept.Apply(src, p).IsEmpty());
    p.Amount = 90;
    CDIBPtr second = kept.Apply(src, p);
    EXPECT_TRUE(ft::SamePixels(second, Sharpen(src, p)));
    // A new source after ReleaseCaches is sharpened on its own planes.
    CDIBPtr other = ft::Make(32, 24, 24, [](int x, int y, int) { return Scene(x, y); });
    kept.ReleaseCaches();
    EXPECT_TRUE(ft::SamePixels(kept.Apply(other, p), Sharpen(other, p)));
    // A source of another size never reads the stale planes.
    CDIBPtr small = ft::MakeConst(5, 5, 24, 50);
    EXPECT_TRUE(kept.Apply(small, p).IsEmpty() || ft::SamePixels(kept.Apply(small, p), small));
}

TEST(UnsharpMask, EdgeMask) {
    CDIBPtr src = ft::Make(30, 20, 24, [](int x, int y, int) { return Scene(x, y); });
    // Without a mask strength the shown mask is white.
    CUnsharpMaskParams show;
    show.ShowMask = 1;
    CDIBPtr white = Sharpen(src, show);
    ASSERT_FALSE(white.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(white, ft::MakeConst(30, 20, 24, 255)));
    // With one, the outermost rows and columns keep the source's pixels.
    CUnsharpMaskParams masked;
    masked.MaskAmount = 50;
    masked.Radius = 2.0f;
    CDIBPtr out = Sharpen(src, masked);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(ft::Get(out, x, 0, 1), ft::Get(src, x, 0, 1));
        EXPECT_EQ(ft::Get(out, x, 19, 1), ft::Get(src, x, 19, 1));
    }
    for (int y = 0; y < 20; ++y) EXPECT_EQ(ft::Get(out, 0, y, 0), ft::Get(src, 0, y, 0));
    EXPECT_FALSE(ft::SamePixels(out, src));
}

TEST(UnsharpMask, RefusalsProgressAndCancel) {
    CDIBPtr src = ft::Make(50, 40, 24, [](int x, int y, int) { return Scene(x, y); });
    CUnsharpMaskParams bad;
    bad.Amount = 0;
    EXPECT_TRUE(Sharpen(src, bad).IsEmpty());
    CUnsharpMaskParams direct;
    direct.UseNoCache = 1;
    direct.Radius = 0.5f;
    EXPECT_TRUE(Sharpen(ft::MakeConst(8, 8, 64, 100), direct).IsEmpty());

    CUnsharpMaskParams p;
    ft::ProgressLog log;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    ASSERT_FALSE(Sharpen(src, p).IsEmpty());
    ASSERT_FALSE(log.positions.empty());
    for (size_t i = 1; i < log.positions.size(); ++i) EXPECT_GE(log.positions[i], log.positions[i - 1]);
    EXPECT_LE(log.positions.back(), 100);
    for (int at : {0, 2, 6}) {
        ft::ProgressLog stop;
        stop.cancelAfter = at;
        p.ProgressUserData = &stop;
        EXPECT_TRUE(Sharpen(src, p).IsEmpty()) << at;
    }
}

TEST(LumaChroma, RowConvertersRoundTripGreyAndClampColour) {
    // Grey pixels keep their level through both directions, 8 and 16 bits.
    std::uint8_t px[6] = {7, 7, 7, 200, 200, 200}, y[2], cb[2], cr[2], back[6] = {};
    RGBToYCbCrRow(px, y, cb, cr, 2, 3);
    EXPECT_EQ(y[1], 200);
    EXPECT_EQ(cb[0], 128);
    YCbCrToRGBRow(y, cb, cr, back, 2, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 6), std::vector<std::uint8_t>(px, px + 6));
    std::uint16_t deep[4] = {40000, 40000, 40000, 9}, y16[1], cb16[1], cr16[1], out16[4];
    RGBToYCbCr16(deep, y16, cb16, cr16, 1);
    EXPECT_EQ(y16[0], 40000);
    YCbCrToRGB16(y16, cb16, cr16, out16, 1);
    EXPECT_EQ(out16[0], 40000);
    EXPECT_EQ(out16[3], 0);  // alpha written 0
    // Saturated red: luma 76, and back within the channel range.
    std::uint8_t red[3] = {0, 0, 255}, r3[3];
    RGBToYCbCr8(red, y, cb, cr, 1, 3);
    EXPECT_EQ(y[0], 76);  // (4899 * 255 + 8192) >> 14
    YCbCrToRGB8(y, cb, cr, r3, 1, 3);
    EXPECT_GE(r3[2], 253);
    EXPECT_LE(r3[1], 2);
}

// The 8-bit sharpening looks the correction up by the difference between
// blur and luma; every difference and gain shape must give Gain::Correct.
TEST(UnsharpMask, GreyCorrectionsMatchTheGainOverEveryDifference) {
    std::mt19937 rng(5);
    // Noise with large jumps: differences across the whole range.
    CDIBPtr src = ft::Make(64, 48, 8, [&](int, int, int) { return rng() % 2 ? rng() % 256 : 255u * (rng() % 2); });
    struct Case {
        int threshold, detail, amount;
    } cases[] = {{0, 50, 200}, {10, 0, 500}, {40, 100, 50}, {255, 20, 1}, {3, 75, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threshold << " " << c.detail << " " << c.amount);
        CUnsharpMaskParams p;
        p.Radius = 3.0f;
        p.Threshold = c.threshold;
        p.Detail = c.detail;
        p.Amount = c.amount;
        CDIBPtr out = Sharpen(src, p);
        ASSERT_FALSE(out.IsEmpty());
        CGaussianBlur blur;
        CGaussianBlurParams bp;
        bp.Radius = 3.0f;
        CDIBPtr b = blur.Apply(src, bp);
        const auto g = CUnsharpMask::MakeGain(p, false);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const int v = static_cast<int>(ft::Get(src, x, y)), bv = static_cast<int>(ft::Get(b, x, y));
                ASSERT_EQ(ft::Get(out, x, y), static_cast<unsigned>(std::clamp(v + g.Correct(v, bv), 0, 255)))
                    << x << "," << y;
            }
    }
}

// Long rows (the vector loops) convert every value exactly as a pixel on its
// own does, for 3- and 4-byte pixels, and leave the fourth byte alone.
TEST(LumaChroma, RowsConvertEveryValueLikeSinglePixels) {
    constexpr int kW = 4096;
    for (int step : {3, 4}) {
        SCOPED_TRACE(step);
        std::vector<std::uint8_t> px(kW * step), y(kW), cb(kW), cr(kW), back(kW * step, 77);
        for (int block = 0; block < (1 << 24) / kW; ++block) {
            for (int x = 0; x < kW; ++x) {
                const int v = block * kW + x;
                px[x * step] = static_cast<std::uint8_t>(v);
                px[x * step + 1] = static_cast<std::uint8_t>(v >> 8);
                px[x * step + 2] = static_cast<std::uint8_t>(v >> 16);
                if (step == 4) px[x * step + 3] = 77;
            }
            RGBToYCbCr8(px.data(), y.data(), cb.data(), cr.data(), kW, step);
            // The planes read back as colours (cb and cr swapped too, so
            // that the inverse meets every combination over the blocks).
            YCbCrToRGB8(y.data(), cr.data(), cb.data(), back.data(), kW, step);
            for (int x = 0; x < kW; x += 97) {
                std::uint8_t y1, cb1, cr1, one[4] = {0, 0, 0, 77};
                RGBToYCbCr8(&px[x * step], &y1, &cb1, &cr1, 1, step);
                ASSERT_EQ(y1, y[x]);
                ASSERT_EQ(cb1, cb[x]);
                ASSERT_EQ(cr1, cr[x]);
                YCbCrToRGB8(&y[x], &cr[x], &cb[x], one, 1, step);
                for (int c = 0; c < step; ++c) ASSERT_EQ(one[c], back[x * step + c]) << x;
            }
        }
    }
}

TEST(LumaChroma, QuarterBilinearSample) {
    // Two rows of two pixels; stride 8 (rows DWORD aligned).
    std::uint8_t img[16] = {0, 0, 0, 40, 40, 40, 0, 0, 80, 80, 80, 120, 120, 120, 0, 0};
    std::uint8_t out[3];
    SampleBilinearQuarter(img, 8, out, 2, 2, 2, 0, 2);  // x 0.5, y 0.5
    EXPECT_EQ(out[0], 60);
    SampleBilinearQuarter(img, 8, out, 2, 2, 1, 0, 0);  // x 0.25: (0*3 + 40) / 4
    EXPECT_EQ(out[0], 10);
    SampleBilinearQuarter(img, 8, out, 2, 2, 4 + 3, 0, 0);  // last column: itself
    EXPECT_EQ(out[0], 40);
}
