// The local tone map: its graph (working scale, level radii, blurs, border
// and smoothing transforms), its setters, the hybrid-smooth transform's
// rectangles, and what the smoothing does to pixels: flat stays flat, noise
// is smoothed, an edge stays, and the luminance shader leaves colour of
// equal luminance alone.
#include "common/pimage/gpu/d2d_local_tone_map.h"
#include "common/pimage/gpu/effect_kernels.h"
#include "common/pimage/gpu/tests/effect_test_util.h"
#include "platform/gfx/fx/kernel.h"

#include <cmath>

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;

TEST(LocalToneMap, GraphFollowsRadiusAndLevels) {
    const struct {
        float radius;
        uint32_t levels;
        int32_t luminance;
        float scale;
        std::vector<float> deviations;  // of the levels that reach the output
    } cases[] = {
        {250, 4, 1, 0.4f, {4, 10, 25}},         // R = 100: radii 16, 40, 100
        {64, 1, 0, 1.0f, {16}},                 // one level reading the input
        {64, 4, 0, 1.0f, {2.56f, 6.4f, 16}},    // radii 4.096 (left out), 10.24, 25.6, 64
        {120, 2, 1, 100.0f / 120, {25}},        // radii 40 (left out), 100
    };
    for (const auto& c : cases) {
        DeviceContext dc(Factory::Create());
        auto e = CreateRegistered<CD2DEffectLocalToneMap>(dc);
        ASSERT_TRUE(e);
        ASSERT_EQ(test::SetF(*e, 0, c.radius), S_OK);
        ASSERT_EQ(e->SetValue(1, c.luminance), S_OK);
        ASSERT_EQ(e->SetValue(2, c.levels), S_OK);
        e->SetInput(0, test::ColourSweep());
        const auto blurs = test::GraphEffects(e, "StandardDeviation");
        ASSERT_EQ(blurs.size(), c.deviations.size()) << c.radius;
        for (size_t i = 0; i < blurs.size(); ++i)
            EXPECT_NEAR(blurs[i]->GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), c.deviations[i], 1e-4f)
                << c.radius << " level " << i;
        const auto scales = test::GraphEffects(e, "Scale");
        ASSERT_EQ(scales.size(), 2u);
        EXPECT_FLOAT_EQ(scales[0]->GetValue<Vector2F>(SCALE_PROP_SCALE).x, c.scale);
        EXPECT_FLOAT_EQ(scales[1]->GetValue<Vector2F>(SCALE_PROP_SCALE).y, 1 / c.scale);
        const auto& smooth = test::ImplOf<CD2DEffectLocalToneMap>(e)->SmoothTransforms();
        ASSERT_EQ(smooth.size(), c.deviations.size());
        for (size_t i = 0; i < smooth.size(); ++i) {
            EXPECT_NEAR(smooth[i]->GetRadius(), c.deviations[i] * 4, 1e-3f);
            EXPECT_EQ(smooth[i]->GetLuminanceMode(), c.luminance);
        }
        // Drawn twice: the graph is built again, not grown.
        const size_t nodes = static_cast<CustomEffect*>(e.get())->Graph()->NodeCount();
        test::Draw(dc, e, 32, 24);
        test::Draw(dc, e, 32, 24);
        EXPECT_EQ(static_cast<CustomEffect*>(e.get())->Graph()->NodeCount(), nodes);
        ASSERT_EQ(smooth.size(), c.deviations.size());
        const GUID want = c.luminance ? CD2DTransformHybridSmooth::kLuminanceShaderId : CD2DTransformHybridSmooth::kRgbShaderId;
        for (auto* t : smooth) {
            ASSERT_TRUE(t->GetDrawInfo());
            EXPECT_EQ(t->GetDrawInfo()->Shader(), want);
        }
    }
}

