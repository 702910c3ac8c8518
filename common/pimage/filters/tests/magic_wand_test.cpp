#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/select/magic_wand.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/cubic_spline.h"

namespace {

using Grid = std::vector<std::vector<unsigned>>;

// A 24-bit picture whose pixels are grey levels given by rows in memory order.
CDIBPtr GreyPicture(const Grid& rows) {
    return ft::Make(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 24,
                    [&](int x, int y, int) { return rows[y][x]; });
}

Grid MaskRows(const CDIBPtr& mask) {
    Grid g(mask->GetHeight());
    for (int y = 0; y < mask->GetHeight(); ++y)
        for (int x = 0; x < mask->GetWidth(); ++x) g[y].push_back(ft::Get(mask, x, y));
    return g;
}

CMagicWandSelectorParams Wand(unsigned grey, int tolerance, int metric, int contiguous, int soft = 0) {
    CMagicWandSelectorParams p;
    p.ReferenceColor[0] = p.ReferenceColor[1] = p.ReferenceColor[2] = static_cast<std::uint8_t>(grey);
    p.ReferenceColor[3] = 255;
    p.Tolerance = tolerance;
    p.ColorMetric = metric;
    p.Contiguous = contiguous;
    p.Soft = soft;
    return p;
}

Grid Select(const CDIBPtr& src, CMagicWandSelectorParams p) {
    CMagicWandSelector f;
    CDIBPtr mask = f.Apply(src, p);
    EXPECT_FALSE(mask.IsEmpty());
    EXPECT_EQ(mask->GetBitCount(), 8);
    return MaskRows(mask);
}

}  // namespace

TEST(MagicWand, WeightCurveAndModel) {
    int t[256];
    BuildMagicWandWeightCurve(t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[48], 32);
    EXPECT_EQ(t[208], 32);
    for (int i : {64, 128, 192}) EXPECT_EQ(t[i], 48) << i;
    EXPECT_LE(*std::max_element(t, t + 256), 56);
    const std::uint8_t midGrey[4] = {128, 128, 128, 255}, black[4] = {0, 0, 0, 255};
    EXPECT_NEAR(MakeMagicWandReference(midGrey).WL, 0.24f, 1e-6f);
    EXPECT_FLOAT_EQ(MakeMagicWandReference(black).WL, 1.0f);
    // The spline itself: natural, through its points, sampled into a table.
    CCubicSpline s;
    const int pts[] = {0, 0, 10, 10, 20, 0};
    s.SplineSetPoints(pts, 3);
    ASSERT_TRUE(s.ComputeCubicSpline());
    EXPECT_DOUBLE_EQ(s.Evaluate(10), 10.0);
    EXPECT_DOUBLE_EQ(s.Evaluate(-5), 0.0);  // kept within the points
    const int unsorted[] = {5, 0, 1, 1};
    s.SplineSetPoints(unsorted, 2);
    EXPECT_FALSE(s.ComputeCubicSpline());
    // The six-sector model: pure red is at hue 1, blue at 2/3, greys at -1.
    float h, sat, l;
    RgbToHsl(255, 0, 0, &h, &sat, &l);
    EXPECT_FLOAT_EQ(h, 1.0f);
    EXPECT_FLOAT_EQ(sat, 1.0f);
    EXPECT_FLOAT_EQ(l, 0.5f);
    RgbToHsl(0, 0, 255, &h, &sat, &l);
    EXPECT_FLOAT_EQ(h, 2.0f / 3.0f);
    RgbToHsl(7, 7, 7, &h, &sat, &l);
    EXPECT_EQ(h, -1.0f);
}

