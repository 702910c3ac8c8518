#include "common/pimage/filters/sharpen/unsharp_mask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/develop/selective_collectors.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/framework/ycbcr.h"
#include "platform/par/par.h"
#include "platform/system/cpu.h"
#include "platform/system/wintypes.h"

using sys::MulDiv;

bool CUnsharpMaskParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CUnsharpMaskParams*>(&other);
    return o && o->Amount == Amount && o->Radius == Radius && o->Threshold == Threshold && o->Detail == Detail &&
           o->UseNoCache == UseNoCache && o->ShowMask == ShowMask && o->MaskAmount == MaskAmount &&
           o->MaskSource == MaskSource && o->CropMask == CropMask && o->MaskSourceSize.cx == MaskSourceSize.cx &&
           o->MaskSourceSize.cy == MaskSourceSize.cy && o->TargetSize.cx == TargetSize.cx &&
           o->TargetSize.cy == TargetSize.cy && o->SourceRect.left == SourceRect.left &&
           o->SourceRect.top == SourceRect.top && o->SourceRect.right == SourceRect.right &&
           o->SourceRect.bottom == SourceRect.bottom && o->ShowSelectiveOverlay == ShowSelectiveOverlay &&
           o->CopyAlphaChannel == CopyAlphaChannel && o->DevelopSettings == DevelopSettings;
}

CUnsharpMask::CUnsharpMask() { m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

CUnsharpMask::~CUnsharpMask() { ReleaseCaches(); }

void CUnsharpMask::ReleaseCaches() {
    m_edgeMask.Release();
    m_maskKeySize = {-1, -1};
    m_luma.Release();
    m_cb.Release();
    m_cr.Release();
    ClearBlurCache();
}

void CUnsharpMask::SetCaching(int flag) {
    if (!flag) ReleaseCaches();
    CImageFilter::SetCaching(flag);
}

namespace {
// One correction: (number x numerator) / denominator rounded half away from
// zero, like MulDiv, in 64 bits. A very large amount rounds the denominator
// to 0, which counts as 1 (the strongest gain); the answer is limited to
// what can still move a sample, so it always fits an int.
long long ScaledCorrection(long long number, long long numerator, long long denominator) {
    constexpr long long kLimit = 1 << 17;
    if (denominator <= 0) denominator = 1;
    const long long product = number * numerator;
    long long q = (std::llabs(product) + denominator / 2) / denominator;
    if (product < 0) q = -q;
    return std::clamp(q, -kLimit, kLimit);
}

// number x numerator / denominator rounded half away from zero (MulDiv's
// rounding) without an overflow; 0 for a zero denominator.
long long RoundedMulDiv(long long number, long long numerator, long long denominator) {
    if (denominator == 0) return 0;
    const long long product = number * numerator;
    const long long d = std::llabs(denominator);
    long long q = (std::llabs(product) + d / 2) / d;
    if ((product < 0) != (denominator < 0)) q = -q;
    return q;
}
}  // namespace

CUnsharpMask::Gain CUnsharpMask::MakeGain(const CUnsharpMaskParams& p, bool deep) {
    Gain g{};
    // Detail is a 0..100 setting; outside it the falling width would leave
    // the int range.
    const int m = MulDiv(std::clamp(p.Detail, 0, 100), 40, 100);
    const double x = 1.0 - (75 - m) * 0.01;
    g.S = static_cast<int>(x * x * (deep ? 65535.0 : 255.0));
    g.T = deep ? p.Threshold * 256LL : p.Threshold;
    g.shift = deep ? 1 : 9;
    // The denominators in 64 bits, rounded like MulDiv: a large threshold
    // would otherwise overflow MulDiv, whose failure answer (-1) turns the
    // gain from nearly none into the strongest.
    g.denLow = RoundedMulDiv(p.Threshold, 51200, p.Amount);
    g.denHigh = RoundedMulDiv(g.S, 51200, p.Amount);
    g.limit = g.T + g.S;
    return g;
}

int CUnsharpMask::Gain::Correct(int v, int b) const {
    const int d = b - v;
    if (d == 0) return 0;
    const int a = std::abs(d);
    if (a <= T) return static_cast<int>(-ScaledCorrection(static_cast<long long>(d) << shift, a, denLow));
    if (a < limit) return static_cast<int>(-ScaledCorrection(static_cast<long long>(d) << 9, limit - a, denHigh));
    return 0;
}

namespace {
bool HaveAvx2();
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void SplitRow24Avx2(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb,
                                            std::uint8_t* cr, int width);
[[gnu::target("avx2")]] void JoinRow24Avx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                           std::uint8_t* dst, int width);
#endif
}  // namespace

void CUnsharpMask::SplitRow24(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                              int width) {
#if defined(__x86_64__) || defined(__i386__)
    if (HaveAvx2()) {
        SplitRow24Avx2(src, y, cb, cr, width);
        return;
    }
#endif
    RGBToYCbCr8(src, y, cb, cr, width, 3);
}

void CUnsharpMask::JoinRow24(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                             std::uint8_t* dst, int width) {
#if defined(__x86_64__) || defined(__i386__)
    if (HaveAvx2()) {
        JoinRow24Avx2(y, cb, cr, dst, width);
        return;
    }
#endif
    YCbCrToRGB8(y, cb, cr, dst, width, 3);
}

