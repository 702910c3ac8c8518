// The processor passes of the Gaussian blur: two triangle-kernel sweeps
// (down the columns, then along the rows in place). Everything here has
// internal linkage, so each includer (the filter, and tests that compare the
// instruction sets) gets its own copy.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "platform/par/par.h"

namespace {

// Shared state of the two passes of one blur.
struct PassState {
    const CGaussianBlurParams* params;
    std::atomic<int> counter{0};
    std::atomic<int> keepGoing{1};
    int total = 1;

    // After a line: count it; block 0 reports. False = stop.
    void LineDone(bool firstBlock) {
        const int c = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!firstBlock || !params->ProgressCallback) return;
        const double pos =
            (static_cast<double>(c) / total * (params->ProgressEnd - params->ProgressStart) + params->ProgressStart) *
            100.0;
        if (params->ProgressCallback(params->ProgressUserData, static_cast<int>(pos), 100) == 0) keepGoing = 0;
    }

    // Part way through a band of lines (block 0 only): the lines done plus
    // the finished share of the band. False = stop.
    bool Partial(bool firstBlock, double share) {
        if (firstBlock && params->ProgressCallback) {
            const double c = counter.load(std::memory_order_relaxed) + share;
            const double pos =
                (c / total * (params->ProgressEnd - params->ProgressStart) + params->ProgressStart) * 100.0;
            if (params->ProgressCallback(params->ProgressUserData, static_cast<int>(pos), 100) == 0) keepGoing = 0;
        }
        return keepGoing.load(std::memory_order_relaxed) != 0;
    }
};

// The lines of one pass, `lanes` independent samples per position. Column
// lines: a group of adjacent columns, every sample of their pixels (the alpha
// word of 64-bit pixels too; the row pass overwrites it). Row lines: a group
// of rows, the blurred channels of each.
// L > 0: the lane count (ColumnGroup) or row count (RowGroup) is L, known
// at compile time; 0: taken from the members.
template <class T, int L = 0>
struct ColumnGroup {
    std::uint8_t* const* inRows;
    std::uint8_t* const* outRows;
    std::size_t offset;  // bytes to the group's first sample
    int lanes;
    void Load(int k, std::int32_t* dst) const {
        const int n = L > 0 ? L : lanes;
        const T* px = reinterpret_cast<const T*>(inRows[k] + offset);
        for (int l = 0; l < n; ++l) dst[l] = px[l];
    }
    void Store(int k, const std::int32_t* v) const {
        const int n = L > 0 ? L : lanes;
        T* px = reinterpret_cast<T*>(outRows[k] + offset);
        for (int l = 0; l < n; ++l) px[l] = static_cast<T>(v[l]);
    }
};

template <class T, int C, int P, int L = 0>
struct RowGroup {
    std::uint8_t* const* rows;  // the group's rows (read and written in place)
    int count;
    int lanes;  // count * C
    void Load(int k, std::int32_t* dst) const {
        const int n = L > 0 ? L : count;
        for (int r = 0; r < n; ++r) {
            const T* px = reinterpret_cast<const T*>(rows[r]) + static_cast<std::size_t>(k) * P;
            for (int c = 0; c < C; ++c) dst[r * C + c] = px[c];
        }
    }
    void Store(int k, const std::int32_t* v) const {
        const int n = L > 0 ? L : count;
        for (int r = 0; r < n; ++r) {
            T* px = reinterpret_cast<T*>(rows[r]) + static_cast<std::size_t>(k) * P;
            for (int c = 0; c < C; ++c) px[c] = static_cast<T>(v[r * C + c]);
            if constexpr (P == 4) px[3] = static_cast<T>(65535);
        }
    }
};

// Per-chunk scratch: a ring of recent samples, the edge samples, the sums
// and the outputs of one position, per lane.
struct LineScratch {
    std::vector<std::int32_t> ring, x0, xLast, out;
    std::vector<float> f1, f2;
    std::vector<std::int64_t> i1, i2;
};

