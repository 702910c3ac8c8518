// The vignette: clear shapes, transitions, fills, outlines and alpha.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/effects/vignette.h"
#include "common/pimage/filters/artistic/dauber.h"
#include "common/pimage/filters/artistic/ripple.h"
#include "common/pimage/filters/artistic/tiles.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/effects/material_effects.h"
#include "common/pimage/filters/blur/radial_zoom_blur.h"
#include "common/pimage/filters/distort/displacement_effects.h"
#include "common/pimage/filters/color/hsl_filter.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/noise/perlin_noise.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Texture(int w, int h, int bpp = 24) {
    return ft::Make(w, h, bpp, [](int x, int y, int c) {
        if (c == 3) return 120u;
        return static_cast<unsigned>(60 + (x * 7 + y * 3 + c * 40) % 150);
    });
}

TEST(Vignette, HardShapesKeepTheSourceInsideAndFillOutside) {
    const int W = 80, H = 60;  // D = 100
    CDIBPtr src = Texture(W, H);
    CVignette f;
    CVignetteParams p;
    p.ClearRadius = 400;  // E = 40: a 40 x 40 shape around (40, 30)
    p.TransitionRadius = 0;
    p.Color = 0x0000FF;  // red
    for (int round : {1, 0}) {
        p.Round = round;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{40, 30}, {30, 25}, {52, 38}})
            for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out, x, y, c), ft::Get(src, x, y, c)) << round;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {78, 58}, {40, 55}}) {
            EXPECT_EQ(ft::Get(out, x, y, 2), 255u);
            EXPECT_EQ(ft::Get(out, x, y, 0), 0u);
        }
        // The corner of the box: outside the ellipse, inside the rectangle.
        EXPECT_EQ(ft::Get(out, 22, 13, 2) == 255u, round == 1);
    }
}

TEST(Vignette, GeometryStretchAndSmallShapes) {
    CVignetteParams p;
    p.ClearRadius = 400;
    p.Stretch = -1000;
    CVignette::Geometry g = CVignette::ComputeGeometry(80, 60, p);
    EXPECT_EQ(g.A, 80);
    EXPECT_EQ(g.B, 40);
    p.Stretch = 1000;
    g = CVignette::ComputeGeometry(80, 60, p);
    EXPECT_EQ(g.A, 40);
    EXPECT_EQ(g.B, 80);
    p.ClearRadius = -2;  // as the lomo's strongest vignette gives
    g = CVignette::ComputeGeometry(80, 60, p);
    EXPECT_EQ(g.A, 1);
    EXPECT_EQ(g.B, 1);
    p.TransitionRadius = 200;
    EXPECT_EQ(CVignette::ComputeGeometry(80, 60, p).T, 10);
    p.HorizontalPos = 0;
    EXPECT_EQ(CVignette::ComputeGeometry(80, 60, p).cx, 0);
    p.ClearRadius = 2000000000;  // held to a few diagonals
    EXPECT_LE(CVignette::ComputeGeometry(80, 60, p).A, 1000);
}

TEST(Vignette, SoftTransitionOutlineAndCentreOnTheEdge) {
    CDIBPtr src = ft::MakeConst(80, 60, 24, 200);
    CVignette f;
    CVignetteParams p;
    p.ClearRadius = 400;
    p.TransitionRadius = 200;  // T = 10
    CDIBPtr out = f.Apply(src, p);
    // From the centre outwards: unchanged, then darker, then black.
    EXPECT_EQ(ft::Get(out, 40, 30), 200u);
    const unsigned mid = ft::Get(out, 60, 30);
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 200u);
    EXPECT_EQ(ft::Get(out, 79, 30), 0u);
    // Outline rings replace the pixels under them by their grey.
    p.Outline = 1;
    CDIBPtr ringed = f.Apply(src, p);
    int differ = 0;
    for (int x = 0; x < 80; ++x) differ += ft::Get(ringed, x, 30) != ft::Get(out, x, 30);
    EXPECT_GT(differ, 0);
    // A centre on the left edge: half the shape lies outside.
    p.Outline = 0;
    p.HorizontalPos = 0;
    CDIBPtr edge = f.Apply(src, p);
    EXPECT_EQ(ft::Get(edge, 0, 30), 200u);
    EXPECT_EQ(ft::Get(edge, 60, 30), 0u);
}

