#include "common/pimage/filters/blur/gaussian_blur_passes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/pimage/filters/blur/gaussian_blur_lines.h"
#include "platform/par/par.h"

namespace blur_passes {

bool& UseAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static bool use = __builtin_cpu_supports("avx2") != 0;
#else
    static bool use = false;
#endif
    return use;
}

namespace {

// Shared state of the two passes of one blur. Progress counts lines: the
// columns of the first pass and the rows of the second, w + h in all. Only
// the thread that started the blur reports, whichever block it is running
// (it takes its share of the blocks while it waits for the others), so the
// callback is never called concurrently and the position keeps moving to
// the end.
struct PassState {
    const CGaussianBlurParams* params;
    std::atomic<long long> counter{0};
    std::atomic<int> keepGoing{1};
    long long total = 1;
    const std::thread::id caller = std::this_thread::get_id();
    double lastReported = 0.0;  // the caller's only

    bool OnCaller() const { return std::this_thread::get_id() == caller; }

    // The caller reports `done` lines (never fewer than before); a callback
    // answering 0 stops the run, and nothing is reported after that.
    void Report(bool reporter, double done) {
        if (!reporter || !params->ProgressCallback || !keepGoing.load(std::memory_order_relaxed)) return;
        lastReported = std::max(lastReported, done);
        const double pos = (lastReported / static_cast<double>(total) * (params->ProgressEnd - params->ProgressStart) +
                            params->ProgressStart) *
                           100.0;
        if (params->ProgressCallback(params->ProgressUserData, static_cast<int>(pos), 100) == 0) keepGoing = 0;
    }

    // After finishing `lines` lines together: the caller reports line by
    // line.
    void Done(bool reporter, int lines) {
        const long long c = counter.fetch_add(lines, std::memory_order_relaxed) + lines;
        if (!reporter) return;
        for (int i = 1; i <= lines; ++i) Report(reporter, static_cast<double>(c - lines + i));
    }

    // Partway through some lines (the caller only): the lines done plus the
    // finished share of these. False = stop.
    bool Partial(bool reporter, double share) {
        Report(reporter, static_cast<double>(counter.load(std::memory_order_relaxed)) + share);
        return keepGoing.load(std::memory_order_relaxed) != 0;
    }
};


#if defined(__x86_64__) || defined(__i386__)
// Eight lanes as 32-bit integers.
template <class T>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadLanes8(const T* p) {
    if constexpr (sizeof(T) == 1)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Sixteen lanes, each already within the sample range.
template <class T>
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreLanes16(T* p, __m256i lo, __m256i hi) {
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
    if constexpr (sizeof(T) == 1) {
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), words);
    }
}
#endif

// One row of BlurColumnsFractional (no pointer aliases another, which lets
// the loop vectorise). Compiled twice below: for the baseline instruction
// set and for AVX2; single-precision operations in the same order and no
// contraction, so both give the same results.
template <class T, bool Edge>
[[gnu::always_inline]] inline void ColumnStepBody(int n, const T* __restrict v, const T* __restrict xOld, const T* __restrict xMid,
                       const T* __restrict xj, const T* __restrict x0, const T* __restrict xLast, T* __restrict out,
                       float* __restrict S1, float* __restrict S2, float a, float den, float half, int wLo, int wHi) {
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    for (int l = 0; l < n; ++l) {
        const float fv = static_cast<float>(v[l]);
        float s2 = S2[l] + (a * fv + S1[l]);
        float s1 = S1[l] + fv;
        s2 = s2 - a * static_cast<float>(xOld[l]);
        s1 = s1 + static_cast<float>(static_cast<std::int32_t>(xMid[l]) - 2 * static_cast<std::int32_t>(xj[l]));
        S2[l] = s2;
        S1[l] = s1;
        float num = s2;
        if constexpr (Edge) {
            const std::int64_t edge =
                static_cast<std::int64_t>(x0[l]) * wLo + static_cast<std::int64_t>(xLast[l]) * wHi;
            num = s2 - static_cast<float>(edge);
        }
        const float q = std::min(std::max(num / den + half, 0.0f), kMax);
        out[l] = static_cast<T>(static_cast<std::int32_t>(q));
    }
}

template <class T, bool Edge>
void ColumnStepBase(int n, const T* v, const T* xOld, const T* xMid, const T* xj, const T* x0, const T* xLast, T* out,
                    float* S1, float* S2, float a, float den, float half, int wLo, int wHi) {
    ColumnStepBody<T, Edge>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, wLo, wHi);
}