// Fractional-radius kernel over one line. The samples the sweep needs lag at
// most 2f + 1 positions behind the newest read, so a ring of 2f + 2
// positions holds them; reading runs ahead of writing, which lets the row
// pass work in place.
//
// L > 0 fixes the lane count at compile time (full groups), which lets the
// per-lane loops unroll and vectorise; L == 0 takes it from the access.
template <class T, int L, class Access>
void BlurLineFractional(const Access& acc, int len, int f, float a, float N, bool stop, bool roundHalf,
                        LineScratch& s) {
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    const int lanes = L > 0 ? L : acc.lanes;
    const int ringSize = std::bit_ceil(static_cast<unsigned>(2 * f + 2));  // power of two: masks, not divisions
    const int lo = f + 1;
    s.ring.resize(static_cast<std::size_t>(ringSize) * lanes);
    s.x0.resize(lanes);
    s.xLast.resize(lanes);
    s.out.resize(lanes);
    s.f1.resize(lanes);
    s.f2.resize(lanes);
    auto slot = [&](int k) { return s.ring.data() + static_cast<std::size_t>((k + lo) & (ringSize - 1)) * lanes; };
    acc.Load(0, s.x0.data());
    acc.Load(len - 1, s.xLast.data());
    float* S1 = s.f1.data();
    float* S2 = s.f2.data();
    std::int32_t* o = s.out.data();
    for (int l = 0; l < lanes; ++l) {
        S2[l] = static_cast<float>(s.x0[l]);
        S1[l] = -static_cast<float>(s.x0[l]);
    }
    const float half = roundHalf ? 0.5f : 0.0f;
    for (int j = -2 * f - 1; j <= len - 1; ++j) {
        std::int32_t* v = slot(j + f);
        acc.Load(std::clamp(j + f, 0, len - 1), v);
        if (j < 0) {
            for (int l = 0; l < lanes; ++l) {
                const float fv = static_cast<float>(v[l]);
                S2[l] = S2[l] + (a * fv + S1[l]);
                S1[l] = S1[l] + fv;
            }
            if (j >= -f) {
                const std::int32_t* xj = slot(j);
                for (int l = 0; l < lanes; ++l) S1[l] = S1[l] - static_cast<float>(2 * xj[l]);
            }
            continue;
        }
        const std::int32_t* xOld = slot(j - f - 1);
        const std::int32_t* xMid = slot(j - f);
        const std::int32_t* xj = slot(j);
        for (int l = 0; l < lanes; ++l) {
            const float fv = static_cast<float>(v[l]);
            S2[l] = S2[l] + (a * fv + S1[l]);
            S1[l] = S1[l] + fv;
            S2[l] = S2[l] - a * static_cast<float>(xOld[l]);
            S1[l] = S1[l] + static_cast<float>(xMid[l] - 2 * xj[l]);
        }
        int wLo = 0, wHi = 0;
        if (stop) {
            const int nLo = f - j, nHi = j + f + 1 - len;
            if (nLo > 0) wLo = static_cast<int>(static_cast<float>(nLo * (nLo - 1) / 2) + static_cast<float>(nLo) * a);
            if (nHi > 0) wHi = static_cast<int>(static_cast<float>(nHi * (nHi - 1) / 2) + static_cast<float>(nHi) * a);
        }
        const float den = N - static_cast<float>(wLo + wHi);
        if (wLo == 0 && wHi == 0) {
            for (int l = 0; l < lanes; ++l) {
                const float q = std::min(std::max(S2[l] / den + half, 0.0f), kMax);
                o[l] = static_cast<std::int32_t>(q);
            }
        } else {
            for (int l = 0; l < lanes; ++l) {
                const std::int64_t edge =
                    static_cast<std::int64_t>(s.x0[l]) * wLo + static_cast<std::int64_t>(s.xLast[l]) * wHi;
                const float q = std::min(std::max((S2[l] - static_cast<float>(edge)) / den + half, 0.0f), kMax);
                o[l] = static_cast<std::int32_t>(q);
            }
        }
        acc.Store(j, o);
    }
}

