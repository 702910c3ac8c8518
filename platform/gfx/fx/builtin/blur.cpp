// Gaussian blur, Shadow, Directional blur, Morphology and Convolve matrix.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace gfx {

namespace {

// Below this deviation the blur is an exact sampled Gaussian, convolved
// directly; from this deviation up three box passes (running sums)
// approximate it, whatever the radius costs. From here up the box passes are
// also the faster of the two, even at small radii.
constexpr float kExactSigmaLimit = 2.0f;

bool Exact(float sigma) { return sigma < kExactSigmaLimit; }

void BoxRadii(float sigma, int32_t r[3]) {
    const double n = 3;
    const double wIdeal = std::sqrt(12.0 * sigma * sigma / n + 1);
    int32_t wl = int32_t(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const int32_t wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    const int32_t m = int32_t(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) r[i] = ((i < m ? wl : wu) - 1) / 2;
}

std::vector<float> GaussKernel(float sigma) {
    const int32_t R = int32_t(std::ceil(3 * sigma));
    std::vector<float> k(size_t(2 * R + 1));
    double sum = 0;
    for (int32_t i = -R; i <= R; ++i) sum += k[size_t(i + R)] = float(std::exp(-double(i) * i / (2.0 * sigma * sigma)));
    for (auto& v : k) v = float(v / sum);
    return k;
}

// Horizontal passes: K rows side by side (src[k] into dst[k], n pixels
// each), one pixel (four floats) of each row a step. A running sum is one
// long chain of dependent additions; K independent ones keep the adder busy.
// Each row's sums are the same, in the same order, whatever K is.
template <int K>
void BoxRows(const float* const* src, float* const* dst, int32_t n, int32_t r) {
    const __m128 inv = _mm_set1_ps(1.0f / float(2 * r + 1));
    __m128 acc[K];
    for (int k = 0; k < K; ++k) acc[k] = _mm_setzero_ps();
    for (int32_t i = 0; i < std::min(r, n); ++i)
        for (int k = 0; k < K; ++k) acc[k] = _mm_add_ps(acc[k], _mm_loadu_ps(src[k] + size_t(i) * 4));
    // Three stretches: the window's right end inside and left end outside,
    // both inside, right end outside.
    const int32_t e1 = std::min(n, r + 1), e2 = std::max(e1, n - r);
    int32_t i = 0;
    for (; i < e1; ++i)
        for (int k = 0; k < K; ++k) {
            if (i + r < n) acc[k] = _mm_add_ps(acc[k], _mm_loadu_ps(src[k] + size_t(i + r) * 4));
            _mm_storeu_ps(dst[k] + size_t(i) * 4, _mm_mul_ps(acc[k], inv));
        }
    for (; i < e2; ++i)
        for (int k = 0; k < K; ++k) {
            acc[k] = _mm_add_ps(acc[k], _mm_loadu_ps(src[k] + size_t(i + r) * 4));
            acc[k] = _mm_sub_ps(acc[k], _mm_loadu_ps(src[k] + size_t(i - r - 1) * 4));
            _mm_storeu_ps(dst[k] + size_t(i) * 4, _mm_mul_ps(acc[k], inv));
        }
    for (; i < n; ++i)
        for (int k = 0; k < K; ++k) {
            if (i + r < n) acc[k] = _mm_add_ps(acc[k], _mm_loadu_ps(src[k] + size_t(i + r) * 4));
            acc[k] = _mm_sub_ps(acc[k], _mm_loadu_ps(src[k] + size_t(i - r - 1) * 4));
            _mm_storeu_ps(dst[k] + size_t(i) * 4, _mm_mul_ps(acc[k], inv));
        }
}

// Vertical pass (running sums per column) from src into dst, a whole row
// at a time; acc holds one row of sums.
void BoxColumns(const float* src, float* dst, size_t rowLen, int32_t h, int32_t r, float* acc) {
    const __m128 inv = _mm_set1_ps(1.0f / float(2 * r + 1));
    std::fill(acc, acc + rowLen, 0.0f);
    for (int32_t i = 0; i < std::min(r, h); ++i) {
        const float* a = src + size_t(i) * rowLen;
        for (size_t k = 0; k < rowLen; k += 4)
            _mm_storeu_ps(acc + k, _mm_add_ps(_mm_loadu_ps(acc + k), _mm_loadu_ps(a + k)));
    }
    for (int32_t i = 0; i < h; ++i) {
        const int32_t add = i + r, sub = i - r - 1;
        float* o = dst + size_t(i) * rowLen;
        const float* a = add < h ? src + size_t(add) * rowLen : nullptr;
        const float* s = sub >= 0 ? src + size_t(sub) * rowLen : nullptr;
        if (a && s) {  // the common case, without tests in the loop
            for (size_t k = 0; k < rowLen; k += 4) {
                const __m128 v = _mm_sub_ps(_mm_add_ps(_mm_loadu_ps(acc + k), _mm_loadu_ps(a + k)), _mm_loadu_ps(s + k));
                _mm_storeu_ps(acc + k, v);
                _mm_storeu_ps(o + k, _mm_mul_ps(v, inv));
            }
            continue;
        }
        for (size_t k = 0; k < rowLen; k += 4) {
            __m128 v = _mm_loadu_ps(acc + k);
            if (a) v = _mm_add_ps(v, _mm_loadu_ps(a + k));
            if (s) v = _mm_sub_ps(v, _mm_loadu_ps(s + k));
            _mm_storeu_ps(acc + k, v);
            _mm_storeu_ps(o + k, _mm_mul_ps(v, inv));
        }
    }
}

// One row of the horizontal pass: `pad` holds the row with R transparent
// pixels each side, `out` receives w pixels. Each output is the centre tap
// plus the symmetric pairs, nearest first; the vertical pass adds in the same
// order, so the two directions give the same sums.
void ConvolveRow(const float* pad, float* out, int32_t w, const float* k, int32_t R) {
    const __m128 k0 = _mm_set1_ps(k[0]);
    int32_t x = 0;
    for (; x + 2 <= w; x += 2) {
        const float* c = pad + size_t(x + R) * 4;
        __m128 a = _mm_mul_ps(_mm_loadu_ps(c), k0);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(c + 4), k0);
        for (int32_t i = 1; i <= R; ++i) {
            const __m128 ki = _mm_set1_ps(k[i]);
            const float* l = c - size_t(i) * 4;
            const float* r = c + size_t(i) * 4;
            a = _mm_add_ps(a, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(l), _mm_loadu_ps(r)), ki));
            b = _mm_add_ps(b, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(l + 4), _mm_loadu_ps(r + 4)), ki));
        }
        _mm_storeu_ps(out + size_t(x) * 4, a);
        _mm_storeu_ps(out + size_t(x) * 4 + 4, b);
    }
    for (; x < w; ++x) {
        const float* c = pad + size_t(x + R) * 4;
        __m128 a = _mm_mul_ps(_mm_loadu_ps(c), k0);
        for (int32_t i = 1; i <= R; ++i)
            a = _mm_add_ps(a, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(c - size_t(i) * 4), _mm_loadu_ps(c + size_t(i) * 4)),
                                         _mm_set1_ps(k[i])));
        _mm_storeu_ps(out + size_t(x) * 4, a);
    }
}

