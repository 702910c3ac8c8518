#include "platform/gfx/core/image.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace gfx {

int BytesPerPixel(DxgiFormat f) {
    switch (f) {
        case DxgiFormat::B8G8R8A8_UNorm: return 4;
        case DxgiFormat::A8_UNorm: return 1;
        case DxgiFormat::R16G16B16A16_UNorm: return 8;
        case DxgiFormat::R32G32B32A32_Float: return 16;
        default: return 0;
    }
}

namespace {

// Rounded to nearest and limited; not-a-number gives 0 (max(0, NaN) is 0).
inline uint8_t ToU8(float v) {
    return static_cast<uint8_t>(std::min(std::max(0.0f, v * 255.0f + 0.5f), 255.0f));
}
inline uint16_t ToU16(float v) {
    return static_cast<uint16_t>(std::min(std::max(0.0f, v * 65535.0f + 0.5f), 65535.0f));
}

}  // namespace

void LoadRow(const ImageView& v, uint32_t y, uint32_t x, uint32_t count, float* out) {
    const uint8_t* row = v.Row(y);
    const AlphaMode am = v.format.alphaMode;
    switch (v.format.format) {
        case DxgiFormat::B8G8R8A8_UNorm: {
            const uint8_t* p = row + size_t(x) * 4;
            const __m128 k = _mm_set1_ps(1.0f / 255.0f);
            const __m128i zero = _mm_setzero_si128();
            uint32_t i = 0;
            // Four pixels a load; each lane converts as the single-pixel loop does.
            for (; i + 4 <= count; i += 4, p += 16, out += 16) {
                const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i lo = _mm_unpacklo_epi8(q, zero), hi = _mm_unpackhi_epi8(q, zero);
                const __m128i w[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                      _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
                for (int j = 0; j < 4; ++j) {
                    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(w[j]), k);
                    _mm_storeu_ps(out + j * 4, _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)));
                }
            }
            for (; i < count; ++i, p += 4, out += 4) {
                uint32_t bgra;
                std::memcpy(&bgra, p, 4);
                const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bgra)), zero), zero);
                // B, G, R, A lanes to R, G, B, A.
                const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(v), k);
                _mm_storeu_ps(out, _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)));
            }
            break;
        }
        case DxgiFormat::A8_UNorm: {
            const uint8_t* p = row + x;
            for (uint32_t i = 0; i < count; ++i, out += 4) {
                out[0] = out[1] = out[2] = 0.0f;
                out[3] = p[i] * (1.0f / 255.0f);
            }
            return;  // alpha-only: no colour to premultiply
        }
        case DxgiFormat::R16G16B16A16_UNorm: {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(row) + size_t(x) * 4;
            constexpr float k = 1.0f / 65535.0f;
            for (uint32_t i = 0; i < count; ++i, p += 4, out += 4)
                for (int c = 0; c < 4; ++c) out[c] = p[c] * k;
            break;
        }
        case DxgiFormat::R32G32B32A32_Float: {
            std::memcpy(out, row + size_t(x) * 16, size_t(count) * 16);
            out += size_t(count) * 4;
            break;
        }
        default: std::memset(out, 0, size_t(count) * 16); return;
    }
    out -= size_t(count) * 4;
    if (am == AlphaMode::Ignore) {
        for (uint32_t i = 0; i < count; ++i) out[i * 4 + 3] = 1.0f;
    } else if (am == AlphaMode::Straight) {
        for (uint32_t i = 0; i < count; ++i) {
            float* p = out + i * 4;
            p[0] *= p[3];
            p[1] *= p[3];
            p[2] *= p[3];
        }
    }
}