namespace {

CDIBPtr NewGrey(int w, int h, bool deep) {
    auto f = GetDIBFactory();
    if (!f) return {};
    CDIBPtr g = deep ? f->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : f->GetGrayDIB(w, h);
    if (!g.IsEmpty()) AdviseLargePages(*g);
    return g;
}

// Grey copy of an edge-mask source: 8-bit for 8/24/32-bit images, 16-bit
// (0.3 R + 0.59 G + 0.11 B, truncated) for 64-bit ones; grey as it is.
CDIBPtr GreyCopy(const CDIBPtr& src) {
    const int bpp = src->GetBitCount();
    if (bpp == 8 || bpp == 16) return src;
    const int w = src->GetWidth(), h = src->GetHeight();
    CDIBPtr g = NewGrey(w, h, bpp == 64);
    if (g.IsEmpty()) return {};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src->GetScanLine(y);
        std::uint8_t* d = g->GetScanLine(y);
        if (bpp == 64) {
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            auto* d16 = reinterpret_cast<std::uint16_t*>(d);
            for (int x = 0; x < w; ++x)
                d16[x] = static_cast<std::uint16_t>(0.3 * s16[4 * x] + 0.59 * s16[4 * x + 1] + 0.11 * s16[4 * x + 2]);
        } else {
            const int step = bpp / 8;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = s + x * step;
                d[x] = static_cast<std::uint8_t>((306 * p[2] + 601 * p[1] + 117 * p[0]) >> 10);
            }
        }
    }
    return g;
}

// One 8-bit row sharpened: v + corr[b - v], clamped to 0..255, with `corr`
// the table of corrections centred on difference 0.
void SharpenRow8(const std::uint8_t* luma, const std::uint8_t* blur, const std::int32_t* corr, std::uint8_t* dst,
                 int x, int w) {
    for (; x < w; ++x) {
        const int v = luma[x];
        dst[x] = static_cast<std::uint8_t>(std::clamp(v + corr[blur[x] - v], 0, 255));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same, sixteen pixels at a time through table gathers.
[[gnu::target("avx2")]] void SharpenRow8Avx2(const std::uint8_t* luma, const std::uint8_t* blur,
                                             const std::int32_t* corr, std::uint8_t* dst, int w) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        __m256i r[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x + 8 * h)));
            const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(blur + x + 8 * h)));
            const __m256i c = _mm256_i32gather_epi32(reinterpret_cast<const int*>(corr), _mm256_sub_epi32(b, v), 4);
            r[h] = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(v, c), zero), top);
        }
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(r[0], r[1]), 0xD8);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), bytes);
    }
    SharpenRow8(luma, blur, corr, dst, x, w);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Byte shuffles between sixteen 3-byte pixels (three 16-byte blocks) and
// three planes of sixteen bytes; -1 selects zero.
struct ShuffleTables {
    // split[c][b]: plane c's bytes found in block b.
    alignas(16) std::int8_t split[3][3][16];
    // join[b][c]: block b's bytes found in plane c.
    alignas(16) std::int8_t join[3][3][16];
};

constexpr ShuffleTables MakeShuffleTables() {
    ShuffleTables t{};
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + c;  // byte of pixel i, plane c
                t.split[c][b][i] = static_cast<std::int8_t>(at / 16 == b ? at % 16 : -1);
                const int out = 16 * b + i;  // output byte
                t.join[b][c][i] = static_cast<std::int8_t>(out % 3 == c ? out / 3 : -1);
            }
    return t;
}

constexpr ShuffleTables kShuffle = MakeShuffleTables();

[[gnu::target("avx2")]] inline __m128i Shuffle3(__m128i a0, __m128i a1, __m128i a2, const std::int8_t (*m)[16]) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a0, _mm_load_si128(reinterpret_cast<const __m128i*>(m[0]))),
                                     _mm_shuffle_epi8(a1, _mm_load_si128(reinterpret_cast<const __m128i*>(m[1])))),
                        _mm_shuffle_epi8(a2, _mm_load_si128(reinterpret_cast<const __m128i*>(m[2]))));
}

// Sixteen 3-byte pixels (48 bytes) to their first, second and third bytes.
[[gnu::target("avx2")]] inline void Deinterleave16(const std::uint8_t* p, __m128i& c0, __m128i& c1, __m128i& c2) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    c0 = Shuffle3(a0, a1, a2, kShuffle.split[0]);
    c1 = Shuffle3(a0, a1, a2, kShuffle.split[1]);
    c2 = Shuffle3(a0, a1, a2, kShuffle.split[2]);
}

// The inverse: three planes of sixteen bytes to 48 bytes of pixels.
[[gnu::target("avx2")]] inline void Interleave16(__m128i c0, __m128i c1, __m128i c2, std::uint8_t* p) {
    for (int b = 0; b < 3; ++b)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * b), Shuffle3(c0, c1, c2, kShuffle.join[b]));
}

// Sixteen 32-bit results (in the lane order of unpacklo/unpackhi of 16-bit
// halves) to sixteen bytes in pixel order; values within 0..255 after the
// unsigned saturation of both packs.
[[gnu::target("avx2")]] inline __m128i PackBytes(__m256i lo, __m256i hi) {
    const __m256i words = _mm256_packus_epi32(lo, hi);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// (a, b) 16-bit pairs of sixteen pixels, for multiply-adds: the pixels
// 0-3 and 8-11 in the low result, 4-7 and 12-15 in the high one.
[[gnu::target("avx2")]] inline void Pairs(__m256i a, __m256i b, __m256i& lo, __m256i& hi) {
    lo = _mm256_unpacklo_epi16(a, b);
    hi = _mm256_unpackhi_epi16(a, b);
}

// The weights (first, second) of a multiply-add of 16-bit pairs, in every
// 32-bit lane.
[[gnu::target("avx2")]] inline __m256i WordPair(int first, int second) {
    return _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(second) << 16) |
                                              (static_cast<unsigned>(first) & 0xFFFFu)));
}

