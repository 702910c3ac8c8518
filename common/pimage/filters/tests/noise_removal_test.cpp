// Hybrid and pyramid noise removal on small generated pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/denoise/hybrid_noise_removal.h"
#include "common/pimage/filters/denoise/laplacian_pyramid.h"
#include "common/pimage/filters/denoise/pyramid_noise_removal.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Hybrid(const CDIBPtr& src, int size, double luma, double chroma, int conversion = 1, int threads = 1,
               FilterProgressCallback cb = nullptr, void* user = nullptr) {
    CHybridNoiseRemoval f;
    CHybridNoiseRemovalParams p;
    p.Size = size;
    p.LuminanceTolerance = luma;
    p.ChromaTolerance = chroma;
    p.ConversionAllowed = conversion;
    p.ThreadsAllowed = threads;
    p.ProgressCallback = cb;
    p.ProgressUserData = user;
    return f.Apply(src, p);
}

TEST(HybridNoiseRemoval, ScaleTable) {
    struct Case {
        int size;
        double tol;
        bool wide;
        std::array<int, 4> radius, tolerance;
    };
    const Case cases[] = {
        {0, 1.0, false, {0, 0, 0, 1}, {33, 50, 200, 1000}},
        {4, 0.3, false, {2, 0, 0, 1}, {10, 15, 60, 300}},
        {18, 0.3, false, {9, 3, 2, 1}, {10, 15, 60, 300}},
        {10, 0.3, true, {5, 2, 1, 1}, {2560, 3840, 15360, 76800}},
        {10, 0.004, false, {5, 2, 1, 1}, {0, 0, 0, 0}},            // trunc(0.4 + 0.5) = 0
        {10, -3.0, false, {5, 2, 1, 1}, {0, 0, 0, 0}},             // negative: nothing below it
        {10, std::nan(""), false, {5, 2, 1, 1}, {0, 0, 0, 0}},     // NaN from stored settings
        {10, 1e300, true, {5, 2, 1, 1}, {8533333, 12800000, 51200000, 256000000}},  // held, no overflow
    };
    for (const Case& c : cases) {
        const HybridNoiseScales s = MakeHybridNoiseScales(c.size, c.tol, c.wide);
        EXPECT_EQ(s.radius, c.radius) << c.size << " " << c.tol;
        EXPECT_EQ(s.tolerance, c.tolerance) << c.size << " " << c.tol;
    }
}

// Grey pictures (format conversion off) show the plane arithmetic directly.
TEST(HybridNoiseRemoval, GreyPlaneCases) {
    struct Case {
        const char* what;
        int bpp, size;
        double tol;
        int x, y;          // where the odd value sits
        unsigned odd;      // on a field of `field`
        unsigned field;
        unsigned expect;   // at (x, y) afterwards
    };
    const Case cases[] = {
        {"spike inside the radius-1 tolerance (1000) goes", 8, 0, 1.0, 4, 4, 110, 100, 100},
        {"spike at the tolerance (10t = 10) stays", 8, 1, 0.01, 4, 4, 110, 100, 110},
        {"spike just inside (10t = 20) goes", 8, 1, 0.02, 4, 4, 110, 100, 100},
        {"outermost column never changes", 8, 0, 1.0, 0, 4, 110, 100, 110},
        {"outermost row never changes", 8, 0, 1.0, 4, 8, 110, 100, 110},
        {"both tolerances 0: nothing changes", 8, 6, 0.0, 4, 4, 110, 100, 110},
        {"16-bit: tolerance shifted by 8 (10 x 256 = 2560)", 16, 0, 0.01, 4, 4, 100 * 256 + 2559, 100 * 256,
         100 * 256},
        {"16-bit: a difference of 2560 stays", 16, 0, 0.01, 4, 4, 100 * 256 + 2560, 100 * 256, 100 * 256 + 2560},
        // Size 4: radius 2 with tolerance t / 3 = 3 first, then radius 1 with 10t = 100.
        {"size 4: wide scale too strict, radius 1 takes it", 8, 4, 1.0, 4, 4, 150, 100, 100},
        {"size 4: wide scale takes a small step", 8, 4, 1.0, 4, 4, 102, 100, 100},
    };
    for (const Case& c : cases) {
        CDIBPtr src = ft::MakeConst(9, 9, c.bpp, c.field);
        ft::Set(src, c.x, c.y, 0, c.odd);
        CDIBPtr out = Hybrid(src, c.size, c.tol, 0.0, /*conversion=*/0);
        ASSERT_FALSE(out.IsEmpty()) << c.what;
        ASSERT_EQ(out->GetBitCount(), c.bpp);
        EXPECT_EQ(ft::Get(out, c.x, c.y), c.expect) << c.what;
    }
}

