// The lomo, Orton and diffuse-glow looks.
#include <gtest/gtest.h>

#include "common/pimage/effects/photo_looks.h"
#include "common/pimage/effects/vignette.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Texture(int w, int h, int bpp = 24) {
    return ft::Make(w, h, bpp, [](int x, int y, int c) {
        if (c == 3) return 77u;
        return static_cast<unsigned>(30 + (x * 11 + y * 5 + c * 50) % 190);
    });
}

TEST(Lomo, CurvesAndVignetteStrength) {
    const auto identity = CLomo::ContrastCurveTable(0);
    for (int i = 0; i < 256; i += 17) EXPECT_EQ(identity[i], i);
    const auto s = CLomo::ContrastCurveTable(20);
    EXPECT_EQ(s[64], 44);    // the curve passes through (64, 64 - a)
    EXPECT_EQ(s[192], 212);  // and (192, 192 + a)
    EXPECT_EQ(s[0], 0);
    for (int i = 1; i < 256; ++i) EXPECT_GE(s[i], s[i - 1]);
    EXPECT_EQ(CLomo::ContrastCurveTable(-20)[64], 84);

    // Without colour distortion the look is the vignette alone.
    CDIBPtr src = Texture(50, 40);
    CLomo lomo;
    CLomoParams p;
    p.ColorDistotion = 1;
    CDIBPtr out = lomo.Apply(src, p);
    CVignette vignette;
    CVignetteParams vp;
    vp.ClearRadius = 850;
    vp.TransitionRadius = 800;
    EXPECT_TRUE(ft::SamePixels(out, vignette.Apply(src, vp)));
    // Red and green pushed apart, blue the other way, in the clear centre.
    p.ColorDistotion = 40;
    p.VignetteStrength = 0;
    out = lomo.Apply(ft::MakeConst(50, 40, 24, 40), p);
    EXPECT_LT(ft::Get(out, 25, 20, 2), 40u);
    EXPECT_GT(ft::Get(out, 25, 20, 0), 40u);
    // The strongest vignettes shrink the clear shape to a pixel.
    p.VignetteStrength = 400;
    EXPECT_FALSE(lomo.Apply(src, p).IsEmpty());
    // A 32-bit picture keeps its alpha.
    CDIBPtr a32 = lomo.Apply(Texture(30, 20, 32), p);
    ASSERT_EQ(a32->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(a32, 3, 3, 3), 77u);
}

TEST(Orton, RadiusAndMix) {
    EXPECT_FLOAT_EQ(COrton::BlurRadius(500.0, 0.2), 10.0f);
    EXPECT_FLOAT_EQ(COrton::BlurRadius(500.0, 0.0001), 1.0f);
    EXPECT_FLOAT_EQ(COrton::BlurRadius(500.0, std::nan("")), 1.0f);
    EXPECT_FLOAT_EQ(COrton::BlurRadius(500.0, 1e9), 500.0f);
    // A flat picture: the blur changes nothing, so the result is the mix of
    // the picture with itself.
    COrton orton;
    COrtonParams p;
    p.Brightness = 0;
    CDIBPtr flat = ft::MakeConst(30, 20, 24, 100);
    CDIBPtr out = orton.Apply(flat, p);
    ASSERT_FALSE(out.IsEmpty());
    const unsigned v = ft::Get(out, 15, 10);
    EXPECT_EQ(ft::Get(out, 0, 0), v);
    // Raised contrast before the blur changes the look.
    p.Contrast = 40;
    CDIBPtr tex = Texture(40, 30);
    COrtonParams plain;
    EXPECT_FALSE(ft::SamePixels(orton.Apply(tex, p), orton.Apply(tex, plain)));
    CDIBPtr a32 = orton.Apply(Texture(30, 20, 32), p);
    ASSERT_EQ(a32->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(a32, 3, 3, 3), 77u);
}

TEST(DiffuseGlow, RadiusAndScreen) {
    EXPECT_EQ(CDiffuseGlow::BlurRadius(15, 4, 4), 1);
    EXPECT_EQ(CDiffuseGlow::BlurRadius(15, 1000, 2000), 30);
    EXPECT_EQ(CDiffuseGlow::BlurRadius(15, 100000, 100000), 240);
    EXPECT_EQ(CDiffuseGlow::BlurRadius(-5, 1000, 1000), 1);
    CDiffuseGlow glow;
    CDiffuseGlowParams p;
    CDIBPtr out = glow.Apply(ft::MakeConst(30, 20, 24, 100), p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 10, 10), 100u + 100u - 100u * 100u / 255u);  // screen of the picture over itself
    CDIBPtr a32 = glow.Apply(Texture(30, 20, 32), p);
    ASSERT_EQ(a32->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(a32, 3, 3, 3), 77u);
}

TEST(PhotoLooks, CancelGivesNothing) {
    ft::ProgressLog log;
    log.cancelAfter = 0;
    CDIBPtr src = Texture(40, 30);
    CLomo lomo;
    CLomoParams lp;
    lp.ProgressCallback = &ft::ProgressLog::Callback;
    lp.ProgressUserData = &log;
    EXPECT_TRUE(lomo.Apply(src, lp).IsEmpty());
    COrton orton;
    COrtonParams op;
    op.ProgressCallback = &ft::ProgressLog::Callback;
    op.ProgressUserData = &log;
    EXPECT_TRUE(orton.Apply(src, op).IsEmpty());
    CDiffuseGlow glow;
    CDiffuseGlowParams gp;
    gp.ProgressCallback = &ft::ProgressLog::Callback;
    gp.ProgressUserData = &log;
    EXPECT_TRUE(glow.Apply(src, gp).IsEmpty());
}

}  // namespace
