// Per-pixel colour effects: Premultiply, Unpremultiply, Color matrix,
// Saturation, Table and Discrete transfer; and Flood.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <immintrin.h>
#include <limits>
#include <type_traits>

namespace gfx {

namespace {

// SSE helpers: a pixel is one register (R, G, B, A). The min and max forms
// below return what std::min / std::max return, not-a-number included.
template <int C>
inline __m128 Lane(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(C, C, C, C));
}
// std::max(x, lo) and std::min(x, hi)
inline __m128 MaxOf(__m128 x, __m128 lo) { return _mm_max_ps(lo, x); }
inline __m128 MinOf(__m128 x, __m128 hi) { return _mm_min_ps(hi, x); }
// Colour lanes from c, alpha lane from a.
inline __m128 WithAlpha(__m128 c, __m128 a) {
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(mask, c), _mm_and_ps(mask, a));
}

// Four pixels as planes (R, G, B, A registers) and back.
inline void LoadQuad(const float* p, __m128& r, __m128& g, __m128& b, __m128& a) {
    r = _mm_loadu_ps(p);
    g = _mm_loadu_ps(p + 4);
    b = _mm_loadu_ps(p + 8);
    a = _mm_loadu_ps(p + 12);
    _MM_TRANSPOSE4_PS(r, g, b, a);
}
inline void StoreQuad(float* p, __m128 r, __m128 g, __m128 b, __m128 a) {
    _MM_TRANSPOSE4_PS(r, g, b, a);
    _mm_storeu_ps(p, r);
    _mm_storeu_ps(p + 4, g);
    _mm_storeu_ps(p + 8, b);
    _mm_storeu_ps(p + 12, a);
}

// The wide forms below run where the processor has AVX2: eight pixels a step,
// each lane with the same operations in the same order as the four-pixel
// forms, so results are bit for bit the same. A plane's lanes hold pixels
// 0, 2, 4, 6, 1, 3, 5, 7; StoreOct puts them back.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define TOLVEX_AVX2 __attribute__((target("avx2")))

TOLVEX_AVX2 inline void Transpose8(__m256& v0, __m256& v1, __m256& v2, __m256& v3) {
    const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
    const __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
    v0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    v1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    v2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    v3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
TOLVEX_AVX2 inline void LoadOct(const float* p, __m256& r, __m256& g, __m256& b, __m256& a) {
    r = _mm256_loadu_ps(p);
    g = _mm256_loadu_ps(p + 8);
    b = _mm256_loadu_ps(p + 16);
    a = _mm256_loadu_ps(p + 24);
    Transpose8(r, g, b, a);
}
TOLVEX_AVX2 inline void StoreOct(float* p, __m256 r, __m256 g, __m256 b, __m256 a) {
    Transpose8(r, g, b, a);
    _mm256_storeu_ps(p, r);
    _mm256_storeu_ps(p + 8, g);
    _mm256_storeu_ps(p + 16, b);
    _mm256_storeu_ps(p + 24, a);
}

// [r g b a 1] x m on whole groups of eight pixels; returns the pixels done.
template <bool kPremul>
TOLVEX_AVX2 int32_t ColorMatrixWide(float* p, int32_t n, const float (*m)[4], float lo, float hi) {
    const __m256 vlo = _mm256_set1_ps(lo), vhi = _mm256_set1_ps(hi), zero = _mm256_setzero_ps(),
                 one = _mm256_set1_ps(1.0f), tiny = _mm256_set1_ps(1e-30f);
    __m256 mm[5][4];
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 4; ++c) mm[k][c] = _mm256_set1_ps(m[k][c]);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, p += 32) {
        __m256 r, g, b, a;
        LoadOct(p, r, g, b, a);
        if constexpr (kPremul) {
            const __m256 inv = _mm256_div_ps(one, _mm256_max_ps(tiny, a));
            r = _mm256_mul_ps(r, inv);
            g = _mm256_mul_ps(g, inv);
            b = _mm256_mul_ps(b, inv);
        }
        __m256 o[4];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            __m256 t = _mm256_add_ps(_mm256_mul_ps(r, mm[0][c]), _mm256_mul_ps(g, mm[1][c]));
            t = _mm256_add_ps(t, _mm256_mul_ps(b, mm[2][c]));
            t = _mm256_add_ps(t, _mm256_mul_ps(a, mm[3][c]));
            o[c] = _mm256_add_ps(t, mm[4][c]);
        }
        const __m256 oa = _mm256_min_ps(one, _mm256_max_ps(zero, o[3]));
#pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) {
            o[c] = _mm256_min_ps(vhi, _mm256_max_ps(vlo, o[c]));
            if constexpr (kPremul) o[c] = _mm256_mul_ps(o[c], oa);
        }
        StoreOct(p, o[0], o[1], o[2], oa);
    }
    return i;
}

// The 3x3 saturate matrix (rows per output channel) on groups of eight.
TOLVEX_AVX2 int32_t SaturationWide(float* p, int32_t n, const float (*m)[3]) {
    const __m256 zero = _mm256_setzero_ps();
    __m256 mm[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) mm[c][k] = _mm256_set1_ps(m[c][k]);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, p += 32) {
        __m256 r, g, b, a;
        LoadOct(p, r, g, b, a);
        __m256 o[3];
#pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) {
            const __m256 t = _mm256_add_ps(_mm256_mul_ps(mm[c][0], r), _mm256_mul_ps(mm[c][1], g));
            o[c] = _mm256_min_ps(a, _mm256_max_ps(zero, _mm256_add_ps(t, _mm256_mul_ps(mm[c][2], b))));
        }
        StoreOct(p, o[0], o[1], o[2], a);
    }
    return i;
}

// True when the four pixels at p are all fully opaque (alpha exactly 1).
inline bool OpaqueQuad(const float* p) {
    const __m128 a01 = _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 a23 = _mm_shuffle_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 a = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0));
    return _mm_movemask_ps(_mm_cmpeq_ps(a, _mm_set1_ps(1.0f))) == 0xF;
}

// One input, each output pixel from the same input pixel: the renderer runs
// a chain of these row by row on one input tile.
class PerPixelEffect : public Effect {
public:
    PerPixelEffect() : Effect(1) {}
    RectL Bounds() override { return InputBounds(0); }
    Image* PerPixelInput() override { return inputs_[0].get(); }
    void Render(Tile& out) override {
        RenderInput(0, out.rect, out);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) ApplyRow(out.Row(y), out.Width(), out.rect.left, y);
    }
};

// Takes input values as straight colour and multiplies alpha in.
class PremultiplyEffect final : public PerPixelEffect {
public:
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const __m128 one = _mm_set1_ps(1.0f);
        int32_t i = 0;
        for (; i + 4 <= n; i += 4, p += 16) {
            // Multiplying by an alpha of exactly 1 changes nothing.
            if (OpaqueQuad(p)) continue;
            for (int j = 0; j < 16; j += 4) {
                const __m128 v = _mm_loadu_ps(p + j);
                _mm_storeu_ps(p + j, _mm_mul_ps(v, WithAlpha(Lane<3>(v), one)));
            }
        }
        for (; i < n; ++i, p += 4) {
            const __m128 v = _mm_loadu_ps(p);
            _mm_storeu_ps(p, _mm_mul_ps(v, WithAlpha(Lane<3>(v), one)));
        }
    }
};

class UnPremultiplyEffect final : public PerPixelEffect {
public:
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        // Colour is 0 wherever alpha is 0, so the tiny floor gives 0 there
        // without a branch.
        const __m128 one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-30f);
        int32_t i = 0;
        // One division for the alphas of four pixels.
        for (; i + 4 <= n; i += 4, p += 16) {
            // Dividing by an alpha of exactly 1 changes nothing.
            if (OpaqueQuad(p)) continue;
            const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4), v2 = _mm_loadu_ps(p + 8),
                         v3 = _mm_loadu_ps(p + 12);
            const __m128 a01 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 a23 = _mm_shuffle_ps(v2, v3, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 inv = _mm_div_ps(one, MaxOf(_mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0)), tiny));
            _mm_storeu_ps(p, _mm_mul_ps(v0, WithAlpha(Lane<0>(inv), one)));
            _mm_storeu_ps(p + 4, _mm_mul_ps(v1, WithAlpha(Lane<1>(inv), one)));
            _mm_storeu_ps(p + 8, _mm_mul_ps(v2, WithAlpha(Lane<2>(inv), one)));
            _mm_storeu_ps(p + 12, _mm_mul_ps(v3, WithAlpha(Lane<3>(inv), one)));
        }
        for (; i < n; ++i, p += 4) {
            const __m128 v = _mm_loadu_ps(p);
            const __m128 inv = _mm_div_ps(one, MaxOf(Lane<3>(v), tiny));
            _mm_storeu_ps(p, _mm_mul_ps(v, WithAlpha(inv, one)));
        }
    }
};