// One output row of the vertical pass from the 2R + 1 rows centred on it
// (rows[R] the centre; rows beyond the tile point at zeros).
void ConvolveColumn(const float* const* rows, float* out, size_t rowLen, const float* k, int32_t R) {
    const __m128 k0 = _mm_set1_ps(k[0]);
    size_t q = 0;
    for (; q + 8 <= rowLen; q += 8) {
        __m128 a = _mm_mul_ps(_mm_loadu_ps(rows[R] + q), k0);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(rows[R] + q + 4), k0);
        for (int32_t i = 1; i <= R; ++i) {
            const __m128 ki = _mm_set1_ps(k[i]);
            const float* u = rows[R - i] + q;
            const float* d = rows[R + i] + q;
            a = _mm_add_ps(a, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(u), _mm_loadu_ps(d)), ki));
            b = _mm_add_ps(b, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(u + 4), _mm_loadu_ps(d + 4)), ki));
        }
        _mm_storeu_ps(out + q, a);
        _mm_storeu_ps(out + q + 4, b);
    }
    for (; q < rowLen; q += 4) {
        __m128 a = _mm_mul_ps(_mm_loadu_ps(rows[R] + q), k0);
        for (int32_t i = 1; i <= R; ++i)
            a = _mm_add_ps(a, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(rows[R - i] + q), _mm_loadu_ps(rows[R + i] + q)),
                                         _mm_set1_ps(k[i])));
        _mm_storeu_ps(out + q, a);
    }
}

// The exact sampled Gaussian, separable, in place. Rows are blurred
// horizontally into a ring of 2R + 1 rows; each output row is written as
// soon as the ring holds its whole window, over a tile row already read.
void ConvolveTile(Tile& t, const std::vector<float>& kernel) {
    const int32_t R = int32_t(kernel.size() / 2), w = t.Width(), h = t.Height();
    const float* k = kernel.data() + R;  // k[i] for i in [0, R]
    const size_t rowLen = size_t(w) * 4;
    const int32_t ringRows = 2 * R + 1;
    thread_local std::vector<float> pad, ring, zeros;
    pad.assign(size_t(w + 2 * R) * 4, 0.0f);
    ring.resize(size_t(ringRows) * rowLen);
    zeros.assign(rowLen, 0.0f);
    auto ringRow = [&](int32_t y) { return ring.data() + size_t(y % ringRows) * rowLen; };
    std::vector<const float*> rows(static_cast<size_t>(ringRows));
    int32_t done = 0;  // rows blurred horizontally so far
    for (int32_t y = 0; y < h; ++y) {
        for (; done < std::min(h, y + R + 1); ++done) {
            const float* src = t.px.data() + size_t(done) * rowLen;
            std::copy(src, src + rowLen, pad.begin() + size_t(R) * 4);
            ConvolveRow(pad.data(), ringRow(done), w, k, R);
        }
        for (int32_t j = -R; j <= R; ++j)
            rows[size_t(j + R)] = (y + j < 0 || y + j >= h) ? zeros.data() : ringRow(y + j);
        ConvolveColumn(rows.data(), t.px.data() + size_t(y) * rowLen, rowLen, k, R);
    }
}

// Pixels of t outside `in` take the value of the nearest pixel inside it.
void ClampOutside(Tile& t, const RectL& in) {
    const RectL inside = Intersect(in, t.rect);
    if (inside.Empty()) return;
    for (int32_t y = t.rect.top; y < t.rect.bottom; ++y) {
        const int32_t sy = std::clamp(y, inside.top, inside.bottom - 1);
        for (int32_t x = t.rect.left; x < t.rect.right; ++x) {
            if (x >= inside.left && x < inside.right && y == sy) continue;
            const int32_t sx = std::clamp(x, inside.left, inside.right - 1);
            const float* s = t.Row(sy) + size_t(sx - t.rect.left) * 4;
            float* d = t.Row(y) + size_t(x - t.rect.left) * 4;
            std::copy(s, s + 4, d);
        }
    }
}

}  // namespace

int32_t GaussianHalo(float sigma) {
    if (!(sigma > 0)) return 0;
    if (Exact(sigma)) return int32_t(std::ceil(3 * sigma));
    int32_t r[3];
    BoxRadii(sigma, r);
    return r[0] + r[1] + r[2];
}

