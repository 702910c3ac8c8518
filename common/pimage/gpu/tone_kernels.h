// White balance, split tone and low light: the constant blocks their effects
// hand the kernels, and the colour rules the kernels apply, shared with the
// processor forms of the adjustment layers so that both give the same
// colours. Colours are straight RGB in 0..1.
#pragma once

#include "common/pimage/gpu/effect_kernels.h"
#include "common/pimage/gpu/hsl.h"
#include "common/pimage/gpu/row_kernel.h"

#include <cmath>

namespace pgpu {

// The red, green and blue gains of the light to take out.
struct WhiteBalanceConstants {
    float red, green, blue;
};

// Hues in turns, saturations 0..1, the balance as its -100..100 setting.
struct SplitToneConstants {
    float highlightsHue, highlightsSaturation, shadowsHue, shadowsSaturation, balance;
};

// The scotopic white (CIE XYZ, D50 white at Y = 1) and two constants the
// effect sets (0.5 and 0.01).
struct LowLightConstants {
    float whiteX, whiteY, whiteZ, half, small;
};

static_assert(kFloatBlock<WhiteBalanceConstants, 3>);
static_assert(kFloatBlock<SplitToneConstants, 5>);
static_assert(kFloatBlock<LowLightConstants, 5> && offsetof(LowLightConstants, half) == 12);

// Each channel divided by its gain, weighted toward none in the highlights:
// with Y the luminance (weights 306, 601, 117 of 1024, to the nearest 8-bit
// level as the white-balance filter takes it), c + (c / g - c) (1 - Y^8).
inline void WhiteBalanceColour(float* c, const WhiteBalanceConstants& k) {
    const float y =
        std::floor(Clamp01(c[0] * (306.0f / 1024) + c[1] * (601.0f / 1024) + c[2] * (117.0f / 1024)) * 255.0f + 0.5f) *
        (1.0f / 255);
    const float y2 = y * y, y4 = y2 * y2;
    const float w = 1.0f - y4 * y4;
    const float g[3] = {k.red, k.green, k.blue};
    for (int i = 0; i < 3; ++i)
        if (g[i] > 0) c[i] = c[i] + (c[i] / g[i] - c[i]) * w;
}

// The split-tone colours of one set of constants.
struct SplitTone {
    float shadow[3], highlight[3];
    float shadowAmount, highlightAmount, pivot;

    explicit SplitTone(const SplitToneConstants& k) {
        HueColour(k.shadowsHue, shadow);
        HueColour(k.highlightsHue, highlight);
        shadowAmount = Clamp01(k.shadowsSaturation);
        highlightAmount = Clamp01(k.highlightsSaturation);
        pivot = Clamp01(0.5f - k.balance / 200.0f);
    }
    // Shadows pushed toward the shadow hue and highlights toward the
    // highlight hue, each by its amount, on either side of the pivot
    // luminance (the balance moves it: positive makes more of the image
    // highlight).
    void Apply(float* c) const {
        const float lum = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
        const float ws = pivot > 0 ? Clamp01(1 - lum / pivot) : 0.0f;
        const float wh = pivot < 1 ? Clamp01((lum - pivot) / (1 - pivot)) : 0.0f;
        for (int i = 0; i < 3; ++i)
            c[i] += (shadow[i] - 0.5f) * shadowAmount * ws + (highlight[i] - 0.5f) * highlightAmount * wh;
    }

private:
    static void HueColour(float h, float* out) {
        h = std::isfinite(h) ? h - std::floor(h) : 0.0f;
        out[0] = HueToChannel(0.0f, 1.0f, h + 1.0f / 3);
        out[1] = HueToChannel(0.0f, 1.0f, h);
        out[2] = HueToChannel(0.0f, 1.0f, h - 1.0f / 3);
    }
};

// Low light: the rod response of Thompson, Shirley and Ferwerda (2002),
// V = Y (1.33 (1 + (Y + Z) / X) - 1.68) of the linear colour, normalised so
// that white gives 1, times the scotopic white, back to sRGB. The tone curve
// is applied after, by the caller.
struct LowLight {
    float white[3];
    float whiteRods;

    explicit LowLight(const LowLightConstants& k) : white{k.whiteX, k.whiteY, k.whiteZ} {
        whiteRods = Rods(1, 1, 1);
    }
    static float Rods(float r, float g, float b) {
        const float x = 0.4124f * r + 0.3576f * g + 0.1805f * b, y = 0.2126f * r + 0.7152f * g + 0.0722f * b,
                    z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
        if (!(x > 0)) return 0.0f;
        const float v = y * (1.33f * (1 + (y + z) / x) - 1.68f);
        return v > 0 ? v : 0.0f;
    }
    static float ToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
    static float FromLinear(float v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
    }
    // c: straight sRGB in, sRGB out (before the curve).
    void Apply(float* c) const {
        const float v = Rods(ToLinear(c[0]), ToLinear(c[1]), ToLinear(c[2])) / whiteRods;
        const float x = v * white[0], y = v * white[1], z = v * white[2];
        c[0] = FromLinear(3.2406f * x - 1.5372f * y - 0.4986f * z);
        c[1] = FromLinear(-0.9689f * x + 1.8758f * y + 0.0415f * z);
        c[2] = FromLinear(0.0557f * x - 0.2040f * y + 1.0570f * z);
    }
};

// Registers the three row kernels ("WhiteBalance", "SplitTone", "LowLight").
void RegisterToneKernels();

}  // namespace pgpu
