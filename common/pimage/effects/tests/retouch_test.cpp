// The retouch brushes, the fill and the canvas expansion on small generated
// pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/effects/expand_image.h"
#include "common/pimage/effects/fill_function.h"
#include "common/pimage/effects/retouch_brushes.h"
#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

float Saturation(const CDIBPtr& img, int x, int y) {
    float h, s, l;
    RgbToHsl(static_cast<int>(ft::Get(img, x, y, 2)), static_cast<int>(ft::Get(img, x, y, 1)),
             static_cast<int>(ft::Get(img, x, y, 0)), &h, &s, &l);
    return s;
}

TEST(RetouchBrushes, TargetUseOrWholePicture) {
    CDIBPtr target = ft::MakeConst(100, 100, 24, 0);
    struct Case {
        RECT stroke, rect;
        bool target;
        bool used;
    };
    const Case cases[] = {
        {{10, 10, 20, 20}, {10, 10, 20, 20}, true, true},
        {{0, 0, 0, 0}, {10, 10, 20, 20}, true, false},        // empty stroke rectangle
        {{10, 10, 20, 20}, {10, 10, 20, 20}, false, false},   // no target
        {{10, 10, 101, 20}, {10, 10, 101, 20}, true, false},  // one pixel outside
        {{0, 0, 100, 90}, {0, 0, 100, 90}, true, false},      // 90 % of the area
        {{0, 0, 100, 89}, {0, 0, 100, 89}, true, true},       // 89 %
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRetouchBrush::UsesTarget(c.target ? target : CDIBPtr(), c.stroke, c.rect), c.used)
            << c.rect.right << " " << c.rect.bottom;
}

TEST(DodgeAndBurn, BandsLevelsAndDepths) {
    struct Case {
        int bpp, band, strength, range;
        unsigned in, out;  // a flat picture's level before and after
    };
    const Case cases[] = {
        {24, 1, 20, 0, 128, 148},        // dodge the midtones
        {24, 1, -20, 0, 128, 108},       // burn them
        {32, 1, 20, 0, 128, 148},
        {24, 0, 30, 100, 200, 200},      // shadows with range 100 leave 192 and up
        {24, 0, 30, 0, 100, 100},        // range 0: from 100 up
        {24, 2, -30, 0, 155, 155},       // highlights leave below 156
        {24, 4, 50, 0, 77, 77},          // any other band changes nothing
        {64, 1, 20, 0, 128 * 256, 148 * 256},
    };
    for (const Case& c : cases) {
        CDodgeAndBurnBrushParams p;
        p.ToneBand = c.band;
        p.Strength = c.strength;
        p.Range = c.range;
        CDodgeAndBurnBrush f;
        CDIBPtr out = f.Apply(ft::MakeConst(8, 8, c.bpp, c.in), p);
        ASSERT_FALSE(out.IsEmpty()) << c.band;
        EXPECT_EQ(ft::Get(out, 3, 3, 0), c.out) << c.bpp << " band " << c.band << " " << c.strength;
    }
    EXPECT_EQ(CDodgeAndBurnBrush::BuildToneTable(1, 20, 0, 65536).size(), 65536u);
    EXPECT_EQ(CDodgeAndBurnBrush::BuildToneTable(1, 20, 0, 256).size(), 256u);
}

TEST(DodgeAndBurn, TargetUsePastesTheRectangleOnly) {
    CDIBPtr source = ft::MakeConst(50, 40, 24, 128);
    CDIBPtr target = ft::MakeConst(50, 40, 24, 128);
    CDodgeAndBurnBrushParams p;
    p.ToneBand = 1;
    p.Strength = 20;
    p.TargetImage = target;
    p.StrokeRect = {10, 5, 20, 15};  // y from the top
    CDodgeAndBurnBrush f;
    CDIBPtr out = f.Apply(source, p);
    ASSERT_EQ(out.Get(), target.Get());
    // Rows from the top 5 .. 14 are memory rows 25 .. 34.
    EXPECT_EQ(ft::Get(target, 10, 25, 0), 148u);
    EXPECT_EQ(ft::Get(target, 19, 34, 0), 148u);
    EXPECT_EQ(ft::Get(target, 9, 25, 0), 128u);
    EXPECT_EQ(ft::Get(target, 10, 24, 0), 128u);
    EXPECT_EQ(ft::Get(target, 20, 30, 0), 128u);
    EXPECT_EQ(ft::Get(source, 10, 25, 0), 128u);  // the source is not changed
}

