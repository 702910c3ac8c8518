// Helpers for the tests of the program's effects: registration and creation
// on a device context, drawing into a float target, generated pictures, and
// the straight colour of a premultiplied pixel.
#pragma once

#include "platform/gfx/fx/custom_effect.h"
#include "platform/gfx/tests/test_util.h"
#include "platform/system/guid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

namespace pgpu::test {

// A device context whose factory has the effect registered (as every caller
// does before creating an effect).
template <class E>
gfx::EffectPtr CreateRegistered(gfx::DeviceContext& dc, gfx::HRESULT* hr = nullptr) {
    EXPECT_EQ(E::Register(dc.GetFactory().get()), gfx::S_OK);
    return dc.CreateEffect(E::kClsid, hr);
}

// The implementation object behind a custom effect.
template <class E>
E* ImplOf(const gfx::EffectPtr& e) {
    return static_cast<E*>(static_cast<gfx::IEffectImpl*>(static_cast<gfx::CustomEffect*>(e.get())->Impl()));
}

inline gfx::HRESULT SetF(gfx::Effect& e, uint32_t index, float v) {
    return e.SetValue(index, gfx::PropertyType::Unknown, &v, 4);
}
inline float GetF(gfx::Effect& e, uint32_t index) {
    float v = -999;
    EXPECT_EQ(e.GetValue(index, gfx::PropertyType::Unknown, &v, 4), gfx::S_OK);
    return v;
}
inline gfx::HRESULT SetV2(gfx::Effect& e, uint32_t index, float x, float y) {
    const float v[2] = {x, y};
    return e.SetValue(index, gfx::PropertyType::Unknown, v, 8);
}

// The effects made into nodes of a custom effect's graph whose first
// property has that name ("StandardDeviation" for Gaussian blurs, "Scale"
// for scales), in the order they were added; prepared for a draw first.
inline std::vector<gfx::EffectPtr> GraphEffects(const gfx::EffectPtr& custom, const char* firstProperty) {
    auto* c = static_cast<gfx::CustomEffect*>(custom.get());
    gfx::NextDrawGeneration();
    c->Bounds();
    std::vector<gfx::EffectPtr> out;
    for (size_t i = 0; i < c->Graph()->NodeCount(); ++i)
        if (gfx::EffectPtr e = gfx::EffectOfNode(c->Graph()->NodeAt(i)); e && e->GetPropertyName(0) == firstProperty)
            out.push_back(e);
    return out;
}

// Draws the effect's output over w x h pixels into a float target (source
// copy); EndDraw's answer goes to *hr.
inline gfx::Tile Draw(gfx::DeviceContext& dc, const gfx::ImagePtr& img, uint32_t w, uint32_t h,
                      gfx::HRESULT* hr = nullptr) {
    using namespace gfx;
    auto target = Bitmap::Create({w, h}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.DrawImage(img, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    const HRESULT r = dc.EndDraw();
    if (hr) *hr = r;
    else EXPECT_EQ(r, S_OK);
    Tile t;
    t.Reset({0, 0, int32_t(w), int32_t(h)});
    for (uint32_t y = 0; y < h; ++y) LoadRow(target->View(), y, 0, w, t.Row(int32_t(y)));
    return t;
}

// An 8-bit premultiplied picture: colour(x, y) gives straight r, g, b, a bytes.
inline gfx::BitmapPtr Picture8(uint32_t w, uint32_t h, const std::function<std::array<int, 4>(int, int)>& colour) {
    using namespace gfx;
    auto b = Bitmap::Create({w, h}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const auto c = colour(int(x), int(y));
            uint8_t* p = b->Data() + y * b->Stride() + x * 4;
            p[0] = uint8_t((c[2] * c[3] + 127) / 255);
            p[1] = uint8_t((c[1] * c[3] + 127) / 255);
            p[2] = uint8_t((c[0] * c[3] + 127) / 255);
            p[3] = uint8_t(c[3]);
        }
    return b;
}

// Every level of each channel somewhere, most pixels opaque, a few
// translucent and one transparent: 32 x 24 pixels.
inline gfx::BitmapPtr ColourSweep() {
    return Picture8(32, 24, [](int x, int y) {
        const int a = (x == 0 && y == 0) ? 0 : (y == 23 ? 128 : 255);
        return std::array<int, 4>{(x * 8 + y) & 255, (y * 11 + x * 3) & 255, (255 - x * 8) & 255, a};
    });
}

// The straight colour of a premultiplied float pixel; alpha last.
inline std::array<float, 4> Straight(const gfx::Tile& t, int32_t x, int32_t y) {
    const float* p = t.At(x, y);
    if (!p || p[3] <= 0) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// The straight colour of an 8-bit premultiplied pixel of a picture, in 0..1.
inline std::array<float, 4> Straight8(const gfx::BitmapPtr& b, uint32_t x, uint32_t y) {
    const uint8_t* p = b->Data() + y * b->Stride() + x * 4;
    if (p[3] == 0) return {0, 0, 0, 0};
    const float a = p[3] / 255.0f;
    return {std::min(1.0f, p[2] / 255.0f / a), std::min(1.0f, p[1] / 255.0f / a), std::min(1.0f, p[0] / 255.0f / a),
            a};
}

// Points the shader folder elsewhere for one test.
struct ShaderFolderOverride {
    explicit ShaderFolderOverride(const char* dir) { setenv("TOLVEX_D2D_CUSTOM_EFFECTS", dir, 1); }
    ~ShaderFolderOverride() { unsetenv("TOLVEX_D2D_CUSTOM_EFFECTS"); }
};

}  // namespace pgpu::test
