#include "common/pimage/filters/color/hsl_model.h"

#include <algorithm>
#include <cmath>

namespace {

void ToHsl(int red, int green, int blue, float scale2, float* hue, float* sat, float* light) {
    const float r = static_cast<float>(red), g = static_cast<float>(green), b = static_cast<float>(blue);
    const float max = std::max({r, g, b}), min = std::min({r, g, b});
    *light = (max + min) / scale2;
    if (max == min) {
        *hue = -1.0f;
        *sat = 0.0f;
        return;
    }
    const float delta = max - min;
    *sat = *light <= 0.5f ? delta / (max + min) : delta / (scale2 - max - min);
    const float gg = 1.0f / (6.0f * delta);
    // Ties for the maximum go to red, then green, then blue.
    if (r == max) *hue = (g == min) ? 5.0f / 6.0f + (max - b) * gg : 1.0f / 6.0f - (max - g) * gg;
    else if (g == max) *hue = (b == min) ? 1.0f / 6.0f + (max - r) * gg : 0.5f - (max - b) * gg;
    else *hue = (r == min) ? 0.5f + (max - g) * gg : 5.0f / 6.0f - (max - r) * gg;
}

void ToRgb(float hue, float sat, float light, float scale, int* red, int* green, int* blue) {
    // Components are limited to 0 .. 1 (a NaN counts as 0).
    auto out = [scale](float v) { return static_cast<int>((v >= 0.0f ? std::min(v, 1.0f) : 0.0f) * scale + 0.5f); };
    if (sat == 0.0f || hue == -1.0f) {
        *red = *green = *blue = out(light);
        return;
    }
    const float m2 = light <= 0.5f ? light * (1.0f + sat) : light + sat - light * sat;
    const float m1 = 2.0f * light - m2;
    const float h6 = 6.0f * hue;
    // The sector is the truncated sixfold hue; hues outside 0 .. 1 fall in
    // the red sector with the fraction of their own sector.
    const float sector = std::trunc(h6);
    const float t = (h6 - sector) * (m2 - m1);
    float r, g, b;
    switch (sector >= 1.0f && sector <= 5.0f ? static_cast<int>(sector) : 0) {
        case 1: r = m2 - t; g = m2; b = m1; break;
        case 2: r = m1; g = m2; b = m1 + t; break;
        case 3: r = m1; g = m2 - t; b = m2; break;
        case 4: r = m1 + t; g = m1; b = m2; break;
        case 5: r = m2; g = m1; b = m2 - t; break;
        default: r = m2; g = m1 + t; b = m1; break;
    }
    *red = out(r);
    *green = out(g);
    *blue = out(b);
}

}  // namespace

void RgbToHsl(int red, int green, int blue, float* hue, float* saturation, float* lightness) {
    ToHsl(red, green, blue, 510.0f, hue, saturation, lightness);
}
void HslToRgb(float hue, float saturation, float lightness, int* red, int* green, int* blue) {
    ToRgb(hue, saturation, lightness, 255.0f, red, green, blue);
}
void RgbToHsl16(int red, int green, int blue, float* hue, float* saturation, float* lightness) {
    ToHsl(red, green, blue, 131070.0f, hue, saturation, lightness);
}
void HslToRgb16(float hue, float saturation, float lightness, int* red, int* green, int* blue) {
    ToRgb(hue, saturation, lightness, 65535.0f, red, green, blue);
}
