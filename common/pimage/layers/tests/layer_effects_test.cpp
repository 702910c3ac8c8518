#include "common/pimage/layers/layer_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "platform/gfx/fx/builtin/builtin.h"
#include "core/constants/layered_file_keys.h"
#include "platform/gfx/fx/device_context.h"

namespace {

using Px = std::array<float, 4>;  // premultiplied r, g, b, a

TEST(LayerEffectStack, DefaultsAndKindOrder) {
    const CLayerEffectStack stack;
    for (int i = 0; i < LAYER_EFFECT_COUNT; ++i) {
        ASSERT_TRUE(stack.GetEffect(i));
        EXPECT_EQ(stack.GetEffect(i)->GetKind(), i);
        EXPECT_FALSE(stack.GetEffect(i)->IsActive);
    }
    EXPECT_FALSE(stack.GetEffect(6));
    EXPECT_FALSE(stack.AnyActive());
    EXPECT_EQ(stack.Apply(nullptr, nullptr, 1, {10, 10}, 1), nullptr);

    const auto& glow = dynamic_cast<const CLayerEffectInnerGlow&>(*stack.GetEffect(0));
    EXPECT_EQ(std::make_tuple(glow.BlurRadius, glow.Thickness, glow.Opacity, glow.Color, glow.BlendMode),
              std::make_tuple(10.0f, 30.0f, 100.0f, 0xFFFFFFu, 1));
    const auto& inner = dynamic_cast<const CLayerEffectInnerShadow&>(*stack.GetEffect(1));
    EXPECT_EQ(std::make_tuple(inner.BlurRadius, inner.Distance, inner.Opacity, inner.Angle, inner.ShadowColor, inner.BlendMode),
              std::make_tuple(35.0f, 35.0f, 100.0f, 45.0f, 0u, 2));
    const auto& bevel = dynamic_cast<const CLayerEffectBevel&>(*stack.GetEffect(2));
    EXPECT_EQ(std::make_tuple(bevel.Weight, bevel.Elevation, bevel.Radius, bevel.Angle),
              std::make_tuple(0.8f, 80.0f, 5.0f, 0.0f));
    const auto& outline = dynamic_cast<const CLayerEffectOutline&>(*stack.GetEffect(3));
    EXPECT_EQ(std::make_tuple(outline.Thickness, outline.Opacity, outline.BlurRadius, outline.Color),
              std::make_tuple(15.0f, 100.0f, 5.0f, 0xFFFFFFu));
    EXPECT_EQ(dynamic_cast<const CLayerEffectBlur&>(*stack.GetEffect(4)).Strength, 10.0f);
    const auto& drop = dynamic_cast<const CLayerEffectDropShadow&>(*stack.GetEffect(5));
    EXPECT_EQ(std::make_tuple(drop.BlurRadius, drop.Distance, drop.Opacity, drop.Angle, drop.ShadowColor),
              std::make_tuple(15.0f, 35.0f, 100.0f, 45.0f, 0u));
}

TEST(LayerEffectStack, SetEffectEqualsAndCopies) {
    CLayerEffectStack stack;
    const auto before = stack.GetEffect(0);
    auto shadow = std::make_shared<CLayerEffectDropShadow>();
    shadow->IsActive = true;
    EXPECT_TRUE(stack.SetEffect(shadow));
    EXPECT_EQ(stack.GetEffect(5), shadow);  // shared, not copied
    EXPECT_EQ(stack.GetEffect(0), before);
    EXPECT_TRUE(stack.AnyActive());
    EXPECT_FALSE(stack.SetEffect(nullptr));

    // A copy owns new effects with the same values.
    CLayerEffectStack copy(stack);
    EXPECT_NE(copy.GetEffect(5), shadow);
    EXPECT_TRUE(copy.Equals(stack));
    shadow->Distance = 12;
    EXPECT_FALSE(copy.Equals(stack));

    // Switched-off effects still compare their parameters.
    CLayerEffectStack a, b;
    dynamic_cast<CLayerEffectBevel&>(*b.GetEffect(2)).Radius = 6;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a.GetEffect(2)->Equals(*a.GetEffect(3)));  // another class
    b.GetEffect(2)->IsActive = true;
    dynamic_cast<CLayerEffectBevel&>(*b.GetEffect(2)).Radius = 5;
    EXPECT_FALSE(a.Equals(b));  // the switch counts
}

