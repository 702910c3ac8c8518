// Row kernels that map samples through lookup tables, shared by the curves,
// levels and colour-cast filters. The pointers are restrict-qualified so
// that the compiler keeps tables and counts in registers across stores.
#pragma once

#include <cstdint>

// count samples through one byte table: a plain loop, kept from gcc's
// vectoriser (its emulated byte gathers cost more than the lookups).
#if defined(__clang__)
#define TOLVEX_NO_VECTORIZE
#else
#define TOLVEX_NO_VECTORIZE gnu::optimize("no-tree-vectorize"),
#endif
[[TOLVEX_NO_VECTORIZE gnu::noinline]] inline void MapRowBytes(const std::uint8_t* __restrict in,
                                                              std::uint8_t* __restrict out,
                                                              const std::uint8_t* __restrict table, int count) {
#pragma GCC unroll 8
    for (int i = 0; i < count; ++i) out[i] = table[in[i]];
}

// One row of pixels of Step samples T (red, green, blue at RI, GI, BI) through
// the three tables; with Clip the clipping colours.
template <class T, int Step, int RI, int GI, int BI, bool Clip>
[[gnu::always_inline]] inline void MapRow(const T* __restrict in, T* __restrict out, int w, const T* __restrict tR,
                                          const T* __restrict tG, const T* __restrict tB, int M) {
    for (int x = 0; x < w; ++x) {
        const T* s = in + Step * x;
        T* d = out + Step * x;
        const T r = tR[s[RI]], g = tG[s[GI]], b = tB[s[BI]];
        d[RI] = r;
        d[GI] = g;
        d[BI] = b;
        if constexpr (Step == 4) d[3] = s[3];
        if constexpr (Clip) {
            if ((r == M && s[RI] != M) || (g == M && s[GI] != M) || (b == M && s[BI] != M)) {
                d[RI] = static_cast<T>(M), d[GI] = 0, d[BI] = 0;
            } else if ((r == 0 && s[RI] != 0) || (g == 0 && s[GI] != 0) || (b == 0 && s[BI] != 0)) {
                d[RI] = 0, d[GI] = static_cast<T>(M), d[BI] = 0;
            }
        }
    }
}

