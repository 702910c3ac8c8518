// The kernels of the program's single-shader effects. Each reads its
// constant block as the struct declared in effect_kernels.h. Colour
// arithmetic is done on straight (un-premultiplied) colour and premultiplied
// back.
#include "common/pimage/gpu/effect_kernels.h"

#include "common/pimage/gpu/hsl.h"
#include "common/pimage/gpu/d2d_advanced_color.h"
#include "common/pimage/gpu/d2d_clarity.h"
#include "common/pimage/gpu/d2d_dehaze.h"
#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/d2d_local_tone_map.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/gpu/liquify_kernels.h"
#include "common/pimage/gpu/tone_kernels.h"
#include "platform/gfx/fx/kernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <emmintrin.h>

namespace pgpu {

namespace {

using gfx::RectL;
using gfx::Tile;

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Luma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// Runs f(straight rgba of each input, out rgba straight, x, y) over the output.
template <class F>
void PerPixel(const gfx::KernelArgs& a, F&& f) {
    Tile& o = *a.out;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            float in[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
            for (uint32_t i = 0; i < std::min<uint32_t>(a.inputCount, 2); ++i) {
                const float* p = a.inputs[i]->At(x, y);
                if (!p) continue;
                std::copy(p, p + 4, in[i]);
                if (in[i][3] > 0)
                    for (int c = 0; c < 3; ++c) in[i][c] = Clamp01(in[i][c] / in[i][3]);
            }
            float r[4] = {in[0][0], in[0][1], in[0][2], in[0][3]};
            f(in[0], in[1], r, x, y);
            r[3] = Clamp01(r[3]);
            for (int c = 0; c < 3; ++c) d[c] = Clamp01(r[c]) * r[3];
            d[3] = r[3];
        }
    }
}

// Hue turned by hue x 180 degrees, saturation scaled by 1 + sat, lightness
// moved towards white (positive) or black (negative) by `light`.
void ShiftHsl(float* c, float hue, float sat, float light) {
    float h, s, l;
    RgbToHsl(c[0], c[1], c[2], h, s, l);
    h = h + hue * 0.5f;
    h -= std::floor(h);
    s = Clamp01(s * (1 + sat));
    l = light >= 0 ? l + (1 - l) * light : l + l * light;
    HslToRgb(h, s, Clamp01(l), c[0], c[1], c[2]);
}

// Exposure in stops (x 2^exposure), then contrast about mid-grey.
void Exposure(const gfx::KernelArgs& a, const ExposureConstants& k) {
    const float gain = std::exp2(k.exposure);
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        for (int c = 0; c < 3; ++c) r[c] = (s[c] * gain - 0.5f) * (1 + k.contrast) + 0.5f;
    });
}

// The colour laid over the source with its alpha; the source's alpha stays.
void AddSolidColor(const gfx::KernelArgs& a, const AddSolidColorConstants& k) {
    const float col[3] = {k.red, k.green, k.blue};
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        for (int c = 0; c < 3; ++c) r[c] = s[c] + (col[c] - s[c]) * k.alpha;
    });
}

// Weighted grey plus brightness, mixed over the colour by opacity; a negative
// opacity (the initial -1) means the grey alone.
void BlackAndWhite(const gfx::KernelArgs& a, const BlackAndWhiteConstants& k) {
    const float mix = k.opacity < 0 ? 1.0f : k.opacity;
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        const float g = Clamp01(s[0] * k.red + s[1] * k.green + s[2] * k.blue + k.brightness);
        for (int c = 0; c < 3; ++c) r[c] = s[c] + (g - s[c]) * mix;
    });
}

void Threshold(const gfx::KernelArgs& a, const ThresholdConstants& k) {
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        const float v = Luma(s) >= k.threshold ? 1.0f : 0.0f;
        r[0] = r[1] = r[2] = v;
    });
}

void Rgb(const gfx::KernelArgs& a, const RgbConstants& k) {
    const float d[3] = {k.red, k.green, k.blue};
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        for (int c = 0; c < 3; ++c) r[c] = s[c] + d[c];
    });
}