void GaussianBlurTile(Tile& t, float sigma) {
    if (!(sigma > 0) || t.rect.Empty()) return;
    if (Exact(sigma)) {
        ConvolveTile(t, GaussKernel(sigma));
        return;
    }
    int32_t r[3];
    BoxRadii(sigma, r);
    // Six passes ping-ponging between the tile and one scratch buffer (kept
    // per thread: no page faults per tile), so no pass copies its input:
    // three horizontal ones, four rows at a time (tile, scratch, tile,
    // scratch), then three vertical ones back into the tile.
    thread_local std::vector<float> other;
    other.resize(t.px.size());
    const size_t rowLen = size_t(t.Width()) * 4;
    constexpr int kRows = 4;
    int32_t y = 0;
    for (; y + kRows <= t.Height(); y += kRows) {
        float *a[kRows], *b[kRows];
        for (int k = 0; k < kRows; ++k) {
            a[k] = t.px.data() + size_t(y + k) * rowLen;
            b[k] = other.data() + size_t(y + k) * rowLen;
        }
        BoxRows<kRows>(a, b, t.Width(), r[0]);
        BoxRows<kRows>(b, a, t.Width(), r[1]);
        BoxRows<kRows>(a, b, t.Width(), r[2]);
    }
    for (; y < t.Height(); ++y) {
        float* a = t.px.data() + size_t(y) * rowLen;
        float* b = other.data() + size_t(y) * rowLen;
        BoxRows<1>(&a, &b, t.Width(), r[0]);
        BoxRows<1>(&b, &a, t.Width(), r[1]);
        BoxRows<1>(&a, &b, t.Width(), r[2]);
    }
    // Vertical passes a whole row at a time: the running sums (one row) stay
    // in the first-level cache and the rows stream through in order.
    thread_local std::vector<float> acc;
    acc.resize(rowLen);
    BoxColumns(other.data(), t.px.data(), rowLen, t.Height(), r[0], acc.data());
    BoxColumns(t.px.data(), other.data(), rowLen, t.Height(), r[1], acc.data());
    BoxColumns(other.data(), t.px.data(), rowLen, t.Height(), r[2], acc.data());
}

// ---- 8-bit premultiplied BGRA in and out, the box passes in integers ----
//
// Values travel between passes as 16-bit fixed point with 7 fraction bits
// (an 8-bit level v is v * 128, at most 32640). Each pass keeps exact 32-bit
// running sums; the division by the box width is a multiply of the exact sum
// (below 2^24, so exact as a float) by the reciprocal, rounded to nearest.
// Six roundings of at most 1/256 of a level each keep the result within one
// level of the float passes.
namespace {

constexpr int kFracBits = 7;

inline __m128i Widen16(const int16_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i Widen8(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    const __m128i z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), z), z);
}
inline __m128i Scale(__m128i sum, __m128 k) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), k)); }

// One horizontal pass over pixels [a, b) of a row: out[i] is the sum of
// src[i - r .. i + r] times k. Only positions whose whole window lies in the
// computed part of src are asked for, so there are no edge tests.
// out receives position i at out[(i - shift) * 4].
template <class Src>
void BoxRowI(const Src* src, int16_t* out, int32_t shift, int32_t a, int32_t b, int32_t r, float k) {
    const __m128 kk = _mm_set1_ps(k);
    auto load = [src](int32_t i) {
        if constexpr (sizeof(Src) == 1) return Widen8(src + size_t(i) * 4);
        else return Widen16(src + size_t(i) * 4);
    };
    __m128i acc = _mm_setzero_si128();
    for (int32_t i = a - r; i < a + r; ++i) acc = _mm_add_epi32(acc, load(i));
    for (int32_t i = a; i < b; ++i) {
        acc = _mm_add_epi32(acc, load(i + r));
        const __m128i v = Scale(acc, kk);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(i - shift) * 4), _mm_packs_epi32(v, v));
        acc = _mm_sub_epi32(acc, load(i - r));
    }
}

// One vertical pass over rows [a, b): each row of `n` 16-bit values (n a
// multiple of 8) is the sum of rows i - r .. i + r of src times k; rows are
// `pitch` values apart. The last pass writes 8-bit levels to dst rows
// through `put` instead.
template <class Put>
void BoxColumnsI(const int16_t* src, size_t pitch, size_t n, int32_t a, int32_t b, int32_t r, float k, int32_t* acc,
                 Put put) {
    const __m128 kk = _mm_set1_ps(k);
    const __m128i z = _mm_setzero_si128();
    std::fill(acc, acc + n, 0);
    for (int32_t i = a - r; i < a + r; ++i) {
        const int16_t* s = src + size_t(i) * pitch;
        for (size_t q = 0; q < n; q += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + q));
            __m128i* p = reinterpret_cast<__m128i*>(acc + q);
            _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), _mm_unpacklo_epi16(v, z)));
            _mm_storeu_si128(p + 1, _mm_add_epi32(_mm_loadu_si128(p + 1), _mm_unpackhi_epi16(v, z)));
        }
    }
    for (int32_t i = a; i < b; ++i) {
        const int16_t* add = src + size_t(i + r) * pitch;
        const int16_t* sub = src + size_t(i - r) * pitch;
        for (size_t q = 0; q < n; q += 8) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + q));
            const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + q));
            __m128i* p = reinterpret_cast<__m128i*>(acc + q);
            const __m128i lo = _mm_add_epi32(_mm_loadu_si128(p), _mm_unpacklo_epi16(va, z));
            const __m128i hi = _mm_add_epi32(_mm_loadu_si128(p + 1), _mm_unpackhi_epi16(va, z));
            put(i, q, Scale(lo, kk), Scale(hi, kk));
            _mm_storeu_si128(p, _mm_sub_epi32(lo, _mm_unpacklo_epi16(vs, z)));
            _mm_storeu_si128(p + 1, _mm_sub_epi32(hi, _mm_unpackhi_epi16(vs, z)));
        }
    }
}


// Sums of w lanes `step` apart: dst[j] = src[j] + src[j + step] + ... for
// j < n, n rounded up to 8 (the buffers carry slack beyond). 16-bit lanes;
// the caller keeps the sums below 2^16.
template <int32_t W>
void SumLanesOf(const uint16_t* src, uint16_t* dst, size_t n, size_t step) {
    for (size_t j = 0; j < n; j += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
#pragma GCC unroll 8
        for (int32_t d = 1; d < W; ++d)
            a = _mm_add_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j + size_t(d) * step)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), a);
    }
}

