#include "platform/gfx/fx/builtin/color_management.h"
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>
#include <lcms2.h>

namespace gfx {
namespace {

using test::Make;
using test::Px;
using test::RenderRect;
using test::Solid;

TEST(BrightnessEffect, CurveThroughBlackAndWhitePoints) {
    auto src = Solid(1, 1, {0.25f, 0.5f, 0.75f, 0.5f});  // straight 0.5, 1.0, 1.5 -> 1.0 limited
    auto e = Make(CLSID_Brightness, src);
    EXPECT_FLOAT_EQ(RenderRect(e, {0, 0, 1, 1}).px[0], 0.25f);  // default points: unchanged
    // Control points (0, 0.5) and (1, 1): the curve lifts the middle.
    e->SetValue(BRIGHTNESS_PROP_BLACK_POINT, Vector2F{0, 0.5f});
    const Tile t = RenderRect(e, {0, 0, 1, 1});
    // x(t) = -2t^3 + 3t^2 = 0.5 at t = 0.5, y(0.5) = 3*0.25*0.5*0.5 + 3*0.5*0.25 + 0.125 = 0.6875.
    EXPECT_NEAR(t.px[0] / t.px[3], 0.6875f, 2e-3);
    EXPECT_FLOAT_EQ(t.px[3], 0.5f);
}

TEST(DisplacementMapEffect, MidGreyMapKeepsAndOffsetsMove) {
    auto src = Solid(6, 1, {0, 0, 0, 0});
    test::SetPixel(src, 3, 0, {1, 1, 1, 1});
    auto e = Make(CLSID_DisplacementMap, src, Solid(6, 1, {0.5f, 0.5f, 0.5f, 1}));
    e->SetValue(DISPLACEMENTMAP_PROP_SCALE, 10.0f);
    e->SetValue(DISPLACEMENTMAP_PROP_X_CHANNEL_SELECT, uint32_t(0));
    e->SetValue(DISPLACEMENTMAP_PROP_Y_CHANNEL_SELECT, uint32_t(0));
    EXPECT_FLOAT_EQ(Px(RenderRect(e, {0, 0, 6, 1}), 3, 0)[3], 1.0f);
    // Red 0.6 with scale 10 reads one pixel to the right: the dot moves left.
    e->SetInput(1, Solid(6, 1, {0.6f, 0.5f, 0.5f, 1}));
    e->SetValue(DISPLACEMENTMAP_PROP_Y_CHANNEL_SELECT, uint32_t(1));  // green 0.5: no vertical move
    Tile t = RenderRect(e, {0, 0, 6, 1});
    EXPECT_FLOAT_EQ(Px(t, 2, 0)[3], 1.0f);
    EXPECT_FLOAT_EQ(Px(t, 3, 0)[3], 0.0f);
    EXPECT_EQ(e->SetValue(DISPLACEMENTMAP_PROP_X_CHANNEL_SELECT, uint32_t(4)), E_INVALIDARG);
}

TEST(TurbulenceEffect, DeterministicBySeedAndInRange) {
    auto a = Make(CLSID_Turbulence), b = Make(CLSID_Turbulence);
    a->SetValue(TURBULENCE_PROP_BASE_FREQUENCY, Vector2F{0.05f, 0.05f});
    b->SetValue(TURBULENCE_PROP_BASE_FREQUENCY, Vector2F{0.05f, 0.05f});
    a->SetValue(TURBULENCE_PROP_NUM_OCTAVES, uint32_t(3));
    b->SetValue(TURBULENCE_PROP_NUM_OCTAVES, uint32_t(3));
    EXPECT_EQ(a->Bounds(), kInfiniteRect);
    const Tile t1 = RenderRect(a, {0, 0, 32, 32}), t2 = RenderRect(b, {0, 0, 32, 32});
    EXPECT_EQ(t1.px, t2.px);
    float lo = 1, hi = 0;
    for (size_t i = 0; i < t1.px.size(); i += 4) {
        lo = std::min(lo, t1.px[i + 3]);
        hi = std::max(hi, t1.px[i + 3]);
        ASSERT_LE(t1.px[i], t1.px[i + 3] + 1e-6f);
    }
    EXPECT_LT(lo, hi);  // it varies
    b->SetValue(TURBULENCE_PROP_SEED, int32_t(7));
    EXPECT_NE(RenderRect(b, {0, 0, 32, 32}).px, t1.px);
    // A size limits the output.
    a->SetValue(TURBULENCE_PROP_SIZE, Vector2F{10, 5});
    EXPECT_EQ(a->Bounds(), (RectL{0, 0, 10, 5}));
    // Stitched, the tile repeats seamlessly: the noise one tile width to the
    // right equals the noise here (checked through the lattice wrap, with the
    // tile moved so both points fall in the output).
    auto st = Make(CLSID_Turbulence);
    st->SetValue(TURBULENCE_PROP_BASE_FREQUENCY, Vector2F{0.1f, 0.1f});
    st->SetValue(TURBULENCE_PROP_SIZE, Vector2F{40, 40});
    st->SetValue(TURBULENCE_PROP_STITCHABLE, uint32_t(1));
    const Tile s1 = RenderRect(st, {0, 0, 40, 40});
    // Left and right edge columns meet smoothly: their difference is small
    // compared with the spread of values inside.
    double edge = 0, inner = 0;
    for (int32_t y = 0; y < 40; ++y) {
        edge += std::fabs(Px(s1, 39, y)[3] - Px(s1, 0, y)[3]);
        inner += std::fabs(Px(s1, 20, y)[3] - Px(s1, 0, y)[3]);
    }
    EXPECT_LT(edge, inner * 0.5);
}

TEST(ColorManagementEffect, SrgbToLinear) {
    auto e = Make(CLSID_ColorManagement, Solid(1, 1, {0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_FLOAT_EQ(RenderRect(e, {0, 0, 1, 1}).px[0], 0.25f);  // sRGB to sRGB: nothing to do
    // A profile with sRGB primaries and a linear curve.
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* lin = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {lin, lin, lin};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    std::vector<uint8_t> icc(n);
    cmsSaveProfileToMem(p, icc.data(), &n);
    cmsCloseProfile(p);
    cmsFreeToneCurve(lin);
    auto linear = ColorContext::FromProfile(icc);
    ASSERT_TRUE(linear);
    ASSERT_EQ(SetColorManagementContexts(*e, ColorContext::SRGB(), linear), S_OK);
    const Tile t = RenderRect(e, {0, 0, 1, 1});
    // Straight 0.5 in sRGB is 0.214 linear; alpha 0.5 stays.
    EXPECT_NEAR(t.px[0] / t.px[3], 0.214f, 0.01f);
    EXPECT_FLOAT_EQ(t.px[3], 0.5f);
    EXPECT_FALSE(ColorContext::FromProfile({1, 2, 3}));
    EXPECT_EQ(SetColorManagementContexts(*Make(CLSID_Blend), nullptr, nullptr), E_INVALIDARG);
}

TEST(DeviceContext, ClearDrawBitmapAndStates) {
    DeviceContext dc(Factory::Create());
    EXPECT_EQ(dc.EndDraw(), D2DERR_WRONG_STATE);
    auto target = Bitmap::Create({4, 4}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    const ColorF blue{0, 0, 1, 1};
    dc.Clear(&blue);
    // A 1x1 white bitmap stretched over (1,1)-(3,3) at half opacity, nearest.
    const uint8_t white[4] = {255, 255, 255, 255};
    auto bmp = dc.CreateBitmap({1, 1}, white, 4, BitmapProperties{});
    const RectF dest{1, 1, 3, 3};
    dc.DrawBitmap(bmp, &dest, 0.5f, InterpolationMode::NearestNeighbor);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    auto at = [&](int x, int y, int c) { return target->Data()[y * target->Stride() + x * 4 + c]; };
    EXPECT_EQ(at(0, 0, 0), 255);  // blue
    EXPECT_EQ(at(0, 0, 2), 0);
    EXPECT_EQ(at(2, 2, 0), 255);  // 1 * 0.5 + 1 * 0.5
    EXPECT_EQ(at(2, 2, 2), 128);
    EXPECT_EQ(at(3, 3, 2), 0);
    // Part of an image at an offset: (1,1)-(2,2) of a 3x3 image lands at (0, 0).
    auto three = test::Solid(3, 3, {0, 0, 0, 0});
    test::SetPixel(three, 1, 1, {1, 1, 1, 1});
    dc.BeginDraw();
    dc.Clear();
    const RectF part{1, 1, 2, 2};
    const Point2F zero{0, 0};
    dc.DrawImage(three, &zero, &part);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    EXPECT_EQ(at(0, 0, 3), 255);
    EXPECT_EQ(at(1, 1, 3), 0);
    // Bad requests: errors, not crashes.
    EXPECT_FALSE(dc.CreateBitmap({0, 1}, nullptr, 0, BitmapProperties{}));
    HRESULT hr = S_OK;
    EXPECT_FALSE(dc.CreateBitmap({4, 4}, white, 4, BitmapProperties{}, &hr));  // pitch shorter than a row
    EXPECT_EQ(hr, E_INVALIDARG);
    dc.BeginDraw();
    dc.DrawImage(nullptr);
    EXPECT_EQ(dc.EndDraw(), E_INVALIDARG);
}

}  // namespace
}  // namespace gfx
