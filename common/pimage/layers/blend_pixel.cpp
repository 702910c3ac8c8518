#include "common/pimage/layers/blend_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/par/crt_rand.h"

namespace {

constexpr int kM8 = 255;
constexpr int kM16 = 65535;

// Results can reach the channel maximum + 1 (Exclusion, LinearLight); they
// are kept at the maximum.
inline int Clamp(long long v, int max) { return static_cast<int>(std::clamp<long long>(v, 0, max)); }

// One 8-bit channel of the per-channel modes. L is the integer mean of the
// destination pixel's colour channels (the value itself for grey).
int Formula8(int mode, int d, int s, int L, const int* level) {
    switch (mode) {
        case kBlendScreen: return s + d - s * d / 255;
        case kBlendMultiply: return (s * d) >> 8;
        case kBlendDodge: return std::min(d + s * L / 128, 255);
        case kBlendBurn: return std::max(d - (255 - s) * (255 - L) / 256, 0);
        case kBlendOverlay:
            return d >= 128 ? 2 * (s + d - s * d / 255) - 255 : 2 * (s * d / 256);
        case kBlendHardLight:
            return s >= 128 ? 2 * (s + d - s * d / 255) - 255 : 2 * (s * d / 256);
        case kBlendDifference: return std::abs(d - s);
        case kBlendDarken: return std::min(s, d);
        case kBlendLighten: return std::max(s, d);
        case kBlendSoftLight: {
            const int lo = std::max(d - (((255 - L) * (255 - s)) >> 10), 0);
            const int hi = std::min((d + ((L * s) >> 7)) >> 1, 255);
            const double t = s / 255.0;
            return static_cast<int>((1.0 - t) * lo + t * hi);
        }
        case kBlendExclusion: return Clamp(s + d - 2 * ((s * d) >> 8), kM8);
        case kBlendVividLight:
            if (d == 0) return 0;
            if (d < 128) return std::max(255 + ((s - 255) * 256) / (2 * d), 0);
            if (d == 255) return 255;
            return std::min(s * 256 / (511 - 2 * d), 255);
        case kBlendPinLight:
            if (d < 2 * s - 255) return 2 * s - 255;
            if (d > 2 * s) return 2 * s;
            return d;
        case kBlendLinearLight:
            return s <= 128 ? std::max(d + 2 * s - 255, 0) : Clamp(d + 2 * s - 256, kM8);
        case kBlendHardMix: return s >= 255 - d ? 255 : 0;
        case kBlendSubtract: return std::max(d - s, 0);
        case kBlendDivide: return (d > 0 && d < s) ? d * 256 / (s + 1) : 255;
        case kBlendLinearBurn: return std::max(d + s - 255, 0);
        case kBlendLinearDodge: return std::min(d + s, 255);
        case kBlendScreenOverlay: {
            if (!level) return s;
            const int c = s + d - s * d / 255;
            const int v = d >= 128 ? 2 * c - 255 : 2 * (s * d / 256);
            const int e = *level;
            return Clamp(e >= 255 ? c : v + ((e * (c - v)) >> 8), kM8);
        }
        default: return s;
    }
}

// One 16-bit channel. Li is the integer mean, Lr the real mean (0..1).
int Formula16(int mode, int d, int s, int Li, double Lr) {
    const long long D = d, S = s;
    switch (mode) {
        case kBlendScreen: return static_cast<int>(S + D - S * D / 65535);
        case kBlendMultiply: return static_cast<int>((S * D) >> 16);
        case kBlendDodge: return Clamp(D + ((static_cast<long long>(Li) * S) >> 15), kM16);
        case kBlendBurn: {
            const double v = 65535.0 * (d / 65535.0 - (1.0 - s / 65535.0) * (1.0 - Lr));
            return v > 0 ? static_cast<int>(v) : 0;
        }
        case kBlendOverlay:
            return d >= 32768 ? static_cast<int>(2 * (S + D - S * D / 65535) - 65535)
                              : static_cast<int>(2 * ((S * D) >> 16));
        case kBlendHardLight:
            return s >= 32768 ? static_cast<int>(2 * (S + D - S * D / 65535) - 65535)
                              : static_cast<int>(2 * ((S * D) >> 16));
        case kBlendDifference: return std::abs(d - s);
        case kBlendDarken: return std::min(s, d);
        case kBlendLighten: return std::max(s, d);
        case kBlendSoftLight: {
            const double sd = s / 65535.0, dd = d / 65535.0;
            const double lo = std::max(dd - (1.0 - Lr) * (1.0 - sd) / 4.0, 0.0);
            const double hi = std::min(Lr * sd + dd / 2.0, 1.0);
            const double r = std::trunc(lo * 65535.0) * (1.0 - sd) + std::trunc(hi * 65535.0) * sd;
            return Clamp(static_cast<long long>(r), kM16);
        }
        case kBlendExclusion: return Clamp(S + D - 2 * ((S * D) >> 16), kM16);
        case kBlendVividLight: {
            if (d == 0) return 0;
            if (d < 32768) {
                const float v = 65535.0f - (65535.0f - static_cast<float>(s)) * (32768.0f / static_cast<float>(d));
                return static_cast<int>(std::clamp(v, 0.0f, 65535.0f));
            }
            if (d == 65535) return 65535;
            const float v = static_cast<float>(s) * 65536.0f / static_cast<float>(131071 - 2 * d);
            return static_cast<int>(std::clamp(v, 0.0f, 65535.0f));
        }
        case kBlendPinLight:
            if (d < 2 * s - 65535) return 2 * s - 65535;
            if (d > 2 * s) return 2 * s;
            return d;
        case kBlendLinearLight:
            return s <= 32768 ? std::max(d + 2 * s - 65535, 0) : Clamp(D + 2 * S - 65536, kM16);
        case kBlendHardMix: return s >= 65535 - d ? 65535 : 0;
        case kBlendSubtract: return std::max(d - s, 0);
        case kBlendDivide:
            if (d > 0 && d < s)
                return static_cast<int>(std::min(static_cast<float>(d) * 65791.0f / static_cast<float>(s + 255), 65535.0f));
            return 65535;
        case kBlendLinearBurn: return std::max(d + s - 65535, 0);
        case kBlendLinearDodge: return std::min(d + s, 65535);
        default: return s;
    }
}

inline int Luma(int r, int g, int b) { return (306 * r + 601 * g + 117 * b + 512) >> 10; }

// Whether a mode has a formula for a pixel kind; others blend as Normal.
enum Kind { kC8, kG8, kC16, kG16 };
int Effective(int mode, Kind kind) {
    if (mode < 0 || mode > 27) return kBlendNormal;
    if (mode == kBlendLinearBurn && kind == kG8) return kBlendNormal;
    if (mode == kBlendLinearDodge && kind == kG16) return kBlendNormal;
    if (mode == kBlendScreenOverlay && (kind == kC16 || kind == kG16)) return kBlendNormal;
    return mode;
}

template <class T>
void HslMode(int mode, const T* d, const T* s, int ri, int gi, int bi, int* out, bool wide) {
    float dh, ds, dl, sh, ss, sl;
    auto toHsl = wide ? RgbToHsl16 : RgbToHsl;
    auto toRgb = wide ? HslToRgb16 : HslToRgb;
    toHsl(d[ri], d[gi], d[bi], &dh, &ds, &dl);
    toHsl(s[ri], s[gi], s[bi], &sh, &ss, &sl);
    float h = dh, sat = ds;
    if (mode == kBlendHue) h = sh;
    else if (mode == kBlendSaturation) sat = ss;
    else { h = sh; sat = ss; }
    toRgb(h, sat, dl, &out[ri], &out[gi], &out[bi]);
}

template <class T>
void Luminosity(const T* d, const T* s, int ri, int gi, int bi, int* out, bool wide) {
    const double dy = (0.3 * s[ri] + 0.59 * s[gi] + 0.11 * s[bi]) - (0.3 * d[ri] + 0.59 * d[gi] + 0.11 * d[bi]);
    for (int c : {ri, gi, bi}) {
        if (wide) out[c] = Clamp(static_cast<long long>(d[c]) + static_cast<long long>(dy), kM16);
        else out[c] = static_cast<int>(std::clamp(d[c] + dy, 0.0, 255.0));
    }
}

template <class T>
inline void Weigh(T* d, const int* r, int n, int weight, int max, int shift) {
    if (weight >= max) {
        for (int i = 0; i < n; ++i) d[i] = static_cast<T>(Clamp(r[i], max));
    } else {
        for (int i = 0; i < n; ++i)
            d[i] = static_cast<T>(Clamp(d[i] + ((static_cast<long long>(weight) * (r[i] - d[i])) >> shift), max));
    }
}

}  // namespace

