#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gfx {
namespace {

using test::Make;
using test::Px;
using test::RenderRect;
using test::Solid;

TEST(BlendEffect, EveryModeOnOpaqueGreys) {
    // Backdrop 0.6 (input 0) under source 0.3 (input 1), both opaque.
    struct Case {
        BlendMode mode;
        float expected;
    } cases[] = {
        {BlendMode::Multiply, 0.18f},     {BlendMode::Screen, 0.72f},      {BlendMode::Darken, 0.3f},
        {BlendMode::Lighten, 0.6f},       {BlendMode::ColorBurn, 0.0f},    {BlendMode::LinearBurn, 0.0f},
        {BlendMode::ColorDodge, 0.6f / 0.7f}, {BlendMode::LinearDodge, 0.9f}, {BlendMode::Overlay, 0.44f},
        {BlendMode::SoftLight, 0.504f},   {BlendMode::HardLight, 0.36f},   {BlendMode::VividLight, 1.0f / 3},
        {BlendMode::LinearLight, 0.2f},   {BlendMode::PinLight, 0.6f},     {BlendMode::HardMix, 0.0f},
        {BlendMode::Difference, 0.3f},    {BlendMode::Exclusion, 0.54f},   {BlendMode::Subtract, 0.3f},
        {BlendMode::Division, 1.0f},      {BlendMode::Hue, 0.6f},          {BlendMode::Saturation, 0.6f},
        {BlendMode::Color, 0.6f},         {BlendMode::Luminosity, 0.3f},   {BlendMode::DarkerColor, 0.3f},
        {BlendMode::LighterColor, 0.6f},
    };
    auto dst = Solid(2, 2, {0.6f, 0.6f, 0.6f, 1});
    auto src = Solid(2, 2, {0.3f, 0.3f, 0.3f, 1});
    for (const auto& c : cases) {
        auto e = Make(CLSID_Blend, dst, src);
        ASSERT_EQ(e->SetValue(BLEND_PROP_MODE, uint32_t(c.mode)), S_OK);
        const auto p = Px(RenderRect(e, {0, 0, 2, 2}), 1, 1);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], c.expected, 1e-5) << "mode " << int(c.mode);
        EXPECT_FLOAT_EQ(p[3], 1.0f);
    }
}

TEST(BlendEffect, TranslucentSourceUsesPremultipliedFormula) {
    // Multiply, source 0.3 at alpha 0.5 over opaque 0.6:
    // 0.15 * 0 + 0.6 * 0.5 + 0.5 * 1 * 0.18 = 0.39.
    auto e = Make(CLSID_Blend, Solid(1, 1, {0.6f, 0.6f, 0.6f, 1}), Solid(1, 1, {0.15f, 0.15f, 0.15f, 0.5f}));
    const auto p = Px(RenderRect(e, {0, 0, 1, 1}), 0, 0);
    EXPECT_NEAR(p[0], 0.39f, 1e-6);
    EXPECT_FLOAT_EQ(p[3], 1.0f);
    // Outside the source the backdrop shows unchanged.
    auto wide = Make(CLSID_Blend, Solid(3, 1, {0.6f, 0.6f, 0.6f, 1}), Solid(1, 1, {0.3f, 0.3f, 0.3f, 1}));
    EXPECT_NEAR(Px(RenderRect(wide, {0, 0, 3, 1}), 2, 0)[0], 0.6f, 1e-6);
}

TEST(CompositeEffect, PorterDuffModes) {
    // Source 0.5 at alpha 0.5 over destination 0.25 at alpha 0.5.
    struct Case {
        CompositeMode mode;
        float color, alpha;
    } cases[] = {
        {CompositeMode::SourceOver, 0.625f, 0.75f}, {CompositeMode::DestinationOver, 0.5f, 0.75f},
        {CompositeMode::SourceIn, 0.25f, 0.25f},    {CompositeMode::DestinationIn, 0.125f, 0.25f},
        {CompositeMode::SourceOut, 0.25f, 0.25f},   {CompositeMode::DestinationOut, 0.125f, 0.25f},
        {CompositeMode::SourceAtop, 0.375f, 0.5f},  {CompositeMode::DestinationAtop, 0.375f, 0.5f},
        {CompositeMode::Xor, 0.375f, 0.5f},         {CompositeMode::Plus, 0.75f, 1.0f},
        {CompositeMode::SourceCopy, 0.5f, 0.5f},
    };
    auto dst = Solid(1, 1, {0.25f, 0.25f, 0.25f, 0.5f});
    auto src = Solid(1, 1, {0.5f, 0.5f, 0.5f, 0.5f});
    for (const auto& c : cases) {
        auto e = Make(CLSID_Composite, dst, src);
        ASSERT_EQ(e->SetValue(COMPOSITE_PROP_MODE, uint32_t(c.mode)), S_OK);
        const auto p = Px(RenderRect(e, {0, 0, 1, 1}), 0, 0);
        EXPECT_NEAR(p[0], c.color, 1e-6) << int(c.mode);
        EXPECT_NEAR(p[3], c.alpha, 1e-6) << int(c.mode);
    }
}

