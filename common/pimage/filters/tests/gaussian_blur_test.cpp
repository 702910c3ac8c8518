#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/gaussian_blur_passes.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Blur(const CDIBPtr& src, float radius, int integer = 0, int stop = 1, int gpu64 = 1) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = radius;
    p.IntegerRadius = integer;
    p.StopBlurringAtBorders = stop;
    p.UseGPUFor64Bit = gpu64;
    return blur.Apply(src, p);
}

// Direct (non-running-sum) form of one blurred line, integer kernel.
std::vector<long long> RefLineInteger(const std::vector<long long>& x, int d, bool stop) {
    const int L = static_cast<int>(x.size());
    auto xh = [&](int k) { return x[std::clamp(k, 0, L - 1)]; };
    std::vector<long long> out(L);
    for (int j = 0; j < L; ++j) {
        long long T = 0;
        for (int k = -(d - 1); k <= d - 1; ++k) T += (d - std::abs(k)) * xh(j + k);
        long long wLo = 0, wHi = 0;
        if (stop) {
            const long long nLo = d - j, nHi = d - L + j + 1;
            if (nLo > 0) wLo = (nLo - 1) * nLo / 2;
            if (nHi > 0) wHi = (nHi - 1) * nHi / 2;
        }
        const long long div = static_cast<long long>(d) * d - wLo - wHi;
        out[j] = (T - x[0] * wLo - x[L - 1] * wHi + div / 2) / div;
    }
    return out;
}

// Direct form, fractional kernel, in double precision.
std::vector<long long> RefLineFractional(const std::vector<long long>& x, float r, bool stop, bool half) {
    const int L = static_cast<int>(x.size());
    auto xh = [&](int k) { return static_cast<double>(x[std::clamp(k, 0, L - 1)]); };
    const float R = std::sqrt(r * r * 0.5625f + 1.0f);
    const int f = static_cast<int>(std::floor(R));
    const float a = R - static_cast<float>(f);
    const double N = (2 * f + 1) * static_cast<double>(a) + f * f;
    std::vector<long long> out(L);
    for (int j = 0; j < L; ++j) {
        double T = 0;
        for (int k = -f; k <= f; ++k) T += (R - std::abs(k)) * xh(j + k);
        int wLo = 0, wHi = 0;
        if (stop) {
            const int nLo = f - j, nHi = j + f + 1 - L;
            if (nLo > 0) wLo = static_cast<int>(static_cast<float>(nLo * (nLo - 1) / 2) + static_cast<float>(nLo) * a);
            if (nHi > 0) wHi = static_cast<int>(static_cast<float>(nHi * (nHi - 1) / 2) + static_cast<float>(nHi) * a);
        }
        double q = (T - x[0] * static_cast<double>(wLo) - x[L - 1] * static_cast<double>(wHi)) / (N - wLo - wHi);
        if (half) q += 0.5;
        out[j] = static_cast<long long>(std::max(0.0, q));
    }
    return out;
}

// Two-pass reference: columns from the source, then rows in place.
CDIBPtr RefBlur(const CDIBPtr& src, const std::function<std::vector<long long>(const std::vector<long long>&)>& line,
                int channels) {
    const int w = src->GetWidth(), h = src->GetHeight();
    CDIBPtr out = ft::Make(w, h, src->GetBitCount(), [&](int x, int y, int c) { return ft::Get(src, x, y, c); });
    for (int c = 0; c < channels; ++c) {
        for (int x = 0; x < w; ++x) {
            std::vector<long long> v(h);
            for (int y = 0; y < h; ++y) v[y] = ft::Get(src, x, y, c);
            auto o = line(v);
            for (int y = 0; y < h; ++y) ft::Set(out, x, y, c, static_cast<unsigned>(o[y]));
        }
        for (int y = 0; y < h; ++y) {
            std::vector<long long> v(w);
            for (int x = 0; x < w; ++x) v[x] = ft::Get(out, x, y, c);
            auto o = line(v);
            for (int x = 0; x < w; ++x) ft::Set(out, x, y, c, static_cast<unsigned>(o[x]));
        }
    }
    return out;
}

CDIBPtr Noise(int w, int h, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    const unsigned top = (bpp == 16 || bpp == 64) ? 65535u : 255u;
    return ft::Make(w, h, bpp, [&](int, int, int) { return rng() % (top + 1); });
}

}  // namespace

