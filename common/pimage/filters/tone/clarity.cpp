#include "common/pimage/filters/tone/clarity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/pimage/filters/framework/filter_rows.h"

bool CClarityFilterParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CClarityFilterParams*>(&other);
    return o && o->Amount == Amount && o->Radius == Radius;
}

CClarity::CClarity() { m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_RGBA64}; }

void CClarity::BuildTables(int levels) {
    if (static_cast<int>(m_weights.size()) == levels) return;
    const int M = levels - 1, knee = levels == 256 ? 128 : 32767;
    m_weights.resize(static_cast<std::size_t>(levels));
    m_response.resize(static_cast<std::size_t>(levels));
    for (int i = 0; i < levels; ++i) {
        const double t = static_cast<double>(i) / M;
        m_weights[i] = std::exp(-(t - 0.5) * (t - 0.5) / (2 * 0.15 * 0.15));
        m_response[i] = i < knee ? std::sin(i * 3.14 / M) : 1.0;
    }
}

namespace {

// The change of one channel: k x sign(d) x D[|d|] (`signedResponse[d]`)
// times the weight, rounded to the nearest whole number (ties to even) in
// single precision; beyond twice the range (and NaN) it is held, as it is
// clamped afterwards anyway.
int Change(double signedResponse, double weight, int M) {
    const float f = static_cast<float>(signedResponse * weight);
    if (!(f > -2.0f * M)) return std::isnan(f) ? 0 : -2 * M;
    if (f > 2.0f * M) return 2 * M;
    return static_cast<int>(std::rint(f));
}

// The luminance index of a colour pixel: 0.2126 R + 0.7152 G + 0.0722 B in
// double precision, rounded in single precision to the nearest level.
inline int Luminance(int r, int g, int b, int M) {
    return std::clamp(static_cast<int>(std::rint(static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b))), 0, M);
}

// 8-bit channels: the change for every weight index i and difference d
// (table[i][d + 255]).
using ChangeTable8 = std::vector<std::int16_t>;
constexpr int kDifferences8 = 511;

// One 24-bit row: each channel moved by the change of its difference from
// the blur at the pixel's luminance (the output may be the source row).
TOLVEX_ROW_CLONES
void ClarityRow24(const std::uint8_t* s, const std::uint8_t* __restrict b, std::uint8_t* d, int w,
                  const std::int16_t* __restrict table) {
    for (int x = 0; x < w; ++x, s += 3, b += 3, d += 3) {
        const std::int16_t* row = table + Luminance(s[2], s[1], s[0], 255) * kDifferences8 + 255;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::clamp(s[c] + row[s[c] - b[c]], 0, 255));
    }
}

#if defined(__x86_64__) || defined(__i386__)
bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}

// One channel of eight 24-bit pixels (bytes 0..15 in `low`, 16..23 in
// `high`) as 32-bit lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Channel(__m128i low, __m128i high, __m128i lowMask,
                                                                    __m128i highMask) {
    return _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(low, lowMask), _mm_shuffle_epi8(high, highMask)));
}

// Lanes 0..3 (half 0) or 4..7 (half 1) as doubles.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d ToDouble(__m256i v, int half) {
    return _mm256_cvtepi32_pd(half ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
}

