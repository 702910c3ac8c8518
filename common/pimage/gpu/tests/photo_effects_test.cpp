// Skin tune and the photo effect: the skin cube's texels, the skin-tune
// graph and pixels; the table of looks, their PNG bitmaps, the look texture,
// pixels on the table's grid taking the table's colours, and a look that
// cannot be loaded.
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/gpu/tests/effect_test_util.h"
#include "platform/system/eventlog.h"

#include <cmath>

namespace pgpu {
namespace {

using namespace gfx;
using test::CreateRegistered;

TEST(SkinTune, CubeTexels) {
    const struct {
        const char* what;
        int x, y;
        float smoothing, glow;
        std::array<float, 3> want;  // channels 0 .. 2
        float tolerance;
    } cases[] = {
        {"grey has no weight", 16 * 5 + 5, 5, 1, 1, {0, 0, std::exp(-0.0001230296f * 85 * 85)}, 1e-6f},
        // Pure red: hue 1, hue term e^-50 + e^(-50 x 0.001^2), saturation 1.
        {"pure red", 15, 0, 0.5f, 0.8f, {0.99995f * 0.5f, 0.99998f * 0.8f, std::exp(-0.0001230296f * 225)}, 2e-5f},
        {"column 0", 0, 0, 1, 1, {0, 0, 1}, 1e-6f},
        {"column 255", 255, 15, 1, 1, {0, 0, std::exp(-8.0f)}, 1e-5f},
        // A skin tone (R 13/15, G 9/15, B 7/15) weighs much, a blue little.
        {"skin tone", 16 * 7 + 13, 9, 1, 0, {0.75f, 0, std::exp(-0.0001230296f * 125 * 125)}, 0.25f},
        {"blue", 16 * 15 + 2, 2, 1, 0, {0, 0, std::exp(-0.0001230296f * 242 * 242)}, 0.01f},
    };
    for (const auto& c : cases) {
        float t[4];
        CD2DEffectSkinTune::SkinTexel(c.x, c.y, c.smoothing, c.glow, t);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i], c.want[size_t(i)], c.tolerance) << c.what << " channel " << i;
        EXPECT_EQ(t[3], 1.0f) << c.what;
    }
}

EffectPtr MakeSkinTune(DeviceContext& dc, float smoothing, float glow, float radius, float w, float h) {
    auto e = CreateRegistered<CD2DEffectSkinTune>(dc);
    EXPECT_TRUE(e);
    if (!e) return nullptr;
    EXPECT_EQ(test::SetF(*e, CD2DEffectSkinTune::kSmoothing, smoothing), S_OK);
    EXPECT_EQ(test::SetF(*e, CD2DEffectSkinTune::kGlow, glow), S_OK);
    EXPECT_EQ(test::SetF(*e, CD2DEffectSkinTune::kRadius, radius), S_OK);
    EXPECT_EQ(test::SetV2(*e, CD2DEffectSkinTune::kImageSize, w, h), S_OK);
    return e;
}

TEST(SkinTune, GraphAndSetters) {
    DeviceContext dc(Factory::Create());
    const struct {
        float radius, w, h, deviation, smoothRadius;
    } cases[] = {{0.02f, 300, 400, 5, 20}, {0, 300, 400, 0, 1}, {0.5f, 0, 0, 0, 1}, {1, 30, 40, 25, 100}};
    for (const auto& c : cases) {
        auto e = MakeSkinTune(dc, 0.5f, 0.5f, c.radius, c.w, c.h);
        e->SetInput(0, test::ColourSweep());
        const auto blurs = test::GraphEffects(e, "StandardDeviation");
        ASSERT_EQ(blurs.size(), 1u);
        EXPECT_FLOAT_EQ(blurs[0]->GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), c.deviation);
        // The one blur is kept from build to build.
        EXPECT_EQ(blurs[0], test::ImplOf<CD2DEffectSkinTune>(e)->BlurEffect());
        const TransformGraph* g = static_cast<CustomEffect*>(e.get())->Graph();
        CD2DTransformHybridSmooth* smooth = nullptr;
        for (size_t i = 0; i < g->NodeCount(); ++i) {
            void* p = nullptr;
            ITransformNode* n = g->NodeAt(i);
            if (EffectOfNode(n) || FAILED(n->QueryInterface(IID_IDrawTransform, &p))) continue;
            n->Release();
            if (auto* t = dynamic_cast<CD2DTransformHybridSmooth*>(static_cast<IDrawTransform*>(p))) smooth = t;
        }
        ASSERT_TRUE(smooth);
        EXPECT_FLOAT_EQ(smooth->GetRadius(), c.smoothRadius);
        EXPECT_EQ(smooth->GetLuminanceMode(), 0);
    }
    auto e = CreateRegistered<CD2DEffectSkinTune>(dc);
    EXPECT_FLOAT_EQ(test::GetF(*e, CD2DEffectSkinTune::kRadius), 0.01f);
    for (uint32_t index : {0u, 1u, 2u}) {
        ASSERT_EQ(test::SetF(*e, index, 1.7f), S_OK);
        EXPECT_FLOAT_EQ(test::GetF(*e, index), 1.0f);
        ASSERT_EQ(test::SetF(*e, index, -2.0f), S_OK);
        EXPECT_FLOAT_EQ(test::GetF(*e, index), 0.0f);
    }
}