TEST(LayerEffectStack, ShadowOffsets) {
    struct Case {
        float distance, angle, scale;
        long x, y;
    } cases[] = {
        {35, 45, 1, 25, 25},  {35, 90, 1, 0, 35},  {35, 135, 1, -24, 25},  // -24.75 + 0.5 -> -24
        {35, 45, 0.5f, 12, 12},  // (17, 0) turned
        {35, 0, 0.5f, 17, 0},   {35, 180, 1, -34, 0}, {0, 45, 1, 0, 0},      {-10, 0, 1, -9, 0},  // the point is turned by pi: -10 + 0.5 -> -9
    };
    for (const auto& c : cases) {
        const sys::POINT p = LayerEffectShadowOffset(c.distance, c.angle, c.scale);
        EXPECT_EQ(p.x, c.x) << c.distance << " " << c.angle << " " << c.scale;
        EXPECT_EQ(p.y, c.y) << c.distance << " " << c.angle << " " << c.scale;
    }
}

TEST(LayerEffectStack, XmlRoundTrip) {
    CLayerEffectStack stack;
    auto& glow = dynamic_cast<CLayerEffectInnerGlow&>(*stack.GetEffect(0));
    glow.IsActive = true;
    glow.BlurRadius = 2.5f;
    glow.Color = 0x123456;
    glow.BlendMode = 0;
    auto& inner = dynamic_cast<CLayerEffectInnerShadow&>(*stack.GetEffect(1));
    inner.Angle = -30.125f;
    inner.ShadowColor = 0xFF00FF;
    dynamic_cast<CLayerEffectBevel&>(*stack.GetEffect(2)).Weight = 0.1f;
    dynamic_cast<CLayerEffectOutline&>(*stack.GetEffect(3)).Thickness = 3.3f;
    dynamic_cast<CLayerEffectBlur&>(*stack.GetEffect(4)).Strength = 0.7f;
    auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(5));
    drop.IsActive = true;
    drop.Opacity = 42.42f;
    drop.Distance = 1e-3f;

    qel::CXMLNode root("Layer");
    qel::CXMLNode* e = stack.WriteXml(&root);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ChildCount(), 6u);
    EXPECT_EQ(e->ChildAt(5)->FindChild("Distance")->HasText(), true);

    CLayerEffectStack read;
    ASSERT_TRUE(read.ReadXml(e));
    EXPECT_TRUE(read.Equals(stack));

    // Bad values keep what was there; unknown kinds are skipped; a newer
    // version or another element is refused.
    e->ChildAt(5)->FindChild("Opacity")->SetText(std::string_view("lots"));
    e->ChildAt(4)->FindAttribute("Kind")->SetValue("9");
    CLayerEffectStack partial;
    ASSERT_TRUE(partial.ReadXml(e));
    EXPECT_EQ(dynamic_cast<CLayerEffectDropShadow&>(*partial.GetEffect(5)).Opacity, 100.0f);
    EXPECT_EQ(dynamic_cast<CLayerEffectBlur&>(*partial.GetEffect(4)).Strength, 10.0f);
    EXPECT_TRUE(partial.GetEffect(5)->IsActive);
    e->FindAttribute("version")->SetValue("2");
    EXPECT_FALSE(partial.ReadXml(e));
    qel::CXMLNode other("Other");
    EXPECT_FALSE(partial.ReadXml(&other));
}

