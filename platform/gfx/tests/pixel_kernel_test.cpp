// Per-pixel kernels: a custom effect whose graph is one draw transform over
// its input and whose kernel has a row form joins the fused per-pixel run;
// the fused route, the tile route and a drawn target agree. Lookup textures
// reach the kernel by slot, empty slots included.
#include "platform/gfx/fx/custom_effect.h"
#include "platform/gfx/fx/kernel.h"
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

struct GainConstants {
    float gain;
};

// Colour times gain plus the value of the texture in slot 1 (slot 0 is left
// empty on purpose); alpha kept.
void GainRow(const PixelRowArgs& a, const GainConstants& k, float* px, int32_t count, int32_t, int32_t) {
    const ResourceTexture* t = a.Texture(1);
    const float add = t ? t->Texel(0, 0)[0] : -1.0f;
    for (int32_t i = 0; i < count; ++i, px += 4)
        for (int c = 0; c < 3; ++c) px[c] = px[c] * k.gain + add * px[3];
}

constexpr GUID kShader{0x11aa0001, 0x2222, 0x3333, {0, 1, 2, 3, 4, 5, 6, 7}};
constexpr GUID kClsid{0x11aa0002, 0x2222, 0x3333, {0, 1, 2, 3, 4, 5, 6, 7}};

// One draw transform; `grow` makes it ask for more than it gives, which
// keeps it off the fused route.
class GainEffect final : public IEffectImpl, public IDrawTransform {
public:
    static inline int32_t grow = 0;
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (iid == IID_IEffectImpl || iid == IID_IUnknownBase) *out = static_cast<IEffectImpl*>(this);
        else if (iid == IID_IDrawTransform || iid == IID_ITransform || iid == IID_ITransformNode)
            *out = static_cast<IDrawTransform*>(this);
        else return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) {
            if (texture_) texture_->Release();
            delete this;
        }
        return n;
    }
    HRESULT Initialize(EffectContext* context, TransformGraph* graph) override {
        const std::string m = MakeShaderManifest("test.gainRow");
        HRESULT hr = context->LoadPixelShader(kShader, reinterpret_cast<const BYTE*>(m.data()), UINT32(m.size()));
        if (FAILED(hr)) return hr;
        ResourceTextureProperties p;
        p.extents[0] = 1;
        p.extents[1] = 1;
        const float value = 0.125f;
        hr = context->CreateResourceTexture(nullptr, p, reinterpret_cast<const BYTE*>(&value), nullptr, 4, &texture_);
        if (FAILED(hr)) return hr;
        return graph->SetSingleTransformNode(static_cast<IDrawTransform*>(this));
    }
    HRESULT PrepareForRender(ChangeType) override { return S_OK; }
    HRESULT SetGraph(TransformGraph*) override { return E_NOTIMPL; }
    UINT32 GetInputCount() const override { return 1; }
    HRESULT MapOutputRectToInputRects(const RectL* o, RectL* in, UINT32) const override {
        *in = {o->left - grow, o->top - grow, o->right + grow, o->bottom + grow};
        return S_OK;
    }
    HRESULT MapInputRectsToOutputRect(const RectL* in, const RectL*, UINT32, RectL* o, RectL* opaque) override {
        *o = in[0];
        *opaque = {};
        return S_OK;
    }
    HRESULT MapInvalidRect(UINT32, RectL r, RectL* o) const override { return *o = r, S_OK; }
    HRESULT SetDrawInfo(DrawInfo* info) override {
        info->SetPixelShader(kShader);
        const GainConstants k{0.5f};
        info->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&k), sizeof k);
        return info->SetResourceTexture(1, texture_);
    }

private:
    ULONG refs_ = 1;
    ResourceTexture* texture_ = nullptr;
};

HRESULT CreateGain(IUnknownBase** out) {
    *out = static_cast<IEffectImpl*>(new GainEffect());
    return S_OK;
}

