// Clarity: the smoothing node and its radius for both edge-processing
// modes, the constant block, the switch between renders, and pixels against
// the clarity colour rule applied to the smoothing the graph made.
#include "common/pimage/gpu/d2d_clarity.h"
#include "common/pimage/gpu/tests/effect_test_util.h"

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;

EffectPtr MakeClarity(DeviceContext& dc, float clarity, int32_t enhanced, float radius, float w, float h) {
    auto e = CreateRegistered<CD2DEffectClarity>(dc);
    EXPECT_TRUE(e);
    if (!e) return nullptr;
    EXPECT_EQ(test::SetF(*e, CD2DEffectClarity::kClarity, clarity), S_OK);
    EXPECT_EQ(e->SetValue(CD2DEffectClarity::kEnhancedEdgeProcessing, enhanced), S_OK);
    EXPECT_EQ(test::SetF(*e, CD2DEffectClarity::kRadius, radius), S_OK);
    EXPECT_EQ(test::SetV2(*e, CD2DEffectClarity::kImageSize, w, h), S_OK);
    e->SetInput(0, test::ColourSweep());
    return e;
}

TEST(Clarity, SmoothingFollowsModeAndImageSize) {
    DeviceContext dc(Factory::Create());
    const struct {
        float clarity;
        int32_t enhanced;
        float blurDeviation;  // 0: the tone map smooths
        float toneRadius;
        uint32_t levels;
        float firstConstant;
    } cases[] = {
        {0.3f, 0, 50, 0, 0, 0.3f},      // 5000 x 0.02 x 0.5
        {0.3f, 1, 0, 100, 4, 0.375f},   // the tone map gets the diagonal times Radius
        {0.0f, 1, 0, 100, 1, 0.0f},
        {0.8f, 1, 0, 100, 4, 1.0f},
        {-0.4f, 1, 0, 100, 1, -0.5f},
    };
    for (const auto& c : cases) {
        auto e = MakeClarity(dc, c.clarity, c.enhanced, 0.02f, 3000, 4000);
        const auto blurs = test::GraphEffects(e, "StandardDeviation");
        const auto tones = test::GraphEffects(e, "Radius");
        if (c.blurDeviation > 0) {
            ASSERT_EQ(blurs.size(), 1u);
            ASSERT_TRUE(tones.empty());
            EXPECT_FLOAT_EQ(blurs[0]->GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), c.blurDeviation);
        } else {
            ASSERT_TRUE(blurs.empty());
            ASSERT_EQ(tones.size(), 1u);
            EXPECT_FLOAT_EQ(test::GetF(*tones[0], CD2DEffectLocalToneMap::kRadius), c.toneRadius);
            EXPECT_EQ(tones[0]->GetValue<uint32_t>(CD2DEffectLocalToneMap::kMultiscaleLevels), c.levels);
            EXPECT_EQ(tones[0]->GetValue<int32_t>(CD2DEffectLocalToneMap::kLuminanceMode), 0);
        }
        const ClarityConstants k = test::ImplOf<CD2DEffectClarity>(e)->ShaderConstants();
        EXPECT_FLOAT_EQ(k.clarity, c.firstConstant);
        EXPECT_FLOAT_EQ(k.tonalWidthSquared, 0.25f);  // the default width 0.5
    }
    // The switch changes the smoothing at the next render of the same object.
    auto e = MakeClarity(dc, 0.3f, 1, 0.02f, 3000, 4000);
    ASSERT_EQ(test::GraphEffects(e, "Radius").size(), 1u);
    ASSERT_EQ(e->SetValue(CD2DEffectClarity::kEnhancedEdgeProcessing, int32_t(0)), S_OK);
    EXPECT_EQ(test::GraphEffects(e, "StandardDeviation").size(), 1u);
    EXPECT_TRUE(test::GraphEffects(e, "Radius").empty());
    const float size = 3;
    EXPECT_EQ(e->SetValue(CD2DEffectClarity::kImageSize, PropertyType::Unknown, &size, 4), E_INVALIDARG);
    ASSERT_EQ(test::SetF(*e, CD2DEffectClarity::kClarity, -3.0f), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, CD2DEffectClarity::kClarity), -1.0f);
}

TEST(Clarity, PixelsFollowTheColourRule) {
    const auto sweep = test::ColourSweep();
    const struct {
        float clarity, orton, soft, width;
    } cases[] = {{0.7f, 0, 0, 0.5f}, {-0.5f, 0, 0, 0.2f}, {0, 0.6f, 0, 0.5f}, {0, 0, 0.8f, 0.5f}, {0.4f, 0.3f, 0.5f, 1}};
    for (const auto& c : cases) {
        DeviceContext dc(Factory::Create());
        // Without enhanced edge processing the smoothing is a Gaussian blur
        // of half the diagonal (40) times Radius: deviation 2.
        auto e = MakeClarity(dc, c.clarity, 0, 0.1f, 32, 24);
        ASSERT_EQ(test::SetF(*e, CD2DEffectClarity::kOrton, c.orton), S_OK);
        ASSERT_EQ(test::SetF(*e, CD2DEffectClarity::kSoftLight, c.soft), S_OK);
        ASSERT_EQ(test::SetF(*e, CD2DEffectClarity::kTonalWidth, c.width), S_OK);
        const Tile out = test::Draw(dc, e, 32, 24);
        auto blur = gfx::test::Make(CLSID_GaussianBlur, sweep);
        blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.0f);
        blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
        const Tile smooth = test::Draw(dc, blur, 32, 24);
        const ClarityConstants k{c.clarity, c.orton, c.soft, c.width * c.width};
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                auto in = test::Straight8(sweep, uint32_t(x), uint32_t(y));
                if (in[3] == 0) continue;
                auto b = test::Straight(smooth, x, y);
                ClarityColour(in.data(), b.data(), k);
                const auto got = test::Straight(out, x, y);
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(got[size_t(i)], std::clamp(in[size_t(i)], 0.0f, 1.0f), 1e-4f)
                        << c.clarity << "/" << c.orton << "/" << c.soft << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace pgpu
