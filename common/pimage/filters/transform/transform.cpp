#include "common/pimage/filters/transform/transform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <thread>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "platform/par/par.h"
#include "platform/system/cpu.h"
#include "platform/system/eventlog.h"

bool TransformMatrix::Invert(TransformMatrix& out) const {
    const float det = m11 * m22 - m12 * m21;
    if (det == 0.0f || !std::isfinite(det)) return false;
    TransformMatrix r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    r.dx = (m21 * dy - m22 * dx) / det;
    r.dy = (m12 * dx - m11 * dy) / det;
    out = r;
    return true;
}

bool CTransformParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CTransformParams*>(&other);
    return o && o->Color == Color && o->UseTransparentBg == UseTransparentBg &&
           std::memcmp(&o->Matrix, &Matrix, sizeof(Matrix)) == 0 && o->quality == quality &&
           o->OutputSize.cx == OutputSize.cx && o->OutputSize.cy == OutputSize.cy &&
           o->RevertToNearestNeighborInterpolationIfAlphaIsZero == RevertToNearestNeighborInterpolationIfAlphaIsZero;
}

CTransform::CTransform() {
    m_formats = {kDIB_BGRA32, kDIB_RGBA64};
    m_alphaPolicy = 2;
}

// 24-bit pictures are turned as they are (no conversion to 32 bits and back);
// other formats still go to the nearest of the two listed.
bool CTransform::IsFormatSupported(DIBPixelFormat format, const CFilterParams& params) const {
    return format == kDIB_BGR24 || CImageFilter::IsFormatSupported(format, params);
}

namespace {

// Writes the elapsed time of a pass to the debugger output when it ends.
class DeltaTimer {
public:
    explicit DeltaTimer(const char* label) : m_label(label), m_start(std::chrono::steady_clock::now()) {}
    ~DeltaTimer() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
        sys::DebugOut("%s: %5d ms", m_label, static_cast<int>(ms.count()));
    }

private:
    const char* m_label;
    std::chrono::steady_clock::time_point m_start;
};

inline float CubicWeight(float t) {
    if (t < 1.0f) return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

// |a - b| with the difference formed in double and narrowed to float first.
inline float Dist(float a, int b) {
    return std::fabs(static_cast<float>(static_cast<double>(a) - static_cast<double>(b)));
}

template <class T>
struct Pixels {
    static constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
};

// One bicubic sample of pixels of C channels (4, or 3 without alpha); false
// when the alpha rule declines.
template <class T, int C>
bool Bicubic(const T* const* rows, int w, int h, float xs, float ys, bool revert, T* out) {
    const int ix = static_cast<int>(xs), iy = static_cast<int>(ys);
    float wx[4];
    for (int k = 0; k < 4; ++k) {
        const int c = ix - 1 + k;
        wx[k] = CubicWeight((c >= 0 && c < w) ? Dist(xs, c) : Dist(xs, ix));
    }
    // Four sums in registers (the channel order of the additions is kept).
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    if (ix > 0 && iy > 0 && ix < w - 4 && iy < h - 4) {
        if (C == 4 && revert) {
            // Any fully transparent neighbour declines the sample.
            bool clear = false;
            for (int k = 0; k < 4; ++k) {
                const T* row = rows[iy - 1 + k] + static_cast<std::size_t>(ix - 1) * 4;
                clear |= (row[3] == 0) | (row[7] == 0) | (row[11] == 0) | (row[15] == 0);
            }
            if (clear) return false;
        }
        // The four channels of a pixel go through one vector: each lane does
        // the same multiply and then add as the scalar sums, in the same order.
        __m128 acc = _mm_setzero_ps();
        const __m128i zero = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            const float wy = CubicWeight(Dist(ys, iy - 1 + k));
            const T* row = rows[iy - 1 + k] + static_cast<std::size_t>(ix - 1) * C;
            for (int m = 0; m < 4; ++m) {
                const T* p = row + m * C;
                const __m128 wgt = _mm_set1_ps(wy * wx[m]);
                __m128i v;
                if constexpr (sizeof(T) == 1) {
                    // Three-channel pixels: the fourth byte (the next pixel's)
                    // only feeds a lane that is not kept.
                    std::int32_t bytes;
                    std::memcpy(&bytes, p, 4);
                    v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
                } else {
                    v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
                }
                acc = _mm_add_ps(acc, _mm_mul_ps(wgt, _mm_cvtepi32_ps(v)));
            }
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, acc);
        a0 = lanes[0];
        a1 = lanes[1];
        a2 = lanes[2];
        a3 = lanes[3];
    } else {
        float sum = 0.0f;
        const int cx = std::clamp(ix, 0, w - 1);
        for (int k = 0; k < 4; ++k) {
            const int r = std::clamp(iy - 1 + k, 0, h - 1);
            const float wy = CubicWeight(Dist(ys, r));
            for (int m = 0; m < 4; ++m) {
                int c = ix - 1 + m;
                if (c < 0 || c >= w) c = cx;
                const T* p = rows[r] + static_cast<std::size_t>(c) * C;
                const float wgt = wy * wx[m];
                sum += wgt;
                a0 += wgt * static_cast<float>(p[0]);
                a1 += wgt * static_cast<float>(p[1]);
                a2 += wgt * static_cast<float>(p[2]);
                if constexpr (C == 4) a3 += wgt * static_cast<float>(p[3]);
            }
        }
        if (sum == 0.0f) return false;
        a0 = a0 / sum;
        a1 = a1 / sum;
        a2 = a2 / sum;
        a3 = a3 / sum;
    }
    const float acc[4] = {a0, a1, a2, a3};
    for (int ch = 0; ch < C; ++ch)
        out[ch] = static_cast<T>(std::clamp(std::floor(acc[ch]), 0.0f, Pixels<T>::kMax));
    return true;
}


