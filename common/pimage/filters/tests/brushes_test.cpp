// The clone, air and eraser brushes and the skeleton thinning on small
// generated pictures.
#include <gtest/gtest.h>

#include "common/pimage/filters/brushes/air_brush.h"
#include "common/pimage/filters/brushes/heal_clone_brush.h"
#include "common/pimage/filters/shape/skeletonize.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

TEST(HealAndCloneBrush, ShiftedCopies) {
    // Pixel (x, memory row r) holds x in channel 0 and r in channel 1.
    for (int bpp : {24, 32, 64}) {
        const int W = 100, H = 6;
        CDIBPtr src = ft::Make(W, H, bpp, [](int x, int y, int c) { return c == 0 ? x : (c == 1 ? y : 7u); });
        auto run = [&](sys::POINT from, sys::POINT to) {
            CHealAndCloneBrushParams p;
            p.SourcePoint = from;
            p.DestinationPoint = to;
            CHealAndCloneBrush f;
            return f.Apply(src, p);
        };
        // Source (10, 0), destination (0, 0): columns 0 .. 88 read x + 10, the rest keep their own.
        CDIBPtr out = run({10, 0}, {0, 0});
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        EXPECT_EQ(out->GetBitCount(), bpp);
        for (int x = 0; x < W; ++x) EXPECT_EQ(ft::Get(out, x, 2, 0), x <= 88 ? x + 10u : unsigned(x)) << bpp << " " << x;
        // The other way round: columns 10 .. 98 read x - 10.
        out = run({0, 0}, {10, 0});
        EXPECT_EQ(ft::Get(out, 10, 1, 0), 0u);
        EXPECT_EQ(ft::Get(out, 98, 1, 0), 88u);
        EXPECT_EQ(ft::Get(out, 99, 1, 0), 99u);
        EXPECT_EQ(ft::Get(out, 9, 1, 0), 9u);
        // Source two rows lower in the picture (y from the top): memory row r
        // reads row r - 2; the two lowest memory rows have nothing to read.
        out = run({0, 2}, {0, 0});
        EXPECT_EQ(ft::Get(out, 5, 4, 1), 2u);
        EXPECT_EQ(ft::Get(out, 5, 1, 1), 1u);
        EXPECT_EQ(ft::Get(out, 5, 4, 2), 7u);  // every channel is copied
        // Equal points, a shift past the width or past the height: a plain copy.
        for (auto [from, to] : {std::pair<sys::POINT, sys::POINT>{{3, 3}, {3, 3}},
                                {{99, 0}, {0, 0}}, {{0, 0}, {0, 6}}, {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}})
            EXPECT_TRUE(ft::SamePixels(run(from, to), src)) << bpp;
    }
}

TEST(AirBrush, PatchesByFormat) {
    CDIBPtr nib = ft::Make(5, 3, 8, [](int x, int, int) { return x * 60u + 15; });  // 15 .. 255
    struct Case {
        int bpp;
        int opacity;
        unsigned expect[4];  // pixel (4, 1), memory order
    };
    const Case cases[] = {
        {32, 65535, {0x30, 0x20, 0x10, 255}},
        {32, 32768, {0x30, 0x20, 0x10, 127}},  // 255 x 32768 / 65535
        {32, 0, {0x30, 0x20, 0x10, 0}},
        {32, 99999, {0x30, 0x20, 0x10, 255}},  // held to 65535
        {24, 100, {0x30, 0x20, 0x10, 0}},
        {8, 100, {0x10, 0, 0, 0}},  // the grey level of the red component
    };
    for (const Case& c : cases) {
        CAirBrushParams p;
        p.NibMask = nib;
        p.Opacity = c.opacity;
        p.Color = 0x00302010;
        CAirBrush f;
        CDIBPtr out = f.Apply(ft::MakeConst(40, 40, c.bpp, 9), p);
        ASSERT_FALSE(out.IsEmpty()) << c.bpp;
        EXPECT_EQ(out->GetWidth(), 5);
        EXPECT_EQ(out->GetHeight(), 3);
        for (int k = 0; k < ft::Samples(out); ++k) EXPECT_EQ(ft::Get(out, 4, 1, k), c.expect[k]) << c.bpp << " " << k;
    }
    // On 32 bits each pixel's alpha follows the nib's coverage.
    CAirBrushParams p;
    p.NibMask = nib;
    p.Opacity = 65535;
    CAirBrush f;
    CDIBPtr out = f.Apply(ft::MakeConst(4, 4, 32, 0), p);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ft::Get(out, x, 0, 3), x * 60u + 15);
    // No nib, or one that is not 8-bit, or a depth the brush does not take.
    p.NibMask.Release();
    EXPECT_TRUE(f.Apply(ft::MakeConst(4, 4, 32, 0), p).IsEmpty());
    p.NibMask = ft::MakeConst(3, 3, 24, 255);
    EXPECT_TRUE(f.Apply(ft::MakeConst(4, 4, 32, 0), p).IsEmpty());
    p.NibMask = nib;
    EXPECT_TRUE(f.Run(ft::MakeConst(4, 4, 64, 0), p).IsEmpty());
}

