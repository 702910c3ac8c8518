#include "common/pimage/filters/tone/levels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/tone/channel_tables.h"
#include "platform/par/par.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Finite(const LevelsSettings& s) {
    return std::isfinite(s.Exposure) && std::isfinite(s.Gamma) && std::isfinite(s.FillLight) && s.Gamma > 0.0;
}

// Table entry from a level: rounded, limited to 0 .. d (NaN gives 0).
int Entry(double u, int d) { return SaturateToInt(u + 0.5, 0, d); }

// Row loop of the level kernels: progress (user data, percent, 100) each time
// the percentage of finished rows grows, reported by the first block.
template <class Body>
bool ForLevelRows(int height, FilterProgressCallback progress, void* userData, Body&& body) {
    std::atomic<int> finished{0};
    int reported = -1;
    return par::For(height, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            if (!block.Continue()) return;
            body(static_cast<int>(y));
            const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (progress && block.IsFirst()) {
                const int percent = static_cast<int>(static_cast<long long>(done) * 100 / height);
                if (percent > reported) {
                    reported = percent;
                    if (progress(userData, percent, 100) == 0) block.Cancel();
                }
            }
        }
    });
}

// The clipping colours: pure red or pure green at full scale.
template <class T>
void Clip3(T* r, T* g, T* b, const int in[3], const int out[3], int max) {
    const bool high = (out[0] == max && in[0] != max) || (out[1] == max && in[1] != max) ||
                      (out[2] == max && in[2] != max);
    const bool low = (out[0] == 0 && in[0] != 0) || (out[1] == 0 && in[1] != 0) || (out[2] == 0 && in[2] != 0);
    if (high) {
        *r = static_cast<T>(max), *g = 0, *b = 0;
    } else if (low) {
        *r = 0, *g = static_cast<T>(max), *b = 0;
    }
}

long long CountThreshold(double percent, long long pixels) {
    const double v = percent * 0.01 * static_cast<double>(pixels) + 0.5;
    if (!(v >= -1.0)) return -1;  // NaN and below
    if (v >= 4.0e18) return 4000000000000000000LL;
    return static_cast<long long>(v);
}

// Black point: one above the first level whose count from the bottom exceeds
// the threshold (bins when none does); white point: one below the first
// level whose count from the top exceeds it (-1 when none does).
template <class Count>
void SearchPoints(const Count* counts, int bins, long long low, long long high, int* black, int* white) {
    long long sum = 0;
    int b = bins;
    for (int i = 0; i < bins; ++i) {
        sum += counts[i];
        if (sum > low) {
            b = i + 1;
            break;
        }
    }
    sum = 0;
    int w = -1;
    for (int i = bins - 1; i >= 0; --i) {
        sum += counts[i];
        if (sum > high) {
            w = i - 1;
            break;
        }
    }
    *black = b;
    *white = w;
}

// A FilterProgressCallback handed to the counting routines.
struct CountProgress {
    FilterProgressCallback callback;
    void* userData;
    static int Forward(void* self, unsigned done, unsigned total) {
        auto* p = static_cast<CountProgress*>(self);
        return p->callback(p->userData, static_cast<int>(done), static_cast<int>(total));
    }
    ProgressProc Proc() const { return callback ? &Forward : nullptr; }
};

}  // namespace

double ApplyExposureCurve(double x, double gain) {
    return std::cbrt(std::log(1.0 + (std::pow(500.0, x * x * x) - 1.0) * gain * gain * gain) / std::log(500.0));
}

int ApplyToneLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& s,
                    FilterProgressCallback progress, void* userData, int showClipping) {
    if (source.IsEmpty() || destination.IsEmpty() || !Finite(s) || s.BlackPoint >= s.WhitePoint) return 0;
    const int bpp = source->GetBitCount();
    const DIBPixelFormat format = source->GetPixelFormat();
    const bool fits = bpp == 8 || format == kDIB_Gray16 || format == kDIB_BGR24 || format == kDIB_BGRA32 ||
                      format == kDIB_RGBA64;
    if (!fits || destination->GetBitCount() != bpp || !source->SameSize(destination)) return 0;
    if (format == kDIB_Gray16 && destination->GetPixelFormat() != kDIB_Gray16) return 0;
    const int w = source->GetWidth(), h = source->GetHeight();

    // Table size and range.
    const bool wide = bpp == 16 || bpp == 64;
    const int d = wide ? 65535 : 255;
    int entries = wide ? 65536 : 256;
    int paletteCount = 0;
    if (bpp == 8) {
        paletteCount = source->GetPaletteSize();
        if (paletteCount < 1 || paletteCount > 256) paletteCount = 256;
        // The destination takes a grey colour table.
        if (RGBQUAD* pal = destination->GetPalette())
            for (int i = 0; i < std::min(destination->GetPaletteSize(), 256); ++i)
                pal[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                 static_cast<std::uint8_t>(i), 0};
        entries = 256;
    }

    // Constants of the curve.
    const double dd = d, mid = dd / 2.0;
    const double C = s.Contrast * 0.02, A = s.Brightness * dd * 0.01;
    const double k = std::pow(2.0, s.Exposure), q = 1.0 / s.Gamma, f = s.FillLight;
    const double G = f > 0 ? 20.0 * f * f + 1.0 : (f == 0 ? 1.0 : 0.01);
    const double L = std::log(G);
    std::vector<int> table(static_cast<std::size_t>(entries));
    const RGBQUAD* palette = source->GetPalette();
    for (int i = 0; i < entries; ++i) {
        double v = i;
        if (bpp == 8) v = (i < paletteCount && palette) ? palette[i].rgbGreen : 0.0;  // past the table: black
        double t = v / dd;
        if (f < 0) t = t + (std::log((G - 1.0) * t + 1.0) / L - t) * f * (-0.3);
        double u = (t * dd - s.BlackPoint) * dd / (static_cast<double>(s.WhitePoint) - s.BlackPoint);
        u = u + ((std::sin((i - mid) * kPi / dd) + 1.0) * mid - u) * C + A;
        if (k != 1.0) u = ApplyExposureCurve(u / dd, k) * dd;
        if (q != 1.0) u = std::pow(std::max(u / dd, 0.0), q) * dd;
        if (f > 0) u = std::log((u / dd) * (G - 1.0) + 1.0) / L * dd;
        table[static_cast<std::size_t>(i)] = Entry(u, d);
    }

    // Saturation correction of fill light.
    const double sat = f >= 0 ? 1.0 + 0.4 * f : 1.0 - 0.2 * f;
    const double wgt = 1.0 - sat;
    const long long Wb = SaturateToInt(wgt * 21.0), Wg = SaturateToInt(wgt * 156.0), Wr = SaturateToInt(wgt * 79.0);
    const bool resaturate = sat != 1.0;
    const bool clip = showClipping && (bpp == 24 || bpp == 32 || bpp == 64);
    const int* T = table.data();
    // The byte form of 8-bit tables for the plain per-sample path.
    std::uint8_t bytes[256];
    if (!wide)
        for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(table[static_cast<std::size_t>(std::min(i, entries - 1))]);

    return ForLevelRows(h, progress, userData, [&](int y) {
        const std::uint8_t* in = source->GetScanLine(y);
        std::uint8_t* out = destination->GetScanLine(y);
        if (bpp == 8) {
            MapRowBytes(in, out, bytes, w);
            return;
        }
        if (bpp == 16) {
            const auto* i16 = reinterpret_cast<const std::uint16_t*>(in);
            auto* o16 = reinterpret_cast<std::uint16_t*>(out);
            for (int x = 0; x < w; ++x) o16[x] = static_cast<std::uint16_t>(T[i16[x]]);
            return;
        }
        if (bpp == 24 && !resaturate && !clip) {
            MapRowBytes(in, out, bytes, 3 * w);
            return;
        }
        if (bpp == 64) {
            const auto* i16 = reinterpret_cast<const std::uint16_t*>(in);
            auto* o16 = reinterpret_cast<std::uint16_t*>(out);
            for (int x = 0; x < w; ++x) {
                const std::uint16_t* p = i16 + 4 * x;
                std::uint16_t* o = o16 + 4 * x;
                const int src[3] = {p[0], p[1], p[2]};
                int c[3] = {T[p[0]], T[p[1]], T[p[2]]};
                if (resaturate) {
                    const long long Y = ((Wr * c[0] + Wg * c[1] + Wb * c[2]) * 256 + 32767) >> 16;
                    for (int& v : c) v = SaturateToInt(v * sat + static_cast<double>(Y) + 0.5, 0, 65535);
                }
                o[0] = static_cast<std::uint16_t>(c[0]);
                o[1] = static_cast<std::uint16_t>(c[1]);
                o[2] = static_cast<std::uint16_t>(c[2]);
                o[3] = p[3];
                if (clip) Clip3(&o[0], &o[1], &o[2], src, c, 65535);
            }
            return;
        }
        const int step = bpp / 8;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = in + step * x;
            std::uint8_t* o = out + step * x;
            const int src[3] = {p[2], p[1], p[0]};  // red, green, blue
            int c[3] = {T[p[2]], T[p[1]], T[p[0]]};
            if (resaturate) {
                const long long Y = (Wb * c[2] + Wg * c[1] + Wr * c[0] + 127) >> 8;
                for (int& v : c) v = SaturateToInt(v * sat + static_cast<double>(Y) + 0.5, 0, 255);
            }
            o[2] = static_cast<std::uint8_t>(c[0]);
            o[1] = static_cast<std::uint8_t>(c[1]);
            o[0] = static_cast<std::uint8_t>(c[2]);
            if (step == 4) o[3] = p[3];
            if (clip) Clip3(&o[2], &o[1], &o[0], src, c, 255);
        }
    }) ? 1 : 0;
}

int ApplyChannelLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& red,
                       const LevelsSettings& green, const LevelsSettings& blue, FilterProgressCallback progress,
                       void* userData, int showClipping) {
    if (source.IsEmpty() || destination.IsEmpty()) return 0;
    const DIBPixelFormat format = source->GetPixelFormat();
    if ((format != kDIB_BGR24 && format != kDIB_BGRA32 && format != kDIB_RGBA64) ||
        destination->GetBitCount() != source->GetBitCount() || !source->SameSize(destination))
        return 0;
    const LevelsSettings* rec[3] = {&red, &green, &blue};
    for (const auto* r : rec)
        if (r->BlackPoint >= r->WhitePoint || !std::isfinite(r->Gamma) || r->Gamma <= 0.0) return 0;
    const bool wide = format == kDIB_RGBA64;
    const int d = wide ? 65535 : 255, entries = d + 1;
    std::vector<int> tables[3];
    for (int c = 0; c < 3; ++c) {
        tables[c].resize(static_cast<std::size_t>(entries));
        const double black = rec[c]->BlackPoint, span = static_cast<double>(rec[c]->WhitePoint) - black;
        const double q = 1.0 / rec[c]->Gamma;
        for (int n = 0; n < entries; ++n)
            tables[c][static_cast<std::size_t>(n)] = n < black ? 0 : Entry(std::pow((n - black) / span, q) * d, d);
    }
    const int* Tr = tables[0].data();
    const int* Tg = tables[1].data();
    const int* Tb = tables[2].data();
    const int w = source->GetWidth();
    // Clipping is tested on the input levels against each channel's points.
    auto clipped = [&](const int in[3], int* r, int* g, int* b, int max) {
        if (!showClipping) return;
        bool high = false, low = false;
        for (int c = 0; c < 3; ++c) {
            high |= in[c] > rec[c]->WhitePoint;
            low |= in[c] < rec[c]->BlackPoint;
        }
        if (high) {
            *r = max, *g = 0, *b = 0;
        } else if (low) {
            *r = 0, *g = max, *b = 0;
        }
    };
    return ForLevelRows(source->GetHeight(), progress, userData, [&](int y) {
        const std::uint8_t* in = source->GetScanLine(y);
        std::uint8_t* out = destination->GetScanLine(y);
        if (wide) {
            const auto* i16 = reinterpret_cast<const std::uint16_t*>(in);
            auto* o16 = reinterpret_cast<std::uint16_t*>(out);
            for (int x = 0; x < w; ++x) {
                const std::uint16_t* p = i16 + 4 * x;
                const int src[3] = {p[0], p[1], p[2]};
                int r = Tr[p[0]], g = Tg[p[1]], b = Tb[p[2]];
                clipped(src, &r, &g, &b, 65535);
                std::uint16_t* o = o16 + 4 * x;
                o[0] = static_cast<std::uint16_t>(r);
                o[1] = static_cast<std::uint16_t>(g);
                o[2] = static_cast<std::uint16_t>(b);
                o[3] = p[3];
            }
            return;
        }
        const int step = format == kDIB_BGRA32 ? 4 : 3;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = in + step * x;
            const int src[3] = {p[2], p[1], p[0]};
            int r = Tr[p[2]], g = Tg[p[1]], b = Tb[p[0]];
            clipped(src, &r, &g, &b, 255);
            std::uint8_t* o = out + step * x;
            o[0] = static_cast<std::uint8_t>(b);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(r);
            if (step == 4) o[3] = p[3];
        }
    }) ? 1 : 0;
}