#if defined(__x86_64__) || defined(__i386__)
// ColumnStepBody for AVX2: away from the ends, sixteen lanes at a time with
// the same single-precision operations in the same order (see RowSweepAvx2
// on min/max); the rest through the common body.
template <class T, bool Edge>
[[gnu::target("avx2")]] void ColumnStepAvx2(int n, const T* v, const T* xOld, const T* xMid, const T* xj,
                                            const T* x0, const T* xLast, T* out, float* S1, float* S2, float a,
                                            float den, float half, int wLo, int wHi) {
    int l = 0;
    if constexpr (!Edge) {
        constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
        const __m256 va = _mm256_set1_ps(a), vhalf = _mm256_set1_ps(half), zero = _mm256_setzero_ps(),
                     vmax = _mm256_set1_ps(kMax), vden = _mm256_set1_ps(den);
        for (; l + 16 <= n; l += 16) {
            __m256i q[2];
            for (int h = 0; h < 2; ++h) {
                const int i = l + 8 * h;
                const __m256 fv = _mm256_cvtepi32_ps(LoadLanes8(v + i));
                const __m256 s1 = _mm256_loadu_ps(S1 + i), s2 = _mm256_loadu_ps(S2 + i);
                __m256 t2 = _mm256_add_ps(s2, _mm256_add_ps(_mm256_mul_ps(va, fv), s1));
                __m256 t1 = _mm256_add_ps(s1, fv);
                t2 = _mm256_sub_ps(t2, _mm256_mul_ps(va, _mm256_cvtepi32_ps(LoadLanes8(xOld + i))));
                const __m256i mid = LoadLanes8(xMid + i), cur = LoadLanes8(xj + i);
                t1 = _mm256_add_ps(t1, _mm256_cvtepi32_ps(_mm256_sub_epi32(mid, _mm256_add_epi32(cur, cur))));
                _mm256_storeu_ps(S1 + i, t1);
                _mm256_storeu_ps(S2 + i, t2);
                const __m256 r =
                    _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_div_ps(t2, vden), vhalf), zero), vmax);
                q[h] = _mm256_cvttps_epi32(r);
            }
            StoreLanes16(out + l, q[0], q[1]);
        }
    }
    ColumnStepBody<T, Edge>(n - l, v + l, xOld + l, xMid + l, xj + l, x0 + l, xLast + l, out + l, S1 + l, S2 + l, a,
                            den, half, wLo, wHi);
}
#endif

// Fractional-radius kernel over n independent lanes whose samples at
// position k are row(k) (the position clamped to [0, len - 1] by the
// caller's accessor) and whose outputs go to outRow(j): one row of running
// sums, the lagging samples read back from the input (which must not be the
// output). The arithmetic is that of BlurLineFractional, lane for lane.
// S1 and S2 are scratch for the sums, n each.
// tick(j) every 64 positions: false stops the run (and the result is false).
template <class T, class InRow, class OutRow, class Tick>
bool BlurColumnsFractional(const InRow& row, const OutRow& outRow, int n, int len, int f, float a, float N, bool stop,
                           bool roundHalf, const Tick& tick, float* S1, float* S2) {
    const T* x0 = row(0);
    const T* xLast = row(len - 1);
    const float half = roundHalf ? 0.5f : 0.0f;
    [[maybe_unused]] const bool avx2 = UseAvx2();
    for (int l = 0; l < n; ++l) {
        S2[l] = static_cast<float>(x0[l]);
        S1[l] = -static_cast<float>(x0[l]);
    }
    for (int j = -2 * f - 1; j < 0; ++j) {
        const T* v = row(j + f);
        for (int l = 0; l < n; ++l) {
            const float fv = static_cast<float>(v[l]);
            S2[l] = S2[l] + (a * fv + S1[l]);
            S1[l] = S1[l] + fv;
        }
        if (j >= -f) {
            for (int l = 0; l < n; ++l) S1[l] = S1[l] - static_cast<float>(2 * static_cast<std::int32_t>(x0[l]));
        }
    }
    // Rows a few steps ahead are fetched early: a band is a short piece of
    // each of many rows far apart, which the hardware does not foresee.
    constexpr int kAhead = 6;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    for (int j = 0; j < len; ++j) {
        if ((j & 63) == 0 && !tick(j)) return false;
        if (j + kAhead < len) {
            const char* next = reinterpret_cast<const char*>(row(j + f + kAhead));
            const char* nextOut = reinterpret_cast<const char*>(outRow(j + kAhead));
            for (std::size_t b = 0; b < bytes; b += 64) {
                __builtin_prefetch(next + b);
                __builtin_prefetch(nextOut + b, 1);
            }
            __builtin_prefetch(next + bytes - 1);
            __builtin_prefetch(nextOut + bytes - 1, 1);
        }
        const T* v = row(j + f);
        const T* xOld = row(j - f - 1);
        const T* xMid = row(j - f);
        const T* xj = row(j);
        T* out = outRow(j);
        int wLo = 0, wHi = 0;
        if (stop) {
            const int nLo = f - j, nHi = j + f + 1 - len;
            if (nLo > 0) wLo = static_cast<int>(static_cast<float>(nLo * (nLo - 1) / 2) + static_cast<float>(nLo) * a);
            if (nHi > 0) wHi = static_cast<int>(static_cast<float>(nHi * (nHi - 1) / 2) + static_cast<float>(nHi) * a);
        }
        const float den = N - static_cast<float>(wLo + wHi);
#if defined(__x86_64__) || defined(__i386__)
        if (avx2) {
            if (wLo == 0 && wHi == 0)
                ColumnStepAvx2<T, false>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, 0, 0);
            else
                ColumnStepAvx2<T, true>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, wLo, wHi);
        } else