TEST(EffectProperties, SettersCheckSizeTypeAndRange) {
    auto blur = CreateBuiltinEffect(CLSID_GaussianBlur);
    const float ok = 5.0f, tooBig = 300.0f, nan = NAN;
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, PropertyType::Float, &ok, 4), S_OK);
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, PropertyType::Float, &ok, 2), E_INVALIDARG);
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, PropertyType::UInt32, &ok, 4), E_INVALIDARG);
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, PropertyType::Float, &tooBig, 4), E_INVALIDARG);
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, PropertyType::Float, &nan, 4), E_INVALIDARG);
    EXPECT_EQ(blur->GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 5.0f);  // failures kept the value
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(2)), E_INVALIDARG);
    EXPECT_EQ(blur->SetValue(17, 1.0f), D2DERR_INVALID_PROPERTY);
    EXPECT_EQ(blur->FindProperty("BorderMode"), int(GAUSSIANBLUR_PROP_BORDER_MODE));
    EXPECT_EQ(blur->SetInputCount(2), E_INVALIDARG);
    EXPECT_EQ(CreateBuiltinEffect(CLSID_Composite)->SetInputCount(5), S_OK);
    EXPECT_EQ(CreateBuiltinEffect(GUID{1, 2, 3, {}}), nullptr);
    // A cycle is refused: a -> b -> a would never finish drawing.
    auto a = CreateBuiltinEffect(CLSID_Saturation), b = CreateBuiltinEffect(CLSID_Saturation);
    b->SetInput(0, a);
    a->SetInput(0, b);
    EXPECT_EQ(a->GetInput(0), nullptr);
    a->SetInput(0, a);
    EXPECT_EQ(a->GetInput(0), nullptr);
}

// Each effect at its neutral settings, drawn through a device context, must
// give back the source bytes exactly.
TEST(BuiltinEffects, IdentitySettingsKeepPixels) {
    auto src = test::Random8(37, 23, 7);
    struct Case {
        const char* name;
        GUID id;
        std::function<void(Effect&)> setup;
    } cases[] = {
        {"affine", CLSID_2DAffineTransform, [](Effect&) {}},
        {"scale", CLSID_Scale, [](Effect&) {}},
        {"blur0", CLSID_GaussianBlur, [](Effect& e) { e.SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 0.0f); }},
        {"saturation1", CLSID_Saturation, [](Effect& e) { e.SetValue(SATURATION_PROP_SATURATION, 1.0f); }},
        {"colormatrix", CLSID_ColorMatrix, [](Effect&) {}},
        {"table", CLSID_TableTransfer, [](Effect&) {}},
        {"morphology", CLSID_Morphology, [](Effect&) {}},
        {"convolve", CLSID_ConvolveMatrix, [](Effect&) {}},
        {"border", CLSID_Border, [](Effect&) {}},
        {"composite1", CLSID_Composite, [](Effect& e) { e.SetInputCount(1); }},
        {"arithmetic", CLSID_ArithmeticComposite,
         [](Effect& e) { e.SetValue(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, Vector4F{0, 1, 0, 0}); }},
    };
    DeviceContext dc(Factory::Create());
    for (const auto& c : cases) {
        auto e = CreateBuiltinEffect(c.id);
        ASSERT_TRUE(e) << c.name;
        c.setup(*e);
        e->SetInput(0, src);
        auto target = Bitmap::Create({37, 23}, src->GetPixelFormat());
        dc.SetTarget(target);
        dc.BeginDraw();
        dc.DrawImage(e, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
        ASSERT_EQ(dc.EndDraw(), S_OK);
        for (uint32_t y = 0; y < 23; ++y)
            ASSERT_EQ(std::memcmp(target->Data() + y * target->Stride(), src->Data() + y * src->Stride(), 37 * 4), 0)
                << c.name << " row " << y;
    }
}

