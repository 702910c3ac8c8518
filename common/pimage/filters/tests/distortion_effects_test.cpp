// Bathroom window, bulge, mirror and pixel explosion on pictures whose pixels
// name their own position (blue = column, green = row), so every output pixel
// shows where it was taken from.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/distort/distortion_effects.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/crt_rand.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Positions(int w, int h) {
    return ft::Make(w, h, 24, [](int x, int y, int c) { return c == 0 ? unsigned(x) : (c == 1 ? unsigned(y) : 77u); });
}

template <class F, class P, class Set>
CDIBPtr Filter(const CDIBPtr& src, Set&& set) {
    F f;
    P p;
    set(p);
    return f.Apply(src, p);
}

TEST(BathroomWindow, StripsShiftAcrossThemselves) {
    const CDIBPtr src = Positions(20, 10);
    // Vertical strips of w = trunc(20 x 0.15) = 2 (single precision: 2.99..):
    // dx = (x mod 4) - 2, kept when it would leave the picture.
    const unsigned expectCols[] = {0, 0, 2, 4, 2, 4, 6, 8, 6, 8, 10, 12, 10, 12, 14, 16, 14, 16, 18, 19};
    CDIBPtr out = Filter<CBathroomWindow, CBathroomWindowParams>(src, [](auto& p) { p.Privacy = 15; });
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 0; x < 20; ++x) EXPECT_EQ(ft::Get(out, x, 3, 0), expectCols[x]) << x;
    // Horizontal strips over rows: h = trunc(10 x 0.2) = 1 (1.99.. in single precision).
    out = Filter<CBathroomWindow, CBathroomWindowParams>(src, [](auto& p) { p.Privacy = 20, p.Horizontal = 1; });
    const unsigned expectRows[] = {0, 1, 1, 3, 3, 5, 5, 7, 7, 9};
    for (int y = 0; y < 10; ++y) EXPECT_EQ(ft::Get(out, 5, y, 1), expectRows[y]) << y;
    // In single precision 10 x 0.01 lies below 0.1: 20 x f gives strips of 1.
    out = Filter<CBathroomWindow, CBathroomWindowParams>(src, [](auto& p) { p.Privacy = 10; });
    EXPECT_EQ(ft::Get(out, 2, 0, 0), 1u);
    EXPECT_EQ(ft::Get(out, 3, 0, 0), 3u);
    // Privacy held within 1 .. 20.
    auto with = [&](int privacy) {
        return Filter<CBathroomWindow, CBathroomWindowParams>(src, [=](auto& p) { p.Privacy = privacy; });
    };
    EXPECT_TRUE(ft::SamePixels(with(0), with(1)));
    EXPECT_TRUE(ft::SamePixels(with(25), with(20)));
}

TEST(Bulge, MapsInsideTheRadius) {
    const CDIBPtr src = Positions(40, 40);
    auto bulge = [&](int strength, std::function<void(CBulgeParams&)> more = nullptr) {
        return Filter<CBulge, CBulgeParams>(src, [&](CBulgeParams& p) {
            p.Strength = strength, p.Quality = 0, p.Radius = 300;
            if (more) more(p);
        });
    };
    EXPECT_TRUE(ft::SamePixels(bulge(0), src));
    const double R = std::sqrt(3200.0) * 0.3;  // 16.97
    for (int strength : {900, -900}) {
        CDIBPtr out = bulge(strength);
        int inside = 0, moved = 0;
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 20, 20, 0), 20u);  // the centre samples itself
        EXPECT_EQ(ft::Get(out, 20, 20, 1), 20u);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const double d = std::hypot(x - 20.0, y - 20.0);
                const double ds = std::hypot(ft::Get(out, x, y, 0) - 20.0, ft::Get(out, x, y, 1) - 20.0);
                if (d >= R) {
                    ASSERT_TRUE(ft::Get(out, x, y, 0) == unsigned(x) && ft::Get(out, x, y, 1) == unsigned(y));
                } else if (d > 2 && d < R - 2) {
                    // A bulge magnifies (samples nearer the centre), a pinch
                    // shrinks (samples farther out); truncation to whole
                    // pixels may leave a pixel where it is.
                    ++inside;
                    if (strength > 0) {
                        EXPECT_LE(ds, d + 1e-9) << x << "," << y;
                        moved += ds < d;
                    } else {
                        moved += ds > d + 1;
                    }
                }
            }
        EXPECT_GT(moved, inside * 3 / 4) << strength;
    }
    // A centre on the picture's corner: a pinch reaches outside, which is
    // painted or keeps its coordinate.
    auto corner = [&](int original) {
        return bulge(-900, [&](CBulgeParams& p) {
            p.HorizontalPos = 0, p.VerticalPos = 0, p.Radius = 800, p.UseOriginalColor = original, p.Color = 0x0000C8;
        });
    };
    CDIBPtr painted = corner(0), kept = corner(1);
    int paintedPixels = 0, keptPainted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            paintedPixels += ft::Get(painted, x, y, 2) == 200u;  // the red byte of Color
            keptPainted += ft::Get(kept, x, y, 2) != 77u;
        }
    EXPECT_GT(paintedPixels, 0);
    EXPECT_EQ(keptPainted, 0);
    // Bilinear and bicubic sampling, and bands sharing the output.
    std::mt19937 rng(8);
    const CDIBPtr noise = ft::Make(50, 60, 24, [&](int, int, int) { return rng() & 255u; });
    par::SetMaxThreads(4);
    for (int quality : {0, 1, 5}) {
        auto one = Filter<CBulge, CBulgeParams>(noise, [&](CBulgeParams& p) { p.Quality = quality, p.ThreadsAllowed = 0; });
        auto bands = Filter<CBulge, CBulgeParams>(noise, [&](CBulgeParams& p) { p.Quality = quality; });
        EXPECT_TRUE(ft::SamePixels(one, bands)) << quality;
        EXPECT_FALSE(ft::SamePixels(one, noise)) << quality;
    }
    par::SetMaxThreads(0);
}