TEST(GaussianBlur, RunningSumsMatchDirectConvolution) {
    struct Case {
        int bpp;
        float radius;
        int integer;
        int stop;
    };
    const Case cases[] = {
        {24, 1.0f, 1, 1}, {24, 5.0f, 1, 0},  {8, 3.0f, 1, 1},    {16, 7.0f, 1, 1},   {64, 2.0f, 1, 0},
        {24, 2.0f, 0, 1}, {24, 6.5f, 0, 0},  {8, 4.0f, 0, 1},    {16, 3.3f, 0, 1},   {64, 9.0f, 0, 1},
        {24, 40.f, 1, 1}, {8, 30.0f, 0, 1},  {16, 130.0f, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "bpp " << k.bpp << " radius " << k.radius << " integer " << k.integer
                                        << " stop " << k.stop);
        CDIBPtr src = Noise(23, 17, k.bpp, 7u + k.bpp);
        CDIBPtr got = Blur(src, k.radius, k.integer, k.stop, 0);
        ASSERT_FALSE(got.IsEmpty());
        const int channels = k.bpp == 8 || k.bpp == 16 ? 1 : 3;
        const bool half = true;
        CDIBPtr ref = RefBlur(
            src,
            [&](const std::vector<long long>& v) {
                if (k.integer) {
                    const int d = static_cast<int>(k.radius * 0.75f + 0.5f) + 1;
                    return RefLineInteger(v, d, k.stop != 0);
                }
                return RefLineFractional(v, k.radius, k.stop != 0, half);
            },
            channels);
        if (k.bpp == 64) {
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 23; ++x) ft::Set(ref, x, y, 3, 65535);
        }
        if (k.integer) {
            // The integer kernel is exact.
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 23; ++x)
                    for (int c = 0; c < channels; ++c) ASSERT_EQ(ft::Get(got, x, y, c), ft::Get(ref, x, y, c));
        } else {
            EXPECT_LE(ft::MaxDiff(got, ref), 1u);
        }
        if (k.bpp == 64) {
            for (int x = 0; x < 23; ++x) EXPECT_EQ(ft::Get(got, x, 5, 3), 65535u);
        }
    }
}

TEST(GaussianBlur, HandComputedColumns) {
    // r = 2, fractional, a 200 among zeros in a one-pixel-wide column.
    {
        CDIBPtr src = ft::Make(1, 11, 24, [](int, int y, int) { return y == 5 ? 200u : 0u; });
        CDIBPtr out = Blur(src, 2.0f);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 0, 3), 0u);
        EXPECT_EQ(ft::Get(out, 0, 4), 47u);
        EXPECT_EQ(ft::Get(out, 0, 5), 106u);
        EXPECT_EQ(ft::Get(out, 0, 6), 47u);
        EXPECT_EQ(ft::Get(out, 0, 7), 0u);
    }
    // r = 5 with dropped border taps: the truncated outside weight gives 89.
    {
        CDIBPtr src = ft::Make(1, 20, 24, [](int, int y, int) { return y == 0 ? 200u : 0u; });
        CDIBPtr out = Blur(src, 5.0f);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 0, 0), 89u);
    }
    // Integer r = 1: weights 1 2 1 over 4; at the border 2 1 over 3.
    {
        CDIBPtr src = ft::Make(1, 6, 24, [](int, int y, int) { return y == 0 ? 90u : (y == 3 ? 100u : 0u); });
        CDIBPtr out = Blur(src, 1.0f, 1, 1);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 0, 0), 60u);  // (2*90 + 0 + 1) / 3
        EXPECT_EQ(ft::Get(out, 0, 2), 25u);  // (100 + 2) / 4
        EXPECT_EQ(ft::Get(out, 0, 3), 50u);
    }
    // A white line one pixel high stays white in integer mode.
    {
        CDIBPtr src = ft::MakeConst(9, 1, 24, 255);
        EXPECT_TRUE(ft::SamePixels(Blur(src, 1.0f, 1, 1), src));
        EXPECT_TRUE(ft::SamePixels(Blur(src, 1.0f, 1, 0), src));
    }
    // Grey images keep a flat level: the single-precision quotient of a flat
    // 100 is 99.99999 in each pass and is rounded, not truncated.
    {
        CDIBPtr src = ft::MakeConst(8, 8, 8, 100);
        CDIBPtr out = Blur(src, 0.37f);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(ft::Get(out, x, y), 100u);
    }
}

