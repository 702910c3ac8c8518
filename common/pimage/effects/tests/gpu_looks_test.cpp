// Grunge, gloom and the photo looks on the graphics layer (their empty
// answer without a graphics context is the effect runner's, tested with it).
#include <gtest/gtest.h>

#include "common/pimage/effects/gpu_looks.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/resource_bitmap.h"

namespace {

struct ManagerScope {
    ManagerScope() { pgpu::InitDirect2DManager(); }
    ~ManagerScope() { pgpu::ShutdownDirect2DManager(); }
};

TEST(GpuLooks, GammasAndTints) {
    struct Gamma {
        int color;
        float r, g, b;
    };
    const Gamma gammas[] = {
        {0, 1.0f, 0.9f, 0.9f},        {33, 0.9f, 0.89375f, 0.9f}, {50, 0.9f, 1.0f, 0.9f},
        {65, 0.9f, 0.90625f, 0.9f},   {66, 0.9f, 0.9f, 0.9f},     {100, 0.9f, 0.9f, 0.9f + 34 * 0.0030303032f},
    };
    for (const Gamma& c : gammas) {
        const auto g = GloomGammas(c.color);
        EXPECT_NEAR(g[0], c.r, 1e-6) << c.color;
        EXPECT_NEAR(g[1], c.g, 1e-6) << c.color;
        EXPECT_NEAR(g[2], c.b, 1e-6) << c.color;
    }
    struct Tint {
        int color;
        std::array<float, 3> rgb;
    };
    const Tint tints[] = {
        {0, {0.75f, 0.25f, 0.25f}},   {100, {0.75f, 0.25f, 0.25f}},  // hue 0 and a full turn agree
        {25, {0.5f, 0.75f, 0.25f}},   // k = 1, f = 0.25: down = 0.5
        {50, {0.25f, 0.75f, 0.75f}},  // k = 3
        {-100, {0.5f, 0.5f, 0.5f}},
    };
    for (const Tint& t : tints) {
        const auto v = GrungeTint(t.color);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[size_t(i)], t.rgb[size_t(i)], 1e-6) << t.color << " " << i;
    }
}

CDIBPtr Picture(int bpp) {
    const unsigned s = bpp == 64 ? 257 : 1;
    return ft::Make(48, 36, bpp, [&](int x, int y, int c) {
        if (c == 3) return 255u * s;
        return unsigned((40 + x * 3 + y * 2 + c * 45) % 256) * s;
    });
}

TEST(GpuLooks, RunsAtBothDepthsAndChangeThePicture) {
    ManagerScope manager;
    for (int bpp : {32, 64, 24}) {
        const CDIBPtr src = Picture(bpp);
        CGrunge grunge;
        CGrungeParams gp;
        gp.Color = 30;
        const CDIBPtr a = grunge.Apply(src, gp);
        ASSERT_FALSE(a.IsEmpty()) << bpp;
        EXPECT_EQ(a->GetBitCount(), bpp);
        EXPECT_FALSE(ft::SamePixels(a, src));
        CGloom gloom;
        CGloomParams lp;
        const CDIBPtr b = gloom.Apply(src, lp);
        ASSERT_FALSE(b.IsEmpty()) << bpp;
        EXPECT_FALSE(ft::SamePixels(b, src));
        CPhotoEffect look;
        CPhotoEffectParams pp;
        pp.Filter = 3;
        const CDIBPtr c = look.Apply(src, pp);
        ASSERT_FALSE(c.IsEmpty()) << bpp;
        EXPECT_FALSE(ft::SamePixels(c, src));
    }
    // The tint changes a grunge; the same settings repeat exactly.
    const CDIBPtr src = Picture(32);
    CGrungeParams plain, tinted;
    tinted.Color = 60;
    EXPECT_FALSE(ft::SamePixels(CGrunge().Apply(src, plain), CGrunge().Apply(src, tinted)));
    EXPECT_TRUE(ft::SamePixels(CGrunge().Apply(src, tinted), CGrunge().Apply(src, tinted)));
    // Looks outside the table: nothing.
    CPhotoEffectParams none;
    none.Filter = 21;
    EXPECT_TRUE(CPhotoEffect().Apply(src, none).IsEmpty());
    none.Filter = -1;
    EXPECT_TRUE(CPhotoEffect().Apply(src, none).IsEmpty());
}

TEST(GpuLooks, TheGrungeTextureDecodes) {
    pgpu::ResourceBitmap texture;
    ASSERT_TRUE(pgpu::LoadResourceJpeg(CGrunge::kTextureId, texture));
    EXPECT_EQ(texture.width, 512);
    EXPECT_EQ(texture.pixels.size(), 512u * 512u * 4u);
    EXPECT_FALSE(pgpu::LoadResourceJpeg(1, texture));
    EXPECT_EQ(texture.width, 0);
}

}  // namespace