TEST(LocalToneMap, SettersAndTransformRectangles) {
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectLocalToneMap>(dc);
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(test::GetF(*e, 0), 64.0f);
    EXPECT_EQ(e->GetValue<uint32_t>(2), 4u);
    EXPECT_EQ(e->GetValue<int32_t>(1), 1);
    ASSERT_EQ(test::SetF(*e, 0, 0.5f), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, 0), 1.0f);
    ASSERT_EQ(test::SetF(*e, 0, NAN), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, 0), 1.0f);
    ASSERT_EQ(e->SetValue(2, 3u), S_OK);
    EXPECT_EQ(e->SetValue(2, 0u), E_INVALIDARG);
    EXPECT_EQ(e->GetValue<uint32_t>(2), 3u);
    const uint16_t shortValue = 2;
    EXPECT_EQ(e->SetValue(2, PropertyType::Unknown, &shortValue, 2), E_INVALIDARG);
    // Only the implementation interface answers.
    void* p = nullptr;
    EXPECT_EQ(static_cast<CustomEffect*>(e.get())->Impl()->QueryInterface(IID_IDrawTransform, &p), E_NOINTERFACE);

    auto* t = NewTransform<CD2DTransformHybridSmooth>(nullptr);
    EXPECT_EQ(t->SetRadius(2.5f), S_OK);
    const RectL out{0, 0, 100, 100};
    RectL in[2];
    ASSERT_EQ(t->MapOutputRectToInputRects(&out, in, 2), S_OK);
    EXPECT_EQ(in[0], out);
    EXPECT_EQ(in[1], (RectL{-3, -3, 103, 103}));
    EXPECT_EQ(t->MapOutputRectToInputRects(&out, in, 1), E_INVALIDARG);
    RectL o{}, opaque{};
    const RectL unequal[2] = {{1, 2, 30, 40}, {-5, -5, 50, 50}};
    ASSERT_EQ(t->MapInputRectsToOutputRect(unequal, nullptr, 2, &o, &opaque), S_OK);
    EXPECT_EQ(o, unequal[0]);
    t->SetRadius(0.2f);
    EXPECT_FLOAT_EQ(t->GetRadius(), 1.0f);
    EXPECT_EQ(t->Release(), 0u);
}

float Lum(const std::array<float, 4>& p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

TEST(LocalToneMap, SmoothsNoiseAndKeepsEdges) {
    // Dark left half, light right half, both with a fixed pattern of noise.
    auto noisy = test::Picture8(64, 32, [](int x, int y) {
        const int base = x < 32 ? 50 : 200, n = ((x * 7 + y * 13) % 9 - 4) * 4;
        return std::array<int, 4>{base + n, base + n, base + n, 255};
    });
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectLocalToneMap>(dc);
    ASSERT_EQ(test::SetF(*e, 0, 12.0f), S_OK);
    ASSERT_EQ(e->SetValue(1, int32_t(0)), S_OK);
    ASSERT_EQ(e->SetValue(2, 2u), S_OK);
    e->SetInput(0, noisy);
    const Tile out = test::Draw(dc, e, 64, 32);
    auto spread = [&](auto&& value, int x0, int x1) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 4; y < 28; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const double v = value(x, y);
                sum += v, sq += v * v;
            }
        return std::sqrt(sq / n - (sum / n) * (sum / n));
    };
    auto in = [&](int x, int y) { return double(Lum(test::Straight8(noisy, uint32_t(x), uint32_t(y)))); };
    auto got = [&](int x, int y) { return double(Lum(test::Straight(out, x, y))); };
    EXPECT_LT(spread(got, 4, 28), 0.5 * spread(in, 4, 28)) << "noise smoothed";
    EXPECT_LT(spread(got, 36, 60), 0.5 * spread(in, 36, 60)) << "noise smoothed";
    // Down the columns beside the edge: each side keeps its level (a Gaussian
    // of the largest level's deviation would give 0.38 and 0.60 there), and
    // the step between the two columns at the edge stays nearly whole.
    auto column = [&](int x) {
        double m = 0;
        for (int y = 4; y < 28; ++y) m += got(x, y);
        return m / 24;
    };
    EXPECT_NEAR(column(30), 50 / 255.0, 0.04) << "dark side of the edge stays dark";
    EXPECT_NEAR(column(33), 200 / 255.0, 0.04) << "light side stays light";
    EXPECT_GT(column(32) - column(31), 0.85 * 150 / 255.0) << "the edge stays sharp";
    // A flat picture stays as it is.
    e->SetInput(0, test::Picture8(20, 20, [](int, int) { return std::array<int, 4>{90, 140, 30, 255}; }));
    const Tile flat = test::Draw(dc, e, 20, 20);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const auto p = test::Straight(flat, x, y);
            ASSERT_NEAR(p[0], 90 / 255.0f, 1e-4f);
            ASSERT_NEAR(p[2], 30 / 255.0f, 1e-4f);
        }
}