// The same sixteen lanes a step, where the processor has 256-bit integer
// vectors (n rounded up to 16: the buffers' slack covers it).
template <int32_t W>
__attribute__((target("avx2"))) void SumLanesWide(const uint16_t* src, uint16_t* dst, size_t n, size_t step) {
    for (size_t j = 0; j < n; j += 16) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
#pragma GCC unroll 8
        for (int32_t d = 1; d < W; ++d)
            a = _mm256_add_epi16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j + size_t(d) * step)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), a);
    }
}

bool Wide() {
    static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return wide;
}

void SumLanes(const uint16_t* src, uint16_t* dst, size_t n, int32_t w, size_t step) {
    if (Wide()) switch (w) {
            case 1: return SumLanesWide<1>(src, dst, n, step);
            case 3: return SumLanesWide<3>(src, dst, n, step);
            case 5: return SumLanesWide<5>(src, dst, n, step);
            case 7: return SumLanesWide<7>(src, dst, n, step);
            default: break;
        }
    switch (w) {  // the widths small boxes have, unrolled
        case 1: return SumLanesOf<1>(src, dst, n, step);
        case 3: return SumLanesOf<3>(src, dst, n, step);
        case 5: return SumLanesOf<5>(src, dst, n, step);
        case 7: return SumLanesOf<7>(src, dst, n, step);
        default: break;
    }
    for (size_t j = 0; j < n; j += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        for (int32_t d = 1; d < w; ++d)
            a = _mm_add_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j + size_t(d) * step)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), a);
    }
}

// Division by a constant on 16-bit lanes, rounded to nearest:
// (v + bias) * mul >> (16 + shift).
struct Divider {
    uint16_t bias = 0, mul = 0;
    int shift = 0;
    Divider(uint32_t num, uint32_t den) {  // v * num / den, num < den
        bias = uint16_t(den / (2 * num));
        while (shift < 15 && std::ldexp(double(num) / den, 16 + shift + 1) < 65535.5) ++shift;
        mul = uint16_t(std::lround(std::ldexp(double(num) / den, 16 + shift)));
    }
    __m128i operator()(__m128i v) const {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(int16_t(bias))), _mm_set1_epi16(int16_t(mul))),
                              shift);
    }
};

// Pixels x0 .. x0 + n of a source row that runs past the source's edges:
// transparent beyond them, or (hard edges) the nearest edge pixel.
void EdgeLine(const uint8_t* row, int32_t x0, int32_t n, const RectL& in, bool hard, uint32_t* out) {
    const int32_t a = std::clamp(in.left - x0, 0, n), b = std::clamp(in.right - x0, a, n);
    uint32_t first = 0, last = 0;
    if (hard) {
        std::memcpy(&first, row + size_t(in.left) * 4, 4);
        std::memcpy(&last, row + size_t(in.right - 1) * 4, 4);
    }
    std::fill(out, out + a, first);
    if (b > a) std::memcpy(out + a, row + size_t(x0 + a) * 4, size_t(b - a) * 4);
    std::fill(out + b, out + n, last);
}
}  // namespace