// ClarityRow24 eight pixels a step: the luminance in double precision as
// the scalar code computes it (the same products summed in the same order,
// rounded to single precision, then to the nearest level), the changes
// gathered from the table (read as 32-bit words at 16-bit offsets: the table
// holds one entry more than its rows), the pixels put back in place. Each
// step reads its 24 source bytes before it writes, so the output may be the
// source; the reads of 32 bytes stay inside the row.
[[gnu::target("avx2")]] int ClarityRow24Avx2(const std::uint8_t* s, const std::uint8_t* __restrict b, std::uint8_t* d,
                                             int w, const std::int16_t* __restrict table) {
    // Channel c of pixels 0..7 from bytes 0..15 (low) and 16..23 (high).
    const __m128i lowB = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i highB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i lowG = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i highG = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i lowR = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i highR = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    // Four 32-bit pixels (blue, green, red, 0) of each half back to 12 bytes.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                          10, 12, 13, 14, -1, -1, -1, -1);
    const __m256d wr = _mm256_set1_pd(0.2126), wg = _mm256_set1_pd(0.7152), wb = _mm256_set1_pd(0.0722);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255), rowLength = _mm256_set1_epi32(kDifferences8);
    const __m256i middle = _mm256_set1_epi32(255);
    int x = 0;
    for (; 3 * x + 32 <= 3 * w; x += 8) {
        const std::uint8_t* sp = s + 3 * x;
        const std::uint8_t* bp = b + 3 * x;
        const __m128i sLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
        const __m128i sHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 16));
        const __m128i bLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp));
        const __m128i bHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 16));
        const __m256i sv[3] = {Channel(sLow, sHigh, lowB, highB), Channel(sLow, sHigh, lowG, highG),
                               Channel(sLow, sHigh, lowR, highR)};
        const __m256i bv[3] = {Channel(bLow, bHigh, lowB, highB), Channel(bLow, bHigh, lowG, highG),
                               Channel(bLow, bHigh, lowR, highR)};
        __m128 half[2];
        for (int k = 0; k < 2; ++k) {
            const __m256d y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wr, ToDouble(sv[2], k)),
                                                          _mm256_mul_pd(wg, ToDouble(sv[1], k))),
                                            _mm256_mul_pd(wb, ToDouble(sv[0], k)));
            half[k] = _mm256_cvtpd_ps(y);
        }
        const __m256 yf = _mm256_round_ps(_mm256_set_m128(half[1], half[0]), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256i level = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(yf), zero), top);
        const __m256i base = _mm256_add_epi32(_mm256_mullo_epi32(level, rowLength), middle);
        __m256i out = zero;
        for (int c = 0; c < 3; ++c) {
            const __m256i index = _mm256_add_epi32(base, _mm256_sub_epi32(sv[c], bv[c]));
            const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2);
            const __m256i change = _mm256_srai_epi32(_mm256_slli_epi32(word, 16), 16);
            const __m256i v = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(sv[c], change), zero), top);
            out = _mm256_or_si256(out, _mm256_slli_epi32(v, 8 * c));
        }
        const __m256i packed = _mm256_shuffle_epi8(out, pack);
        std::uint8_t* dp = d + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), _mm256_castsi256_si128(packed));
        const __m128i second = _mm256_extracti128_si256(packed, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dp + 12), second);
        const int last = _mm_extract_epi32(second, 2);
        std::memcpy(dp + 20, &last, 4);
    }
    return x;
}
#endif

// One 8-bit grey row: the weight of the blurred value.
TOLVEX_ROW_CLONES
void ClarityRow8(const std::uint8_t* s, const std::uint8_t* __restrict b, std::uint8_t* d, int w,
                 const std::int16_t* __restrict table) {
    for (int x = 0; x < w; ++x)
        d[x] = static_cast<std::uint8_t>(std::clamp(s[x] + table[b[x] * kDifferences8 + 255 + s[x] - b[x]], 0, 255));
}

}  // namespace