TEST(LocalToneMap, LuminanceShaderKeepsColourOfEqualLuminance) {
    // Columns alternating between two colours of (nearly) one luminance.
    auto stripes = test::Picture8(24, 12, [](int x, int) {
        return x % 2 ? std::array<int, 4>{200, 100, 125, 255} : std::array<int, 4>{100, 150, 120, 255};
    });
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectLocalToneMap>(dc);
    ASSERT_EQ(test::SetF(*e, 0, 8.0f), S_OK);
    e->SetInput(0, stripes);
    const Tile out = test::Draw(dc, e, 24, 12);
    for (int32_t x = 4; x < 20; ++x) {
        const auto a = test::Straight8(stripes, uint32_t(x), 6), b = test::Straight(out, x, 6);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[size_t(c)], a[size_t(c)], 0.03f) << x << " " << c;
    }
}

// The smoothing kernel walks four pixels at a time where it can: an output
// drawn whole and the same output drawn pixel by pixel (and where input 1
// falls short of the taps) agree bit for bit, in both modes.
TEST(LocalToneMap, SmoothingIsTheSameForEveryOutputShape) {
    RegisterEffectKernels();
    uint32_t seed = 12345;
    auto next = [&] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    auto fill = [&](Tile& t, const RectL& r) {
        t.Reset(r);
        for (size_t i = 0; i < t.px.size(); i += 4) {
            const float a = i == 36 ? 0.0f : (i % 28 == 0 ? 0.5f : 1.0f);
            for (int c = 0; c < 3; ++c) t.px[i + size_t(c)] = next() * a;
            t.px[i + 3] = a;
        }
    };
    const RectL out{0, 0, 23, 9};
    Tile src, wide, narrow;
    fill(src, out);
    fill(wide, {-8, -8, 31, 17});  // every tap of every pixel inside
    fill(narrow, {-1, 1, 23, 9});  // taps past it are left out
    const HybridSmoothConstants k{6.0f};
    for (const char* name : {"HybridSmooth", "HybridSmoothRGB"})
        for (const Tile* blur : {&wide, &narrow}) {
            const KernelFn fn = FindKernel(name);
            ASSERT_TRUE(fn);
            const Tile* in[2] = {&src, blur};
            auto run = [&](const RectL& r) {
                Tile o;
                o.Reset(r);
                KernelArgs a;
                a.constants = reinterpret_cast<const uint8_t*>(&k);
                a.constantSize = sizeof k;
                a.inputs = in;
                a.inputCount = 2;
                a.out = &o;
                fn(a);
                return o;
            };
            const Tile whole = run(out);
            for (int32_t y = out.top; y < out.bottom; ++y)
                for (int32_t x = out.left; x < out.right; ++x) {
                    const Tile one = run({x, y, x + 1, y + 1});
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(one.px[size_t(c)], whole.At(x, y)[c]) << name << " " << x << "," << y << " " << c;
                }
            EXPECT_EQ(whole.At(9, 0)[3], 0.0f) << "a transparent pixel stays transparent";
        }
}

}  // namespace
}  // namespace pgpu
