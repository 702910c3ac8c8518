#include <gtest/gtest.h>

#include <random>

#include "common/pimage/filters/geometry/projective.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CPerspectiveCorrectionParams Quad(std::vector<sys::POINT> corners, int w, int h, int quality = 2) {
    CPerspectiveCorrectionParams p;
    p.PerspectiveQuadrilateral = std::move(corners);
    p.Rect = {0, 0, w, h};
    p.quality = quality;
    return p;
}

CDIBPtr Noise(int w, int h, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    const unsigned top = bpp == 64 ? 65535u : 255u;
    return ft::Make(w, h, bpp, [&](int, int, int c) { return c == 3 ? top : rng() % (top + 1); });
}

// Picture (top-down) value of a bitmap.
unsigned Pic(const CDIBPtr& img, int x, int yTop, int c = 0) { return ft::Get(img, x, img->GetHeight() - 1 - yTop, c); }

}  // namespace

TEST(PerspectiveCorrection, FrameCornersKeepThePicture) {
    CDIBPtr src = Noise(20, 14, 24, 1);
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        CPerspectiveCorrection f;
        auto p = Quad({{0, 0}, {20, 0}, {20, 14}, {0, 14}}, 20, 14, quality);
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_LE(ft::MaxDiff(out, src), quality == 0 ? 0u : 1u);
    }
}

TEST(PerspectiveCorrection, QuadrilateralCheck) {
    struct Case {
        std::vector<sys::POINT> corners;
        bool convex;
    };
    const Case cases[] = {
        {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true},
        {{{0, 0}, {100, 0}, {50, 25}, {0, 100}}, false},     // concave
        {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}, true},    // self-crossing passes
        {{{10, 5}, {90, 20}, {80, 95}, {5, 70}}, true},
    };
    for (const Case& k : cases) {
        double X[4], Y[4];
        for (int i = 0; i < 4; ++i) {
            X[i] = k.corners[i].x / 100.0;
            Y[i] = (100.0 - k.corners[i].y) / 100.0;
        }
        EXPECT_EQ(IsQuadrilateralConvex(X, Y), k.convex) << k.corners[2].x;
    }
    // A concave quadrilateral gives an unchanged copy.
    CDIBPtr src = Noise(10, 10, 24, 2);
    CPerspectiveCorrection f;
    auto p = Quad({{0, 0}, {10, 0}, {5, 2}, {0, 10}}, 10, 10);
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_NE(out.Get(), src.Get());
    EXPECT_TRUE(ft::SamePixels(out, src));
}

TEST(PerspectiveCorrection, FillSizesAndRegions) {
    // The picture shrunk into the middle: the corners of the result are fill.
    auto shrink = [](int w, int h) { return Quad({{w / 4, h / 4}, {3 * w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {w / 4, 3 * h / 4}}, w, h, 0); };
    CPerspectiveCorrection f;
    CDIBPtr deep = Noise(16, 16, 64, 3);
    auto p = shrink(16, 16);
    p.UseTransparentBg = 1;
    CDIBPtr out = f.Apply(deep, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(Pic(out, 0, 0, 3), 0u);
    p.UseTransparentBg = 0;
    p.Color = 0x00000080;  // red 0x80
    out = f.Apply(deep, p);
    EXPECT_EQ(Pic(out, 0, 0, 3), 65535u);
    EXPECT_EQ(Pic(out, 0, 0, 0), 0x8000u);
    // Grey fill: (10 + 20 + 31) / 3 = 20.
    CDIBPtr grey = ft::MakeConst(16, 16, 8, 200);
    auto g = shrink(16, 16);
    g.Color = 0x001F140A;
    CDIBPtr gOut = f.Apply(grey, g);
    ASSERT_FALSE(gOut.IsEmpty());
    EXPECT_EQ(Pic(gOut, 0, 0), 20u);
    EXPECT_EQ(Pic(gOut, 8, 8), 200u);
    // Original colour instead of the fill.
    g.UseOriginalColor = 1;
    EXPECT_EQ(Pic(f.Apply(grey, g), 0, 0), 200u);
    // Regions decide the size whatever OutputSize says.
    auto r = Quad({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, 40, 30);
    r.UseRegions = 1;
    r.OutputSize = {5, 5};
    r.SourceRegion = {0, 0, 40, 30};
    r.OutputRegion = {10, 5, 30, 20};
    CDIBPtr regionOut = f.Apply(Noise(40, 30, 24, 4), r);
    ASSERT_FALSE(regionOut.IsEmpty());
    EXPECT_EQ(regionOut->GetWidth(), 20);
    EXPECT_EQ(regionOut->GetHeight(), 15);
    // Not four corners, or cancelled: nothing.
    auto three = Quad({{0, 0}, {5, 0}, {5, 5}}, 5, 5);
    EXPECT_TRUE(f.Apply(grey, three).IsEmpty());
    auto c = shrink(64, 64);
    ft::ProgressLog log;
    log.cancelAfter = 0;
    c.ProgressCallback = &ft::ProgressLog::Callback;
    c.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(Noise(64, 64, 24, 5), c).IsEmpty());
}

TEST(PerspectiveCorrection, PointRoutinesRoundTrip) {
    const sys::POINT corners[4] = {{10, 5}, {90, 20}, {80, 95}, {5, 70}};
    sys::POINT pts[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}};
    PerspectiveMapPointsFromSource({100, 100}, corners, pts, 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pts[i].x, corners[i].x);
        EXPECT_EQ(pts[i].y, corners[i].y);
    }
    PerspectiveMapPointsToSource({100, 100}, corners, pts, 5);
    EXPECT_NEAR(pts[4].x, 50, 1);
    EXPECT_NEAR(pts[4].y, 50, 1);
    double cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
        cx[i] = corners[i].x;
        cy[i] = corners[i].y;
    }
    double xs[1] = {100}, ys[1] = {100};
    PerspectiveMapCoordinatesFromSource({100, 100}, cx, cy, xs, ys, 1);
    EXPECT_NEAR(xs[0], 80.0, 1e-9);
    EXPECT_NEAR(ys[0], 95.0, 1e-9);
}