bool GaussianBlurBgra8(const ImageView& src, const ImageView& dst, const RectL& part, float sigma, bool hard) {
    if (!(sigma > 0) || Exact(sigma) || part.Empty() || !src.Valid()) return false;
    int32_t r[3];
    BoxRadii(sigma, r);
    const int32_t h = r[0] + r[1] + r[2];
    const RectL in{0, 0, int32_t(src.width), int32_t(src.height)};
    const int32_t W = part.Width(), H = part.Height(), E = W + 2 * h, rows = H + 2 * h;
    const size_t Wp = size_t(W + 1) & ~size_t(1);  // pixels per buffer row, even
    const size_t pitch = Wp * 4;
    thread_local std::vector<uint32_t> line;
    line.resize(size_t(E));
    // Small boxes (the product of the widths at most 256): the three passes
    // of each direction are plain sums of neighbouring lanes in 16 bits,
    // unscaled, two pixels a step; one division after the rows (to q units a
    // level) and one after the columns (to levels).
    const uint32_t P = uint32_t(2 * r[0] + 1) * uint32_t(2 * r[1] + 1) * uint32_t(2 * r[2] + 1);
    if (P <= 256) {
        const uint32_t q = uint32_t(65535.0 / (255.5 * P));
        const Divider toQ(q, P), toLevel(1, q * P);
        const size_t slack = 16;
        thread_local std::vector<uint16_t> u0, u1, v0, v1;
        u0.resize(size_t(E) * 4 + slack);
        u1.resize(size_t(E) * 4 + slack);
        v0.resize(size_t(rows) * pitch + slack);
        v1.resize(size_t(rows) * pitch + slack);
        const int32_t w0 = 2 * r[0] + 1, w1 = 2 * r[1] + 1, w2 = 2 * r[2] + 1;
        const __m128i z = _mm_setzero_si128();
        for (int32_t j = 0; j < rows; ++j) {
            uint16_t* out = v0.data() + size_t(j) * pitch;
            int32_t y = part.top - h + j;
            if (!hard && (y < in.top || y >= in.bottom)) {
                std::fill_n(out, pitch, uint16_t(0));
                continue;
            }
            y = std::clamp(y, in.top, in.bottom - 1);
            const uint8_t* row = src.Row(uint32_t(y));
            const int32_t x0 = part.left - h;
            const uint8_t* px;
            if (x0 >= in.left && x0 + E <= in.right) {
                px = row + size_t(x0) * 4;
            } else {
                EdgeLine(row, x0, E, in, hard, line.data());
                px = reinterpret_cast<const uint8_t*>(line.data());
            }
            // The row a few ahead is on its way while this one is summed.
            if (j + 4 < rows) {
                const int32_t ya = std::clamp(part.top - h + j + 4, in.top, in.bottom - 1);
                const uint8_t* ahead = src.Row(uint32_t(ya));
                const int32_t a0 = std::clamp(x0, in.left, in.right), a1 = std::clamp(x0 + E, in.left, in.right);
                for (int32_t x = a0; x < a1; x += 16) _mm_prefetch(reinterpret_cast<const char*>(ahead + size_t(x) * 4), _MM_HINT_T0);
            }
            const size_t bytes = size_t(E) * 4;
            size_t b = 0;
            for (; b + 16 <= bytes; b += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + b));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(u0.data() + b), _mm_unpacklo_epi8(v, z));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(u0.data() + b + 8), _mm_unpackhi_epi8(v, z));
            }
            for (; b < bytes; ++b) u0[b] = px[b];
            SumLanes(u0.data(), u1.data(), size_t(E - w0 + 1) * 4, w0, 4);
            SumLanes(u1.data(), u0.data(), size_t(E - w0 - w1 + 2) * 4, w1, 4);
            SumLanes(u0.data(), u1.data(), size_t(W) * 4, w2, 4);
            for (size_t k = 0; k < pitch; k += 8) {
                const __m128i v = toQ(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u1.data() + k)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
            }
        }
        SumLanes(v0.data(), v1.data(), size_t(rows - w0 + 1) * pitch, w0, pitch);
        SumLanes(v1.data(), v0.data(), size_t(rows - w0 - w1 + 2) * pitch, w1, pitch);
        SumLanes(v0.data(), v1.data(), size_t(H) * pitch, w2, pitch);
        const size_t outBytes = size_t(W) * 4;
        for (int32_t i = 0; i < H; ++i) {
            const uint16_t* s = v1.data() + size_t(i) * pitch;
            uint8_t* o = dst.Row(uint32_t(part.top + i)) + size_t(part.left) * 4;
            size_t k = 0;
            // Aligned rows go straight to memory: the target is not read.
            const bool aligned = (reinterpret_cast<uintptr_t>(o) & 15) == 0;
            for (; k + 16 <= outBytes; k += 16) {
                const __m128i lo = toLevel(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
                const __m128i hi = toLevel(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 8)));
                if (aligned) _mm_stream_si128(reinterpret_cast<__m128i*>(o + k), _mm_packus_epi16(lo, hi));
                else _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), _mm_packus_epi16(lo, hi));
            }
            for (; k < outBytes; k += 8) {
                const __m128i v = toLevel(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
                const __m128i b8 = _mm_packus_epi16(v, v);
                if (k + 8 <= outBytes) _mm_storel_epi64(reinterpret_cast<__m128i*>(o + k), b8);
                else {
                    const uint32_t one = uint32_t(_mm_cvtsi128_si32(b8));
                    std::memcpy(o + k, &one, 4);
                }
            }
        }
        _mm_sfence();
        if (hard) {
            for (int32_t y = part.top; y < part.bottom; ++y)
                for (int32_t x = part.left; x < part.right; ++x)
                    if (x < in.left || x >= in.right || y < in.top || y >= in.bottom)
                        std::memset(dst.Row(uint32_t(y)) + size_t(x) * 4, 0, 4);
        }
        return true;
    }
    thread_local std::vector<int16_t> rowA, rowB, t1, t2;
    thread_local std::vector<int32_t> acc;
    rowA.resize(size_t(E) * 4);
    rowB.resize(size_t(E) * 4);
    t1.resize(size_t(rows) * pitch);
    t2.resize(size_t(rows) * pitch);
    acc.resize(pitch);
    const float k0 = float(1 << kFracBits) / float(2 * r[0] + 1), k1 = 1.0f / float(2 * r[1] + 1),
                k2 = 1.0f / float(2 * r[2] + 1);
    // Horizontal passes, one input row at a time (the rows stay in cache).
    for (int32_t j = 0; j < rows; ++j) {
        int32_t y = part.top - h + j;
        const int32_t x0 = part.left - h;
        const uint8_t* px;
        if (!hard && (y < in.top || y >= in.bottom)) {
            std::fill_n(t1.data() + size_t(j) * pitch, pitch, int16_t(0));
            continue;
        }
        y = std::clamp(y, in.top, in.bottom - 1);
        const uint8_t* row = src.Row(uint32_t(y));
        if (x0 >= in.left && x0 + E <= in.right) {
            px = row + size_t(x0) * 4;
        } else {
            EdgeLine(row, x0, E, in, hard, line.data());
            px = reinterpret_cast<const uint8_t*>(line.data());
        }
        BoxRowI(px, rowA.data(), 0, r[0], E - r[0], r[0], k0);
        BoxRowI(rowA.data(), rowB.data(), 0, r[0] + r[1], E - r[0] - r[1], r[1], k1);
        BoxRowI(rowB.data(), t1.data() + size_t(j) * pitch, h, h, E - h, r[2], k2);
        if (size_t(W) < Wp) std::fill_n(t1.data() + size_t(j) * pitch + size_t(W) * 4, 4, int16_t(0));
    }
    // Vertical passes a whole row at a time.
    auto to16 = [](int16_t* out, size_t pitchOut) {
        return [out, pitchOut](int32_t i, size_t q, __m128i lo, __m128i hi) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * pitchOut + q), _mm_packs_epi32(lo, hi));
        };
    };
    BoxColumnsI(t1.data(), pitch, pitch, r[0], rows - r[0], r[0], 1.0f / float(2 * r[0] + 1), acc.data(),
                to16(t2.data(), pitch));
    BoxColumnsI(t2.data(), pitch, pitch, r[0] + r[1], rows - r[0] - r[1], r[1], 1.0f / float(2 * r[1] + 1), acc.data(),
                to16(t1.data(), pitch));
    // The last pass: back to 8-bit levels, rounded to nearest.
    const float kLast = 1.0f / float((2 * r[2] + 1) << kFracBits);
    const size_t outBytes = size_t(W) * 4;
    BoxColumnsI(t1.data(), pitch, pitch, h, rows - h, r[2], kLast, acc.data(),
                [&](int32_t i, size_t q, __m128i lo, __m128i hi) {
                    const __m128i w = _mm_packs_epi32(lo, hi);
                    const __m128i b = _mm_packus_epi16(w, w);
                    uint8_t* o = dst.Row(uint32_t(part.top + i - h)) + size_t(part.left) * 4 + q;
                    if (q + 8 <= outBytes) _mm_storel_epi64(reinterpret_cast<__m128i*>(o), b);
                    else {
                        const uint32_t v = uint32_t(_mm_cvtsi128_si32(b));
                        std::memcpy(o, &v, 4);
                    }
                });
    if (hard) {
        for (int32_t y = part.top; y < part.bottom; ++y)
            for (int32_t x = part.left; x < part.right; ++x)
                if (x < in.left || x >= in.right || y < in.top || y >= in.bottom)
                    std::memset(dst.Row(uint32_t(y)) + size_t(x) * 4, 0, 4);
    }
    return true;
}