TEST(GaussianBlur, KeepsEnergyAndSpreadsBySigma) {
    for (float sigma : {1.0f, 3.0f, 10.0f, 40.0f}) {
        const int32_t n = int32_t(8 * sigma) + 3;
        auto img = Solid(uint32_t(2 * n + 1), 1, {0, 0, 0, 0});
        test::SetPixel(img, uint32_t(n), 0, {1, 1, 1, 1});
        auto blur = Make(CLSID_GaussianBlur, img);
        blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
        const RectL b = blur->Bounds();
        EXPECT_EQ(b.left, -GaussianHalo(sigma));
        const Tile t = RenderRect(blur, {b.left, -n, b.right, n + 1});
        double sum = 0, var = 0;
        for (int32_t y = -n; y <= n; ++y)
            for (int32_t x = b.left; x < b.right; ++x) {
                const double a = t.At(x, y)[3];
                sum += a;
                var += a * ((x - n) * (x - n) + y * y) / 2.0;
            }
        EXPECT_NEAR(sum, 1.0, 1e-3) << sigma;
        EXPECT_NEAR(std::sqrt(var / sum), sigma, 0.06 * sigma + 0.05) << sigma;
    }
}

TEST(GaussianBlur, HardBorderKeepsEdgesAndBounds) {
    auto img = Solid(40, 30, {0.5f, 0.5f, 0.5f, 1});
    auto blur = Make(CLSID_GaussianBlur, img);
    blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 6.0f);
    blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
    EXPECT_EQ(blur->Bounds(), (RectL{0, 0, 40, 30}));
    const Tile t = RenderRect(blur, {-2, -2, 42, 32});
    EXPECT_NEAR(Px(t, 0, 0)[3], 1.0f, 1e-5);
    EXPECT_NEAR(Px(t, 0, 0)[0], 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(Px(t, -1, 0)[3], 0.0f);
    // Soft mode darkens the corner: half the kernel sees transparency.
    blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Soft));
    EXPECT_LT(RenderRect(blur, {0, 0, 1, 1}).px[3], 0.4f);
}

