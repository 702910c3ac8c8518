// The blend-mode formulas, as inline templates on the mode, so that a row
// function made for one mode has its formula inlined and no switch per pixel.
//
// The 8-bit formulas and the compositing with alpha are written over the lane
// types of blend_lanes.h: with I = int they blend one pixel (the per-pixel
// functions of blend_pixel.h and the portable rows), with I = VI eight pixels
// at once (the AVX2 rows), bit for bit the same. The 16-bit formulas work on
// one pixel only.
//
// A pixel here is four channel values (blue, green, red, alpha for 8 bits;
// red, green, blue, alpha for 16 bits) held as ints; `w` is the weight,
// 0 .. 255 or 0 .. 65535. The mode given is already the effective one (see
// EffectiveMode), never Dissolve.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/pimage/layers/blend_lanes.h"
#include "common/pimage/layers/blend_pixel.h"

namespace blend_lanes {
inline namespace TOLVEX_BLEND_ISA {

constexpr int kM8 = 255;
constexpr int kM16 = 65535;

// Which pixels a mode has a formula for; the others blend as Normal.
enum PixelKind { kColour8, kGrey8, kColour16, kGrey16 };
constexpr int EffectiveMode(int mode, PixelKind kind) {
    if (mode < 0 || mode > 27) return kBlendNormal;
    if (mode == kBlendLinearBurn && kind == kGrey8) return kBlendNormal;
    if (mode == kBlendLinearDodge && kind == kGrey16) return kBlendNormal;
    if (mode == kBlendScreenOverlay && (kind == kColour16 || kind == kGrey16)) return kBlendNormal;
    return mode;
}

constexpr bool IsHslMode(int mode) {
    return mode == kBlendHue || mode == kBlendSaturation || mode == kBlendColor;
}

// Runs f.template operator()<Mode>() for a mode 0 .. 28 given at run time;
// the answer of `fallback` for anything else.
template <class F, class G>
inline auto WithMode(int mode, F&& f, G&& fallback) {
    switch (mode) {
#define TOLVEX_MODE_CASE(n) \
    case n: return f.template operator()<n>();
        TOLVEX_MODE_CASE(0) TOLVEX_MODE_CASE(1) TOLVEX_MODE_CASE(2) TOLVEX_MODE_CASE(3) TOLVEX_MODE_CASE(4)
        TOLVEX_MODE_CASE(5) TOLVEX_MODE_CASE(6) TOLVEX_MODE_CASE(7) TOLVEX_MODE_CASE(8) TOLVEX_MODE_CASE(9)
        TOLVEX_MODE_CASE(10) TOLVEX_MODE_CASE(11) TOLVEX_MODE_CASE(12) TOLVEX_MODE_CASE(13) TOLVEX_MODE_CASE(14)
        TOLVEX_MODE_CASE(15) TOLVEX_MODE_CASE(16) TOLVEX_MODE_CASE(17) TOLVEX_MODE_CASE(18) TOLVEX_MODE_CASE(19)
        TOLVEX_MODE_CASE(20) TOLVEX_MODE_CASE(21) TOLVEX_MODE_CASE(22) TOLVEX_MODE_CASE(23) TOLVEX_MODE_CASE(24)
        TOLVEX_MODE_CASE(25) TOLVEX_MODE_CASE(26) TOLVEX_MODE_CASE(27) TOLVEX_MODE_CASE(28)
#undef TOLVEX_MODE_CASE
        default: return fallback();
    }
}

// ---- 8 bits, any lanes -------------------------------------------------------------

// One 8-bit channel of the per-channel modes. L is the integer mean of the
// destination pixel's colour channels (the value itself for grey). Results
// that can reach 256 (Exclusion, LinearLight) are kept at 255.
template <int Mode, class I>
TOLVEX_LANE I Formula8(I d, I s, I L, const int* level) {
    using D = typename Types<I>::D;
    if constexpr (Mode == kBlendScreen) {
        return s + d - Div255(s * d);
    } else if constexpr (Mode == kBlendMultiply) {
        return (s * d) >> 8;
    } else if constexpr (Mode == kBlendDodge) {
        return Min(d + ((s * L) >> 7), I(255));
    } else if constexpr (Mode == kBlendBurn) {
        return Max(d - (((255 - s) * (255 - L)) >> 8), I(0));
    } else if constexpr (Mode == kBlendOverlay || Mode == kBlendHardLight) {
        const I high = 2 * (s + d - Div255(s * d)) - 255;
        const I low = 2 * ((s * d) >> 8);
        return Select((Mode == kBlendOverlay ? d : s) >= 128, high, low);
    } else if constexpr (Mode == kBlendDifference) {
        return Abs(d - s);
    } else if constexpr (Mode == kBlendDarken) {
        return Min(s, d);
    } else if constexpr (Mode == kBlendLighten) {
        return Max(s, d);
    } else if constexpr (Mode == kBlendSoftLight) {
        const I lo = Max(d - (((255 - L) * (255 - s)) >> 10), I(0));
        const I hi = Min((d + ((L * s) >> 7)) >> 1, I(255));
        const D t = RatioD(s, 255);
        return TruncD((1.0 - t) * ToD(lo) + t * ToD(hi));
    } else if constexpr (Mode == kBlendExclusion) {
        return Clamp(s + d - 2 * ((s * d) >> 8), I(0), I(kM8));
    } else if constexpr (Mode == kBlendVividLight) {
        auto low = [&] { return Max(255 + DivTrunc((s - 255) * 256, 2 * d), I(0)); };
        auto high = [&] { return Min(DivTrunc(s * 256, 511 - 2 * d), I(255)); };
        if constexpr (Types<I>::kLanes == 1) {
            if (d == 0) return 0;
            if (d < 128) return low();
            if (d == 255) return 255;
            return high();
        } else {
            // Lanes not taking a branch discard its quotient (a zero divisor
            // gives garbage there, never a fault).
            return Select(d == 0, I(0), Select(d < 128, low(), Select(d == 255, I(255), high())));
        }
    } else if constexpr (Mode == kBlendPinLight) {
        const I twice = 2 * s;
        return Select(d < twice - 255, twice - 255, Select(d > twice, twice, d));
    } else if constexpr (Mode == kBlendLinearLight) {
        return Select(s <= 128, Max(d + 2 * s - 255, I(0)), Clamp(d + 2 * s - 256, I(0), I(kM8)));
    } else if constexpr (Mode == kBlendHardMix) {
        return Select(s >= 255 - d, I(255), I(0));
    } else if constexpr (Mode == kBlendSubtract) {
        return Max(d - s, I(0));
    } else if constexpr (Mode == kBlendDivide) {
        if constexpr (Types<I>::kLanes == 1) return (d > 0 && d < s) ? d * 256 / (s + 1) : 255;
        else return Select(And(d > 0, d < s), DivTrunc(d * 256, s + 1), I(255));
    } else if constexpr (Mode == kBlendLinearBurn) {
        return Max(d + s - 255, I(0));
    } else if constexpr (Mode == kBlendLinearDodge) {
        return Min(d + s, I(255));
    } else if constexpr (Mode == kBlendScreenOverlay) {
        if (!level) return s;
        const I c = s + d - Div255(s * d);
        const I v = Select(d >= 128, 2 * c - 255, 2 * ((s * d) >> 8));
        const int e = *level;
        if (e >= 255) return Clamp(c, I(0), I(kM8));
        return Clamp(v + ((e * (c - v)) >> 8), I(0), I(kM8));
    } else {
        return s;
    }
}

template <class I>
TOLVEX_LANE I Luma(I r, I g, I b) {
    return (306 * r + 601 * g + 117 * b + 512) >> 10;
}

// The result moved toward by `w`: all of it at full weight.
template <int N, class I>
TOLVEX_LANE void Weigh8(I (&d)[4], const I (&r)[4], I w) {
    const auto full = w >= kM8;
    TOLVEX_UNROLL for (int i = 0; i < N; ++i)
        d[i] = Select(full, Clamp(r[i], I(0), I(kM8)), Clamp(d[i] + ((w * (r[i] - d[i])) >> 8), I(0), I(kM8)));
}

// Hue, Saturation or Color of one pixel, channels ri, gi, bi.
template <class T>
inline void HslMode(int mode, const T* d, const T* s, int ri, int gi, int bi, int* out, bool wide) {
    float dh, ds, dl, sh, ss, sl;
    auto toHsl = wide ? RgbToHsl16 : RgbToHsl;
    auto toRgb = wide ? HslToRgb16 : HslToRgb;
    toHsl(d[ri], d[gi], d[bi], &dh, &ds, &dl);
    toHsl(s[ri], s[gi], s[bi], &sh, &ss, &sl);
    float h = dh, sat = ds;
    if (mode == kBlendHue) h = sh;
    else if (mode == kBlendSaturation) sat = ss;
    else {
        h = sh;
        sat = ss;
    }
    toRgb(h, sat, dl, &out[ri], &out[gi], &out[bi]);
}

// A mode on the first N channels of an 8-bit colour pixel (N = 3: blue,
// green, red; N = 4: alpha too through the per-channel formulas).
template <int Mode, int N, class I>
TOLVEX_LANE void ColourMode8(I (&d)[4], const I (&s)[4], I w, const int* level) {
    static_assert(Mode != kBlendDissolve, "Dissolve draws random numbers pixel by pixel");
    I r[4] = {d[0], d[1], d[2], d[3]};
    if constexpr (Mode == kBlendNormal) {
        TOLVEX_UNROLL for (int i = 0; i < N; ++i) r[i] = s[i];
    } else if constexpr (Mode == kBlendDarkerColor || Mode == kBlendLighterColor) {
        const I ys = Luma(s[2], s[1], s[0]), yd = Luma(d[2], d[1], d[0]);
        const auto take = Mode == kBlendDarkerColor ? ys < yd : yd < ys;
        TOLVEX_UNROLL for (int i = 0; i < N; ++i) r[i] = Select(take, s[i], d[i]);
    } else if constexpr (IsHslMode(Mode)) {
        static_assert(Types<I>::kLanes == 1, "the HSL modes blend one pixel at a time");
        HslMode(Mode, d, s, 2, 1, 0, r, false);  // alpha kept
    } else if constexpr (Mode == kBlendLuminosity) {
        using D = typename Types<I>::D;
        const D dy = (0.3 * ToD(s[2]) + 0.59 * ToD(s[1]) + 0.11 * ToD(s[0])) -
                     (0.3 * ToD(d[2]) + 0.59 * ToD(d[1]) + 0.11 * ToD(d[0]));
        TOLVEX_UNROLL for (int c = 0; c < 3; ++c) r[c] = TruncD(Clamp(ToD(d[c]) + dy, D(0.0), D(255.0)));
    } else {
        const I L = Div3(d[0] + d[1] + d[2]);
        TOLVEX_UNROLL for (int i = 0; i < N; ++i) r[i] = Formula8<Mode>(d[i], s[i], L, level);
    }
    Weigh8<N>(d, r, w);
}

// A mode on one 8-bit grey value.
template <int Mode, class I>
TOLVEX_LANE I GreyMode8(I d, I s, I w, const int* level) {
    static_assert(Mode != kBlendDissolve, "Dissolve draws random numbers pixel by pixel");
    I r;
    if constexpr (Mode == kBlendNormal || Mode == kBlendLuminosity) r = s;
    else if constexpr (IsHslMode(Mode)) r = d;
    else if constexpr (Mode == kBlendDarkerColor) r = Min(s, d);
    else if constexpr (Mode == kBlendLighterColor) r = Max(s, d);
    else r = Formula8<Mode>(d, s, d, level);
    return Select(w >= kM8, Clamp(r, I(0), I(kM8)), Clamp(d + ((w * (r - d)) >> 8), I(0), I(kM8)));
}

// a + (b - a) * w >> bits, the shift arithmetic.
template <int M, class I>
TOLVEX_LANE I Lerp(I a, I b, I w) {
    if constexpr (M == kM8) {
        return a + ((w * (b - a)) >> 8);
    } else {
        static_assert(Types<I>::kLanes == 1, "16-bit channels blend one pixel at a time");
        return static_cast<int>(a + ((static_cast<long long>(w) * (b - a)) >> 16));
    }
}

// Normal with "over" compositing of both alphas (treatment 1), in single
// precision; colours stay straight.
template <int M, class I>
TOLVEX_LANE void NormalOver(I (&d)[4], const I (&s)[4], I w) {
    using F = typename Types<I>::F;
    const I sA = s[3], dA = d[3];
    const auto bothOpaque = And(sA == M, dA == M);
    const auto full = w >= M;
    // Both opaque (in every lane): the colours lerp and the alpha stays.
    bool allOpaque;
    if constexpr (Types<I>::kLanes == 1) allOpaque = bothOpaque;
    else allOpaque = AllOf(bothOpaque);
    if (allOpaque) {
        TOLVEX_UNROLL for (int i = 0; i < 3; ++i) d[i] = Select(full, s[i], Lerp<M>(d[i], s[i], w));
        return;
    }
    constexpr float kMax = static_cast<float>(M);
    constexpr float m2 = kMax * kMax;
    const F sa = RatioF(sA, M), da = RatioF(dA, M);
    const F A = da * (1.0f - sa) + sa;
    const F t = RatioF(w, M);
    const I aFull = TruncF(Min(A * kMax, F(kMax)));
    const I aPart = TruncF(Min((Min(A, F(1.0f)) * t + (1.0f - t) * da) * kMax, F(kMax)));
    const I a = Select(full, aFull, aPart);
    const F fa = ToF(a);
    TOLVEX_UNROLL for (int i = 0; i < 3; ++i) {
        const F C = ToF(s[i]) * ToF(sA) / m2 + ToF(d[i]) * ToF(dA) * (1.0f - sa) / m2;
        const F c = Select(full, C, Min(C, F(1.0f)) * t + ToF(d[i]) * ToF(dA) * (1.0f - t) / m2);
        const I opaque = Select(full, s[i], Lerp<M>(d[i], s[i], w));
        if constexpr (Types<I>::kLanes == 1) {
            d[i] = bothOpaque ? opaque : (a > 0 ? TruncF(Min(c * m2 / fa, kMax) + 0.5f) : 0);
        } else {
            // Lanes of no coverage discard their quotient.
            d[i] = Select(bothOpaque, opaque, Select(a > 0, TruncF(Min(c * m2 / fa, F(kMax)) + 0.5f), I(0)));
        }
    }
    d[3] = Select(bothOpaque, dA, a);
}

// Normal at full weight over a layer whose pixels may be translucent, the
// fast form for an opaque destination.
template <class I>
TOLVEX_LANE void NormalOverFull8(I (&d)[4], const I (&s)[4]) {
    using F = typename Types<I>::F;
    const auto opaque = d[3] == kM8;
    if constexpr (Types<I>::kLanes == 1) {
        if (!opaque) return NormalOver<kM8>(d, s, kM8);
    }
    I over[4] = {d[0], d[1], d[2], d[3]};
    if constexpr (Types<I>::kLanes > 1) {
        if (!AllOf(opaque)) NormalOver<kM8>(over, s, I(kM8));
    }
    const F a = RatioF(s[3], 255);
    TOLVEX_UNROLL for (int i = 0; i < 3; ++i) {
        const I fast = TruncF(Min(ToF(s[i]) * a + ToF(d[i]) * (1.0f - a), F(255.0f)));
        d[i] = Select(opaque, fast, over[i]);
    }
    d[3] = Select(opaque, d[3], over[3]);
}

// Normal without "over": treatment 0 (colours), 2 (all four channels) or 3
// (alpha) of a four-channel pixel; Channels 1 and 3 lerp every channel.
template <int M, int Channels, int AlphaMode, class I>
TOLVEX_LANE void NormalPlain(I (&d)[4], const I (&s)[4], I w) {
    const auto full = w >= M;
    auto lerp = [&](int i) { d[i] = Select(full, s[i], Lerp<M>(d[i], s[i], w)); };
    if constexpr (Channels == 1) {
        lerp(0);
    } else if constexpr (Channels == 3 || AlphaMode == 0) {
        TOLVEX_UNROLL for (int i = 0; i < 3; ++i) lerp(i);
    } else if constexpr (AlphaMode == 2) {
        TOLVEX_UNROLL for (int i = 0; i < 3; ++i) lerp(i);
        if constexpr (M == kM16) {
            d[3] = full ? s[3] : static_cast<int>(d[3] - ((static_cast<long long>(w) * (d[3] - s[3]) + 65535) >> 16));
        } else {
            lerp(3);
        }
    } else if constexpr (AlphaMode == 3) {
        lerp(3);
    } else {
        // Any other treatment: the whole pixel at full weight, nothing below.
        TOLVEX_UNROLL for (int i = 0; i < 4; ++i) d[i] = Select(full, s[i], d[i]);
    }
}

// The source's alpha as a mode composited with both alphas (treatment 1)
// sees it: the destination's showing through where the source leaves room.
template <int M, class I>
TOLVEX_LANE I OverAlpha(I sA, I dA) {
    using D = typename Types<I>::D;
    const D m = RatioD(sA, M);
    return Min(sA + TruncD(ToD(dA) * (1.0 - m)), I(M));
}

// The second half of ModeOver: the mode's result t (of the destination d and
// the source's colours p, p[3] its alpha from OverAlpha) shown over d.
template <int M, class I>
TOLVEX_LANE void OverResult(I (&d)[4], const I (&t)[4], const I (&p)[4], I sA, I w) {
    using D = typename Types<I>::D;
    const I dA = d[3], pA = p[3];
    const D m = RatioD(sA, M);
    const D B = RatioD(w, M), Dd = RatioD(dA, M);
    const D E = (1.0 - Dd) * m, mp = Dd * m, op = (1.0 - m) * Dd;
    const D cover = E + mp + op;  // 1 when either pixel is opaque
    const auto either = Or(sA == M, dA == M);
    const D add = Select(either, D(0.0), D(0.5));
    // The coverage is above 0 unless both alphas are 0 (one of E, mp, op is
    // then above 0), told by the integers.
    const auto covered = Or(sA != 0, dA != 0);
    // Where every lane has an opaque pixel no quotient is kept: none is taken.
    bool noQuotient = false;
    if constexpr (Types<I>::kLanes > 1) noQuotient = AllOf(either);
    TOLVEX_UNROLL for (int i = 0; i < 3; ++i) {
        // One sum serves every case: an opaque source makes op 0 (the sum is
        // t mp + p E), an opaque destination makes E 0 (t mp + d op), both
        // make it t; only the translucent pair is divided by the coverage.
        const D sum = ToD(p[i]) * E + ToD(d[i]) * op + ToD(t[i]) * mp;
        D v;
        if constexpr (Types<I>::kLanes == 1) v = either ? sum : (covered ? sum / cover : 0.0);
        else if (noQuotient) v = sum;
        else v = Select(either, sum, Select(covered, sum / cover, D(0.0)));
        d[i] = Min(TruncD(v + add), I(M));
    }
    // Over an opaque destination this is pA B + (1 - B) M, the same double
    // (a sum does not depend on the order of its two terms).
    const D a = (1.0 - B) * ToD(dA) + ToD(pA) * B;
    d[3] = Min(TruncD(a), I(M));
}

// A mode composited with both alphas (treatment 1). The mode combines the
// destination with the source's own (straight) colour; the source's alpha
// then decides, once, how much of that result shows over the destination,
// and where the destination is itself translucent the source colour shows
// through in proportion. Colours stay straight: a result over a translucent
// destination is divided by the combined coverage. `mode(t, p, w)` blends
// the colours of p into t.
//
// Eight lanes take the double-precision parts in two halves of four, each
// value in one register (the same operations lane by lane).
template <int M, class I, class ColourFn>
TOLVEX_LANE void ModeOver(I (&d)[4], const I (&s)[4], I w, ColourFn&& mode) {
    constexpr int kLanes = Types<I>::kLanes;
    const I sA = s[3];
    I pA;
    if constexpr (kLanes == 8) pA = Join(OverAlpha<M>(Low(sA), Low(d[3])), OverAlpha<M>(High(sA), High(d[3])));
    else pA = OverAlpha<M>(sA, d[3]);
    I t[4] = {d[0], d[1], d[2], d[3]};
    const I p[4] = {s[0], s[1], s[2], pA};
    mode(t, p, w);
    if constexpr (kLanes == 8) {
        using H = decltype(Low(sA));
        H dl[4], dh[4], tl[4], th[4], pl[4], ph[4];
        TOLVEX_UNROLL for (int i = 0; i < 4; ++i) {
            dl[i] = Low(d[i]), dh[i] = High(d[i]);
            tl[i] = Low(t[i]), th[i] = High(t[i]);
            pl[i] = Low(p[i]), ph[i] = High(p[i]);
        }
        OverResult<M>(dl, tl, pl, Low(sA), Low(w));
        OverResult<M>(dh, th, ph, High(sA), High(w));
        TOLVEX_UNROLL for (int i = 0; i < 4; ++i) d[i] = Join(dl[i], dh[i]);
    } else {
        OverResult<M>(d, t, p, sA, w);
    }
}

// ---- 16 bits, one pixel ---------------------------------------------------------------

inline int Clamp16(long long v) { return static_cast<int>(v < 0 ? 0 : (v > kM16 ? kM16 : v)); }

// One 16-bit channel. Li is the integer mean, Lr the real mean (0..1).
template <int Mode>
inline int Formula16(int d, int s, int Li, double Lr) {
    const long long D = d, S = s;
    if constexpr (Mode == kBlendScreen) {
        return static_cast<int>(S + D - S * D / 65535);
    } else if constexpr (Mode == kBlendMultiply) {
        return static_cast<int>((S * D) >> 16);
    } else if constexpr (Mode == kBlendDodge) {
        return Clamp16(D + ((static_cast<long long>(Li) * S) >> 15));
    } else if constexpr (Mode == kBlendBurn) {
        const double v = 65535.0 * (d / 65535.0 - (1.0 - s / 65535.0) * (1.0 - Lr));
        return v > 0 ? static_cast<int>(v) : 0;
    } else if constexpr (Mode == kBlendOverlay || Mode == kBlendHardLight) {
        return (Mode == kBlendOverlay ? d : s) >= 32768 ? static_cast<int>(2 * (S + D - S * D / 65535) - 65535)
                                                         : static_cast<int>(2 * ((S * D) >> 16));
    } else if constexpr (Mode == kBlendDifference) {
        return d < s ? s - d : d - s;
    } else if constexpr (Mode == kBlendDarken) {
        return Min(s, d);
    } else if constexpr (Mode == kBlendLighten) {
        return Max(s, d);
    } else if constexpr (Mode == kBlendSoftLight) {
        const double sd = s / 65535.0, dd = d / 65535.0;
        const double lo = Max(dd - (1.0 - Lr) * (1.0 - sd) / 4.0, 0.0);
        const double hi = Min(Lr * sd + dd / 2.0, 1.0);
        const double r = std::trunc(lo * 65535.0) * (1.0 - sd) + std::trunc(hi * 65535.0) * sd;
        return Clamp16(static_cast<long long>(r));
    } else if constexpr (Mode == kBlendExclusion) {
        return Clamp16(S + D - 2 * ((S * D) >> 16));
    } else if constexpr (Mode == kBlendVividLight) {
        if (d == 0) return 0;
        if (d < 32768) {
            const float v = 65535.0f - (65535.0f - static_cast<float>(s)) * (32768.0f / static_cast<float>(d));
            return static_cast<int>(Clamp(v, 0.0f, 65535.0f));
        }
        if (d == 65535) return 65535;
        const float v = static_cast<float>(s) * 65536.0f / static_cast<float>(131071 - 2 * d);
        return static_cast<int>(Clamp(v, 0.0f, 65535.0f));
    } else if constexpr (Mode == kBlendPinLight) {
        if (d < 2 * s - 65535) return 2 * s - 65535;
        if (d > 2 * s) return 2 * s;
        return d;
    } else if constexpr (Mode == kBlendLinearLight) {
        return s <= 32768 ? Max(d + 2 * s - 65535, 0) : Clamp16(D + 2 * S - 65536);
    } else if constexpr (Mode == kBlendHardMix) {
        return s >= 65535 - d ? 65535 : 0;
    } else if constexpr (Mode == kBlendSubtract) {
        return Max(d - s, 0);
    } else if constexpr (Mode == kBlendDivide) {
        if (d > 0 && d < s)
            return static_cast<int>(Min(static_cast<float>(d) * 65791.0f / static_cast<float>(s + 255), 65535.0f));
        return 65535;
    } else if constexpr (Mode == kBlendLinearBurn) {
        return Max(d + s - 65535, 0);
    } else if constexpr (Mode == kBlendLinearDodge) {
        return Min(d + s, 65535);
    } else {
        return s;
    }
}

template <class T>
inline void Luminosity16(const T* d, const T* s, int* out) {
    const double dy = (0.3 * s[0] + 0.59 * s[1] + 0.11 * s[2]) - (0.3 * d[0] + 0.59 * d[1] + 0.11 * d[2]);
    for (int c = 0; c < 3; ++c) out[c] = Clamp16(static_cast<long long>(d[c]) + static_cast<long long>(dy));
}

// A mode on the first N channels of a 16-bit colour pixel (red, green, blue
// and, for N = 4, alpha).
template <int Mode, int N>
inline void ColourMode16(int (&d)[4], const int (&s)[4], int w) {
    static_assert(Mode != kBlendDissolve, "Dissolve draws random numbers pixel by pixel");
    int r[4] = {d[0], d[1], d[2], d[3]};
    if constexpr (Mode == kBlendNormal) {
        for (int i = 0; i < N; ++i) r[i] = s[i];
    } else if constexpr (Mode == kBlendDarkerColor || Mode == kBlendLighterColor) {
        const int ys = Luma(s[0], s[1], s[2]), yd = Luma(d[0], d[1], d[2]);
        const bool take = Mode == kBlendDarkerColor ? ys < yd : yd < ys;
        if (take)
            for (int i = 0; i < N; ++i) r[i] = s[i];
    } else if constexpr (IsHslMode(Mode)) {
        HslMode(Mode, d, s, 0, 1, 2, r, true);
    } else if constexpr (Mode == kBlendLuminosity) {
        Luminosity16(d, s, r);
    } else {
        const int sum = d[0] + d[1] + d[2];
        const int Li = sum / 3;
        const double Lr = sum / 196605.0;
        for (int i = 0; i < N; ++i) r[i] = Formula16<Mode>(d[i], s[i], Li, Lr);
    }
    for (int i = 0; i < N; ++i)
        d[i] = w >= kM16 ? Clamp16(r[i]) : Clamp16(d[i] + ((static_cast<long long>(w) * (r[i] - d[i])) >> 16));
}

template <int Mode>
inline int GreyMode16(int d, int s, int w) {
    static_assert(Mode != kBlendDissolve, "Dissolve draws random numbers pixel by pixel");
    int r;
    if constexpr (Mode == kBlendNormal || Mode == kBlendLuminosity) r = s;
    else if constexpr (IsHslMode(Mode)) r = d;
    else if constexpr (Mode == kBlendDarkerColor) r = Min(s, d);
    else if constexpr (Mode == kBlendLighterColor) r = Max(s, d);
    else r = Formula16<Mode>(d, s, d, d / 65535.0);
    return w >= kM16 ? Clamp16(r) : Clamp16(d + ((static_cast<long long>(w) * (r - d)) >> 16));
}

// ---- what a row does to each pixel ---------------------------------------------------
// Functors over lanes: op(d, s, w, level) blends s into d with weight w.

template <int Mode, int N>
struct ColourOp8 {
    template <class I>
    TOLVEX_LANE void operator()(I (&d)[4], const I (&s)[4], I w, const int* level) const {
        ColourMode8<Mode, N>(d, s, w, level);
    }
};

template <int Channels, int AlphaMode>
struct NormalOp8 {
    template <class I>
    TOLVEX_LANE void operator()(I (&d)[4], const I (&s)[4], I w, const int*) const {
        NormalPlain<kM8, Channels, AlphaMode>(d, s, w);
    }
};

struct NormalOverOp8 {
    template <class I>
    TOLVEX_LANE void operator()(I (&d)[4], const I (&s)[4], I w, const int*) const {
        NormalOver<kM8>(d, s, w);
    }
};

struct NormalOverFullOp8 {
    template <class I>
    TOLVEX_LANE void operator()(I (&d)[4], const I (&s)[4], I, const int*) const {
        NormalOverFull8(d, s);
    }
};

template <int Mode>
struct OverOp8 {
    struct Colours {
        const int* level;
        template <class I>
        TOLVEX_LANE void operator()(I (&t)[4], const I (&p)[4], I w) const {
            ColourMode8<Mode, 3>(t, p, w, level);
        }
    };
    template <class I>
    TOLVEX_LANE void operator()(I (&d)[4], const I (&s)[4], I w, const int* level) const {
        ModeOver<kM8>(d, s, w, Colours{level});
    }
};

template <int Mode>
struct GreyOp8 {
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int* level) const {
        d[0] = GreyMode8<Mode>(d[0], s[0], w, level);
    }
};

// Normal through the source's own mask (the weight): rounded to nearest.
struct GreyMaskedOp8 {
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int*) const {
        d[0] = d[0] + static_cast<int>(
                          std::lround(static_cast<float>(s[0] - d[0]) * static_cast<float>(w) * (1.0f / 255.0f)));
    }
};