// [r g b a 1] x M (5x4). In premultiplied mode alpha is divided out first and
// multiplied back after; in straight mode the input values are used as they
// are.
class ColorMatrixEffect final : public PerPixelEffect {
public:
    ColorMatrixEffect() {
        AddProperty("ColorMatrix", PropertyType::Matrix5x4, Matrix5x4F{});
        AddProperty("AlphaMode", PropertyType::Enum, uint32_t(COLORMATRIX_ALPHA_MODE_PREMULTIPLIED),
                    [](const uint8_t* b, uint32_t) {
                        uint32_t v;
                        std::memcpy(&v, b, 4);
                        return v == 1 || v == 2;
                    });
        AddProperty("ClampOutput", PropertyType::Bool, uint32_t(0));
    }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const Matrix5x4F mat = Prop<Matrix5x4F>(COLORMATRIX_PROP_COLOR_MATRIX);
        const auto& m = mat.m;
        const bool premul = Prop<uint32_t>(COLORMATRIX_PROP_ALPHA_MODE) == COLORMATRIX_ALPHA_MODE_PREMULTIPLIED;
        const bool clampOut = Prop<uint32_t>(COLORMATRIX_PROP_CLAMP_OUTPUT) != 0;
        const float lo = clampOut ? 0.0f : -std::numeric_limits<float>::max();
        const float hi = clampOut ? 1.0f : std::numeric_limits<float>::max();
        const __m128 m0 = _mm_loadu_ps(m[0]), m1 = _mm_loadu_ps(m[1]), m2 = _mm_loadu_ps(m[2]),
                     m3 = _mm_loadu_ps(m[3]), m4 = _mm_loadu_ps(m[4]);
        const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f),
                     tiny = _mm_set1_ps(1e-30f);
        auto run = [&](auto premulTag) {
            constexpr bool kPremul = decltype(premulTag)::value;
            int32_t i = 0;
            // Four pixels at a time as planes; each lane sums in the same order.
            __m128 mm[5][4];
            for (int k = 0; k < 5; ++k)
                for (int c = 0; c < 4; ++c) mm[k][c] = _mm_set1_ps(m[k][c]);
            if (HasAvx2()) {
                const int32_t done = ColorMatrixWide<kPremul>(p, n, m, lo, hi);
                i += done;
                p += size_t(done) * 4;
            }
            for (; i + 4 <= n; i += 4, p += 16) {
                __m128 r, g, b, a;
                LoadQuad(p, r, g, b, a);
                if constexpr (kPremul) {
                    const __m128 inv = _mm_div_ps(one, MaxOf(a, tiny));
                    r = _mm_mul_ps(r, inv);
                    g = _mm_mul_ps(g, inv);
                    b = _mm_mul_ps(b, inv);
                }
                __m128 o[4];
                #pragma GCC unroll 4
                for (int c = 0; c < 4; ++c) {
                    __m128 t = _mm_add_ps(_mm_mul_ps(r, mm[0][c]), _mm_mul_ps(g, mm[1][c]));
                    t = _mm_add_ps(t, _mm_mul_ps(b, mm[2][c]));
                    t = _mm_add_ps(t, _mm_mul_ps(a, mm[3][c]));
                    o[c] = _mm_add_ps(t, mm[4][c]);
                }
                const __m128 oa = MinOf(MaxOf(o[3], zero), one);
                #pragma GCC unroll 4
                for (int c = 0; c < 3; ++c) {
                    o[c] = MinOf(MaxOf(o[c], vlo), vhi);
                    if constexpr (kPremul) o[c] = _mm_mul_ps(o[c], oa);
                }
                StoreQuad(p, o[0], o[1], o[2], oa);
            }
            for (; i < n; ++i, p += 4) {
                const __m128 v = _mm_loadu_ps(p);
                const __m128 a = Lane<3>(v);
                __m128 c = v;
                if constexpr (kPremul) c = _mm_mul_ps(v, _mm_div_ps(one, MaxOf(a, tiny)));
                // ((((r m0 + g m1) + b m2) + a m3) + m4), as the scalar sum.
                __m128 o = _mm_add_ps(_mm_mul_ps(Lane<0>(c), m0), _mm_mul_ps(Lane<1>(c), m1));
                o = _mm_add_ps(o, _mm_mul_ps(Lane<2>(c), m2));
                o = _mm_add_ps(o, _mm_mul_ps(a, m3));
                o = _mm_add_ps(o, m4);
                const __m128 oa = Lane<3>(MinOf(MaxOf(o, zero), one));
                __m128 col = MinOf(MaxOf(o, vlo), vhi);
                if constexpr (kPremul) col = _mm_mul_ps(col, oa);
                _mm_storeu_ps(p, WithAlpha(col, oa));
            }
        };
        if (premul) run(std::true_type{});
        else run(std::false_type{});
    }
};

