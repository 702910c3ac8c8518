// The filters that run one effect of the graphics layer: the effect runner,
// dehaze, skin tune, colour LUT and add colour. Without a Direct2D manager
// every one of them gives nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/color/color_lut.h"
#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/filters/framework/d2d_effect_runner.h"
#include "common/pimage/filters/photo/add_color.h"
#include "common/pimage/filters/photo/dehaze.h"
#include "common/pimage/filters/photo/skin_tune.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/gpu/d2d_dehaze.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

struct ManagerScope {
    ManagerScope() { pgpu::InitDirect2DManager(); }
    ~ManagerScope() { pgpu::ShutdownDirect2DManager(); }
};

// A hazy opaque picture: colours pulled toward a light grey.
CDIBPtr Hazy(int w, int h, int bpp) {
    const unsigned scale = bpp == 64 ? 257 : 1, opaque = bpp == 64 ? 65535 : 255;
    return ft::Make(w, h, bpp, [&](int x, int y, int c) {
        if (c == 3) return opaque;
        return (150 + static_cast<unsigned>((x * 5 + y * 3 + c * 20) % 60)) * scale;
    });
}

TEST(D2DEffectRunner, InputsEffectsAndDepths) {
    {
        CD2DEffectRunner none(false);  // no manager: no context
        EXPECT_FALSE(none.HasContext());
        EXPECT_FALSE(none.SetInputImage(Hazy(4, 4, 32)));
        EXPECT_TRUE(none.Render().IsEmpty());
    }
    ManagerScope gpu;
    for (int bpp : {32, 64}) {
        CD2DEffectRunner runner(bpp == 64);
        ASSERT_TRUE(runner.HasContext());
        EXPECT_TRUE(runner.Render().IsEmpty());  // neither input nor effect
        ASSERT_TRUE(runner.SetInputImage(Hazy(6, 5, bpp)));
        EXPECT_TRUE(runner.Render().IsEmpty());  // no effect yet
        runner.SetEffect(CreateRegisteredEffect<pgpu::CD2DEffectDehaze>(*runner.GetContext(), "Dehaze"));
        ASSERT_TRUE(runner.GetEffect());
        const CDIBPtr out = runner.Render();
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        EXPECT_EQ(out->GetBitCount(), bpp);
        EXPECT_EQ(out->GetWidth(), 6);
        EXPECT_EQ(out->GetHeight(), 5);
    }
    // Without 16-bit buffers on the hardware device, a runner for 16-bit
    // pictures works on the software one; one for 8 bits does not look.
    pgpu::SetHardware16BitSupport(false);
    CD2DEffectRunner wide(true), narrow(false);
    pgpu::SetHardware16BitSupport(true);
    ASSERT_TRUE(wide.HasContext() && narrow.HasContext());
    EXPECT_TRUE(wide.GetContext()->GetDeviceContext()->IsBufferPrecisionSupported(gfx::BufferPrecision::U16));
    EXPECT_FALSE(narrow.GetContext()->GetDeviceContext()->IsBufferPrecisionSupported(gfx::BufferPrecision::U16));
}