TEST(SaturationBrush, FlatOrVibrance) {
    CDIBPtr src = ft::Make(6, 6, 24, [](int, int, int c) { return c == 2 ? 170u : (c == 1 ? 120u : 100u); });
    for (int vibrance : {0, 1}) {
        CSaturationBrushParams p;
        p.Strength = 50;
        p.UseVibrance = vibrance;
        CSaturationBrush f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_GT(Saturation(out, 2, 2), Saturation(src, 2, 2)) << vibrance;
    }
}

TEST(BlurBrush, RadiusMarginAndTheBlock) {
    struct Case {
        int strength;
        double diagonal;
        float radius;
        int margin;
    };
    for (const Case& c : {Case{0, 100, 0.7f, 2}, Case{-50, 100, 0.7f, 2}, Case{260, 100, 2.6f, 6},
                          Case{500, 100, 5.0f, 10}, Case{INT32_MAX, 100, 100.0f, 200}}) {
        const float r = CBlurBrush::BlurRadius(c.strength, c.diagonal);
        EXPECT_NEAR(r, c.radius, 1e-4) << c.strength;
        EXPECT_EQ(CBlurBrush::BlurMargin(r), c.margin) << c.strength;
    }
    // Target use: the block reaches half the margin beyond the stroke.
    CDIBPtr source = ft::Make(60, 60, 24, [](int x, int y, int) { return (x + y) % 2 ? 250u : 0u; });
    CDIBPtr target = ft::MakeConst(60, 60, 24, 7);
    CBlurBrushParams p;
    p.Strength = 0;  // radius 0.7, margin 2, one pixel beyond the stroke
    p.TargetImage = target;
    p.StrokeRect = {20, 20, 30, 30};
    CBlurBrush f;
    ASSERT_EQ(f.Apply(source, p).Get(), target.Get());
    // Columns 19 .. 30 and rows from the top 19 .. 30 (memory rows 29 .. 40) changed.
    EXPECT_NE(ft::Get(target, 19, 35, 0), 7u);
    EXPECT_NE(ft::Get(target, 30, 29, 0), 7u);
    EXPECT_EQ(ft::Get(target, 18, 35, 0), 7u);
    EXPECT_EQ(ft::Get(target, 31, 35, 0), 7u);
    EXPECT_EQ(ft::Get(target, 25, 28, 0), 7u);
    EXPECT_EQ(ft::Get(target, 25, 41, 0), 7u);
    // Near the edge the grown rectangle leaves the picture: the whole source is blurred.
    p.StrokeRect = {0, 20, 10, 30};
    CDIBPtr whole = f.Apply(source, p);
    EXPECT_NE(whole.Get(), target.Get());
    EXPECT_EQ(whole->GetWidth(), 60);
}

TEST(RetouchBrushes, CancelGivesNothingAndLeavesTheTarget) {
    CDIBPtr source = ft::Make(40, 40, 24, [](int x, int, int) { return x * 5u; });
    CDIBPtr target = ft::MakeConst(40, 40, 24, 9);
    ft::ProgressLog log;
    log.cancelAfter = 0;
    CDodgeAndBurnBrushParams d;
    d.ToneBand = 1;
    d.Strength = 10;
    d.TargetImage = target;
    d.StrokeRect = {5, 5, 15, 15};
    d.ProgressCallback = &ft::ProgressLog::Callback;
    d.ProgressUserData = &log;
    CDodgeAndBurnBrush f;
    EXPECT_TRUE(f.Apply(source, d).IsEmpty());
    EXPECT_TRUE(ft::SamePixels(target, ft::MakeConst(40, 40, 24, 9)));
}