// The saturate matrix of the W3C filter effects (Rec. 709 weights); 1 leaves
// colours, 0 makes them grey. Linear, so it works on premultiplied values.
class SaturationEffect final : public PerPixelEffect {
public:
    SaturationEffect() { AddProperty("Saturation", PropertyType::Float, 0.5f, FloatIn(0, 1)); }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const float s = Prop<float>(SATURATION_PROP_SATURATION);
        const float m[3][3] = {{0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s},
                               {0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s},
                               {0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s}};
        const __m128 c0 = _mm_setr_ps(m[0][0], m[1][0], m[2][0], 0), c1 = _mm_setr_ps(m[0][1], m[1][1], m[2][1], 0),
                     c2 = _mm_setr_ps(m[0][2], m[1][2], m[2][2], 0), zero = _mm_setzero_ps();
        __m128 mm[3][3];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) mm[c][k] = _mm_set1_ps(m[c][k]);
        int32_t i = 0;
        if (HasAvx2()) {
            i = SaturationWide(p, n, m);
            p += size_t(i) * 4;
        }
        for (; i + 4 <= n; i += 4, p += 16) {
            __m128 r, g, b, a;
            LoadQuad(p, r, g, b, a);
            __m128 o[3];
            #pragma GCC unroll 4
            for (int c = 0; c < 3; ++c) {
                const __m128 t = _mm_add_ps(_mm_mul_ps(mm[c][0], r), _mm_mul_ps(mm[c][1], g));
                o[c] = MinOf(MaxOf(_mm_add_ps(t, _mm_mul_ps(mm[c][2], b)), zero), a);
            }
            StoreQuad(p, o[0], o[1], o[2], a);
        }
        for (; i < n; ++i, p += 4) {
            const __m128 v = _mm_loadu_ps(p);
            const __m128 a = Lane<3>(v);
            __m128 o = _mm_add_ps(_mm_mul_ps(c0, Lane<0>(v)), _mm_mul_ps(c1, Lane<1>(v)));
            o = _mm_add_ps(o, _mm_mul_ps(c2, Lane<2>(v)));
            _mm_storeu_ps(p, WithAlpha(MinOf(MaxOf(o, zero), a), v));
        }
    }
};

