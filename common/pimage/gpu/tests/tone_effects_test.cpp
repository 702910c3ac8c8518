// White balance, split tone and low light: the properties as stored, the pixels against the processor arithmetic
// (white balance: the white-balance filter's integer rule), the curve
// texture, the fused route and a missing shader file.
#include "common/pimage/color/color_temperature.h"
#include "common/pimage/gpu/d2d_tone_effects.h"
#include "common/pimage/gpu/tests/effect_test_util.h"
#include "platform/system/eventlog.h"

#include <cmath>

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;
using test::GetF;
using test::SetF;

// The white-balance filter's rule on 8-bit channels at full strength.
std::array<float, 3> FilterWhiteBalance(const std::array<float, 4>& in, const float gains[3]) {
    const int r = int(std::lround(in[0] * 255)), g = int(std::lround(in[1] * 255)), b = int(std::lround(in[2] * 255));
    const int y = (117 * b + 601 * g + 306 * r + 512) >> 10;
    const float y2 = float(y) * float(y), y4 = y2 * y2;
    const float w = 1.0f - y4 * y4 * 5.59343472240964e-20f;
    const int c[3] = {r, g, b};
    std::array<float, 3> out;
    for (int i = 0; i < 3; ++i) out[size_t(i)] = std::clamp(std::trunc(c[i] + (c[i] / gains[i] - c[i]) * w), 0.0f, 255.0f) / 255;
    return out;
}

TEST(ToneEffects, WhiteBalanceFollowsTheFilterRule) {
    DeviceContext dc(Factory::Create());
    const auto sweep = test::ColourSweep();
    const struct {
        float temperature, tint;
    } cases[] = {{0, 0}, {0.6f, 0}, {-0.8f, 0.3f}, {0.2f, -0.9f}, {2.0f, 0}};
    for (const auto& c : cases) {
        auto e = CreateRegistered<CD2DEffectWhiteBalance>(dc);
        ASSERT_TRUE(e);
        ASSERT_EQ(SetF(*e, 0, c.temperature), S_OK);
        ASSERT_EQ(SetF(*e, 1, c.tint), S_OK);
        e->SetInput(0, sweep);
        const Tile out = test::Draw(dc, e, 32, 24);
        const float t = std::clamp(c.temperature, -1.0f, 1.0f);
        float g[3];
        ComputeWhiteBalanceGains(t, c.tint, &g[0], &g[1], &g[2]);
        const WhiteBalanceConstants& sent = test::ImplOf<CD2DEffectWhiteBalance>(e)->Gains();
        EXPECT_EQ((std::array<float, 3>{sent.red, sent.green, sent.blue}), (std::array<float, 3>{g[0], g[1], g[2]}));
        for (uint32_t y = 0; y < 24; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const auto in = test::Straight8(sweep, x, y);
                const auto got = test::Straight(out, int32_t(x), int32_t(y));
                EXPECT_NEAR(got[3], in[3], 1e-6f);
                // The filter's rule reads whole 8-bit levels: opaque pixels.
                if (in[3] < 1) continue;
                const auto want = FilterWhiteBalance(in, g);
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(got[size_t(i)], want[size_t(i)], 1.0f / 255 + 1e-5f) << t << "/" << c.tint << " at " << x << "," << y;
            }
    }
}

