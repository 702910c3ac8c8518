#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "platform/gfx/fx/custom_effect.h"
#include "platform/gfx/tests/test_util.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace pgpu {
namespace {

using namespace gfx;

using test::Px;
using test::RenderRect;
using test::Solid;

// A device context whose factory has the effect registered (as every caller
// does before creating an effect).
template <class E>
EffectPtr CreateRegistered(DeviceContext& dc, HRESULT* hr = nullptr) {
    EXPECT_EQ(E::Register(dc.GetFactory().get()), S_OK);
    return dc.CreateEffect(E::kClsid, hr);
}

float GetF(Effect& e, uint32_t index) {
    float v = -999;
    EXPECT_EQ(e.GetValue(index, PropertyType::Unknown, &v, 4), S_OK);
    return v;
}

TEST(CustomEffectSetters, ClampAdjustAndSideEffects) {
    DeviceContext dc(Factory::Create());
    struct Case {
        const char* what;
        EffectPtr effect;
        uint32_t index;
        float set, stored;
    };
    auto vignette = CreateRegistered<CD2DEffectVignette>(dc);
    auto levels = CreateRegistered<CD2DEffectLevels>(dc);
    auto exposure = CreateRegistered<CD2DEffectExposure>(dc);
    auto unsharp = CreateRegistered<CD2DEffectUnsharpMask>(dc);
    ASSERT_TRUE(vignette && levels && exposure && unsharp);
    const Case cases[] = {
        {"distance x0.7 then clamped", vignette, 1, 2.0f, 1.0f},
        {"distance x0.7", vignette, 1, 0.5f, 0.35f},
        {"shape +0.5 clamped at 0", vignette, 2, -1.0f, 0.0f},
        {"shape +0.5", vignette, 2, 1.0f, 1.5f},
        {"gamma limited to 10", levels, 2, 12.0f, 10.0f},
        {"exposure above range", exposure, 0, 5.0f, 2.0f},
        {"exposure below range", exposure, 0, -5.0f, -2.0f},
        {"not a number gives the low limit", exposure, 1, NAN, -1.0f},
        {"radius limited to 1000", unsharp, 1, 3000.0f, 1000.0f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.effect->SetValue(c.index, PropertyType::Unknown, &c.set, 4), S_OK) << c.what;
        EXPECT_FLOAT_EQ(GetF(*c.effect, c.index), c.stored) << c.what;
    }
    // The radius setter hands the inner blur half of what it was given; the
    // blur refuses deviations above 250 and keeps its own, and the setter
    // still succeeds.
    auto* impl = static_cast<CD2DEffectUnsharpMask*>(
        static_cast<IEffectImpl*>(static_cast<CustomEffect*>(unsharp.get())->Impl()));
    EXPECT_FLOAT_EQ(impl->BlurEffect()->template GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 10.0f);
    const float radius = 300.0f;
    ASSERT_EQ(unsharp->SetValue(1, PropertyType::Unknown, &radius, 4), S_OK);
    EXPECT_FLOAT_EQ(impl->BlurEffect()->template GetValue<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 150.0f);
}

TEST(CustomEffectSetters, ByteCountsAndGetterBuffers) {
    DeviceContext dc(Factory::Create());
    auto e = CreateRegistered<CD2DEffectExposure>(dc);
    const float v = 1.0f;
    ASSERT_EQ(e->SetValue(0, PropertyType::Unknown, &v, 4), S_OK);
    const double wide = 0.5;
    EXPECT_EQ(e->SetValue(0, PropertyType::Unknown, &v, 2), E_INVALIDARG);
    EXPECT_EQ(e->SetValue(0, PropertyType::Unknown, &wide, 8), E_INVALIDARG);
    EXPECT_FLOAT_EQ(GetF(*e, 0), 1.0f);
    EXPECT_EQ(e->SetValue(2, PropertyType::Unknown, &v, 4), D2DERR_INVALID_PROPERTY);

    // The accessors themselves: a null buffer reports the size, a short one fails.
    const auto* reg = dc.GetFactory()->FindRegistration(CD2DEffectExposure::kClsid);
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg->bindings.size(), 2u);
    IEffectImpl* impl = static_cast<CustomEffect*>(e.get())->Impl();
    UINT32 size = 0;
    EXPECT_EQ(reg->bindings[0].getFunction(impl, nullptr, 0, &size), S_OK);
    EXPECT_EQ(size, 4u);
    BYTE small[2];
    EXPECT_EQ(reg->bindings[0].getFunction(impl, small, 2, &size), static_cast<HRESULT>(0x8007007Au));

