// The colour arithmetic the theme defaults are computed with, bit for bit:
// darkening and lightening in HSL, replacing the HSL lightness, scaling by a
// percentage and blending two colours channel by channel. Colours are
// COLORREF values (0x00BBGGRR).
#pragma once

#include "platform/system/wintypes.h"

namespace Theme {

struct Hsl {
    double h = 0, s = 0, l = 0;  // each 0..1
};
Hsl RgbToHsl(sys::COLORREF c);
sys::COLORREF HslToRgb(const Hsl& hsl);

}  // namespace Theme

// Keeps the hue; scales lightness (and, unless keepSaturation, saturation)
// by 1 - ratio.
sys::COLORREF DarkenColorHsl(sys::COLORREF colour, double ratio, bool keepSaturation);
// Keeps the hue; scales lightness (and, unless keepSaturation, saturation)
// by 1 + ratio, up to white. Black and near-black become a grey of
// ratio x 255 (black by 0.1 gives #323232).
sys::COLORREF LightenColorHsl(sys::COLORREF colour, double ratio, bool keepSaturation);
// The colour with its HSL lightness replaced (each channel truncated).
sys::COLORREF SetColorLightnessHsl(sys::COLORREF colour, double lightness);
// Each channel times percent / 100 in integers, at most 255.
sys::COLORREF ScaleColorPercent(sys::COLORREF colour, int percent);
// Each channel trunc(b x (1 - t) + a x t): t = 1 gives a, t = 0 gives b.
sys::COLORREF InterpolateColor(sys::COLORREF a, sys::COLORREF b, double t);