// (pairs1 . k1 + pairs2 . k2 + bias) >> 14, arithmetic (every sum here is
// a whole number of the 14-bit fixed point, possibly negative).
[[gnu::target("avx2")]] inline __m256i WeighedSum(__m256i pairs1, __m256i k1, __m256i pairs2, __m256i k2,
                                                  __m256i bias) {
    return _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs1, k1), _mm256_madd_epi16(pairs2, k2)), bias), 14);
}

// y + ((product + bias) >> 14), the shift arithmetic.
[[gnu::target("avx2")]] inline __m256i LumaPlusShift(__m256i y, __m256i product, __m256i bias) {
    return _mm256_add_epi32(y, _mm256_srai_epi32(_mm256_add_epi32(product, bias), 14));
}

[[gnu::target("avx2")]] void SplitRow24Avx2(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb,
                                            std::uint8_t* cr, int width) {
    const __m256i kY_rg = WordPair(4899, 9617);
    const __m256i kY_b1 = WordPair(1868, 8192);
    const __m256i kCb_rg = WordPair(-2765, -5427);
    const __m256i kCb_b = WordPair(8192, 0);
    const __m256i kCr_rg = WordPair(8192, -6860);
    const __m256i kCr_b = WordPair(-1332, 0);
    const __m256i kChromaBias = _mm256_set1_epi32(2105343);
    const __m256i one = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i b8, g8, r8;
        Deinterleave16(src + 3 * static_cast<std::size_t>(x), b8, g8, r8);
        const __m256i b = _mm256_cvtepu8_epi16(b8), g = _mm256_cvtepu8_epi16(g8), r = _mm256_cvtepu8_epi16(r8);
        __m256i rgLo, rgHi, b1Lo, b1Hi, b0Lo, b0Hi;
        Pairs(r, g, rgLo, rgHi);
        Pairs(b, one, b1Lo, b1Hi);
        Pairs(b, zero, b0Lo, b0Hi);
        const __m128i yv = PackBytes(WeighedSum(rgLo, kY_rg, b1Lo, kY_b1, zero), WeighedSum(rgHi, kY_rg, b1Hi, kY_b1, zero));
        const __m128i cbv = PackBytes(WeighedSum(rgLo, kCb_rg, b0Lo, kCb_b, kChromaBias),
                                      WeighedSum(rgHi, kCb_rg, b0Hi, kCb_b, kChromaBias));
        const __m128i crv = PackBytes(WeighedSum(rgLo, kCr_rg, b0Lo, kCr_b, kChromaBias),
                                      WeighedSum(rgHi, kCr_rg, b0Hi, kCr_b, kChromaBias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), yv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x), cbv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x), crv);
    }
    if (x < width) RGBToYCbCr8(src + 3 * static_cast<std::size_t>(x), y + x, cb + x, cr + x, width - x, 3);
}

[[gnu::target("avx2")]] void JoinRow24Avx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                           std::uint8_t* dst, int width) {
    const __m256i kR = WordPair(22970, 0);
    const __m256i kG = WordPair(-5638, -11700);
    const __m256i kB = WordPair(29032, 0);
    const __m256i biasR = _mm256_set1_epi32(-2931968), biasG = _mm256_set1_epi32(1497600 + 729856),
                  biasB = _mm256_set1_epi32(-3707904);
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i Y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)));
        const __m256i Cb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x)));
        const __m256i Cr = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x)));
        __m256i yLo, yHi, cbLo, cbHi, crLo, crHi, cbcrLo, cbcrHi;
        Pairs(Y, zero, yLo, yHi);
        Pairs(Cb, zero, cbLo, cbHi);
        Pairs(Cr, zero, crLo, crHi);
        Pairs(Cb, Cr, cbcrLo, cbcrHi);
        const __m128i r = PackBytes(LumaPlusShift(yLo, _mm256_madd_epi16(crLo, kR), biasR),
                                    LumaPlusShift(yHi, _mm256_madd_epi16(crHi, kR), biasR));
        const __m128i g = PackBytes(LumaPlusShift(yLo, _mm256_madd_epi16(cbcrLo, kG), biasG),
                                    LumaPlusShift(yHi, _mm256_madd_epi16(cbcrHi, kG), biasG));
        const __m128i b = PackBytes(LumaPlusShift(yLo, _mm256_madd_epi16(cbLo, kB), biasB),
                                    LumaPlusShift(yHi, _mm256_madd_epi16(cbHi, kB), biasB));
        Interleave16(b, g, r, dst + 3 * static_cast<std::size_t>(x));
    }
    if (x < width) YCbCrToRGB8(y + x, cb + x, cr + x, dst + 3 * static_cast<std::size_t>(x), width - x, 3);
}
#endif

bool HaveAvx2() { return sys::ProcessorHasAvx2(); }

// Progress of a row loop: block 0 reports every `every` rows.
bool ReportRow(const CFilterParams& p, par::BlockContext& block, long long row, int height, int every, double start,
               double end) {
    if (!block.IsFirst() || !p.ProgressCallback || row % every != 0) return true;
    const int pos = static_cast<int>((start + static_cast<double>(row) / height * (end - start)) * 100.0);
    if (p.ProgressCallback(p.ProgressUserData, pos, 100) == 0) {
        block.Cancel();
        return false;
    }
    return true;
}

}  // namespace