    // vector2 is a plain 8-byte value.
    auto lut = CreateRegistered<CD2DEffect3DLUT>(dc);
    ASSERT_TRUE(lut);
    const float dims[2] = {-3.0f, 4.0f};
    EXPECT_EQ(lut->SetValue(0, PropertyType::Unknown, dims, 4), E_INVALIDARG);
    EXPECT_EQ(lut->SetValue(0, PropertyType::Unknown, dims, 8), S_OK);
    float back[2] = {0, 0};
    EXPECT_EQ(lut->GetValue(0, PropertyType::Unknown, back, 8), S_OK);
    EXPECT_FLOAT_EQ(back[0], -3.0f);  // unchecked
}

TEST(CustomEffects, InitialValuesAndRegistrationText) {
    DeviceContext dc(Factory::Create());
    auto bw = CreateRegistered<CD2DEffectBlackAndWhite>(dc);
    ASSERT_TRUE(bw);
    const float expected[5] = {0.3f, 0.59f, 0.11f, 0.0f, -1.0f};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(GetF(*bw, i), expected[i]) << i;
    EXPECT_FLOAT_EQ(GetF(*CreateRegistered<CD2DEffectSubtract>(dc), 1), 0.5f);

    const auto* reg = dc.GetFactory()->FindRegistration(CD2DEffectBlackAndWhite::kClsid);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->system.at("DisplayName"), "Ripple");
    EXPECT_EQ(reg->inputs, std::vector<std::string>{"Source"});
    ASSERT_EQ(reg->properties.size(), 5u);
    EXPECT_EQ(reg->properties[1].name, "Green");
    EXPECT_EQ(reg->properties[1].displayName, "Phase");
    EXPECT_EQ(reg->properties[1].sub.at("Min"), "-100.0");
    EXPECT_EQ(bw->GetPropertyName(4), "Opacity");
    const auto* cb = [&] {
        CD2DEffectColorBalance::Register(dc.GetFactory().get());
        return dc.GetFactory()->FindRegistration(CD2DEffectColorBalance::kClsid);
    }();
    EXPECT_EQ(cb->inputs, (std::vector<std::string>{"Source", "SoruceTwo"}));
    EXPECT_NE(CD2DEffectColorBalance::Description().find("<!--Additional inputs go here.-->"), std::string::npos);

    // Registering again succeeds.
    EXPECT_EQ(CD2DEffectBlackAndWhite::Register(dc.GetFactory().get()), S_OK);
    EXPECT_EQ(CD2DEffectBlackAndWhite::Register(dc.GetFactory().get()), S_OK);
}