TEST(HybridNoiseRemoval, ThinLinesSurviveWhereSpeckleGoes) {
    // A one-pixel horizontal line and an isolated speck on black: the line's
    // row median keeps it, the speck's medians are all black.
    CDIBPtr src = ft::MakeConst(15, 15, 8, 0);
    for (int x = 0; x < 15; ++x) ft::Set(src, x, 7, 0, 200);
    ft::Set(src, 3, 3, 0, 60);
    CDIBPtr out = Hybrid(src, 10, 1.0, 0.0, 0);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 0; x < 15; ++x) EXPECT_EQ(ft::Get(out, x, 7), 200u) << x;
    EXPECT_EQ(ft::Get(out, 3, 3), 0u);
}

TEST(HybridNoiseRemoval, ColourPicturesAndAlpha) {
    // A flat 24-bit picture with one odd pixel comes back flat (luma and
    // chroma both within tolerance) except for the YCbCr round trip.
    CDIBPtr flat = ft::MakeConst(9, 9, 24, 120);
    CDIBPtr src = ft::MakeConst(9, 9, 24, 120);
    ft::Set(src, 4, 4, 2, 140);
    CDIBPtr out = Hybrid(src, 3, 1.0, 1.0);
    ASSERT_FALSE(out.IsEmpty());
    CDIBPtr roundTrip = Hybrid(flat, 3, 0.0, 0.0);
    EXPECT_TRUE(ft::SamePixels(out, roundTrip));

    // 64-bit: the alpha of the source comes back.
    CDIBPtr src64 = ft::Make(9, 9, 64, [](int x, int y, int c) { return c == 3 ? 1000u * (x + y) : 30000u; });
    CDIBPtr out64 = Hybrid(src64, 3, 1.0, 1.0);
    ASSERT_FALSE(out64.IsEmpty());
    ASSERT_EQ(out64->GetBitCount(), 64);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(ft::Get(out64, x, y, 3), 1000u * (x + y));
}

TEST(HybridNoiseRemoval, RefusalsAndCancel) {
    CDIBPtr src = ft::MakeConst(12, 12, 24, 50);
    EXPECT_TRUE(Hybrid(src, -1, 1.0, 1.0).IsEmpty());
    // A window far larger than the picture is switched off, never allocated.
    CDIBPtr huge = Hybrid(src, 2000000000, 1.0, 1.0);
    ASSERT_FALSE(huge.IsEmpty());
    ft::ProgressLog log;
    log.cancelAfter = 3;
    EXPECT_TRUE(Hybrid(src, 6, 1.0, 1.0, 1, 0, &ft::ProgressLog::Callback, &log).IsEmpty());
    EXPECT_EQ(log.positions.size(), 4u);
}

TEST(HybridNoiseRemoval, BandsEqualOneThread) {
    par::SetMaxThreads(4);
    std::mt19937 rng(5);
    CDIBPtr src = ft::Make(40, 97, 24, [&](int x, int y, int c) { return (x * 3 + y * 2 + c * 40 + (rng() & 31)) & 255u; });
    for (int size : {1, 4, 9, 20}) {
        CDIBPtr one = Hybrid(src, size, 0.2, 0.3, 1, 0);
        CDIBPtr bands = Hybrid(src, size, 0.2, 0.3, 1, 1);
        ASSERT_FALSE(one.IsEmpty());
        ASSERT_FALSE(bands.IsEmpty());
        EXPECT_TRUE(ft::SamePixels(one, bands)) << size;
        EXPECT_GT(ft::MaxDiff(one, src), 0u) << size;
    }
    par::SetMaxThreads(0);
}


