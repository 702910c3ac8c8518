// The AVX2 kernels of the 8-bit colour rows: eight pixels at a time, one lane
// per pixel, through the formulas of blend_formulas.h. The whole unit is
// compiled for AVX2 and only entered when the processor has it; the library
// headers come first so that none of their code is made for AVX2 here.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/pimage/layers/blend_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Everything from here on is made for AVX2 (clang names the same switch
// differently and has to be told where it ends).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define TOLVEX_BLEND_ISA avx2
#include "common/pimage/layers/blend_formulas.h"
#include "common/pimage/layers/blend_kernel_table.h"

using namespace blend_lanes;

namespace blend_rows {
namespace {

// Channels of eight pixels, each as 32-bit lanes: 4-byte pixels (blue,
// green, red, alpha) or 3-byte ones (blue, green, red; alpha 255).
template <int Bytes>
TOLVEX_LANE void Load(const std::uint8_t* p, VI (&c)[4]) {
    if constexpr (Bytes == 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i low = _mm256_set1_epi32(0xFF);
        c[0] = _mm256_and_si256(v, low);
        c[1] = _mm256_and_si256(_mm256_srli_epi32(v, 8), low);
        c[2] = _mm256_and_si256(_mm256_srli_epi32(v, 16), low);
        c[3] = _mm256_srli_epi32(v, 24);
    } else {
        // Pixels 0..4 lie in bytes 0..14, pixels 5..7 in bytes 15..23.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        for (int ch = 0; ch < 3; ++ch) {
            const char z = static_cast<char>(0x80);
            const __m128i fromA = _mm_setr_epi8(static_cast<char>(ch), static_cast<char>(3 + ch), static_cast<char>(6 + ch),
                                                static_cast<char>(9 + ch), static_cast<char>(12 + ch), z, z, z, z, z, z,
                                                z, z, z, z, z);
            const __m128i fromB = _mm_setr_epi8(z, z, z, z, z, static_cast<char>(7 + ch), static_cast<char>(10 + ch),
                                                static_cast<char>(13 + ch), z, z, z, z, z, z, z, z);
            c[ch] = _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(a, fromA), _mm_shuffle_epi8(b, fromB)));
        }
        c[3] = _mm256_set1_epi32(255);
    }
}

// Stores eight pixels whose channels are within 0 .. 255.
template <int Bytes>
TOLVEX_LANE void Store(std::uint8_t* p, const VI (&c)[4]) {
    if constexpr (Bytes == 4) {
        const __m256i v = _mm256_or_si256(_mm256_or_si256(c[0].v, _mm256_slli_epi32(c[1].v, 8)),
                                          _mm256_or_si256(_mm256_slli_epi32(c[2].v, 16), _mm256_slli_epi32(c[3].v, 24)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    } else {
        // Per 128-bit half: blue 0..3, green 0..3, red 0..3 of its four
        // pixels as bytes, then interleaved into twelve bytes.
        const __m256i words = _mm256_packus_epi32(c[0].v, c[1].v);
        const __m256i reds = _mm256_packus_epi32(c[2].v, c[2].v);
        const __m256i bytes = _mm256_packus_epi16(words, reds);
        const char z = static_cast<char>(0x80);
        const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, z, z, z, z,  //
                                               0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, z, z, z, z);
        const __m256i packed = _mm256_shuffle_epi8(bytes, order);
        const __m128i first = _mm256_castsi256_si128(packed), second = _mm256_extracti128_si256(packed, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), first);  // bytes 12..15 are rewritten next
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), second);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(second, 8));
        std::memcpy(p + 20, &last, 4);
    }
}

template <class Op, int DstBytes, int SrcBytes>
TOLVEX_LANE void Chunk(std::uint8_t* d, const std::uint8_t* s, const std::int32_t* w, const int* level) {
    const VI weight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
    const VM skip = weight == 0;
    if (AllOf(skip)) return;
    VI dc[4], sc[4];
    Load<DstBytes>(d, dc);
    Load<SrcBytes>(s, sc);
    VI out[4] = {dc[0], dc[1], dc[2], dc[3]};
    Op{}(out, sc, weight, level);
    TOLVEX_UNROLL for (int c = 0; c < 4; ++c) out[c] = Select(skip, dc[c], out[c]);
    Store<DstBytes>(d, out);
}

template <class Op, int DstBytes, int SrcBytes>
void VectorRow(std::uint8_t* d, const std::uint8_t* s, const std::int32_t* w, int count, const int* level) {
    int i = 0;
    for (; i + 8 <= count; i += 8) Chunk<Op, DstBytes, SrcBytes>(d + i * DstBytes, s + i * SrcBytes, w + i, level);
    if (i == count) return;
    // The last few pixels through a padded copy, the missing ones weighing 0.
    const int n = count - i;
    alignas(32) std::uint8_t td[32] = {}, ts[32] = {};
    alignas(32) std::int32_t tw[8] = {};
    std::memcpy(td, d + i * DstBytes, static_cast<std::size_t>(n) * DstBytes);
    std::memcpy(ts, s + i * SrcBytes, static_cast<std::size_t>(n) * SrcBytes);
    std::memcpy(tw, w + i, static_cast<std::size_t>(n) * sizeof(std::int32_t));
    Chunk<Op, DstBytes, SrcBytes>(td, ts, tw, level);
    std::memcpy(d + i * DstBytes, td, static_cast<std::size_t>(n) * DstBytes);
}

// The AVX2 kernels: every effective mode but the HSL ones (their formulas
// take one pixel at a time) and Dissolve (which never reaches a row kernel).
struct VectorRows {
    template <class Op, int DstBytes, int SrcBytes>
    static constexpr Kernel Make = &VectorRow<Op, DstBytes, SrcBytes>;
    static constexpr bool Has(int mode) {
        return mode != kBlendDissolve && !IsHslMode(mode) && EffectiveMode(mode, kColour8) == mode;
    }
};

}  // namespace

Kernel VectorKernel(const KernelKey& key) { return KernelTable<VectorRows>::For(key); }

}  // namespace blend_rows

#if defined(__clang__)
#pragma clang attribute pop
#endif

#else

namespace blend_rows {
Kernel VectorKernel(const KernelKey&) { return nullptr; }
}  // namespace blend_rows

#endif