TEST(CustomEffects, RectangleMappings) {
    auto make = [](auto* tag) {
        using E = std::remove_pointer_t<decltype(tag)>;
        IUnknownBase* u = nullptr;
        EXPECT_EQ(E::CreateEffectImpl(&u), S_OK);
        return static_cast<E*>(static_cast<IEffectImpl*>(u));
    };
    const RectL a{0, 0, 100, 100}, b{0, 0, 100, 101};
    const RectL two[2] = {a, b};
    RectL out{}, opaque{1, 1, 1, 1};

    auto* exposure = make(static_cast<CD2DEffectExposure*>(nullptr));
    EXPECT_EQ(exposure->MapInputRectsToOutputRect(two, nullptr, 2, &out, &opaque), E_INVALIDARG);
    const RectL vga{0, 0, 640, 480};
    EXPECT_EQ(exposure->MapInputRectsToOutputRect(&vga, nullptr, 1, &out, &opaque), S_OK);
    EXPECT_EQ(out, vga);
    EXPECT_EQ(opaque, RectL{});
    EXPECT_EQ(exposure->MapInvalidRect(0, RectL{5, 5, 6, 6}, &out), S_OK);
    EXPECT_EQ(out, vga);

    auto* subtract = make(static_cast<CD2DEffectSubtract*>(nullptr));
    auto* bump = make(static_cast<CD2DEffectBumpMapBlend*>(nullptr));
    auto* balance = make(static_cast<CD2DEffectColorBalance*>(nullptr));
    EXPECT_EQ(subtract->MapInputRectsToOutputRect(two, nullptr, 2, &out, &opaque), E_INVALIDARG);
    EXPECT_EQ(bump->MapInputRectsToOutputRect(two, nullptr, 2, &out, &opaque), E_INVALIDARG);
    EXPECT_EQ(balance->MapInputRectsToOutputRect(two, nullptr, 2, &out, &opaque), S_OK);
    EXPECT_EQ(out, a);
    EXPECT_EQ(balance->GetInputCount(), 2u);

    auto* lut = make(static_cast<CD2DEffect3DLUT*>(nullptr));
    const RectL lutIn[2] = {{0, 0, 800, 600}, {0, 0, 512, 64}};
    EXPECT_EQ(lut->MapInputRectsToOutputRect(lutIn, nullptr, 2, &out, &opaque), S_OK);
    RectL asked[2];
    const RectL tile{100, 100, 200, 150};
    EXPECT_EQ(lut->MapOutputRectToInputRects(&tile, asked, 2), S_OK);
    EXPECT_EQ(asked[0], tile);
    EXPECT_EQ(asked[1], (RectL{0, 0, 512, 64}));
    EXPECT_EQ(lut->MapOutputRectToInputRects(&tile, asked, 1), E_INVALIDARG);

    // One count shared by both interface parts.
    void* node = nullptr;
    ASSERT_EQ(exposure->QueryInterface(IID_ITransformNode, &node), S_OK);
    EXPECT_EQ(exposure->RefCount(), 2);
    EXPECT_EQ(static_cast<ITransformNode*>(node)->Release(), 1u);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(exposure->QueryInterface(GUID{9, 9, 9, {}}, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    for (IEffectImpl* e : std::initializer_list<IEffectImpl*>{exposure, subtract, bump, balance, lut})
        EXPECT_EQ(e->Release(), 0u);
}

// Points the shader folder elsewhere for one test.
struct ShaderFolderOverride {
    explicit ShaderFolderOverride(const char* dir) { setenv("TOLVEX_D2D_CUSTOM_EFFECTS", dir, 1); }
    ~ShaderFolderOverride() { unsetenv("TOLVEX_D2D_CUSTOM_EFFECTS"); }
};

TEST(CustomEffects, MissingShaderFolder) {
    ShaderFolderOverride missing("/nonexistent/D2DCustomEffects");
    DeviceContext dc(Factory::Create());
    sys::ScopedDebugCapture capture;
    HRESULT hr = E_FAIL;
    // Plain loading: creation succeeds, nothing is placed, drawing fails.
    auto exposure = CreateRegistered<CD2DEffectExposure>(dc, &hr);
    ASSERT_TRUE(exposure);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(static_cast<CustomEffect*>(exposure.get())->Graph()->NodeCount(), 0u);
    EXPECT_EQ(capture.Text(), "");
    exposure->SetInput(0, Solid(4, 4, {1, 1, 1, 1}));
    auto target = Bitmap::Create({4, 4}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.DrawImage(exposure);
    EXPECT_TRUE(FAILED(dc.EndDraw()));
    // Logged loading: one error line, still S_OK.
    auto lut = CreateRegistered<CD2DEffect3DLUT>(dc, &hr);
    EXPECT_TRUE(lut);
    EXPECT_EQ(hr, S_OK);
    const auto lines = capture.Lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_NE(lines[0].find("*** D2D ERROR *** 0x80004005"), std::string::npos);
    EXPECT_NE(lines[0].find("CD2DEffect3DLUT::Initialize"), std::string::npos);
    // The unsharp mask goes on without its shader and fails connecting itself.
    EXPECT_FALSE(CreateRegistered<CD2DEffectUnsharpMask>(dc, &hr));
    EXPECT_EQ(hr, E_INVALIDARG);
}

// Draws the effect over `w` x 1 pixels into a float target.
Tile Draw(DeviceContext& dc, const EffectPtr& e, int32_t w) {
    auto target = Bitmap::Create({uint32_t(w), 1}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.DrawImage(e, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    EXPECT_EQ(dc.EndDraw(), S_OK);
    Tile t;
    t.Reset({0, 0, w, 1});
    target->Render(t);
    return t;
}

TEST(SingleShaderKernels, HandComputedPixels) {
    DeviceContext dc(Factory::Create());
    auto grey = Solid(2, 1, {0.25f, 0.25f, 0.25f, 1});
    {
        auto e = CreateRegistered<CD2DEffectExposure>(dc);
        e->SetInput(0, grey);
        e->SetValue(0, 1.0f);  // one stop: 0.25 -> 0.5
        EXPECT_NEAR(Draw(dc, e, 2).px[0], 0.5f, 1e-6);
        e->SetValue(1, 1.0f);  // contrast doubles the distance from mid-grey
        e->SetValue(0, 0.0f);
        EXPECT_NEAR(Draw(dc, e, 2).px[0], 0.0f, 1e-6);
    }
    {
        auto e = CreateRegistered<CD2DEffectAdjustAlpha>(dc);
        e->SetInput(0, Solid(1, 1, {0.4f, 0.4f, 0.4f, 0.8f}));
        e->SetValue(0, 0.5f);
        const Tile t = Draw(dc, e, 1);
        EXPECT_NEAR(t.px[3], 0.4f, 1e-6);
        EXPECT_NEAR(t.px[0], 0.2f, 1e-6);
    }
    {
        auto e = CreateRegistered<CD2DEffectSubtract>(dc);
        e->SetInput(0, Solid(1, 1, {0.75f, 0.75f, 0.75f, 1}));
        e->SetInput(1, Solid(1, 1, {0.25f, 0.25f, 0.25f, 1}));
        // (0.75 - 0.25) x 0.5 + 0.5
        EXPECT_NEAR(Draw(dc, e, 1).px[0], 0.75f, 1e-6);
        e->SetInput(1, Solid(2, 1, {0.25f, 0.25f, 0.25f, 1}));  // unequal extents can't be drawn
        dc.BeginDraw();
        dc.DrawImage(e);
        EXPECT_EQ(dc.EndDraw(), E_INVALIDARG);
    }
    {
        auto e = CreateRegistered<CD2DEffectThreshold>(dc);
        auto two = Solid(2, 1, {0.2f, 0.2f, 0.2f, 1});
        test::SetPixel(two, 1, 0, {0.7f, 0.7f, 0.7f, 1});
        e->SetInput(0, two);
        e->SetValue(0, 0.5f);
        const Tile t = Draw(dc, e, 2);
        EXPECT_FLOAT_EQ(t.px[0], 0.0f);
        EXPECT_FLOAT_EQ(t.px[4], 1.0f);
    }
}

// Every effect's shader file names a kernel the program registers: each
// effect loads its shader, places itself in its graph and draws.
template <class... E>
void DrawEachEffect(DeviceContext& dc) {
    (
        [&] {
            SCOPED_TRACE(E::kShaderFile);
            HRESULT hr = E_FAIL;
            auto e = CreateRegistered<E>(dc, &hr);
            ASSERT_TRUE(e) << std::hex << hr;
            for (uint32_t i = 0; i < e->GetInputCount(); ++i) e->SetInput(i, Solid(2, 1, {0.5f, 0.25f, 0.5f, 1}));
            Draw(dc, e, 2);
            EXPECT_GT(static_cast<CustomEffect*>(e.get())->Graph()->NodeCount(), 0u);
        }(),
        ...);
}

TEST(SingleShaderKernels, EveryEffectFindsItsKernel) {
    DeviceContext dc(Factory::Create());
    DrawEachEffect<CD2DEffectExposure, CD2DEffectAddSolidColor, CD2DEffectBlackAndWhite, CD2DEffectThreshold,
                   CD2DEffectRGB, CD2DEffectLevels, CD2DEffectVignette, CD2DEffectUnsharpMask, CD2DEffectVibrance,
                   CD2DEffectGradientMap, CD2DEffect3DLUT, CD2DEffectEmboss, CD2DEffectAlphaThreshold,
                   CD2DEffectAdjustAlpha, CD2DEffectHSL, CD2DEffectBumpMapBlend, CD2DEffectSubtract,
                   CD2DEffectColorBalance>(dc);
}

TEST(SingleShaderKernels, IdentityLutAndUnsharpEdge) {
    DeviceContext dc(Factory::Create());
    // A 4-point identity table: 4 slices of 4 x 4 in a 2 x 2 grid.
    auto lutBmp = Bitmap::Create({8, 8}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 4; ++g)
            for (int r = 0; r < 4; ++r)
                test::SetPixel(lutBmp, uint32_t((b % 2) * 4 + r), uint32_t((b / 2) * 4 + g),
                               {r / 3.0f, g / 3.0f, b / 3.0f, 1});
    auto lut = CreateRegistered<CD2DEffect3DLUT>(dc);
    ASSERT_TRUE(lut);
    auto src = Solid(1, 1, {0.2f, 0.5f, 0.9f, 1});
    lut->SetInput(0, src);
    lut->SetInput(1, lutBmp);
    lut->SetValue(0, Vector2F{2, 2});
    lut->SetValue(1, 4.0f);
    const Tile t = Draw(dc, lut, 1);
    EXPECT_NEAR(t.px[0], 0.2f, 1e-5);
    EXPECT_NEAR(t.px[1], 0.5f, 1e-5);
    EXPECT_NEAR(t.px[2], 0.9f, 1e-5);

    // Unsharp mask: flat areas stay, the edge gains contrast.
    auto edge = Solid(40, 1, {0.3f, 0.3f, 0.3f, 1});
    for (uint32_t x = 20; x < 40; ++x) test::SetPixel(edge, x, 0, {0.6f, 0.6f, 0.6f, 1});
    auto usm = CreateRegistered<CD2DEffectUnsharpMask>(dc);
    ASSERT_TRUE(usm);
    usm->SetInput(0, edge);
    usm->SetValue(0, 0.5f);  // strength
    usm->SetValue(1, 4.0f);  // radius: blur deviation 2
    const Tile u = Draw(dc, usm, 40);
    EXPECT_NEAR(u.At(2, 0)[0], 0.3f, 1e-5);
    EXPECT_LT(u.At(19, 0)[0], 0.3f - 0.01f);
    EXPECT_GT(u.At(20, 0)[0], 0.6f + 0.01f);
}

TEST(CustomEffects, ColorBalanceLookupBitmap) {
    DeviceContext dc(Factory::Create());
    std::vector<float> values(4096, 0.5f);
    auto b = CreateColorBalanceLookupBitmap(&dc, values.data(), values.size());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPixelSize(), (SizeU{256, 4}));
    EXPECT_EQ(b->GetPixelFormat().format, DxgiFormat::R32G32B32A32_Float);
    EXPECT_FALSE(CreateColorBalanceLookupBitmap(&dc, values.data(), 1023));  // height 0
}

TEST(CustomEffectFactory, RegistrationErrors) {
    auto f = Factory::Create();
    auto create = [](IUnknownBase** out) -> HRESULT {
        *out = nullptr;
        return E_OUTOFMEMORY;
    };
    const char* good = "<?xml version='1.0'?><Effect><Inputs><Input name='Source'/></Inputs>"
                       "<Property name='A' type='float'><Property name='DisplayName' type='string' value='A'/>"
                       "</Property></Effect>";
    PropertyBinding wrong{"B", [](IUnknownBase*, const BYTE*, UINT32) { return S_OK; }, nullptr};
    EXPECT_EQ(f->RegisterEffectFromString(GUID{1, 0, 0, {}}, "<Effect>", nullptr, 0, create), E_INVALIDARG);
    EXPECT_EQ(f->RegisterEffectFromString(GUID{1, 0, 0, {}}, good, &wrong, 1, create), E_INVALIDARG);
    EXPECT_EQ(f->RegisterEffectFromString(GUID{1, 0, 0, {}}, good, nullptr, 0, nullptr), E_INVALIDARG);
    HRESULT hr = S_OK;
    EXPECT_FALSE(f->CreateEffect(GUID{1, 0, 0, {}}, &hr));
    EXPECT_EQ(hr, D2DERR_EFFECT_IS_NOT_REGISTERED);
    ASSERT_EQ(f->RegisterEffectFromString(GUID{1, 0, 0, {}}, good, nullptr, 0, create), S_OK);
    EXPECT_FALSE(f->CreateEffect(GUID{1, 0, 0, {}}, &hr));
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    std::string kernel;
    const std::string manifest = MakeShaderManifest("Exposure");
    EXPECT_TRUE(ParseShaderManifest(reinterpret_cast<const BYTE*>(manifest.data()), manifest.size(), &kernel));
    EXPECT_EQ(kernel, "Exposure");
    const char junk[] = "DXBC\x01\x02";
    EXPECT_FALSE(ParseShaderManifest(reinterpret_cast<const BYTE*>(junk), sizeof junk, &kernel));
}

}  // namespace
}  // namespace pgpu
