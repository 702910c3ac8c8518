#include "common/pimage/filters/color/channel_mixer.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/pimage/filters/framework/filter_rows.h"

void CChannelMixerParams::Init() {
    CFilterParams::Init();
    Red = 30;
    Blue = 11;
    Green = 59;
    Brightness = 0;
}

bool CChannelMixerParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CChannelMixerParams*>(&other);
    return o && o->Red == Red && o->Blue == Blue && o->Green == Green && o->Brightness == Brightness;
}

CChannelMixer::CChannelMixer() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// One pixel: s = wr R + wb B, then + wg G, rounded, then the offset, clamped.
struct Mix {
    double wr, wb, wg;
    long long k;
    int M;
    int operator()(unsigned r, unsigned g, unsigned b) const {
        double s = wr * r + wb * b;
        s = s + wg * g;
        const long long v = static_cast<long long>(SaturateToInt(s + 0.5)) + k;
        return static_cast<int>(v < 0 ? 0 : (v > M ? M : v));
    }
};

Mix MakeMix(const CChannelMixerParams& p, bool wide) {
    return Mix{p.Red * 0.01, p.Blue * 0.01, p.Green * 0.01,
               wide ? static_cast<long long>(p.Brightness) * 256 : static_cast<long long>(p.Brightness),
               wide ? 65535 : 255};
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time in double lanes: the same products and sums in the
// same order as Mix (no fused multiply-adds), for weights and offsets whose
// sums stay well inside the int range (checked by the caller). Rows of
// 3-byte pixels are read by gathers; both pixel sizes are written whole, a
// 3-byte row eight pixels at a time with two 16-byte stores that spill into
// the next two pixels (written again afterwards). Returns the pixels done.
// Four grey levels: (wr R + wb B) + wg G, plus 0.5, truncated.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i Mix4(__m128i r, __m128i g, __m128i b, __m256d wr, __m256d wb,
                                                                __m256d wg, __m256d half) {
    __m256d s = _mm256_add_pd(_mm256_mul_pd(wr, _mm256_cvtepi32_pd(r)), _mm256_mul_pd(wb, _mm256_cvtepi32_pd(b)));
    s = _mm256_add_pd(s, _mm256_mul_pd(wg, _mm256_cvtepi32_pd(g)));
    return _mm256_cvttpd_epi32(_mm256_add_pd(s, half));
}

template <int Step>
[[gnu::target("avx2")]] int MixRow8Avx2(const std::uint8_t* in, std::uint8_t* out, int w, const Mix& m) {
    const __m256i idx = _mm256_setr_epi32(0, Step, 2 * Step, 3 * Step, 4 * Step, 5 * Step, 6 * Step, 7 * Step);
    const __m256d wr = _mm256_set1_pd(m.wr), wb = _mm256_set1_pd(m.wb), wg = _mm256_set1_pd(m.wg);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256i k = _mm256_set1_epi32(static_cast<int>(m.k)), bytes = _mm256_set1_epi32(0xFF);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(m.M);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Step 3 reads one pixel past the eight and writes two past them.
    const int reach = Step == 3 ? 10 : 8;
    int x = 0;
    for (; x + reach <= w; x += 8) {
        const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in + Step * x), idx, 1);
        const __m256i b = _mm256_and_si256(v, bytes);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 8), bytes);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(v, 16), bytes);
        const __m128i lo = Mix4(_mm256_castsi256_si128(r), _mm256_castsi256_si128(g), _mm256_castsi256_si128(b), wr,
                                wb, wg, half);
        const __m128i hi = Mix4(_mm256_extracti128_si256(r, 1), _mm256_extracti128_si256(g, 1),
                                _mm256_extracti128_si256(b, 1), wr, wb, wg, half);
        __m256i grey = _mm256_add_epi32(_mm256_set_m128i(hi, lo), k);
        grey = _mm256_min_epi32(_mm256_max_epi32(grey, zero), top);
        __m256i px = _mm256_mullo_epi32(grey, _mm256_set1_epi32(0x010101));
        if constexpr (Step == 4) {
            px = _mm256_or_si256(px, _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), px);
        } else {
            px = _mm256_shuffle_epi8(px, pack);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm256_castsi256_si128(px));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 12), _mm256_extracti128_si256(px, 1));
        }
    }
    return x;
}
#endif

}  // namespace

bool CChannelMixer::MixToGray8(const CDIBPtr& output, const CDIBPtr& source, const CChannelMixerParams& p) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const int step = source->GetBitCount() / 8;
    const Mix mix = MakeMix(p, false);
#if defined(__x86_64__) || defined(__i386__)
    // The vector rows take weights and offsets whose sums cannot leave the int range.
    const double reach = (std::fabs(mix.wr) + std::fabs(mix.wb) + std::fabs(mix.wg)) * 255.0 + 1.0;
    const bool vector = reach < 1e9 && mix.k > -1000000000LL && mix.k < 1000000000LL && __builtin_cpu_supports("avx2");
#else
    const bool vector = false;
#endif
    return ForEachFilterRow(0, h, h, p.ProgressCallback, p.ProgressUserData, [&](int y) {
        const std::uint8_t* in = source->GetScanLine(y);
        std::uint8_t* out = output->GetScanLine(y);
        int first = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (vector) first = step == 3 ? MixRow8Avx2<3>(in, out, w, mix) : MixRow8Avx2<4>(in, out, w, mix);
#endif
        if (step == 3) {
            for (int x = first; x < w; ++x) {
                const std::uint8_t* s = in + 3 * x;
                const auto v = static_cast<std::uint8_t>(mix(s[2], s[1], s[0]));
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
            }
        } else {
            for (int x = first; x < w; ++x) {
                const std::uint8_t* s = in + 4 * x;
                const auto v = static_cast<std::uint8_t>(mix(s[2], s[1], s[0]));
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
                out[4 * x + 3] = s[3];
            }
        }
    });
}

bool CChannelMixer::MixToGray16(const CDIBPtr& output, const CDIBPtr& source, const CChannelMixerParams& p) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const Mix mix = MakeMix(p, true);
    return ForEachFilterRow(0, h, h, p.ProgressCallback, p.ProgressUserData, [&](int y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
        auto* out = reinterpret_cast<std::uint16_t*>(output->GetScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint16_t* s = in + 4 * x;
            const auto v = static_cast<std::uint16_t>(mix(s[0], s[1], s[2]));
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
            out[4 * x + 3] = s[3];
        }
    });
}

CDIBPtr CChannelMixer::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CChannelMixerParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (!out.IsEmpty()) {
        const int bpp = source->GetBitCount();
        bool ok = false;
        if (bpp == 24 || bpp == 32) ok = MixToGray8(out, source, *p);
        else if (bpp == 64) ok = MixToGray16(out, source, *p);
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}