TEST(SkinTune, SmoothsSkinAndLeavesGrey) {
    // Left half a noisy skin tone, right half a noisy grey.
    auto picture = test::Picture8(48, 24, [](int x, int y) {
        const int n = ((x * 7 + y * 13) % 9 - 4) * 4;
        return x < 24 ? std::array<int, 4>{215 + n / 2, 160 + n, 130 + n, 255} : std::array<int, 4>{140 + n, 140 + n, 140 + n, 255};
    });
    DeviceContext dc(Factory::Create());
    auto e = MakeSkinTune(dc, 1, 0, 0.05f, 48, 24);
    e->SetInput(0, picture);
    const Tile out = test::Draw(dc, e, 48, 24);
    auto spread = [&](auto&& value, int x0, int x1) {
        double s = 0, q = 0;
        int n = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const double v = value(x, y);
                s += v, q += v * v;
            }
        return std::sqrt(q / n - (s / n) * (s / n));
    };
    auto in = [&](int x, int y) { return double(test::Straight8(picture, uint32_t(x), uint32_t(y))[1]); };
    auto got = [&](int x, int y) { return double(test::Straight(out, x, y)[1]); };
    EXPECT_LT(spread(got, 4, 20), 0.6 * spread(in, 4, 20)) << "skin smoothed";
    EXPECT_NEAR(spread(got, 28, 44), spread(in, 28, 44), 0.002) << "grey left as it is";
    const ResourceTexture* t = test::ImplOf<CD2DEffectSkinTune>(e)->SkinTexture();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), 256u);
    EXPECT_EQ(t->Height(), 16u);
    EXPECT_EQ(t->Channels(), 4u);
}

// The look bitmaps come from the program's DIB factory.
class PhotoEffect : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(PhotoEffect, TableOfLooksAndTheirBitmaps) {
    CPhotoEffectResourceSource source;
    size_t count = 0;
    while (source.GetEffect(count).key) {
        const PhotoEffectEntry e = source.GetEffect(count);
        EXPECT_EQ(e.nameStringId - 8865, e.lutResourceId - 8844) << e.key;
        const CDIBPtr dib = source.LoadLUTBitmap(uint32_t(e.lutResourceId));
        ASSERT_TRUE(dib) << e.key;
        EXPECT_EQ(dib->GetWidth(), 64);
        EXPECT_EQ(dib->GetHeight(), 64);
        EXPECT_EQ(dib->GetBitCount(), 24);
        ++count;
    }
    EXPECT_EQ(count, 21u);
    EXPECT_EQ(source.GetEffect(21).lutResourceId, 0);
    EXPECT_EQ(source.FindEffect("117"), 16u);
    EXPECT_EQ(source.FindEffect("108"), 0u);  // there is no such look
    EXPECT_EQ(std::string(source.GetEffect(source.FindEffect("100")).key), "100");
    EXPECT_FALSE(source.LoadLUTBitmap(1234));
    // Only the low 16 bits name the resource.
    EXPECT_TRUE(source.LoadLUTBitmap(0x10000u + 8844));
}

TEST_F(PhotoEffect, GridColoursTakeTheLooksColours) {
    const CPhotoEffectResourceSource source;
    // Colours on the table's grid (multiples of 17), in every look.
    auto grid = test::Picture8(16, 16, [](int x, int y) {
        return std::array<int, 4>{x * 17, y * 17, ((x * 5 + y * 3) % 16) * 17, 255};
    });
    for (size_t i = 0; source.GetEffect(i).key; ++i) {
        const PhotoEffectEntry look = source.GetEffect(i);
        DeviceContext dc(Factory::Create());
        auto e = CreateRegistered<CD2DEffectPhotoEffect>(dc);
        ASSERT_TRUE(e);
        ASSERT_EQ(e->SetValue(0, uint32_t(look.lutResourceId)), S_OK);
        e->SetInput(0, grid);
        const Tile out = test::Draw(dc, e, 16, 16);
        NextDrawGeneration();
        EXPECT_TRUE(e->PerPixelInput()) << look.key;
        const ResourceTexture* t = test::ImplOf<CD2DEffectPhotoEffect>(e)->LookTexture();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Texel(0, 0)[3], 1.0f) << "a 24-bit look has opaque texels";
        const CDIBPtr dib = source.LoadLUTBitmap(uint32_t(look.lutResourceId));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int b = (x * 5 + y * 3) % 16;
                // Tile b at (b % 4, b / 4); picture rows are top down, the
                // bitmap's bottom up.
                const int tx = (b % 4) * 16 + x, ty = (b / 4) * 16 + y;
                const uint8_t* p = dib->GetScanLine(63 - ty) + tx * 3;
                const auto got = test::Straight(out, x, y);
                EXPECT_NEAR(got[0], p[2] / 255.0f, 1e-5f) << look.key << " " << x << "," << y;
                EXPECT_NEAR(got[1], p[1] / 255.0f, 1e-5f) << look.key << " " << x << "," << y;
                EXPECT_NEAR(got[2], p[0] / 255.0f, 1e-5f) << look.key << " " << x << "," << y;
            }
    }
}

TEST_F(PhotoEffect, LookThatCannotBeLoadedFailsTheDraw) {
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectPhotoEffect>(dc);
    ASSERT_EQ(e->SetValue(0, 4242u), S_OK);
    EXPECT_EQ(e->GetValue<uint32_t>(0), 4242u);
    e->SetInput(0, test::ColourSweep());
    sys::ScopedDebugCapture capture;
    HRESULT hr = S_OK;
    test::Draw(dc, e, 4, 4, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_NE(capture.Text().find("CD2DEffectPhotoEffect::SetDrawInfo"), std::string::npos);
}

}  // namespace
}  // namespace pgpu
