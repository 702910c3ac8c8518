// Denoise: the filter the quality level picks, the strengths and constant
// blocks of the filters on each pyramid level, the pyramid's scale factors,
// the setters, the filters' rectangles, the low-spec switch, and pixels: no
// strength gives the picture back, strength takes noise out and keeps an
// edge.
#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/row_kernel.h"
#include "common/pimage/gpu/tests/effect_test_util.h"
#include "platform/system/registry.h"
#include "platform/system/testing/temp_dir.h"

#include <cmath>
#include <cstring>

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;

// The filter transforms of the effect's graph, in the order they were added
// (quarter, half, full level).
// (The graph is built again for every draw: the transforms last until then.)
template <class T>
std::vector<T*> Filters(const EffectPtr& e) {
    auto* c = static_cast<CustomEffect*>(e.get());
    c->Bounds();
    std::vector<T*> out;
    for (size_t i = 0; i < c->Graph()->NodeCount(); ++i) {
        void* p = nullptr;
        ITransformNode* n = c->Graph()->NodeAt(i);
        if (EffectOfNode(n) || FAILED(n->QueryInterface(IID_IDrawTransform, &p))) continue;
        n->Release();
        if (auto* t = dynamic_cast<T*>(static_cast<IDrawTransform*>(p))) out.push_back(t);
    }
    return out;
}

EffectPtr MakeDenoise(DeviceContext& dc, float luma, float colour, float scale, uint32_t quality, float w, float h) {
    auto e = CreateRegistered<CD2DEffectDenoise>(dc);
    EXPECT_TRUE(e);
    if (!e) return nullptr;
    EXPECT_EQ(test::SetF(*e, CD2DEffectDenoise::kLumaAmount, luma), S_OK);
    EXPECT_EQ(test::SetF(*e, CD2DEffectDenoise::kColorAmount, colour), S_OK);
    EXPECT_EQ(test::SetF(*e, CD2DEffectDenoise::kScale, scale), S_OK);
    EXPECT_EQ(e->SetValue(CD2DEffectDenoise::kQualityLevel, quality), S_OK);
    EXPECT_EQ(test::SetV2(*e, CD2DEffectDenoise::kImageSize, w, h), S_OK);
    e->SetInput(0, test::ColourSweep());
    return e;
}

TEST(Denoise, QualityPicksTheFilterAndScaleSetsTheStrengths) {
    DeviceContext dc(Factory::Create());
    const float nlm = std::pow(0.25f, 0.6f);  // about 0.435
    const struct {
        uint32_t quality;
        bool nonLocal;
        float k;
    } cases[] = {{1, true, nlm}, {0, false, 0.5f}, {2, false, 0.5f}, {7, false, 0.5f}};
    for (const auto& c : cases) {
        auto e = MakeDenoise(dc, 1.0f, 0.5f, 0.25f, c.quality, 32, 24);
        NextDrawGeneration();
        const auto nl = Filters<CD2DTransformDenoiseNLM>(e);
        const auto swa = Filters<CD2DTransformDenoiseSWA>(e);
        ASSERT_EQ(nl.size(), c.nonLocal ? 3u : 0u) << c.quality;
        ASSERT_EQ(swa.size(), c.nonLocal ? 0u : 3u) << c.quality;
        // Quarter, half and full level: luma at a quarter, a half and whole;
        // colour the same on every level.
        const float lumaShare[3] = {0.25f, 0.5f, 1.0f};
        for (int i = 0; i < 3; ++i) {
            const float l = c.nonLocal ? nl[size_t(i)]->LumaStrength() : swa[size_t(i)]->LumaStrength();
            const float col = c.nonLocal ? nl[size_t(i)]->ColorStrength() : swa[size_t(i)]->ColorStrength();
            EXPECT_NEAR(l, c.k * lumaShare[i], 1e-6f) << c.quality << " level " << i;
            EXPECT_NEAR(col, c.k * 0.5f, 1e-6f) << c.quality << " level " << i;
        }
    }
}