void StoreRow(const ImageView& v, uint32_t y, uint32_t x, uint32_t count, const float* in) {
    uint8_t* row = v.Row(y);
    const bool straight = v.format.alphaMode == AlphaMode::Straight;
    float tmp[4];
    auto pixel = [&](const float* s) -> const float* {
        if (!straight) return s;
        const float a = s[3];
        const float inv = a > 0 ? 1.0f / a : 0.0f;
        tmp[0] = s[0] * inv;
        tmp[1] = s[1] * inv;
        tmp[2] = s[2] * inv;
        tmp[3] = a;
        return tmp;
    };
    switch (v.format.format) {
        case DxgiFormat::B8G8R8A8_UNorm: {
            uint8_t* p = row + size_t(x) * 4;
            if (!straight) {
                // The same arithmetic as ToU8, four channels at a time.
                const __m128 k = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(),
                             top = _mm_set1_ps(255.0f);
                auto lanes = [&](const float* s) {
                    __m128 f = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s), k), half);
                    f = _mm_min_ps(_mm_max_ps(f, zero), top);  // NaN becomes 0
                    return _mm_cvttps_epi32(_mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)));
                };
                uint32_t i = 0;
                // Four pixels a store, each as the single-pixel loop below.
                for (; i + 4 <= count; i += 4, p += 16, in += 16) {
                    const __m128i w01 = _mm_packs_epi32(lanes(in), lanes(in + 4));
                    const __m128i w23 = _mm_packs_epi32(lanes(in + 8), lanes(in + 12));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(w01, w23));
                }
                for (; i < count; ++i, p += 4, in += 4) {
                    __m128 f = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in), k), half);
                    f = _mm_min_ps(_mm_max_ps(f, zero), top);  // NaN becomes 0
                    f = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2));
                    const __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(f), _mm_setzero_si128());
                    const uint32_t bgra = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
                    std::memcpy(p, &bgra, 4);
                }
                break;
            }
            for (uint32_t i = 0; i < count; ++i, p += 4, in += 4) {
                const float* s = pixel(in);
                p[0] = ToU8(s[2]);
                p[1] = ToU8(s[1]);
                p[2] = ToU8(s[0]);
                p[3] = ToU8(s[3]);
            }
            break;
        }
        case DxgiFormat::A8_UNorm:
            for (uint32_t i = 0; i < count; ++i) row[x + i] = ToU8(in[i * 4 + 3]);
            break;
        case DxgiFormat::R16G16B16A16_UNorm: {
            uint16_t* p = reinterpret_cast<uint16_t*>(row) + size_t(x) * 4;
            for (uint32_t i = 0; i < count; ++i, p += 4, in += 4) {
                const float* s = pixel(in);
                for (int c = 0; c < 4; ++c) p[c] = ToU16(s[c]);
            }
            break;
        }
        case DxgiFormat::R32G32B32A32_Float: {
            float* p = reinterpret_cast<float*>(row + size_t(x) * 16);
            for (uint32_t i = 0; i < count; ++i, p += 4, in += 4) {
                const float* s = pixel(in);
                std::memcpy(p, s, 16);
            }
            break;
        }
        default: break;
    }
}