namespace {

class GaussianBlurEffect final : public Effect {
public:
    GaussianBlurEffect() : Effect(1) {
        // Deviations above 250 are refused: the halo (3 sigma each side) of
        // every tile must stay a bounded amount of memory.
        AddProperty("StandardDeviation", PropertyType::Float, 3.0f, FloatIn(0, 250));
        AddProperty("Optimization", PropertyType::Enum, uint32_t(1), EnumBelow(3));
        AddProperty("BorderMode", PropertyType::Enum, uint32_t(BorderMode::Soft), EnumBelow(2));
    }
    float Sigma() const { return Prop<float>(GAUSSIANBLUR_PROP_STANDARD_DEVIATION); }
    bool Hard() const { return Prop<uint32_t>(GAUSSIANBLUR_PROP_BORDER_MODE) == uint32_t(BorderMode::Hard); }
    RectL Bounds() override {
        const RectL in = InputBounds(0);
        return Hard() ? in : Inflate(in, GaussianHalo(Sigma()), GaussianHalo(Sigma()));
    }
    void Render(Tile& out) override {
        const int32_t halo = GaussianHalo(Sigma());
        if (halo == 0) {
            RenderInput(0, out.rect, out);
            return;
        }
        // A small halo costs little per band: bands of rows keep the working
        // tiles small enough to stay in cache.
        const int32_t bandRows = halo <= 16 ? 64 : out.Height();
        for (int32_t top = out.rect.top; top < out.rect.bottom; top += bandRows)
            RenderPart({out.rect.left, top, out.rect.right, std::min(out.rect.bottom, top + bandRows)}, halo, out);
    }

    // 8-bit premultiplied bitmap in, 8-bit premultiplied target out: the
    // integer passes, straight from the bitmap's memory to the target's.
    bool RenderBgra8(const RectL& rect, const ImageView& target) override {
        auto* bmp = dynamic_cast<Bitmap*>(GetInput(0).get());
        if (!bmp || Exact(Sigma()) || !(Sigma() > 0)) return false;
        const PixelFormat f = bmp->GetPixelFormat();
        if (f.format != DxgiFormat::B8G8R8A8_UNorm || f.alphaMode != AlphaMode::Premultiplied) return false;
        // Small halos: parts small enough for the passes' buffers to stay
        // in cache.
        const bool small = GaussianHalo(Sigma()) <= 16;
        const int32_t bandRows = small ? 64 : rect.Height(), bandCols = small ? 64 : rect.Width();
        for (int32_t top = rect.top; top < rect.bottom; top += bandRows)
            for (int32_t left = rect.left; left < rect.right; left += bandCols)
                if (!GaussianBlurBgra8(bmp->View(), target,
                                       {left, top, std::min(rect.right, left + bandCols), std::min(rect.bottom, top + bandRows)},
                                       Sigma(), Hard()))
                    return false;
        return true;
    }

private:
    // Fills the rows `part` of out.
    void RenderPart(const RectL& part, int32_t halo, Tile& out) {
        // Soft edges: the passes spread the input at most `halo` beyond its
        // bounds, so farther out the tile would only hold zeros.
        RectL need = Inflate(part, halo, halo);
        if (!Hard()) need = Union(part, Intersect(need, Inflate(InputBounds(0), halo, halo)));
        // The input tile's memory is kept per thread from tile to tile (a
        // stack, as the input may itself hold a blur).
        thread_local std::vector<Tile> spare;
        Tile big;
        if (!spare.empty()) {
            big = std::move(spare.back());
            spare.pop_back();
        }
        RenderInput(0, need, big);
        if (Hard()) ClampOutside(big, InputBounds(0));
        GaussianBlurTile(big, Sigma());
        for (int32_t y = part.top; y < part.bottom; ++y)
            std::copy(big.Row(y) + size_t(part.left - big.rect.left) * 4,
                      big.Row(y) + size_t(part.right - big.rect.left) * 4, out.Row(y));
        if (Hard()) {
            const RectL in = InputBounds(0);
            for (int32_t y = part.top; y < part.bottom; ++y)
                for (int32_t x = part.left; x < part.right; ++x)
                    if (x < in.left || x >= in.right || y < in.top || y >= in.bottom)
                        std::fill_n(out.Row(y) + size_t(x - out.rect.left) * 4, 4, 0.0f);
        }
        spare.push_back(std::move(big));
    }
};

class ShadowEffect final : public Effect {
public:
    ShadowEffect() : Effect(1) {
        AddProperty("BlurStandardDeviation", PropertyType::Float, 3.0f, FloatIn(0, 250));
        AddProperty("Color", PropertyType::Vector4, Vector4F{0, 0, 0, 1});
        AddProperty("Optimization", PropertyType::Enum, uint32_t(1), EnumBelow(3));
    }
    RectL Bounds() override {
        const int32_t h = GaussianHalo(Prop<float>(SHADOW_PROP_BLUR_STANDARD_DEVIATION));
        return Inflate(InputBounds(0), h, h);
    }
    void Render(Tile& out) override {
        const float sigma = Prop<float>(SHADOW_PROP_BLUR_STANDARD_DEVIATION);
        const auto col = Prop<Vector4F>(SHADOW_PROP_COLOR);
        const int32_t halo = GaussianHalo(sigma);
        Tile big;
        RenderInput(0, Inflate(out.rect, halo, halo), big);
        GaussianBlurTile(big, sigma);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            const float* s = big.Row(y) + size_t(out.rect.left - big.rect.left) * 4;
            float* o = out.Row(y);
            for (int32_t x = 0; x < out.Width(); ++x) {
                const float a = s[size_t(x) * 4 + 3] * col.w;
                o[size_t(x) * 4 + 0] = col.x * a;
                o[size_t(x) * 4 + 1] = col.y * a;
                o[size_t(x) * 4 + 2] = col.z * a;
                o[size_t(x) * 4 + 3] = a;
            }
        }
    }
};

