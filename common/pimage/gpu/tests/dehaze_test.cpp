// Dehaze and dehaze clarity: the graph for each quality level (tone-map and
// clarity settings, shrink factors, blur), the setters, the clarity
// transform's rectangles, a rebuilt graph against a fresh effect, and
// pixels: no amount keeps the picture, a hazed picture gets its contrast
// and its dark tones back.
#include "common/pimage/gpu/d2d_dehaze.h"
#include "common/pimage/gpu/tests/effect_test_util.h"

#include <cmath>

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;

EffectPtr MakeDehaze(DeviceContext& dc, float amount, uint32_t quality, float w, float h) {
    auto e = CreateRegistered<CD2DEffectDehaze>(dc);
    EXPECT_TRUE(e);
    if (!e) return nullptr;
    EXPECT_EQ(test::SetF(*e, CD2DEffectDehaze::kAmount, amount), S_OK);
    EXPECT_EQ(e->SetValue(CD2DEffectDehaze::kQualityLevel, quality), S_OK);
    EXPECT_EQ(test::SetV2(*e, CD2DEffectDehaze::kImageSize, w, h), S_OK);
    e->SetInput(0, test::ColourSweep());
    return e;
}

TEST(Dehaze, GraphForEachQualityLevel) {
    const struct {
        uint32_t quality;
        float toneRadius;
        uint32_t levels;
        float clarityRadius;  // 0: no clarity pass
    } cases[] = {
        {1, 187.5f, 3, 18.75f},             // D = 5000, L = 3
        {0, 5000 * 0.025f, 2, 0},           // the dehaze transform is the output
        {2, 5000 * 0.05f, 4, 5000 * 0.005f},
        {7, 5000 * 0.0125f * 9, 9, 5000 * 0.00125f * 9},
    };
    for (const auto& c : cases) {
        DeviceContext dc(Factory::Create());
        auto e = MakeDehaze(dc, 0.6f, c.quality, 4000, 3000);
        auto* impl = test::ImplOf<CD2DEffectDehaze>(e);
        const auto scales = test::GraphEffects(e, "Scale");
        ASSERT_EQ(scales.size(), 2u) << c.quality;
        const Vector2F shrink = scales[0]->GetValue<Vector2F>(SCALE_PROP_SCALE);
        EXPECT_FLOAT_EQ(shrink.x, 250.0f / 4000);
        EXPECT_FLOAT_EQ(shrink.y, 188.0f / 3000);  // 187.5 rounded away from zero
        EXPECT_EQ(scales[0]->GetValue<uint32_t>(SCALE_PROP_INTERPOLATION_MODE), uint32_t(InterpolationMode::Cubic));
        EXPECT_FLOAT_EQ(scales[1]->GetValue<Vector2F>(SCALE_PROP_SCALE).x, 4000.0f / 250);
        const auto blurs = test::GraphEffects(e, "StandardDeviation");
        ASSERT_EQ(blurs.size(), 1u);
        EXPECT_NEAR(blurs[0]->GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 5.2083f, 1e-3f);

        ASSERT_TRUE(impl->ToneMapEffect());
        EXPECT_FLOAT_EQ(test::GetF(*impl->ToneMapEffect(), CD2DEffectLocalToneMap::kRadius), c.toneRadius);
        EXPECT_EQ(impl->ToneMapEffect()->GetValue<int32_t>(CD2DEffectLocalToneMap::kLuminanceMode), 0);
        EXPECT_EQ(impl->ToneMapEffect()->GetValue<uint32_t>(CD2DEffectLocalToneMap::kMultiscaleLevels), c.levels);
        const TransformGraph* g = static_cast<CustomEffect*>(e.get())->Graph();
        if (c.clarityRadius == 0) {
            EXPECT_FALSE(impl->ClarityEffect());
            EXPECT_EQ(g->OutputNode(), static_cast<ITransformNode*>(static_cast<IDrawTransform*>(impl)));
            continue;
        }
        ASSERT_TRUE(impl->ClarityEffect());
        auto& clarity = *impl->ClarityEffect();
        EXPECT_FLOAT_EQ(test::GetF(clarity, CD2DEffectDehazeClarity::kAmount), 0.3f);
        EXPECT_FLOAT_EQ(test::GetF(clarity, CD2DEffectDehazeClarity::kRadius), c.clarityRadius);
        EXPECT_EQ(clarity.GetValue<uint32_t>(CD2DEffectDehazeClarity::kMultiscaleLevels), c.levels);
        EXPECT_EQ(EffectOfNode(g->OutputNode()), impl->ClarityEffect());
    }
}

