// The lens-vignette correction: map, tables, linear gain, region runs.
#include "common/pimage/raw/vignette_correction.h"

#include <gtest/gtest.h>

#include "common/pimage/filters/tests/test_images.h"

namespace {

class VignetteCorrectionTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    static CVignetteCorrectionParams Params(int strength, int radius = 50) {
        CVignetteCorrectionParams p;
        p.Strength = strength;
        p.Radius = radius;
        return p;
    }
};

TEST_F(VignetteCorrectionTest, BrightensOrDarkensTheCornersOnly) {
    const CDIBPtr grey = ft::MakeConst(80, 60, 24, 128);
    struct Case {
        int strength;
        bool brighter;
    } cases[] = {{100, true}, {40, true}, {-40, false}, {-100, false}};
    for (const Case& c : cases) {
        CVignetteCorrection f;
        CVignetteCorrectionParams p = Params(c.strength);
        const CDIBPtr out = f.Apply(grey, p);
        ASSERT_FALSE(out.IsEmpty()) << c.strength;
        const unsigned corner = ft::Get(out, 0, 0), centre = ft::Get(out, 40, 30);
        EXPECT_EQ(centre, 128u) << c.strength;
        if (c.brighter)
            EXPECT_GT(corner, 128u) << c.strength;
        else
            EXPECT_LT(corner, 128u) << c.strength;
        // Rows the same distance from the centre row use the same map row.
        for (int d : {1, 10, 29}) EXPECT_EQ(ft::Get(out, 5, 30 - d), ft::Get(out, 5, 30 + d)) << d;
    }
    // Full strength: amplitude 255 at the corners; -100 uses the darkest
    // table (g = 1/256).
    CVignetteCorrection f;
    CVignetteCorrectionParams p = Params(-100);
    const CDIBPtr out = f.Apply(grey, p);
    EXPECT_EQ(f.GetMap()->GetScanLine(0)[0], 255);
    EXPECT_EQ(ft::Get(out, 0, 0), static_cast<unsigned>(std::trunc(BrightnessCurve(128 / 255.0, 1 / 256.0) * 255 + 0.5)));
}

TEST_F(VignetteCorrectionTest, RadiusSetsTheMapWidthAndTheMapIsKept) {
    auto edgeMiddle = [](int radius) {
        CVignetteCorrection f;
        EXPECT_TRUE(f.BuildMap(radius / 2, 200, 100, 255, false));
        return static_cast<int>(f.GetMap()->GetScanLine(50)[0]);  // centre row, left edge
    };
    EXPECT_EQ(edgeMiddle(0), 0);  // sigma 0.25: only the very corners
    EXPECT_GT(edgeMiddle(100), edgeMiddle(50));

    CVignetteCorrection f;
    CVignetteCorrectionParams p = Params(60);
    const CDIBPtr image = ft::MakeConst(50, 40, 24, 90);
    const CDIBPtr first = f.Apply(image, p);
    const CDIBPtr map = f.GetMap();  // held, so a new map gets a new address
    const CDIBPtr second = f.Apply(image, p);
    EXPECT_EQ(f.GetMap().Get(), map.Get());  // same radius, strength and size: kept
    EXPECT_TRUE(ft::SamePixels(first, second));
    p.Radius = 80;
    f.Apply(image, p);
    EXPECT_NE(f.GetMap().Get(), map.Get());
}

TEST_F(VignetteCorrectionTest, DeepImagesThroughTablesAndLinearGain) {
    const CDIBPtr deep = ft::Make(60, 40, 64, [](int, int, int c) { return c == 3 ? 40000u : 20000u; });
    CVignetteCorrection f;
    CVignetteCorrectionParams p = Params(80);
    const CDIBPtr table = f.Apply(deep, p);
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_GT(ft::Get(table, 0, 0, 0), 20000u);
    EXPECT_NEAR(ft::Get(table, 30, 20, 0), 20000, 40);

    p.Linear = 1;
    const CDIBPtr up = f.Apply(deep, p);
    p.Strength = -80;
    const CDIBPtr down = f.Apply(deep, p);
    ASSERT_FALSE(up.IsEmpty());
    ASSERT_FALSE(down.IsEmpty());
    EXPECT_GT(ft::Get(up, 0, 0, 0), 20000u);
    EXPECT_GT(ft::Get(up, 0, 0, 3), 40000u);  // the fourth sample too
    EXPECT_LT(ft::Get(down, 0, 0, 0), 20000u);  // a negative strength darkens
    p.Strength = 100;
    p.MaximumValue = 30000;
    const CDIBPtr limited = f.Apply(deep, p);
    EXPECT_EQ(ft::Get(limited, 0, 0, 3), 30000u);
}

TEST_F(VignetteCorrectionTest, RegionRunMatchesTheFullRun) {
    const CDIBPtr full = ft::Make(64, 48, 24, [](int x, int y, int c) { return (x * 3 + y * 5 + c * 40) % 256; });
    CVignetteCorrection f;
    CVignetteCorrectionParams p = Params(70, 60);
    const CDIBPtr whole = f.Apply(full, p);
    ASSERT_FALSE(whole.IsEmpty());
    // The cut-out of columns 10..39 and picture rows 8..27 (stored rows
    // 20..39, rows being stored bottom up).
    const CDIBPtr cut = ft::Make(30, 20, 24, [&](int x, int y, int c) { return ft::Get(full, x + 10, y + 20, c); });
    CVignetteCorrectionParams q = p;
    q.FullWidth = 64;
    q.FullHeight = 48;
    q.Region = {10, 8, 40, 28};
    CVignetteCorrection g;
    const CDIBPtr part = g.Apply(cut, q);
    ASSERT_FALSE(part.IsEmpty());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(part, x, y, c), ft::Get(whole, x + 10, y + 20, c));

    q.Region = {10, 8, 41, 28};  // does not match the image
    EXPECT_TRUE(g.Apply(cut, q).IsEmpty());
    q.Region = {40, 8, 70, 28};  // outside the full image
    EXPECT_TRUE(g.Apply(cut, q).IsEmpty());
    // Strength 0 is no correction at all.
    CVignetteCorrectionParams none = Params(0);
    EXPECT_TRUE(ft::SamePixels(f.Apply(full, none), full));
}

}  // namespace