// Effects on small hand-made images, drawn through a real device context.
class LayerEffectsRender : public ::testing::Test {
protected:
    static constexpr uint32_t W = 40, H = 40;
    gfx::FactoryPtr factory = gfx::Factory::Create();
    gfx::DeviceContextPtr dc = std::make_shared<gfx::DeviceContext>(factory);
    pgpu::Direct2DContextPtr context = std::make_shared<pgpu::CDirect2DContextWrapper>(factory, dc);
    gfx::BitmapPtr target;
    std::vector<float> out;

    // A transparent image with an opaque square [x0, x1) x [y0, y1).
    static gfx::BitmapPtr Square(int x0, int y0, int x1, int y1, Px colour) {
        auto b = gfx::Bitmap::Create({W, H}, {gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Premultiplied});
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const bool in = int(x) >= x0 && int(x) < x1 && int(y) >= y0 && int(y) < y1;
                const Px p = in ? colour : Px{0, 0, 0, 0};
                std::memcpy(b->Data() + y * b->Stride() + x * 16, p.data(), 16);
            }
        return b;
    }

    // Applies the stack to the source and draws the result.
    bool Run(const CLayerEffectStack& stack, const gfx::BitmapPtr& source, float scale = 1, float opacity = 1) {
        target = gfx::Bitmap::Create({W, H}, {gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Premultiplied},
                                     gfx::BITMAP_OPTIONS_TARGET);
        dc->SetTarget(target);
        dc->BeginDraw();
        dc->Clear();
        gfx::EffectPtr result = stack.Apply(context, source, scale, {W, H}, opacity);
        if (result) dc->DrawImage(result);
        EXPECT_EQ(dc->EndDraw(), 0);
        return result != nullptr;
    }
    Px At(int x, int y) const {
        Px p;
        std::memcpy(p.data(), target->Data() + y * target->Stride() + x * 16, 16);
        return p;
    }
    static void ExpectPx(Px got, Px want, const char* what, float tolerance = 0.01f) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
    }
    template <class T>
    static T& On(CLayerEffectStack& stack, int kind) {
        auto& e = dynamic_cast<T&>(*stack.GetEffect(kind));
        e.IsActive = true;
        return e;
    }
};

constexpr Px kRed{1, 0, 0, 1}, kClear{0, 0, 0, 0}, kBlack{0, 0, 0, 1};

TEST_F(LayerEffectsRender, DropShadowIsShiftedUnderTheLayer) {
    CLayerEffectStack stack;
    auto& drop = On<CLayerEffectDropShadow>(stack, LAYER_EFFECT_DROP_SHADOW);
    drop.BlurRadius = 0;
    drop.Distance = 10;
    drop.Angle = 90;
    ASSERT_TRUE(Run(stack, Square(10, 10, 16, 16, kRed)));
    ExpectPx(At(12, 12), kRed, "layer");
    ExpectPx(At(12, 22), kBlack, "shadow below");
    ExpectPx(At(12, 27), kClear, "past the shadow");
    ExpectPx(At(30, 30), kClear, "far away");

    drop.Opacity = 50;
    drop.Angle = 0;
    drop.ShadowColor = 0x0000FF;  // red in the low byte
    ASSERT_TRUE(Run(stack, Square(10, 10, 16, 16, {0, 0, 1, 1}), 0.5f));  // shifted by 5
    ExpectPx(At(18, 12), {0.5f, 0, 0, 0.5f}, "half-opaque red shadow to the right");
    ExpectPx(At(21, 12), kClear, "shadow ends after half the distance");
}

