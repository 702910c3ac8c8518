// What the row kernels of the program's per-pixel effects share: a row of
// premultiplied RGBA floats visited as straight colour in 0..1 and written
// back premultiplied, transparent pixels left transparent.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace pgpu {

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// f(float rgb[3]) changes the straight colour of each pixel that is not
// transparent; alpha is kept.
template <class F>
inline void ForStraightColours(float* px, int32_t count, F&& f) {
    for (int32_t i = 0; i < count; ++i, px += 4) {
        const float a = px[3];
        if (!(a > 0)) {
            px[0] = px[1] = px[2] = px[3] = 0;
            continue;
        }
        float c[3];
        if (a >= 1.0f) {
            for (int k = 0; k < 3; ++k) c[k] = Clamp01(px[k]);
        } else {
            const float inv = 1.0f / a;
            for (int k = 0; k < 3; ++k) c[k] = Clamp01(px[k] * inv);
        }
        f(c);
        const float al = a < 1.0f ? a : 1.0f;
        for (int k = 0; k < 3; ++k) px[k] = Clamp01(c[k]) * al;
        px[3] = al;
    }
}

// exp(-x) for x >= 0 to about 1e-5 relative, through 2^v with a polynomial
// for the fraction (x above 87 gives 0).
inline float ExpNeg(float x) {
    float v = -x * 1.44269504f;
    if (!(v > -126.0f)) return 0.0f;
    const float fi = std::floor(v), f = v - fi;
    const float p =
        1.0f + f * (0.69314718f + f * (0.24022651f + f * (0.05550411f + f * (0.00961813f + f * 0.00133336f))));
    const uint32_t bits = uint32_t(int32_t(fi) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, 4);
    return p * scale;
}

// Four of ExpNeg at once, with the same steps (the same results).
inline __m128 ExpNeg4(__m128 x) {
    const __m128 v = _mm_mul_ps(_mm_xor_ps(x, _mm_set1_ps(-0.0f)), _mm_set1_ps(1.44269504f));
    const __m128 live = _mm_cmpgt_ps(v, _mm_set1_ps(-126.0f));
    const __m128 safe = _mm_and_ps(live, v);  // 0 where the result is 0
    // floor: truncation toward zero, one less where that went up.
    const __m128i ti = _mm_cvttps_epi32(safe);
    const __m128 t = _mm_cvtepi32_ps(ti);
    const __m128 up = _mm_cmpgt_ps(t, safe);
    const __m128 fi = _mm_sub_ps(t, _mm_and_ps(up, _mm_set1_ps(1.0f)));
    const __m128 f = _mm_sub_ps(safe, fi);
    __m128 p = _mm_add_ps(_mm_set1_ps(0.00961813f), _mm_mul_ps(f, _mm_set1_ps(0.00133336f)));
    p = _mm_add_ps(_mm_set1_ps(0.05550411f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(0.24022651f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(0.69314718f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(f, p));
    const __m128i e = _mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(fi), _mm_set1_epi32(127)), 23);
    return _mm_and_ps(live, _mm_mul_ps(p, _mm_castsi128_ps(e)));
}

// Luminance and colour differences of premultiplied RGB, and back.
inline void ToYCC(const float* p, float& y, float& cb, float& cr) {
    y = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    cb = p[2] - y;
    cr = p[0] - y;
}
inline void FromYCC(float y, float cb, float cr, float* p) {
    p[0] = y + cr;
    p[2] = y + cb;
    p[1] = (y - 0.299f * p[0] - 0.114f * p[2]) * (1.0f / 0.587f);
}

}  // namespace pgpu