// Integer-radius kernel over one line (ring of 2d + 1 positions).
template <class T, int L, class Access>
void BlurLineInteger(const Access& acc, int len, int d, bool stop, LineScratch& s) {
    constexpr std::int64_t kMax = sizeof(T) == 1 ? 255 : 65535;
    const int lanes = L > 0 ? L : acc.lanes;
    const int ringSize = std::bit_ceil(static_cast<unsigned>(2 * d + 1));
    const int lo = d;
    s.ring.resize(static_cast<std::size_t>(ringSize) * lanes);
    s.x0.resize(lanes);
    s.xLast.resize(lanes);
    s.out.resize(lanes);
    s.i1.assign(lanes, 0);
    s.i2.assign(lanes, 0);
    auto slot = [&](int k) { return s.ring.data() + static_cast<std::size_t>((k + lo) & (ringSize - 1)) * lanes; };
    acc.Load(0, s.x0.data());
    acc.Load(len - 1, s.xLast.data());
    std::int64_t* S1 = s.i1.data();
    std::int64_t* S2 = s.i2.data();
    std::int32_t* o = s.out.data();
    const std::int64_t N = static_cast<std::int64_t>(d) * d;
    for (int j = -2 * d; j <= len - 1; ++j) {
        if (j >= 0) {
            std::int64_t wLo = 0, wHi = 0;
            if (stop) {
                const std::int64_t nLo = d - j, nHi = static_cast<std::int64_t>(d) - len + j + 1;
                if (nLo > 0) wLo = (nLo - 1) * nLo / 2;
                if (nHi > 0) wHi = (nHi - 1) * nHi / 2;
            }
            const std::int64_t div = N - wLo - wHi;
            const std::int32_t* xOld = slot(j - d);
            const std::int32_t* xj = slot(j);
            for (int l = 0; l < lanes; ++l) {
                S1[l] += xOld[l] - 2 * static_cast<std::int64_t>(xj[l]);
                const std::int64_t num = S2[l] - s.x0[l] * wLo - s.xLast[l] * wHi;
                o[l] = static_cast<std::int32_t>(std::clamp<std::int64_t>((num + div / 2) / div, 0, kMax));
            }
            acc.Store(j, o);
        } else if (j >= -d) {
            const std::int32_t* xj = slot(j);
            for (int l = 0; l < lanes; ++l) S1[l] -= 2 * static_cast<std::int64_t>(xj[l]);
        }
        std::int32_t* v = slot(j + d);
        acc.Load(std::clamp(j + d, 0, len - 1), v);
        for (int l = 0; l < lanes; ++l) {
            S1[l] += v[l];
            S2[l] += S1[l];
        }
    }
}

// Whether the column kernel may use AVX2 (the processor has it); tests of
// this translation unit may turn it off to reach the baseline code.
inline bool& UseAvx2() {
    static bool use = __builtin_cpu_supports("avx2") != 0;
    return use;
}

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

template <class T, bool Edge>
[[gnu::target("avx2")]] void ColumnStepAvx2(int n, const T* v, const T* xOld, const T* xMid, const T* xj,
                                            const T* x0, const T* xLast, T* out, float* S1, float* S2, float a,
                                            float den, float half, int wLo, int wHi) {
    ColumnStepBody<T, Edge>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, wLo, wHi);
}

// Fractional-radius kernel over n independent lanes whose samples at
// position k are row(k) (the position clamped to [0, len - 1] by the
// caller's accessor) and whose outputs go to outRow(j): one row of running
// sums, the lagging samples read back from the input (which must not be the
// output). The arithmetic is that of BlurLineFractional, lane for lane.
// tick(j) every 64 positions: false stops the run (and the result is false).
template <class T, class InRow, class OutRow, class Tick>
bool BlurColumnsFractional(const InRow& row, const OutRow& outRow, int n, int len, int f, float a, float N, bool stop,
                           bool roundHalf, const Tick& tick, std::vector<float>& scratch) {
    scratch.resize(2 * static_cast<std::size_t>(n));
    float* S1 = scratch.data();
    float* S2 = S1 + n;
    const T* x0 = row(0);
    const T* xLast = row(len - 1);
    for (int l = 0; l < n; ++l) {
        S2[l] = static_cast<float>(x0[l]);
        S1[l] = -static_cast<float>(x0[l]);
    }
    const float half = roundHalf ? 0.5f : 0.0f;
    const bool avx2 = UseAvx2();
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
    for (int j = 0; j < len; ++j) {
        if ((j & 63) == 0 && !tick(j)) return false;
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
        if (avx2) {
            if (wLo == 0 && wHi == 0)
                ColumnStepAvx2<T, false>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, 0, 0);
            else
                ColumnStepAvx2<T, true>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, wLo, wHi);
        } else {
            if (wLo == 0 && wHi == 0)
                ColumnStepBase<T, false>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, 0, 0);
            else
                ColumnStepBase<T, true>(n, v, xOld, xMid, xj, x0, xLast, out, S1, S2, a, den, half, wLo, wHi);
        }
    }
    return true;
}

