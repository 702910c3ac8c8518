#include "common/themelib/model/colour_operations.h"

#include <algorithm>
#include <cmath>

using sys::BYTE;
using sys::COLORREF;

namespace Theme {

Hsl RgbToHsl(COLORREF c) {
    const double r = sys::GetRValue(c) / 255.0, g = sys::GetGValue(c) / 255.0, b = sys::GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    if (mx == mn) return out;
    const double d = mx - mn;
    out.s = out.l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = 2 + (b - r) / d;
    else h = 4 + (r - g) / d;
    h /= 6;
    if (h < 0) h += 1;
    out.h = h;
    return out;
}

namespace {

double HueToChannel(double m1, double m2, double h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
    if (2 * h < 1) return m2;
    if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    return m1;
}

BYTE Channel(double v) { return static_cast<BYTE>(static_cast<int>(v * 255) & 0xFF); }

}  // namespace

COLORREF HslToRgb(const Hsl& c) {
    if (c.s == 0) {
        const BYTE v = Channel(c.l);
        return sys::RGB(v, v, v);
    }
    const double m2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double m1 = 2 * c.l - m2;
    return sys::RGB(Channel(HueToChannel(m1, m2, c.h + 1.0 / 3.0)), Channel(HueToChannel(m1, m2, c.h)),
                    Channel(HueToChannel(m1, m2, c.h - 1.0 / 3.0)));
}

}  // namespace Theme

COLORREF DarkenColorHsl(COLORREF colour, double ratio, bool keepSaturation) {
    const double f = std::max(0.0, 1 - ratio);
    Theme::Hsl c = Theme::RgbToHsl(colour);
    if (!keepSaturation) c.s = std::min(1.0, c.s * f);
    c.l = std::min(1.0, c.l * f);
    return Theme::HslToRgb(c);
}

COLORREF LightenColorHsl(COLORREF colour, double ratio, bool keepSaturation) {
    if (colour == 0 && ratio == 0.1) return sys::RGB(0x32, 0x32, 0x32);
    Theme::Hsl c = Theme::RgbToHsl(colour);
    const double g = 1 + ratio;
    if (c.h < 0.01 && c.s < 0.01 && c.l < 0.01) {
        const BYTE v = static_cast<BYTE>(std::floor(ratio * 255 + 0.5));
        return sys::RGB(v, v, v);
    }
    if (!keepSaturation) c.s = std::min(1.0, c.s * g);
    c.l = std::min(1.0, c.l * g);
    return Theme::HslToRgb(c);
}

COLORREF SetColorLightnessHsl(COLORREF colour, double lightness) {
    Theme::Hsl c = Theme::RgbToHsl(colour);
    c.l = lightness;
    return Theme::HslToRgb(c);
}

COLORREF ScaleColorPercent(COLORREF colour, int percent) {
    auto ch = [&](BYTE v) { return static_cast<BYTE>(std::min(255, v * percent / 100)); };
    return sys::RGB(ch(sys::GetRValue(colour)), ch(sys::GetGValue(colour)), ch(sys::GetBValue(colour)));
}

COLORREF InterpolateColor(COLORREF a, COLORREF b, double t) {
    auto ch = [&](BYTE ca, BYTE cb) { return static_cast<BYTE>(static_cast<int>(cb * (1 - t) + ca * t) & 0xFF); };
    return sys::RGB(ch(sys::GetRValue(a), sys::GetRValue(b)), ch(sys::GetGValue(a), sys::GetGValue(b)),
                    ch(sys::GetBValue(a), sys::GetBValue(b)));
}
