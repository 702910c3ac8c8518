// Lane types the 8-bit blend formulas are written over: one pixel at a time
// (plain int, float, double and bool), or eight pixels side by side in AVX2
// registers (VI, VF, VD and VM). Each vector operation is, lane by lane, the
// operation a plain value goes through (the same IEEE single or double
// arithmetic, truncation toward zero, std::min / std::max / std::clamp
// semantics), so a formula gives the same results bit for bit either way.
//
// The vector kernels are compiled in a translation unit of their own for
// AVX2: everything here lives in an inline namespace named after the
// instruction set the including unit is compiled for (TOLVEX_BLEND_ISA, base
// unless defined), so that no inline function made for AVX2 can stand in for
// the baseline one elsewhere.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#define TOLVEX_LANE [[gnu::always_inline]] inline
// Loops over a pixel's channels are unrolled whole: an array of lanes indexed
// in a loop stays in memory, unrolled it stays in registers.
#define TOLVEX_UNROLL _Pragma("GCC unroll 8")

#ifndef TOLVEX_BLEND_ISA
#define TOLVEX_BLEND_ISA base
#endif

namespace blend_lanes {
inline namespace TOLVEX_BLEND_ISA {

// ---- one pixel at a time ------------------------------------------------------

TOLVEX_LANE int Min(int a, int b) { return b < a ? b : a; }
TOLVEX_LANE int Max(int a, int b) { return a < b ? b : a; }
TOLVEX_LANE float Min(float a, float b) { return b < a ? b : a; }
TOLVEX_LANE float Max(float a, float b) { return a < b ? b : a; }
TOLVEX_LANE double Min(double a, double b) { return b < a ? b : a; }
TOLVEX_LANE double Max(double a, double b) { return a < b ? b : a; }
template <class T>
TOLVEX_LANE T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : (hi < v ? hi : v);
}
TOLVEX_LANE int Abs(int v) { return v < 0 ? -v : v; }
template <class T>
TOLVEX_LANE T Select(bool m, T a, T b) {
    return m ? a : b;
}
TOLVEX_LANE bool And(bool a, bool b) { return a && b; }
TOLVEX_LANE bool Or(bool a, bool b) { return a || b; }
TOLVEX_LANE bool Not(bool a) { return !a; }
TOLVEX_LANE float ToF(int v) { return static_cast<float>(v); }
TOLVEX_LANE double ToD(int v) { return static_cast<double>(v); }
TOLVEX_LANE int TruncF(float v) { return static_cast<int>(v); }
TOLVEX_LANE int TruncD(double v) { return static_cast<int>(v); }
// v / 255 and v / 3 for 0 <= v <= 65025 (the product of two 8-bit values).
TOLVEX_LANE int Div255(int v) { return v / 255; }
TOLVEX_LANE int Div3(int v) { return v / 3; }
// n / d rounded toward zero, for |n| <= 65535 and 0 < d <= 65535.
TOLVEX_LANE int DivTrunc(int n, int d) { return n / d; }

// v / m as a division gives it.
TOLVEX_LANE double RatioD(int v, int m) { return ToD(v) / static_cast<double>(m); }
TOLVEX_LANE float RatioF(int v, int m) { return ToF(v) / static_cast<float>(m); }

// The float, double and mask lanes that go with an int lane type.
template <class FloatLanes, class DoubleLanes, class MaskLanes, int Lanes>
struct LaneSet {
    using F = FloatLanes;
    using D = DoubleLanes;
    using M = MaskLanes;
    static constexpr int kLanes = Lanes;
};
template <class I>
struct Types;
template <>
struct Types<int> : LaneSet<float, double, bool, 1> {};

#if defined(__x86_64__) || defined(__i386__)

// ---- eight pixels side by side (AVX2) ------------------------------------------

#define TOLVEX_LANE_AVX2 [[gnu::always_inline, gnu::target("avx2")]] inline

// A lane mask: all ones or all zeros per 32-bit lane.
struct VM {
    __m256i v;
};
struct VI {
    __m256i v;
    VI() = default;
    TOLVEX_LANE_AVX2 VI(__m256i x) : v(x) {}
    TOLVEX_LANE_AVX2 VI(int x) : v(_mm256_set1_epi32(x)) {}
};
struct VF {
    __m256 v;
    VF() = default;
    TOLVEX_LANE_AVX2 VF(__m256 x) : v(x) {}
    TOLVEX_LANE_AVX2 VF(float x) : v(_mm256_set1_ps(x)) {}
};
// Eight doubles: lanes 0..3 in lo, 4..7 in hi.
struct VD {
    __m256d lo, hi;
    VD() = default;
    TOLVEX_LANE_AVX2 VD(__m256d l, __m256d h) : lo(l), hi(h) {}
    TOLVEX_LANE_AVX2 VD(double x) : lo(_mm256_set1_pd(x)), hi(_mm256_set1_pd(x)) {}
};

template <>
struct Types<VI> : LaneSet<VF, VD, VM, 8> {};

TOLVEX_LANE_AVX2 VM And(VM a, VM b) { return {_mm256_and_si256(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM Or(VM a, VM b) { return {_mm256_or_si256(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM Not(VM a) { return {_mm256_xor_si256(a.v, _mm256_set1_epi32(-1))}; }
TOLVEX_LANE_AVX2 bool AllOf(VM a) { return _mm256_movemask_epi8(a.v) == -1; }
TOLVEX_LANE_AVX2 bool NoneOf(VM a) { return _mm256_testz_si256(a.v, a.v) != 0; }

TOLVEX_LANE_AVX2 VI operator+(VI a, VI b) { return _mm256_add_epi32(a.v, b.v); }
TOLVEX_LANE_AVX2 VI operator-(VI a, VI b) { return _mm256_sub_epi32(a.v, b.v); }
TOLVEX_LANE_AVX2 VI operator-(VI a) { return _mm256_sub_epi32(_mm256_setzero_si256(), a.v); }
TOLVEX_LANE_AVX2 VI operator*(VI a, VI b) { return _mm256_mullo_epi32(a.v, b.v); }
// Arithmetic shift, as >> on a signed int.
TOLVEX_LANE_AVX2 VI operator>>(VI a, int n) { return _mm256_srai_epi32(a.v, n); }
TOLVEX_LANE_AVX2 VI operator<<(VI a, int n) { return _mm256_slli_epi32(a.v, n); }
TOLVEX_LANE_AVX2 VM operator==(VI a, VI b) { return {_mm256_cmpeq_epi32(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM operator!=(VI a, VI b) { return Not(a == b); }
TOLVEX_LANE_AVX2 VM operator>(VI a, VI b) { return {_mm256_cmpgt_epi32(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM operator<(VI a, VI b) { return {_mm256_cmpgt_epi32(b.v, a.v)}; }
TOLVEX_LANE_AVX2 VM operator>=(VI a, VI b) { return Not(a < b); }
TOLVEX_LANE_AVX2 VM operator<=(VI a, VI b) { return Not(a > b); }
TOLVEX_LANE_AVX2 VI Min(VI a, VI b) { return _mm256_min_epi32(a.v, b.v); }
TOLVEX_LANE_AVX2 VI Max(VI a, VI b) { return _mm256_max_epi32(a.v, b.v); }
TOLVEX_LANE_AVX2 VI Clamp(VI v, VI lo, VI hi) { return Min(Max(v, lo), hi); }
TOLVEX_LANE_AVX2 VI Abs(VI v) { return _mm256_abs_epi32(v.v); }
// Per 32-bit lane (the mask's lanes are whole): a byte-wise blend here was
// turned into wrong code by GCC 12 once AVX-512 was allowed.
TOLVEX_LANE_AVX2 VI Select(VM m, VI a, VI b) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b.v), _mm256_castsi256_ps(a.v), _mm256_castsi256_ps(m.v)));
}
// (v + 1 + (v >> 8)) >> 8 is v / 255 for 0 <= v <= 65534.
TOLVEX_LANE_AVX2 VI Div255(VI v) { return (v + 1 + (v >> 8)) >> 8; }
// (v * 43691) >> 17 is v / 3 for 0 <= v <= 65535.
TOLVEX_LANE_AVX2 VI Div3(VI v) { return _mm256_srli_epi32(_mm256_mullo_epi32(v.v, _mm256_set1_epi32(43691)), 17); }

TOLVEX_LANE_AVX2 VF operator+(VF a, VF b) { return _mm256_add_ps(a.v, b.v); }
TOLVEX_LANE_AVX2 VF operator-(VF a, VF b) { return _mm256_sub_ps(a.v, b.v); }
TOLVEX_LANE_AVX2 VF operator*(VF a, VF b) { return _mm256_mul_ps(a.v, b.v); }
TOLVEX_LANE_AVX2 VF operator/(VF a, VF b) { return _mm256_div_ps(a.v, b.v); }
TOLVEX_LANE_AVX2 VM operator<(VF a, VF b) { return {_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ))}; }
TOLVEX_LANE_AVX2 VM operator>(VF a, VF b) { return {_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ))}; }
// min_ps(x, y) is x < y ? x : y; std::min(a, b) is b < a ? b : a.
TOLVEX_LANE_AVX2 VF Min(VF a, VF b) { return _mm256_min_ps(b.v, a.v); }
TOLVEX_LANE_AVX2 VF Max(VF a, VF b) { return _mm256_max_ps(b.v, a.v); }
TOLVEX_LANE_AVX2 VF Select(VM m, VF a, VF b) { return _mm256_blendv_ps(b.v, a.v, _mm256_castsi256_ps(m.v)); }
TOLVEX_LANE_AVX2 VF ToF(VI v) { return _mm256_cvtepi32_ps(v.v); }
TOLVEX_LANE_AVX2 VI TruncF(VF v) { return _mm256_cvttps_epi32(v.v); }
// n / d toward zero through one single-precision division: exact for
// |n| <= 65535 and 0 < d <= 65535, as a quotient that is not whole lies at
// least 1 / |n| (relatively) away from the nearest whole number, far more
// than the rounding error of 2^-24.
TOLVEX_LANE_AVX2 VI DivTrunc(VI n, VI d) { return TruncF(ToF(n) / ToF(d)); }

TOLVEX_LANE_AVX2 VD operator+(VD a, VD b) { return {_mm256_add_pd(a.lo, b.lo), _mm256_add_pd(a.hi, b.hi)}; }
TOLVEX_LANE_AVX2 VD operator-(VD a, VD b) { return {_mm256_sub_pd(a.lo, b.lo), _mm256_sub_pd(a.hi, b.hi)}; }
TOLVEX_LANE_AVX2 VD operator*(VD a, VD b) { return {_mm256_mul_pd(a.lo, b.lo), _mm256_mul_pd(a.hi, b.hi)}; }
TOLVEX_LANE_AVX2 VD operator/(VD a, VD b) { return {_mm256_div_pd(a.lo, b.lo), _mm256_div_pd(a.hi, b.hi)}; }
// Two masks of four 64-bit lanes to one of eight 32-bit lanes.
TOLVEX_LANE_AVX2 VM Narrow(__m256d lo, __m256d hi) {
    const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i l = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(lo), pick);
    const __m256i h = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(hi), pick);
    return {_mm256_permute2x128_si256(l, h, 0x20)};
}
TOLVEX_LANE_AVX2 VM operator<(VD a, VD b) {
    return Narrow(_mm256_cmp_pd(a.lo, b.lo, _CMP_LT_OQ), _mm256_cmp_pd(a.hi, b.hi, _CMP_LT_OQ));
}
TOLVEX_LANE_AVX2 VM operator>(VD a, VD b) {
    return Narrow(_mm256_cmp_pd(a.lo, b.lo, _CMP_GT_OQ), _mm256_cmp_pd(a.hi, b.hi, _CMP_GT_OQ));
}
TOLVEX_LANE_AVX2 VD Min(VD a, VD b) { return {_mm256_min_pd(b.lo, a.lo), _mm256_min_pd(b.hi, a.hi)}; }
TOLVEX_LANE_AVX2 VD Max(VD a, VD b) { return {_mm256_max_pd(b.lo, a.lo), _mm256_max_pd(b.hi, a.hi)}; }
TOLVEX_LANE_AVX2 VD Select(VM m, VD a, VD b) {
    const __m256d ml = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(m.v)));
    const __m256d mh = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(m.v, 1)));
    return {_mm256_blendv_pd(b.lo, a.lo, ml), _mm256_blendv_pd(b.hi, a.hi, mh)};
}
TOLVEX_LANE_AVX2 VD Clamp(VD v, VD lo, VD hi) { return Select(v < lo, lo, Select(hi < v, hi, v)); }
TOLVEX_LANE_AVX2 VD ToD(VI v) {
    return {_mm256_cvtepi32_pd(_mm256_castsi256_si128(v.v)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(v.v, 1))};
}
// v / m; for m = 255 through two products, as RatioD of four lanes below.
TOLVEX_LANE_AVX2 VD RatioD(VI v, int m) {
    const VD x = ToD(v);
    if (m == 255) return x * VD(0x1.0101010101p-8) + x * VD(0x1.0102p-56);
    return x / VD(static_cast<double>(m));
}
TOLVEX_LANE_AVX2 VF RatioF(VI v, int m) { return ToF(v) / VF(static_cast<float>(m)); }
TOLVEX_LANE_AVX2 VI TruncD(VD v) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(v.lo)), _mm256_cvttpd_epi32(v.hi), 1);
}