// Per-channel transfer through a table of n values on straight colour:
// table (linear between entries, C*(n-1)) or discrete (entry floor(C*n)).
class TransferEffect final : public PerPixelEffect {
public:
    explicit TransferEffect(bool discrete) : discrete_(discrete) {
        const float def[2] = {0, 1};
        auto table = [](const uint8_t*, uint32_t n) { return n >= 4 && n % 4 == 0; };
        for (const char* ch : {"Red", "Green", "Blue", "Alpha"}) {
            AddProperty(std::string(ch) + "Table", PropertyType::Blob, def, sizeof def, table);
            AddProperty(std::string(ch) + "Disable", PropertyType::Bool, uint32_t(0));
        }
        AddProperty("ClampOutput", PropertyType::Bool, uint32_t(0));
    }
    float Map(const std::vector<uint8_t>& blob, float v) const {
        const size_t n = blob.size() / 4;
        const float* t = reinterpret_cast<const float*>(blob.data());
        v = std::clamp(v, 0.0f, 1.0f);
        if (discrete_) return t[std::min(n - 1, size_t(v * float(n)))];
        if (n == 1) return t[0];
        const float f = v * float(n - 1);
        const size_t k = std::min(n - 2, size_t(f));
        return t[k] + (f - float(k)) * (t[k + 1] - t[k]);
    }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const bool clampOut = Prop<uint32_t>(TRANSFER_PROP_CLAMP_OUTPUT) != 0;
        bool on[4];
        for (int c = 0; c < 4; ++c) on[c] = Prop<uint32_t>(uint32_t(c * 2 + 1)) == 0;
        for (int32_t i = 0; i < n; ++i, p += 4) {
            float s[4] = {p[0], p[1], p[2], p[3]};
            if (s[3] > 0)
                for (int c = 0; c < 3; ++c) s[c] /= s[3];
            for (int c = 0; c < 4; ++c) {
                if (on[c]) s[c] = Map(PropBytes(uint32_t(c * 2)), s[c]);
                if (clampOut) s[c] = std::clamp(s[c], 0.0f, 1.0f);
            }
            s[3] = std::clamp(s[3], 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c) p[c] = s[c] * s[3];
            p[3] = s[3];
        }
    }

private:
    bool discrete_;
};

class FloodEffect final : public Effect {
public:
    FloodEffect() : Effect(0) { AddProperty("Color", PropertyType::Vector4, Vector4F{0, 0, 0, 1}); }
    RectL Bounds() override { return kInfiniteRect; }
    void Render(Tile& out) override {
        const auto c = Prop<Vector4F>(FLOOD_PROP_COLOR);
        const float px[4] = {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
        for (size_t i = 0; i < out.px.size(); i += 4) std::copy(px, px + 4, &out.px[i]);
    }
};

}  // namespace

EffectPtr MakePremultiplyEffect() { return std::make_shared<PremultiplyEffect>(); }
EffectPtr MakeUnPremultiplyEffect() { return std::make_shared<UnPremultiplyEffect>(); }
EffectPtr MakeColorMatrixEffect() { return std::make_shared<ColorMatrixEffect>(); }
EffectPtr MakeSaturationEffect() { return std::make_shared<SaturationEffect>(); }
EffectPtr MakeTableTransferEffect() { return std::make_shared<TransferEffect>(false); }
EffectPtr MakeDiscreteTransferEffect() { return std::make_shared<TransferEffect>(true); }
EffectPtr MakeFloodEffect() { return std::make_shared<FloodEffect>(); }

EffectPtr CreateBuiltinEffect(const GUID& id) {
    struct Entry {
        const GUID* id;
        EffectPtr (*make)();
    };
    static const Entry table[] = {
        {&CLSID_Composite, MakeCompositeEffect},
        {&CLSID_Blend, MakeBlendEffect},
        {&CLSID_2DAffineTransform, Make2DAffineTransformEffect},
        {&CLSID_Scale, MakeScaleEffect},
        {&CLSID_GaussianBlur, MakeGaussianBlurEffect},
        {&CLSID_Premultiply, MakePremultiplyEffect},
        {&CLSID_UnPremultiply, MakeUnPremultiplyEffect},
        {&CLSID_TableTransfer, MakeTableTransferEffect},
        {&CLSID_DiscreteTransfer, MakeDiscreteTransferEffect},
        {&CLSID_Saturation, MakeSaturationEffect},
        {&CLSID_ConvolveMatrix, MakeConvolveMatrixEffect},
        {&CLSID_Morphology, MakeMorphologyEffect},
        {&CLSID_ColorMatrix, MakeColorMatrixEffect},
        {&CLSID_Shadow, MakeShadowEffect},
        {&CLSID_DirectionalBlur, MakeDirectionalBlurEffect},
        {&CLSID_ArithmeticComposite, MakeArithmeticCompositeEffect},
        {&CLSID_Border, MakeBorderEffect},
        {&CLSID_Flood, MakeFloodEffect},
        {&CLSID_Brightness, MakeBrightnessEffect},
        {&CLSID_DisplacementMap, MakeDisplacementMapEffect},
        {&CLSID_Turbulence, MakeTurbulenceEffect},
        {&CLSID_ColorManagement, MakeColorManagementEffect},
    };
    for (const auto& e : table)
        if (*e.id == id) return e.make();
    return nullptr;
}

}  // namespace gfx