class DirectionalBlurEffect final : public Effect {
public:
    DirectionalBlurEffect() : Effect(1) {
        AddProperty("StandardDeviation", PropertyType::Float, 3.0f, FloatIn(0, 250));
        AddProperty("Angle", PropertyType::Float, 0.0f);
        AddProperty("Optimization", PropertyType::Enum, uint32_t(1), EnumBelow(3));
        AddProperty("BorderMode", PropertyType::Enum, uint32_t(BorderMode::Soft), EnumBelow(2));
    }
    int32_t Halo() const { return int32_t(std::ceil(3 * Prop<float>(DIRECTIONALBLUR_PROP_STANDARD_DEVIATION))) + 2; }
    bool Hard() const { return Prop<uint32_t>(DIRECTIONALBLUR_PROP_BORDER_MODE) == uint32_t(BorderMode::Hard); }
    RectL Bounds() override { return Hard() ? InputBounds(0) : Inflate(InputBounds(0), Halo(), Halo()); }
    void Render(Tile& out) override {
        const float sigma = Prop<float>(DIRECTIONALBLUR_PROP_STANDARD_DEVIATION);
        if (!(sigma > 0)) {
            RenderInput(0, out.rect, out);
            return;
        }
        // Angle counter-clockwise in degrees, y down.
        const double rad = Prop<float>(DIRECTIONALBLUR_PROP_ANGLE) * 3.14159265358979323846 / 180.0;
        const float dx = float(std::cos(rad)), dy = float(-std::sin(rad));
        const int32_t R = int32_t(std::ceil(3 * sigma));
        std::vector<float> w(size_t(2 * R + 1));
        float sum = 0;
        for (int32_t i = -R; i <= R; ++i) sum += w[size_t(i + R)] = std::exp(-float(i * i) / (2 * sigma * sigma));
        for (auto& v : w) v /= sum;
        Tile big;
        RenderInput(0, Inflate(out.rect, Halo(), Halo()), big);
        if (Hard()) ClampOutside(big, InputBounds(0));
        std::fill(out.px.begin(), out.px.end(), 0.0f);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            float* o = out.Row(y);
            for (int32_t x = out.rect.left; x < out.rect.right; ++x, o += 4) {
                for (int32_t i = -R; i <= R; ++i) {
                    float s[4];
                    SampleTile(big, InterpolationMode::Linear, x + 0.5f + i * dx, y + 0.5f + i * dy, s);
                    for (int c = 0; c < 4; ++c) o[c] += s[c] * w[size_t(i + R)];
                }
            }
        }
    }
};

// Minimum (erode) or maximum (dilate) of each channel over a window of
// Width by Height pixels centred on the pixel (an even size reaches one
// pixel further right or down). Outside the input is transparent.
class MorphologyEffect final : public Effect {
public:
    MorphologyEffect() : Effect(1) {
        auto range = [](const uint8_t* b, uint32_t) {
            uint32_t v;
            std::memcpy(&v, b, 4);
            return v >= 1 && v <= 100;
        };
        AddProperty("Mode", PropertyType::Enum, uint32_t(MORPHOLOGY_MODE_ERODE), EnumBelow(2));
        AddProperty("Width", PropertyType::UInt32, uint32_t(1), range);
        AddProperty("Height", PropertyType::UInt32, uint32_t(1), range);
    }
    RectL Bounds() override {
        if (Prop<uint32_t>(MORPHOLOGY_PROP_MODE) == MORPHOLOGY_MODE_ERODE) return InputBounds(0);
        return Inflate(InputBounds(0), int32_t(Prop<uint32_t>(MORPHOLOGY_PROP_WIDTH)),
                       int32_t(Prop<uint32_t>(MORPHOLOGY_PROP_HEIGHT)));
    }
    void Render(Tile& out) override {
        const bool dilate = Prop<uint32_t>(MORPHOLOGY_PROP_MODE) == MORPHOLOGY_MODE_DILATE;
        const int32_t W = int32_t(Prop<uint32_t>(MORPHOLOGY_PROP_WIDTH)), H = int32_t(Prop<uint32_t>(MORPHOLOGY_PROP_HEIGHT));
        const int32_t l = (W - 1) / 2, r = W / 2, t = (H - 1) / 2, b = H / 2;
        Tile big;
        RenderInput(0, {out.rect.left - l, out.rect.top - t, out.rect.right + r, out.rect.bottom + b}, big);
        auto pick = [dilate](float a, float v) { return dilate ? std::max(a, v) : std::min(a, v); };
        // Rows first, then columns.
        Tile mid;
        mid.Reset({out.rect.left, big.rect.top, out.rect.right, big.rect.bottom});
        for (int32_t y = mid.rect.top; y < mid.rect.bottom; ++y)
            for (int32_t x = mid.rect.left; x < mid.rect.right; ++x) {
                float* o = mid.Row(y) + size_t(x - mid.rect.left) * 4;
                const float* s0 = big.Row(y) + size_t(x - l - big.rect.left) * 4;
                std::copy(s0, s0 + 4, o);
                for (int32_t k = 1; k < W; ++k)
                    for (int c = 0; c < 4; ++c) o[c] = pick(o[c], s0[size_t(k) * 4 + c]);
            }
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y)
            for (int32_t x = out.rect.left; x < out.rect.right; ++x) {
                float* o = out.Row(y) + size_t(x - out.rect.left) * 4;
                const float* s0 = mid.Row(y - t) + size_t(x - mid.rect.left) * 4;
                std::copy(s0, s0 + 4, o);
                for (int32_t k = 1; k < H; ++k) {
                    const float* s = mid.Row(y - t + k) + size_t(x - mid.rect.left) * 4;
                    for (int c = 0; c < 4; ++c) o[c] = pick(o[c], s[c]);
                }
            }
    }
};

