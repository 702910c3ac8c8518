// Radial waves, shear, water, waves and the linear blur.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/distort/displacement_effects.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Noise(int w, int h, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(w, h, bpp, [&](int, int, int) { return 20 + (rng() % 200u); });
}

template <class F, class P, class Set>
CDIBPtr Filter(const CDIBPtr& src, Set&& set) {
    F f;
    P p;
    set(p);
    return f.Apply(src, p);
}

TEST(RadialWaves, ShadeDisplacementAndFill) {
    const CDIBPtr src = Noise(41, 31, 24, 1);
    EXPECT_TRUE(ft::SamePixels(Filter<CRadialWaves, CRadialWavesParams>(src, [](auto& p) {
                                   p.Amplitude = 0, p.LightStrength = 0;
                               }), src));
    // One wave round the circle, no displacement: the pixel right of the
    // centre (sin 0) keeps its value, the one below it (sin 1) is shaded by
    // trunc(-100 x d / diag).
    const CDIBPtr shaded = Filter<CRadialWaves, CRadialWavesParams>(src, [](auto& p) {
        p.Amplitude = 0, p.LightStrength = 100, p.Wavelength = 499;
    });
    const double diag = std::hypot(41.0, 31.0);
    const float cy = 500 * 0.001f * 31;  // 15.5; cx 20.5
    const int x = 20, y = 27;
    const double dx = x - 20.5, dy = y - cy;
    const double th = std::atan2(dy, dx), d = std::hypot(dx, dy);
    const int shade = static_cast<int>(std::trunc(std::trunc(-100 * std::sin(th)) * (d / diag)));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ft::Get(shaded, x, y, c), static_cast<unsigned>(std::clamp(static_cast<int>(ft::Get(src, x, y, c)) + shade, 0, 255)));
    // A large amplitude without the own-colour fallback fills with Color.
    const CDIBPtr filled = Filter<CRadialWaves, CRadialWavesParams>(src, [](auto& p) {
        p.Amplitude = 8000, p.UseOriginalColor = 0, p.Color = 0x0000FE, p.LightStrength = 0;
    });
    int red = 0;
    for (int yy = 0; yy < 31; ++yy)
        for (int xx = 0; xx < 41; ++xx) red += ft::Get(filled, xx, yy, 2) == 254 && ft::Get(filled, xx, yy, 0) == 0;
    EXPECT_GT(red, 0);
    // 32-bit: alpha comes from the sampled pixel.
    const CDIBPtr rgba = ft::Make(9, 9, 32, [](int x, int, int c) { return c == 3 ? 10u * x : 90u; });
    const CDIBPtr out = Filter<CRadialWaves, CRadialWavesParams>(rgba, [](auto& p) { p.Amplitude = 0, p.LightStrength = 0; });
    ASSERT_EQ(out->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out, 6, 2, 3), 60u);
}

TEST(Shear, SlopesPivotsAndBands) {
    const CDIBPtr src = Noise(30, 20, 24, 2);
    EXPECT_TRUE(ft::SamePixels(Filter<CShear, CShearParams>(src, [](auto& p) { p.Amount = 0; }), src));
    // Pivot at row 0: row i slides by i x 0.3 pixels (Amount 100).
    const CDIBPtr out = Filter<CShear, CShearParams>(src, [](auto& p) { p.Amount = 100, p.Fulcrum = -500, p.Quality = 0; });
    for (int i : {0, 3, 10})
        for (int j : {0, 5, 20}) {
            const double X = j + i * 0.3;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(ft::Get(out, j, i, c), X < 30 ? ft::Get(src, static_cast<int>(X), i, c) : 0u) << i << "," << j;
        }
    EXPECT_EQ(ft::Get(out, 29, 19, 1), 0u);  // slid off the picture: Color
    par::SetMaxThreads(4);
    for (int quality : {0, 1, 2}) {
        auto run = [&](int threads) {
            return Filter<CShear, CShearParams>(src, [&](auto& p) {
                p.Amount = -150, p.Horizontal = 1, p.Quality = quality, p.ThreadsAllowed = threads;
            });
        };
        EXPECT_TRUE(ft::SamePixels(run(0), run(1))) << quality;
    }
    par::SetMaxThreads(0);
}