TEST(Denoise, ConstantBlocksAtNoStrength) {
    DeviceContext dc(Factory::Create());
    for (uint32_t quality : {1u, 0u}) {
        auto e = MakeDenoise(dc, 1.0f, 1.0f, 0.0f, quality, 32, 24);
        test::Draw(dc, e, 32, 24);  // the blocks are written when the filters are drawn
        if (quality == 1) {
            for (auto* t : Filters<CD2DTransformDenoiseNLM>(e)) {
                const auto& k = t->ConstantBlock();
                EXPECT_FLOAT_EQ(k.factorA, 1.0f);
                EXPECT_FLOAT_EQ(k.factorB, 1.0f);
                EXPECT_NEAR(k.lumaWeight, 5e8f, 5e8f * 1e-5f);
                EXPECT_NEAR(k.colorWeight, 5e8f, 5e8f * 1e-5f);
            }
        } else {
            for (auto* t : Filters<CD2DTransformDenoiseSWA>(e)) {
                const auto& k = t->ConstantBlock();
                EXPECT_FLOAT_EQ(k.radius, 4.0f);
                EXPECT_NEAR(k.lumaSpread, 0.1f * 1e-12f, 1e-18f);
                EXPECT_NEAR(k.colorSpread, 0.03f * 1e-12f, 1e-18f);
                EXPECT_FLOAT_EQ(k.spatial, 0.5f);
            }
        }
    }
}

TEST(Denoise, PyramidScalesSettersAndRectangles) {
    DeviceContext dc(Factory::Create());
    auto e = MakeDenoise(dc, 0.5f, 0.5f, 1.0f, 1, 1001, 667);
    float sizes[3][2];
    CD2DEffectDenoise::LevelSizes(1001, 667, sizes);
    EXPECT_EQ(sizes[1][0], 501);
    EXPECT_EQ(sizes[1][1], 334);
    EXPECT_EQ(sizes[2][0], 251);
    EXPECT_EQ(sizes[2][1], 167);
    const auto scales = test::GraphEffects(e, "Scale");
    ASSERT_EQ(scales.size(), 6u);
    const Vector2F down01 = scales[0]->GetValue<Vector2F>(SCALE_PROP_SCALE);
    EXPECT_FLOAT_EQ(down01.x, 501.0f / 1001);
    EXPECT_FLOAT_EQ(down01.y, 334.0f / 667);
    const Vector2F up21 = scales[3]->GetValue<Vector2F>(SCALE_PROP_SCALE);
    EXPECT_FLOAT_EQ(up21.x, 501.0f / 251);
    EXPECT_EQ(scales[0]->GetValue<uint32_t>(SCALE_PROP_BORDER_MODE), uint32_t(BorderMode::Hard));
    EXPECT_EQ(test::GraphEffects(e, "Coefficients").size(), 4u);

    ASSERT_EQ(test::SetF(*e, 0, 1.5f), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, 0), 1.0f);
    ASSERT_EQ(test::SetF(*e, 0, NAN), S_OK);
    EXPECT_FLOAT_EQ(test::GetF(*e, 0), 0.0f);
    EXPECT_EQ(e->SetValue(CD2DEffectDenoise::kImageSize, PropertyType::Unknown, &sizes[0][0], 4), E_INVALIDARG);

    const RectL out{10, 10, 20, 20};
    RectL in{};
    auto* nl = NewTransform<CD2DTransformDenoiseNLM>(nullptr);
    auto* swa = NewTransform<CD2DTransformDenoiseSWA>(nullptr);
    ASSERT_EQ(nl->MapOutputRectToInputRects(&out, &in, 1), S_OK);
    EXPECT_EQ(in, (RectL{7, 7, 23, 23}));
    ASSERT_EQ(swa->MapOutputRectToInputRects(&out, &in, 1), S_OK);
    EXPECT_EQ(in, (RectL{6, 6, 24, 24}));
    EXPECT_EQ(nl->MapOutputRectToInputRects(&out, &in, 2), E_INVALIDARG);
    nl->Release();
    swa->Release();
}

