// Sunspot, rain, water drops and wind.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/photo/weather_effects.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/crt_rand.h"

namespace {

CDIBPtr Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(w, h, 24, [&](int, int, int) { return 30 + rng() % 180u; });
}

template <class F, class P, class Set>
CDIBPtr Filter(const CDIBPtr& src, Set&& set) {
    F f;
    P p;
    set(p);
    return f.Apply(src, p);
}

TEST(Sunspot, BrightDisc) {
    const CDIBPtr src = ft::MakeConst(40, 30, 24, 100);
    EXPECT_TRUE(ft::SamePixels(Filter<CSunspot, CSunspotParams>(src, [](auto& p) { p.Brightness = 0; }), src));
    const CDIBPtr out = Filter<CSunspot, CSunspotParams>(src, [](auto& p) { p.HorizontalPos = 500, p.VerticalPos = 500, p.Brightness = 1; });
    const double R = std::hypot(40.0, 30.0) * 0.1;  // 5
    EXPECT_EQ(ft::Get(out, 20, 15, 0), 255u);         // the centre
    const unsigned add = static_cast<unsigned>(std::trunc(1.5707963 / (2.0 / R)));
    EXPECT_EQ(ft::Get(out, 22, 15, 1), 100u + add);
    EXPECT_EQ(ft::Get(out, 25, 15, 1), 100u);         // at R: copied
    EXPECT_EQ(ft::Get(out, 0, 0, 2), 100u);
}

TEST(Rain, StreaksAndBackground) {
    EXPECT_EQ(RandomInRange(3, 3), 3);
    EXPECT_EQ(RandomInRange(0, 40000), 0);  // 32767 / 40000 = 0
    crt::srand(5);
    crt::Rand r(5);
    EXPECT_EQ(RandomInRange(10, 20), 10 + r() / (32767 / 10));
    // The antialiased line: 255 in the middle, 0 at both ends.
    CDIBPtr lines = ft::MakeConst(12, 5, 24, 7);
    DrawAntialiasedLine(lines, 0, 2, 10, 2);
    EXPECT_EQ(ft::Get(lines, 5, 2, 0), 255u);
    EXPECT_EQ(ft::Get(lines, 0, 2, 0), 0u);
    EXPECT_EQ(ft::Get(lines, 10, 2, 0), 0u);
    EXPECT_EQ(ft::Get(lines, 11, 2, 0), 7u);
    EXPECT_EQ(ft::Get(lines, 3, 2, 2), 153u);  // 255 x (1 - |0.6 - 1|)
    const CDIBPtr src = Noise(50, 40, 1);
    EXPECT_TRUE(ft::SamePixels(Filter<CRain, CRainParams>(src, [](auto& p) { p.Opacity = 0, p.BackgroundBlur = 0; }), src));
    EXPECT_TRUE(ft::SamePixels(Filter<CRain, CRainParams>(src, [](auto& p) { p.Amount = 0, p.BackgroundBlur = 0; }), src));
    const CDIBPtr rain = Filter<CRain, CRainParams>(src, [](auto& p) { p.Opacity = 255, p.BackgroundBlur = 0; });
    ASSERT_FALSE(rain.IsEmpty());
    EXPECT_FALSE(ft::SamePixels(rain, src));
    EXPECT_FALSE((Filter<CRain, CRainParams>(src, [](auto& p) { p.Strength = 1 << 30, p.Amount = 1 << 30, p.StrengthVariance = -(1 << 30); }).IsEmpty()));
}

TEST(WaterDrops, ShadingSeedsAndStrength) {
    const std::tuple<double, double, int> shades[] = {
        {-1.0, 0.95, -80}, {0.1, 0.95, -40}, {1.0, 0.95, 0},  {-1.0, 0.85, -40}, {0.05, 0.85, -30},
        {2.0, 0.75, 60},   {-0.1, 0.65, 20}, {-0.3, 0.55, 30}, {-1.0, 0.45, 40},  {-1.0, 0.35, 30},
        {-1.0, 0.25, 20},  {-1.0, 0.1, 0},
    };
    for (const auto& [theta, ratio, expect] : shades) EXPECT_EQ(DropShade(theta, ratio), expect) << theta << " " << ratio;
    const CDIBPtr src = Noise(80, 60, 2);
    auto drops = [&](int seed, int strength, int quality) {
        return Filter<CWaterDrops, CWaterDropsParams>(src, [&](auto& p) { p.RandomSeed = seed, p.Strength = strength, p.Quality = quality; });
    };
    EXPECT_TRUE(ft::SamePixels(drops(1, -5, 1), src));  // drops left out
    const CDIBPtr a = drops(3, 25, 1);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_FALSE(ft::SamePixels(a, src));
    EXPECT_TRUE(ft::SamePixels(a, drops(3, 25, 1)));
    EXPECT_FALSE(ft::SamePixels(a, drops(4, 25, 1)));
    for (int q : {0, 2}) EXPECT_FALSE(drops(3, 0, q).IsEmpty());
    EXPECT_FALSE((Filter<CWaterDrops, CWaterDropsParams>(src, [](auto& p) { p.DropDensity = 1 << 30, p.Radius = 1 << 30; }).IsEmpty()));
}

TEST(Wind, StreaksFromBrightStructures) {
    // A flat picture has no structure: with a background colour everything takes it.
    const CDIBPtr flat = ft::MakeConst(30, 20, 24, 90);
    const CDIBPtr calm = Filter<CWind, CWindParams>(flat, [](auto& p) { p.UseOriginalBGColor = 0, p.BackgroundColor = 0x203040; });
    ASSERT_FALSE(calm.IsEmpty());
    for (int y = 0; y < 20; y += 5)
        for (int x = 0; x < 30; x += 7) EXPECT_EQ(ft::RgbAt(ft::Make(1, 1, 24, [&](int, int, int c) { return ft::Get(calm, x, y, c); }), 0), (ft::Rgb{0x40, 0x30, 0x20}));
    // Bright dots streak; the same seed repeats.
    const CDIBPtr dots = ft::Make(60, 40, 24, [](int x, int y, int) { return (x % 12 == 5 && y % 9 == 4) ? 255u : 20u; });
    auto wind = [&](int seed) {
        return Filter<CWind, CWindParams>(dots, [&](auto& p) { p.ChanceOfWind = 100, p.RandomSeed = seed, p.Angle = 0, p.Strength = 100; });
    };
    const CDIBPtr a = wind(3);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_FALSE(ft::SamePixels(a, dots));
    EXPECT_TRUE(ft::SamePixels(a, wind(3)));
    EXPECT_TRUE(ft::SamePixels(wind(0), wind(1)));  // seeds held within 1 .. 999
}

}  // namespace