std::atomic<bool> g_vectorKernels{true};

#define TOLVEX_AVX2 __attribute__((target("avx2")))

bool HaveAVX2() { return sys::ProcessorHasAvx2(); }

// The cubic weight of eight distances, lane by lane the same operations in the
// same order as CubicWeight.
TOLVEX_AVX2 inline __m256 CubicWeight8(__m256 t) {
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
    const __m256 tt = _mm256_mul_ps(t, t);
    const __m256 ttt = _mm256_mul_ps(tt, t);
    const __m256 wNear = _mm256_add_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_mul_ps(two, t), t)), ttt);
    const __m256 wFar = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(4.0f), _mm256_mul_ps(_mm256_set1_ps(8.0f), t)),
                      _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(5.0f), t), t)),
        ttt);
    const __m256 isNear = _mm256_cmp_ps(t, one, _CMP_LT_OQ);
    const __m256 isFar = _mm256_cmp_ps(t, two, _CMP_LT_OQ);
    return _mm256_blendv_ps(_mm256_and_ps(wFar, isFar), wNear, isNear);
}

// floor, clamped to 0..255, as whole numbers.
TOLVEX_AVX2 inline __m256i Level8(__m256 a) {
    return _mm256_cvttps_epi32(
        _mm256_min_ps(_mm256_max_ps(_mm256_floor_ps(a), _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// |a - c| for a >= 1 and whole c within two of a: exact in single precision,
// so it equals the difference formed in double and narrowed.
TOLVEX_AVX2 inline __m256 Dist8(__m256 a, __m256 c) {
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(a, c));
}

// Where the 4 x 4 bicubic windows of eight neighbouring destination pixels
// of one row lie in the source, and their weights.
struct BicubicLanes8 {
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    __m256 m11, m12, row21, row22, dx, dy, xEnd, yEnd;
    __m256i strideV;

    TOLVEX_AVX2 BicubicLanes8(const TransformMatrix& inv, int i, int sw, int sh, int stride) {
        const float fi = static_cast<float>(i);
        m11 = _mm256_set1_ps(inv.m11);
        m12 = _mm256_set1_ps(inv.m12);
        row21 = _mm256_set1_ps(fi * inv.m21);
        row22 = _mm256_set1_ps(fi * inv.m22);
        dx = _mm256_set1_ps(inv.dx);
        dy = _mm256_set1_ps(inv.dy);
        xEnd = _mm256_set1_ps(static_cast<float>(sw - 4));
        yEnd = _mm256_set1_ps(static_cast<float>(sh - 4));
        strideV = _mm256_set1_epi32(stride);
    }

    // For destination pixels j .. j + 7: false when any window reaches past
    // the interior (ix > 0, iy > 0, ix < w - 4, iy < h - 4 with ix, iy the
    // truncated positions); else the weights and the byte offset of each
    // window's top-left pixel (pixels of pixelBytes bytes).
    TOLVEX_AVX2 bool Window(int j, int pixelBytes, __m256 (&wx)[4], __m256 (&wy)[4], __m256i& origin) const {
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 fj = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(j)), lane);
        const __m256 xs = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(fj, m11), row21), dx);
        const __m256 ys = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(fj, m12), row22), dy);
        const __m256 inside =
            _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(xs, one, _CMP_GE_OQ), _mm256_cmp_ps(xs, xEnd, _CMP_LT_OQ)),
                          _mm256_and_ps(_mm256_cmp_ps(ys, one, _CMP_GE_OQ), _mm256_cmp_ps(ys, yEnd, _CMP_LT_OQ)));
        if (_mm256_movemask_ps(inside) != 0xff) return false;
        const __m256i ix = _mm256_cvttps_epi32(xs), iy = _mm256_cvttps_epi32(ys);
        const __m256 fx = _mm256_cvtepi32_ps(ix), fy = _mm256_cvtepi32_ps(iy);
        const __m256 offs[4] = {_mm256_set1_ps(-1.0f), _mm256_setzero_ps(), one, _mm256_set1_ps(2.0f)};
        for (int k = 0; k < 4; ++k) {
            wx[k] = CubicWeight8(Dist8(xs, _mm256_add_ps(fx, offs[k])));
            wy[k] = CubicWeight8(Dist8(ys, _mm256_add_ps(fy, offs[k])));
        }
        origin = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(iy, _mm256_set1_epi32(1)), strideV),
                                  _mm256_mullo_epi32(_mm256_sub_epi32(ix, _mm256_set1_epi32(1)),
                                                     _mm256_set1_epi32(pixelBytes)));
        return true;
    }
};