// Pixels of a column group in the column pass, rows of a row group in the
// row pass.
constexpr int kColumnGroup = 32;
constexpr int kRowGroupLanes = 48;  // rows x channels of a full row group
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
        d = static_cast<int>(r * 0.75f + 0.5f) + 1;
    } else {
        const float R = std::sqrt(r * r * 0.5625f + 1.0f);
        f = static_cast<int>(std::floor(R));
        a = R - static_cast<float>(f);
        N = static_cast<float>(2 * f + 1) * a + static_cast<float>(f * f);
    }
    const bool stop = params.StopBlurringAtBorders != 0;
    PassState state;
    state.params = &params;
    state.total = w + h;
    const std::size_t pixelBytes = sizeof(T) * P;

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
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                volatile std::uint8_t* row = dstRows[y];
                for (std::size_t x = 0; x < rowBytes; x += 4096) row[x] = 0;
                row[rowBytes - 1] = 0;
            }
        });
    }
    if (!integer && srcRows[0] != dstRows[0] && w > 0) {
        // Bands of columns, a few per thread: long runs per row, enough
        // blocks to share out; lanes are independent, so the split does not
        // change the result.
        const int threads = std::max(1, par::GetMaxThreads());
        const int bands = std::clamp(threads == 1 ? 1 : 3 * threads, 1, std::max(1, w / 64));
        const int bandWidth = (w + bands - 1) / bands;
        const int bandCount = (w + bandWidth - 1) / bandWidth;
        par::For(bandCount, 1, [&](par::BlockContext& block) {
            std::vector<float> scratch;
            for (long long b = block.begin(); b < block.end(); ++b) {
                if (!state.keepGoing.load(std::memory_order_relaxed)) return;
                const int first = static_cast<int>(b) * bandWidth;
                const int count = std::min(bandWidth, w - first);
                const std::size_t firstSample = static_cast<std::size_t>(first) * P;
                auto in = [&](int k) {
                    return reinterpret_cast<const T*>(srcRows[std::clamp(k, 0, h - 1)]) + firstSample;
                };
                auto out = [&](int k) { return reinterpret_cast<T*>(dstRows[k]) + firstSample; };
                auto tick = [&](int row) {
                    return state.Partial(block.IsFirst(), static_cast<double>(count) * row / h);
                };
                if (!BlurColumnsFractional<T>(in, out, count * P, h, f, a, N, stop, roundHalf, tick, scratch))
                    return;
                for (int c = 0; c < count; ++c) state.LineDone(block.IsFirst());
            }
        });
    } else {
        // In place (or the integer kernel): one ring of samples per line.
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
                for (int c = 0; c < count; ++c) state.LineDone(block.IsFirst());
            }
        });
    }
    if (!state.keepGoing) return 0;
    constexpr int kRowGroup = kRowGroupLanes / C;
    const int rowGroups = (h + kRowGroup - 1) / kRowGroup;
    par::For(rowGroups, kGroupsPerBlock, [&](par::BlockContext& block) {
        LineScratch s;
        for (long long g = block.begin(); g < block.end(); ++g) {
            if (!state.keepGoing.load(std::memory_order_relaxed)) return;
            const int first = static_cast<int>(g) * kRowGroup;
            const int count = std::min(kRowGroup, h - first);
            if (count == kRowGroup) {
                const RowGroup<T, C, P, kRowGroup> acc{dstRows.data() + first, count, count * C};
                blur.template operator()<kRowGroup * C>(acc, w, s);
            } else {
                const RowGroup<T, C, P> acc{dstRows.data() + first, count, count * C};
                blur.template operator()<0>(acc, w, s);
            }
            for (int c = 0; c < count; ++c) state.LineDone(block.IsFirst());
        }
    });
    return state.keepGoing.load();
}

inline int DispatchPasses(const CDIBPtr& result, const CDIBPtr& source, const CGaussianBlurParams& params,
                          bool integer) {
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

}  // namespace