// out(x, y) = sum over i, j of in(x - tx + i, y - ty + j) * K[sy-1-j][sx-1-i]
// / divisor + bias (the kernel applied flipped, as a true convolution), with
// (tx, ty) the kernel centre moved by the kernel offset.
class ConvolveMatrixEffect final : public Effect {
public:
    ConvolveMatrixEffect() : Effect(1) {
        const float ident[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
        auto size = [](const uint8_t* b, uint32_t) {
            uint32_t v;
            std::memcpy(&v, b, 4);
            return v >= 1 && v <= 100;
        };
        AddProperty("KernelUnitLength", PropertyType::Float, 1.0f);
        AddProperty("ScaleMode", PropertyType::Enum, uint32_t(1), EnumBelow(6));
        AddProperty("KernelSizeX", PropertyType::UInt32, uint32_t(3), size);
        AddProperty("KernelSizeY", PropertyType::UInt32, uint32_t(3), size);
        AddProperty("KernelMatrix", PropertyType::Blob, ident, sizeof ident,
                    [](const uint8_t*, uint32_t n) { return n % 4 == 0; });
        AddProperty("Divisor", PropertyType::Float, 1.0f, [](const uint8_t* b, uint32_t) {
            float v;
            std::memcpy(&v, b, 4);
            return v != 0;
        });
        AddProperty("Bias", PropertyType::Float, 0.0f);
        AddProperty("KernelOffset", PropertyType::Vector2, Vector2F{0, 0});
        AddProperty("PreserveAlpha", PropertyType::Bool, uint32_t(0));
        AddProperty("BorderMode", PropertyType::Enum, uint32_t(BorderMode::Soft), EnumBelow(2));
        AddProperty("ClampOutput", PropertyType::Bool, uint32_t(0));
    }
    void Geometry(int32_t& sx, int32_t& sy, int32_t& tx, int32_t& ty) const {
        sx = int32_t(Prop<uint32_t>(CONVOLVEMATRIX_PROP_KERNEL_SIZE_X));
        sy = int32_t(Prop<uint32_t>(CONVOLVEMATRIX_PROP_KERNEL_SIZE_Y));
        const auto off = Prop<Vector2F>(CONVOLVEMATRIX_PROP_KERNEL_OFFSET);
        tx = sx / 2 + int32_t(off.x);
        ty = sy / 2 + int32_t(off.y);
    }
    RectL Bounds() override {
        int32_t sx, sy, tx, ty;
        Geometry(sx, sy, tx, ty);
        const RectL in = InputBounds(0);
        if (Prop<uint32_t>(CONVOLVEMATRIX_PROP_BORDER_MODE) == uint32_t(BorderMode::Hard)) return in;
        return Inflate(in, std::max(tx, sx - 1 - tx), std::max(ty, sy - 1 - ty));
    }
    void Render(Tile& out) override {
        int32_t sx, sy, tx, ty;
        Geometry(sx, sy, tx, ty);
        std::vector<float> k(size_t(sx) * size_t(sy), 0.0f);
        const auto& blob = PropBytes(CONVOLVEMATRIX_PROP_KERNEL_MATRIX);
        std::memcpy(k.data(), blob.data(), std::min(blob.size(), k.size() * 4));
        const float div = Prop<float>(CONVOLVEMATRIX_PROP_DIVISOR), bias = Prop<float>(CONVOLVEMATRIX_PROP_BIAS);
        const bool keepAlpha = Prop<uint32_t>(CONVOLVEMATRIX_PROP_PRESERVE_ALPHA) != 0;
        const bool hard = Prop<uint32_t>(CONVOLVEMATRIX_PROP_BORDER_MODE) == uint32_t(BorderMode::Hard);
        Tile big;
        RenderInput(0, {out.rect.left - tx, out.rect.top - ty, out.rect.right + (sx - 1 - tx), out.rect.bottom + (sy - 1 - ty)},
                    big);
        if (hard) ClampOutside(big, InputBounds(0));
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y)
            for (int32_t x = out.rect.left; x < out.rect.right; ++x) {
                float acc[4] = {0, 0, 0, 0};
                for (int32_t j = 0; j < sy; ++j)
                    for (int32_t i = 0; i < sx; ++i) {
                        const float* p = big.At(x - tx + i, y - ty + j);
                        const float kv = k[size_t(sy - 1 - j) * size_t(sx) + size_t(sx - 1 - i)];
                        for (int c = 0; c < 4; ++c) acc[c] += p[c] * kv;
                    }
                float* o = out.Row(y) + size_t(x - out.rect.left) * 4;
                const float* self = big.At(x, y);
                for (int c = 0; c < 4; ++c) o[c] = acc[c] / div + bias;
                if (keepAlpha) o[3] = self[3];
                o[3] = std::clamp(o[3], 0.0f, 1.0f);
                for (int c = 0; c < 3; ++c) o[c] = std::clamp(o[c], 0.0f, o[3]);
            }
    }
};

}  // namespace

EffectPtr MakeGaussianBlurEffect() { return std::make_shared<GaussianBlurEffect>(); }
EffectPtr MakeShadowEffect() { return std::make_shared<ShadowEffect>(); }
EffectPtr MakeDirectionalBlurEffect() { return std::make_shared<DirectionalBlurEffect>(); }
EffectPtr MakeMorphologyEffect() { return std::make_shared<MorphologyEffect>(); }
EffectPtr MakeConvolveMatrixEffect() { return std::make_shared<ConvolveMatrixEffect>(); }

}  // namespace gfx