TEST(MagicWand, FloodFill) {
    // 100 matches, 0 does not; the seed (memory row 1, column 3) does not.
    const CDIBPtr src = GreyPicture({{0, 0, 100, 0, 0}, {0, 100, 100, 0, 100}, {0, 100, 0, 0, 0}});
    CMagicWandSelectorParams p = Wand(100, 0, 2, 1);
    p.SeedX = 3;
    p.SeedY = 1;  // from the top
    EXPECT_EQ(Select(src, p), (Grid{{0, 0, 255, 0, 0}, {0, 255, 255, 0, 0}, {0, 255, 0, 0, 0}}));
    // A seed inside the stretch fills what is 4-connected to it.
    p.SeedX = 1;
    EXPECT_EQ(Select(src, p), (Grid{{0, 0, 255, 0, 0}, {0, 255, 255, 0, 0}, {0, 255, 0, 0, 0}}));
    // Diagonal neighbours are not connected.
    const CDIBPtr checker = GreyPicture({{100, 0, 100, 0}, {0, 100, 0, 100}, {100, 0, 100, 0}, {0, 100, 0, 100}});
    p.SeedX = 1;
    p.SeedY = 2;  // memory row 1, column 1
    EXPECT_EQ(Select(checker, p), (Grid{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    // Tolerance 255 selects everything; nothing matching around the seed selects nothing.
    p.Tolerance = 255;
    EXPECT_EQ(Select(checker, p), Grid(4, std::vector<unsigned>(4, 255)));
    CMagicWandSelectorParams none = Wand(200, 0, 2, 1);
    EXPECT_EQ(Select(checker, none), Grid(4, std::vector<unsigned>(4, 0)));
    // A seed outside the picture selects nothing (no read outside it).
    none.SeedX = 40;
    EXPECT_EQ(Select(checker, Wand(100, 0, 2, 1)).size(), 4u);
    EXPECT_EQ(Select(checker, none), Grid(4, std::vector<unsigned>(4, 0)));
}

TEST(MagicWand, MetricsOverTheWholePicture) {
    // Metric 1 compares luminance strictly (95 lies exactly 5 from 100),
    // metric 2 channels at most.
    EXPECT_EQ(Select(GreyPicture({{94, 95, 98, 100}}), Wand(100, 5, 1, 0)), (Grid{{0, 0, 255, 255}}));
    const CDIBPtr ramp = GreyPicture({{90, 95, 100, 105, 110}});
    EXPECT_EQ(Select(ramp, Wand(100, 5, 2, 0)), (Grid{{0, 255, 255, 255, 0}}));
    EXPECT_EQ(Select(ramp, Wand(100, 255, 2, 0)), (Grid{{255, 255, 255, 255, 255}}));
    // Metric 0 (hue): reds of any lightness, never a grey.
    const CDIBPtr hues = ft::Make(4, 1, 24, [](int x, int, int c) {
        const unsigned px[4][3] = {{0, 0, 200}, {30, 30, 90}, {80, 80, 80}, {200, 0, 0}};  // blue, green, red
        return px[x][c];
    });
    CMagicWandSelectorParams red = Wand(0, 20, 0, 0);
    red.ReferenceColor[2] = 255;
    EXPECT_EQ(Select(hues, red), (Grid{{255, 255, 0, 0}}));
    // Metric 3 (hue and lightness): lightness counts for a mid grey reference.
    EXPECT_EQ(Select(GreyPicture({{120, 128, 140}}), Wand(128, 10, 3, 0)), (Grid{{255, 255, 0}}));
    // Soft: graded; equal colours are full members; soft with contiguous is empty.
    Grid soft = Select(ramp, Wand(100, 30, 2, 0, 1));
    EXPECT_EQ(soft[0][2], 255u);
    EXPECT_GT(soft[0][1], soft[0][0]);
    EXPECT_GT(soft[0][1], 0u);
    EXPECT_LT(soft[0][1], 255u);
    EXPECT_EQ(soft[0][1], soft[0][3]);
    EXPECT_EQ(Select(ramp, Wand(100, 30, 2, 1, 1)), (Grid{{0, 0, 0, 0, 0}}));
}

TEST(MagicWand, TransparentReferenceSelectsTransparentPixels) {
    // Alpha 0 at the even columns.
    const CDIBPtr src = ft::Make(4, 2, 32, [](int x, int, int c) { return c == 3 ? (x % 2 ? 255u : 0u) : 50u * x; });
    CMagicWandSelectorParams p = Wand(0, 3, 2, 0);
    p.ReferenceColor[3] = 0;
    EXPECT_EQ(Select(src, p), (Grid{{255, 0, 255, 0}, {255, 0, 255, 0}}));
    p.Contiguous = 1;
    p.SeedX = 0;
    p.SeedY = 0;
    EXPECT_EQ(Select(src, p), (Grid{{255, 0, 0, 0}, {255, 0, 0, 0}}));
    // An opaque reference never selects transparent pixels.
    CMagicWandSelectorParams opaque = Wand(0, 200, 2, 0);
    EXPECT_EQ(Select(src, opaque), (Grid{{0, 255, 0, 255}, {0, 255, 0, 255}}));
}