void BlendModeColor8(std::uint8_t* d, const std::uint8_t* s, int weight, int mode, int channels,
                     const int* level) {
    mode = Effective(mode, kC8);
    const int n = channels == 4 ? 4 : 3;
    int r[4] = {d[0], d[1], d[2], n == 4 ? d[3] : 0};
    switch (mode) {
        case kBlendDissolve: {
            const int threshold = weight * 100 / 255 - 1;
            if (crt::rand() % 100 <= threshold)
                for (int i = 0; i < n; ++i) d[i] = s[i];
            return;
        }
        case kBlendNormal:
            for (int i = 0; i < n; ++i) r[i] = s[i];
            break;
        case kBlendDarkerColor:
        case kBlendLighterColor: {
            const int ys = Luma(s[2], s[1], s[0]), yd = Luma(d[2], d[1], d[0]);
            const bool takeSource = mode == kBlendDarkerColor ? ys < yd : yd < ys;
            if (takeSource)
                for (int i = 0; i < n; ++i) r[i] = s[i];
            break;
        }
        case kBlendHue:
        case kBlendSaturation:
        case kBlendColor: HslMode(mode, d, s, 2, 1, 0, r, false); break;  // alpha kept
        case kBlendLuminosity: Luminosity(d, s, 2, 1, 0, r, false); break;
        default: {
            const int L = (d[0] + d[1] + d[2]) / 3;
            for (int i = 0; i < n; ++i) r[i] = Formula8(mode, d[i], s[i], L, level);
        }
    }
    Weigh(d, r, n, weight, kM8, 8);
}

