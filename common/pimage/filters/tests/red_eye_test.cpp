// Red-eye removal: a generated face with red pupils, and the rule's cases on
// single pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

constexpr int kW = 128, kH = 96;
const RedEyePoint kEyes[2] = {{40.0 / kW, 42.0 / kH}, {88.0 / kW, 42.0 / kH}};

// Skin with a little texture, two white eyes of radius 8 with red pupils of
// radius 5 at (40, 42) and (88, 42) from the top.
CDIBPtr Face(int bpp = 24) {
    const unsigned scale = bpp == 64 ? 257 : 1;
    return ft::Make(kW, kH, bpp, [&](int x, int y, int c) {
        if (c == 3) return 1000u;
        const int top = kH - 1 - y;
        const int rgb = bpp == 64 ? c : 2 - c;
        for (const RedEyePoint& e : kEyes) {
            const double d = std::hypot(x - e.x * kW, top - e.y * kH);
            if (d < 5.5) return (rgb == 0 ? 190u : (rgb == 1 ? 30u : 35u)) * scale;
            if (d < 8.5) return 245u * scale;
        }
        static const unsigned skin[3] = {224, 172, 140};
        return (skin[rgb] - static_cast<unsigned>((x * 3 + y * 5) % 7)) * scale;
    });
}

CRedEyeParams Params(double size = 8.0 / 160.0, double amount = 0.8) {
    CRedEyeParams p;
    for (const RedEyePoint& e : kEyes) {
        p.RedEyeCenterPoints.push_back(e);
        p.RedEyeSizes.push_back(size);
        p.RedEyeDarkeningAmounts.push_back(amount);
    }
    return p;
}

TEST(RedEye, PupilsTurnNeutralAndSkinStays) {
    for (int bpp : {24, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr face = Face(bpp);
        CDevelopRedEye f;
        CRedEyeParams p = Params();
        const CDIBPtr out = f.Apply(face, p);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(f.GetEyeSquares().size(), 2u);
        EXPECT_EQ(f.GetEyeSquares()[0].left, 32);
        EXPECT_EQ(f.GetEyeSquares()[0].bottom, 50);
        const unsigned unit = bpp == 64 ? 257 : 1;
        int pupils = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int top = kH - 1 - y;
                double nearest = 1e9;
                for (const RedEyePoint& e : kEyes) nearest = std::min(nearest, std::hypot(x - e.x * kW, top - e.y * kH));
                const unsigned r = ft::Get(out, x, y, bpp == 64 ? 0 : 2), g = ft::Get(out, x, y, 1),
                               b = ft::Get(out, x, y, bpp == 64 ? 2 : 0);
                if (nearest <= 3.0) {
                    // The middle of a pupil: grey and darker than before.
                    ++pupils;
                    EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 2 * unit) << x << "," << top;
                    EXPECT_LT(r, 90 * unit);
                } else if (nearest >= 8.0) {
                    // Skin outside the circles is left exactly as it was.
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(out, x, y, c), ft::Get(face, x, y, c)) << x << "," << top;
                } else if (nearest >= 5.5) {
                    // The white of the eye has no hue to lose.
                    EXPECT_EQ(r, 245u * unit);
                    EXPECT_EQ(b, 245u * unit);
                }
                if (bpp == 64) {
                    ASSERT_EQ(ft::Get(out, x, y, 3), 1000u);
                }
            }
        EXPECT_EQ(pupils, 2 * 29);
    }
}