#endif
        {
            if (wLo == 0 && wHi == 0)
                ColumnStepBase<T, false>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, 0, 0);
            else
                ColumnStepBase<T, true>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, wLo, wHi);
        }
    }
    return true;
}

// The row pass, fractional kernel. A group of RowGroupRows<C> rows (G) is
// copied into a buffer ordered by sample position: the samples at offset k
// of the rows' channel data sit side by side (buffer[(x * C + c) * G + r] =
// row r, pixel x, channel c), so that the G * C samples of one position are
// adjacent lanes: enough independent sums to keep the processor busy. They
// are swept with the arithmetic of BlurColumnsFractional, and the buffer is
// copied back. Lanes are independent: a short last group repeats its last
// row and stores only its own rows.
template <int C>
constexpr int RowGroupRows() {
    return C == 1 ? 32 : 16;
}

template <class T, int kLanes>
[[gnu::always_inline]] inline void RowSweepBody(const T* __restrict in, T* __restrict out, int len, int f, float a,
                                                float N, bool stop, float half) {
    constexpr std::size_t stride = kLanes;
    alignas(32) float S1[kLanes];
    alignas(32) float S2[kLanes];
    auto row = [&](int k) { return in + static_cast<std::size_t>(std::clamp(k, 0, len - 1)) * stride; };
    const T* x0 = row(0);
    const T* xLast = row(len - 1);
    for (int l = 0; l < kLanes; ++l) {
        S2[l] = static_cast<float>(x0[l]);
        S1[l] = -static_cast<float>(x0[l]);
    }
    for (int j = -2 * f - 1; j < 0; ++j) {
        const T* v = row(j + f);
        for (int l = 0; l < kLanes; ++l) {
            const float fv = static_cast<float>(v[l]);
            S2[l] = S2[l] + (a * fv + S1[l]);
            S1[l] = S1[l] + fv;
        }
        if (j >= -f) {
            for (int l = 0; l < kLanes; ++l) S1[l] = S1[l] - static_cast<float>(2 * static_cast<std::int32_t>(x0[l]));
        }
    }
    for (int j = 0; j < len; ++j) {
        T* o = out + static_cast<std::size_t>(j) * stride;
        int wLo = 0, wHi = 0;
        if (stop) {
            const int nLo = f - j, nHi = j + f + 1 - len;
            if (nLo > 0) wLo = static_cast<int>(static_cast<float>(nLo * (nLo - 1) / 2) + static_cast<float>(nLo) * a);
            if (nHi > 0) wHi = static_cast<int>(static_cast<float>(nHi * (nHi - 1) / 2) + static_cast<float>(nHi) * a);
        }
        const float den = N - static_cast<float>(wLo + wHi);
        if (wLo == 0 && wHi == 0)
            ColumnStepBody<T, false>(kLanes, row(j + f), row(j - f - 1), row(j - f), row(j), x0, xLast, o, S1, S2, a,
                                     den, half, 0, 0);
        else
            ColumnStepBody<T, true>(kLanes, row(j + f), row(j - f - 1), row(j - f), row(j), x0, xLast, o, S1, S2, a,
                                    den, half, wLo, wHi);
    }
}

template <class T, int kLanes>
void RowSweepBase(const T* in, T* out, int len, int f, float a, float N, bool stop, float half) {
    RowSweepBody<T, kLanes>(in, out, len, f, a, N, stop, half);
}