CDIBPtr CUnsharpMask::GetBlurredLuma(const CUnsharpMaskParams& p, const Stages& st) {
    if (HasCachedBlur(p.Radius, 1)) return GetBlurCache(p.Radius, 1, nullptr, nullptr);
    m_luma.Release();
    m_cb.Release();
    m_cr.Release();
    ClearBlurCache();
    const CDIBPtr& src = m_currentSource;
    const int bpp = src->GetBitCount();
    if (bpp == 8 || bpp == 16) {
        return GetBlurCache(p.Radius, 1, p.ProgressCallback, p.ProgressUserData, src, st.b[1], st.b[2]);
    }
    if (bpp != 24 && bpp != 32 && bpp != 64) return {};
    const bool deep = bpp == 64;
    const int w = src->GetWidth(), h = src->GetHeight();
    m_luma = NewGrey(w, h, deep);
    m_cb = NewGrey(w, h, deep);
    m_cr = NewGrey(w, h, deep);
    if (m_luma.IsEmpty() || m_cb.IsEmpty() || m_cr.IsEmpty()) {
        m_luma.Release();
        m_cb.Release();
        m_cr.Release();
        return {};
    }
    const bool ok = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end() && block.Continue(); ++y) {
            const int row = static_cast<int>(y);
            if (deep) {
                RGBToYCbCr16(reinterpret_cast<const std::uint16_t*>(src->GetScanLine(row)),
                             reinterpret_cast<std::uint16_t*>(m_luma->GetScanLine(row)),
                             reinterpret_cast<std::uint16_t*>(m_cb->GetScanLine(row)),
                             reinterpret_cast<std::uint16_t*>(m_cr->GetScanLine(row)), w);
            } else if (bpp == 24) {
                SplitRow24(src->GetScanLine(row), m_luma->GetScanLine(row), m_cb->GetScanLine(row),
                           m_cr->GetScanLine(row), w);
            } else {
                RGBToYCbCr8(src->GetScanLine(row), m_luma->GetScanLine(row), m_cb->GetScanLine(row),
                            m_cr->GetScanLine(row), w, bpp / 8);
            }
            ReportRow(p, block, y - block.begin(), static_cast<int>(block.end() - block.begin()), 10, st.b[0],
                      st.b[1]);
        }
    });
    if (!ok) {
        m_luma.Release();
        m_cb.Release();
        m_cr.Release();
        return {};
    }
    CDIBPtr blurred = GetBlurCache(p.Radius, 1, p.ProgressCallback, p.ProgressUserData, m_luma, st.b[1], st.b[2]);
    if (blurred.IsEmpty()) {
        m_luma.Release();
        m_cb.Release();
        m_cr.Release();
    }
    return blurred;
}

bool CUnsharpMask::SharpenLuma(const CDIBPtr& source, const CDIBPtr& output, const CUnsharpMaskParams& p,
                               const Stages& st, bool deep) {
    const int bpp = source->GetBitCount();
    const bool grey = bpp == 8 || bpp == 16;
    const Gain g = MakeGain(p, deep);
    CDIBPtr blurred = GetBlurredLuma(p, st);
    if (blurred.IsEmpty()) return false;
    const int w = source->GetWidth(), h = source->GetHeight();
    if (blurred->GetWidth() != w || blurred->GetHeight() != h) return false;
    if (!grey && (m_luma.IsEmpty() || m_luma->GetWidth() != w || m_luma->GetHeight() != h)) return false;
    if (p.DevelopSettings) return SharpenLumaDevelop(source, output, blurred, p, st, deep);
    const int maxV = deep ? 65535 : 255;
    // 8-bit: the sharpened value depends only on (v, b - v); a table of the
    // corrections by difference replaces the per-pixel divisions.
    std::vector<std::int32_t> correction8;
    if (!deep) {
        correction8.resize(511);
        for (int d = -255; d <= 255; ++d) correction8[d + 255] = g.Correct(0, d);
    }
    const bool avx2 = HaveAvx2();
    return par::For(h, 0, [&](par::BlockContext& block) {
        std::vector<std::uint16_t> buf16(deep && !grey ? w : 0);
        std::vector<std::uint8_t> buf8(!deep && !grey ? w : 0);
        for (long long k = block.begin(); k < block.end() && block.Continue(); ++k) {
            const int row = static_cast<int>(k);
            const std::uint8_t* lumaRow = grey ? source->GetScanLine(row) : m_luma->GetScanLine(row);
            const std::uint8_t* blurRow = blurred->GetScanLine(row);
            std::uint8_t* outRow = output->GetScanLine(row);
            if (!deep) {
                std::uint8_t* dst = grey ? outRow : buf8.data();
                const std::int32_t* corr = correction8.data() + 255;
#if defined(__x86_64__) || defined(__i386__)
                if (avx2)
                    SharpenRow8Avx2(lumaRow, blurRow, corr, dst, w);
                else
#endif
                    SharpenRow8(lumaRow, blurRow, corr, dst, 0, w);
            }
            for (int x = 0; deep && x < w; ++x) {
                int v, b;
                if (deep) {
                    v = reinterpret_cast<const std::uint16_t*>(lumaRow)[x];
                    b = reinterpret_cast<const std::uint16_t*>(blurRow)[x];
                } else {
                    v = lumaRow[x];
                    b = blurRow[x];
                }
                const int r = std::clamp(v + g.Correct(v, b), 0, maxV);
                if (grey) {
                    if (deep)
                        reinterpret_cast<std::uint16_t*>(outRow)[x] = static_cast<std::uint16_t>(r);
                    else
                        outRow[x] = static_cast<std::uint8_t>(r);
                } else if (deep) {
                    buf16[x] = static_cast<std::uint16_t>(r);
                } else {
                    buf8[x] = static_cast<std::uint8_t>(r);
                }
            }
            if (!grey) {
                if (deep)
                    YCbCrToRGB16(buf16.data(), reinterpret_cast<const std::uint16_t*>(m_cb->GetScanLine(row)),
                                 reinterpret_cast<const std::uint16_t*>(m_cr->GetScanLine(row)),
                                 reinterpret_cast<std::uint16_t*>(outRow), w);
                else if (bpp == 24)
                    JoinRow24(buf8.data(), m_cb->GetScanLine(row), m_cr->GetScanLine(row), outRow, w);
                else
                    YCbCrToRGB8(buf8.data(), m_cb->GetScanLine(row), m_cr->GetScanLine(row), outRow, w, bpp / 8);
            }
            ReportRow(p, block, k, h, 10, st.b[2], st.b[3]);
        }
    });
}

