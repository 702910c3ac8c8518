// Advanced colour and local contrast: the band curves and their texture,
// the setters, pixels of advanced colour against the advanced colour
// processor's table mode given the same curves, and the local contrast's
// lighting texture, graph and pixels.
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/gpu/d2d_advanced_color.h"
#include "common/pimage/gpu/tests/effect_test_util.h"

#include <cmath>

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;

enum : uint32_t { kVibrance = 0, kHue0 = 1, kSaturation0 = 9, kLightness0 = 17 };

TEST(AdvancedColor, GaussianBumpCurve) {
    double out[256];
    FillGaussianBumpCurve(100, 10, -4, 20, out);
    EXPECT_DOUBLE_EQ(out[100], 6.0);
    EXPECT_NEAR(out[120], 10 - 4 * std::exp(-0.5), 1e-12);
    EXPECT_NEAR(out[0], 10.0, 1e-4);
}

TEST(AdvancedColor, BandCurvesAndTexture) {
    DeviceContext dc(Factory::Create());
    const struct {
        const char* what;
        uint32_t index;
        float value;
        int dipAt;      // where the changed curve moves most (-1: nothing moves)
        float moveBy;   // by how much there (negative: down)
    } cases[] = {
        {"all bands 0", kHue0, 0, -1, 0},
        // 256 x 0.3098 = 79.3: the hue curve dips by 8/9.
        {"hue band 3", kHue0 + 3, 1, 79, -8.0f / 9},
        // Band 0 at 0 and its closing bump at 255: the saturation curve rises.
        {"saturation band 0", kSaturation0, -1, 0, 8.0f / 9},
    };
    for (const auto& c : cases) {
        auto e = CreateRegistered<CD2DEffectAdvancedColor>(dc);
        ASSERT_TRUE(e);
        ASSERT_EQ(test::SetF(*e, c.index, c.value), S_OK);
        e->SetInput(0, test::ColourSweep());
        test::Draw(dc, e, 32, 24);
        auto* impl = test::ImplOf<CD2DEffectAdvancedColor>(e);
        const float* changed = c.index >= kSaturation0 && c.index < kLightness0 ? impl->SaturationCurve() : impl->HueCurve();
        const float* still = impl->LightnessCurve();
        for (int k = 0; k < 256; ++k) ASSERT_FLOAT_EQ(still[k], 128.0f) << c.what << " " << k;
        if (c.dipAt < 0) {
            for (int k = 0; k < 256; ++k) ASSERT_FLOAT_EQ(changed[k], 128.0f) << c.what;
        } else {
            EXPECT_NEAR(changed[c.dipAt] - 128.0f, c.moveBy, 1e-4f) << c.what;
            for (int k = 0; k < 256; ++k)
                ASSERT_LE(std::fabs(changed[k] - 128.0f), std::fabs(c.moveBy) + 1e-4f) << c.what << " " << k;
        }
        if (c.index == kSaturation0) {
            EXPECT_NEAR(changed[255] - 128.0f, c.moveBy, 1e-4f);
        }
        // Texels are 1 - curve / 256: row 0 hue, row 1 lightness, row 2 saturation.
        const ResourceTexture* t = impl->CurveTexture();
        ASSERT_TRUE(t);
        ASSERT_EQ(t->Height(), 3u);
        for (uint32_t k = 0; k < 256; ++k) {
            ASSERT_FLOAT_EQ(t->Texel(k, 0)[0], 1 - impl->HueCurve()[k] / 256) << k;
            ASSERT_FLOAT_EQ(t->Texel(k, 1)[0], 0.5f) << k;
            ASSERT_FLOAT_EQ(t->Texel(k, 2)[0], 1 - impl->SaturationCurve()[k] / 256) << k;
        }
    }
    auto e = CreateRegistered<CD2DEffectAdvancedColor>(dc);
    ASSERT_EQ(test::SetF(*e, kVibrance, 1.5f), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, kVibrance), 1.0f);
    ASSERT_EQ(test::SetF(*e, kLightness0 + 7, 250.0f), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, kLightness0 + 7), 250.0f);
    EXPECT_EQ(dc.GetFactory()->FindRegistration(CD2DEffectAdvancedColor::kClsid)->properties[9].name, "Saturation_0");
}