EffectPtr MakeGain(const FactoryPtr& f, ImagePtr input) {
    static const char* xml =
        "<?xml version='1.0'?><Effect><Property name='DisplayName' type='string' value='Gain'/>"
        "<Inputs><Input name='Source'/></Inputs></Effect>";
    EXPECT_EQ(f->RegisterEffectFromString(kClsid, xml, nullptr, 0, &CreateGain), S_OK);
    EffectPtr e = f->CreateEffect(kClsid);
    if (e) e->SetInput(0, std::move(input));
    return e;
}

TEST(PixelKernels, FusedRouteMatchesTileRouteAndDrawnTarget) {
    ASSERT_TRUE(RegisterPixelKernel<&GainRow>("test.gainRow"));
    ASSERT_TRUE(FindPixelRow("test.gainRow"));
    auto f = Factory::Create();
    auto src = test::Random8(37, 21, 5);
    // gain effect, then a built-in per-pixel effect over it: one fused run.
    auto gain = MakeGain(f, src);
    ASSERT_TRUE(gain);
    auto sat = test::Make(CLSID_Saturation, gain);
    sat->SetValue(SATURATION_PROP_SATURATION, 0.4f);

    struct Case {
        const char* what;
        int32_t grow;
        bool fused;
    } cases[] = {{"pass-through mapping: fused", 0, true}, {"growing mapping: tile route", 2, false}};
    std::vector<Tile> results;
    for (const Case& c : cases) {
        GainEffect::grow = c.grow;
        auto e = MakeGain(f, src);
        auto s = test::Make(CLSID_Saturation, e);
        s->SetValue(SATURATION_PROP_SATURATION, 0.4f);
        NextDrawGeneration();
        EXPECT_EQ(e->PerPixelInput() != nullptr, c.fused) << c.what;
        EXPECT_EQ(WritesWholeTile(s.get()), c.fused) << c.what;
        results.push_back(test::RenderRect(s, {-3, -2, 40, 23}));
        EXPECT_EQ(e->RenderStatus(), S_OK) << c.what;
    }
    GainEffect::grow = 0;
    ASSERT_EQ(results[0].px.size(), results[1].px.size());
    for (size_t i = 0; i < results[0].px.size(); ++i) ASSERT_NEAR(results[0].px[i], results[1].px[i], 1e-6f) << i;
    // Outside the source everything stays transparent; inside, the texture
    // of slot 1 was seen (slot 0 empty).
    EXPECT_EQ(test::Px(results[0], -1, 0), (std::array<float, 4>{0, 0, 0, 0}));
    const uint8_t* p = src->Data() + 4 * src->Stride() + 7 * 4;
    Tile one = test::RenderRect(MakeGain(f, src), {7, 4, 8, 5});
    const float a = p[3] / 255.0f;
    EXPECT_NEAR(one.px[0], p[2] / 255.0f * 0.5f + 0.125f * a, 1e-6f);
    EXPECT_NEAR(one.px[3], a, 1e-6f);

    // Drawn on an 8-bit target the fused run goes straight to the target
    // and gives what storing the rendered tile gives.
    DeviceContext dc(f);
    auto target = Bitmap::Create({37, 21}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.DrawImage(sat, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    auto expect = Bitmap::Create({37, 21}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    Tile whole = test::RenderRect(sat, {0, 0, 37, 21});
    for (int32_t y = 0; y < 21; ++y) StoreRow(expect->View(), uint32_t(y), 0, 37, whole.Row(y));
    for (int32_t y = 0; y < 21; ++y)
        ASSERT_EQ(0, std::memcmp(target->Data() + y * target->Stride(), expect->Data() + y * expect->Stride(), 37 * 4))
            << "row " << y;
}

TEST(PixelKernels, PlainRegistrationDropsTheRowForm) {
    ASSERT_TRUE(RegisterPixelKernel<&GainRow>("test.rowThenPlain"));
    ASSERT_TRUE(RegisterKernel("test.rowThenPlain", FindKernel("test.rowThenPlain")));
    EXPECT_FALSE(FindPixelRow("test.rowThenPlain"));
    EXPECT_FALSE(RegisterPixelKernel("test.noRow", FindKernel("test.rowThenPlain"), nullptr));
    EXPECT_FALSE(FindKernel("test.noRow"));
}

}  // namespace
}  // namespace gfx