bool CUnsharpMask::IsDevelopRegionRender(const CUnsharpMaskParams& p) {
    if (!p.DevelopSettings) return false;
    const CSelectiveAdjustmentGroup& first = p.DevelopSettings->GetDetailGroup(0);
    return first.Active && !IsRectEmptyOrInverted(first.RenderRect);
}

// The develop form of the sharpening pass: the region of a partial render,
// and local amounts painted with the detail groups' selective adjustments
// added pixel by pixel (each mask value / 255 times the adjustment's
// sharpness, three times that on top of the amount).
bool CUnsharpMask::SharpenLumaDevelop(const CDIBPtr& source, const CDIBPtr& output, const CDIBPtr& blurred,
                                      const CUnsharpMaskParams& p, const Stages& st, bool deep) {
    const CDevelopParams& dev = *p.DevelopSettings;
    const int bpp = source->GetBitCount();
    const bool grey = bpp == 8 || bpp == 16;
    const Gain g = MakeGain(p, deep);
    const int maxV = deep ? 65535 : 255;

    AdjustmentCollection<int> lists[3];
    std::array<bool, 3> groupActive{};
    bool masks = false;
    for (int i = 0; i < 3; ++i) {
        if (!dev.GetDetailGroup(i).HasActiveAdjustments()) continue;
        groupActive[static_cast<std::size_t>(i)] = true;
        CollectAdjustmentSharpness(CDevelopParams::kFirstDetailGroup + i, &dev, &lists[i]);
        masks = masks || lists[i].Count > 0;
    }
    CDevelopParams::SelectiveOverlay overlay;
    if (p.ShowSelectiveOverlay) overlay = dev.GetSelectiveOverlay(groupActive);
    sys::SIZE maskSize{0, 0};
    GetSelectiveMaskSize(3, &dev, &maskSize);

    DevelopRegionInput in;
    in.MaskAreaRect = dev.GetDetailGroup(0).MaskAreaRect;
    in.RenderRect = dev.GetDetailGroup(0).RenderRect;
    in.SourceRect = p.SourceRect;
    in.OutputSize = {output->GetWidth(), output->GetHeight()};
    in.SourceSize = {source->GetWidth(), source->GetHeight()};
    in.TargetWidth = p.TargetSize.cx;
    in.MaskSize = maskSize;
    in.HasSettings = true;
    const DevelopRegion rg = ComputeDevelopRegion(in);
    const int w = source->GetWidth(), h = source->GetHeight();
    // The region must lie inside the output, and what it reads inside the
    // source's planes.
    if (rg.FirstRow < 0 || rg.FirstCol < 0 || rg.LastRow > output->GetHeight() || rg.LastCol > output->GetWidth() ||
        rg.LastRow < rg.FirstRow || rg.LastCol < rg.FirstCol || rg.RowOffset < 0 || rg.ColOffset < 0 ||
        rg.LastRow + rg.RowOffset > h || rg.LastCol + rg.ColOffset > w)
        return false;
    // A render rectangle reaching out of the source would be read shifted
    // (the row offset cannot go below the source's bottom row).
    const RECT& render = in.RenderRect;
    if (!IsRectEmptyOrInverted(render) && !IsRectEmptyOrInverted(p.SourceRect) &&
        (render.left < p.SourceRect.left || render.top < p.SourceRect.top || render.right > p.SourceRect.right ||
         render.bottom > p.SourceRect.bottom))
        return false;
    const int regionW = rg.LastCol - rg.FirstCol;
    const bool drawOverlay = !deep && !grey && masks && !overlay.Mask.IsEmpty();
    const int outStep = bpp / 8;
    const int sampleBytes = deep ? 2 : 1;

    return par::For(rg.LastRow - rg.FirstRow, 0, [&](par::BlockContext& block) {
        std::vector<std::uint16_t> buf16(static_cast<std::size_t>(regionW));
        std::vector<std::uint8_t> buf8(static_cast<std::size_t>(regionW));
        std::vector<const std::uint8_t*> maskRows;
        std::vector<int> maskWidths, weights;
        for (long long kk = block.begin(); kk < block.end() && block.Continue(); ++kk) {
            const int k = rg.FirstRow + static_cast<int>(kk);
            const int planeRow = k + rg.RowOffset;
            const std::size_t colBytes = static_cast<std::size_t>(rg.ColOffset + rg.FirstCol) * sampleBytes;
            const std::uint8_t* lumaRow =
                (grey ? source->GetScanLine(planeRow) : m_luma->GetScanLine(planeRow)) + colBytes;
            const std::uint8_t* blurRow = blurred->GetScanLine(planeRow) + colBytes;
            std::uint8_t* outRow = output->GetScanLine(k - rg.FirstRow);
            maskRows.clear();
            maskWidths.clear();
            weights.clear();
            if (masks) {
                for (const AdjustmentCollection<int>& list : lists)
                    for (int j = 0; j < list.Count; ++j) {
                        const CDIBPtr& m = list.Masks[static_cast<std::size_t>(j)];
                        maskRows.push_back(m->GetScanLine(DevelopMaskRow(rg, k, m->GetHeight())));
                        maskWidths.push_back(m->GetWidth());
                        weights.push_back(list.Values[static_cast<std::size_t>(j)]);
                    }
            }
            for (int i = 0; i < regionW; ++i) {
                const int x = rg.FirstCol + i;
                int v, b;
                if (deep) {
                    v = reinterpret_cast<const std::uint16_t*>(lumaRow)[i];
                    b = reinterpret_cast<const std::uint16_t*>(blurRow)[i];
                } else {
                    v = lumaRow[i];
                    b = blurRow[i];
                }
                Gain gp = g;
                if (masks) {
                    double o = 0.0;
                    for (std::size_t j = 0; j < maskRows.size(); ++j) {
                        const int m = maskRows[j][DevelopMaskCol(rg, x, maskWidths[j])];
                        if (m) o += static_cast<double>(weights[j]) * m / 255.0;
                    }
                    o = std::clamp(o, -1.0e6, 1.0e6);
                    const long long a =
                        std::clamp<long long>(static_cast<long long>(p.Amount) + 3LL * static_cast<long long>(o), 1, 900);
                    gp.denHigh = RoundedMulDiv(g.S, 51200, a);
                    gp.denLow = RoundedMulDiv(p.Threshold, 51200, a);
                }
                const int r = std::clamp(v + gp.Correct(v, b), 0, maxV);
                if (grey) {
                    if (deep)
                        reinterpret_cast<std::uint16_t*>(outRow)[i] = static_cast<std::uint16_t>(r);
                    else
                        outRow[i] = static_cast<std::uint8_t>(r);
                } else if (deep) {
                    buf16[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(r);
                } else {
                    buf8[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
                }
            }
            if (!grey) {
                const std::uint8_t* cbRow = m_cb->GetScanLine(planeRow) + colBytes;
                const std::uint8_t* crRow = m_cr->GetScanLine(planeRow) + colBytes;
                if (deep)
                    YCbCrToRGB16(buf16.data(), reinterpret_cast<const std::uint16_t*>(cbRow),
                                 reinterpret_cast<const std::uint16_t*>(crRow),
                                 reinterpret_cast<std::uint16_t*>(outRow), regionW);
                else
                    YCbCrToRGB8(buf8.data(), cbRow, crRow, outRow, regionW, outStep);
            }
            if (drawOverlay) {
                const CDIB& om = *overlay.Mask;
                const std::uint8_t* oRow = om.GetScanLine(DevelopMaskRow(rg, k, om.GetHeight()));
                for (int i = 0; i < regionW; ++i) {
                    const int m = oRow[DevelopMaskCol(rg, rg.FirstCol + i, om.GetWidth())];
                    if (m) MixColorIntoPixel(outRow + static_cast<std::size_t>(i) * outStep, overlay.Color, m * 150 / 255);
                }
            }
            ReportRow(p, block, kk, rg.LastRow - rg.FirstRow, 10, st.b[2], st.b[3]);
        }
    });
}

bool CUnsharpMask::SharpenDirect64(const CDIBPtr& source, const CDIBPtr& output, const CUnsharpMaskParams& p,
                                   const Stages& st) {
    if (p.Radius < 1.0f || p.Amount < 1) return false;
    const int R = static_cast<int>(p.Radius);
    const Gain g = MakeGain(p, true);
    const int w = source->GetWidth(), h = source->GetHeight();
    std::vector<std::int64_t> weight(2 * R + 1);
    for (int j = -R; j <= R; ++j) weight[j + R] = static_cast<std::int64_t>(R + 1 - std::abs(j)) * (R + 1 - std::abs(j));
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // Every element is written before it is read: no zero-fill.
    std::unique_ptr<std::uint16_t[]> Y(new std::uint16_t[n]), Cb(new std::uint16_t[n]), Cr(new std::uint16_t[n]),
        H(new std::uint16_t[n]);
    // Planes and the horizontal blur of every row (the source is read in full
    // before any output row is written, so the output may be the source).
    bool ok = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            const std::size_t o = static_cast<std::size_t>(y) * w;
            RGBToYCbCr16(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(static_cast<int>(y))), &Y[o],
                         &Cb[o], &Cr[o], w);
            for (int x = 0; x < w; ++x) {
                std::int64_t sum = 0, ws = 0;
                for (int j = std::max(-R, -x); j <= std::min(R, w - 1 - x); ++j) {
                    sum += weight[j + R] * Y[o + x + j];
                    ws += weight[j + R];
                }
                H[o + x] = static_cast<std::uint16_t>(sum / ws);
            }
        }
    });
    if (!ok) return false;
    return par::For(h, 0, [&](par::BlockContext& block) {
        std::vector<std::uint16_t> yOut(w);
        for (long long y = block.begin(); y < block.end() && block.Continue(); ++y) {
            const std::size_t o = static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                std::int64_t sum = 0, ws = 0;
                for (int j = std::max<long long>(-R, -y); j <= std::min<long long>(R, h - 1 - y); ++j) {
                    sum += weight[j + R] * H[o + static_cast<std::ptrdiff_t>(j) * w + x];
                    ws += weight[j + R];
                }
                const int b = static_cast<int>(sum / ws);
                const int v = Y[o + x];
                yOut[x] = static_cast<std::uint16_t>(std::clamp(v + g.Correct(v, b), 0, 65535));
            }
            YCbCrToRGB16(yOut.data(), &Cb[o], &Cr[o],
                         reinterpret_cast<std::uint16_t*>(output->GetScanLine(static_cast<int>(y))), w);
            ReportRow(p, block, y, h, 100, st.b[2], st.b[3]);
        }
    });
}

