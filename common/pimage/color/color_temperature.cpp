#include "common/pimage/color/color_temperature.h"

#include "platform/par/par.h"

#include <algorithm>
#include <cmath>
#include <limits>

const double CColorTemperature::kColorMatch[81][3] = {
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0105}, {0.0042, 0.0001, 0.0201}, {0.0076, 0.0002, 0.0362},
    {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102}, {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713},
    {0.1344, 0.0040, 0.6456}, {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721}, {0.3187, 0.0480, 1.7441},
    {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281}, {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419},
    {0.0956, 0.1390, 0.8130}, {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582}, {0.0291, 0.6082, 0.1117},
    {0.0633, 0.7100, 0.0782}, {0.1096, 0.7932, 0.0573}, {0.1655, 0.8620, 0.0422}, {0.2257, 0.9149, 0.0298},
    {0.2904, 0.9540, 0.0203}, {0.3597, 0.9803, 0.0134}, {0.4334, 0.9950, 0.0087}, {0.5121, 1.0000, 0.0057},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0027}, {0.7621, 0.9520, 0.0021}, {0.8425, 0.9154, 0.0018},
    {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014}, {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010},
    {1.0622, 0.6310, 0.0008}, {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8544, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0000}, {0.5419, 0.2170, 0.0000},
    {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000}, {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000}, {0.0158, 0.0057, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000},
    {0.0029, 0.0010, 0.0000}, {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000},
    {0.0000, 0.0000, 0.0000}};