TEST(Vignette, EffectFillsAndMissingOnes) {
    CDIBPtr src = Texture(60, 40);
    CVignetteParams p;
    p.ClearRadius = 300;
    p.TransitionRadius = 0;
    // Outside the clear shape each fill is its effect's own picture.
    auto expectFill = [&](int op, int setting, const CDIBPtr& effect) {
        CVignette f;
        p.dwOperation = op;
        p.Setting1 = setting;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty()) << op;
        ASSERT_FALSE(effect.IsEmpty()) << op;
        EXPECT_EQ(ft::Get(out, 30, 20, 1), ft::Get(src, 30, 20, 1)) << op;  // the clear centre
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {58, 38}, {3, 30}})
            for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out, x, y, c), ft::Get(effect, x, y, c)) << op;
    };
    {
        CGaussianBlur blur;
        CGaussianBlurParams bp;
        bp.Radius = 5;
        expectFill(CVignette::kFillBlur, 5, blur.Apply(src, bp));
    }
    {
        CSobel sobel;
        CSobelParams sp;
        expectFill(CVignette::kFillSobel, 0, sobel.Apply(src, sp));
    }
    {
        CPixelate pixelate;
        CPixelateParams pp;
        pp.HorizontalWidth = 50;
        expectFill(CVignette::kFillPixelate, 50, pixelate.Apply(src, pp));
    }
    {
        CDauber dauber;
        CDauberParams dp;
        dp.Intensity = 300;
        expectFill(CVignette::kFillDauber, 300, dauber.Apply(src, dp));
    }
    {
        CRipple ripple;
        CRippleParams rp;
        rp.Wavelength = 40;
        rp.UseOriginalColor = 0;
        expectFill(CVignette::kFillRipple, 40, ripple.Apply(src, rp));
    }
    {
        CHSL hsl;
        CHSLParams hp;
        hp.Saturation = -100;
        expectFill(CVignette::kFillGreyscale, 0, hsl.Apply(src, hp));
    }
    {
        CCrayonDrawing crayon;
        CCrayonDrawingParams cp;
        expectFill(CVignette::kFillCrayonEdges, 0, crayon.Apply(src, cp));
    }
    {
        CGlowingEdges glow;
        CGlowingEdgesParams gp;
        gp.Intensity = 300;
        expectFill(CVignette::kFillGlowingEdges, 300, glow.Apply(src, gp));
    }
    {
        CRadialBlur spin;
        CRadialBlurParams sp;
        sp.HorizontalPos = p.HorizontalPos, sp.VerticalPos = p.VerticalPos, sp.Angle = 9;
        expectFill(CVignette::kFillRadialBlur, 9, spin.Apply(src, sp));
        CZoomBlur zoom;
        CZoomBlurParams zp;
        zp.HorizontalPos = p.HorizontalPos, zp.VerticalPos = p.VerticalPos, zp.Intensity = 40;
        expectFill(CVignette::kFillZoomBlur, 40, zoom.Apply(src, zp));
    }
    {
        CClouds clouds;
        CCloudParams cp;
        cp.octaves = 8, cp.persistence = 0.78, cp.frequency = 0.015, cp.cover = 30, cp.sharpness = 0.98;
        expectFill(CVignette::kFillClouds, 30, clouds.Apply(src, cp));
        CRadialWaves waves;
        CRadialWavesParams wp;
        wp.Amplitude = 150, wp.Wavelength = 430, wp.LightStrength = 40;
        expectFill(CVignette::kFillRadialWaves, 150, waves.Apply(src, wp));
        COld old;
        COldParams op;
        op.Age = 120;
        expectFill(CVignette::kFillOld, 120, old.Apply(src, op));
    }
    CVignette f;
    for (int op : {14}) {
        p.dwOperation = op;
        EXPECT_TRUE(f.Apply(src, p).IsEmpty()) << op;
    }
}

TEST(Vignette, AlphaStaysInsideAndTurnsOpaqueUnderABlackFill) {
    CDIBPtr src = Texture(80, 60, 32);  // alpha 120 everywhere
    CVignette f;
    CVignetteParams p;
    p.ClearRadius = 400;
    p.TransitionRadius = 0;
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out, 40, 30, 3), 120u);
    EXPECT_EQ(ft::Get(out, 2, 2, 3), 255u);
    EXPECT_EQ(ft::Get(out, 40, 30, 1), ft::Get(src, 40, 30, 1));
}

TEST(Vignette, CancelGivesNothing) {
    CVignette f;
    CVignetteParams p;
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.TransitionRadius = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(Texture(30, 20), p).IsEmpty());
}

}  // namespace