TEST(DehazeFilter, RunsTheEffectAndKeepsItBetweenRuns) {
    CDehaze none;
    CDehazeParams p;
    EXPECT_TRUE(none.Apply(Hazy(8, 8, 32), p).IsEmpty());
    ManagerScope gpu;
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr src = Hazy(40, 30, bpp);
        CDehaze f;
        p.Amount = 0.0f;  // no amount still runs the effect
        ASSERT_FALSE(f.Apply(src, p).IsEmpty());
        const gfx::EffectPtr effect = f.GetRunner()->GetEffect();
        p.Amount = 0.8f;
        const CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetBitCount(), bpp);
        // The same output as the effect drawn directly with the same properties.
        CDIBPtr direct;
        ApplyD2DEffectToDIB(nullptr, direct, src, src->GetSize(),
                            [](const std::shared_ptr<CDirect2DContextWrapper>& c, const std::shared_ptr<gfx::Image>& in)
                                -> std::shared_ptr<gfx::Image> {
                                auto e = CreateRegisteredEffect<pgpu::CD2DEffectDehaze>(*c, "Dehaze");
                                const float amount = 0.8f, size[2] = {40, 30};
                                e->SetValue(0, gfx::PropertyType::Unknown, &amount, 4);
                                e->SetValue(1, gfx::PropertyType::Unknown, size, 8);
                                e->SetInput(0, in);
                                return e->GetOutput();
                            });
        EXPECT_TRUE(ft::SamePixels(out, direct));
        EXPECT_GT(ft::MaxDiff(out, src), 0u);
        // Another size: the same effect, its image size updated.
        ASSERT_FALSE(f.Apply(Hazy(17, 9, bpp), p).IsEmpty());
        EXPECT_EQ(f.GetRunner()->GetEffect(), effect);
        const auto size = effect->GetValue<gfx::Vector2F>(pgpu::CD2DEffectDehaze::kImageSize);
        EXPECT_EQ(size.x, 17.0f);
        EXPECT_EQ(size.y, 9.0f);
    }
}

TEST(SkinTuneFilter, RadiusMappingAndTheEffectsProperties) {
    struct Case {
        float radius;
        sys::SIZE reference;
        double diagonal;
        float expected;
    } cases[] = {
        {0.0f, {0, 0}, 500, 0.0005f},
        {1.0f, {0, 0}, 500, 0.0205f},
        {0.5f, {0, 0}, 500, 0.5f * 0.5f * 0.02f + 0.0005f},
        {1.0f, {600, 800}, 500, 0.0205f * 2},  // a half-size copy of a 600 x 800 picture
        {1.0f, {0, 800}, 500, 0.0205f},        // no reference width: no scaling
    };
    for (const Case& c : cases) {
        CSkinTuneParams p;
        p.Radius = c.radius, p.ReferenceSize = c.reference;
        EXPECT_FLOAT_EQ(p.EffectRadius(c.diagonal), c.expected) << c.radius;
    }
    CSkinTuneParams a, b;
    b.ReferenceSize = {100, 100};
    EXPECT_TRUE(a.Equals(b));
    b.Glow = 0.1f;
    EXPECT_FALSE(a.Equals(b));

    CSkinTune none;
    EXPECT_TRUE(none.Apply(Hazy(8, 8, 32), a).IsEmpty());
    ManagerScope gpu;
    CSkinTune f;
    CSkinTuneParams p;
    p.Smoothing = 0.6f, p.Glow = 0.3f, p.Radius = 1.0f, p.ReferenceSize = {60, 80};
    const CDIBPtr src = ft::Make(30, 40, 64, [](int x, int y, int c) {
        static const unsigned skin[3] = {224 * 257, 172 * 257, 140 * 257};
        return c == 3 ? 65535u : skin[c] + static_cast<unsigned>((x * 7 + y * 11) % 9) * 800;
    });
    const CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 64);
    const gfx::EffectPtr e = f.GetRunner()->GetEffect();
    EXPECT_FLOAT_EQ(e->GetValue<float>(pgpu::CD2DEffectSkinTune::kSmoothing), 0.6f);
    EXPECT_FLOAT_EQ(e->GetValue<float>(pgpu::CD2DEffectSkinTune::kGlow), 0.3f);
    EXPECT_FLOAT_EQ(e->GetValue<float>(pgpu::CD2DEffectSkinTune::kRadius), 0.0205f * 2);
    EXPECT_EQ(e->GetValue<gfx::Vector2F>(pgpu::CD2DEffectSkinTune::kImageSize).x, 30.0f);
    p.Smoothing = p.Glow = 0.0f;  // nothing to do still runs the effect
    EXPECT_FALSE(f.Apply(src, p).IsEmpty());
    EXPECT_EQ(f.GetRunner()->GetEffect(), e);
}

// A table of n points a side: each output channel f(input) per channel.
CColorLUTParams Table(int n, float (*f)(float)) {
    CColorLUTParams p;
    p.Extent0 = p.Extent1 = p.Extent2 = n;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const float s = 1.0f / static_cast<float>(n - 1);
                p.Data.insert(p.Data.end(), {f(r * s), f(g * s), f(b * s)});
            }
    return p;
}