TEST(GaussianBlur, IdentityAndFlatImages) {
    for (int bpp : {8, 16, 24, 64}) {
        for (int integer : {0, 1}) {
            for (int stop : {0, 1}) {
                SCOPED_TRACE(testing::Message() << bpp << " " << integer << " " << stop);
                CDIBPtr src = Noise(13, 9, bpp, 3);
                if (bpp == 64) {
                    for (int y = 0; y < 9; ++y)
                        for (int x = 0; x < 13; ++x) ft::Set(src, x, y, 3, 65535);
                }
                EXPECT_TRUE(ft::SamePixels(Blur(src, 0.0f, integer, stop, 0), src));
                CDIBPtr flat = ft::MakeConst(13, 9, bpp, bpp == 16 || bpp == 64 ? 65535 : 255);
                EXPECT_TRUE(ft::SamePixels(Blur(flat, 4.5f, integer, stop, 0), flat));
                CDIBPtr mid = ft::Make(13, 9, bpp, [bpp](int, int, int c) { return c == 3 && bpp == 64 ? 65535u : 120u; });
                EXPECT_TRUE(ft::SamePixels(Blur(mid, 3.0f, integer, stop, 0), mid));
            }
        }
    }
}

TEST(GaussianBlur, RefusalsAndRoutes) {
    CDIBPtr src24 = Noise(10, 10, 24, 1);
    EXPECT_TRUE(Blur(src24, -0.5f).IsEmpty());
    EXPECT_TRUE(Blur(CDIBPtr(), 3.0f).IsEmpty());
    // 32-bit images go to the graphics layer only; without it: empty.
    EXPECT_TRUE(Blur(Noise(10, 10, 32, 2), 3.0f).IsEmpty());
    // 64-bit by default likewise, on the processor when asked.
    CDIBPtr src64 = Noise(10, 10, 64, 3);
    EXPECT_TRUE(Blur(src64, 3.0f).IsEmpty());
    CDIBPtr cpu64 = Blur(src64, 3.0f, 0, 1, 0);
    ASSERT_FALSE(cpu64.IsEmpty());
    EXPECT_EQ(ft::Get(cpu64, 4, 4, 3), 65535u);
    // One-pixel images.
    CDIBPtr one = ft::MakeConst(1, 1, 24, 77);
    EXPECT_TRUE(ft::SamePixels(Blur(one, 50.0f, 0), one));
    EXPECT_TRUE(ft::SamePixels(Blur(one, 50.0f, 1), one));
    // A driver given another depth returns 0 and leaves the result alone.
    CDIBPtr s32 = Noise(4, 4, 32, 4), r32 = ft::MakeConst(4, 4, 32, 9);
    CGaussianBlurParams p;
    EXPECT_EQ(CGaussianBlur::BlurFractionalRadius(r32, s32, p), 0);
    EXPECT_EQ(CGaussianBlur::BlurIntegerRadius(r32, s32, p), 0);
    EXPECT_EQ(ft::Get(r32, 1, 1), 9u);
    // Direct conversion of a 32-bit source gives 24-bit.
    CGaussianBlur blur;
    CDIBPtr conv = blur.ConvertToSupportedFormat(Noise(4, 4, 32, 5), p);
    ASSERT_FALSE(conv.IsEmpty());
    EXPECT_EQ(conv->GetPixelFormat(), kDIB_BGR24);
    // The grey palette is kept.
    CDIBPtr grey = Blur(Noise(6, 6, 8, 6), 2.0f);
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(grey->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(grey->GetPaletteSize(), 256);
}

TEST(GaussianBlur, ParamsEqualityIgnoresCommonFields) {
    CGaussianBlurParams a, b;
    b.ProgressCallback = &ft::ProgressLog::Callback;
    EXPECT_TRUE(a.Equals(b));
    b.StopBlurringAtBorders = 0;
    EXPECT_FALSE(a.Equals(b));
    auto c = a.Clone();
    EXPECT_TRUE(a.Equals(*c));
    class Other : public CFilterParamsT<Other> {};
    Other o;
    EXPECT_FALSE(a.Equals(o));
}

TEST(GaussianBlur, ProgressIsMonotonicAndCancelEmpties) {
    CDIBPtr src = Noise(64, 48, 24, 9);
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = 3.0f;
    ft::ProgressLog log;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    p.ProgressStart = 0.2;
    p.ProgressEnd = 0.6;
    ASSERT_FALSE(blur.Apply(src, p).IsEmpty());
    ASSERT_FALSE(log.positions.empty());
    for (size_t i = 1; i < log.positions.size(); ++i) EXPECT_GE(log.positions[i], log.positions[i - 1]);
    EXPECT_GE(log.positions.front(), 20);
    EXPECT_LE(log.positions.back(), 60);

    for (int at : {0, 3}) {
        ft::ProgressLog stop;
        stop.cancelAfter = at;
        p.ProgressUserData = &stop;
        EXPECT_TRUE(blur.Apply(src, p).IsEmpty());
        EXPECT_TRUE(blur.GetCurrentSource().IsEmpty());
    }
}

// The processor passes have several forms that must give the same pixels:
// into a separate result (columns in bands with a row of running sums) or in
// place (one ring of samples per line), split over one thread or several,
// and run with AVX2 or on the baseline instruction set.
TEST(GaussianBlur, PassFormsAgreeExactly) {
    struct Threads {
        explicit Threads(int n) { par::SetMaxThreads(n); }
        ~Threads() { par::SetMaxThreads(0); }
    };
    const int kW = 200, kH = 70;  // several column bands when threaded
    for (int bpp : {8, 16, 24, 64}) {
        for (float radius : {0.5f, 2.0f, 6.5f, 10.0f, 120.0f}) {
            for (int stop : {0, 1}) {
                for (int integer : {0, 1}) {
                    for (int threads : {1, 4}) {
                        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " radius " << radius << " stop " << stop
                                                          << " integer " << integer << " threads " << threads);
                        Threads guard(threads);
                        CGaussianBlurParams p;
                        p.Radius = radius;
                        p.StopBlurringAtBorders = stop;
                        const CDIBPtr src = Noise(kW, kH, bpp, 21);
                        const CDIBPtr separate = Noise(kW, kH, bpp, 99);
                        const CDIBPtr inPlace = Noise(kW, kH, bpp, 21);
                        const CDIBPtr baseline = Noise(kW, kH, bpp, 99);
                        auto run = [&](const CDIBPtr& out, const CDIBPtr& in) {
                            return integer ? CGaussianBlur::BlurIntegerRadius(out, in, p)
                                           : CGaussianBlur::BlurFractionalRadius(out, in, p);
                        };
                        ASSERT_EQ(run(separate, src), 1);
                        ASSERT_EQ(run(inPlace, inPlace), 1);
                        // The passes on the baseline instruction set.
                        const bool avx2 = blur_passes::UseAvx2();
                        blur_passes::UseAvx2() = false;
                        ASSERT_EQ(blur_passes::DispatchPasses(baseline, src, p, integer != 0), 1);
                        blur_passes::UseAvx2() = avx2;
                        EXPECT_TRUE(ft::SamePixels(separate, inPlace));
                        EXPECT_TRUE(ft::SamePixels(separate, baseline));
                        if (radius >= 2.0f) {
                            EXPECT_GT(ft::MaxDiff(separate, src), 0u);  // really blurred
                        }
                    }
                }
            }
        }
    }
}

