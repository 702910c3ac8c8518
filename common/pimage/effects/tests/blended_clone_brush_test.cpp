// The blended clone brush and the seamless cloning it shares with the
// inpainting filter.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/effects/blended_clone_brush.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

// 8-bit mask of w x h (top-down rectangle set to 255).
CDIBPtr MaskRect(int w, int h, RECT r) {
    return ft::Make(w, h, 8, [&](int x, int y, int) {
        const int top = h - 1 - y;
        return (x >= r.left && x < r.right && top >= r.top && top < r.bottom) ? 255u : 0u;
    });
}

// Left half: grey 100 with a checker texture; right half: flat 180.
CDIBPtr TwoHalves(int bpp) {
    return ft::Make(120, 60, bpp, [bpp](int x, int y, int c) {
        unsigned v = x < 60 ? 100u + (((x / 3 + y / 3) % 2) ? 20u : 0u) : 180u;
        if (bpp == 32 && c == 3) return static_cast<unsigned>((x + y) % 256);
        if (bpp == 64) return c == 3 ? 65535u : v * 257u;
        return v;
    });
}

double MeanIn(const CDIBPtr& img, RECT r, int c = 1, unsigned scale = 1) {
    double s = 0;
    int n = 0;
    for (int top = r.top; top < r.bottom; ++top)
        for (int x = r.left; x < r.right; ++x, ++n) s += ft::Get(img, x, img->GetHeight() - 1 - top, c) / scale;
    return s / n;
}

TEST(ClipCloneRects, PairsEveryDestinationPixelWithASourceInside) {
    struct Case {
        RECT rect;
        int dx, dy;
        RECT d, b;
        bool ok;
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, -50, 0, {50, 0, 200, 100}, {0, 0, 150, 100}, true},
        {{0, 0, 200, 100}, 30, 10, {0, 0, 170, 90}, {30, 10, 200, 100}, true},
        {{10, 10, 20, 20}, 0, -15, {10, 15, 20, 20}, {10, 0, 20, 5}, true},
        {{0, 0, 10, 10}, 500, 0, {}, {}, false},
    };
    CDIBPtr img = ft::MakeConst(200, 100, 24, 0);
    for (const Case& c : cases) {
        CRepairBrushParams p;
        p.RepairRect = c.rect;
        p.SourceOffset = {c.dx, c.dy};
        RECT d, b;
        ASSERT_EQ(ClipCloneRects(p, img, d, b), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(d.left, c.d.left);
        EXPECT_EQ(d.top, c.d.top);
        EXPECT_EQ(d.right, c.d.right);
        EXPECT_EQ(d.bottom, c.d.bottom);
        EXPECT_EQ(b.left, c.b.left);
        EXPECT_EQ(b.right, c.b.right);
        EXPECT_EQ(b.bottom, c.b.bottom);
    }
}