void BlendModeColor16(std::uint16_t* d, const std::uint16_t* s, int weight, int mode, int channels) {
    mode = Effective(mode, kC16);
    const int n = channels == 4 ? 4 : 3;
    int r[4] = {d[0], d[1], d[2], n == 4 ? d[3] : 0};
    switch (mode) {
        case kBlendDissolve: {
            const int threshold = static_cast<int>(static_cast<long long>(weight) * 100 / 65535) - 1;
            if (crt::rand() % 100 <= threshold)
                for (int i = 0; i < n; ++i) d[i] = s[i];
            return;
        }
        case kBlendNormal:
            for (int i = 0; i < n; ++i) r[i] = s[i];
            break;
        case kBlendDarkerColor:
        case kBlendLighterColor: {
            const int ys = Luma(s[0], s[1], s[2]), yd = Luma(d[0], d[1], d[2]);
            const bool takeSource = mode == kBlendDarkerColor ? ys < yd : yd < ys;
            if (takeSource)
                for (int i = 0; i < n; ++i) r[i] = s[i];
            break;
        }
        case kBlendHue:
        case kBlendSaturation:
        case kBlendColor: HslMode(mode, d, s, 0, 1, 2, r, true); break;
        case kBlendLuminosity: Luminosity(d, s, 0, 1, 2, r, true); break;
        default: {
            const int sum = d[0] + d[1] + d[2];
            const int Li = sum / 3;
            const double Lr = sum / 196605.0;
            for (int i = 0; i < n; ++i) r[i] = Formula16(mode, d[i], s[i], Li, Lr);
        }
    }
    Weigh(d, r, n, weight, kM16, 16);
}

