#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/shape/antialias_around_circle.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Circle(const CDIBPtr& src, std::uint32_t colour, int threadsAllowed = 1) {
    CAntialiasAroundCircle f;
    CAntialiasAroundCircleParams p;
    p.BackgroundColor = colour;
    p.ThreadsAllowed = threadsAllowed;
    return f.Apply(src, p);
}

}  // namespace

TEST(AntialiasAroundCircle, DiscRimAndBackground) {
    // 210 x 210: radius 100 about (105, 105); blue 10, green 20, red 30 as background.
    const CDIBPtr src = ft::MakeConst(210, 210, 24, 200);
    const std::uint32_t colour = 30 | (20 << 8) | (10 << 16);
    CDIBPtr out = Circle(src, colour);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 210; y += 3)
        for (int x = 0; x < 210; x += 3) {
            const double d = std::hypot(x - 105.0, y - 105.0);
            const unsigned blue = ft::Get(out, x, y, 0), red = ft::Get(out, x, y, 2);
            if (d >= 101.0) {
                ASSERT_EQ(blue, 10u) << x << "," << y;
                ASSERT_EQ(red, 30u);
            } else if (d <= 100.0) {
                ASSERT_EQ(blue, 200u) << x << "," << y;
            } else {
                const double k = d - 100.0;
                ASSERT_EQ(blue, static_cast<unsigned>(200 * (1 - k) + 10 * k)) << x << "," << y;
            }
        }
    // Banded runs into one shared result give the same picture.
    const CDIBPtr ramp = ft::Make(97, 60, 24, [](int x, int y, int c) { return (x + 2 * y + 50 * c) % 256u; });
    par::SetMaxThreads(1);
    CDIBPtr single = Circle(ramp, colour, 0);
    par::SetMaxThreads(0);
    EXPECT_TRUE(ft::SamePixels(single, Circle(ramp, colour, 1)));
    // A non-square picture: radius from the shorter side, the true centre.
    EXPECT_EQ(ft::Get(single, 48, 30, 0), ft::Get(ramp, 48, 30, 0));
    EXPECT_EQ(ft::Get(single, 48 + 31, 30, 0), 10u);  // 30.5 from the centre > 60 x 10 / 21 + 1
    // 32-bit pictures come back with their alpha.
    CDIBPtr rgba = Circle(ft::Make(42, 42, 32, [](int x, int, int c) { return c == 3 ? 7u + x : 99u; }), colour);
    ASSERT_FALSE(rgba.IsEmpty());
    EXPECT_EQ(rgba->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(rgba, 0, 0, 3), 7u);
    EXPECT_EQ(ft::Get(rgba, 0, 0, 0), 10u);
    EXPECT_DOUBLE_EQ(Lerp(10.0, 20.0, 0.25), 12.5);
}
