#include "common/pimage/filters/levels/levels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_bytes.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/tone/channel_tables.h"
#include "platform/par/par.h"

namespace {

using dib_bytes::Load16;
using dib_bytes::Store16;

constexpr double kPi = 3.14159265358979323846;

// Reports (user data, percent, 100) whenever the percentage of finished rows
// grows; block 0 only. False once cancelled.
class RowProgress {
public:
    RowProgress(ProgressProc proc, void* user, int rows) : m_proc(proc), m_user(user), m_rows(rows) {}
    bool Row(long long done) {
        if (!m_proc || m_rows <= 0) return true;
        const int percent = static_cast<int>(done * 100 / m_rows);
        if (percent <= m_last) return true;
        m_last = percent;
        return m_proc(m_user, static_cast<unsigned>(percent), 100) != 0;
    }

private:
    ProgressProc m_proc;
    void* m_user;
    int m_rows;
    int m_last = -1;
};

// Runs `row`(y) on every row in parallel with the percentage progress of
// block 0; false when cancelled.
template <class RowFn>
bool Rows(int height, ProgressProc proc, void* user, RowFn row) {
    RowProgress progress(proc, user, height);
    par::ProgressCtl ctl;
    return par::For(
        height, 0,
        [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                if (!block.Continue()) return;
                row(static_cast<int>(y));
                const long long done = block.progress().Advance();
                if (block.IsFirst() && !progress.Row(done)) block.Cancel();
            }
        },
        &ctl);
}

// First bin from the bottom at which the running sum exceeds the threshold,
// plus one (the bin count when never); first from the top, minus one (-1).
int BlackOf(const std::uint32_t* c, int bins, std::uint64_t threshold) {
    std::uint64_t sum = 0;
    for (int i = 0; i < bins; ++i)
        if ((sum += c[i]) > threshold) return i + 1;
    return bins;
}
int WhiteOf(const std::uint32_t* c, int bins, std::uint64_t threshold) {
    std::uint64_t sum = 0;
    for (int i = bins - 1; i >= 0; --i)
        if ((sum += c[i]) > threshold) return i - 1;
    return -1;
}

bool Report0(ProgressProc proc, void* user) { return !proc || proc(user, 0, 1) != 0; }

// A table or pixel level: rounded, limited to 0 .. d (a NaN gives 0).
std::uint16_t Level(double u, double d) {
    const double v = std::trunc(u + 0.5);
    return static_cast<std::uint16_t>(v > 0 ? std::min(v, d) : 0.0);
}

// A fill-light weight truncated, kept within the int range.
long long Weight(double v) { return static_cast<long long>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }

bool ToneFormat(DIBPixelFormat f) {
    return f == kDIB_Gray8 || f == kDIB_Pal8 || f == kDIB_Gray16 || f == kDIB_BGR24 || f == kDIB_BGRA32 ||
           f == kDIB_RGBA64;
}

bool Matching(const CDIBPtr& a, const CDIBPtr& b) {
    return dib_bytes::SameSize(a, b) && a->GetBitCount() == b->GetBitCount() &&
           (a->GetBitCount() != 16 || b->GetPixelFormat() == kDIB_Gray16);
}

}  // namespace

std::uint32_t ClipThreshold(double percent, int width, int height) {
    // A percentage below 0, above the pixel count or not a number stays in range.
    const double v = std::trunc(percent * 0.01 * static_cast<double>(width) * height + 0.5);
    return v > 0 ? static_cast<std::uint32_t>(std::min(v, 4294967295.0)) : 0u;
}

double ApplyExposureCurve(double x, double gain) {
    return std::cbrt(std::log(1.0 + (std::pow(500.0, x * x * x) - 1.0) * gain * gain * gain) / std::log(500.0));
}

int ApplyToneLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& s, ProgressProc progress,
                    void* userData, int clippingDisplay) {
    if (!Matching(source, destination) || !ToneFormat(source->GetPixelFormat()) || s.BlackPoint >= s.WhitePoint ||
        !std::isfinite(s.Exposure) || !std::isfinite(s.Gamma) || !std::isfinite(s.FillLight))
        return 0;
    const int bpp = source->GetBitCount();
    const bool deep = bpp == 64 || bpp == 16;
    int entries = deep ? 65536 : 256;
    const RGBQUAD* colors = bpp == 8 ? source->GetPalette() : nullptr;
    if (bpp == 8) {
        const int n = source->GetPaletteSize();
        entries = n >= 1 && n <= 256 ? n : 256;
        RGBQUAD* out = destination->GetPalette();
        for (int i = 0; out && i < destination->GetPaletteSize(); ++i) {
            const auto v = static_cast<sys::BYTE>(i);
            out[i] = RGBQUAD{v, v, v, 0};
        }
    }
    const double d = deep ? 65535.0 : 255.0, mid = d / 2;
    const double C = s.Contrast * 0.02, A = s.Brightness * d * 0.01, k = std::pow(2.0, s.Exposure), q = 1.0 / s.Gamma;
    const double f = s.FillLight;
    const double G = f > 0 ? 20 * f * f + 1 : (f == 0 ? 1.0 : 0.01), L = std::log(G);
    std::vector<std::uint16_t> table(entries);
    for (int i = 0; i < entries; ++i) {
        const double v = colors ? colors[i].rgbGreen : i;
        double t = v / d;
        if (f < 0) t = t + (std::log((G - 1) * t + 1) / L - t) * f * -0.3;
        double u = (t * d - s.BlackPoint) * d / (static_cast<double>(s.WhitePoint) - s.BlackPoint);
        u = u + ((std::sin((i - mid) * kPi / d) + 1) * mid - u) * C + A;
        if (k != 1) u = ApplyExposureCurve(u / d, k) * d;
        // A level pushed below 0 is 0 before the power (an even power would
        // turn it back up).
        if (q != 1) u = std::pow(std::max(u / d, 0.0), q) * d;
        if (f > 0) u = std::log((u / d) * (G - 1) + 1) / L * d;
        table[i] = Level(u, d);
    }
    const double sat = f >= 0 ? 1 + 0.4 * f : 1 - 0.2 * f;
    const double w = 1 - sat;
    const long long wb = Weight(w * 21), wg = Weight(w * 156), wr = Weight(w * 79);
    const int width = source->GetWidth();
    const int max = static_cast<int>(d);
    // 8-bit tables as bytes for the rows that are pure lookups.
    std::uint8_t bytes[256] = {};
    if (!deep)
        for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(table[std::min(i, entries - 1)]);
    return Rows(source->GetHeight(), progress, userData, [&](int y) {
        const std::uint8_t* src = source->GetScanLine(y);
        std::uint8_t* dst = destination->GetScanLine(y);
        if (bpp == 8) {
            MapRowBytes(src, dst, bytes, width);
            return;
        }
        if (bpp == 24 && sat == 1 && !clippingDisplay) {
            MapRowBytes(src, dst, bytes, 3 * width);
            return;
        }
        if (bpp == 16) {
            for (int x = 0; x < width; ++x) Store16(dst + 2 * x, table[Load16(src + 2 * x)]);
            return;
        }
        const int step = bpp / 8;
        for (int x = 0; x < width; ++x) {
            int in[3], out[3];
            for (int c = 0; c < 3; ++c) in[c] = deep ? Load16(src + x * step + 2 * c) : src[x * step + c];
            // 64-bit words are R, G, B; bytes are B, G, R: keep (b, g, r) order below.
            int b, g, r;
            if (deep) {
                r = table[in[0]], g = table[in[1]], b = table[in[2]];
            } else {
                b = table[in[0]], g = table[in[1]], r = table[in[2]];
            }
            if (sat != 1) {
                long long Y;
                if (deep)
                    Y = ((static_cast<long long>(wr) * r + static_cast<long long>(wg) * g + static_cast<long long>(wb) * b) * 256 + 32767) >> 16;
                else
                    Y = (static_cast<long long>(wb) * b + static_cast<long long>(wg) * g + static_cast<long long>(wr) * r + 127) >> 8;
                auto adjust = [&](int c) {
                    return static_cast<int>(Level(c * sat + static_cast<double>(Y), d));
                };
                b = adjust(b), g = adjust(g), r = adjust(r);
            }
            if (deep) {
                out[0] = r, out[1] = g, out[2] = b;
            } else {
                out[0] = b, out[1] = g, out[2] = r;
            }
            if (clippingDisplay) {
                bool top = false, bottom = false;
                for (int c = 0; c < 3; ++c) {
                    top = top || (out[c] == max && in[c] != max);
                    bottom = bottom || (out[c] == 0 && in[c] != 0);
                }
                // Pure red, else pure green, in the layout's channel order.
                if (top) {
                    out[0] = deep ? max : 0, out[1] = 0, out[2] = deep ? 0 : max;
                } else if (bottom) {
                    out[0] = 0, out[1] = max, out[2] = 0;
                }
            }
            for (int c = 0; c < 3; ++c) {
                if (deep)
                    Store16(dst + x * step + 2 * c, static_cast<std::uint16_t>(out[c]));
                else
                    dst[x * step + c] = static_cast<std::uint8_t>(out[c]);
            }
            if (bpp == 32) dst[x * step + 3] = src[x * step + 3];
            if (bpp == 64) std::memcpy(dst + x * step + 6, src + x * step + 6, 2);
        }
    }) ? 1 : 0;
}

int ApplyChannelLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& red,
                       const LevelsSettings& green, const LevelsSettings& blue, ProgressProc progress,
                       void* userData, int clippingDisplay) {
    if (!Matching(source, destination)) return 0;
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const LevelsSettings* byChannel[3] = {&red, &green, &blue};  // r, g, b
    for (const LevelsSettings* l : byChannel)
        if (l->BlackPoint >= l->WhitePoint || !std::isfinite(l->Gamma)) return 0;
    const bool deep = bpp == 64;
    const int entries = deep ? 65536 : 256;
    const double d = deep ? 65535.0 : 255.0;
    std::vector<std::uint16_t> tables[3];
    for (int c = 0; c < 3; ++c) {
        const LevelsSettings& l = *byChannel[c];
        tables[c].resize(entries);
        for (int n = 0; n < entries; ++n) {
            const double t = (static_cast<double>(n) - l.BlackPoint) / (static_cast<double>(l.WhitePoint) - l.BlackPoint);
            tables[c][n] = t <= 0 ? 0 : Level(std::pow(t, 1.0 / l.Gamma) * d, d);
        }
    }
    // Position of red, green and blue in the pixel.
    const int at[3] = {deep ? 0 : 2, 1, deep ? 2 : 0};
    const int step = bpp / 8, max = static_cast<int>(d);
    const int width = source->GetWidth();
    return Rows(source->GetHeight(), progress, userData, [&](int y) {
        const std::uint8_t* src = source->GetScanLine(y);
        std::uint8_t* dst = destination->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            int in[3], out[3];
            for (int c = 0; c < 3; ++c) {
                in[c] = deep ? Load16(src + x * step + 2 * at[c]) : src[x * step + at[c]];
                out[c] = tables[c][in[c]];
            }
            if (clippingDisplay) {
                bool above = false, below = false;
                for (int c = 0; c < 3; ++c) {
                    above = above || in[c] > byChannel[c]->WhitePoint;
                    below = below || in[c] < byChannel[c]->BlackPoint;
                }
                if (above) {
                    out[0] = max, out[1] = 0, out[2] = 0;
                } else if (below) {
                    out[0] = 0, out[1] = max, out[2] = 0;
                }
            }
            for (int c = 0; c < 3; ++c) {
                if (deep)
                    Store16(dst + x * step + 2 * at[c], static_cast<std::uint16_t>(out[c]));
                else
                    dst[x * step + at[c]] = static_cast<std::uint8_t>(out[c]);
            }
            if (bpp == 32) dst[x * step + 3] = src[x * step + 3];
            if (bpp == 64) std::memcpy(dst + x * step + 6, src + x * step + 6, 2);
        }
    }) ? 1 : 0;
}