// The processor's table mode with the curves the effect's texture carries,
// in its units (hue 0.3 x, saturation as it is, lightness 0.5 x), rounded.
CAdvancedColorProcessorParams TableModeParams(const CD2DEffectAdvancedColor& e) {
    CAdvancedColorProcessorParams p;
    p.Mode = 0;
    p.CurveValuesHue.resize(256);
    p.CurveValuesSaturation.resize(256);
    p.CurveValuesBrightness.resize(256);
    for (int k = 0; k < 256; ++k) {
        auto units = [&](const float* curve) { return (128.0f - curve[k]) * 1.125f; };
        p.CurveValuesHue[size_t(k)] = int(std::lround(0.3f * units(e.HueCurve())));
        p.CurveValuesSaturation[size_t(k)] = int(std::lround(units(e.SaturationCurve())));
        p.CurveValuesBrightness[size_t(k)] = int(std::lround(0.5f * units(e.LightnessCurve())));
    }
    return p;
}

TEST(AdvancedColor, PixelsFollowTheProcessorTableMode) {
    const auto sweep = test::ColourSweep();
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, float>> set;
    } cases[] = {
        {"no change", {}},
        {"more saturated reds and greens", {{kSaturation0, 60}, {kSaturation0 + 3, 40}}},
        {"less saturated blues", {{kSaturation0 + 5, -70}}},
        {"hue turned in the yellows", {{kHue0 + 2, 80}, {kHue0 + 1, -50}}},
        {"lighter cyans, darker oranges", {{kLightness0 + 4, 90}, {kLightness0 + 1, -60}}},
    };
    for (const auto& c : cases) {
        DeviceContext dc(Factory::Create());
        auto e = CreateRegistered<CD2DEffectAdvancedColor>(dc);
        for (const auto& [index, value] : c.set) ASSERT_EQ(test::SetF(*e, index, value), S_OK);
        e->SetInput(0, sweep);
        const Tile out = test::Draw(dc, e, 32, 24);
        CAdvancedColorProcessor processor;
        ASSERT_EQ(processor.Prepare(TableModeParams(*test::ImplOf<CD2DEffectAdvancedColor>(e)), false, 0, false), 1);
        int worst = 0;
        for (uint32_t y = 0; y < 23; ++y)  // the opaque rows
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t* p = sweep->Data() + y * sweep->Stride() + x * 4;
                if (p[3] != 255) continue;
                int r = p[2], g = p[1], b = p[0];
                processor.ProcessPixelHsl(r, g, b, 0, 0, {}, {}, {});
                const auto got = test::Straight(out, int32_t(x), int32_t(y));
                const int want[3] = {r, g, b};
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(int(std::lround(got[size_t(i)] * 255)) - want[i]));
            }
        // The processor takes its curves in whole units and rounds to whole
        // levels step by step: within 3 levels.
        EXPECT_LE(worst, 3) << c.what;
    }
}

TEST(AdvancedColor, JoinsTheFusedRun) {
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectAdvancedColor>(dc);
    e->SetInput(0, test::ColourSweep());
    NextDrawGeneration();
    EXPECT_TRUE(e->PerPixelInput());
}

