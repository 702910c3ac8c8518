// The effect chains that adjustment settings build for the renderer.
#include "common/pimage/layers/adjustment_effect_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "common/pimage/gpu/d2d_advanced_color.h"
#include "common/pimage/gpu/d2d_clarity.h"
#include "common/pimage/gpu/d2d_dehaze.h"
#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "platform/gfx/fx/custom_effect.h"
#include "platform/gfx/tests/test_util.h"

namespace {

using gfx::EffectPtr;

std::shared_ptr<CDirect2DContextWrapper> MakeContext() {
    auto factory = gfx::Factory::Create();
    return std::make_shared<CDirect2DContextWrapper>(factory, std::make_shared<gfx::DeviceContext>(factory));
}

std::shared_ptr<CAdjustmentLayerSettings> Make(int id) {
    static const CAdjustmentLayerFactory factory;
    return factory.Create(id);
}

template <class E>
bool IsProgramEffect(const EffectPtr& e) {
    auto* custom = dynamic_cast<gfx::CustomEffect*>(e.get());
    return custom && dynamic_cast<E*>(custom->Impl());
}

// A built-in effect, told apart by its property names.
std::function<bool(const EffectPtr&)> HasProperties(std::vector<std::string> names) {
    return [names](const EffectPtr& e) {
        if (dynamic_cast<gfx::CustomEffect*>(e.get()) || e->GetPropertyCount() != names.size()) return false;
        for (std::uint32_t i = 0; i < names.size(); ++i)
            if (e->GetPropertyName(i) != names[i]) return false;
        return true;
    };
}

// A float property, or the first float of a two-float one.
float GetF(const EffectPtr& e, std::uint32_t index) {
    float v = -999;
    if (e->GetValue(index, gfx::PropertyType::Unknown, &v, 4) == gfx::S_OK) return v;
    gfx::Vector2F pair{-999, -999};
    EXPECT_EQ(e->GetValue(index, gfx::PropertyType::Unknown, &pair, 8), gfx::S_OK) << index;
    return pair.x;
}

std::uint32_t GetU(const EffectPtr& e, std::uint32_t index) {
    std::uint32_t v = 999;
    EXPECT_EQ(e->GetValue(index, gfx::PropertyType::Unknown, &v, 4), gfx::S_OK) << index;
    return v;
}

struct Prop {
    std::uint32_t index;
    float value;
};

struct ChainCase {
    const char* what;
    int type;
    std::map<std::string, std::string> params;
    float scale;
    std::function<bool(const EffectPtr&)> isExpectedEffect;
    std::vector<Prop> floats;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ints;
};

const std::vector<std::string> kGaussian = {"StandardDeviation", "Optimization", "BorderMode"};
const std::vector<std::string> kDirectional = {"StandardDeviation", "Angle", "Optimization", "BorderMode"};

TEST(AdjustmentEffectChain, EachBuiltClassMakesOneEffectWithItsValues) {
    const ChainCase cases[] = {
        {"exposure", 1, {{"Brightness", "50"}, {"Contrast", "-20"}}, 1, IsProgramEffect<pgpu::CD2DEffectExposure>,
         {{0, 1.0f}, {1, -0.2f}}, {}},
        {"new blur at half scale", 2, {}, 0.5f, HasProperties(kGaussian), {{0, 10.0f}}, {{2, 1}}},
        {"directional blur type", 2, {{"blurType", "1"}, {"Angle", "45"}, {"Radius", "8"}}, 2.0f,
         HasProperties(kDirectional), {{0, 16.0f}, {1, 45.0f}}, {{3, 1}}},
        {"blur beyond the effect's range", 2, {{"Radius", "400"}}, 1, HasProperties(kGaussian), {{0, 250.0f}}, {}},
        {"new saturation", 3, {}, 1, HasProperties({"Saturation"}), {{0, 0.5f}}, {}},
        {"directional blur is not scaled", 7, {{"Angle", "30"}}, 0.25f, HasProperties(kDirectional),
         {{0, 40.0f}, {1, 30.0f}}, {{3, 1}}},
        {"solid colour by 1/256", 8, {{"Red", "255"}}, 1, IsProgramEffect<pgpu::CD2DEffectAddSolidColor>,
         {{0, 0.99609375f}, {1, 0.78125f}, {2, 0.0f}, {3, 0.3f}}, {}},
        {"black and white", 9, {{"Brightness", "-10"}}, 1, IsProgramEffect<pgpu::CD2DEffectBlackAndWhite>,
         {{0, 0.3f}, {1, 0.59f}, {2, 0.11f}, {3, -0.1f}, {4, -1.0f}}, {}},
        {"threshold", 10, {{"Threshold", "25"}}, 1, IsProgramEffect<pgpu::CD2DEffectThreshold>, {{0, 0.25f}}, {}},
        {"hue/saturation/lightness", 11, {{"Hue", "50"}, {"Lightness", "-30"}}, 1, IsProgramEffect<pgpu::CD2DEffectHSL>,
         {{0, 0.5f}, {1, 0.0f}, {2, -0.3f}}, {}},
        {"RGB", 12, {{"Green", "20"}}, 1, IsProgramEffect<pgpu::CD2DEffectRGB>, {{0, 0}, {1, 0.2f}, {2, 0}}, {}},
        {"levels", 14, {{"BlackPointRed", "51"}, {"GammaBlue", "1.5"}, {"WhitePointRGB", "204"}}, 1,
         IsProgramEffect<pgpu::CD2DEffectLevels>,
         {{0, 0}, {1, 0.8f}, {2, 1}, {3, 0.2f}, {4, 1}, {8, 1}, {11, 1.5f}}, {}},
        {"vignette", 15, {{"Strength", "-40"}}, 1, IsProgramEffect<pgpu::CD2DEffectVignette>,
         {{0, -0.4f}, {1, 0.35f}, {2, 1.0f}}, {}},  // the effect scales distance and shifts shape
        {"sharpen radius follows the scale", 16, {{"Radius", "4"}}, 0.5f, IsProgramEffect<pgpu::CD2DEffectUnsharpMask>,
         {{0, 0.7f}, {1, 2.0f}, {2, 0.01f}, {3, 50.0f}}, {}},
        {"vibrance", 18, {{"Vibrance", "40"}, {"Hue", "-100"}}, 1, IsProgramEffect<pgpu::CD2DEffectVibrance>,
         {{0, -1.0f}, {3, 0.4f}}, {}},
        {"new gradient map", 21, {}, 1, IsProgramEffect<pgpu::CD2DEffectGradientMap>,
         {{0, 0}, {1, 0}, {2, 0.99609375f}, {3, 0}, {4, 0.99609375f}, {5, 0.484375f}, {6, 0}, {7, 0}}, {}},
        // The image size is the layer's at the scale (its first float the
        // width); the clarity radius does not follow the scale.
        {"clarity at half scale", 13, {{"Clarity", "20"}, {"Orton", "5"}}, 0.5f,
         IsProgramEffect<pgpu::CD2DEffectClarity>,
         {{0, 0.2f}, {1, 0.05f}, {2, 0}, {3, 0.5f}, {5, 0.0035f}, {6, 2000.0f}}, {{4, 1}}},
        {"local contrast", 20, {{"Darkening", "0.75"}}, 0.5f, IsProgramEffect<pgpu::CD2DEffectLCE>,
         {{0, 0.25f}, {1, 0.75f}, {2, 0}, {6, 0}, {7, 2000.0f}}, {}},
        {"new skin tune", 22, {}, 0.5f, IsProgramEffect<pgpu::CD2DEffectSkinTune>,
         {{0, 0.25f}, {1, 0}, {2, 0.0055f}, {3, 2000.0f}}, {}},
        {"skin tune radius 1", 22, {{"Radius", "1"}}, 1, IsProgramEffect<pgpu::CD2DEffectSkinTune>, {{2, 0.0205f}}, {}},
        {"new photo effect", 23, {}, 1, IsProgramEffect<pgpu::CD2DEffectPhotoEffect>, {}, {{0, 8852}}},
        {"photo effect 117", 23, {{"PhotoEffectName", "117"}}, 1, IsProgramEffect<pgpu::CD2DEffectPhotoEffect>, {},
         {{0, 8859}}},
        {"dehaze", 25, {{"Amount", "0.6"}}, 0.5f, IsProgramEffect<pgpu::CD2DEffectDehaze>, {{0, 0.6f}, {1, 2000.0f}}, {}},
        {"denoise passes its scale", 26, {}, 0.5f, IsProgramEffect<pgpu::CD2DEffectDenoise>,
         {{0, 0.2f}, {1, 0.5f}, {2, 2000.0f}, {3, 0.5f}}, {}},
    };
    auto context = MakeContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Make(c.type);
        s->Params = c.params;
        AdjustmentRenderScale scale{c.scale, 4000, 3000};
        auto chain = s->GetAdjustmentEffect(context, scale);
        ASSERT_TRUE(chain);
        ASSERT_EQ(chain->size(), 1u);
        const auto& element = chain->front();
        ASSERT_TRUE(element && element->effect);
        EXPECT_EQ(element->input, 0);
        EXPECT_TRUE(c.isExpectedEffect(element->effect));
        for (const auto& p : c.floats) EXPECT_FLOAT_EQ(GetF(element->effect, p.index), p.value) << p.index;
        for (const auto& [index, value] : c.ints) EXPECT_EQ(GetU(element->effect, index), value) << index;
        EXPECT_EQ(scale.scale, c.scale) << "the record is left as it was";
    }
}