// ---- fill ------------------------------------------------------------------------------

TEST(FillFunction, SeedPoints) {
    struct Case {
        sys::SIZE size;
        float x, y;
        sys::POINT seed;
    };
    for (const Case& c : {Case{{640, 480}, 1.0f, 1.0f, {639, 479}}, Case{{3, 3}, 0.5f, 0.5f, {2, 2}},
                          Case{{10, 10}, 0.0f, 0.0f, {0, 0}}, Case{{10, 10}, NAN, 2e30f, {0, 9}}}) {
        const sys::POINT s = CFillFunction::SeedPoint(c.size, c.x, c.y);
        EXPECT_EQ(s.x, c.seed.x);
        EXPECT_EQ(s.y, c.seed.y);
    }
}

// Two red squares on white, apart (8 x 8 each in a 24 x 12 picture).
CDIBPtr TwoSquares(int bpp) {
    return ft::Make(24, 12, bpp, [](int x, int y, int c) {
        if (c == 3) return 255u;
        const bool red = y >= 2 && y < 10 && ((x >= 1 && x < 9) || (x >= 14 && x < 22));
        return red ? (c == 2 ? 255u : 0u) : 255u;
    });
}

TEST(FillFunction, ContiguousOpacityAndSelectionMask) {
    for (int bpp : {24, 32}) {
        CFillFunctionParams p;
        p.TargetX = 4.0f / 24;  // seed (4, 6 from the top = memory row 5)
        p.TargetY = 6.0f / 12;
        p.Fill = 0x00FF0000;  // blue
        p.Threshold = 10;
        CFillFunction f;
        CDIBPtr one = f.Apply(TwoSquares(bpp), p);
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_EQ(ft::Get(one, 4, 5, 0), 255u);   // blue in the clicked square
        EXPECT_EQ(ft::Get(one, 4, 5, 2), 0u);
        EXPECT_EQ(ft::Get(one, 17, 5, 2), 255u);  // the other square stays red
        EXPECT_EQ(ft::Get(one, 11, 5, 0), 255u);  // white stays white
        EXPECT_EQ(ft::Get(one, 11, 5, 1), 255u);
        p.Contiguous = 0;
        CDIBPtr both = f.Apply(TwoSquares(bpp), p);
        EXPECT_EQ(ft::Get(both, 17, 5, 2), 0u);
        EXPECT_EQ(ft::Get(both, 11, 5, 1), 255u);
        // Half opacity: half way between red and blue inside, nothing outside.
        p.Opacity = 50;
        CDIBPtr half = f.Apply(TwoSquares(bpp), p);
        EXPECT_NEAR(static_cast<int>(ft::Get(half, 4, 5, 0)), 128, 2);
        EXPECT_NEAR(static_cast<int>(ft::Get(half, 4, 5, 2)), 128, 2);
        EXPECT_EQ(ft::Get(half, 11, 5, 1), 255u);
        // The selection mask keeps the fill to its own pixels.
        p.Opacity = 100;
        p.SelectionMask = ft::Make(24, 12, 8, [](int x, int, int) { return x < 16 ? 255u : 0u; });
        CDIBPtr limited = f.Apply(TwoSquares(bpp), p);
        EXPECT_LE(ft::Get(limited, 15, 5, 2), 1u);  // the mask weighs 255 / 256
        EXPECT_EQ(ft::Get(limited, 17, 5, 2), 255u);
    }
    // Grey pictures are filled with the fill's grey.
    CFillFunctionParams g;
    g.Fill = 0x00404040;
    g.Threshold = 10;
    g.Contiguous = 0;
    CFillFunction f;
    CDIBPtr grey = f.Apply(ft::MakeConst(5, 5, 8, 200), g);
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(grey->GetBitCount(), 8);
    EXPECT_EQ(ft::Get(grey, 2, 2), 0x40u);
}