// Four 3-byte pixels (of 16 bytes read) as four 4-byte ones; the fourth
// byte is 0 (nothing reads it: three channels have no alpha).
TOLVEX_AVX2 inline __m128i Widen3(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128));
}

// Eight BGRA pixels stored as BGRA (Bytes 4) or BGR (Bytes 3, alpha dropped).
template <int Bytes>
TOLVEX_AVX2 inline void StorePixels8(std::uint8_t* p, __m256i px) {
    if constexpr (Bytes == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), px);
    } else {
        const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128,  //
                                              0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
        const __m256i packed = _mm256_shuffle_epi8(px, drop);
        const __m128i second = _mm256_extracti128_si256(packed, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));  // 12..15 rewritten next
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), second);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(second, 8));
        std::memcpy(p + 20, &last, 4);
    }
}

// Bicubic samples of 8-bit BGRA (Bytes 4) or BGR (Bytes 3) pixels for the
// destination pixels [j0, j1) of row i, eight at a time. Eight neighbours
// whose 4 x 4 windows all lie in the interior are computed side by side (one
// lane per destination pixel, the sums in the scalar order); any other group
// goes pixel by pixel through `single`. `base` and `stride` address source
// row y at base + y * stride.
template <int Bytes, class Single>
TOLVEX_AVX2 void BicubicSpan8(const std::uint8_t* base, int stride, int sw, int sh, const TransformMatrix& inv, int i,
                              int j0, int j1, bool revert, std::uint8_t* out, Single&& single) {
    const BicubicLanes8 lanes(inv, i, sw, sh, stride);
    const __m256i byteMask = _mm256_set1_epi32(255);
    int j = j0;
    for (; j + 8 <= j1; j += 8) {
        __m256 wx[4], wy[4];
        __m256i origin;
        if (!lanes.Window(j, Bytes, wx, wy, origin)) {
            for (int k = 0; k < 8; ++k) single(j + k);
            continue;
        }
        alignas(32) std::int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), origin);
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        __m256i clear = _mm256_setzero_si256();
        __m256i centre = _mm256_setzero_si256();
        for (int k = 0; k < 4; ++k) {
            // The four window pixels of this row for all eight lanes: one
            // 16-byte load per lane, then a transpose into one vector per tap.
            const std::uint8_t* rowBase = base + static_cast<std::ptrdiff_t>(k) * stride;
            // The 12 bytes of three-channel taps lie within their row (the
            // window is interior), and so does the 16-byte read.
            auto load = [&](int l) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowBase + at[l]));
                if constexpr (Bytes == 3) return Widen3(v);
                else return v;
            };
            const __m256i ra = _mm256_inserti128_si256(_mm256_castsi128_si256(load(0)), load(4), 1);
            const __m256i rb = _mm256_inserti128_si256(_mm256_castsi128_si256(load(1)), load(5), 1);
            const __m256i rc = _mm256_inserti128_si256(_mm256_castsi128_si256(load(2)), load(6), 1);
            const __m256i rd = _mm256_inserti128_si256(_mm256_castsi128_si256(load(3)), load(7), 1);
            const __m256i t0 = _mm256_unpacklo_epi32(ra, rb), t1 = _mm256_unpackhi_epi32(ra, rb);
            const __m256i t2 = _mm256_unpacklo_epi32(rc, rd), t3 = _mm256_unpackhi_epi32(rc, rd);
            const __m256i taps[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                                     _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
            for (int m = 0; m < 4; ++m) {
                const __m256i v = taps[m];
                if (k == 1 && m == 1) centre = v;
                const __m256i alpha = _mm256_srli_epi32(v, 24);
                if (revert) clear = _mm256_or_si256(clear, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
                const __m256 wgt = _mm256_mul_ps(wy[k], wx[m]);
                a0 = _mm256_add_ps(a0, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(_mm256_and_si256(v, byteMask))));
                a1 = _mm256_add_ps(
                    a1, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask))));
                a2 = _mm256_add_ps(
                    a2, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byteMask))));
                // Three-channel pixels keep no alpha: nothing to sum.
                if constexpr (Bytes == 4) a3 = _mm256_add_ps(a3, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(alpha)));
            }
        }
        __m256i px = _mm256_or_si256(
            _mm256_or_si256(Level8(a0), _mm256_slli_epi32(Level8(a1), 8)),
            _mm256_or_si256(_mm256_slli_epi32(Level8(a2), 16), _mm256_slli_epi32(Level8(a3), 24)));
        // A window with a fully transparent pixel takes the nearest pixel.
        if (revert) px = _mm256_blendv_epi8(px, centre, clear);
        StorePixels8<Bytes>(out + static_cast<std::size_t>(j) * Bytes, px);
    }
    for (; j < j1; ++j) single(j);
}