bool CUnsharpMask::IsEdgeMaskCurrent(const CDIBPtr& maskSource, const CUnsharpMaskParams& p) const {
    if (m_edgeMask.IsEmpty() || m_edgeMask->GetWidth() != maskSource->GetWidth() ||
        m_edgeMask->GetHeight() != maskSource->GetHeight())
        return false;
    if (m_maskKeySize.cx == 0 || m_maskKeySize.cy == 0) return false;
    if (p.CropMask) {
        return p.CropMask == m_maskKeyCrop && p.SourceRect.left == m_maskKeyRect.left &&
               p.SourceRect.top == m_maskKeyRect.top && p.SourceRect.right == m_maskKeyRect.right &&
               p.SourceRect.bottom == m_maskKeyRect.bottom;
    }
    return p.MaskSourceSize.cx == m_maskKeySize.cx && p.MaskSourceSize.cy == m_maskKeySize.cy && m_maskKeyCrop == 0;
}

bool CUnsharpMask::BuildEdgeMask(const CDIBPtr& maskSource, const CUnsharpMaskParams& p, const Stages& st) {
    if (IsEdgeMaskCurrent(maskSource, p)) return true;
    m_edgeMask.Release();
    CDIBPtr g = GreyCopy(maskSource);
    if (g.IsEmpty()) return false;
    const bool deep = g->GetBitCount() == 16;
    const int w = g->GetWidth(), h = g->GetHeight();
    CDIBPtr mask = NewGrey(w, h, deep);
    if (mask.IsEmpty()) return false;
    // The gradient loop below writes every pixel but the outermost ring:
    // zero only that ring (and the row padding), not the whole mask.
    {
        const std::size_t stride = static_cast<std::size_t>(mask->GetStride() < 0 ? -mask->GetStride() : mask->GetStride());
        const std::size_t px = deep ? 2 : 1, rowBytes = static_cast<std::size_t>(w) * px;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = mask->GetScanLine(y);
            if (y == 0 || y == h - 1 || w < 3) {
                std::memset(row, 0, stride);
            } else {
                std::memset(row, 0, px);
                std::memset(row + rowBytes - px, 0, stride - rowBytes + px);
            }
        }
    }
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    bp.Radius = 1.0f;
    CDIBPtr gb = blur.Apply(g, bp);
    if (gb.IsEmpty()) return false;
    const float maxV = deep ? 65535.0f : 255.0f;
    auto at = [&](const std::uint8_t* row, int x) -> int {
        return deep ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
    };
    const bool ok = par::For(std::max(0, h - 2), 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end() && block.Continue(); ++i) {
            const int y = static_cast<int>(i) + 1;
            const std::uint8_t* up = gb->GetScanLine(y - 1);
            const std::uint8_t* row = gb->GetScanLine(y);
            const std::uint8_t* down = gb->GetScanLine(y + 1);
            std::uint8_t* out = mask->GetScanLine(y);
            for (int x = 1; x + 1 < w; ++x) {
                const int gy = 2 * (at(up, x) - at(down, x)) + at(up, x - 1) + at(up, x + 1) - at(down, x - 1) -
                               at(down, x + 1);
                const int gx = 2 * (at(row, x - 1) - at(row, x + 1)) + at(up, x - 1) + at(down, x - 1) -
                               at(up, x + 1) - at(down, x + 1);
                const float fx = static_cast<float>(gx), fy = static_cast<float>(gy);
                const float m = std::clamp(std::nearbyint(std::sqrt(fx * fx + fy * fy)), 0.0f, maxV);
                if (deep)
                    reinterpret_cast<std::uint16_t*>(out)[x] = static_cast<std::uint16_t>(m);
                else
                    out[x] = static_cast<std::uint8_t>(m);
            }
            ReportRow(p, block, i, h, 10, st.b[3], st.b[4]);
        }
    });
    if (!ok) return false;
    m_edgeMask = mask;
    m_maskKeySize = p.MaskSourceSize;
    m_maskKeyRect = p.SourceRect;
    m_maskKeyCrop = p.CropMask;
    return true;
}