// ---- expand ------------------------------------------------------------------------------

CDIBPtr Expand(const CDIBPtr& src, sys::SIZE canvas, int left, int bottom, int mode, sys::COLORREF bg = 0,
               std::uint16_t alpha = 65535) {
    CResizeCanvasParams p;
    p.FilteredImageSize = canvas;
    p.SourceSize = src->GetSize();
    p.LeftMargin = left;
    p.BottomMargin = bottom;
    p.Background = bg;
    p.Alpha = alpha;
    CExpandImage f;
    f.BackgroundMode = mode;
    return f.Apply(src, p);
}

TEST(ExpandImage, PlacementAndCopies) {
    CDIBPtr src = ft::Make(7, 5, 32, [](int x, int y, int c) { return c == 3 ? 100u + x : x * 10u + y; });
    EXPECT_TRUE(ft::SamePixels(Expand(src, {7, 5}, 0, 0, 0), src));  // alpha copied too
    // 100 x 100 on 200 x 150, 50 from the left and 25 from the bottom:
    // columns 50 .. 149, memory rows 25 .. 124.
    CDIBPtr block = ft::MakeConst(100, 100, 24, 200);
    CDIBPtr out = Expand(block, {200, 150}, 50, 25, 0, 0x000000FF);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 50, 25, 0), 200u);
    EXPECT_EQ(ft::Get(out, 149, 124, 0), 200u);
    EXPECT_EQ(ft::Get(out, 49, 60, 2), 255u);  // red background
    EXPECT_EQ(ft::Get(out, 100, 24, 2), 255u);
    EXPECT_EQ(ft::Get(out, 100, 125, 2), 255u);
    // Negative margins crop the source.
    CDIBPtr cropped = Expand(block, {50, 50}, -60, -70, 0);
    ASSERT_FALSE(cropped.IsEmpty());
    EXPECT_EQ(ft::Get(cropped, 0, 0, 0), 200u);
    EXPECT_EQ(ft::Get(cropped, 45, 49, 0), 0u);
    EXPECT_TRUE(Expand(block, {0, 10}, 0, 0, 0).IsEmpty());
}

TEST(ExpandImage, BackgroundModes) {
    struct Case {
        int bpp;
        unsigned sample;   // every sample of the source
        bool uniform;
        int mode;
        unsigned border;   // a border sample
    };
    const Case cases[] = {
        {8, 0, true, 1, 0},
        {8, 0, false, 1, 255},          // not all equal: the white fallback
        {16, 65535, true, 1, 65535},
        {16, 0x8080, true, 1, 0x8080},
        {16, 0x1234, true, 1, 0x3434},  // the fill takes the value's low byte x 257
        {24, 9, true, 2, 0},            // fixed colour black
    };
    for (const Case& c : cases) {
        CDIBPtr src = ft::Make(4, 4, c.bpp, [&](int x, int, int) { return c.uniform || x ? c.sample : c.sample + 1; });
        CDIBPtr out = Expand(src, {8, 8}, 2, 2, c.mode);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), c.bpp);
        EXPECT_EQ(ft::Get(out, 7, 7, 0), c.border) << c.bpp << " " << c.sample;
    }
    // Mode 3: a transparent border on 32 bits, the background colour on 24.
    CDIBPtr on32 = Expand(ft::MakeConst(4, 4, 32, 255), {8, 8}, 2, 2, 3, 0x00FF00);
    EXPECT_EQ(ft::Get(on32, 0, 0, 3), 0u);
    CDIBPtr on24 = Expand(ft::MakeConst(4, 4, 24, 255), {8, 8}, 2, 2, 3, 0x00FF00);
    EXPECT_EQ(ft::Get(on24, 0, 0, 1), 255u);
    EXPECT_EQ(ft::Get(on24, 0, 0, 0), 0u);
}

}  // namespace
