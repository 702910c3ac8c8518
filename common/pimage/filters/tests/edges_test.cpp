// Threshold, Sobel and smart blur on small generated pictures.
#include <gtest/gtest.h>

#include "common/pimage/filters/blur/smart_blur.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Pixel24(unsigned b, unsigned g, unsigned r) {
    return ft::Make(1, 1, 24, [&](int, int, int c) { return c == 0 ? b : (c == 1 ? g : r); });
}

TEST(Threshold, LevelsAndKeepColour) {
    struct Case {
        int bpp;
        unsigned b, g, r;  // grey: b
        int level, keep;
        unsigned expect0, expect1, expect2;
    };
    const Case cases[] = {
        {24, 30, 60, 90, 60, 0, 0, 0, 0},          // integer mean 60 equals the level: black
        {24, 31, 60, 90, 60, 0, 0, 0, 0},          // 181 / 3 = 60: black
        {24, 33, 60, 90, 60, 0, 255, 255, 255},    // mean 61: white
        {24, 33, 60, 90, 60, 1, 33, 60, 90},       // kept colour
        {24, 255, 255, 255, 255, 0, 0, 0, 0},      // level 255: everything black
        {24, 0, 0, 0, -1, 0, 255, 255, 255},       // a negative level: everything white
        {24, 0, 0, 0, -1, 1, 0, 0, 0},             // ... or unchanged with the kept colour
        {8, 128, 0, 0, 128, 0, 0, 0, 0},
        {8, 129, 0, 0, 128, 0, 255, 0, 0},
        {8, 129, 0, 0, 128, 1, 129, 0, 0},
    };
    for (const Case& c : cases) {
        CDIBPtr src = c.bpp == 24 ? Pixel24(c.b, c.g, c.r) : ft::MakeConst(1, 1, 8, c.b);
        CDIBPtr out = ThresholdDIB(src, c.level, c.keep);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), c.bpp);
        if (c.bpp == 8) {
            EXPECT_EQ(ft::Get(out, 0, 0), c.expect0) << c.b;
        } else {
            EXPECT_EQ(ft::Get(out, 0, 0, 0), c.expect0) << c.b << " " << c.level;
            EXPECT_EQ(ft::Get(out, 0, 0, 1), c.expect1);
            EXPECT_EQ(ft::Get(out, 0, 0, 2), c.expect2);
        }
    }
}

TEST(Threshold, CancelStillGivesThePictureWithUnreachedRowsBlack) {
    par::SetMaxThreads(1);
    CDIBPtr src = ft::MakeConst(4, 40, 8, 200);
    CThreshold f;
    CThresholdParams p;
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    CDIBPtr out = f.Apply(src, p);
    par::SetMaxThreads(0);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 0, 0), 255u);   // row 0 was done before the report
    EXPECT_EQ(ft::Get(out, 0, 39), 0u);    // never reached
}

TEST(Sobel, StepFlatAndBorders) {
    // A vertical step from 0 to 255 between columns 3 and 4 of an 8 x 6 picture.
    CDIBPtr step = ft::Make(8, 6, 24, [](int x, int, int) { return x >= 4 ? 255u : 0u; });
    CSobel f;
    CSobelParams p;
    CDIBPtr out = f.Apply(step, p);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool border = x == 0 || x == 7 || y == 0 || y == 5;
            const unsigned expect = (!border && (x == 3 || x == 4)) ? 255u : 0u;  // 4 x 255 held to 255
            EXPECT_EQ(ft::Get(out, x, y, 1), expect) << x << "," << y;
        }
    EXPECT_EQ(ft::MaxDiff(f.Apply(ft::MakeConst(5, 5, 24, 77), p), ft::MakeConst(5, 5, 24, 0)), 0u);
    CDIBPtr tiny = f.Apply(ft::MakeConst(2, 9, 24, 99), p);
    EXPECT_EQ(ft::MaxDiff(tiny, ft::MakeConst(2, 9, 24, 0)), 0u);
}

TEST(Sobel, BandsReadTheirNeighboursFromTheWholeSource) {
    CDIBPtr src = ft::Make(37, 120, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * x + 7 * y * c + y * y) % 256); });
    CSobel f;
    CSobelParams one, bands;
    one.ThreadsAllowed = 0;
    par::SetMaxThreads(4);
    CDIBPtr banded = f.Apply(src, bands);
    par::SetMaxThreads(0);
    EXPECT_TRUE(ft::SamePixels(banded, f.Apply(src, one)));
}

TEST(SmartBlur, WeightsWalksAndThresholds) {
    // One row: the reach of a 3-pixel row is 1, so the middle pixel is
    // (4 c + a + 4 c + e) / 10 along the row and unchanged along its column.
    CDIBPtr row = ft::Make(3, 1, 24, [](int x, int, int) { return x == 0 ? 10u : (x == 1 ? 40u : 60u); });
    CSmartBlur f;
    CSmartBlurParams p;
    p.Threshold = 100;  // differences below 75 join
    CDIBPtr out = f.Apply(row, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 1, 0), (8 * 40 + 10 + 60) / 10u);
    // A threshold of 0 stops every walk: nothing changes.
    p.Threshold = 0;
    EXPECT_TRUE(ft::SamePixels(f.Apply(row, p), row));
    // A uniform picture stays as it is.
    CDIBPtr flat = ft::MakeConst(20, 15, 24, 123);
    p.Threshold = 40;
    EXPECT_TRUE(ft::SamePixels(f.Apply(flat, p), flat));
    // The walk stops at the first differing neighbour even when farther
    // pixels match again: a pixel walled in by 200s on both sides keeps its value.
    CDIBPtr walled = ft::Make(101, 1, 24, [](int x, int, int) { return (x == 49 || x == 51) ? 200u : 10u; });
    CDIBPtr w2 = f.Apply(walled, p);
    EXPECT_EQ(ft::Get(w2, 50, 0), 10u);
    EXPECT_EQ(CSmartBlur::Reach(80, 100.0), 3);
    EXPECT_EQ(CSmartBlur::Reach(80, 10.0), 1);
}

}  // namespace