float Level(float v, const LevelsChannel& l) {
    const float span = l.white - l.black;
    v = span > 0 ? Clamp01((v - l.black) / span) : (v >= l.black ? 1.0f : 0.0f);
    const float g = l.gamma > 0 ? l.gamma : 1.0f;
    return std::pow(v, 1.0f / g);
}
// Levels of the composite first, then of each channel.
void Levels(const gfx::KernelArgs& a, const LevelsConstants& k) {
    const LevelsChannel* ch[3] = {&k.red, &k.green, &k.blue};
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        for (int c = 0; c < 3; ++c) r[c] = Level(Level(s[c], k.rgb), *ch[c]);
    });
}

// The radius blends an ellipse that follows the input (shape 1) and a circle
// over its longer side (shape 0), scaled so that the ellipse reaches 1 at the
// corners; the fall-off (a smoothstep) starts `distance` short of the corner
// radius. Positive strength darkens, negative lightens. The effect's setters
// hand the distance over multiplied by 0.7 and the shape with 0.5 added; the
// processor rule of the vignette adjustment layer uses the same weights on
// the plain values.
void Vignette(const gfx::KernelArgs& a, const VignetteConstants& k) {
    const RectL b = a.inputBounds ? a.inputBounds[0] : a.out->rect;
    const float strength = std::clamp(k.strength, -1.0f, 1.0f);
    const float distance = std::min(k.distance / 0.7f, 1.0f), shape = std::clamp(k.shape - 0.5f, 0.0f, 1.0f);
    if (distance <= 0 || b.Width() <= 0 || b.Height() <= 0) {
        PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) { std::copy(s, s + 3, r); });
        return;
    }
    const float cx = b.Width() * 0.5f, cy = b.Height() * 0.5f, m = std::max(cx, cy);
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t x, int32_t y) {
        const float px = x + 0.5f - b.left - cx, py = y + 0.5f - b.top - cy;
        const float ex = px / cx, ey = py / cy, ox = px / m, oy = py / m;
        const float rad = std::sqrt((shape * (ex * ex + ey * ey) + (1 - shape) * (ox * ox + oy * oy)) * 0.5f);
        float f = Clamp01((rad - (1 - distance)) / distance);
        f = f * f * (3 - 2 * f);
        const float t = strength * f;
        for (int c = 0; c < 3; ++c) r[c] = t >= 0 ? s[c] * (1 - t) : s[c] + (1 - s[c]) * (-t);
    });
}

// source + (source - blurred) x amount where the difference's luma reaches
// the threshold; amount = 2 x strength x (1 + detail / 100).
void UnsharpMask(const gfx::KernelArgs& a, const UnsharpMaskConstants& k) {
    const float amount = 2 * k.strength * (1 + k.detail / 100);
    PerPixel(a, [&](const float* s, const float* b, float* r, int32_t, int32_t) {
        const float d[3] = {s[0] - b[0], s[1] - b[1], s[2] - b[2]};
        if (std::fabs(Luma(d)) < k.threshold) return;
        for (int c = 0; c < 3; ++c) r[c] = s[c] + d[c] * amount;
    });
}

// HSL shift, then vibrance: saturation raised most where it is lowest.
void Vibrance(const gfx::KernelArgs& a, const VibranceConstants& k) {
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        std::copy(s, s + 3, r);
        ShiftHsl(r, k.hue, k.saturation, k.lightness);
        float h, sat, l;
        RgbToHsl(r[0], r[1], r[2], h, sat, l);
        sat = Clamp01(sat + k.vibrance * (1 - sat) * sat * (k.vibrance > 0 ? 1.0f : 1.0f / std::max(sat, 1e-3f)));
        HslToRgb(h, sat, l, r[0], r[1], r[2]);
    });
}

// Luma picks the colour between the start (dark) and end (light) colours.
void GradientMap(const gfx::KernelArgs& a, const GradientMapConstants& k) {
    const float s0[3] = {k.red, k.green, k.blue}, s1[3] = {k.redEnd, k.greenEnd, k.blueEnd};
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        const float t = Clamp01(Luma(s));
        for (int c = 0; c < 3; ++c) r[c] = s0[c] + (s1[c] - s0[c]) * t;
    });
}