// On one thread the column pass is a single band: it still reports progress
// as it goes down, and a cancel there stops the run.
TEST(GaussianBlur, OneThreadReportsAndCancelsInsideTheColumnPass) {
    par::SetMaxThreads(1);
    CDIBPtr src = Noise(400, 400, 24, 4);  // the column pass is the first half
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = 5.0f;
    ft::ProgressLog log;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_FALSE(blur.Apply(src, p).IsEmpty());
    const auto inside =
        std::count_if(log.positions.begin(), log.positions.end(), [](int v) { return v > 0 && v < 50; });
    EXPECT_GE(inside, 3);
    ft::ProgressLog stop;
    stop.cancelAfter = 2;
    p.ProgressUserData = &stop;
    EXPECT_TRUE(blur.Apply(src, p).IsEmpty());
    EXPECT_EQ(stop.positions.size(), 3u);  // nothing reported after the cancel
    par::SetMaxThreads(0);
}

// Radii far beyond the picture: the kernel is almost flat over a line, so a
// flat picture stays flat and a ramp comes back close to its mean. The
// fractional kernel's weight sum must not overflow on the way.
TEST(GaussianBlur, VeryLargeRadii) {
    CDIBPtr flat = ft::MakeConst(9, 7, 8, 100);
    CDIBPtr ramp = ft::Make(9, 7, 8, [](int x, int, int) { return 20u * static_cast<unsigned>(x); });
    for (float radius : {70000.0f, 100000.0f, 1e9f, 1e30f}) {
        for (int integer : {0, 1}) {
            SCOPED_TRACE(testing::Message() << radius << " " << integer);
            CDIBPtr out = Blur(flat, radius, integer);
            ASSERT_FALSE(out.IsEmpty());
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) EXPECT_NEAR(static_cast<int>(ft::Get(out, x, y)), 100, 1);
            CDIBPtr r = Blur(ramp, radius, integer);
            ASSERT_FALSE(r.IsEmpty());
            for (int x = 0; x < 9; ++x) EXPECT_NEAR(static_cast<int>(ft::Get(r, x, 3)), 80, 2) << x;
        }
    }
}