TEST(Renderer, TiledDrawMatchesOneTile) {
    // 1100 x 700 spans several 512-pixel tiles; a blur and a transform must
    // not show seams.
    auto src = test::Random8(1100, 700, 3);
    auto blur = Make(CLSID_GaussianBlur, src);
    blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 4.0f);
    auto rot = Make(CLSID_2DAffineTransform, blur);
    rot->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, Matrix3x2F::Rotation(3, {550, 350}));
    DeviceContext dc(Factory::Create());
    auto target = Bitmap::Create({1100, 700}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.DrawImage(rot, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    const Tile whole = RenderRect(rot, {0, 0, 1100, 700});
    for (int32_t y : {0, 255, 511, 512, 513, 699})
        for (int32_t x : {0, 511, 512, 1023, 1024, 1099}) {
            const float* p = reinterpret_cast<const float*>(target->Data() + y * target->Stride() + x * 16);
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(p[c], whole.At(x, y)[c], 1e-5) << x << "," << y;
        }
}

// Counts how often it is rendered, to show a per-pixel chain renders its
// input once.
class CountingImage final : public Image {
public:
    explicit CountingImage(BitmapPtr b) : b_(std::move(b)) {}
    RectL Bounds() override { return b_->Bounds(); }
    void Render(Tile& t) override {
        ++renders;
        b_->Render(t);
    }
    int renders = 0;

private:
    BitmapPtr b_;
};

TEST(Renderer, PerPixelChainIsFusedAndMatchesStepByStep) {
    auto src = test::Random8(64, 48, 11);
    auto counting = std::make_shared<CountingImage>(src);
    // premultiply -> saturation -> colour matrix -> table -> unpremultiply
    auto e1 = Make(CLSID_UnPremultiply, counting);
    auto e2 = Make(CLSID_Saturation, e1);
    e2->SetValue(SATURATION_PROP_SATURATION, 0.3f);
    auto e3 = Make(CLSID_ColorMatrix, e2);
    Matrix5x4F m;
    m.m[0][0] = 0.8f;
    m.m[4][1] = 0.1f;
    e3->SetValue(COLORMATRIX_PROP_COLOR_MATRIX, m);
    auto e4 = Make(CLSID_TableTransfer, e3);
    const float table[3] = {0.2f, 0.5f, 1.0f};
    e4->SetValue(TRANSFER_PROP_GREEN_TABLE, PropertyType::Blob, table, sizeof table);
    auto e5 = Make(CLSID_Premultiply, e4);
    const Tile fused = RenderRect(e5, {0, 0, 64, 48});
    EXPECT_EQ(counting->renders, 1);

    // The same chain with each node's output materialised.
    ImagePtr cur = src;
    for (auto& e : {e1, e2, e3, e4, e5}) {
        const Tile t = RenderRect(e, {0, 0, 64, 48});  // renders through the chain so far
        (void)t;
    }
    Tile step;
    step.Reset({0, 0, 64, 48});
    src->Render(step);
    for (auto* e : {e1.get(), e2.get(), e3.get(), e4.get(), e5.get()})
        for (int32_t y = 0; y < 48; ++y) e->ApplyRow(step.Row(y), 64, 0, y);
    for (size_t i = 0; i < fused.px.size(); ++i) ASSERT_FLOAT_EQ(fused.px[i], step.px[i]) << i;
}

TEST(Renderer, BandedPerPixelChainBlendsLikeOneTile) {
    // A per-pixel chain over a bitmap is drawn in short bands; drawn
    // source-over on a background it must match the whole-image result.
    auto src = test::Random8(600, 530, 5);
    auto sat = Make(CLSID_Saturation, src);
    sat->SetValue(SATURATION_PROP_SATURATION, 0.2f);
    auto target = Bitmap::Create({600, 530}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    DeviceContext dc(Factory::Create());
    dc.SetTarget(target);
    dc.BeginDraw();
    const ColorF grey{0.5f, 0.5f, 0.5f, 1};
    dc.Clear(&grey);
    dc.DrawImage(sat);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    const Tile whole = RenderRect(sat, {0, 0, 600, 530});
    for (int32_t y : {0, 7, 8, 511, 512, 529})
        for (int32_t x : {0, 300, 599}) {
            const float* s = whole.At(x, y);
            const float* p = reinterpret_cast<const float*>(target->Data() + y * target->Stride() + x * 16);
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(p[c], s[c] + (c == 3 ? 1.0f : 0.5f) * (1 - s[3]), 1e-6);
        }
}

TEST(GeometryEffects, HandComputedMoves) {
    auto img = Solid(4, 4, {0, 0, 0, 0});
    test::SetPixel(img, 1, 2, {1, 1, 1, 1});
    // Half-pixel shift, linear: the pixel splits into two halves.
    auto shift = Make(CLSID_2DAffineTransform, img);
    shift->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, Matrix3x2F::Translation(0.5f, 0));
    EXPECT_EQ(shift->Bounds(), (RectL{0, 0, 5, 4}));
    Tile t = RenderRect(shift, {0, 0, 5, 4});
    EXPECT_NEAR(Px(t, 1, 2)[3], 0.5f, 1e-6);
    EXPECT_NEAR(Px(t, 2, 2)[3], 0.5f, 1e-6);
    // Quarter turn about the origin, nearest: (1, 2) goes to (-3, 1).
    auto rot = Make(CLSID_2DAffineTransform, img);
    rot->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, Matrix3x2F::Rotation(90));
    rot->SetValue(AFFINE_PROP_INTERPOLATION_MODE, uint32_t(InterpolationMode::NearestNeighbor));
    EXPECT_EQ(rot->Bounds(), (RectL{-4, 0, 0, 4}));
    t = RenderRect(rot, {-4, 0, 0, 4});
    EXPECT_FLOAT_EQ(Px(t, -3, 1)[3], 1.0f);
    EXPECT_FLOAT_EQ(Px(t, -2, 1)[3], 0.0f);
    // A whole-pixel shift far past any image leaves the viewed area clear
    // (the shifted rectangle does not fit in 32 bits).
    for (const float far : {3.0e9f, -3.0e9f, float(1 << 30)}) {
        auto away = Make(CLSID_2DAffineTransform, img);
        away->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, Matrix3x2F::Translation(far, far));
        t = RenderRect(away, {0, 0, 4, 4});
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(Px(t, x, y)[3], 0.0f) << far;
    }
    // Scale 2 about the origin: the pixel covers 2x2.
    auto scale = Make(CLSID_Scale, img);
    scale->SetValue(SCALE_PROP_SCALE, Vector2F{2, 2});
    scale->SetValue(SCALE_PROP_INTERPOLATION_MODE, uint32_t(InterpolationMode::NearestNeighbor));
    t = RenderRect(scale, {0, 0, 8, 8});
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_FLOAT_EQ(Px(t, x, y)[3], (x / 2 == 1 && y / 2 == 2) ? 1.0f : 0.0f) << x << "," << y;
    // Border wraps and mirrors the edge pixels over the plane.
    auto border = Make(CLSID_Border, img);
    border->SetValue(BORDER_PROP_EDGE_MODE_X, uint32_t(ExtendMode::Wrap));
    border->SetValue(BORDER_PROP_EDGE_MODE_Y, uint32_t(ExtendMode::Mirror));
    EXPECT_EQ(border->Bounds(), kInfiniteRect);
    t = RenderRect(border, {-8, -8, 8, 8});
    EXPECT_FLOAT_EQ(Px(t, 5, 2)[3], 1.0f);   // x wraps: 5 -> 1
    EXPECT_FLOAT_EQ(Px(t, 1, 5)[3], 1.0f);   // y mirrors: 5 -> 2
    EXPECT_FLOAT_EQ(Px(t, 1, -3)[3], 1.0f);  // -3 -> 2
}