bool CUnsharpMask::BlendThroughEdgeMask(const CDIBPtr& source, const CDIBPtr& result, const CDIBPtr& mask,
                                        const CUnsharpMaskParams& p, const Stages& st) {
    if (source.IsEmpty() || result.IsEmpty() || mask.IsEmpty()) return false;
    if (source->GetBitCount() != result->GetBitCount() || source->GetWidth() != result->GetWidth() ||
        source->GetHeight() != result->GetHeight() || mask->GetWidth() != result->GetWidth() ||
        mask->GetHeight() != result->GetHeight())
        return false;
    const int bpp = result->GetBitCount();
    const bool deep = bpp == 16 || bpp == 64;
    const int channels = (bpp == 8 || bpp == 16) ? 1 : 3;
    const int step = bpp == 8 || bpp == 16 ? 1 : (bpp == 24 ? 3 : 4);
    const bool maskDeep = mask->GetBitCount() == 16;
    const float M = deep ? 65535.0f : 255.0f;
    const float maskM = maskDeep ? 65535.0f : 255.0f;
    const float t = static_cast<float>(p.MaskAmount) * 0.01f;
    const int w = result->GetWidth(), h = result->GetHeight();
    return par::For(h, 0, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end() && block.Continue(); ++k) {
            const int y = static_cast<int>(k);
            const std::uint8_t* s = source->GetScanLine(y);
            std::uint8_t* r = result->GetScanLine(y);
            const std::uint8_t* m = mask->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                const float mv = maskDeep ? reinterpret_cast<const std::uint16_t*>(m)[x] : m[x];
                float wgt = 1.0f;
                if (t > 0.0f) wgt = std::clamp(1.3f - 1.5f * std::exp(-(mv / maskM) / t), 0.0f, 1.0f);
                for (int c = 0; c < channels; ++c) {
                    const std::size_t i = static_cast<std::size_t>(x) * step + c;
                    float value;
                    if (p.ShowMask) {
                        value = std::nearbyint(wgt * M);
                    } else {
                        const float sv = deep ? reinterpret_cast<const std::uint16_t*>(s)[i] : s[i];
                        const float rv = deep ? reinterpret_cast<const std::uint16_t*>(r)[i] : r[i];
                        value = std::clamp(std::nearbyint(sv * (1.0f - wgt) + rv * wgt), 0.0f, M);
                    }
                    if (deep)
                        reinterpret_cast<std::uint16_t*>(r)[i] = static_cast<std::uint16_t>(value);
                    else
                        r[i] = static_cast<std::uint8_t>(value);
                }
            }
            ReportRow(p, block, k, h, 10, st.b[4], st.b[5]);
        }
    });
}

