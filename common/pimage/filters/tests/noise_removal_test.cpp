// Hybrid and pyramid noise removal on small generated pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/denoise/hybrid_noise_removal.h"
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

}  // namespace