TEST(Water, MirrorRows) {
    const CDIBPtr src = Noise(6, 10, 24, 3);
    auto darker = [](unsigned v) { return v < 20 ? 0u : v - 20; };
    // Position 0: row 0 darkened, every other row copied.
    const CDIBPtr zero = Filter<CWater, CWaterParams>(src, [](auto& p) { p.MirrorPos = 0; });
    EXPECT_EQ(ft::Get(zero, 2, 0, 1), darker(ft::Get(src, 2, 0, 1)));
    for (int y = 1; y < 10; ++y) EXPECT_EQ(ft::Get(zero, 2, y, 1), ft::Get(src, 2, y, 1));
    // No perspective: rows 0 .. m are the plain mirror, row 2m - i held to
    // the picture (m = trunc(0.5 x 10) = 5; 40 percent would give 3, as
    // 0.4 x 10 falls just short of 4 in single precision).
    const CDIBPtr flat = Filter<CWater, CWaterParams>(src, [](auto& p) { p.MirrorPos = 50, p.VPerspective = 0; });
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(ft::Get(flat, 3, i, 0), darker(ft::Get(src, 3, std::min(9, 10 - i), 0))) << i;
    for (int i = 6; i < 10; ++i) EXPECT_EQ(ft::Get(flat, 3, i, 0), ft::Get(src, 3, i, 0)) << i;
    EXPECT_FALSE((Filter<CWater, CWaterParams>(src, [](auto& p) { p.MirrorPos = 1 << 30, p.VAmplitude = 1 << 30; }).IsEmpty()));
}

TEST(WavesAndLinearBlur, AlongLines) {
    const CDIBPtr src = Noise(20, 8, 24, 4);
    EXPECT_TRUE(ft::SamePixels(Filter<CWaves, CWavesParams>(src, [](auto& p) { p.Amplitude = 0; }), src));
    // Angle 0: the lines are rows; line index i = row - trunc(-20 x sqrt 2) = row + 28.
    const CDIBPtr waved = Filter<CWaves, CWavesParams>(src, [](auto& p) {
        p.Amplitude = 3, p.WaveLength = 10, p.Color = 0x00FF00;
    });
    for (int row : {2, 5}) {
        const int b = static_cast<int>(std::trunc(std::sin((row + 28) / 10.0) * 3 + 0.5));
        for (int x = 0; x < 20; ++x) {
            const int from = x + b;
            const unsigned expect = from >= 0 && from < 20 ? ft::Get(src, from, row, 1) : 255u;
            EXPECT_EQ(ft::Get(waved, x, row, 1), expect) << row << "," << x;
        }
    }
    EXPECT_TRUE(ft::SamePixels(Filter<CLinearBlur, CLinearBlurParams>(src, [](auto& p) { p.Strength = 1; }), src));
    // Strength 3 at angle 0 (direction -1): the mean of x, x - 1, x - 2, cut at the row's start.
    const CDIBPtr blurred = Filter<CLinearBlur, CLinearBlurParams>(src, [](auto& p) { p.Strength = 3; });
    for (int x = 0; x < 20; ++x) {
        unsigned sum = 0, n = 0;
        for (int k = 0; k < 3 && x - k >= 0; ++k) sum += ft::Get(src, x - k, 4, 2), ++n;
        EXPECT_EQ(ft::Get(blurred, x, 4, 2), sum / n) << x;
    }
    // Every angle writes every pixel; a huge window or shift stays within the line.
    for (int angle : {0, 37, 90, 135, 200, 300, 360})
        EXPECT_FALSE((Filter<CLinearBlur, CLinearBlurParams>(src, [&](auto& p) { p.Angle = angle, p.Strength = 1 << 30; }).IsEmpty()));
    EXPECT_FALSE((Filter<CWaves, CWavesParams>(src, [](auto& p) { p.WaveLength = 0, p.Amplitude = 1 << 30; }).IsEmpty()));
    ft::ProgressLog log;
    log.cancelAfter = 0;
    const CDIBPtr cancelled = Filter<CLinearBlur, CLinearBlurParams>(src, [&](auto& p) {
        p.ProgressCallback = &ft::ProgressLog::Callback, p.ProgressUserData = &log;
    });
    EXPECT_TRUE(cancelled.IsEmpty());
}

}  // namespace