// floor, clamped to 0..65535, as whole numbers.
TOLVEX_AVX2 inline __m256i Level16(__m256 a) {
    return _mm256_cvttps_epi32(
        _mm256_min_ps(_mm256_max_ps(_mm256_floor_ps(a), _mm256_setzero_ps()), _mm256_set1_ps(65535.0f)));
}

// The same for 16-bit RGBA pixels (8 bytes each): each window pixel of the
// eight lanes comes from two 64-bit gathers, its channels then spread over
// four vectors of 32-bit lanes.
template <class Single>
TOLVEX_AVX2 void BicubicSpan16(const std::uint8_t* base, int stride, int sw, int sh, const TransformMatrix& inv, int i,
                               int j0, int j1, bool revert, std::uint16_t* out, Single&& single) {
    const BicubicLanes8 lanes(inv, i, sw, sh, stride);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    // Low then high 32-bit halves of four 64-bit elements.
    const __m256i halves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const auto* base64 = reinterpret_cast<const long long*>(base);
    int j = j0;
    for (; j + 8 <= j1; j += 8) {
        __m256 wx[4], wy[4];
        __m256i origin;
        if (!lanes.Window(j, 8, wx, wy, origin)) {
            for (int k = 0; k < 8; ++k) single(j + k);
            continue;
        }
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        __m256i clear = _mm256_setzero_si256();
        __m256i centreLo = _mm256_setzero_si256(), centreHi = centreLo;
        for (int k = 0; k < 4; ++k) {
            for (int m = 0; m < 4; ++m) {
                const __m256i at = _mm256_add_epi32(origin, _mm256_set1_epi32(k * stride + m * 8));
                const __m256i lo = _mm256_i32gather_epi64(base64, _mm256_castsi256_si128(at), 1);
                const __m256i hi = _mm256_i32gather_epi64(base64, _mm256_extracti128_si256(at, 1), 1);
                if (k == 1 && m == 1) {
                    centreLo = lo;
                    centreHi = hi;
                }
                const __m256i sl = _mm256_permutevar8x32_epi32(lo, halves);
                const __m256i sh2 = _mm256_permutevar8x32_epi32(hi, halves);
                // Channels 0 | 1 << 16 and 2 | 3 << 16 of the eight lanes.
                const __m256i c01 = _mm256_permute2x128_si256(sl, sh2, 0x20);
                const __m256i c23 = _mm256_permute2x128_si256(sl, sh2, 0x31);
                const __m256i alpha = _mm256_srli_epi32(c23, 16);
                if (revert) clear = _mm256_or_si256(clear, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
                const __m256 wgt = _mm256_mul_ps(wy[k], wx[m]);
                a0 = _mm256_add_ps(a0, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(_mm256_and_si256(c01, low16))));
                a1 = _mm256_add_ps(a1, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(_mm256_srli_epi32(c01, 16))));
                a2 = _mm256_add_ps(a2, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(_mm256_and_si256(c23, low16))));
                a3 = _mm256_add_ps(a3, _mm256_mul_ps(wgt, _mm256_cvtepi32_ps(alpha)));
            }
        }
        const __m256i x01 = _mm256_or_si256(Level16(a0), _mm256_slli_epi32(Level16(a1), 16));
        const __m256i x23 = _mm256_or_si256(Level16(a2), _mm256_slli_epi32(Level16(a3), 16));
        const __m256i pairsLo = _mm256_unpacklo_epi32(x01, x23);  // pixels 0, 1 | 4, 5
        const __m256i pairsHi = _mm256_unpackhi_epi32(x01, x23);  // pixels 2, 3 | 6, 7
        __m256i first = _mm256_permute2x128_si256(pairsLo, pairsHi, 0x20);   // pixels 0..3
        __m256i second = _mm256_permute2x128_si256(pairsLo, pairsHi, 0x31);  // pixels 4..7
        if (revert) {
            // A window with a fully transparent pixel takes the nearest pixel.
            first = _mm256_blendv_epi8(first, centreLo, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(clear)));
            second = _mm256_blendv_epi8(second, centreHi, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(clear, 1)));
        }
        auto* o = reinterpret_cast<__m256i*>(out + static_cast<std::size_t>(j) * 4);
        _mm256_storeu_si256(o, first);
        _mm256_storeu_si256(o + 1, second);
    }
    for (; j < j1; ++j) single(j);
}

