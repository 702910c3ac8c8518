// Hue, saturation and lightness of straight (un-premultiplied) RGB in 0..1,
// for single and double precision alike: hue in turns (0..1), saturation and
// lightness in 0..1. The effect kernels and the processor forms of the
// adjustments share it, so both read and rebuild colours the same way.
#pragma once

#include <algorithm>

namespace pgpu {

template <class T>
void RgbToHsl(T r, T g, T b, T& h, T& s, T& l) {
    const T mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const T d = mx - mn;
    s = l > T(0.5) ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
}

// One channel from the two lightness bounds p <= q and the hue offset t (in
// turns, wrapped once into 0..1).
template <class T>
T HueToChannel(T p, T q, T t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < T(1) / 6) return p + (q - p) * 6 * t;
    if (t < T(0.5)) return q;
    if (t < T(2) / 3) return p + (q - p) * (T(2) / 3 - t) * 6;
    return p;
}

template <class T>
void HslToRgb(T h, T s, T l, T& r, T& g, T& b) {
    if (s <= 0) {
        r = g = b = l;
        return;
    }
    const T q = l < T(0.5) ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    r = HueToChannel(p, q, h + T(1) / 3);
    g = HueToChannel(p, q, h);
    b = HueToChannel(p, q, h - T(1) / 3);
}

}  // namespace pgpu