CDIBPtr ApplyLevelsToDIB(const CDIBPtr& image, const LevelsSettings& settings, FilterProgressCallback progress,
                         void* userData) {
    if (image.IsEmpty()) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr out = factory->GetDIB(image->GetWidth(), image->GetHeight(), image->GetBitCount(),
                                  image->GetPaletteSize(), image->GetPalette(), nullptr,
                                  image->GetPixelFormat() == kDIB_Gray16);
    if (out.IsEmpty() || !ApplyToneLevels(image, out, settings, progress, userData, 0)) return {};
    return out;
}

// ---- automatic settings -----------------------------------------------------

int FindAutoLevels(const CDIBPtr& image, int* black, int* white, double lowClipPercent, double highClipPercent,
                   FilterProgressCallback progress, void* userData) {
    if (image.IsEmpty() || !black || !white) return 0;
    const DIBPixelFormat format = image->GetPixelFormat();
    if (format != kDIB_Gray8 && format != kDIB_Gray16 && format != kDIB_BGR24) return 0;
    std::uint32_t counts[256];
    CountProgress forward{progress, userData};
    if (format == kDIB_Gray16) {
        CDIBPtr flat = MakeContiguousDIB(image);
        if (flat.IsEmpty() ||
            !CountGray16Histogram(&flat->GetInfo()->bmiHeader, flat->GetBits(), counts, forward.Proc(), &forward))
            return 0;
    } else if (!CountGrayDIBHistogram(image, counts, forward.Proc(), &forward)) {
        return 0;
    }
    if (progress) progress(userData, 0, 1);
    const long long n = static_cast<long long>(image->GetWidth()) * image->GetHeight();
    int b = 0, w = 0;
    SearchPoints(counts, 256, CountThreshold(lowClipPercent, n), CountThreshold(highClipPercent, n), &b, &w);
    if (format == kDIB_Gray16) {
        const int b16 = b * 256;
        w = std::min(std::max(b16 + 1, w * 256), 65535);
        b = b16;
    }
    *black = b;
    *white = w;
    return 1;
}

int FindAutoLevelsFromHistogram(const CDIBPtr& image, int* black, int* white, const CHistogramData& histogram,
                                double lowClipPercent, double highClipPercent, FilterProgressCallback progress,
                                void* userData) {
    if (image.IsEmpty() || !black || !white || histogram.Luminance.empty()) return 0;
    const int bpp = image->GetBitCount();
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    if (progress) progress(userData, 0, 1);
    const long long n = static_cast<long long>(image->GetWidth()) * image->GetHeight();
    SearchPoints(histogram.Luminance.data(), static_cast<int>(histogram.Luminance.size()),
                 CountThreshold(lowClipPercent, n), CountThreshold(highClipPercent, n), black, white);
    return 1;
}

int FindAutoChannelLevels(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                          int* blueBlack, int* blueWhite, double lowClipPercent, double highClipPercent,
                          FilterProgressCallback progress, void* userData) {
    if (image.IsEmpty() || !redBlack || !redWhite || !greenBlack || !greenWhite || !blueBlack || !blueWhite) return 0;
    const int bpp = image->GetBitCount();
    if (bpp != 8 && bpp != 24) return 0;
    std::uint32_t r[256], g[256], b[256];
    CountProgress forward{progress, userData};
    if (!CountDIBHistograms(image, r, g, b, nullptr, forward.Proc(), &forward)) return 0;
    if (progress) progress(userData, 0, 1);
    const long long n = static_cast<long long>(image->GetWidth()) * image->GetHeight();
    const long long low = CountThreshold(lowClipPercent, n), high = CountThreshold(highClipPercent, n);
    SearchPoints(r, 256, low, high, redBlack, redWhite);
    SearchPoints(g, 256, low, high, greenBlack, greenWhite);
    SearchPoints(b, 256, low, high, blueBlack, blueWhite);
    return 1;
}