TEST(ToneEffects, PropertiesAsStored) {
    DeviceContext dc(Factory::Create());
    auto wb = CreateRegistered<CD2DEffectWhiteBalance>(dc);
    auto split = CreateRegistered<CD2DEffectSplitTone>(dc);
    auto low = CreateRegistered<CD2DEffectLowLight>(dc);
    ASSERT_TRUE(wb && split && low);
    const struct {
        const char* what;
        EffectPtr effect;
        uint32_t index;
        float set, stored;
    } cases[] = {
        {"temperature above range", wb, 0, 2.0f, 1.0f},
        {"temperature below range", wb, 0, -5.0f, -1.0f},
        {"tint not a number", wb, 1, NAN, -1.0f},
        {"balance kept outside any range", split, 4, -100.0f, -100.0f},
        {"hue kept", split, 0, 7.5f, 7.5f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetF(*c.effect, c.index, c.set), S_OK) << c.what;
        EXPECT_FLOAT_EQ(GetF(*c.effect, c.index), c.stored) << c.what;
    }
    EXPECT_FLOAT_EQ(GetF(*wb, 1), -1.0f);
    const double wide = 1;
    EXPECT_EQ(wb->SetValue(0, PropertyType::Unknown, &wide, 8), E_INVALIDARG);

    // The scotopic white is exactly 12 bytes; the curve up to 1,024, read
    // back as far as the buffer goes.
    float white[3];
    ASSERT_EQ(low->GetValue(0, PropertyType::Unknown, white, 12), S_OK);
    EXPECT_FLOAT_EQ(white[0], 0.96422f);
    EXPECT_FLOAT_EQ(white[2], 0.82521f * 1.953125f);
    EXPECT_EQ(low->SetValue(0, PropertyType::Unknown, white, 8), E_INVALIDARG);
    std::vector<float> curve(257, 0.25f);
    EXPECT_EQ(low->SetValue(1, PropertyType::Unknown, curve.data(), 1028), E_INVALIDARG);
    ASSERT_EQ(low->SetValue(1, PropertyType::Unknown, curve.data(), 8), S_OK);
    const auto* reg = dc.GetFactory()->FindRegistration(CD2DEffectLowLight::kClsid);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->inputs, (std::vector<std::string>{"Source", "LowLightLUT"}));
    float part[3] = {-1, -1, -1};
    UINT32 actual = 0;
    EXPECT_EQ(reg->bindings[1].getFunction(static_cast<CustomEffect*>(low.get())->Impl(),
                                           reinterpret_cast<BYTE*>(part), 12, &actual),
              S_OK);
    EXPECT_EQ(actual, 1024u);
    EXPECT_EQ((std::array<float, 3>{part[0], part[1], part[2]}), (std::array<float, 3>{0.25f, 0.25f, 0}));
}

TEST(ToneEffects, SplitTonePixels) {
    DeviceContext dc(Factory::Create());
    // Hue in turns, saturation 0..1, the balance as its setting.
    const struct {
        const char* what;
        float shadowsHue, shadowsSat, highlightsHue, highlightsSat, balance;
        std::array<int, 3> in;
        std::array<float, 3> out;
    } cases[] = {
        // Black is all shadow: + (red - grey) x 1.
        {"shadows to red", 0, 1, 240.0f / 360, 0.5f, 0, {0, 0, 0}, {0.5f, 0, 0}},
        // White is all highlight: -/+ 0.5 x 0.5 toward blue.
        {"highlights to blue", 0, 1, 240.0f / 360, 0.5f, 0, {255, 255, 255}, {0.75f, 0.75f, 1}},
        // Balance 100 puts the pivot at black: luminance 0.4 is 0.4 highlight.
        {"balance", 0, 0, 120.0f / 360, 1, 100, {102, 102, 102}, {0.2f, 0.6f, 0.2f}},
        // 128 is just above the pivot 0.5: 1/255 of the way to cyan.
        {"just above the pivot", 0, 1, 0.5f, 1, 0, {128, 128, 128}, {0.5f, 129.0f / 255, 129.0f / 255}},
    };
    for (const auto& c : cases) {
        auto e = CreateRegistered<CD2DEffectSplitTone>(dc);
        ASSERT_TRUE(e);
        const float v[5] = {c.shadowsHue, c.shadowsSat, c.highlightsHue, c.highlightsSat, c.balance};
        for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(SetF(*e, i, v[i]), S_OK);
        e->SetInput(0, test::Picture8(1, 1, [&](int, int) { return std::array<int, 4>{c.in[0], c.in[1], c.in[2], 255}; }));
        const auto got = test::Straight(test::Draw(dc, e, 1, 1), 0, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], c.out[size_t(i)], 1.0f / 255) << c.what << " " << i;
    }
}