TEST(RedEye, SinglePixelsAndSquares) {
    // One pixel at the centre of a circle of half-size 2 on a 5 x 5 picture,
    // no darkening: red weight takes the saturation, lightness stays.
    struct Case {
        ft::Rgb in;
        bool grey;
    } cases[] = {
        {{90, 90, 90}, true},   // a grey stays as it is
        {{255, 0, 0}, true},    // hue 1: the full red weight
        {{200, 40, 40}, true},
        {{40, 200, 40}, false}, // green has (next to) no red weight
    };
    for (const Case& c : cases) {
        const CDIBPtr src = ft::Make(5, 5, 24, [&](int, int, int ch) { return c.in[2 - ch]; });
        CDevelopRedEye f;
        CRedEyeParams p;
        p.RedEyeCenterPoints = {{2.5 / 5, 2.5 / 5}};
        p.RedEyeSizes = {2.0 / std::sqrt(50.0) + 1e-9};
        p.RedEyeDarkeningAmounts = {0.0};
        const CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        const unsigned r = ft::Get(out, 2, 2, 2), g = ft::Get(out, 2, 2, 1), b = ft::Get(out, 2, 2, 0);
        if (c.grey) {
            EXPECT_EQ(r, g) << c.in[0];
            EXPECT_EQ(g, b) << c.in[0];
        } else {
            EXPECT_NEAR(r, c.in[0], 2.0);
            EXPECT_NEAR(g, c.in[1], 2.0);
            EXPECT_NEAR(b, c.in[2], 2.0);
        }
        if (c.in[0] == 90) {
            EXPECT_EQ(r, 90u);
        }
    }
    // An eye of size 0.01 on a 300 x 400 picture: a square of half-size 5.
    CDevelopRedEye f;
    CRedEyeParams p;
    p.RedEyeCenterPoints = {{0.5, 0.25}};
    p.RedEyeSizes = {0.01};
    p.RedEyeDarkeningAmounts = {1.0};
    ASSERT_FALSE(f.Apply(ft::MakeConst(300, 400, 24, 50), p).IsEmpty());
    const sys::RECT s = f.GetEyeSquares()[0];
    EXPECT_EQ((std::array<int, 4>{s.left, s.top, s.right, s.bottom}), (std::array<int, 4>{145, 95, 155, 105}));
    // The same eye on a region of a rendered picture twice the size.
    f.SetGeometry({100, 100, 400, 500}, {300, 400}, {600, 800}, nullptr, nullptr);
    ASSERT_FALSE(f.Apply(ft::MakeConst(300, 400, 24, 50), p).IsEmpty());
    const sys::RECT t = f.GetEyeSquares()[0];
    EXPECT_EQ((std::array<int, 4>{t.left, t.top, t.right, t.bottom}), (std::array<int, 4>{290, 190, 310, 210}));
}

TEST(RedEye, ListsRegionsInPlaceAndCancel) {
    const CDIBPtr face = Face();
    CDevelopRedEye f;
    CRedEyeParams none;
    const CDIBPtr copy = f.Apply(face, none);
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_NE(copy.Get(), face.Get());
    EXPECT_TRUE(ft::SamePixels(copy, face));
    CRedEyeParams sizes = Params();
    sizes.RedEyeSizes.pop_back();
    EXPECT_TRUE(f.Apply(face, sizes).IsEmpty());
    CRedEyeParams amounts = Params();
    amounts.RedEyeDarkeningAmounts.pop_back();
    EXPECT_TRUE(ft::SamePixels(f.Apply(face, amounts), face));
    // Extreme and NaN values from stored settings change nothing outside the picture.
    CRedEyeParams wild = Params(std::nan(""), 1e300);
    wild.RedEyeCenterPoints[1] = {1e300, -1e300};
    EXPECT_FALSE(f.Apply(face, wild).IsEmpty());

    CDevelopRedEye region;
    region.SetGeometry({0, 0, 10, 10}, {kW, kH}, {kW, kH}, nullptr, nullptr);
    CRedEyeParams p = Params();
    EXPECT_TRUE(region.Apply(face, p).IsEmpty());
    // Develop settings with no develop geometry registered (this library alone):
    // the eyes stay where they are.
    CDevelopParams develop;
    region.SetGeometry({0, 0, kW, kH}, {kW, kH}, {0, 0}, nullptr, &develop);
    EXPECT_TRUE(ft::SamePixels(region.Apply(face, p), CDevelopRedEye().Apply(face, p)));

    const CDIBPtr mine = Face();
    p.InPlace = 1;
    const CDIBPtr same = CDevelopRedEye().Apply(mine, p);
    EXPECT_EQ(same.Get(), mine.Get());
    EXPECT_FALSE(ft::SamePixels(mine, face));

    par::SetMaxThreads(1);
    CRedEyeParams cancelled = Params();
    ft::ProgressLog log;
    log.cancelAfter = 3;
    cancelled.ProgressCallback = &ft::ProgressLog::Callback;
    cancelled.ProgressUserData = &log;
    EXPECT_TRUE(CDevelopRedEye().Apply(face, cancelled).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{1, 2, 3, 4}));
    par::SetMaxThreads(0);

    // Equality: centres within 0.001, sizes and amounts exact.
    CRedEyeParams a = Params(), b = Params();
    b.RedEyeCenterPoints[0].x += 0.0009;
    EXPECT_TRUE(a.Equals(b));
    b.RedEyeCenterPoints[0].x += 0.0002;
    EXPECT_FALSE(a.Equals(b));
    b = Params();
    b.RedEyeSizes[1] += 1e-12;
    EXPECT_FALSE(a.Equals(b));
}

}  // namespace