TEST(AdjustmentEffectChain, TransferTablesShapeThePixels) {
    auto context = MakeContext();
    AdjustmentRenderScale scale{1, 1, 1};
    auto apply = [&](const CAdjustmentLayerSettings& s, float in) {
        auto copy = s.Clone();
        auto chain = copy->GetAdjustmentEffect(context, scale);
        EXPECT_TRUE(chain && chain->size() == 1);
        if (!chain || chain->empty()) return -1.0f;
        auto out = ApplyAdjustmentEffectChain(chain.get(), gfx::test::Solid(1, 1, {in, in, in, 1}));
        return gfx::test::Px(gfx::test::RenderRect(out, {0, 0, 1, 1}), 0, 0)[0];
    };
    auto posterize = Make(4);
    // A discrete table: 0.335 falls on entry 33, still the first step.
    EXPECT_NEAR(apply(*posterize, 0.335f), 0.0f, 1e-6);
    EXPECT_NEAR(apply(*posterize, 0.5f), 1.0f / 3, 1e-6);
    EXPECT_NEAR(apply(*posterize, 1.0f), 1.0f, 1e-6);
    EXPECT_NEAR(apply(*Make(6), 0.25f), 0.75f, 1e-6);
    auto curves = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(Make(5));
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 256; ++i) curves->Tables[c][i] = 1.0f - static_cast<float>(i) / 255.0f;
    EXPECT_NEAR(apply(*curves, 0.2f), 0.8f, 1e-5);

    // The tables reach the effect whole.
    auto chain = curves->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(chain && chain->size() == 1);
    std::vector<float> red(256);
    ASSERT_EQ(chain->front()->effect->GetValue(gfx::TRANSFER_PROP_RED_TABLE, gfx::PropertyType::Unknown, red.data(),
                                               1024),
              gfx::S_OK);
    EXPECT_EQ(red, curves->Tables[0]);

    // Fewer than two levels have no table: nothing to apply.
    posterize->SetIntParam("Levels", 1);
    auto none = posterize->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(AdjustmentEffectChain, BlurTypesWithoutAnEffectGiveAnEmptyChain) {
    auto context = MakeContext();
    AdjustmentRenderScale scale{1, 10, 10};
    for (const char* type : {"2", "-1", "7"}) {
        auto blur = Make(2);
        blur->Params["blurType"] = type;
        auto chain = blur->GetAdjustmentEffect(context, scale);
        ASSERT_TRUE(chain) << type;
        EXPECT_TRUE(chain->empty()) << type;
    }
}

