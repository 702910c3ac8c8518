#include "common/pimage/filters/color/white_balance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/pimage/color/color_temperature.h"
#include "common/pimage/filters/histogram/histograms.h"
#include "common/pimage/filters/framework/filter_rows.h"

bool CWhiteBalanceTintTempParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWhiteBalanceTintTempParams*>(&other);
    return o && o->Temp == Temp && o->Tint == Tint && o->Strength == Strength && o->Auto == Auto;
}

CWhiteBalanceTintTemp::CWhiteBalanceTintTemp() { m_formats = {kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// c + (c / g - c) w, truncated and held to 0 .. full; a gain that is not
// positive leaves the channel.
template <class T>
T Balance(unsigned c, float gain, float w, float full) {
    if (!(gain > 0.0f)) return static_cast<T>(c);
    const float cf = static_cast<float>(c);
    const float v = cf + (cf / gain - cf) * w;
    if (!(v > 0.0f)) return 0;
    return static_cast<T>(v < full ? v : full);
}

// One row of T channels, red, green and blue at `red`, 1 and `blue` of each
// four (32-bit pixels are blue, green, red; 64-bit red, green, blue), the
// weight (1 - Y^8 k) x strength with k = 1 / full^8 in single precision.
template <class T, int Red, int Blue>
void BalanceRow(const T* s, T* d, int w, const float gain[3], float k, float strength, float full) {
    for (int x = 0; x < w; ++x, s += 4, d += 4) {
        const unsigned r = s[Red], g = s[1], b = s[Blue];
        const unsigned y = std::min(static_cast<unsigned>(full), (117 * b + 601 * g + 306 * r + 512) >> 10);
        const float yf = static_cast<float>(y), y2 = yf * yf, y4 = y2 * y2;
        const float wt = (1.0f - y4 * y4 * k) * strength;
        d[Red] = Balance<T>(r, gain[0], wt, full);
        d[1] = Balance<T>(g, gain[1], wt, full);
        d[Blue] = Balance<T>(b, gain[2], wt, full);
        d[3] = s[3];
    }
}

}  // namespace

CDIBPtr CWhiteBalanceTintTemp::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CWhiteBalanceTintTempParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 32 && bpp != 64) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = GetDIBFactory() ? GetDIBFactory()->GetDIB(w, h, bpp) : CDIBPtr();
    if (out.IsEmpty()) return {};
    float gain[3];
    ComputeWhiteBalanceGains(params->Temp, params->Tint, &gain[0], &gain[1], &gain[2]);
    const float strength = std::isnan(params->Strength) ? 0.0f : params->Strength;
    const bool deep = bpp == 64;
    const bool complete = ForEachFilterRow(0, h, h, params->ProgressCallback, params->ProgressUserData, [&](int row) {
        if (deep)
            BalanceRow<std::uint16_t, 0, 2>(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(row)),
                                            reinterpret_cast<std::uint16_t*>(out->GetScanLine(row)), w, gain,
                                            2.939094609462586e-39f, strength, 65535.0f);
        else
            BalanceRow<std::uint8_t, 2, 0>(source->GetScanLine(row), out->GetScanLine(row), w, gain,
                                           5.59343472240964e-20f, strength, 255.0f);
    });
    if (!complete) return {};
    return out;
}

namespace {

// Red, green, blue (and alpha, or the channel's full value without one) of
// pixel x of a 24-, 32- or 64-bit row.
struct Channels {
    unsigned r, g, b, a;
};
Channels ReadPixel(const std::uint8_t* row, int x, int bpp) {
    if (bpp == 64) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
    const std::uint8_t* p = row + x * (bpp / 8);
    return {p[2], p[1], p[0], bpp == 32 ? p[3] : 255u};
}

bool ColourDepth(const CDIBPtr& image) {
    if (image.IsEmpty()) return false;
    const int bpp = image->GetBitCount();
    return bpp == 24 || bpp == 32 || bpp == 64;
}

}  // namespace