std::shared_ptr<Bitmap> Bitmap::Create(SizeU size, PixelFormat format, uint32_t options) {
    const int bpp = BytesPerPixel(format.format);
    if (bpp == 0 || size.width == 0 || size.height == 0) return nullptr;
    if (size.width > (1u << 24) || size.height > (1u << 24)) return nullptr;
    auto b = std::shared_ptr<Bitmap>(new Bitmap());
    b->size_ = size;
    b->format_ = format;
    b->options_ = options;
    b->stride_ = (int64_t(size.width) * bpp + 15) & ~int64_t(15);
    try {
        b->pixels_.assign(size_t(b->stride_) * size.height, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return b;
}

std::shared_ptr<Bitmap> Bitmap::CreateFrom(SizeU size, PixelFormat format, const void* src, int64_t srcStride,
                                           uint32_t options) {
    auto b = Create(size, format, options);
    if (b && src && FAILED(b->CopyFromMemory(nullptr, src, static_cast<uint32_t>(srcStride)))) return nullptr;
    return b;
}

HRESULT Bitmap::CopyFromMemory(const RectU* dst, const void* src, uint32_t srcPitch) {
    if (!src) return E_INVALIDARG;
    RectU r = dst ? *dst : RectU{0, 0, size_.width, size_.height};
    if (r.right > size_.width || r.bottom > size_.height || r.left > r.right || r.top > r.bottom)
        return E_INVALIDARG;
    const int bpp = BytesPerPixel(format_.format);
    const size_t bytes = size_t(r.right - r.left) * bpp;
    if (srcPitch < bytes) return E_INVALIDARG;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (uint32_t y = r.top; y < r.bottom; ++y, s += srcPitch)
        std::memcpy(pixels_.data() + y * stride_ + size_t(r.left) * bpp, s, bytes);
    return S_OK;
}

HRESULT Bitmap::CopyFromBitmap(uint32_t x, uint32_t y, const Bitmap& src, const RectU* srcRect) {
    if (src.format_.format != format_.format) return E_INVALIDARG;
    RectU r = srcRect ? *srcRect : RectU{0, 0, src.size_.width, src.size_.height};
    if (r.right > src.size_.width || r.bottom > src.size_.height || r.left > r.right || r.top > r.bottom)
        return E_INVALIDARG;
    if (x + (r.right - r.left) > size_.width || y + (r.bottom - r.top) > size_.height) return E_INVALIDARG;
    const int bpp = BytesPerPixel(format_.format);
    for (uint32_t row = r.top; row < r.bottom; ++row)
        std::memmove(pixels_.data() + (y + row - r.top) * stride_ + size_t(x) * bpp,
                     src.pixels_.data() + row * src.stride_ + size_t(r.left) * bpp, size_t(r.right - r.left) * bpp);
    return S_OK;
}

void Bitmap::Render(Tile& out) {
    const RectL r = Intersect(out.rect, Bounds());
    if (!(r == out.rect)) std::fill(out.px.begin(), out.px.end(), 0.0f);
    if (r.Empty()) return;
    const ImageView v = View();
    for (int32_t y = r.top; y < r.bottom; ++y)
        LoadRow(v, uint32_t(y), uint32_t(r.left), uint32_t(r.Width()),
                out.Row(y) + size_t(r.left - out.rect.left) * 4);
}

void RenderImage(Image* img, Tile& out) {
    if (!img) {
        std::fill(out.px.begin(), out.px.end(), 0.0f);
        return;
    }
    // Collect the per-pixel run; the image below it renders the tile once.
    Image* ops[64];
    int n = 0;
    Image* cur = img;
    while (n < 64) {
        Image* in = cur->PerPixelInput();
        if (!in) break;
        ops[n++] = cur;
        cur = in;
    }
    if (n == 0) {
        img->Render(out);
        return;
    }
    RenderImage(cur, out);
    const int32_t w = out.Width();
    for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
        float* row = out.Row(y);
        for (int i = n - 1; i >= 0; --i) ops[i]->ApplyRow(row, w, out.rect.left, y);
    }
}

bool RenderRunToTarget(Image* img, const RectL& rect, const ImageView& target) {
    if (!img || rect.Empty()) return false;
    Image* ops[64];
    int n = 0;
    Image* cur = img;
    while (Image* in = cur->PerPixelInput()) {
        if (n == 64) return false;
        ops[n++] = cur;
        cur = in;
    }
    auto* bmp = dynamic_cast<Bitmap*>(cur);
    if (!bmp) return false;
    const RectL b = bmp->Bounds();
    if (!(Intersect(rect, b) == rect)) return false;
    if (rect.left < 0 || rect.top < 0 || uint32_t(rect.right) > target.width || uint32_t(rect.bottom) > target.height)
        return false;
    // Short spans keep the pixels in the first-level cache while every node
    // of the run goes over them.
    constexpr int32_t kSpan = 256;
    alignas(16) float buf[kSpan * 4];
    const ImageView src = bmp->View();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; x += kSpan) {
            const int32_t count = std::min(kSpan, rect.right - x);
            LoadRow(src, uint32_t(y), uint32_t(x), uint32_t(count), buf);
            for (int i = n - 1; i >= 0; --i) ops[i]->ApplyRow(buf, count, x, y);
            StoreRow(target, uint32_t(y), uint32_t(x), uint32_t(count), buf);
        }
    }
    return true;
}

bool WritesWholeTile(Image* img) {
    if (!img) return false;
    while (Image* in = img->PerPixelInput()) img = in;
    return dynamic_cast<Bitmap*>(img) != nullptr;
}

}  // namespace gfx