// The processor pass over pixels of C channels of T: 4 (BGRA, 16-bit RGBA)
// or 3 (BGR, 8 bits: alpha is opaque, so the transparency rule never applies).
template <class T, int C>
int TransformCPU(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params, const char* label) {
    DeltaTimer timer(label);
    if (dest.IsEmpty() || source.IsEmpty()) return 0;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int dw = dest->GetWidth(), dh = dest->GetHeight();
    std::vector<const T*> rows;
    try {
        rows.resize(sh);
    } catch (...) {
        return 0;
    }
    for (int y = 0; y < sh; ++y) rows[y] = reinterpret_cast<const T*>(source->GetScanLine(y));
    TransformMatrix inv;
    const bool invertible = params.Matrix.Invert(inv);
    T fill[4];
    const std::uint32_t c = params.Color;
    const unsigned scale = sizeof(T) == 1 ? 1u : 256u;
    const T opaque = static_cast<T>(Pixels<T>::kMax);
    if (sizeof(T) == 1) {  // B, G, R, A
        fill[0] = static_cast<T>((c >> 16) & 255);
        fill[1] = static_cast<T>((c >> 8) & 255);
        fill[2] = static_cast<T>(c & 255);
    } else {  // R, G, B, A
        fill[0] = static_cast<T>((c & 255) * scale);
        fill[1] = static_cast<T>(((c >> 8) & 255) * scale);
        fill[2] = static_cast<T>(((c >> 16) & 255) * scale);
    }
    fill[3] = params.UseTransparentBg ? T(0) : opaque;
    const bool revert = C == 4 && params.RevertToNearestNeighborInterpolationIfAlphaIsZero != 0;
    const T* const* src = rows.data();
    const int quality = params.quality;
    // One destination pixel.
    auto pixel = [&](int i, int j, T* out) {
        T* px = out + static_cast<std::size_t>(j) * C;
        if (!invertible) {
            std::memcpy(px, fill, sizeof(T) * C);
            return;
        }
        const float fi = static_cast<float>(i);
        const float fj = static_cast<float>(j);
        const float xs = fj * inv.m11 + fi * inv.m21 + inv.dx;
        const float ys = fj * inv.m12 + fi * inv.m22 + inv.dy;
        if (!(xs >= 0.0f && xs < static_cast<float>(sw) && ys >= 0.0f && ys < static_cast<float>(sh))) {
            std::memcpy(px, fill, sizeof(T) * C);
            return;
        }
        const int ix = std::min(static_cast<int>(xs), sw - 1), iy = std::min(static_cast<int>(ys), sh - 1);
        const T* nearest = src[iy] + static_cast<std::size_t>(ix) * C;
        if (quality == 0) {
            std::memcpy(px, nearest, sizeof(T) * C);
        } else if (quality == 1) {
            const double fx = xs - ix, fy = ys - iy;
            const int ix1 = ix + 1 < sw ? ix + 1 : ix, iy1 = iy + 1 < sh ? iy + 1 : iy;
            const T* p00 = src[iy] + static_cast<std::size_t>(ix) * C;
            const T* p01 = src[iy] + static_cast<std::size_t>(ix1) * C;
            const T* p10 = src[iy1] + static_cast<std::size_t>(ix) * C;
            const T* p11 = src[iy1] + static_cast<std::size_t>(ix1) * C;
            for (int ch = 0; ch < C; ++ch) {
                const double v = (p00[ch] * (1 - fx) + p01[ch] * fx) * (1 - fy) + (p10[ch] * (1 - fx) + p11[ch] * fx) * fy;
                px[ch] = static_cast<T>(v);
            }
        } else if (!Bicubic<T, C>(src, sw, sh, xs, ys, revert, px)) {
            std::memcpy(px, nearest, sizeof(T) * C);
        }
    };
    // The vector kernels address the source by 32-bit byte offsets from its
    // first row, so they need evenly spaced rows within 2 GB.
    const std::uint8_t* linearBase = reinterpret_cast<const std::uint8_t*>(src[0]);
    const std::ptrdiff_t rowStep = sh > 1 ? reinterpret_cast<const std::uint8_t*>(src[1]) - linearBase : 0;
    bool vector = quality >= 2 && invertible && sw >= 8 && sh >= 8 && g_vectorKernels.load() &&
                  HaveAVX2() &&
                  static_cast<double>(std::abs(rowStep)) * sh + static_cast<double>(sw) * C * sizeof(T) < 2147483647.0;
    for (int y = 0; vector && y < sh; ++y)
        vector = reinterpret_cast<const std::uint8_t*>(src[y]) == linearBase + rowStep * y;
    const int linearStride = static_cast<int>(rowStep);
    // Destination rows are walked in short strips, each strip in narrow
    // column tiles, so that the source area a tile reads stays in cache
    // while the rows of the strip revisit it.
    constexpr int kStripRows = 32;
    constexpr int kTileCols = 256;
    // Strips are handed out one at a time, so that a busy core holds back
    // no more than a strip; whichever strip the calling thread runs reports.
    std::atomic<int> finished{0};
    const std::thread::id caller = std::this_thread::get_id();
    return par::For(dh, kStripRows, [&](par::BlockContext& block) {
        for (long long s0 = block.begin(); s0 < block.end(); s0 += kStripRows) {
            if (!block.Continue()) return;
            const int i0 = static_cast<int>(s0);
            const int i1 = static_cast<int>(std::min<long long>(s0 + kStripRows, block.end()));
            for (int j0 = 0; j0 < dw; j0 += kTileCols) {
                const int j1 = std::min(j0 + kTileCols, dw);
                for (int i = i0; i < i1; ++i) {
                    T* out = reinterpret_cast<T*>(dest->GetScanLine(i));
                    if (vector) {
                        if constexpr (sizeof(T) == 1)
                            BicubicSpan8<C>(linearBase, linearStride, sw, sh, inv, i, j0, j1, revert, out,
                                            [&](int j) { pixel(i, j, out); });
                        else
                            BicubicSpan16(linearBase, linearStride, sw, sh, inv, i, j0, j1, revert, out,
                                          [&](int j) { pixel(i, j, out); });
                        continue;
                    }
                    for (int j = j0; j < j1; ++j) pixel(i, j, out);
                }
            }
            const int done = finished.fetch_add(i1 - i0) + (i1 - i0);
            if (params.ProgressCallback && std::this_thread::get_id() == caller) {
                const double pos =
                    (static_cast<double>(done) / dh * (params.ProgressEnd - params.ProgressStart) + params.ProgressStart) *
                    100.0;
                if (params.ProgressCallback(params.ProgressUserData, static_cast<int>(std::lround(pos)), 100) == 0)
                    block.Cancel();
            }
        }
    }) ? 1 : 0;
}

}  // namespace