bool EstimateWhiteBalanceColor(const CDIBPtr& image, float* red, float* green, float* blue) {
    if (!ColourDepth(image)) return false;
    const int bpp = image->GetBitCount();
    const int levels = bpp == 64 ? 65536 : 256;
    std::vector<std::uint32_t> luminance(static_cast<std::size_t>(levels));
    if (!CountDIBHistograms(image, nullptr, nullptr, nullptr, luminance.data())) return false;
    const int top = levels - 1;
    const double full = top;
    const int w = image->GetWidth(), h = image->GetHeight();
    // The bounds: where the running count reaches 80 % and all of the
    // pixels below the top level.
    const long long F = static_cast<long long>(w) * h - luminance[top];
    const long long eighty = static_cast<long long>(0.8 * static_cast<double>(F));
    int low = top, high = top;
    bool lowFound = false;
    long long sum = 0;
    for (int level = 0; level <= top; ++level) {
        sum += luminance[level];
        if (!lowFound && sum >= eighty) low = level, lowFound = true;
        if (sum >= F) {
            high = level;
            break;
        }
    }
    double sr = 0, sg = 0, sb = 0, sw = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const Channels c = ReadPixel(row, x, bpp);
            const double E = 0.587 * c.g + 0.299 * c.r + 0.114 * c.b;
            if (!(E > low && E < high) || c.r == 0 || c.g == 0 || c.b == 0 || c.r >= full || c.g >= full ||
                c.b >= full)
                continue;
            const double dg = (c.g - E) / full, dr = (c.r - E) / full, db = (c.b - E) / full;
            const double weight = E * E / (dg * dg + dr * dr + db * db + 0.02);
            sr += weight * c.r, sg += weight * c.g, sb += weight * c.b, sw += weight;
        }
    }
    const double mr = sw > 0 ? sr / sw : 128.0, mg = sw > 0 ? sg / sw : 128.0, mb = sw > 0 ? sb / sw : 128.0;
    double yl = 0.587 * mg + 0.299 * mr + 0.114 * mb;
    if (yl == 0) yl = 1;
    *red = static_cast<float>(mr / yl);
    *green = static_cast<float>(mg / yl);
    *blue = static_cast<float>(mb / yl);
    return true;
}

void WhiteBalanceControlsForLight(float red, float green, float blue, float* temp, float* tint) {
    CColorTemperature model;
    model.SetColorSystem(4, 2, 2);
    int kelvin = 4990, steps = 0;
    model.FindTemperatureAndTint(red, green, blue, &kelvin, &steps);
    // 4990 + 45010 t^2 kelvin above the neutral point, 4990 + 3070 t below.
    *temp = kelvin >= 4990 ? static_cast<float>(std::sqrt((kelvin - 4990) / 45010.0))
                           : static_cast<float>((kelvin - 4990) / 3070.0);
    *tint = static_cast<float>(steps) / 100.0f;
}

bool ComputeChannelBalanceGains(const CDIBPtr& image, bool withFourth, double gains[4]) {
    if (!ColourDepth(image)) return false;
    const int bpp = image->GetBitCount();
    const int w = image->GetWidth(), h = image->GetHeight();
    const int shift = bpp == 64 ? 8 : 0;  // 16-bit channels count by their high byte
    // Sums in double: single-precision sums stop growing on large pictures.
    double sums[4] = {0, 0, 0, 0};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const Channels c = ReadPixel(row, x, bpp);
            sums[0] += c.r >> shift, sums[1] += c.g >> shift, sums[2] += c.b >> shift;
            sums[3] += bpp == 64 ? (c.a >> 8) : c.a;
        }
    }
    const double scale = 1.0 / (static_cast<double>(w) * h) * 0.0078125;
    double means[4];
    for (int i = 0; i < 4; ++i) means[i] = sums[i] * scale;
    if (!withFourth) means[3] = 0;
    const double m = std::max({means[0], means[1], means[2], means[3]});
    for (int i = 0; i < 4; ++i) gains[i] = means[i] > 0 ? m / means[i] : 1.0;
    if (!withFourth) gains[3] = 0;
    return true;
}