#if defined(__x86_64__) || defined(__i386__)
// RowSweepBody with the sums held in registers: the same single-precision
// operations in the same order, lane for lane (min/max differ from
// std::min/std::max only for NaN, which cannot occur, and for the sign of
// a zero, which the conversion to an integer drops).
template <class T, int kLanes>
[[gnu::target("avx2")]] void RowSweepAvx2(const T* in, T* out, int len, int f, float a, float N, bool stop,
                                          float half) {
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    constexpr int V = kLanes / 8;  // vectors per position
    constexpr std::size_t stride = kLanes;
    auto row = [&](int k) { return in + static_cast<std::size_t>(std::clamp(k, 0, len - 1)) * stride; };
    const T* x0 = row(0);
    const T* xLast = row(len - 1);
    const __m256 va = _mm256_set1_ps(a), vhalf = _mm256_set1_ps(half), zero = _mm256_setzero_ps(),
                 vmax = _mm256_set1_ps(kMax), sign = _mm256_set1_ps(-0.0f);
    __m256 S1[V], S2[V];
    __m256 twoX0[V];
#pragma GCC unroll 8
    for (int h = 0; h < V; ++h) {
        const __m256i xi = LoadLanes8(x0 + 8 * h);
        const __m256 fx = _mm256_cvtepi32_ps(xi);
        S2[h] = fx;
        S1[h] = _mm256_xor_ps(fx, sign);
        twoX0[h] = _mm256_cvtepi32_ps(_mm256_add_epi32(xi, xi));
    }
    for (int j = -2 * f - 1; j < 0; ++j) {
        const T* v = row(j + f);
#pragma GCC unroll 8
        for (int h = 0; h < V; ++h) {
            const __m256 fv = _mm256_cvtepi32_ps(LoadLanes8(v + 8 * h));
            S2[h] = _mm256_add_ps(S2[h], _mm256_add_ps(_mm256_mul_ps(va, fv), S1[h]));
            S1[h] = _mm256_add_ps(S1[h], fv);
        }
        if (j >= -f) {
#pragma GCC unroll 8
            for (int h = 0; h < V; ++h) S1[h] = _mm256_sub_ps(S1[h], twoX0[h]);
        }
    }
    alignas(32) float s1[kLanes], s2[kLanes];
    for (int j = 0; j < len; ++j) {
        const T* v = row(j + f);
        const T* xOld = row(j - f - 1);
        const T* xMid = row(j - f);
        const T* xj = row(j);
        T* o = out + static_cast<std::size_t>(j) * stride;
        int wLo = 0, wHi = 0;
        if (stop) {
            const int nLo = f - j, nHi = j + f + 1 - len;
            if (nLo > 0) wLo = static_cast<int>(static_cast<float>(nLo * (nLo - 1) / 2) + static_cast<float>(nLo) * a);
            if (nHi > 0) wHi = static_cast<int>(static_cast<float>(nHi * (nHi - 1) / 2) + static_cast<float>(nHi) * a);
        }
        const float den = N - static_cast<float>(wLo + wHi);
        if (wLo != 0 || wHi != 0) {
            // Near the ends: the weights of the dropped taps come off in
            // 64-bit integers first, as in the other forms.
#pragma GCC unroll 8
            for (int h = 0; h < V; ++h) {
                _mm256_store_ps(s1 + 8 * h, S1[h]);
                _mm256_store_ps(s2 + 8 * h, S2[h]);
            }
            ColumnStepBody<T, true>(kLanes, v, xOld, xMid, xj, x0, xLast, o, s1, s2, a, den, half, wLo, wHi);
#pragma GCC unroll 8
            for (int h = 0; h < V; ++h) {
                S1[h] = _mm256_load_ps(s1 + 8 * h);
                S2[h] = _mm256_load_ps(s2 + 8 * h);
            }
            continue;
        }
        const __m256 vden = _mm256_set1_ps(den);
        __m256i q[V];
#pragma GCC unroll 8
        for (int h = 0; h < V; ++h) {
            const __m256 fv = _mm256_cvtepi32_ps(LoadLanes8(v + 8 * h));
            __m256 t2 = _mm256_add_ps(S2[h], _mm256_add_ps(_mm256_mul_ps(va, fv), S1[h]));
            __m256 t1 = _mm256_add_ps(S1[h], fv);
            t2 = _mm256_sub_ps(t2, _mm256_mul_ps(va, _mm256_cvtepi32_ps(LoadLanes8(xOld + 8 * h))));
            const __m256i mid = LoadLanes8(xMid + 8 * h), cur = LoadLanes8(xj + 8 * h);
            t1 = _mm256_add_ps(t1, _mm256_cvtepi32_ps(_mm256_sub_epi32(mid, _mm256_add_epi32(cur, cur))));
            S1[h] = t1;
            S2[h] = t2;
            const __m256 r = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_div_ps(t2, vden), vhalf), zero), vmax);
            q[h] = _mm256_cvttps_epi32(r);
        }
#pragma GCC unroll 4
        for (int h = 0; h < V; h += 2) StoreLanes16(o + 8 * h, q[h], q[h + 1]);
    }
}