TEST(Mirror, NarrowSideTakesTheReflection) {
    const CDIBPtr src = Positions(20, 11);
    struct Case {
        int pos, horizontal, at, from;  // output column / row `at` comes from `from`
    };
    const Case cases[] = {
        {500, 1, 10, 10}, {500, 1, 11, 9}, {500, 1, 19, 1}, {500, 1, 3, 3},   // right half reflects the left
        {100, 1, 0, 4},   {100, 1, 2, 2},  {100, 1, 5, 5},                     // mx = 2 on the narrow left
        {1000, 1, 19, 19}, {0, 1, 0, 0},                                        // 1000: unchanged; 0 held at 1
        {500, 0, 6, 4},   {500, 0, 10, 0}, {500, 0, 2, 2},                     // rows: my = 5
    };
    for (const Case& c : cases) {
        CDIBPtr out = Filter<CMirror, CMirrorParams>(src, [&](auto& p) { p.MirrorPos = c.pos, p.Horizontal = c.horizontal; });
        ASSERT_FALSE(out.IsEmpty());
        if (c.horizontal)
            EXPECT_EQ(ft::Get(out, c.at, 4, 0), unsigned(c.from)) << c.pos << " column " << c.at;
        else
            EXPECT_EQ(ft::Get(out, 7, c.at, 1), unsigned(c.from)) << c.pos << " row " << c.at;
    }
    EXPECT_TRUE(ft::SamePixels((Filter<CMirror, CMirrorParams>(src, [](auto& p) { p.MirrorPos = 1000; })), src));
}

TEST(PixelExplosion, SeedsDirectionsAndTheFirstDraw) {
    const CDIBPtr src = Positions(30, 20);
    auto explode = [&](int seed, int hx = 1, int vy = 1) {
        return Filter<CPixelExplosion, CPixelExplosionParams>(src, [&](auto& p) {
            p.RandomSeed = seed, p.ExplodeHorizontally = hx, p.ExplodeVertically = vy;
        });
    };
    EXPECT_TRUE(ft::SamePixels(explode(7), explode(7)));
    EXPECT_FALSE(ft::SamePixels(explode(7), explode(8)));
    EXPECT_TRUE(ft::SamePixels(explode(0), explode(1)));
    EXPECT_TRUE(ft::SamePixels(explode(999), explode(5000)));
    EXPECT_TRUE(ft::SamePixels(explode(3, 0, 0), src));
    // Pixel (0, 0): the first draw of the seeded sequence moves it along its ray.
    const int cx = 15, cy = 10;
    const double R = std::sqrt(30.0 * 30 + 20 * 20) * 45 * 0.00125;
    const int q = static_cast<int>(32767.0 / R);
    crt::Rand r(7);
    const double a = std::atan2(-cy, -cx), m = r() / q + std::hypot(cx, cy) - R * 0.5;
    int xs = cx + static_cast<int>(std::cos(a) * m), ys = cy + static_cast<int>(std::sin(a) * m);
    if (xs < 0 || xs >= 30) xs = 0;
    if (ys < 0 || ys >= 20) ys = 0;
    CDIBPtr out = explode(7);
    EXPECT_EQ(ft::Get(out, 0, 0, 0), unsigned(xs));
    EXPECT_EQ(ft::Get(out, 0, 0, 1), unsigned(ys));
}

TEST(DistortionEffects, RefusalsAndCancel) {
    const CDIBPtr grey = ft::MakeConst(8, 8, 8, 9);
    auto noConversion = [](CFilterParams& p) { p.ConversionAllowed = 0; };
    EXPECT_TRUE((Filter<CMirror, CMirrorParams>(grey, noConversion).IsEmpty()));
    EXPECT_TRUE((Filter<CBulge, CBulgeParams>(grey, noConversion).IsEmpty()));
    ft::ProgressLog log;
    log.cancelAfter = 2;
    const CDIBPtr cancelled = Filter<CPixelExplosion, CPixelExplosionParams>(Positions(9, 9), [&](auto& p) {
        p.ProgressCallback = &ft::ProgressLog::Callback, p.ProgressUserData = &log;
    });
    EXPECT_TRUE(cancelled.IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{0, 1, 2}));
}

}  // namespace