TEST(Denoise, LowSpecSwitchSetsTheDefaultQuality) {
    sys::testing::TempDir home("denoise");
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()}};
    const struct {
        const char* what;
        bool write;
        sys::DWORD value;
        uint32_t quality;
    } cases[] = {{"no value", false, 0, 1}, {"switched on", true, 1, 0}, {"switched off", true, 0, 1}};
    for (const auto& c : cases) {
        sys::HKEY key = nullptr;
        ASSERT_EQ(sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, "Software\\QEL Systems\\Tolvex Photo Editor\\110", 0,
                                      nullptr, 0, sys::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  sys::ERROR_SUCCESS);
        if (c.write) sys::RegSetDWORD(key, "UseLowSpecD2DEffects", c.value);
        else sys::RegDeleteValue(key, "UseLowSpecD2DEffects");
        sys::RegCloseKey(key);
        ReadLowSpecD2DEffectsSetting();
        EXPECT_EQ(g_denoiseDefaultQualityLevel.load(), c.quality) << c.what;
        EXPECT_EQ(g_dehazeDefaultQualityLevel.load(), c.quality) << c.what;
        DeviceContext dc(Factory::Create());
        auto e = CreateRegistered<CD2DEffectDenoise>(dc);
        EXPECT_EQ(e->GetValue<uint32_t>(CD2DEffectDenoise::kQualityLevel), c.quality) << c.what;
    }
    g_denoiseDefaultQualityLevel = 1;
    g_dehazeDefaultQualityLevel = 1;
}

TEST(Denoise, NoStrengthKeepsThePictureAndStrengthTakesNoiseOut) {
    // A dark and a light half with fixed luminance and colour noise.
    auto noisy = test::Picture8(48, 32, [](int x, int y) {
        const int base = x < 24 ? 70 : 180, n = ((x * 7 + y * 13) % 9 - 4) * 3, m = ((x * 5 + y * 3) % 7 - 3) * 3;
        return std::array<int, 4>{base + n + m, base + n, base + n - m, 255};
    });
    for (uint32_t quality : {1u, 0u}) {
        DeviceContext dc(Factory::Create());
        auto still = MakeDenoise(dc, 0, 0, 1, quality, 48, 32);
        still->SetInput(0, noisy);
        const Tile same = test::Draw(dc, still, 48, 32);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 48; ++x) {
                const auto a = test::Straight8(noisy, x, y), b = test::Straight(same, int32_t(x), int32_t(y));
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(b[size_t(c)], a[size_t(c)], 1e-4f) << quality << " " << x << "," << y;
            }

        auto e = MakeDenoise(dc, 0.8f, 0.8f, 1, quality, 48, 32);
        e->SetInput(0, noisy);
        const Tile out = test::Draw(dc, e, 48, 32);
        auto spread = [](auto&& value) {
            double s = 0, q = 0;
            int n = 0;
            for (int y = 6; y < 26; ++y)
                for (int x = 4; x < 18; ++x, ++n) {
                    const double v = value(x, y);
                    s += v, q += v * v;
                }
            return std::sqrt(q / n - (s / n) * (s / n));
        };
        for (int c = 0; c < 3; ++c) {
            const double before = spread([&](int x, int y) { return test::Straight8(noisy, uint32_t(x), uint32_t(y))[size_t(c)]; });
            const double after = spread([&](int x, int y) { return test::Straight(out, x, y)[size_t(c)]; });
            EXPECT_LT(after, 0.6 * before) << "quality " << quality << " channel " << c;
        }
        double dark = 0, light = 0;
        for (int y = 6; y < 26; ++y) dark += test::Straight(out, 22, y)[1], light += test::Straight(out, 25, y)[1];
        EXPECT_NEAR(dark / 20, 70 / 255.0, 0.03) << "quality " << quality;
        EXPECT_NEAR(light / 20, 180 / 255.0, 0.03) << "quality " << quality;
    }
}

// The four-wide weight is the one-at-a-time weight, bit for bit, over the
// range the filters use, past the point where it reaches 0, and for NaN.
TEST(Denoise, FourWideWeightsMatchOneAtATime) {
    std::vector<float> xs = {0.0f, -0.0f, 1e-7f, 0.5f, 1.0f, 86.9f, 87.4f, 88.0f, 200.0f, 3e38f, NAN};
    for (float x = 0; x < 90; x += 0.0137f) xs.push_back(x);
    while (xs.size() % 4) xs.push_back(1.0f);
    for (size_t i = 0; i < xs.size(); i += 4) {
        float four[4];
        _mm_storeu_ps(four, ExpNeg4(_mm_loadu_ps(&xs[i])));
        for (size_t j = 0; j < 4; ++j) {
            const float one = ExpNeg(xs[i + j]);
            EXPECT_EQ(std::memcmp(&one, &four[j], 4), 0) << xs[i + j] << ": " << one << " " << four[j];
        }
    }
    EXPECT_NEAR(ExpNeg(2.0f), std::exp(-2.0f), 1e-5f * std::exp(-2.0f));
}

}  // namespace
}  // namespace pgpu