namespace {

constexpr double kThird = 1.0 / 3.0;
constexpr double kSrgbGamma = 0.00304;

const CColorTemperature::ColorSystem kSystems[9] = {
    {"NTSC", 0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162, 1.0},
    {"EBU (PAL/SECAM)", 0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.312713, 0.329016, 1.0},
    {"SMPTE", 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.312713, 0.329016, 1.0},
    {"HDTV", 0.670, 0.330, 0.210, 0.710, 0.150, 0.060, 0.312713, 0.329016, 1.0},
    {"CIE", 0.7355, 0.2645, 0.2658, 0.7243, 0.1669, 0.0085, kThird, kThird, 1.0},
    {"CIE REC 709", 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.312713, 0.329016, kSrgbGamma},
    {"ADOBE RGB", 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016, 1.0},
    {"CIE RGB", 0.735, 0.265, 0.274, 0.717, 0.167, 0.009, kThird, kThird, 1.0},
    {"WIDE GAMUT RGB", 0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.3457, 0.3585, 1.0},
};

const double kWhitePoints[7][2] = {{0.348, 0.3516},     {0.3101, 0.3162},         {0.3457, 0.3585},
                                   {0.312713, 0.329016}, {0.33333333, 0.33333333}, {0.4476, 0.4074},
                                   {0.3324, 0.3474}};

constexpr int kMinTemperature = 500, kMaxTemperature = 100000, kMaxTint = 255;

// Truncated toward zero within lo .. hi; NaN gives lo.
int Saturate(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace

void CColorTemperature::FindTemperatureAndTint(float red, float green, float blue, int* kelvin, int* tint) const {
    float best = 100.0f;
    int step = 50;
    for (int T = m_lowestTemperature; T <= m_highestTemperature; T += step) {
        if (T >= 2500 && T <= 7799) step = 10;
        if (T == 12000) step = 500;
        else if (T == 21000) step = 1000;
        else if (T == 30000) step = 2000;
        else if (T == 40000) step = 5000;
        const std::uint32_t packed = TemperatureToColor(T);
        const int tr = packed & 0xFF, tg = (packed >> 8) & 0xFF, tb = (packed >> 16) & 0xFF;
        const double ty = ColorTemperatureLuminance(tr, tg, tb);
        const double cr = tr / ty, cg = tg / ty, cb = tb / ty;
        for (int t = m_lowestTint; t <= m_highestTint; t += 3) {
            std::uint8_t c[3];
            TintToColor(t, c);
            const double ly = ColorTemperatureLuminance(c[2], c[1], c[0]);
            const float r = static_cast<float>(c[2] / ly * cr);
            const float g = static_cast<float>(c[1] / ly * cg);
            const float b = static_cast<float>(c[0] / ly * cb);
            const float dr = r - red, dg = g - green, db = b - blue;
            const float err = std::sqrt((dr * dr + dg * dg + db * db) / 3.0f);
            if (err <= best) {
                best = err;
                *kelvin = T;
                *tint = t;
            }
        }
    }
}

void CColorTemperature::FindTemperatureAndTintOfPixel(const std::uint8_t* pixel, int* kelvin, int* tint) const {
    const float y = static_cast<float>(ColorTemperatureLuminance(pixel[2], pixel[1], pixel[0]));
    FindTemperatureAndTint(pixel[2] / y, pixel[1] / y, pixel[0] / y, kelvin, tint);
}

int ColorTemperatureLuminance(int red, int green, int blue) {
    const int y = (306 * red + 601 * green + 117 * blue) >> 10;
    return y == 0 ? 1 : y;
}

CColorTemperature::CColorTemperature() : m_system(kSystems[4]) {
    m_system.xWhite = 0.3457;
    m_system.yWhite = 0.3585;
    m_system.Gamma = kSrgbGamma;
}

void CColorTemperature::SetLimits(int lowestTemperature, int highestTemperature, int lowestTint, int highestTint) {
    m_lowestTemperature = std::clamp(lowestTemperature, kMinTemperature, kMaxTemperature);
    m_highestTemperature = std::clamp(highestTemperature, kMinTemperature, kMaxTemperature);
    m_lowestTint = std::clamp(lowestTint, -kMaxTint, kMaxTint);
    m_highestTint = std::clamp(highestTint, -kMaxTint, kMaxTint);
}

void CColorTemperature::SetColorSystem(int system, int whitePoint, int gamma) {
    m_system = kSystems[system >= 0 && system <= 8 ? system : 5];
    if (whitePoint >= 0 && whitePoint <= 6) {
        m_system.xWhite = kWhitePoints[whitePoint][0];
        m_system.yWhite = kWhitePoints[whitePoint][1];
    }
    if (gamma == 1) m_system.Gamma = 1.0;
    else if (gamma == 2) m_system.Gamma = kSrgbGamma;
}

void CColorTemperature::BlackBodyToChromaticity(double kelvin, double* x, double* y, double* z) const {
    double X = 0, Y = 0, Z = 0;
    for (int i = 0; i < 81; ++i) {
        const double w = (380.0 + 5.0 * i) * 1e-9;
        const double m = 3.74183e-16 / (std::pow(w, 5.0) * (std::exp(0.014388 / (w * kelvin)) - 1.0));
        X += m * kColorMatch[i][0];
        Y += m * kColorMatch[i][1];
        Z += m * kColorMatch[i][2];
    }
    const double sum = X + Y + Z;
    *x = X / sum;
    *y = Y / sum;
    *z = Z / sum;
}

void CColorTemperature::ChromaticityToRGB(double x, double y, double z, double* red, double* green,
                                          double* blue) const {
    const ColorSystem& c = m_system;
    const double xr = c.xRed, yr = c.yRed, zr = 1.0 - (xr + yr);
    const double xg = c.xGreen, yg = c.yGreen, zg = 1.0 - (xg + yg);
    const double xb = c.xBlue, yb = c.yBlue, zb = 1.0 - (xb + yb);
    const double xw = c.xWhite, yw = c.yWhite, zw = 1.0 - (xw + yw);
    double rx = yg * zb - yb * zg, ry = xb * zg - xg * zb, rz = xg * yb - xb * yg;
    double gx = yb * zr - yr * zb, gy = xr * zb - xb * zr, gz = xb * yr - xr * yb;
    double bx = yr * zg - yg * zr, by = xg * zr - xr * zg, bz = xr * yg - xg * yr;
    const double rw = (rx * xw + ry * yw + rz * zw) / yw;
    const double gw = (gx * xw + gy * yw + gz * zw) / yw;
    const double bw = (bx * xw + by * yw + bz * zw) / yw;
    rx /= rw, ry /= rw, rz /= rw;
    gx /= gw, gy /= gw, gz /= gw;
    bx /= bw, by /= bw, bz /= bw;
    *red = rx * x + ry * y + rz * z;
    *green = gx * x + gy * y + gz * z;
    *blue = bx * x + by * y + bz * z;
}

void CColorTemperature::GammaCorrect(double* channel) const {
    double& c = *channel;
    const double g = m_system.Gamma;
    if (g == 1.0) c = c >= 0.018 ? 1.099 * std::pow(c, 0.45) - 0.099 : 4.513774668618915 * c;
    else if (g == kSrgbGamma) c = c > kSrgbGamma ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
    else if (g == -kSrgbGamma) c = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    else c = std::pow(c, 1.0 / g);
}

std::uint32_t CColorTemperature::TemperatureToColor(double kelvin) const {
    double x, y, z, r, g, b;
    BlackBodyToChromaticity(kelvin, &x, &y, &z);
    ChromaticityToRGB(x, y, z, &r, &g, &b);
    const double w = std::min({0.0, r, g, b});
    if (w < 0) r -= w, g -= w, b -= w;
    if (m_system.Gamma != 0.0) {
        GammaCorrect(&r);
        GammaCorrect(&g);
        GammaCorrect(&b);
    }
    const double max = std::max({r, g, b});
    if (max > 0) r /= max, g /= max, b /= max;
    // Truncated to a byte; a value that is not a number gives 0.
    const auto byte = [](double v) {
        v *= 255.0;
        return static_cast<std::uint32_t>(v >= 0.0 ? (v < 255.0 ? v : 255.0) : 0.0);
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

void CColorTemperature::TintToColor(int tint, std::uint8_t* colour) {
    const int t = std::clamp(tint, -kMaxTint, kMaxTint);
    int r = 255, g = 255, b = 255;
    if (t < 0) {
        const int m = -t;
        r = 255 - m / 2;
        g = 255 - m;
    } else if (t > 0) {
        r = 255 - t;
        b = 255 - t;
    }
    colour[0] = static_cast<std::uint8_t>(b);
    colour[1] = static_cast<std::uint8_t>(g);
    colour[2] = static_cast<std::uint8_t>(r);
}

void ComputeWhiteBalanceGains(float temperature, float tint, float* redGain, float* greenGain, float* blueGain) {
    if (temperature == 0.0f && tint == 0.0f) {
        *redGain = *greenGain = *blueGain = 1.0f;
        return;
    }
    CColorTemperature model;
    model.SetColorSystem(4, 2, 2);
    const float t = temperature;
    const float shift = t > 0 ? -45010.0f * t * t : -3070.0f * t;
    const int kelvin = 4990 - static_cast<int>(std::isfinite(shift) ? std::clamp(shift, -1.0e6f, 1.0e6f) : 0.0f);
    const std::uint32_t packed = model.TemperatureToColor(kelvin);
    const int rt = packed & 255, gt = (packed >> 8) & 255, bt = (packed >> 16) & 255;
    std::uint8_t tc[3];
    const float steps = tint * 100.0f;
    CColorTemperature::TintToColor(static_cast<int>(std::isfinite(steps) ? std::clamp(steps, -1.0e6f, 1.0e6f) : 0.0f),
                                   tc);
    const int rn = tc[2], gn = tc[1], bn = tc[0];
    const double yt = ColorTemperatureLuminance(rt, gt, bt), yn = ColorTemperatureLuminance(rn, gn, bn);
    *redGain = static_cast<float>(rt / yt * (rn / yn));
    *greenGain = static_cast<float>(gt / yt * (gn / yn));
    *blueGain = static_cast<float>(bt / yt * (bn / yn));
}

void ColorToChannelGains(const std::uint8_t* colour, int amount, float* redGain, float* greenGain, float* blueGain) {
    const float L = static_cast<float>(ColorTemperatureLuminance(colour[2], colour[1], colour[0]));
    const float f = static_cast<float>(amount) / 100.0f;
    *redGain = (colour[2] / L - 1.0f) * f + 1.0f;
    *greenGain = (colour[1] / L - 1.0f) * f + 1.0f;
    *blueGain = (colour[0] / L - 1.0f) * f + 1.0f;
}

void NeutralizeColor(std::uint8_t* out, int amount, const std::uint8_t* colour) {
    const double L = ColorTemperatureLuminance(colour[2], colour[1], colour[0]);
    const double f = amount / 100.0;
    for (int i = 0; i < 3; ++i) {
        const double c = colour[i];
        out[i] = static_cast<std::uint8_t>(Saturate(c / ((c / L - 1.0) * f + 1.0), 0, 255));
    }
}

void BuildTransferCurveTable(int count, int kind, int* table) {
    if (count < 1 || !table || kind < 0 || kind > 5) return;
    const double n = count;
    par::For(count, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) {
            const double x = static_cast<double>(i) / n;
            double v;
            switch (kind) {
                case 0: v = x > 0.0031308 ? 1.055 * std::pow(x, 1.0 / 2.4) - 0.055 : 12.92 * x; break;
                case 1: v = x > 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92; break;
                case 2: v = std::pow(x, 1.0 / 1.8); break;
                case 3: v = std::pow(x, 1.8); break;
                case 4: v = std::pow(x, 1.0 / 2.2); break;
                default: v = std::pow(x, 2.2); break;
            }
            table[i] = std::isnan(n * v) ? 0 : Saturate(n * v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        }
    });
}
