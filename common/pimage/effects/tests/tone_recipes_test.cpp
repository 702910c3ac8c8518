// Childhood recipes, the dramatic unsharp mask and solarize.
#include <gtest/gtest.h>

#include <random>

#include "common/pimage/effects/tone_recipes.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/solarize.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Noise24(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(w, h, 24, [&](int, int, int) { return rng() & 255u; });
}

TEST(Solarize, SidesOfTheLevel) {
    struct Case {
        int threshold, solarize;
        ft::Rgb in, expect;
    };
    const Case cases[] = {
        {100, 1, {90, 120, 100}, {165, 135, 155}},   // mean 103 above 100: inverted
        {103, 1, {90, 120, 100}, {90, 120, 100}},    // mean equal to the level: kept
        {103, 0, {90, 120, 100}, {90, 120, 100}},
        {104, 0, {90, 120, 100}, {165, 135, 155}},   // below: inverted with Solarize 0
        {300, 1, {255, 255, 255}, {255, 255, 255}},  // held at 255: nothing is above
        {300, 0, {255, 255, 254}, {0, 0, 1}},        // ... and everything below 255 is inverted
        {-5, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CSolarize f;
        CSolarizeParams p;
        p.Threshold = c.threshold, p.Solarize = c.solarize;
        const CDIBPtr out = f.Apply(ft::Row24({c.in}), p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::RgbAt(out, 0), c.expect) << c.threshold << " " << c.solarize;
    }
    par::SetMaxThreads(4);
    const CDIBPtr pic = Noise24(31, 70, 4);
    CSolarizeParams p;
    p.ThreadsAllowed = 0;
    const CDIBPtr one = CSolarize().Apply(pic, p);
    p.ThreadsAllowed = 1;
    EXPECT_TRUE(ft::SamePixels(one, CSolarize().Apply(pic, p)));
    par::SetMaxThreads(0);
}

TEST(Childhood, TablesAndRecipes) {
    EXPECT_EQ(CChildhood::VignetteStretch(3000, 2000), -500);
    EXPECT_EQ(CChildhood::VignetteStretch(2000, 3000), 500);
    EXPECT_EQ(CChildhood::VignetteStretch(700, 700), 0);
    const std::vector<int> fade = CChildhood::SplineTable({0, 224, 64, 192, 192, 32, 256, 0});
    ASSERT_EQ(fade.size(), 256u);
    EXPECT_EQ(fade[0], 32);
    EXPECT_EQ(fade[64], 64);
    EXPECT_EQ(fade[192], 224);
    const std::vector<int> lift = CChildhood::SplineTable({0, 256 - 185, 256, 0});
    ASSERT_EQ(lift.size(), 256u);
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(lift[size_t(i)], static_cast<int>(185 + 71.0 * i / 256 + 0.5)) << i;

    const CDIBPtr pic = Noise24(40, 30, 7);
    for (int type = 0; type < 5; ++type) {
        CChildhood f;
        CChildhoodParams p;
        p.FilterType = type;
        const CDIBPtr a = f.Apply(pic, p);
        ASSERT_FALSE(a.IsEmpty()) << type;
        EXPECT_FALSE(ft::SamePixels(a, pic)) << type;
        EXPECT_TRUE(ft::SamePixels(a, CChildhood().Apply(pic, p))) << type;
        EXPECT_EQ(f.GetNameStringId(), CChildhood::NameStringIdFor(type));
    }
    CChildhood f;
    CChildhoodParams p;
    p.FilterType = 5;
    EXPECT_TRUE(f.Apply(pic, p).IsEmpty());
    EXPECT_EQ(f.GetNameStringId(), 8134);
}

TEST(Dramatic, AWideUnsharpMask) {
    struct Case {
        int radius;
        double diagonal;
        float scale, expect;
    };
    const Case cases[] = {{0, 1000, 1, 0}, {50, 1000, 1, 50}, {50, 1000, 0.25f, 12}, {-10, 1000, 1, 0}, {33, 999, 1, 32}};
    for (const Case& c : cases) EXPECT_EQ(CDramatic::UnsharpRadius(c.radius, c.diagonal, c.scale), c.expect) << c.radius;
    // The run is the unsharp mask with those settings.
    const CDIBPtr pic = Noise24(50, 40, 9);
    CDramatic f;
    CDramaticParams p;
    p.Strength = 20, p.Radius = 100;
    const CDIBPtr a = f.Apply(pic, p);
    ASSERT_FALSE(a.IsEmpty());
    CUnsharpMaskParams up;
    up.Amount = 160;
    up.Radius = CDramatic::UnsharpRadius(100, pic->GetDiagonal(), 1.0f);
    up.Detail = 100;
    EXPECT_TRUE(ft::SamePixels(a, CUnsharpMask().Apply(pic, up)));
    p.UseReferenceSize = 1, p.ReferenceSize = {1 << 30, 1 << 30}, p.Strength = 1 << 30;  // held
    EXPECT_FALSE(f.Apply(pic, p).IsEmpty());
}

}  // namespace