TEST(Dehaze, SettersAndClarityRectangles) {
    DeviceContext dc(Factory::Create());
    auto dehaze = MakeDehaze(dc, 0, 1, 100, 100);
    auto clarity = CreateRegistered<CD2DEffectDehazeClarity>(dc);
    ASSERT_TRUE(clarity);
    const struct {
        const char* what;
        EffectPtr e;
        uint32_t index;
        float set, stored;
    } cases[] = {
        {"dehaze amount limited", dehaze, 0, 2.0f, 1.0f},
        {"clarity amount stored as given", clarity, 0, 2.0f, 2.0f},
        {"clarity radius at least 1", clarity, 1, 0.25f, 1.0f},
        {"clarity radius not a number", clarity, 1, NAN, 1.0f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(test::SetF(*c.e, c.index, c.set), S_OK) << c.what;
        EXPECT_FLOAT_EQ(test::GetF(*c.e, c.index), c.stored) << c.what;
    }
    ASSERT_EQ(clarity->SetValue(2, 3u), S_OK);
    EXPECT_EQ(clarity->SetValue(2, 0u), E_INVALIDARG);
    EXPECT_EQ(clarity->GetValue<uint32_t>(2), 3u);

    auto* t = NewTransform<CD2DTransformDehazeClarity>(nullptr);
    t->SetRadius(2.5f);
    t->SetDrawInfo(nullptr);  // the block takes the radius when the transform is drawn
    const RectL out{10, 10, 20, 20};
    RectL in[3];
    ASSERT_EQ(t->MapOutputRectToInputRects(&out, in, 3), S_OK);
    EXPECT_EQ(in[0], out);
    EXPECT_EQ(in[2], out);
    EXPECT_EQ(in[1], (RectL{7, 7, 23, 23}));
    EXPECT_EQ(t->MapOutputRectToInputRects(&out, in, 2), E_INVALIDARG);
    t->Release();
}

// A hazy picture: a scene of dark and mid tones seen through a grey veil.
BitmapPtr Hazy() {
    return test::Picture8(48, 32, [](int x, int y) {
        const float scene[3] = {x < 24 ? 0.1f : 0.5f, (y % 8) < 4 ? 0.2f : 0.35f, 0.15f + 0.01f * float(x % 5)};
        std::array<int, 4> p{0, 0, 0, 255};
        for (int c = 0; c < 3; ++c) p[size_t(c)] = int(std::lround((scene[c] * 0.45f + 0.85f * 0.55f) * 255));
        return p;
    });
}

TEST(Dehaze, PixelsAndRebuiltGraph) {
    DeviceContext dc(Factory::Create());
    const BitmapPtr hazy = Hazy();
    auto none = MakeDehaze(dc, 0, 1, 48, 32);
    none->SetInput(0, hazy);
    const Tile same = test::Draw(dc, none, 48, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            const auto a = test::Straight8(hazy, x, y), b = test::Straight(same, int32_t(x), int32_t(y));
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(b[size_t(c)], a[size_t(c)], 1e-5f) << x << "," << y;
        }

    auto strong = MakeDehaze(dc, 0.9f, 1, 48, 32);
    strong->SetInput(0, hazy);
    const Tile out = test::Draw(dc, strong, 48, 32);
    double darkBefore = 0, darkAfter = 0, stepBefore = 0, stepAfter = 0;
    for (int y = 4; y < 28; ++y) {
        darkBefore += test::Straight8(hazy, 10, uint32_t(y))[0];
        darkAfter += test::Straight(out, 10, y)[0];
        stepBefore += test::Straight8(hazy, 30, uint32_t(y))[0] - test::Straight8(hazy, 17, uint32_t(y))[0];
        stepAfter += test::Straight(out, 30, y)[0] - test::Straight(out, 17, y)[0];
    }
    EXPECT_LT(darkAfter, 0.7 * darkBefore) << "the veil is taken off the dark tones";
    EXPECT_GT(stepAfter, 1.3 * stepBefore) << "contrast comes back";

    // The same effect object drawn again after its amount changed gives what a
    // new object with that amount gives.
    ASSERT_EQ(test::SetF(*none, CD2DEffectDehaze::kAmount, 0.9f), S_OK);
    const Tile again = test::Draw(dc, none, 48, 32);
    for (size_t i = 0; i < out.px.size(); ++i) ASSERT_FLOAT_EQ(again.px[i], out.px[i]) << i;
}

}  // namespace
}  // namespace pgpu