// Input 1 holds the n slices of an n^3 table as n x n tiles in a grid of
// dimsX columns; red runs along x, green along y, blue picks the slice.
// Trilinear.
void Lut3D(const gfx::KernelArgs& a, const Lut3DConstants& k) {
    const int32_t n = int32_t(k.tileSize), cols = std::max(1, int32_t(k.dimsX));
    if (n < 2 || a.inputCount < 2) {
        PerPixel(a, [](const float*, const float*, float*, int32_t, int32_t) {});
        return;
    }
    // The table's straight colours (and a spare lane), red fastest, read
    // from the tiles once per call (the texels outside the input read as
    // black).
    const Tile& lut = *a.inputs[1];
    const RectL lb = a.inputBounds ? a.inputBounds[1] : lut.rect;
    const size_t nn = size_t(n) * size_t(n);
    std::vector<float> table(nn * size_t(n) * 4, 0.0f);
    for (int32_t bi = 0; bi < n; ++bi)
        for (int32_t gi = 0; gi < n; ++gi)
            for (int32_t ri = 0; ri < n; ++ri) {
                const float* p = lut.At(lb.left + (bi % cols) * n + ri, lb.top + (bi / cols) * n + gi);
                if (!p) continue;
                float* t = &table[(size_t(bi) * nn + size_t(gi) * size_t(n) + size_t(ri)) * 4];
                const float al = p[3] > 0 ? p[3] : 1;
                for (int c = 0; c < 3; ++c) t[c] = p[c] / al;
            }
    const size_t step[3] = {4, size_t(n) * 4, nn * 4};
    const Tile& in = *a.inputs[0];
    Tile& o = *a.out;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        const float* row = in.At(o.rect.left, y);
        const bool whole = row && in.At(o.rect.right - 1, y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            const float* p = whole ? row + size_t(x - o.rect.left) * 4 : in.At(x, y);
            float s[4] = {0, 0, 0, 0};
            if (p) {
                std::copy(p, p + 4, s);
                if (s[3] > 0)
                    for (int c = 0; c < 3; ++c) s[c] = Clamp01(s[c] / s[3]);
            }
            // Trilinear between the eight texels around the colour.
            float f[3];
            size_t base = 0;
            for (int c = 0; c < 3; ++c) {
                const float v = Clamp01(s[c]) * float(n - 1);
                const int32_t i0 = std::min(n - 2, int32_t(v));
                f[c] = v - float(i0);
                base += size_t(i0) * step[c];
            }
            __m128 sum = _mm_setzero_ps();
            for (int corner = 0; corner < 8; ++corner) {
                const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
                const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
                if (w == 0) continue;
                const float* t = &table[base + (dr ? step[0] : 0) + (dg ? step[1] : 0) + (db ? step[2] : 0)];
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(t), _mm_set1_ps(w)));
            }
            float acc[4];
            _mm_storeu_ps(acc, sum);
            const float alpha = Clamp01(s[3]);
            for (int c = 0; c < 3; ++c) d[c] = Clamp01(acc[c]) * alpha;
            d[3] = alpha;
        }
    }
}

// Relief from the alpha slope, lit from azimuth x 180 degrees at elevation x
// 90 degrees: grey 0.5 + weight x (N . L - L.z), alpha kept.
void Emboss(const gfx::KernelArgs& a, const EmbossConstants& k) {
    const double az = k.azimuth * 3.14159265358979323846, el = k.elevation * 3.14159265358979323846 / 2;
    const float lx = float(std::cos(az) * std::cos(el)), ly = float(std::sin(az) * std::cos(el)),
                lz = float(std::sin(el));
    const Tile& in = *a.inputs[0];
    auto alpha = [&](int32_t x, int32_t y) {
        x = std::clamp(x, in.rect.left, in.rect.right - 1);
        y = std::clamp(y, in.rect.top, in.rect.bottom - 1);
        const float* p = in.At(x, y);
        return p ? p[3] : 0.0f;
    };
    PerPixel(a, [&](const float*, const float*, float* r, int32_t x, int32_t y) {
        const float dx = (alpha(x + 1, y) - alpha(x - 1, y)) * 0.5f, dy = (alpha(x, y + 1) - alpha(x, y - 1)) * 0.5f;
        const float len = std::sqrt(dx * dx + dy * dy + 1);
        const float shade = (-dx * lx - dy * ly + lz) / len - lz;
        r[0] = r[1] = r[2] = 0.5f + k.weight * shade;
    });
}