TEST(RightAngles, SizesAndPoints) {
    struct Case {
        int angle;
        sys::POINT expected;
    };
    for (const Case& k : {Case{90, {2, 0}}, Case{-90, {0, 3}}, Case{180, {3, 2}}, Case{0, {0, 0}}, Case{-450, {0, 0}},
                          Case{45, {0, 0}}}) {
        sys::POINT p{0, 0};
        RotatePoints90({4, 3}, k.angle, &p, 1);
        EXPECT_EQ(p.x, k.expected.x) << k.angle;
        EXPECT_EQ(p.y, k.expected.y) << k.angle;
    }
    EXPECT_EQ(RotateSize90({4, 3}, 90).cx, 3);
    EXPECT_EQ(RotateSize90({4, 3}, -450).cx, 4);
}

TEST(RightAngles, PixelsFollowThePoints) {
    for (int bpp : {8, 24, 32, 64}) {
        for (int angle : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << bpp << " " << angle);
            CDIBPtr src = Noise(5, 3, bpp, 6);
            CDIBPtr out = RotateDIB90(src, angle);
            ASSERT_FALSE(out.IsEmpty());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    sys::POINT p{x, y};
                    RotatePoints90({5, 3}, angle, &p, 1);
                    ASSERT_EQ(Pic(out, p.x, p.y, 0), Pic(src, x, y, 0));
                }
        }
    }
    // Packed pixels: a 1-bit row of 10 turned by 180, a 4-bit picture of odd
    // height turned by 270.
    auto f = GetDIBFactory();
    CDIBPtr bits = f->GetDIB(10, 1, 1, 2, nullptr);
    bits->GetScanLine(0)[0] = 0x80;  // pixel 0 set
    bits->GetScanLine(0)[1] = 0x00;
    CDIBPtr b180 = f->GetDIB(10, 1, 1, 2, nullptr);
    ASSERT_TRUE(RotateDIBBits90(bits, b180, 180));
    EXPECT_EQ(b180->GetScanLine(0)[0], 0);
    EXPECT_EQ(b180->GetScanLine(0)[1], 0x40);  // position 9
    CDIBPtr nib = f->GetDIB(2, 3, 4, 16, nullptr);
    for (int y = 0; y < 3; ++y) nib->GetScanLine(y)[0] = static_cast<std::uint8_t>(((2 * y + 1) << 4) | (2 * y + 2));
    CDIBPtr n270 = f->GetDIB(3, 2, 4, 16, nullptr);
    ASSERT_TRUE(RotateDIBBits90(nib, n270, 270));
    // Source pixel j of buffer row i -> destination row j, column (3 - 1 - i).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            const int col = 2 - i;
            const int v = (n270->GetScanLine(j)[col / 2] >> (col % 2 ? 0 : 4)) & 15;
            EXPECT_EQ(v, 2 * i + 1 + j);
        }
    // Another angle: false, and a packed destination is cleared.
    CDIBPtr dirty = f->GetDIB(10, 1, 1, 2, nullptr);
    dirty->GetScanLine(0)[0] = 0xFF;
    EXPECT_FALSE(RotateDIBBits90(bits, dirty, 45));
    EXPECT_EQ(dirty->GetScanLine(0)[0], 0);
    EXPECT_FALSE(RotateDIBBits90(bits, dirty, -450));
    EXPECT_FALSE(RotateDIBBits90(CDIBPtr(), dirty, 0));
}

// With a smoothed border, positions far outside the source (regions placed
// billions of pixels away, or close to the projection's horizon) take the
// fill colour: the sampler's neighbourhood is all fill there.
TEST(PerspectiveCorrection, FarOutsidePositionsTakeTheFillWithASmoothedBorder) {
    CDIBPtr src = Noise(8, 6, 24, 3);
    struct Case {
        int outLeft, srcLeft;
    };
    const Case cases[] = {
        {2000000000, -2000000000},  // beyond the int range once added up
        {1000, 0},                  // plainly outside
        {-2000000000, 2000000000},
    };
    for (const Case& k : cases) {
        CPerspectiveCorrection f;
        auto p = Quad({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 100, 100, 2);
        p.AntialiasBorder = 1;
        p.Color = 0x00302010;
        p.UseRegions = 1;
        p.OutputRegion = {k.outLeft, 0, k.outLeft + 4, 3};
        p.SourceRegion = {k.srcLeft, 0, k.srcLeft + 8, 6};
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty()) << k.outLeft;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(ft::Get(out, x, y, 0), 0x30u) << k.outLeft << " " << x << "," << y;
                EXPECT_EQ(ft::Get(out, x, y, 1), 0x20u);
                EXPECT_EQ(ft::Get(out, x, y, 2), 0x10u);
            }
    }
}