template <int Mode>
struct GreyOp16 {
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int*) const {
        d[0] = GreyMode16<Mode>(d[0], s[0], w);
    }
};

struct GreyMaskedOp16 {
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int*) const {
        d[0] = static_cast<std::uint16_t>(d[0] + (((s[0] - d[0]) * static_cast<long long>(w)) >> 16));
    }
};

template <int Mode, int N>
struct ColourOp16 {
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int*) const {
        ColourMode16<Mode, N>(d, s, w);
    }
};

template <int AlphaMode>
struct NormalOp16 {
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int*) const {
        if constexpr (AlphaMode == 1) NormalOver<kM16>(d, s, w);
        else NormalPlain<kM16, 4, AlphaMode>(d, s, w);
    }
};

template <int Mode>
struct OverOp16 {
    struct Colours {
        TOLVEX_LANE void operator()(int (&t)[4], const int (&p)[4], int w) const { ColourMode16<Mode, 3>(t, p, w); }
    };
    TOLVEX_LANE void operator()(int (&d)[4], const int (&s)[4], int w, const int*) const {
        ModeOver<kM16>(d, s, w, Colours{});
    }
};

// ---- loading and storing one pixel ----------------------------------------------------

template <int N, class T>
inline void LoadPixel(int (&v)[4], const T* p, int fourth = 0) {
    for (int i = 0; i < 4; ++i) v[i] = i < N ? p[i] : fourth;
}
template <int N, class T>
inline void StorePixel(T* p, const int (&v)[4]) {
    for (int i = 0; i < N; ++i) p[i] = static_cast<T>(v[i]);
}

}  // namespace TOLVEX_BLEND_ISA
}  // namespace blend_lanes