int FindAutoLevels(const CDIBPtr& image, int* black, int* white, double lowClip, double highClip,
                   ProgressProc progress, void* userData) {
    if (image.IsEmpty()) return 0;
    const DIBPixelFormat f = image->GetPixelFormat();
    std::uint32_t counts[256] = {};
    int ok = 0;
    if (f == kDIB_Gray16)
        ok = CountGray16Histogram(&image->GetInfo()->bmiHeader, image->GetBits(), counts, progress, userData);
    else if (f == kDIB_Gray8 || f == kDIB_BGR24 || (image->GetBitCount() == 8 && image->IsGray()))
        ok = CountGrayDIBHistogram(image, counts, progress, userData);
    if (!ok || !Report0(progress, userData)) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    int b = BlackOf(counts, 256, ClipThreshold(lowClip, w, h));
    int wt = WhiteOf(counts, 256, ClipThreshold(highClip, w, h));
    if (f == kDIB_Gray16) {
        b *= 256;
        wt = std::min(std::max(b + 1, wt * 256), 65535);
    }
    if (black) *black = b;
    if (white) *white = wt;
    return 1;
}

int FindAutoLevelsFromHistogram(const CDIBPtr& image, int* black, int* white, const CHistogramData& histogram,
                                double lowClip, double highClip, ProgressProc progress, void* userData) {
    if (image.IsEmpty()) return 0;
    const int bpp = image->GetBitCount();
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    const int bins = bpp == 64 ? 65536 : 256;
    if (!histogram.IsValid(w, h) || histogram.Bins != bins) return 0;
    if (!Report0(progress, userData)) return 0;
    if (black) *black = BlackOf(histogram.Luminance.data(), bins, ClipThreshold(lowClip, w, h));
    if (white) *white = WhiteOf(histogram.Luminance.data(), bins, ClipThreshold(highClip, w, h));
    return 1;
}

void FindChannelClipPoints(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue, int bins,
                           std::uint32_t lowThreshold, std::uint32_t highThreshold, int* redBlack, int* redWhite,
                           int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite) {
    const std::uint32_t* counts[3] = {red, green, blue};
    int* blacks[3] = {redBlack, greenBlack, blueBlack};
    int* whites[3] = {redWhite, greenWhite, blueWhite};
    for (int c = 0; c < 3; ++c) {
        const int b = BlackOf(counts[c], bins, lowThreshold);
        const int w = std::clamp(WhiteOf(counts[c], bins, highThreshold), b + 1, bins - 1);
        if (blacks[c]) *blacks[c] = b;
        if (whites[c]) *whites[c] = w;
    }
}

int FindAutoChannelLevels(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                          int* blueBlack, int* blueWhite, double lowClip, double highClip, ProgressProc progress,
                          void* userData) {
    if (image.IsEmpty() || (image->GetBitCount() != 8 && image->GetBitCount() != 24)) return 0;
    std::uint32_t r[256] = {}, g[256] = {}, b[256] = {};
    if (!CountDIBHistograms(image, r, g, b, nullptr, progress, userData) || !Report0(progress, userData)) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    FindChannelClipPoints(r, g, b, 256, ClipThreshold(lowClip, w, h), ClipThreshold(highClip, w, h), redBlack,
                          redWhite, greenBlack, greenWhite, blueBlack, blueWhite);
    return 1;
}

int FindAutoChannelLevelsFromHistogram(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite,
                                       int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite,
                                       const CHistogramData& histogram, double lowClip, double highClip,
                                       ProgressProc progress, void* userData) {
    if (!header) return 0;
    const int bpp = header->biBitCount;
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const int w = std::abs(header->biWidth), h = std::abs(header->biHeight);
    const int bins = bpp == 64 ? 65536 : 256;
    if (!histogram.IsValid(w, h) || histogram.Bins != bins || !Report0(progress, userData)) return 0;
    FindChannelClipPoints(histogram.Red.data(), histogram.Green.data(), histogram.Blue.data(), bins,
                          ClipThreshold(lowClip, w, h), ClipThreshold(highClip, w, h), redBlack, redWhite, greenBlack,
                          greenWhite, blueBlack, blueWhite);
    return 1;
}