CDIBPtr CUnsharpMask::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CUnsharpMaskParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const CUnsharpMaskParams& p = *params;
    Stages st{};
    const double a = p.ProgressStart, span = p.ProgressEnd - p.ProgressStart;
    for (int i = 0; i < 6; ++i) st.b[i] = a + 0.2 * i * span;
    SetCurrentSource(source);
    if (p.Amount < 1 || !std::isfinite(p.Radius)) {
        ReleaseSource();
        return {};
    }
    const bool needMask = p.MaskAmount > 0 || p.ShowMask;
    const bool regionRender = IsDevelopRegionRender(p);
    int outW = source->GetWidth(), outH = source->GetHeight();
    if (regionRender) {
        const RECT& render = p.DevelopSettings->GetDetailGroup(0).RenderRect;
        // A render rectangle larger than the source cannot be filled from it.
        const long long rw = static_cast<long long>(render.right) - render.left;
        const long long rh = static_cast<long long>(render.bottom) - render.top;
        if (rw > source->GetWidth() || rh > source->GetHeight()) {
            ReleaseSource();
            return {};
        }
        outW = static_cast<int>(rw);
        outH = static_cast<int>(rh);
    }
    CDIBPtr output = source;
    // A region render of another size than the source cannot be written in
    // place.
    const bool otherSize = outW != source->GetWidth() || outH != source->GetHeight();
    if (!p.InPlace || needMask || otherSize) {
        output = AllocateLike(source, outW, outH);
        if (!output.IsEmpty()) AdviseLargePages(*output);
    }
    if (output.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    bool ok = false;
    switch (source->GetBitCount()) {
        case 8:
        case 24:
        case 32: ok = SharpenLuma(source, output, p, st, false); break;
        case 16:
        case 64:
            if (p.Detail != 100 && source->GetBitCount() == 64 && p.Radius < 16.0f && p.UseNoCache &&
                !p.DevelopSettings)
                ok = SharpenDirect64(source, output, p, st);
            else
                ok = SharpenLuma(source, output, p, st, true);
            break;
        default: break;
    }
    if (ok && needMask) {
        CDIBPtr maskSource = (!p.MaskSource.IsEmpty() && !p.ShowMask) ? p.MaskSource : source;
        ok = BuildEdgeMask(maskSource, p, st);
        CDIBPtr mask = m_edgeMask;
        if (ok && p.MaskSourceSize.cx != 0 && p.MaskSourceSize.cy != 0 &&
            (p.MaskSourceSize.cx != p.TargetSize.cx || p.MaskSourceSize.cy != p.TargetSize.cy) &&
            p.TargetSize.cx > 0 && p.TargetSize.cy > 0) {
            CResample rs;
            CResampleParams rp(p.TargetSize.cx, p.TargetSize.cy, 2);
            mask = rs.Apply(mask, rp);
            ok = !mask.IsEmpty();
        }
        if (ok && !(mask->GetHeight() == source->GetHeight() &&
                    (!p.CropMask || mask->GetWidth() == source->GetWidth()))) {
            mask = CropDIB(mask, p.SourceRect);
            ok = !mask.IsEmpty();
        }
        if (ok && regionRender) {
            // Only the render rectangle was sharpened: blend the same part of
            // the source and of the mask.
            const RECT rel = RelativeRect(p.DevelopSettings->GetDetailGroup(0).RenderRect, p.SourceRect);
            CDIBPtr part = source;
            if (!output->SameSize(source)) part = CropDIB(source, rel);
            if (ok && !part.IsEmpty() && !output->SameSize(mask)) mask = CropDIB(mask, rel);
            ok = !part.IsEmpty() && !mask.IsEmpty() && BlendThroughEdgeMask(part, output, mask, p, st);
        } else if (ok) {
            ok = BlendThroughEdgeMask(source, output, mask, p, st);
        }
    }
    ReleaseSource();
    if (!ok) return {};
    return output;
}