TEST(BlendedCloneBrush, ClonedTextureTakesOnTheTargetsBrightness) {
    for (int bpp : {24, 32, 64}) {
        CDIBPtr src = TwoHalves(bpp);
        CBlendedCloneBrush brush;
        CRepairBrushParams p;
        const RECT stroke{75, 20, 105, 40};  // inside the flat half, 15 from every side of it
        p.Mask = MaskRect(120, 60, stroke);
        p.RepairRect = src->GetRect();
        p.SourceOffset = {-60, 0};  // clone the textured half
        CDIBPtr out = brush.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        ASSERT_EQ(out->GetBitCount(), bpp);
        const unsigned scale = bpp == 64 ? 256 : 1;
        const RECT inner{80, 25, 100, 35};
        // The texture arrives (its contrast), at the brightness around it.
        EXPECT_NEAR(MeanIn(out, inner, 1, scale), 190.0, 12.0) << bpp;
        int lo = 255, hi = 0;
        for (int top = inner.top; top < inner.bottom; ++top)
            for (int x = inner.left; x < inner.right; ++x) {
                const int v = static_cast<int>(ft::Get(out, x, 59 - top, 1) / scale);
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
        EXPECT_GT(hi - lo, 12) << bpp;
        // Outside the stroke and its 20-pixel margin nothing changes.
        EXPECT_EQ(ft::Get(out, 10, 30, 1), ft::Get(src, 10, 30, 1));
        if (bpp == 32) {  // the alpha is the source's, inside the stroke too
            for (int x = 0; x < 120; x += 7) EXPECT_EQ(ft::Get(out, x, 29, 3), ft::Get(src, x, 29, 3));
        }
        if (bpp == 64) {  // inside the margin the values come from 8 bits, outside they stay
            EXPECT_EQ(ft::Get(out, 110, 5, 1) % 256, 0u);
            EXPECT_EQ(ft::Get(out, 40, 5, 1), ft::Get(src, 40, 5, 1));
        }
    }
}

TEST(BlendedCloneBrush, RefusalsAndEmptyStrokes) {
    CBlendedCloneBrush brush;
    CRepairBrushParams p;
    p.RepairRect = {0, 0, 40, 40};
    p.Mask = MaskRect(40, 40, {10, 10, 20, 20});
    p.ConversionAllowed = 0;
    EXPECT_TRUE(brush.Apply(ft::MakeConst(40, 40, 8, 50), p).IsEmpty());  // grey reaches the run
    p.ConversionAllowed = 1;
    p.Mask = ft::MakeConst(40, 40, 8, 127);  // nothing at or above 128
    EXPECT_TRUE(brush.Apply(ft::MakeConst(40, 40, 24, 50), p).IsEmpty());
    p.Mask = CDIBPtr();
    EXPECT_TRUE(brush.Apply(ft::MakeConst(40, 40, 24, 50), p).IsEmpty());
}

TEST(SeamlessClone, BandsArePrefilledWhereTheRegionTouchesTheBorder) {
    // Target crop 30 x 12, source and mask crops 10 x 12 placed at L = 0.
    CDIBPtr t = ft::MakeConst(30, 12, 24, 0);
    CDIBPtr s = ft::Make(10, 12, 24, [](int x, int y, int) { return static_cast<unsigned>(1 + x + 10 * y); });
    CDIBPtr m = ft::Make(10, 12, 8, [](int x, int, int) { return x == 3 ? 0u : 255u; });
    PrefillBorderBands24(t, s, m, 0, 20, 20, 0);
    EXPECT_EQ(ft::Get(t, 0, 5), ft::Get(s, 0, 5));  // left band
    EXPECT_EQ(ft::Get(t, 4, 7), ft::Get(s, 4, 7));
    EXPECT_EQ(ft::Get(t, 3, 7), 0u);                // masked out
    EXPECT_EQ(ft::Get(t, 8, 2), ft::Get(s, 8, 2));  // bottom band (Bm = 0)
    EXPECT_EQ(ft::Get(t, 8, 6), 0u);                // neither band
    // Full margins on every side: no pre-fill.
    CDIBPtr t2 = ft::MakeConst(30, 12, 24, 0);
    PrefillBorderBands24(t2, s, m, 20, 20, 20, 20);
    EXPECT_EQ(ft::MaxDiff(t2, ft::MakeConst(30, 12, 24, 0)), 0u);
    // Crops narrower than a band are passed over where they end.
    CDIBPtr tiny = ft::MakeConst(3, 2, 24, 9);
    PrefillBorderBands24(t2, tiny, ft::MakeConst(3, 2, 8, 255), 0, 0, 0, 0);
}

TEST(SeamlessClone, DeepMatricesTakeTheHighBytes) {
    CDIBPtr deep = ft::Make(2, 1, 64, [](int x, int, int c) {
        const unsigned v[4] = {0x1234, 0x5678, 0x9ABC, 0xFFFF};
        return x == 0 ? v[c] : 0u;
    });
    cv::Mat m = DIB64ToMatBGR(deep);
    ASSERT_EQ(m.type(), CV_8UC3);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(0x9A, 0x56, 0x12));
    CDIBPtr c32 = ft::Make(1, 1, 32, [](int, int, int c) { return 10u * (c + 1); });
    EXPECT_EQ(DIB32ToMatBGR(c32).at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
    EXPECT_TRUE(DIB32ToMatBGR(deep).empty());
    EXPECT_TRUE(DIB64ToMatBGR(CDIBPtr()).empty());
}

}  // namespace
