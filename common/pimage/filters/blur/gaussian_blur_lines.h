// The line kernels of the Gaussian blur's processor passes, in their plain
// ring-buffer forms: one line of samples (or a group of lanes swept side by
// side) through the fractional- or the integer-radius triangle kernel. The
// passes (gaussian_blur_passes.cpp) build their faster forms on these, and
// the tests compare those forms with them sample for sample.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace blur_passes {

// Accessors of the ring-buffer kernels: the lines of one pass, `lanes`
// independent samples per position. Column lines: a group of adjacent
// columns, every sample of their pixels (the alpha word of 64-bit pixels
// too; the row pass overwrites it); the column pass in place uses them.
// Row lines: a group of rows, the blurred channels of each; the plain form
// of the row pass, which the grouped one (GatherRows) replaces.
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

// Integer-radius kernel over n independent lanes, read from row(k) (the
// caller clamps k) and written to outRow(j), the input not being the
// output: the arithmetic of BlurLineInteger, lane for lane, with sums of
// type S. The caller picks S and the quotient's form by the largest sum,
// at most (kMax + 1) d^2: 32-bit sums below 2^31, and the quotient of two
// integers under 2^53 taken in double precision, which is exact there (a
// quotient k - e with e >= 1 / divisor cannot round up to k before the
// numerator reaches 2^53); above that, 64-bit integer division.
template <class T, class S, bool ViaDouble, bool Edge>
[[gnu::always_inline]] inline void IntegerStepBody(int n, const T* __restrict v, const T* __restrict xOld,
                                                   const T* __restrict xj, const T* __restrict x0,
                                                   const T* __restrict xLast, T* __restrict out, S* __restrict S1,
                                                   S* __restrict S2, S wLo, S wHi, S div) {
    constexpr S kMax = sizeof(T) == 1 ? 255 : 65535;
    const S halfDiv = div / 2;
    const double divisor = static_cast<double>(div);
    for (int l = 0; l < n; ++l) {
        S s1 = S1[l] + (static_cast<S>(xOld[l]) - 2 * static_cast<S>(xj[l]));
        S num = S2[l];
        if constexpr (Edge) num = num - static_cast<S>(x0[l]) * wLo - static_cast<S>(xLast[l]) * wHi;
        S q;
        if constexpr (ViaDouble)
            q = static_cast<S>(static_cast<double>(num + halfDiv) / divisor);
        else
            q = (num + halfDiv) / div;
        out[l] = static_cast<T>(std::clamp<S>(q, 0, kMax));
        s1 += static_cast<S>(v[l]);
        S1[l] = s1;
        S2[l] += s1;
    }
}

template <class T, class S, bool ViaDouble, class InRow, class OutRow, class Tick>
[[gnu::always_inline]] inline bool IntegerLinesBody(const InRow& row, const OutRow& outRow, int n, int len, int d,
                                                    bool stop, const Tick& tick, S* __restrict S1,
                                                    S* __restrict S2) {
    const T* x0 = row(0);
    const T* xLast = row(len - 1);
    for (int l = 0; l < n; ++l) S1[l] = S2[l] = 0;
    for (int j = -2 * d; j < 0; ++j) {
        if (j >= -d)
            for (int l = 0; l < n; ++l) S1[l] -= 2 * static_cast<S>(x0[l]);
        const T* v = row(j + d);
        for (int l = 0; l < n; ++l) {
            S1[l] += static_cast<S>(v[l]);
            S2[l] += S1[l];
        }
    }
    const S N = static_cast<S>(d) * d;
    for (int j = 0; j < len; ++j) {
        if ((j & 63) == 0 && !tick(j)) return false;
        S wLo = 0, wHi = 0;
        if (stop) {
            const S nLo = static_cast<S>(d) - j, nHi = static_cast<S>(d) - len + j + 1;
            if (nLo > 0) wLo = (nLo - 1) * nLo / 2;
            if (nHi > 0) wHi = (nHi - 1) * nHi / 2;
        }
        const S div = N - wLo - wHi;
        if (wLo == 0 && wHi == 0)
            IntegerStepBody<T, S, ViaDouble, false>(n, row(j + d), row(j - d), row(j), x0, xLast, outRow(j), S1, S2,
                                                    0, 0, div);
        else
            IntegerStepBody<T, S, ViaDouble, true>(n, row(j + d), row(j - d), row(j), x0, xLast, outRow(j), S1, S2,
                                                   wLo, wHi, div);
    }
    return true;
}

template <class T, class S, bool ViaDouble, class InRow, class OutRow, class Tick>
bool IntegerLinesBase(const InRow& row, const OutRow& outRow, int n, int len, int d, bool stop, const Tick& tick,
                      S* S1, S* S2) {
    return IntegerLinesBody<T, S, ViaDouble>(row, outRow, n, len, d, stop, tick, S1, S2);
}

}  // namespace blur_passes
