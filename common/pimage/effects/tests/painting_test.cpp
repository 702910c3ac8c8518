// The brush-stroke painting: thresholds, colour boost, brush shapes and
// whole runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/pimage/effects/painting.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

TEST(Painting, StrokeThresholdsAndDraws) {
    struct Case {
        int brush, density;
        float scale;
        int expect;
    };
    const Case cases[] = {
        {100, 1200, 1.0f, 1167},  // 1200 - 100 / 3
        {100, 0, 1.0f, 21},       // the floor
        {40, 100, 1.0f, 960},     // (100 + 300 - 240) x 6
        {40, 101, 1.0f, 161},     // only exactly 100 is multiplied
        {100, 1200, 0.25f, 4668}, // a quarter-size preview: four times as likely
        {49, 1000, 1.0f, 1006},
        {50, 1000, 1.0f, 984},
    };
    for (const Case& c : cases) EXPECT_EQ(CPainting::StrokeThreshold(c.brush, c.density, c.scale), c.expect) << c.brush;
    std::mt19937 g(3);
    for (std::uint32_t n : {1u, 2u, 3u, 7u, 1000u})
        for (int k = 0; k < 50; ++k) EXPECT_LT(CPainting::UniformBelow(g, n), n);
}

TEST(Painting, BoostColour) {
    struct Case {
        int b, g, r, colorfulness;
        unsigned eb, eg, er;
    };
    const Case cases[] = {
        {50, 100, 200, 25, 19, 90, 231},     // hue 1/18, saturation 0.6 + 0.25
        {80, 80, 80, 100, 80, 80, 80},       // grey stays grey
        {50, 100, 200, -100, 125, 125, 125}, // no saturation left: lightness alone (250 / 510 x 255)
        {0, 0, 255, 0, 0, 0, 255},           // pure red through the last sector's end
        {255, 0, 255, 50, 255, 0, 255},
    };
    for (const Case& c : cases) {
        const int bgr[3] = {c.b, c.g, c.r};
        std::uint8_t out[3];
        CPainting::BoostColour(bgr, c.colorfulness, out);
        EXPECT_EQ(out[0], c.eb) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(out[1], c.eg) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(out[2], c.er) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Painting, BrushShapesMirror) {
    std::vector<std::pair<int, int>> shapes[3];
    ASSERT_TRUE(CPainting::LoadBrushShapes(24, shapes));
    ASSERT_GT(shapes[0].size(), 20u);
    EXPECT_EQ(shapes[0].size(), shapes[1].size());
    EXPECT_EQ(shapes[0].size(), shapes[2].size());
    EXPECT_NE(shapes[0], shapes[1]);  // the dab leans: its mirror is another shape
    std::vector<std::pair<int, int>> none[3];
    ASSERT_TRUE(CPainting::LoadBrushShapes(0, none));
    EXPECT_TRUE(none[0].empty());
}

TEST(Painting, WholeRuns) {
    std::mt19937 rng(2);
    const CDIBPtr pic = ft::Make(64, 48, 24, [&](int x, int y, int c) { return unsigned((x * 3 + y * 2 + c * 60) & 255) ^ (rng() & 7); });
    auto paint = [&](auto set) {
        CPainting f;
        CPaintingParams p;
        set(p);
        return f.Apply(pic, p);
    };
    const CDIBPtr a = paint([](CPaintingParams& p) { p.BrushSize = 300; });
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(a, paint([](CPaintingParams& p) { p.BrushSize = 300; })));
    EXPECT_FALSE(ft::SamePixels(a, paint([](CPaintingParams& p) { p.BrushSize = 300, p.RandomSeed = 2; })));
    // On a white canvas without relief: some strokes, white where none lands.
    const CDIBPtr strokes = paint([](CPaintingParams& p) {
        p.BrushSize = 300, p.UseOriginalColor = 0, p.Color = 0xFFFFFF, p.PaintThickness = 0, p.Density = 300;
    });
    ASSERT_FALSE(strokes.IsEmpty());
    int white = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) white += ft::Get(strokes, x, y, 0) == 255 && ft::Get(strokes, x, y, 1) == 255;
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 64 * 48);
    // Extreme settings: held, no endless brush.
    EXPECT_FALSE(paint([](CPaintingParams& p) { p.BrushSize = 1 << 30, p.Density = -(1 << 30); }).IsEmpty());
    // Cancel and refusal.
    ft::ProgressLog log;
    log.cancelAfter = 4;
    EXPECT_TRUE(paint([&](CPaintingParams& p) { p.ProgressCallback = &ft::ProgressLog::Callback, p.ProgressUserData = &log; })
                    .IsEmpty());
    CPainting f;
    CPaintingParams p;
    p.ConversionAllowed = 0;
    EXPECT_TRUE(f.Apply(ft::MakeConst(8, 8, 8, 1), p).IsEmpty());
}

}  // namespace