int FindDarkAndLightColors(const BITMAPINFOHEADER* header, const std::uint8_t* bits, int* darkRed, int* lightRed,
                           int* darkGreen, int* lightGreen, int* darkBlue, int* lightBlue, double darkPercent,
                           double lightPercent) {
    if (!header || !bits) return 0;
    const int bpp = header->biBitCount;
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const int w = std::abs(header->biWidth), h = std::abs(header->biHeight);
    const std::int64_t stride = bpp == 32 && header->biCompression == kDIBCompressionAligned32
                                    ? DIBContiguousStride(w, 32)
                                    : DIBPackedStride(w, bpp);
    const bool deep = bpp == 64;
    const int bins = deep ? 196606 : 766;
    // 64-bit sums: a large picture's bin can hold more than 2^32 / 65535 pixels.
    struct Bin {
        std::uint64_t count = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Bin> table(bins);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = bits + y * stride;
        for (int x = 0; x < w; ++x) {
            std::uint32_t r, g, b;
            if (bpp == 8) {
                r = g = b = p[x];
            } else if (deep) {
                r = Load16(p + 8 * x), g = Load16(p + 8 * x + 2), b = Load16(p + 8 * x + 4);
            } else {
                b = p[x * bpp / 8], g = p[x * bpp / 8 + 1], r = p[x * bpp / 8 + 2];
            }
            Bin& bin = table[r + g + b];
            ++bin.count;
            bin.r += r, bin.g += g, bin.b += b;
        }
    }
    const std::uint32_t darkThreshold = ClipThreshold(darkPercent, w, h);
    const std::uint32_t lightThreshold = ClipThreshold(lightPercent, w, h);
    auto mean = [](std::uint64_t sum, std::uint64_t count) {
        return static_cast<int>(std::trunc(static_cast<double>(sum) / count + 0.5));
    };
    int dark = -1, light = -1;
    std::uint64_t below = 0;
    for (int i = 0; i < bins && dark < 0; ++i) {
        if (table[i].count && below >= darkThreshold) dark = i;
        below += table[i].count;
    }
    std::uint64_t above = 0;
    for (int i = bins - 1; i >= 0 && light < 0; --i) {
        if (table[i].count && above >= lightThreshold) light = i;
        above += table[i].count;
    }
    if (dark < 0 || light < 0) return 0;
    const Bin &dk = table[dark], &lt = table[light];
    if (darkRed) *darkRed = mean(dk.r, dk.count);
    if (darkGreen) *darkGreen = mean(dk.g, dk.count);
    if (darkBlue) *darkBlue = mean(dk.b, dk.count);
    if (lightRed) *lightRed = mean(lt.r, lt.count);
    if (lightGreen) *lightGreen = mean(lt.g, lt.count);
    if (lightBlue) *lightBlue = mean(lt.b, lt.count);
    return 1;
}

int ComputeAutoExposure(const CDIBPtr& image, double* exposure, int* contrast, double clipPercent,
                        ProgressProc progress, void* userData) {
    if (image.IsEmpty()) return 0;
    CHistogramData data;
    if (!data.Compute(image, progress, userData) || !Report0(progress, userData)) return 0;
    const int bins = data.Bins;
    std::vector<double> cdf(bins);
    double total = 0;
    for (int i = 0; i < bins; ++i) {
        total += image->IsGray() ? data.Luminance[i]
                                 : static_cast<double>(data.Red[i]) + data.Green[i] + data.Blue[i];
        cdf[i] = total;
    }
    if (exposure) *exposure = 0;
    if (contrast) *contrast = 0;
    if (total <= 0) return 1;
    const double h = clipPercent / 100.0;
    int l = -1;
    for (int i = bins - 1; i >= 0; --i)
        if (1.0 - cdf[i] / total > h) {
            l = i;
            break;
        }
    // No such level (nearly every pixel in the lowest bin): the exposure stays.
    if (l <= 0) return 1;
    const double m = static_cast<double>(l) / bins;
    const double y = m >= 0.04045 ? std::pow((m + 0.055) / 1.055, 2.4) : m / 12.92;
    if (exposure) *exposure = std::log2(1.0 / y);
    return 1;
}