// Sixteen rows of 16 bytes to sixteen columns (and back: the transpose is
// its own inverse).
[[gnu::always_inline]] inline void Transpose16x16(__m128i r[16]) {
    __m128i t[16], u[16], v[16];
    for (int i = 0; i < 8; ++i) {
        t[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[8 + i] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 4; ++i) {
            u[h * 8 + i] = _mm_unpacklo_epi16(t[h * 8 + 2 * i], t[h * 8 + 2 * i + 1]);
            u[h * 8 + 4 + i] = _mm_unpackhi_epi16(t[h * 8 + 2 * i], t[h * 8 + 2 * i + 1]);
        }
    }
    for (int q = 0; q < 4; ++q) {
        for (int j = 0; j < 2; ++j) {
            v[q * 4 + j * 2] = _mm_unpacklo_epi32(u[q * 4 + 2 * j], u[q * 4 + 2 * j + 1]);
            v[q * 4 + j * 2 + 1] = _mm_unpackhi_epi32(u[q * 4 + 2 * j], u[q * 4 + 2 * j + 1]);
        }
    }
    for (int q = 0; q < 4; ++q) {
        for (int p = 0; p < 2; ++p) {
            r[4 * q + 2 * p] = _mm_unpacklo_epi64(v[q * 4 + p], v[q * 4 + 2 + p]);
            r[4 * q + 2 * p + 1] = _mm_unpackhi_epi64(v[q * 4 + p], v[q * 4 + 2 + p]);
        }
    }
}

// Eight rows of eight 16-bit samples to eight columns (its own inverse).
[[gnu::always_inline]] inline void Transpose8x8Words(__m128i r[8]) {
    __m128i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[i] = _mm_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
        t[4 + i] = _mm_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 2; ++i) {
            u[h * 4 + i] = _mm_unpacklo_epi32(t[h * 4 + 2 * i], t[h * 4 + 2 * i + 1]);
            u[h * 4 + 2 + i] = _mm_unpackhi_epi32(t[h * 4 + 2 * i], t[h * 4 + 2 * i + 1]);
        }
    }
    for (int h = 0; h < 2; ++h) {
        for (int p = 0; p < 2; ++p) {
            r[4 * h + 2 * p] = _mm_unpacklo_epi64(u[h * 4 + p * 2], u[h * 4 + p * 2 + 1]);
            r[4 * h + 2 * p + 1] = _mm_unpackhi_epi64(u[h * 4 + p * 2], u[h * 4 + p * 2 + 1]);
        }
    }
}
#endif

// rows[0 .. count) -> dst in the row-pass order; rows past count repeat
// the last one.
template <class T, int C, int P>
void GatherRows(std::uint8_t* const* rows, int count, int w, T* dst) {
    constexpr int G = RowGroupRows<C>();
    const T* src[G];
    for (int r = 0; r < G; ++r) src[r] = reinterpret_cast<const T*>(rows[std::min(r, count - 1)]);
    if constexpr (sizeof(T) == 1 && C == P) {
        // One sample per buffer column: a plain transpose of bytes.
        const std::size_t n = static_cast<std::size_t>(w) * C;
        std::size_t k = 0;
#if defined(__x86_64__) || defined(__i386__)
        for (; k + 16 <= n; k += 16) {
            // Many rows are read side by side, more than the hardware
            // follows: fetch a few lines ahead.
            if ((k & 63) == 0)
                for (int i = 0; i < G; ++i) __builtin_prefetch(src[i] + k + 384);
            for (int b = 0; b < G; b += 16) {
                __m128i r[16];
                for (int i = 0; i < 16; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[b + i] + k));
                Transpose16x16(r);
                for (int i = 0; i < 16; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (k + i) * G + b), r[i]);
            }
        }
#endif
        for (; k < n; ++k)
            for (int i = 0; i < G; ++i) dst[k * G + i] = src[i][k];
    } else {
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (sizeof(T) == 2 && (C == P || (C == 3 && P == 4))) {
            // Eight samples of eight rows at a time; the alpha words of
            // 64-bit pixels are left out.
            constexpr int kPixels = 8 / P;  // whole pixels per block
            for (; x + kPixels <= w; x += kPixels) {
                const std::size_t k = static_cast<std::size_t>(x) * P;
                for (int b = 0; b < G; b += 8) {
                    __m128i r[8];
                    for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[b + i] + k));
                    Transpose8x8Words(r);
                    for (int j = 0; j < 8; ++j) {
                        if (C != P && j % P == C) continue;
                        const std::size_t lane = (static_cast<std::size_t>(x + j / P) * C + j % P) * G + b;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + lane), r[j]);
                    }
                }
            }
        }
#endif
        for (; x < w; ++x)
            for (int c = 0; c < C; ++c) {
                T* d = dst + (static_cast<std::size_t>(x) * C + c) * G;
                for (int r = 0; r < G; ++r) d[r] = src[r][static_cast<std::size_t>(x) * P + c];
            }
    }
}

// The inverse of GatherRows for the first count rows; 64-bit pixels get an
// opaque alpha word.
template <class T, int C, int P>
void ScatterRows(const T* buf, int count, int w, std::uint8_t* const* rows) {
    constexpr int G = RowGroupRows<C>();
    T* dst[G];
    for (int r = 0; r < count; ++r) dst[r] = reinterpret_cast<T*>(rows[r]);
    if constexpr (sizeof(T) == 1 && C == P) {
        const std::size_t n = static_cast<std::size_t>(w) * C;
        std::size_t k = 0;
#if defined(__x86_64__) || defined(__i386__)
        for (; k + 16 <= n; k += 16) {
            for (int b = 0; b < count; b += 16) {
                __m128i r[16];
                for (int i = 0; i < 16; ++i)
                    r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + (k + i) * G + b));
                Transpose16x16(r);
                const int rows16 = std::min(16, count - b);
                for (int i = 0; i < rows16; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[b + i] + k), r[i]);
            }
        }