// The base lit by the lighting image (input 1): grey above 0.5 brightens,
// below darkens, scaled by exaggerate.
void BumpMapBlend(const gfx::KernelArgs& a, const BumpMapBlendConstants& k) {
    PerPixel(a, [&](const float* s, const float* l, float* r, int32_t, int32_t) {
        const float f = 1 + (Luma(l) - 0.5f) * 2 * k.exaggerate;
        for (int c = 0; c < 3; ++c) r[c] = s[c] * f;
    });
}

void AlphaThreshold(const gfx::KernelArgs& a, const AlphaThresholdConstants& k) {
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        r[3] = s[3] > 0 && s[3] >= k.threshold ? k.maxOpacity : 0.0f;
    });
}

void AdjustAlpha(const gfx::KernelArgs& a, const AdjustAlphaConstants& k) {
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) { r[3] = s[3] * k.adjust; });
}

void Hsl(const gfx::KernelArgs& a, const HslConstants& k) {
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        std::copy(s, s + 3, r);
        ShiftHsl(r, k.hue, k.saturation, k.lightness);
    });
}

// Each channel through row 0 of the 256-entry lookup bitmap (input 1: red
// from texel x, green from y, blue from z), then the HSL shift.
void ColorBalance(const gfx::KernelArgs& a, const HslConstants& k) {
    const bool haveLut = a.inputCount > 1 && !a.inputs[1]->rect.Empty();
    const RectL lb = haveLut && a.inputBounds ? a.inputBounds[1] : RectL{};
    PerPixel(a, [&](const float* s, const float*, float* r, int32_t, int32_t) {
        std::copy(s, s + 3, r);
        if (haveLut) {
            for (int c = 0; c < 3; ++c) {
                const float* p = a.inputs[1]->At(lb.left + int32_t(std::lround(Clamp01(s[c]) * 255)), lb.top);
                if (p) r[c] = p[c];
            }
        }
        ShiftHsl(r, k.hue, k.saturation, k.lightness);
    });
}

// (input 0 - input 1) x scale + offset per channel; alpha from input 0.
void Subtract(const gfx::KernelArgs& a, const SubtractConstants& k) {
    PerPixel(a, [&](const float* s, const float* t, float* r, int32_t, int32_t) {
        for (int c = 0; c < 3; ++c) r[c] = (s[c] - t[c]) * k.scale + k.offset;
    });
}

}  // namespace

void RegisterEffectKernels() {
    // The names are the ones the shader files of "D2DCustomEffects" give.
    [[maybe_unused]] static const bool registered = [] {
        gfx::RegisterKernel<&Exposure>("Exposure");
        gfx::RegisterKernel<&AddSolidColor>("AddSolidColor");
        gfx::RegisterKernel<&BlackAndWhite>("BlackAndWhite");
        gfx::RegisterKernel<&Threshold>("Threshold");
        gfx::RegisterKernel<&Rgb>("RGB");
        gfx::RegisterKernel<&Levels>("Levels");
        gfx::RegisterKernel<&Vignette>("Vignette");
        gfx::RegisterKernel<&UnsharpMask>("UnsharpMask");
        gfx::RegisterKernel<&Vibrance>("Vibrance");
        gfx::RegisterKernel<&GradientMap>("GradientMap");
        gfx::RegisterKernel<&Lut3D>("3DLUT");
        gfx::RegisterKernel<&Emboss>("Emboss");
        gfx::RegisterKernel<&BumpMapBlend>("BumpMapBlend");
        gfx::RegisterKernel<&AlphaThreshold>("AlphaThreshold");
        gfx::RegisterKernel<&AdjustAlpha>("AdjustAlpha");
        gfx::RegisterKernel<&Hsl>("HSL");
        gfx::RegisterKernel<&ColorBalance>("ColorBalance");
        gfx::RegisterKernel<&Subtract>("Subtract");
        RegisterToneKernels();
        RegisterLocalToneMapKernels();
        RegisterDenoiseKernels();
        RegisterDehazeKernels();
        RegisterClarityKernels();
        RegisterAdvancedColorKernels();
        RegisterPhotoEffectKernels();
        RegisterLiquifyKernels();
        return true;
    }();
}

}  // namespace pgpu