void SetTransformVectorKernelsEnabled(bool enabled) { g_vectorKernels = enabled; }

int IP_Transform(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetBitCount() != 32 || source->GetBitCount() != 32) return 0;
    return TransformCPU<std::uint8_t, 4>(dest, source, params, "IP_Transform");
}

int IP_Transform24(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetPixelFormat() != kDIB_BGR24 ||
        source->GetPixelFormat() != kDIB_BGR24)
        return 0;
    return TransformCPU<std::uint8_t, 3>(dest, source, params, "IP_Transform24");
}

int IP_Transform64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetBitCount() != 64 || source->GetBitCount() != 64) return 0;
    return TransformCPU<std::uint16_t, 4>(dest, source, params, "IP_Transform64");
}

CDIBPtr CTransform::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CTransformParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    auto factory = GetDIBFactory();
    CDIBPtr result;
    if (factory) {
        if (params->Matrix.IsIdentity()) {
            result = factory->CloneDIB(source);
        } else if (params->OutputSize.cx > 0 && params->OutputSize.cy > 0 &&
                   params->OutputSize.cx <= kDIBMaxDimension && params->OutputSize.cy <= kDIBMaxDimension) {
            result = factory->GetDIB(params->OutputSize.cx, params->OutputSize.cy, source->GetBitCount(),
                                     source->GetPaletteSize(), source->GetPalette());
            if (!result.IsEmpty()) {
                // The passes write every pixel: large pages spare most of the
                // first-touch faults of a fresh picture.
                AdviseLargePages(*result);
                int ok = 0;
                // The OpenCL pass first where its device is a graphics
                // processor; on a processor device the processor pass is
                // faster on the same cores.
                const bool openCL = TransformOpenCLPreferred();
                const DIBPixelFormat in = source->GetPixelFormat(), out = result->GetPixelFormat();
                if (out == kDIB_BGRA32 && in == kDIB_BGRA32) {
                    ok = openCL ? IP_TransformGPU(result, source, *params) : 0;
                    if (!ok) {
                        if (openCL) sys::DebugOutString("IP_TransformGPU failed");
                        ok = IP_Transform(result, source, *params);
                    }
                } else if (out == kDIB_RGBA64 && in == kDIB_RGBA64) {
                    ok = openCL ? IP_TransformGPU_64(result, source, *params) : 0;
                    if (!ok) {
                        if (openCL) sys::DebugOutString("IP_TransformGPU_64 failed");
                        ok = IP_Transform64(result, source, *params);
                    }
                } else if (out == kDIB_BGR24 && in == kDIB_BGR24) {
                    // The OpenCL kernels take four channels: through 32 bits.
                    if (openCL) {
                        CDIBPtr wide = ConvertDIBToFormat(source, kDIB_BGRA32);
                        CDIBPtr turned = wide ? factory->GetDIB(result->GetWidth(), result->GetHeight(), 32) : CDIBPtr();
                        CDIBPtr back = turned && IP_TransformGPU(turned, wide, *params)
                                           ? ConvertDIBToFormat(turned, kDIB_BGR24)
                                           : CDIBPtr();
                        if (back) {
                            result = back;
                            ok = 1;
                        } else {
                            sys::DebugOutString("IP_TransformGPU failed");
                        }
                    }
                    if (!ok) ok = IP_Transform24(result, source, *params);
                }
                if (!ok) result.Release();
            }
        }
    }
    ReleaseSource();
    return result;
}