// ---- four pixels side by side, one register of doubles per value -------------
// The double-precision parts of the eight-pixel formulas run as two halves of
// four lanes: a value of eight doubles takes two registers, and a formula
// holding a dozen of them at once would spill.

// A lane mask: all ones or all zeros per 32-bit lane.
struct VM4 {
    __m128i v;
};
struct VI4 {
    __m128i v;
    VI4() = default;
    TOLVEX_LANE_AVX2 VI4(__m128i x) : v(x) {}
    TOLVEX_LANE_AVX2 VI4(int x) : v(_mm_set1_epi32(x)) {}
};
struct VD4 {
    __m256d v;
    VD4() = default;
    TOLVEX_LANE_AVX2 VD4(__m256d x) : v(x) {}
    TOLVEX_LANE_AVX2 VD4(double x) : v(_mm256_set1_pd(x)) {}
};

template <>
struct Types<VI4> : LaneSet<void, VD4, VM4, 4> {};

TOLVEX_LANE_AVX2 VM4 And(VM4 a, VM4 b) { return {_mm_and_si128(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM4 Or(VM4 a, VM4 b) { return {_mm_or_si128(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM4 Not(VM4 a) { return {_mm_xor_si128(a.v, _mm_set1_epi32(-1))}; }
TOLVEX_LANE_AVX2 bool AllOf(VM4 a) { return _mm_movemask_epi8(a.v) == 0xFFFF; }

TOLVEX_LANE_AVX2 VI4 operator+(VI4 a, VI4 b) { return _mm_add_epi32(a.v, b.v); }
TOLVEX_LANE_AVX2 VM4 operator==(VI4 a, VI4 b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
TOLVEX_LANE_AVX2 VM4 operator!=(VI4 a, VI4 b) { return Not(a == b); }
TOLVEX_LANE_AVX2 VI4 Min(VI4 a, VI4 b) { return _mm_min_epi32(a.v, b.v); }

TOLVEX_LANE_AVX2 VD4 operator+(VD4 a, VD4 b) { return _mm256_add_pd(a.v, b.v); }
TOLVEX_LANE_AVX2 VD4 operator-(VD4 a, VD4 b) { return _mm256_sub_pd(a.v, b.v); }
TOLVEX_LANE_AVX2 VD4 operator*(VD4 a, VD4 b) { return _mm256_mul_pd(a.v, b.v); }
TOLVEX_LANE_AVX2 VD4 operator/(VD4 a, VD4 b) { return _mm256_div_pd(a.v, b.v); }
// Four 64-bit lanes of a comparison to four 32-bit ones (each all ones or
// all zeros, kept so by the saturating pack).
TOLVEX_LANE_AVX2 VM4 operator>(VD4 a, VD4 b) {
    const __m256i m = _mm256_castpd_si256(_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ));
    return {_mm_packs_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))};
}
TOLVEX_LANE_AVX2 VM4 operator<(VD4 a, VD4 b) { return b > a; }
TOLVEX_LANE_AVX2 VD4 Select(VM4 m, VD4 a, VD4 b) {
    return _mm256_blendv_pd(b.v, a.v, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(m.v)));
}
TOLVEX_LANE_AVX2 VD4 ToD(VI4 v) { return _mm256_cvtepi32_pd(v.v); }
// v / m; for m = 255 through two products instead of the division, the same
// double for |v| <= 4095: the first factor (1 / 255 cut to 41 bits) makes an
// exact product, the second adds the rest of 1 / 255, and the one rounding of
// their sum lands where the division's does.
TOLVEX_LANE_AVX2 VD4 RatioD(VI4 v, int m) {
    const VD4 x = ToD(v);
    if (m == 255) return x * VD4(0x1.0101010101p-8) + x * VD4(0x1.0102p-56);
    return x / VD4(static_cast<double>(m));
}
TOLVEX_LANE_AVX2 VI4 TruncD(VD4 v) { return _mm256_cvttpd_epi32(v.v); }

// The halves of eight lanes, and eight lanes from two halves.
TOLVEX_LANE_AVX2 VI4 Low(VI v) { return _mm256_castsi256_si128(v.v); }
TOLVEX_LANE_AVX2 VI4 High(VI v) { return _mm256_extracti128_si256(v.v, 1); }
TOLVEX_LANE_AVX2 VI Join(VI4 lo, VI4 hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo.v), hi.v, 1); }

#endif  // x86

}  // namespace TOLVEX_BLEND_ISA
}  // namespace blend_lanes