CDIBPtr CClarity::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CClarityFilterParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const double s = params->ProgressStart, e = params->ProgressEnd;
    const double second = s + 0.1 * (e - s), third = s + 0.7 * (e - s);
    SetCurrentSource(source);
    const int bpp = source->GetBitCount();
    const int w = source->GetWidth(), h = source->GetHeight();
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 64) {
        ReleaseSource();
        return {};
    }
    CDIBPtr out = params->InPlace ? source : AllocateLike(source, w, h);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const bool wide = bpp == 16 || bpp == 64;
    const int levels = wide ? 65536 : 256, M = levels - 1;
    BuildTables(levels);
    const double gain = params->Amount * (wide ? 16383.75 : 63.75);
    CDIBPtr blurred = GetBlurCache(static_cast<float>(params->Radius), 1, params->ProgressCallback,
                                   params->ProgressUserData, CDIBPtr(), second, third, 1, 1);
    if (blurred.IsEmpty() || blurred->GetWidth() != w || blurred->GetHeight() != h ||
        blurred->GetBitCount() != bpp) {
        ReleaseSource();
        return {};
    }
    // With the output being the source, each pixel is read before it is
    // written. The change depends on the difference and the weight only:
    // 8-bit channels take it from a table of both; 16-bit ones multiply
    // k x sign(d) x D[|d|], kept per difference, by the weight.
    const double* W = m_weights.data();
    const double* D = m_response.data();
    std::vector<double> signedResponse(2 * static_cast<std::size_t>(M) + 1);
    for (int d = -M; d <= M; ++d)
        signedResponse[static_cast<std::size_t>(d + M)] = d == 0 ? 0.0 : gain * (d > 0 ? 1.0 : -1.0) * D[std::abs(d)];
    const double* P = signedResponse.data() + M;
    ChangeTable8 table;
    if (!wide) {
        table.resize(256 * static_cast<std::size_t>(kDifferences8) + 1);  // one more: read as 32-bit words
        for (int i = 0; i < 256; ++i)
            for (int d = -255; d <= 255; ++d)
                table[static_cast<std::size_t>(i) * kDifferences8 + 255 + d] = static_cast<std::int16_t>(Change(P[d], W[i], M));
    }
    auto channel16 = [&](int value, int blur, double weight) { return std::clamp(value + Change(P[value - blur], weight, M), 0, M); };
    auto report = [&](int row) {
        if (row % 10 != 0 || !params->ProgressCallback) return true;
        const int percent = static_cast<int>((static_cast<double>(row) / h * (e - third) + third) * 100.0);
        return params->ProgressCallback(params->ProgressUserData, percent, 100) != 0;
    };
    const bool complete = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(row);
            const std::uint8_t* sr = source->GetScanLine(y);
            const std::uint8_t* br = blurred->GetScanLine(y);
            std::uint8_t* dr = out->GetScanLine(y);
            switch (bpp) {
                case 8: ClarityRow8(sr, br, dr, w, table.data()); break;
                case 24: {
                    int done = 0;
#if defined(__x86_64__) || defined(__i386__)
                    if (HaveAvx2()) done = ClarityRow24Avx2(sr, br, dr, w, table.data());
#endif
                    ClarityRow24(sr + 3 * done, br + 3 * done, dr + 3 * done, w - done, table.data());
                    break;
                }
                case 16: {
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(sr);
                    const auto* b16 = reinterpret_cast<const std::uint16_t*>(br);
                    auto* d16 = reinterpret_cast<std::uint16_t*>(dr);
                    for (int x = 0; x < w; ++x) d16[x] = static_cast<std::uint16_t>(channel16(s16[x], b16[x], W[b16[x]]));
                    break;
                }
                default: {
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(sr);
                    const auto* b16 = reinterpret_cast<const std::uint16_t*>(br);
                    auto* d16 = reinterpret_cast<std::uint16_t*>(dr);
                    for (int x = 0; x < w; ++x, s16 += 4, b16 += 4, d16 += 4) {
                        const int r = s16[0], g = s16[1], b = s16[2], a = s16[3];
                        const double weight = W[Luminance(r, g, b, M)];
                        d16[0] = static_cast<std::uint16_t>(channel16(r, b16[0], weight));
                        d16[1] = static_cast<std::uint16_t>(channel16(g, b16[1], weight));
                        d16[2] = static_cast<std::uint16_t>(channel16(b, b16[2], weight));
                        d16[3] = static_cast<std::uint16_t>(a);
                    }
                    break;
                }
            }
            if (block.IsFirst() && !report(y)) block.Cancel();
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