void BlendModeGray8(std::uint8_t* d, std::uint8_t s, int weight, int mode, const int* level) {
    mode = Effective(mode, kG8);
    int r;
    switch (mode) {
        case kBlendDissolve:
            if (crt::rand() % 100 <= weight * 100 / 255 - 1) *d = s;
            return;
        case kBlendNormal: case kBlendLuminosity: r = s; break;
        case kBlendHue: case kBlendSaturation: case kBlendColor: r = *d; break;
        case kBlendDarkerColor: r = std::min<int>(s, *d); break;
        case kBlendLighterColor: r = std::max<int>(s, *d); break;
        default: r = Formula8(mode, *d, s, *d, level);
    }
    Weigh(d, &r, 1, weight, kM8, 8);
}

void BlendModeGray16(std::uint16_t* d, std::uint16_t s, int weight, int mode) {
    mode = Effective(mode, kG16);
    int r;
    switch (mode) {
        case kBlendDissolve:
            if (crt::rand() % 100 <= static_cast<int>(static_cast<long long>(weight) * 100 / 65535) - 1) *d = s;
            return;
        case kBlendNormal: case kBlendLuminosity: r = s; break;
        case kBlendHue: case kBlendSaturation: case kBlendColor: r = *d; break;
        case kBlendDarkerColor: r = std::min<int>(s, *d); break;
        case kBlendLighterColor: r = std::max<int>(s, *d); break;
        default: r = Formula16(mode, *d, s, *d, *d / 65535.0);
    }
    Weigh(d, &r, 1, weight, kM16, 16);
}