PyramidNoiseLevel Level(double strength, double coring, double median, double range, int radius, int passes) {
    PyramidNoiseLevel l;
    l.Strength = strength, l.CoringThreshold = coring, l.MedianWeight = median, l.RangeScale = range;
    l.Radius = radius, l.Passes = passes;
    return l;
}

CPyramidNoiseRemovalParams SomeSettings() {
    CPyramidNoiseRemovalParams p;
    for (int k = 0; k < 4; ++k) {
        p.LuminanceLevels[static_cast<size_t>(k)] = Level(0.8, 4 + k, 0.25, 0.1 * (k + 1), 1 + k % 2, 1 + k % 2);
        p.ChromaLevels[static_cast<size_t>(k)] = Level(1.0, 6, 0.0, 0.2, 2, 2);
    }
    return p;
}

TEST(PyramidNoiseRemoval, WorkingTables) {
    CPyramidNoiseRemovalParams p;
    for (int k = 0; k < 4; ++k) {
        p.LuminanceLevels[static_cast<size_t>(k)] = Level(0.5, 10 + k, 0.6, 0.1 + k, 1, 1);
        p.ChromaLevels[static_cast<size_t>(k)] = Level(1.0, 20 + k, 0.0, 0.2, 2, 2);
    }
    p.LuminanceStrength = 2.0, p.ChromaStrength = 1.5, p.LuminanceBlend = 0.5;
    struct Case {
        double scale;
        bool off;
        // luminance level 0 and 3 coring threshold, level 0 median weight,
        // chroma level 0 passes and level 3 coring threshold
        double lum0Coring, lum3Coring, lum0Median;
        int chroma0Passes;
        double chroma3Coring;
    };
    const Case cases[] = {
        {1.0, false, 20, 26, 0.3, 4, 34.5},         // passes 2 x 1.5 + 1 = 4
        {0.5, false, 44, 0, 0.6, 4, 0},             // shifted one finer, x 2
        {0.25, false, 48, 0, 0.6, 4, 0},            // shifted two finer, x 2
        {0.125, false, 24, 0, 0.3, 4, 0},           // x 1
        {0.1, true, 0, 0, 0, 0, 0},
        {std::nan(""), true, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        p.Scale = c.scale;
        const PyramidNoiseTables t = MakePyramidNoiseTables(p);
        ASSERT_EQ(t.off, c.off) << c.scale;
        if (c.off) continue;
        EXPECT_DOUBLE_EQ(t.luminance[0].CoringThreshold, c.lum0Coring) << c.scale;
        EXPECT_DOUBLE_EQ(t.luminance[3].CoringThreshold, c.lum3Coring) << c.scale;
        EXPECT_DOUBLE_EQ(t.luminance[0].MedianWeight, c.lum0Median) << c.scale;
        EXPECT_DOUBLE_EQ(t.luminance[0].Strength, 0.25) << c.scale;
        EXPECT_EQ(t.chroma[0].Passes, c.chroma0Passes) << c.scale;
        EXPECT_DOUBLE_EQ(t.chroma[3].CoringThreshold, c.chroma3Coring) << c.scale;
        EXPECT_EQ(t.luminance[4], PyramidNoiseLevel{});
    }
}

TEST(PyramidNoiseRemoval, RangeWeights) {
    struct Case {
        double sigma;
        int max, delta;
        std::int64_t weight;
    };
    const Case cases[] = {
        {0.1, 255, 0, 26075}, {0.1, 255, 1, 25916}, {0.1, 255, 127, 260}, {0.1, 255, -255, 65},
        {0.5, 65535, 0, 5215}, {0.5, 65535, 32767, 1043}, {0.5, 65535, 65535, 306},
        {1e-12, 255, 0, 2147483648LL},  // held so that the window sums stay in 64 bits
    };
    for (const Case& c : cases) {
        const auto w = PyramidRangeWeights(c.sigma, c.max);
        EXPECT_EQ(w[static_cast<size_t>(c.delta + c.max)], c.weight) << c.sigma << " " << c.delta;
    }
}

TEST(LaplacianPyramid, LevelsAndRoundTrip) {
    for (int bpp : {8, 16}) {
        const unsigned scale = bpp == 16 ? 257 : 1;
        CDIBPtr img = ft::Make(9, 11, bpp, [&](int x, int y, int) { return (20u + 7u * x + 5u * y) * scale; });
        LaplacianPyramid pyramid;
        ASSERT_TRUE(pyramid.Build(img, 5, nullptr, nullptr, 0, 1));
        const int widths[] = {9, 5, 3, 2, 1}, heights[] = {11, 6, 3, 2, 1};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(pyramid.GetLevel(k)->GetWidth(), widths[k]);
            EXPECT_EQ(pyramid.GetLevel(k)->GetHeight(), heights[k]);
        }
        EXPECT_TRUE(pyramid.GetLevel(5).IsEmpty());
        EXPECT_FALSE(pyramid.SetLevel(5, img));
        CDIBPtr level;
        for (int k = 0; k < 4; ++k) level = pyramid.Collapse(nullptr, nullptr, 0, 1);
        ASSERT_FALSE(level.IsEmpty());
        EXPECT_TRUE(ft::SamePixels(level, img)) << bpp;  // gentle ramp: no difference clipped
        EXPECT_TRUE(pyramid.Collapse(nullptr, nullptr, 0, 1).IsEmpty());
    }
    LaplacianPyramid pyramid;
    EXPECT_FALSE(pyramid.Build(ft::MakeConst(8, 20, 8, 5), 5, nullptr, nullptr, 0, 1));  // 8 -> 4 -> 2 -> 1 -> ?
    EXPECT_FALSE(pyramid.Build(ft::MakeConst(20, 20, 24, 5), 2, nullptr, nullptr, 0, 1));  // grey only
    EXPECT_EQ(pyramid.GetLevelCount(), 0);
}