TEST(ColorEffects, HandComputedValues) {
    auto half = Solid(1, 1, {0.5f, 0.25f, 0.0f, 0.5f});
    EXPECT_FLOAT_EQ(RenderRect(Make(CLSID_Premultiply, half), {0, 0, 1, 1}).px[0], 0.25f);
    EXPECT_FLOAT_EQ(RenderRect(Make(CLSID_UnPremultiply, half), {0, 0, 1, 1}).px[1], 0.5f);

    // Saturation 0: grey by the Rec. 709 weights.
    auto sat = Make(CLSID_Saturation, Solid(1, 1, {1, 0, 0, 1}));
    sat->SetValue(SATURATION_PROP_SATURATION, 0.0f);
    const Tile s = RenderRect(sat, {0, 0, 1, 1});
    EXPECT_NEAR(s.px[0], 0.213f, 1e-6);
    EXPECT_NEAR(s.px[1], 0.213f, 1e-6);

    // Table {1, 0} inverts; discrete {0, 1} steps at 0.5.
    auto inv = Make(CLSID_TableTransfer, Solid(1, 1, {0.25f, 0.4f, 0.6f, 1}));
    const float invert[2] = {1, 0};
    inv->SetValue(TRANSFER_PROP_RED_TABLE, PropertyType::Blob, invert, sizeof invert);
    EXPECT_NEAR(RenderRect(inv, {0, 0, 1, 1}).px[0], 0.75f, 1e-6);
    auto disc = Make(CLSID_DiscreteTransfer, Solid(1, 1, {0.25f, 0.4f, 0.6f, 1}));
    const Tile d = RenderRect(disc, {0, 0, 1, 1});
    EXPECT_FLOAT_EQ(d.px[1], 0.0f);
    EXPECT_FLOAT_EQ(d.px[2], 1.0f);
    const float empty[1] = {0};
    EXPECT_EQ(disc->SetValue(TRANSFER_PROP_RED_TABLE, PropertyType::Blob, empty, 2), E_INVALIDARG);

    // Colour matrix swapping red and blue, on straight colour.
    Matrix5x4F swap;
    swap.m[0][0] = swap.m[2][2] = 0;
    swap.m[0][2] = swap.m[2][0] = 1;
    auto cm = Make(CLSID_ColorMatrix, half);
    cm->SetValue(COLORMATRIX_PROP_COLOR_MATRIX, swap);
    const Tile c = RenderRect(cm, {0, 0, 1, 1});
    EXPECT_FLOAT_EQ(c.px[0], 0.0f);
    EXPECT_FLOAT_EQ(c.px[2], 0.5f);

    // Arithmetic: the mean of two images.
    auto ar = Make(CLSID_ArithmeticComposite, Solid(1, 1, {0.2f, 0.2f, 0.2f, 1}), Solid(1, 1, {0.6f, 0.6f, 0.6f, 1}));
    ar->SetValue(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, Vector4F{0, 0.5f, 0.5f, 0});
    EXPECT_NEAR(RenderRect(ar, {0, 0, 1, 1}).px[0], 0.4f, 1e-6);
    // Unclamped, a difference stored about 0.5 keeps its colour above its
    // alpha and below zero (a detail level of a pyramid); clamped it is a
    // valid premultiplied colour again.
    ar->SetValue(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, Vector4F{0, -1.5f, 1.5f, 0.2f});
    const Tile diff = RenderRect(ar, {0, 0, 1, 1});
    EXPECT_NEAR(diff.px[0], 0.8f, 1e-6);
    EXPECT_NEAR(diff.px[3], 0.2f, 1e-6);
    ar->SetValue(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, Vector4F{0, 1.5f, -1.5f, 0.2f});
    EXPECT_NEAR(RenderRect(ar, {0, 0, 1, 1}).px[0], -0.4f, 1e-6);
    ar->SetValue(ARITHMETICCOMPOSITE_PROP_CLAMP_OUTPUT, uint32_t(1));
    EXPECT_EQ(RenderRect(ar, {0, 0, 1, 1}).px[0], 0.0f);
    ar->SetValue(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, Vector4F{0, -1.5f, 1.5f, 0.2f});
    EXPECT_NEAR(RenderRect(ar, {0, 0, 1, 1}).px[0], 0.2f, 1e-6);

    // Shadow: the alpha, blurred, in the shadow colour.
    auto sh = Make(CLSID_Shadow, Solid(3, 3, {0.9f, 0.9f, 0.9f, 1}));
    sh->SetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, 0.0f);
    sh->SetValue(SHADOW_PROP_COLOR, Vector4F{1, 0, 0, 0.5f});
    const Tile shadow = RenderRect(sh, {1, 1, 2, 2});
    EXPECT_FLOAT_EQ(shadow.px[0], 0.5f);
    EXPECT_FLOAT_EQ(shadow.px[1], 0.0f);
    EXPECT_FLOAT_EQ(shadow.px[3], 0.5f);
}