namespace {

// Normal blend with the alpha treatments, for both channel widths.
template <class T, int M, int Shift>
void BlendNormalT(T* d, const T* s, int w, int channels, int alphaMode) {
    auto lerp = [w](int dv, int sv) {
        return static_cast<T>(dv + ((static_cast<long long>(w) * (sv - dv)) >> Shift));
    };
    if (channels == 4 && alphaMode == 1) {
        const int sA = s[3], dA = d[3];
        if (sA == M && dA == M) {
            for (int i = 0; i < 3; ++i) d[i] = w >= M ? s[i] : lerp(d[i], s[i]);
            return;
        }
        const float m2 = static_cast<float>(M) * static_cast<float>(M);
        const float sa = sA / static_cast<float>(M), da = dA / static_cast<float>(M);
        const float A = da * (1.0f - sa) + sa;
        float C[3];
        for (int i = 0; i < 3; ++i)
            C[i] = static_cast<float>(s[i]) * sA / m2 + static_cast<float>(d[i]) * dA * (1.0f - sa) / m2;
        int a;
        if (w >= M) {
            a = static_cast<int>(std::min(A * M, static_cast<float>(M)));
            for (int i = 0; i < 3; ++i)
                d[i] = a > 0 ? static_cast<T>(std::min(C[i] * m2 / a, static_cast<float>(M)) + 0.5f) : 0;
        } else {
            const float t = static_cast<float>(w) / M;
            a = static_cast<int>(std::min((std::min(A, 1.0f) * t + (1.0f - t) * da) * M, static_cast<float>(M)));
            for (int i = 0; i < 3; ++i) {
                const float c = std::min(C[i], 1.0f) * t + static_cast<float>(d[i]) * dA * (1.0f - t) / m2;
                d[i] = a > 0 ? static_cast<T>(std::min(c * m2 / a, static_cast<float>(M)) + 0.5f) : 0;
            }
        }
        d[3] = static_cast<T>(a);
        return;
    }
    if (w >= M) {
        if (channels == 4 && alphaMode == 0) {
            for (int i = 0; i < 3; ++i) d[i] = s[i];
        } else if (channels == 4 && alphaMode == 3) {
            d[3] = s[3];
        } else {
            for (int i = 0; i < channels; ++i) d[i] = s[i];
        }
        return;
    }
    if (channels == 1) {
        d[0] = lerp(d[0], s[0]);
    } else if (channels == 3 || alphaMode == 0) {
        for (int i = 0; i < 3; ++i) d[i] = lerp(d[i], s[i]);
    } else if (alphaMode == 2) {
        for (int i = 0; i < 3; ++i) d[i] = lerp(d[i], s[i]);
        if (M == kM16) d[3] = static_cast<T>(d[3] - ((static_cast<long long>(w) * (d[3] - s[3]) + 65535) >> 16));
        else d[3] = lerp(d[3], s[3]);
    } else if (alphaMode == 3) {
        d[3] = lerp(d[3], s[3]);
    }
}

// Mode blend composited with both alphas (treatment 1). The mode combines
// the destination with the source's own (straight) colour; the source's
// alpha then decides, once, how much of that result shows over the
// destination, and where the destination is itself translucent the source
// colour shows through in proportion. Colours stay straight: a result over a
// translucent destination is divided by the combined coverage.
template <class T, int M>
void BlendModeOver(T* d, const T* s, int w, int mode, const int* level) {
    const int sA = s[3], dA = d[3];
    const double m = static_cast<double>(sA) / M;
    T P[4], Tc[4];
    for (int i = 0; i < 3; ++i) P[i] = s[i];
    const int pA = std::min(sA + static_cast<int>(dA * (1.0 - m)), M);
    P[3] = static_cast<T>(pA);
    for (int i = 0; i < 3; ++i) Tc[i] = d[i];
    Tc[3] = d[3];
    if constexpr (M == kM8) BlendModeColor8(Tc, P, w, mode, 3, level);
    else BlendModeColor16(Tc, P, w, mode, 3);
    const double B = static_cast<double>(w) / M, D = static_cast<double>(dA) / M;
    const double E = (1.0 - D) * m, mp = D * m, op = (1.0 - m) * D;
    const double cover = E + mp + op;  // 1 when either pixel is opaque
    for (int i = 0; i < 3; ++i) {
        double v;
        if (sA == M && dA == M) v = Tc[i];
        else if (sA == M) v = Tc[i] * mp + P[i] * E;
        else if (dA == M) v = Tc[i] * mp + d[i] * op;
        else v = cover > 0 ? (P[i] * E + d[i] * op + Tc[i] * mp) / cover : 0.0;
        d[i] = static_cast<T>(std::min(static_cast<int>(v + (sA == M || dA == M ? 0.0 : 0.5)), M));
    }
    const double a = dA == M ? pA * B + (1.0 - B) * M : (1.0 - B) * dA + pA * B;
    d[3] = static_cast<T>(std::min(static_cast<int>(a), M));
}

}  // namespace

void BlendNormal8(std::uint8_t* d, const std::uint8_t* s, int weight, int channels, int alphaMode) {
    BlendNormalT<std::uint8_t, kM8, 8>(d, s, weight, channels, alphaMode);
}
void BlendNormal16(std::uint16_t* d, const std::uint16_t* s, int weight, int channels, int alphaMode) {
    BlendNormalT<std::uint16_t, kM16, 16>(d, s, weight, channels, alphaMode);
}

void BlendMode8(std::uint8_t* d, const std::uint8_t* s, int weight, int mode, int channels, int alphaMode,
                const int* level) {
    if (channels == 1) return BlendModeGray8(d, *s, weight, mode, level);
    if (channels == 4 && alphaMode == 1) return BlendModeOver<std::uint8_t, kM8>(d, s, weight, mode, level);
    BlendModeColor8(d, s, weight, mode, (channels == 4 && alphaMode == 2) ? 4 : 3, level);
}

void BlendMode16(std::uint16_t* d, const std::uint16_t* s, int weight, int mode, int channels, int alphaMode) {
    if (channels == 1) return BlendModeGray16(d, *s, weight, mode);
    if (channels == 4 && alphaMode == 1) return BlendModeOver<std::uint16_t, kM16>(d, s, weight, mode, nullptr);
    BlendModeColor16(d, s, weight, mode, (channels == 4 && alphaMode == 2) ? 4 : 3);
}