TEST(AdjustmentEffectChain, BandArraysAndTheirEffects) {
    auto context = MakeContext();
    AdjustmentRenderScale scale{1, 100, 100};
    // Advanced colour: the bands as they are, the shown band left out.
    auto advanced = std::static_pointer_cast<CAdjustmentLayerAdvancedColorSettings>(Make(19));
    advanced->Bands[0][2] = 30;
    advanced->Bands[1][7] = -12;
    advanced->Bands[2].resize(3);  // a short stored array: the rest count as 0
    advanced->Params["Vibrance"] = "40";
    advanced->Params["activeChannel"] = "5";
    auto chain = advanced->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(chain && chain->size() == 1u);
    const EffectPtr& e = chain->front()->effect;
    EXPECT_TRUE(IsProgramEffect<pgpu::CD2DEffectAdvancedColor>(e));
    EXPECT_FLOAT_EQ(GetF(e, 0), 0.4f);
    EXPECT_FLOAT_EQ(GetF(e, 1 + 2), 30.0f);
    EXPECT_FLOAT_EQ(GetF(e, 9 + 7), -12.0f);
    EXPECT_FLOAT_EQ(GetF(e, 17 + 7), 0.0f);
    // Local contrast: the five equalizer bands at 2 to 6.
    auto lce = std::static_pointer_cast<CAdjustmentLayerLCESettings>(Make(20));
    lce->ZevodOdualizerValues = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f};
    chain = lce->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(chain && chain->size() == 1u);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(GetF(chain->front()->effect, 2 + i), lce->ZevodOdualizerValues[i]);
    // Nothing is built without a device.
    CAdjustmentLayerSettings base(0, "");
    EXPECT_FALSE(base.GetAdjustmentEffect(context, scale));
    std::shared_ptr<CDirect2DContextWrapper> none;
    for (int id : {1, 3, 5, 8, 11, 13, 17, 19, 20, 22, 23, 24, 25, 26, 27, 28, 30})
        EXPECT_FALSE(Make(id)->GetAdjustmentEffect(none, scale)) << id;
}