TEST(NeighbourhoodEffects, MorphologyConvolveDirectional) {
    auto dot = Solid(7, 7, {0, 0, 0, 0});
    test::SetPixel(dot, 3, 3, {1, 1, 1, 1});
    auto dil = Make(CLSID_Morphology, dot);
    dil->SetValue(MORPHOLOGY_PROP_MODE, uint32_t(MORPHOLOGY_MODE_DILATE));
    dil->SetValue(MORPHOLOGY_PROP_WIDTH, uint32_t(3));
    Tile t = RenderRect(dil, {0, 0, 7, 7});
    EXPECT_FLOAT_EQ(Px(t, 2, 3)[3], 1.0f);
    EXPECT_FLOAT_EQ(Px(t, 4, 3)[3], 1.0f);
    EXPECT_FLOAT_EQ(Px(t, 3, 2)[3], 0.0f);  // height stays 1
    EXPECT_EQ(dil->SetValue(MORPHOLOGY_PROP_WIDTH, uint32_t(0)), E_INVALIDARG);
    auto ero = Make(CLSID_Morphology, Solid(5, 1, {1, 1, 1, 1}));
    ero->SetValue(MORPHOLOGY_PROP_WIDTH, uint32_t(3));
    t = RenderRect(ero, {0, 0, 5, 1});
    EXPECT_FLOAT_EQ(Px(t, 0, 0)[3], 0.0f);  // the transparent outside eats the edge
    EXPECT_FLOAT_EQ(Px(t, 2, 0)[3], 1.0f);

    // A kernel with its one weight left of centre: as a convolution it moves
    // the image one pixel left.
    auto conv = Make(CLSID_ConvolveMatrix, dot);
    const float k[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(conv->SetValue(CONVOLVEMATRIX_PROP_KERNEL_MATRIX, PropertyType::Blob, k, sizeof k), S_OK);
    t = RenderRect(conv, {0, 0, 7, 7});
    EXPECT_FLOAT_EQ(Px(t, 2, 3)[3], 1.0f);
    EXPECT_FLOAT_EQ(Px(t, 3, 3)[3], 0.0f);
    EXPECT_EQ(conv->SetValue(CONVOLVEMATRIX_PROP_DIVISOR, 0.0f), E_INVALIDARG);

    // Directional blur at 0 degrees spreads along x only.
    auto dir = Make(CLSID_DirectionalBlur, dot);
    dir->SetValue(DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 1.0f);
    t = RenderRect(dir, {-5, -5, 12, 12});
    EXPECT_GT(Px(t, 4, 3)[3], 0.1f);
    EXPECT_FLOAT_EQ(Px(t, 3, 4)[3], 0.0f);
    double sum = 0;
    for (int32_t x = -5; x < 12; ++x) sum += Px(t, x, 3)[3];
    EXPECT_NEAR(sum, 1.0, 1e-4);
}

}  // namespace
}  // namespace gfx