TEST(ColorLUT, MapsThroughTheTableOnTheGraphicsLayer) {
    CColorLUTParams identity = Table(17, [](float v) { return v; });
    CColorLUT none;
    EXPECT_TRUE(none.Apply(Hazy(8, 8, 32), identity).IsEmpty());
    ManagerScope gpu;
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr src = ft::Make(16, 9, bpp, [&](int x, int y, int c) {
            const unsigned v = static_cast<unsigned>((x * 16 + y * 25 + c * 70) % 256);
            return c == 3 ? (bpp == 64 ? 65535u : 255u) : (bpp == 64 ? v * 257 : v);
        });
        CColorLUT f;
        const CDIBPtr same = f.Apply(src, identity);
        ASSERT_FALSE(same.IsEmpty());
        EXPECT_LE(ft::MaxDiff(same, src), bpp == 64 ? 257u : 1u);
        EXPECT_EQ(f.GetTexture()->GetPixelSize().width, 5u * 17);  // 5 x 4 tiles
        EXPECT_EQ(f.GetTexture()->GetPixelSize().height, 4u * 17);
        CColorLUTParams negative = Table(33, [](float v) { return 1.0f - v; });
        const CDIBPtr inverted = f.Apply(src, negative);
        ASSERT_FALSE(inverted.IsEmpty());
        EXPECT_EQ(f.GetTexture()->GetPixelSize().width, 6u * 33);  // 6 x 6 tiles
        const unsigned full = bpp == 64 ? 65535 : 255;
        for (int x = 0; x < 16; x += 3)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(static_cast<double>(ft::Get(inverted, x, 4, c)), full - ft::Get(src, x, 4, c), bpp == 64 ? 257 : 1);
    }
}

TEST(ColorLUT, MissingTablesPassAndBadOnesAreRefused) {
    ManagerScope gpu;
    const CDIBPtr src = Hazy(5, 5, 32);
    CColorLUT f;
    CColorLUTParams empty;
    EXPECT_EQ(f.Apply(src, empty).Get(), src.Get());
    CColorLUTParams a = Table(2, [](float v) { return v; }), b = Table(3, [](float v) { return v * v; });
    EXPECT_TRUE(a.Equals(b));  // any two compare equal
    struct Case {
        const char* what;
        int extent;
        std::size_t values;
    } cases[] = {
        {"one point a side", 1, 3},
        {"past the bound", 257, 3},
        {"negative size", -4, 3},
        {"too few values", 4, 3 * 4 * 4 * 4 - 1},
        {"too many values", 2, 3 * 8 + 3},
    };
    for (const Case& c : cases) {
        CColorLUTParams p;
        p.Extent0 = c.extent;
        p.Data.assign(c.values, 0.5f);
        EXPECT_TRUE(f.Apply(src, p).IsEmpty()) << c.what;
    }
}

TEST(AddColor, EffectValuesAndTheOverlay) {
    const auto black = CAddColor::EffectValues(0);
    EXPECT_EQ(black, (std::array<float, 4>{0, 0, 0, 0.3f}));
    const auto orange = CAddColor::EffectValues(sys::RGB(255, 128, 0));
    EXPECT_EQ(orange, (std::array<float, 4>{255 / 256.0f, 0.5f, 0, 0.3f}));

    CAddColor none;
    CAddSolidColorParams p;
    EXPECT_TRUE(none.Apply(Hazy(4, 4, 32), p).IsEmpty());
    ManagerScope gpu;
    p.Color = sys::RGB(255, 0, 0);
    const CDIBPtr grey = ft::Make(4, 4, 32, [](int, int, int c) { return c == 3 ? 255u : 100u; });
    const CDIBPtr out = CAddColor().Apply(grey, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_GT(ft::Get(out, 1, 1, 2), 100u);  // toward red
    EXPECT_LE(ft::Get(out, 1, 1, 0), 100u);
}

}  // namespace