void FindChannelClipPoints(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue,
                           int bins, long long lowThreshold, long long highThreshold, int* redBlack, int* redWhite,
                           int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite) {
    const std::uint32_t* counts[3] = {red, green, blue};
    int* blacks[3] = {redBlack, greenBlack, blueBlack};
    int* whites[3] = {redWhite, greenWhite, blueWhite};
    for (int c = 0; c < 3; ++c) {
        if (!counts[c] || !blacks[c] || !whites[c] || bins < 1) continue;
        SearchPoints(counts[c], bins, lowThreshold, highThreshold, blacks[c], whites[c]);
        *whites[c] = std::min(std::max(*whites[c], *blacks[c] + 1), bins - 1);
    }
}

int FindAutoChannelLevelsFromHistogram(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite,
                                       int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite,
                                       const CHistogramData& histogram, double lowClipPercent,
                                       double highClipPercent, FilterProgressCallback progress, void* userData) {
    if (!header) return 0;
    const int bpp = header->biBitCount;
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const std::size_t bins = histogram.Red.size();
    if (bins == 0 || histogram.Green.size() != bins || histogram.Blue.size() != bins) return 0;
    if (progress) progress(userData, 0, 1);
    const long long n = std::llabs(static_cast<long long>(header->biWidth)) * std::llabs(static_cast<long long>(header->biHeight));
    FindChannelClipPoints(histogram.Red.data(), histogram.Green.data(), histogram.Blue.data(), static_cast<int>(bins),
                          CountThreshold(lowClipPercent, n), CountThreshold(highClipPercent, n), redBlack, redWhite,
                          greenBlack, greenWhite, blueBlack, blueWhite);
    return 1;
}

namespace {

// The colour search over rows given by `rowAt`.
template <class RowAt>
int DarkAndLight(int bpp, int w, int h, const RGBQUAD* palette, int paletteSize, RowAt&& rowAt, int* out[6],
                 double darkPercent, double lightPercent) {
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const bool wide = bpp == 64;
    const int bins = wide ? 3 * 65535 + 1 : 3 * 255 + 1;
    // Per bin: count and channel sums (64-bit, so that large pictures do not wrap).
    struct Bin {
        unsigned long long count, r, g, b;
    };
    std::vector<Bin> hist(static_cast<std::size_t>(bins), Bin{0, 0, 0, 0});
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rowAt(y);
        if (!row) return 0;
        for (int x = 0; x < w; ++x) {
            unsigned r, g, b;
            if (bpp == 8) {
                const int i = row[x];
                if (palette && i < paletteSize) {
                    r = palette[i].rgbRed, g = palette[i].rgbGreen, b = palette[i].rgbBlue;
                } else {
                    r = g = b = static_cast<unsigned>(i);
                }
            } else if (wide) {
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
                r = p[0], g = p[1], b = p[2];
            } else {
                const std::uint8_t* p = row + (bpp / 8) * x;
                r = p[2], g = p[1], b = p[0];
            }
            Bin& bin = hist[r + g + b];
            ++bin.count;
            bin.r += r;
            bin.g += g;
            bin.b += b;
        }
    }
    const long long n = static_cast<long long>(w) * h;
    const long long darkT = CountThreshold(darkPercent, n), lightT = CountThreshold(lightPercent, n);
    int dark = -1, light = -1;
    long long below = 0;
    for (int i = 0; i < bins; ++i) {
        if (hist[i].count && below >= darkT) {
            dark = i;
            break;
        }
        below += static_cast<long long>(hist[i].count);
    }
    long long above = 0;
    for (int i = bins - 1; i >= 0; --i) {
        if (hist[i].count && above >= lightT) {
            light = i;
            break;
        }
        above += static_cast<long long>(hist[i].count);
    }
    if (dark < 0 || light < 0) return 0;
    auto mean = [](unsigned long long sum, unsigned long long count) {
        return static_cast<int>(static_cast<double>(sum) / static_cast<double>(count) + 0.5);
    };
    const Bin& D = hist[dark];
    const Bin& L = hist[light];
    *out[0] = mean(D.r, D.count);
    *out[1] = mean(L.r, L.count);
    *out[2] = mean(D.g, D.count);
    *out[3] = mean(L.g, L.count);
    *out[4] = mean(D.b, D.count);
    *out[5] = mean(L.b, L.count);
    return 1;
}

}  // namespace

