// The vector lanes against the plain arithmetic they stand for, where they
// take another road to the same double.
#include "common/pimage/layers/blend_lanes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/system/cpu.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)

using namespace blend_lanes;

// v / 255 of four and of eight lanes for every v the formulas can give it (and
// far beyond: |v| <= 4095); the values whose quotient differs from v / 255.0.
[[gnu::target("avx2")]] std::vector<int> RatioMisses() {
    std::vector<int> misses;
    for (int v = -4096; v < 4096; v += 8) {
        const __m256i eight = _mm256_setr_epi32(v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7);
        const VD wide = RatioD(VI(eight), 255);
        const VD4 half = RatioD(VI4(_mm256_castsi256_si128(eight)), 255);
        alignas(32) double got[12];
        _mm256_store_pd(got, wide.lo);
        _mm256_store_pd(got + 4, wide.hi);
        _mm256_store_pd(got + 8, half.v);
        for (int i = 0; i < 12; ++i) {
            const int x = v + i % 8;
            if (x < -4095) continue;
            if (got[i] != static_cast<double>(x) / 255.0) misses.push_back(x);
        }
    }
    return misses;
}

TEST(BlendLanes, RatioBy255IsTheDivisionsDouble) {
    if (!sys::ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    EXPECT_EQ(RatioMisses(), std::vector<int>{});
}

#endif

}  // namespace
