// Small helpers for the graphics tests: float images and pixel access.
#pragma once

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/device_context.h"

#include <random>

namespace gfx::test {

// A float RGBA (premultiplied) bitmap of w x h, every pixel `px`.
inline BitmapPtr Solid(uint32_t w, uint32_t h, std::array<float, 4> px) {
    auto b = Bitmap::Create({w, h}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) std::memcpy(b->Data() + y * b->Stride() + x * 16, px.data(), 16);
    return b;
}

inline void SetPixel(const BitmapPtr& b, uint32_t x, uint32_t y, std::array<float, 4> px) {
    std::memcpy(b->Data() + y * b->Stride() + x * 16, px.data(), 16);
}

// Random opaque-and-translucent 8-bit premultiplied pixels.
inline BitmapPtr Random8(uint32_t w, uint32_t h, uint32_t seed) {
    auto b = Bitmap::Create({w, h}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = b->Data() + y * b->Stride() + x * 4;
            p[3] = uint8_t(rng() % 256);
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(rng() % (p[3] + 1));
        }
    return b;
}

// Renders the image over r.
inline Tile RenderRect(const ImagePtr& img, RectL r) {
    Tile t;
    t.Reset(r);
    RenderImage(img.get(), t);
    return t;
}

inline std::array<float, 4> Px(const Tile& t, int32_t x, int32_t y) {
    const float* p = t.At(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline EffectPtr Make(const GUID& id, ImagePtr in0 = nullptr, ImagePtr in1 = nullptr) {
    auto e = CreateBuiltinEffect(id);
    if (in0) e->SetInput(0, std::move(in0));
    if (in1) e->SetInput(1, std::move(in1));
    return e;
}

}  // namespace gfx::test