#endif
        for (; k < n; ++k)
            for (int i = 0; i < count; ++i) dst[i][k] = buf[k * G + i];
    } else {
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (sizeof(T) == 2 && (C == P || (C == 3 && P == 4))) {
            constexpr int kPixels = 8 / P;
            const __m128i opaque = _mm_set1_epi16(-1);
            for (; x + kPixels <= w; x += kPixels) {
                const std::size_t k = static_cast<std::size_t>(x) * P;
                for (int b = 0; b < count; b += 8) {
                    __m128i r[8];
                    for (int j = 0; j < 8; ++j) {
                        if (C != P && j % P == C) {
                            r[j] = opaque;
                            continue;
                        }
                        const std::size_t lane = (static_cast<std::size_t>(x + j / P) * C + j % P) * G + b;
                        r[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + lane));
                    }
                    Transpose8x8Words(r);
                    const int rows8 = std::min(8, count - b);
                    for (int i = 0; i < rows8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[b + i] + k), r[i]);
                }
            }
        }
#endif
        for (; x < w; ++x) {
            for (int c = 0; c < C; ++c) {
                const T* s = buf + (static_cast<std::size_t>(x) * C + c) * G;
                for (int r = 0; r < count; ++r) dst[r][static_cast<std::size_t>(x) * P + c] = s[r];
            }
            if constexpr (P == 4)
                for (int r = 0; r < count; ++r) dst[r][static_cast<std::size_t>(x) * P + 3] = static_cast<T>(65535);
        }
    }
}


#if defined(__x86_64__) || defined(__i386__)
template <class T, class S, bool ViaDouble, class InRow, class OutRow, class Tick>
[[gnu::target("avx2")]] bool IntegerLinesAvx2(const InRow& row, const OutRow& outRow, int n, int len, int d,
                                              bool stop, const Tick& tick, S* S1, S* S2) {
    return IntegerLinesBody<T, S, ViaDouble>(row, outRow, n, len, d, stop, tick, S1, S2);
}
#endif

// IntegerLinesBody with the sums' type and the quotient's form chosen by
// the largest sum; `sums` is scratch for 2n 64-bit values.
template <class T, class InRow, class OutRow, class Tick>
bool BlurIntegerLines(const InRow& row, const OutRow& outRow, int n, int len, int d, bool stop, const Tick& tick,
                      std::int64_t* sums) {
    constexpr double kMax = sizeof(T) == 1 ? 255.0 : 65535.0;
    const double largest = (kMax + 1.0) * static_cast<double>(d) * static_cast<double>(d);
    [[maybe_unused]] const bool avx2 = UseAvx2();
    auto run = [&]<class S, bool ViaDouble>() {
        S* S1 = reinterpret_cast<S*>(sums);
        S* S2 = S1 + n;
#if defined(__x86_64__) || defined(__i386__)
        if (avx2) return IntegerLinesAvx2<T, S, ViaDouble>(row, outRow, n, len, d, stop, tick, S1, S2);
#endif
        return IntegerLinesBase<T, S, ViaDouble>(row, outRow, n, len, d, stop, tick, S1, S2);
    };
    if (largest < 2147483648.0 - 2.0) return run.template operator()<std::int32_t, true>();
    if (largest < 4503599627370496.0) return run.template operator()<std::int64_t, true>();
    return run.template operator()<std::int64_t, false>();
}

// Scratch a thread keeps from one blur to the next, whatever the format,
// so that its pages are not faulted in afresh every time: a few buffers of
// up to 1 MB (rows some 20000 pixels wide); larger ones are freed when the
// block using them ends.
class KeptScratch {
public:
    explicit KeptScratch(int slot) : m_v(Slots()[slot]) {}
    KeptScratch(const KeptScratch&) = delete;
    KeptScratch& operator=(const KeptScratch&) = delete;
    ~KeptScratch() {
        if (m_v.capacity() > kKeepBytes) std::vector<std::byte>().swap(m_v);
    }
    // Room for `count` values of T (suitably aligned, contents undefined).
    template <class T>
    T* Get(std::size_t count) {
        if (m_v.size() < count * sizeof(T)) m_v.resize(count * sizeof(T));
        return reinterpret_cast<T*>(m_v.data());
    }

private:
    static constexpr std::size_t kKeepBytes = std::size_t{1} << 20;
    static std::vector<std::byte>* Slots() {
        thread_local std::vector<std::byte> slots[3];
        return slots;
    }
    std::vector<std::byte>& m_v;
};