int FindDarkAndLightColors(const CDIBPtr& image, int* darkRed, int* lightRed, int* darkGreen, int* lightGreen,
                           int* darkBlue, int* lightBlue, double darkPercent, double lightPercent) {
    int* out[6] = {darkRed, lightRed, darkGreen, lightGreen, darkBlue, lightBlue};
    for (int* p : out)
        if (!p) return 0;
    if (image.IsEmpty()) return 0;
    return DarkAndLight(
        image->GetBitCount(), image->GetWidth(), image->GetHeight(), image->GetPalette(), image->GetPaletteSize(),
        [&](int y) -> const std::uint8_t* { return image->GetScanLine(y); }, out, darkPercent, lightPercent);
}

int FindDarkAndLightColors(const BITMAPINFOHEADER* header, const std::uint8_t* bits, int* darkRed, int* lightRed,
                           int* darkGreen, int* lightGreen, int* darkBlue, int* lightBlue, double darkPercent,
                           double lightPercent) {
    int* out[6] = {darkRed, lightRed, darkGreen, lightGreen, darkBlue, lightBlue};
    for (int* p : out)
        if (!p) return 0;
    if (!header || !bits || header->biWidth == 0 || header->biHeight == 0) return 0;
    const int bpp = header->biBitCount;
    const int w = std::abs(header->biWidth), h = std::abs(header->biHeight);
    const std::int64_t stride = bpp == 32 && header->biCompression == kDIBCompressionAligned32
                                    ? DIBContiguousStride(w, bpp)
                                    : DIBPackedStride(w, bpp);
    // The colour table follows the header.
    int paletteSize = 0;
    const RGBQUAD* palette = nullptr;
    if (bpp == 8) {
        paletteSize = GetPaletteSize(header);
        palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(header) + header->biSize);
    }
    return DarkAndLight(
        bpp, w, h, palette, paletteSize,
        [&](int y) { return bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride); }, out,
        darkPercent, lightPercent);
}

int ComputeAutoExposure(const CDIBPtr& image, double* exposure, int* contrast, double clipPercent,
                        FilterProgressCallback progress, void* userData) {
    if (image.IsEmpty() || !exposure || !contrast) return 0;
    CHistogramData data;
    CountProgress forward{progress, userData};
    if (!data.Compute(image, forward.Proc(), &forward) || data.Bins <= 0) return 0;
    if (progress) progress(userData, 0, 1);
    const int bins = data.Bins;
    const bool grey = image->IsGray();
    std::vector<double> cdf(static_cast<std::size_t>(bins));
    double running = 0;
    for (int i = 0; i < bins; ++i) {
        running += grey ? static_cast<double>(data.Luminance[i])
                        : static_cast<double>(data.Red[i]) + data.Green[i] + data.Blue[i];
        cdf[static_cast<std::size_t>(i)] = running;
    }
    if (running <= 0) return 0;
    for (double& c : cdf) c /= running;
    const double h = clipPercent / 100.0;
    int level = -1;
    for (int i = bins - 1; i >= 0; --i) {
        if (1.0 - cdf[static_cast<std::size_t>(i)] > h) {
            level = i;
            break;
        }
    }
    if (level <= 0) return 0;  // nearly black: no exposure to find
    const double m = static_cast<double>(level) / bins;
    const double y = m >= 0.04045 ? std::pow((m + 0.055) / 1.055, 2.4) : m / 12.92;
    *exposure = std::log2(1.0 / y);
    *contrast = 0;
    return 1;
}