TEST_F(LayerEffectsRender, BlurSpreadsButKeepsTheCoverage) {
    CLayerEffectStack stack;
    On<CLayerEffectBlur>(stack, LAYER_EFFECT_BLUR).Strength = 2;
    ASSERT_TRUE(Run(stack, Square(20, 20, 21, 21, kRed)));
    double total = 0;
    for (int y = 0; y < int(H); ++y)
        for (int x = 0; x < int(W); ++x) total += At(x, y)[3];
    EXPECT_NEAR(total, 1.0, 0.02);
    EXPECT_LT(At(20, 20)[3], 0.2f);
    EXPECT_GT(At(22, 20)[3], 0.01f);
    EXPECT_NEAR(At(22, 20)[3], At(18, 20)[3], 1e-4);
    // Half the scale, half the spread.
    ASSERT_TRUE(Run(stack, Square(20, 20, 21, 21, kRed), 0.5f));
    EXPECT_GT(At(20, 20)[3], 0.12f);
}

TEST_F(LayerEffectsRender, LaterEffectsDrawOnEarlierOnes) {
    // Blur then drop shadow: the shadow comes from the blurred layer, so its
    // edge is soft although the shadow itself is not blurred.
    CLayerEffectStack stack;
    On<CLayerEffectBlur>(stack, LAYER_EFFECT_BLUR).Strength = 1.5f;
    auto& drop = On<CLayerEffectDropShadow>(stack, LAYER_EFFECT_DROP_SHADOW);
    drop.BlurRadius = 0;
    drop.Distance = 20;
    drop.Angle = 0;
    ASSERT_TRUE(Run(stack, Square(5, 10, 15, 20, kRed)));
    const float edge = At(25, 15)[3];
    EXPECT_GT(edge, 0.2f);
    EXPECT_LT(edge, 0.8f);
    stack.GetEffect(LAYER_EFFECT_BLUR)->IsActive = false;
    ASSERT_TRUE(Run(stack, Square(5, 10, 15, 20, kRed)));
    ExpectPx(At(25, 15), kBlack, "crisp shadow edge");
}

TEST_F(LayerEffectsRender, InnerGlowStaysInsideTheLayer) {
    CLayerEffectStack stack;
    auto& glow = On<CLayerEffectInnerGlow>(stack, LAYER_EFFECT_INNER_GLOW);
    glow.Thickness = 1;
    glow.BlurRadius = 0;
    glow.Color = 0x808080;
    const float g = 128 / 255.0f;
    glow.BlendMode = 0;  // drawn over the layer, clipped to it
    ASSERT_TRUE(Run(stack, Square(10, 10, 20, 20, kRed)));
    ExpectPx(At(10, 15), {g, g, g, 1}, "edge, source-atop");
    ExpectPx(At(15, 15), kRed, "middle untouched");
    ExpectPx(At(9, 15), kClear, "outside stays clear");
    glow.BlendMode = 1;  // screen
    ASSERT_TRUE(Run(stack, Square(10, 10, 20, 20, kRed)));
    ExpectPx(At(10, 15), {1, g, g, 1}, "edge, screened");
    ExpectPx(At(15, 15), kRed, "middle untouched");
    ExpectPx(At(9, 15), kClear, "outside stays clear");
}

TEST_F(LayerEffectsRender, InnerShadowFallsInsideFromTheLight) {
    CLayerEffectStack stack;
    auto& inner = On<CLayerEffectInnerShadow>(stack, LAYER_EFFECT_INNER_SHADOW);
    inner.BlurRadius = 0;
    inner.Distance = 2;
    inner.Angle = 0;
    inner.BlendMode = 0;
    ASSERT_TRUE(Run(stack, Square(10, 10, 20, 20, kRed)));
    ExpectPx(At(10, 15), kBlack, "left column in shadow");
    ExpectPx(At(11, 15), kBlack, "second column in shadow");
    ExpectPx(At(12, 15), kRed, "third column lit");
    ExpectPx(At(19, 15), kRed, "right edge lit");
    ExpectPx(At(8, 15), kClear, "outside stays clear");
}