// Pixels of a column group in the column pass in place; groups (of columns
// or rows) per block of a parallel loop.
constexpr int kColumnGroup = 32;
constexpr int kGroupsPerBlock = 2;

template <class T, int C, int P>
int BlurPasses(const CDIB& result, const CDIB& source, const CGaussianBlurParams& params, bool integer,
               bool roundHalf) {
    const int w = source.GetWidth(), h = source.GetHeight();
    std::vector<std::uint8_t*> srcRows(h), dstRows(h);
    for (int y = 0; y < h; ++y) {
        srcRows[y] = source.GetScanLine(y);
        dstRows[y] = result.GetScanLine(y);
        if (!srcRows[y] || !dstRows[y]) return 0;
    }
    const float r = params.Radius;
    int f = 0, d = 0;
    float a = 0.0f, N = 0.0f;
    if (integer) {
        // Held like the fractional kernel below: nearly flat over any line
        // by then, and the ring of 2d + 1 positions stays small.
        const float dv = r * 0.75f + 0.5f;
        d = (dv <= 46000.0f ? static_cast<int>(dv) : 46000) + 1;
    } else {
        // The border weights n (n - 1) / 2 + n a of this kernel are 32-bit
        // integers: past R = 46000 (a radius of some 61000 pixels, a kernel
        // nearly flat over any line) they would overflow, so the kernel is
        // held there.
        constexpr float kMaxR = 46000.0f;
        float R = std::sqrt(r * r * 0.5625f + 1.0f);
        if (!(R <= kMaxR)) R = kMaxR;
        f = static_cast<int>(std::floor(R));
        a = R - static_cast<float>(f);
        N = static_cast<float>(2 * f + 1) * a + static_cast<float>(static_cast<long long>(f) * f);
    }
    const bool stop = params.StopBlurringAtBorders != 0;
    PassState state;
    state.params = &params;
    state.total = std::max(1LL, static_cast<long long>(w) + h);
    const std::size_t pixelBytes = sizeof(T) * P;
    const float half = roundHalf ? 0.5f : 0.0f;

    auto blur = [&]<int L>(const auto& acc, int len, LineScratch& s) {
        if (integer)
            BlurLineInteger<T, L>(acc, len, d, stop, s);
        else
            BlurLineFractional<T, L>(acc, len, f, a, N, stop, roundHalf, s);
    };
    // A fresh result is first touched here. The column pass would fault its
    // pages in from every thread at once, all in the same regions, and the
    // threads then queue on the page-table locks; touch it in row bands first.
    if (&result != &source && w > 0) {
        const std::size_t rowBytes = static_cast<std::size_t>(w) * pixelBytes;
        AdviseLargePages(result);
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                volatile std::uint8_t* row = dstRows[y];
                for (std::size_t x = 0; x < rowBytes; x += 4096) row[x] = 0;
                row[rowBytes - 1] = 0;
            }
        });
    }
    if (w == 0 || h == 0) return 1;

    // The row pass over the rows [yBegin, yEnd) of the result, in groups
    // copied to position-major buffers (see GatherRows).
    auto rowPass = [&](int yBegin, int yEnd) {
#if defined(__x86_64__) || defined(__i386__)
        const bool avx2 = UseAvx2();
#endif
        constexpr int G = RowGroupRows<C>();
        const int groups = (yEnd - yBegin + G - 1) / G;
        par::For(groups, kGroupsPerBlock, [&](par::BlockContext& block) {
            // Both buffers are written in full before they are read. They
            // stay with the thread for the next groups and blurs: fresh ones
            // would be fresh pages to fault in every time.
            const std::size_t samples = static_cast<std::size_t>(w) * C * G;
            KeptScratch inBuf(0), outBuf(1);
            T* const in = inBuf.Get<T>(samples);
            T* const out = outBuf.Get<T>(samples);
            std::int64_t sums[2 * C * G];
            for (long long g = block.begin(); g < block.end(); ++g) {
                if (!state.keepGoing.load(std::memory_order_relaxed)) return;
                const int first = yBegin + static_cast<int>(g) * G;
                const int count = std::min(G, yEnd - first);
                GatherRows<T, C, P>(dstRows.data() + first, count, w, in);
                if (integer) {
                    constexpr int kLanes = C * G;
                    auto inAt = [&](int k) { return in + static_cast<std::size_t>(std::clamp(k, 0, w - 1)) * kLanes; };
                    auto outAt = [&](int k) { return out + static_cast<std::size_t>(k) * kLanes; };
                    BlurIntegerLines<T>(inAt, outAt, kLanes, w, d, stop, [](int) { return true; }, sums);
                } else {
#if defined(__x86_64__) || defined(__i386__)
                    if (avx2)
                        RowSweepAvx2<T, C * G>(in, out, w, f, a, N, stop, half);
                    else
#endif
                        RowSweepBase<T, C * G>(in, out, w, f, a, N, stop, half);
                }
                ScatterRows<T, C, P>(out, count, w, dstRows.data() + first);
                state.Done(state.OnCaller(), count);
            }
        });
    };

    if (srcRows[0] != dstRows[0]) {
        // Bands of columns, a few per thread: long runs per row, enough
        // blocks to share out; lanes are independent, so the split does not
        // change the result. (Going down a slice of rows at a time, the row
        // pass following each slice, keeps the rows in the cache but makes
        // every thread wait for the slowest at each slice: slower on a busy
        // machine.)
        const int threads = std::max(1, par::GetMaxThreads());
        const int bands = std::clamp(threads == 1 ? 1 : 6 * threads, 1, std::max(1, w / 64));
        const int bandWidth = (w + bands - 1) / bands;
        const int bandCount = (w + bandWidth - 1) / bandWidth;
        par::For(bandCount, 1, [&](par::BlockContext& block) {
            KeptScratch scratch(2);
            for (long long b = block.begin(); b < block.end(); ++b) {
                if (!state.keepGoing.load(std::memory_order_relaxed)) return;
                const int first = static_cast<int>(b) * bandWidth;
                const int count = std::min(bandWidth, w - first);
                const std::size_t firstSample = static_cast<std::size_t>(first) * P;
                const int n = count * P;
                auto in = [&](int k) {
                    return reinterpret_cast<const T*>(srcRows[std::clamp(k, 0, h - 1)]) + firstSample;
                };
                auto out = [&](int k) { return reinterpret_cast<T*>(dstRows[k]) + firstSample; };
                auto tick = [&](int row) {
                    return state.Partial(state.OnCaller(), static_cast<double>(count) * row / h);
                };
                if (integer) {
                    std::int64_t* sums = scratch.Get<std::int64_t>(2 * static_cast<std::size_t>(n));
                    if (!BlurIntegerLines<T>(in, out, n, h, d, stop, tick, sums)) return;
                } else {
                    float* sums = scratch.Get<float>(2 * static_cast<std::size_t>(n));
                    if (!BlurColumnsFractional<T>(in, out, n, h, f, a, N, stop, roundHalf, tick, sums, sums + n))
                        return;
                }
                state.Done(state.OnCaller(), count);
            }
        });
        if (!state.keepGoing) return 0;
        rowPass(0, h);
        return state.keepGoing.load();
    }

    // In place: one ring of samples per column (the row pass then reads the
    // columns' results, as it does after the bands).
    const int columnGroups = (w + kColumnGroup - 1) / kColumnGroup;
    // Small fixed blocks: lines are independent, so the result does not
    // depend on the split, and a busy core does not hold up the others.
    par::For(columnGroups, kGroupsPerBlock, [&](par::BlockContext& block) {
        LineScratch s;
        for (long long g = block.begin(); g < block.end(); ++g) {
            if (!state.keepGoing.load(std::memory_order_relaxed)) return;
            const int first = static_cast<int>(g) * kColumnGroup;
            const int count = std::min(kColumnGroup, w - first);
            if (count == kColumnGroup) {
                constexpr int L = kColumnGroup * P;
                const ColumnGroup<T, L> acc{srcRows.data(), dstRows.data(), first * pixelBytes, L};
                blur.template operator()<L>(acc, h, s);
            } else {
                const ColumnGroup<T> acc{srcRows.data(), dstRows.data(), first * pixelBytes, count * P};
                blur.template operator()<0>(acc, h, s);
            }
            state.Done(state.OnCaller(), count);
        }
    });
    if (!state.keepGoing) return 0;
    rowPass(0, h);
    return state.keepGoing.load();
}

}  // namespace

int DispatchPasses(const CDIBPtr& result, const CDIBPtr& source, const CGaussianBlurParams& params, bool integer) {
    if (result.IsEmpty() || source.IsEmpty()) return 0;
    if (result->GetWidth() != source->GetWidth() || result->GetHeight() != source->GetHeight() ||
        result->GetBitCount() != source->GetBitCount())
        return 0;
    const bool strips = source->IsStriped() || result->IsStriped();
    const int bpp = source->GetBitCount();
    switch (bpp) {
        // Every variant rounds its quotient half up: truncating the
        // single-precision quotient loses a level per pass on flat areas
        // (100 comes back as 98), and grey planes and striped bitmaps must
        // blur like the others.
        case 8:
            if (strips) return 0;
            return BlurPasses<std::uint8_t, 1, 1>(*result, *source, params, integer, true);
        case 16:
            if (strips) return 0;
            return BlurPasses<std::uint16_t, 1, 1>(*result, *source, params, integer, true);
        case 24: return BlurPasses<std::uint8_t, 3, 3>(*result, *source, params, integer, true);
        case 64: return BlurPasses<std::uint16_t, 3, 4>(*result, *source, params, integer, true);
        default: return 0;
    }
}

}  // namespace blur_passes