TEST(ToneEffects, LowLightCurveTextureAndPixels) {
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectLowLight>(dc);
    ASSERT_TRUE(e);
    std::vector<float> ramp(256), inverse(256);
    for (int j = 0; j < 256; ++j) ramp[size_t(j)] = float(j) / 255, inverse[size_t(j)] = 1 - float(j) / 255;
    ASSERT_EQ(e->SetValue(1, PropertyType::Unknown, ramp.data(), 1024), S_OK);
    // Nothing is connected to the declared second input: it draws all the same.
    e->SetInput(0, test::ColourSweep());
    const Tile a = test::Draw(dc, e, 32, 24);
    const ResourceTexture* tex = test::ImplOf<CD2DEffectLowLight>(e)->CurveTexture();
    ASSERT_TRUE(tex);
    ASSERT_EQ(tex->Width(), 256u);
    for (uint32_t j = 0; j < 256; ++j) ASSERT_EQ(tex->Texel(j, 0)[0], ramp[j]) << j;

    // The rods see no colour: every output has the scotopic white's hue,
    // the linear channels in the proportions of that white's sRGB colour
    // (0.784 : 1.009 : 1.553 for the default white).
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    int seen = 0;
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 1; x < 32; ++x) {
            const auto p = test::Straight(a, x, y);
            if (p[2] >= 0.95f || p[2] < 0.2f) continue;  // clipped, or too dark for a ratio
            ++seen;
            EXPECT_NEAR(linear(p[0]) / linear(p[2]), 0.7838f / 1.5533f, 0.02f) << x << "," << y;
            EXPECT_NEAR(linear(p[1]) / linear(p[2]), 1.0085f / 1.5533f, 0.02f) << x << "," << y;
        }
    EXPECT_GT(seen, 100);
    // The curve is applied last: the inverted curve gives 1 - (the ramp's
    // result) at every level.
    ASSERT_EQ(e->SetValue(1, PropertyType::Unknown, inverse.data(), 1024), S_OK);
    const Tile b = test::Draw(dc, e, 32, 24);
    for (int32_t x = 1; x < 32; ++x) {
        const auto pa = test::Straight(a, x, 3), pb = test::Straight(b, x, 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(pb[size_t(i)], 1 - pa[size_t(i)], 1e-5f) << x;
    }
}

TEST(ToneEffects, JoinTheFusedRunAndFailWithoutTheirShader) {
    {
        DeviceContext dc(Factory::Create());
        for (EffectPtr e : {CreateRegistered<CD2DEffectWhiteBalance>(dc), CreateRegistered<CD2DEffectSplitTone>(dc),
                            CreateRegistered<CD2DEffectLowLight>(dc)}) {
            ASSERT_TRUE(e);
            e->SetInput(0, test::ColourSweep());
            NextDrawGeneration();
            EXPECT_TRUE(e->PerPixelInput());
        }
    }
    test::ShaderFolderOverride missing("/nonexistent/D2DCustomEffects");
    DeviceContext dc(Factory::Create());
    sys::ScopedDebugCapture capture;
    HRESULT hr = S_OK;
    EXPECT_FALSE(CreateRegistered<CD2DEffectWhiteBalance>(dc, &hr));
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_NE(capture.Text().find("CD2DEffectWhiteBalance::Initialize"), std::string::npos);
    for (EffectPtr e : {CreateRegistered<CD2DEffectSplitTone>(dc, &hr), CreateRegistered<CD2DEffectLowLight>(dc, &hr)}) {
        ASSERT_TRUE(e) << "created without its shader";
        e->SetInput(0, test::ColourSweep());
        HRESULT drawn = S_OK;
        test::Draw(dc, e, 4, 4, &drawn);
        EXPECT_TRUE(FAILED(drawn));
    }
}

}  // namespace
}  // namespace pgpu