TEST(HybridMedian5x5, MedianAndBlend) {
    struct Case {
        double weight;
        unsigned spike, expect;
    };
    const Case cases[] = {{1.0, 200, 100}, {0.5, 200, 150}, {0.0, 200, 200}, {std::nan(""), 200, 200}};
    for (const Case& c : cases) {
        CDIBPtr src = ft::MakeConst(7, 7, 8, 100);
        ft::Set(src, 3, 3, 0, c.spike);
        CDIBPtr dst = AllocateGrey(7, 7, false);
        ASSERT_TRUE(HybridMedian5x5(src, dst, c.weight, nullptr, nullptr, 0, 1));
        EXPECT_EQ(ft::Get(dst, 3, 3), c.expect) << c.weight;
    }
    // A one-pixel line keeps its value (five of the plus-shaped nine), in
    // place as well.
    CDIBPtr line = ft::Make(9, 9, 16, [](int, int y, int) { return y == 4 ? 50000u : 1000u; });
    ASSERT_TRUE(HybridMedian5x5(line, line, 1.0, nullptr, nullptr, 0, 1));
    for (int x = 0; x < 9; ++x) EXPECT_EQ(ft::Get(line, x, 4), 50000u);
}

TEST(PyramidNoiseRemoval, WholeRuns) {
    CPyramidNoiseRemoval f;
    // Scale below 1/8: the source itself.
    CDIBPtr src = ft::MakeConst(16, 16, 24, 90);
    CPyramidNoiseRemovalParams off = SomeSettings();
    off.Scale = 0.1;
    EXPECT_EQ(f.Apply(src, off).Get(), src.Get());
    // All records zero: a grey source is handed back, a colour one comes
    // back as a new picture after the round trip.
    CPyramidNoiseRemovalParams zero;
    zero.ConversionAllowed = 0;
    CDIBPtr grey = ft::MakeConst(16, 16, 8, 90);
    EXPECT_EQ(f.Apply(grey, zero).Get(), grey.Get());
    CDIBPtr colour = f.Apply(src, zero);
    ASSERT_FALSE(colour.IsEmpty());
    EXPECT_NE(colour.Get(), src.Get());
    EXPECT_LE(ft::MaxDiff(colour, src), 1u);
    // Too small for five levels: refused when there is work.
    CPyramidNoiseRemovalParams work = SomeSettings();
    work.ConversionAllowed = 0;
    EXPECT_TRUE(f.Apply(ft::MakeConst(8, 30, 8, 90), work).IsEmpty());
    // A flat picture stays flat at every depth (no bias in the pyramid, the
    // coring or the smoothing).
    for (int bpp : {8, 16, 24, 64}) {
        const unsigned v = bpp == 16 || bpp == 64 ? 30000u : 117u;
        CDIBPtr flat = ft::MakeConst(21, 18, bpp, v);
        CDIBPtr out = f.Apply(flat, work);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        const unsigned slack = bpp == 24 ? 1u : (bpp == 64 ? 2u : 0u);  // YCbCr round trip
        EXPECT_LE(ft::MaxDiff(out, flat), slack) << bpp;
    }
}