TEST_F(LayerEffectsRender, OutlineSurroundsTheLayer) {
    CLayerEffectStack stack;
    auto& outline = On<CLayerEffectOutline>(stack, LAYER_EFFECT_OUTLINE);
    outline.Thickness = 8;  // shadow deviation 2
    outline.BlurRadius = 0;
    outline.Color = 0x00FF00;
    ASSERT_TRUE(Run(stack, Square(15, 15, 25, 25, kRed)));
    ExpectPx(At(13, 20), {0, 1, 0, 1}, "two pixels out: outline");
    ExpectPx(At(20, 20), kRed, "layer over its outline");
    ExpectPx(At(2, 2), kClear, "far away");
    // The layer's opacity caps the outline's.
    ASSERT_TRUE(Run(stack, Square(15, 15, 25, 25, kRed), 1, 0.5f));
    ExpectPx(At(13, 20), {0, 0.5f, 0, 0.5f}, "outline at the layer's opacity");
}

TEST_F(LayerEffectsRender, BevelLightsTheLayerAndKeepsItsShape) {
    CLayerEffectStack stack;
    On<CLayerEffectBevel>(stack, LAYER_EFFECT_BEVEL).Radius = 2;
    const Px grey{0.5f, 0.5f, 0.5f, 1};
    ASSERT_TRUE(Run(stack, Square(10, 10, 30, 30, grey)));
    EXPECT_NEAR(At(20, 20)[3], 1, 1e-3);
    EXPECT_NEAR(At(5, 5)[3], 0, 1e-3);
    // The edges facing and facing away from the light differ.
    EXPECT_GT(std::fabs(At(10, 20)[0] - At(29, 20)[0]), 0.02f);

    // After another effect the bevel works on that effect's output.
    On<CLayerEffectInnerGlow>(stack, LAYER_EFFECT_INNER_GLOW);
    EXPECT_TRUE(Run(stack, Square(10, 10, 30, 30, grey)));
    EXPECT_NEAR(At(5, 5)[3], 0, 1e-3);
}

}  // namespace

namespace {

TEST(LayerEffectStyleValues, MatchTheStylePageKeysBothWays) {
    // The defaults of the stack are the defaults of the style page.
    const std::vector<double> defaults = LayerEffectsToStyleValues(CLayerEffectStack());
    ASSERT_EQ(defaults.size(), std::size(lfkeys::kLayerStyleKeys));
    for (std::size_t i = 0; i < defaults.size(); ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(defaults[i]), static_cast<float>(lfkeys::kLayerStyleKeys[i].defaultValue))
            << lfkeys::kLayerStyleKeys[i].name;

    CLayerEffectStack stack;
    auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
    drop.IsActive = true;
    drop.Angle = 120;
    drop.ShadowColor = 0xFF8040;
    auto& inner = dynamic_cast<CLayerEffectInnerShadow&>(*stack.GetEffect(LAYER_EFFECT_INNER_SHADOW));
    inner.BlendMode = 5;
    inner.Distance = 3.5f;
    dynamic_cast<CLayerEffectBevel&>(*stack.GetEffect(LAYER_EFFECT_BEVEL)).Weight = 0.3f;
    std::vector<double> values = LayerEffectsToStyleValues(stack);
    EXPECT_TRUE(LayerEffectsFromStyleValues(values).Equals(stack));

    // Short or unreadable value lists keep the defaults where they fail.
    values.resize(3);
    const CLayerEffectStack shortStack = LayerEffectsFromStyleValues(values);
    EXPECT_TRUE(shortStack.GetEffect(LAYER_EFFECT_DROP_SHADOW)->IsActive);
    EXPECT_EQ(dynamic_cast<CLayerEffectDropShadow&>(*shortStack.GetEffect(LAYER_EFFECT_DROP_SHADOW)).Angle, 45.0f);
    std::vector<double> bad = defaults;
    bad[7] = 1e30;  // a colour out of range
    bad[1] = std::nan("");
    const CLayerEffectStack cleaned = LayerEffectsFromStyleValues(bad);
    EXPECT_TRUE(cleaned.Equals(CLayerEffectStack()));
}

}  // namespace
