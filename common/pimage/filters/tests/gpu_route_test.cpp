// 32-bit (and 64-bit on request) Gaussian blurs run through the graphics
// layer's off-screen context; without a Direct2D manager they give nothing.
#include <gtest/gtest.h>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

// Left half dark, right half light; opaque.
CDIBPtr Step(int bpp) {
    const unsigned lo = bpp == 64 ? 20u * 257 : 20, hi = bpp == 64 ? 220u * 257 : 220;
    const unsigned opaque = bpp == 64 ? 65535 : 255;
    return ft::Make(40, 30, bpp, [&](int x, int, int c) { return c == 3 ? opaque : (x < 20 ? lo : hi); });
}

struct ManagerScope {
    ManagerScope() { pgpu::InitDirect2DManager(); }
    ~ManagerScope() { pgpu::ShutdownDirect2DManager(); }
};

TEST(GaussianBlurGpuRoute, BlursThroughTheOffscreenContext) {
    ManagerScope scope;
    struct Case {
        int bpp;
        int gpu64;
        unsigned scale;
    } cases[] = {{32, 0, 1}, {64, 1, 257}};
    for (const Case& c : cases) {
        CDIBPtr src = Step(c.bpp);
        CGaussianBlur f;
        CGaussianBlurParams p;
        p.Radius = 6.0f;
        p.UseGPUFor64Bit = c.gpu64;  // (32-bit pictures take the route regardless)
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty()) << c.bpp;
        EXPECT_EQ(out->GetBitCount(), c.bpp);
        EXPECT_EQ(out->GetWidth(), 40);
        EXPECT_EQ(out->GetHeight(), 30);
        // Far from the step the picture is flat; across it the values ramp.
        EXPECT_NEAR(ft::Get(out, 2, 15, 1), 20 * c.scale, 2 * c.scale);
        EXPECT_NEAR(ft::Get(out, 37, 15, 1), 220 * c.scale, 2 * c.scale);
        const unsigned left = ft::Get(out, 19, 15, 1), right = ft::Get(out, 20, 15, 1);
        EXPECT_GT(left, 40 * c.scale);
        EXPECT_LT(right, 200 * c.scale);
        EXPECT_LT(left, right);
    }
}

TEST(GaussianBlurGpuRoute, NoManagerGivesAnEmptyResult) {
    pgpu::ShutdownDirect2DManager();
    CGaussianBlur f;
    CGaussianBlurParams p;
    p.Radius = 3.0f;
    EXPECT_TRUE(f.Apply(Step(32), p).IsEmpty());
    EXPECT_TRUE(f.Apply(Step(64), p).IsEmpty());  // 64-bit takes the route by default
    p.UseGPUFor64Bit = 0;                         // ... and the processor when told
    EXPECT_FALSE(f.Apply(Step(64), p).IsEmpty());
}

}  // namespace