TEST(EraserBrush, TransparencyOrBackground) {
    CEraserBrushParams p;
    p.Color = 0x00FFFFFF;
    CEraserBrush f;
    CDIBPtr white = f.Apply(ft::MakeConst(7, 5, 24, 3), p);
    ASSERT_FALSE(white.IsEmpty());
    EXPECT_EQ(white->GetBitCount(), 24);
    EXPECT_TRUE(ft::SamePixels(white, ft::MakeConst(7, 5, 24, 255)));
    CDIBPtr clear = f.Apply(ft::MakeConst(7, 5, 32, 200), p);
    ASSERT_FALSE(clear.IsEmpty());
    EXPECT_EQ(clear->GetBitCount(), 32);
    EXPECT_TRUE(ft::SamePixels(clear, ft::MakeConst(7, 5, 32, 0)));
    // A 64-bit picture keeps its depth through Apply and is transparent too.
    CDIBPtr deep = f.Apply(ft::MakeConst(3, 3, 64, 1000), p);
    ASSERT_FALSE(deep.IsEmpty());
    EXPECT_EQ(ft::Get(deep, 1, 1, 3), 0u);
}

// ---- skeleton ------------------------------------------------------------------------

// A black picture with white pixels where `on` says.
CDIBPtr Shapes(int w, int h, const std::function<bool(int, int)>& on) {
    return ft::Make(w, h, 24, [&](int x, int y, int) { return on(x, y) ? 255u : 0u; });
}

CDIBPtr Thin(const CDIBPtr& src) {
    CSkeletonizeParams p;
    CSkeletonize f;
    return f.Apply(src, p);
}

TEST(Skeletonize, ThickBarsThinToOnePixelLinesThatStay) {
    // A bar three pixels thick becomes one pixel thick in every inner column.
    CDIBPtr bar = Shapes(20, 12, [](int x, int y) { return x >= 3 && x <= 16 && y >= 4 && y <= 6; });
    CDIBPtr out = Thin(bar);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 5; x <= 14; ++x) {
        int lit = 0;
        for (int y = 0; y < 12; ++y) lit += ft::Get(out, x, y, 0) ? 1 : 0;
        EXPECT_EQ(lit, 1) << x;
    }
    // A line already one pixel wide is its own skeleton.
    CDIBPtr line = Shapes(20, 12, [](int x, int y) { return y == 5 && x >= 3 && x <= 16; });
    EXPECT_TRUE(ft::SamePixels(Thin(line), line));
}

TEST(Skeletonize, ThresholdsBordersAndSmallPictures) {
    // A 2 x 2 block: its first pixel (5, 5) goes when its upper-right
    // neighbour counts as foreground (sum above 400), and stays when that
    // neighbour sums to exactly 400; a pixel under test counts from 400 on.
    struct Case {
        unsigned tested;     // sum of the pixel at (5, 5), spread over its bytes
        unsigned neighbour;  // sum of the pixel at (6, 6)
        bool removed;
    };
    for (const Case& c : {Case{765, 765, true}, Case{765, 400, false}, Case{765, 401, true}, Case{400, 765, true},
                          Case{399, 765, false}}) {
        auto bytes = [](unsigned sum, int k) { return sum / 3 + (static_cast<unsigned>(k) < sum % 3 ? 1u : 0u); };
        CDIBPtr src = ft::Make(9, 9, 24, [&](int x, int y, int k) {
            if (x == 5 && y == 5) return bytes(c.tested, k);
            if (x == 6 && y == 6) return bytes(c.neighbour, k);
            return (x == 6 && y == 5) || (x == 5 && y == 6) ? 255u : 0u;
        });
        CDIBPtr out = Thin(src);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 5, 5, 0) == 0 && ft::Get(out, 5, 5, 2) == 0, c.removed) << c.tested << " " << c.neighbour;
    }
    // The two outermost rows and columns never change; pictures of 4 rows or
    // fewer are only copied.
    CDIBPtr full = ft::MakeConst(10, 10, 24, 255);
    CDIBPtr thinned = Thin(full);
    for (int i = 0; i < 10; ++i)
        for (int edge : {0, 1, 8, 9}) {
            EXPECT_EQ(ft::Get(thinned, i, edge, 0), 255u);
            EXPECT_EQ(ft::Get(thinned, edge, i, 0), 255u);
        }
    CDIBPtr low = ft::MakeConst(12, 4, 24, 255);
    EXPECT_TRUE(ft::SamePixels(Thin(low), low));
    // 32-bit pictures come through the 24-bit route.
    CDIBPtr from32 = Thin(ft::MakeConst(8, 8, 32, 255));
    ASSERT_FALSE(from32.IsEmpty());
    EXPECT_EQ(from32->GetBitCount(), 32);
    // A cancel ends the run empty.
    CSkeletonizeParams p;
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    CSkeletonize f;
    EXPECT_TRUE(f.Apply(full, p).IsEmpty());
}

}  // namespace