TEST(LocalContrast, LightingTexture) {
    const struct {
        float u, v, bright, dark, value;
    } cases[] = {
        {0.3f, 0.7f, 0, 0, 0.3f},  // no brightening, no darkening: u itself
        {0.5f, 0, 1, 0, 1.0f},     // 0.5 + 4 x 0.25 = 1.5, limited
        {0.5f, 1, 0, 1, 0.0f},     // 0.5 + 3 x (0.25 - 0.5) = -0.25, limited
        {0.5f, 0.25f, 0.5f, 0, 0.5f + 0.5f * 0.5f * 4 * 0.25f},
        {0.0f, 0.0f, 1, 1, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(CD2DEffectLCE::Lighting(c.u, c.v, c.bright, c.dark), c.value);

    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectLCE>(dc);
    ASSERT_TRUE(e);
    ASSERT_EQ(test::SetF(*e, CD2DEffectLCE::kBrightening, 1), S_OK);
    ASSERT_EQ(test::SetV2(*e, CD2DEffectLCE::kImageSize, 3000, 4000), S_OK);
    e->SetInput(0, test::ColourSweep());
    test::Draw(dc, e, 32, 24);
    auto* impl = test::ImplOf<CD2DEffectLCE>(e);
    const ResourceTexture* t = impl->LightingTexture();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Width(), 256u);
    ASSERT_EQ(t->Height(), 16u);
    for (uint32_t row : {0u, 7u, 15u})
        for (uint32_t col : {0u, 100u, 255u})
            EXPECT_FLOAT_EQ(t->Texel(col, row)[0], CD2DEffectLCE::Lighting(col / 255.0f, row / 15.0f, 1, 0));
    // The tone map of a 3000 x 4000 image gets the radius 250, its other
    // properties their defaults.
    ASSERT_TRUE(impl->ToneMapEffect());
    EXPECT_FLOAT_EQ(test::GetF(*impl->ToneMapEffect(), CD2DEffectLocalToneMap::kRadius), 250.0f);
    EXPECT_EQ(impl->ToneMapEffect()->GetValue<int32_t>(CD2DEffectLocalToneMap::kLuminanceMode), 1);
    EXPECT_EQ(impl->ToneMapEffect()->GetValue<uint32_t>(CD2DEffectLocalToneMap::kMultiscaleLevels), 4u);

    ASSERT_EQ(test::SetF(*e, CD2DEffectLCE::kEqualizer0 + 4, 1.4f), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, CD2DEffectLCE::kEqualizer0 + 4), 1.0f);
}

TEST(LocalContrast, Pixels) {
    // A dark ramp on the left, a light one on the right.
    auto picture = test::Picture8(48, 16, [](int x, int) {
        const int v = x < 24 ? 20 + x * 2 : 170 + (x - 24) * 2;
        return std::array<int, 4>{v, v, v + 10, 255};
    });
    auto draw = [&](float bright, float dark, float eq) {
        DeviceContext dc(Factory::Create());
        auto e = CreateRegistered<CD2DEffectLCE>(dc);
        test::SetF(*e, CD2DEffectLCE::kBrightening, bright);
        test::SetF(*e, CD2DEffectLCE::kDarkening, dark);
        test::SetF(*e, CD2DEffectLCE::kEqualizer0 + 2, eq);
        test::SetV2(*e, CD2DEffectLCE::kImageSize, 48, 16);
        e->SetInput(0, picture);
        return test::Draw(dc, e, 48, 16);
    };
    const Tile none = draw(0, 0, 0), brighter = draw(1, 0, 0), darker = draw(0, 1, 0), eq = draw(0, 0, 0.7f);
    for (int32_t x = 0; x < 48; x += 5) {
        const auto in = test::Straight8(picture, uint32_t(x), 8);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(test::Straight(none, x, 8)[size_t(i)], in[size_t(i)], 1e-5f) << x;
        EXPECT_EQ(test::Straight(eq, x, 8), test::Straight(none, x, 8)) << "the equaliser changes nothing";
    }
    // Brightening lifts the dark side most, darkening lowers the light side.
    EXPECT_GT(test::Straight(brighter, 10, 8)[0] - test::Straight(none, 10, 8)[0], 0.05f);
    EXPECT_GT(test::Straight(none, 40, 8)[0] - test::Straight(darker, 40, 8)[0], 0.05f);
    EXPECT_LT(std::fabs(test::Straight(darker, 10, 8)[0] - test::Straight(none, 10, 8)[0]), 0.05f);
}

}  // namespace
}  // namespace pgpu