TEST(PyramidNoiseRemoval, NoiseGoesEdgesStay) {
    std::mt19937 rng(3);
    CDIBPtr src = ft::Make(48, 40, 8, [&](int x, int, int) { return (x < 24 ? 60u : 190u) + rng() % 13u - 6u; });
    CPyramidNoiseRemoval f;
    CPyramidNoiseRemovalParams p;
    p.ConversionAllowed = 0;
    for (int k = 0; k < 4; ++k) p.LuminanceLevels[static_cast<size_t>(k)] = Level(1.0, 8, 0.0, 0.15, 2, 2);
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    auto spread = [](const CDIBPtr& img, int x0, int x1) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 4; y < 36; ++y)
            for (int x = x0; x < x1; ++x) {
                const double v = ft::Get(img, x, y);
                sum += v, sq += v * v, ++n;
            }
        return std::sqrt(sq / n - (sum / n) * (sum / n));
    };
    EXPECT_LT(spread(out, 4, 20), 0.5 * spread(src, 4, 20));
    EXPECT_LT(spread(out, 28, 44), 0.5 * spread(src, 28, 44));
    for (int y = 4; y < 36; ++y) {
        EXPECT_LT(ft::Get(out, 21, y), 90u) << y;  // the step is not washed out
        EXPECT_GT(ft::Get(out, 26, y), 160u) << y;
    }
}

TEST(PyramidNoiseRemoval, InPlaceCancelAndAlpha) {
    CPyramidNoiseRemoval f;
    CPyramidNoiseRemovalParams p = SomeSettings();
    CDIBPtr src = ft::Make(20, 20, 24, [](int x, int y, int c) { return (x * 9 + y * 5 + c * 30) & 255u; });
    p.InPlace = 1;
    EXPECT_EQ(f.Apply(src, p).Get(), src.Get());
    p.InPlace = 0;
    for (int cancelAt : {0, 2, 6}) {
        ft::ProgressLog log;
        log.cancelAfter = cancelAt;
        p.ProgressCallback = &ft::ProgressLog::Callback;
        p.ProgressUserData = &log;
        EXPECT_TRUE(f.Apply(src, p).IsEmpty()) << cancelAt;
    }
    p.ProgressCallback = nullptr;
    CDIBPtr src64 = ft::Make(20, 20, 64, [](int x, int y, int c) { return c == 3 ? 999u * x : 20000u + 300u * y; });
    p.ConversionAllowed = 0;
    CDIBPtr out64 = f.Apply(src64, p);
    ASSERT_FALSE(out64.IsEmpty());
    EXPECT_EQ(ft::Get(out64, 7, 3, 3), 999u * 7);
}

}  // namespace