TEST(AdjustmentEffectChain, ColourBalanceFeedsItsTextureToTheSecondInput) {
    auto context = MakeContext();
    AdjustmentRenderScale scale{1, 10, 10};
    auto s = Make(17);
    s->SetIntParam("Saturation", -30);
    auto chain = s->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(chain && chain->size() == 1);
    const auto& e = chain->front()->effect;
    EXPECT_TRUE(IsProgramEffect<pgpu::CD2DEffectColorBalance>(e));
    EXPECT_EQ(chain->front()->input, 0);
    EXPECT_FLOAT_EQ(GetF(e, 1), -0.3f);
    auto texture = std::dynamic_pointer_cast<gfx::Bitmap>(e->GetInput(1));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetPixelSize(), (gfx::SizeU{256, 4}));
    const auto texel = [&](std::uint32_t x, std::uint32_t y) {
        std::array<float, 4> v;
        std::memcpy(v.data(), texture->Data() + y * texture->Stride() + x * 16, 16);
        return v;
    };
    EXPECT_EQ(texel(1, 0), (std::array<float, 4>{1, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(texel(1, 2), (std::array<float, 4>{1, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(texel(1, 3), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(texel(0, 0), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(AdjustmentEffectChain, ColourLookUpAtlas) {
    auto context = MakeContext();
    AdjustmentRenderScale scale{0.5f, 10, 10};
    struct Case {
        int size;  // Extents00; 0 = no table
        float columns, rows;
        gfx::SizeU atlas;
    };
    const Case cases[] = {{0, 4, 4, {64, 64}}, {17, 5, 4, {85, 68}}, {33, 6, 6, {198, 198}}, {2, 2, 1, {4, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto lut = std::static_pointer_cast<CAdjustmentLayerColorLUTSettings>(Make(30));
        const std::size_t d = c.size;
        lut->SetIntParam("Extents00", c.size);
        lut->Data.assign(3 * d * d * d, 0.0f);
        for (std::size_t i = 0; i < lut->Data.size(); ++i) lut->Data[i] = static_cast<float>(i) / 1000.0f;
        auto chain = lut->GetAdjustmentEffect(context, scale);
        ASSERT_TRUE(chain && chain->size() == 1);
        auto element = std::dynamic_pointer_cast<CColorLUTAdjustmentLayerEffect>(chain->front());
        ASSERT_TRUE(element);
        EXPECT_EQ(element->input, 0);
        EXPECT_TRUE(IsProgramEffect<pgpu::CD2DEffect3DLUT>(element->effect));
        gfx::Vector2F dims;
        ASSERT_EQ(element->effect->GetValue(0, gfx::PropertyType::Unknown, &dims, 8), gfx::S_OK);
        EXPECT_EQ(dims.x, c.columns);
        EXPECT_EQ(dims.y, c.rows);
        EXPECT_EQ(GetF(element->effect, 1), c.size ? c.size : 16);
        ASSERT_TRUE(element->lutBitmap);
        EXPECT_EQ(element->lutBitmap->GetPixelSize(), c.atlas);
        EXPECT_EQ(element->effect->GetInput(1), element->lutBitmap);
    }

    // Texels: tile t holds blue index t, x the red index, y the green one;
    // spare tiles are transparent black in a table's atlas and opaque black
    // in the identity atlas.
    const auto texel = [](const gfx::BitmapPtr& b, std::uint32_t x, std::uint32_t y) {
        std::array<float, 4> v;
        std::memcpy(v.data(), b->Data() + y * b->Stride() + x * 16, 16);
        return v;
    };
    auto three = std::static_pointer_cast<CAdjustmentLayerColorLUTSettings>(Make(30));
    three->SetIntParam("Extents00", 3);  // 2 x 2 tiles, one spare
    three->Data.resize(81);
    for (std::size_t i = 0; i < 81; ++i) three->Data[i] = static_cast<float>(i);
    auto chain = three->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(chain && chain->size() == 1);
    auto atlas = std::dynamic_pointer_cast<CColorLUTAdjustmentLayerEffect>(chain->front())->lutBitmap;
    ASSERT_TRUE(atlas);
    // Entry (r 2, g 1, b 2) at ((2*3+1)*3+2)*3 = 69, in tile 2 (row 1, column 0).
    EXPECT_EQ(texel(atlas, 2, 3 + 1), (std::array<float, 4>{69, 70, 71, 1}));
    // Entry (r 1, g 0, b 1) at ((1*3+0)*3+1)*3 = 30, in tile 1.
    EXPECT_EQ(texel(atlas, 3 + 1, 0), (std::array<float, 4>{30, 31, 32, 1}));
    EXPECT_EQ(texel(atlas, 5, 5), (std::array<float, 4>{0, 0, 0, 0}));

    auto identity = Make(30)->GetAdjustmentEffect(context, scale);
    ASSERT_TRUE(identity && identity->size() == 1);
    auto idAtlas = std::dynamic_pointer_cast<CColorLUTAdjustmentLayerEffect>(identity->front())->lutBitmap;
    ASSERT_TRUE(idAtlas);
    // Tile 5 (row 1, column 1) holds blue 5/15; texel (3, 15) inside it
    // (indices times 1/15 in single precision).
    EXPECT_EQ(texel(idAtlas, 16 + 3, 16 + 15), (std::array<float, 4>{3 * (1 / 15.0f), 15 * (1 / 15.0f), 5 * (1 / 15.0f), 1}));

    // Tables that do not fill their size build nothing.
    for (int size : {1, -4, 4}) {
        auto bad = std::static_pointer_cast<CAdjustmentLayerColorLUTSettings>(Make(30));
        bad->SetIntParam("Extents00", size);
        bad->Data.assign(10, 0.5f);
        EXPECT_FALSE(bad->GetAdjustmentEffect(context, scale)) << size;
    }
}

TEST(AdjustmentEffectChain, ApplyingConnectsOnlyTheElementsThatAskForTheImage) {
    EXPECT_FALSE(ApplyAdjustmentEffectChain(nullptr, gfx::test::Solid(1, 1, {1, 1, 1, 1})));
    CAdjustmentLayerEffectChain empty;
    EXPECT_FALSE(ApplyAdjustmentEffectChain(&empty, gfx::test::Solid(1, 1, {1, 1, 1, 1})));

    auto beneath = gfx::test::Solid(1, 1, {0.25f, 0.5f, 1, 1});
    auto first = gfx::CreateBuiltinEffect(gfx::CLSID_TableTransfer);
    auto second = gfx::CreateBuiltinEffect(gfx::CLSID_TableTransfer);
    const float invert[2] = {1, 0};
    second->SetValue(gfx::TRANSFER_PROP_RED_TABLE, gfx::PropertyType::Unknown, invert, 8);
    auto own = gfx::test::Solid(1, 1, {0.2f, 0, 0, 1});
    second->SetInput(0, own);  // wired by its maker
    CAdjustmentLayerEffectChain chain;
    chain.Add(first, 0);
    chain.Add(second, -1);
    gfx::ImagePtr out = ApplyAdjustmentEffectChain(&chain, beneath);
    EXPECT_EQ(out, second);
    EXPECT_EQ(first->GetInput(0), beneath);
    EXPECT_EQ(second->GetInput(0), own);
    EXPECT_FLOAT_EQ(gfx::test::Px(gfx::test::RenderRect(out, {0, 0, 1, 1}), 0, 0)[0], 0.8f);

    // An input index the effect does not have is not connected.
    auto lone = gfx::CreateBuiltinEffect(gfx::CLSID_Saturation);
    CAdjustmentLayerEffectChain odd;
    odd.Add(lone, 3);
    EXPECT_EQ(ApplyAdjustmentEffectChain(&odd, beneath), lone);
    EXPECT_FALSE(lone->GetInput(0));
}

}  // namespace
