#include "common/pimage/develop/light_curve_histograms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/pimage/develop/tone_curve_table.h"
#include "platform/par/par.h"

namespace {

bool MapsFit(const CDIBPtr& image, const CDIBPtr& a, const CDIBPtr& b) {
    return !image.IsEmpty() && !a.IsEmpty() && !b.IsEmpty() && a->GetBitCount() == 8 && b->GetBitCount() == 8 &&
           a->SameSize(image) && b->SameSize(image);
}

// Counts every row into per-block histograms (A then B, 2 x 65,536 each),
// summed in block order into the outputs.
template <class PixelRgb>
void Sweep(const CDIBPtr& image, const CDIBPtr& firstMap, const CDIBPtr& secondMap, int weightA, PixelRgb&& rgbOf,
           std::int32_t* histogramA, std::int32_t* histogramB) {
    const int w = image->GetWidth(), h = image->GetHeight();
    using Counts = std::vector<std::int32_t>;
    const Counts total = par::ForReduce(
        h, 0, Counts(2 * 65536, 0),
        [&](par::BlockContext& block, Counts& counts) {
            for (long long r = block.begin(); r < block.end(); ++r) {
                const int row = static_cast<int>(r);
                const std::uint8_t* l1 = firstMap->GetScanLine(row);
                const std::uint8_t* l2 = secondMap->GetScanLine(row);
                for (int col = 0; col < w; ++col) {
                    int rgb[3];
                    rgbOf(row, col, rgb);
                    counts[l1[col] * 256 + std::max({rgb[0], rgb[1], rgb[2]})] += weightA;
                    std::int32_t* b = counts.data() + 65536 + l2[col] * 256;
                    ++b[rgb[0]], ++b[rgb[1]], ++b[rgb[2]];
                }
            }
        },
        [](Counts a, Counts b) {
            for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
            return a;
        });
    std::copy(total.begin(), total.begin() + 65536, histogramA);
    std::copy(total.begin() + 65536, total.end(), histogramB);
}

}  // namespace

double ApplyPerceptualExposure(double x, double v) {
    return std::cbrt(std::log(1.0 + (std::pow(500.0, x * x * x) - 1.0) * v * v * v) / std::log(500.0));
}

int ComputeLightCurveHistogramsRgb(const CDIBPtr& image, const CDIBPtr& firstMap, const CDIBPtr& secondMap,
                                   const DevelopColorSettings& settings, std::int32_t* histogramA,
                                   std::int32_t* histogramB) {
    if (!MapsFit(image, firstMap, secondMap) || !histogramA || !histogramB) return 0;
    const int bpp = image->GetBitCount();
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const bool useBalance = settings.whiteBalanceActive && !settings.asShot;
    double mr, mg, mb;
    ColorBalanceMultipliers(useBalance ? settings.temperature : 0, useBalance ? settings.tint : 0,
                            settings.strength * 0.01, &mr, &mg, &mb);
    const double v = settings.exposureActive ? std::pow(2.0, settings.exposure) : 1.0;
    const bool wide = bpp == 16 || bpp == 64;
    const int n = wide ? 65536 : 256;
    const double u = n - 1;
    std::vector<int> red(n), green(n), blue(n);
    const RGBQUAD* palette = bpp == 8 ? image->GetPalette() : nullptr;
    const int paletteSize = bpp == 8 ? image->GetPaletteSize() : 0;
    for (int c = 0; c < n; ++c) {
        const int value = (palette && c < paletteSize) ? palette[c].rgbGreen : c;
        double x = value / u;
        if (v != 1.0) x = ApplyPerceptualExposure(x, v);
        auto level = [&](double m) { return static_cast<int>(std::clamp(std::trunc(u * x * m + 0.5), 0.0, u)); };
        red[c] = level(mr), green[c] = level(mg), blue[c] = level(mb);
    }
    const int shift = wide ? 8 : 0;
    Sweep(
        image, firstMap, secondMap, 3,
        [&](int row, int col, int* rgb) {
            const std::uint8_t* line = image->GetScanLine(row);
            switch (bpp) {
                case 8: rgb[0] = rgb[1] = rgb[2] = blue[line[col]]; break;
                case 16: rgb[0] = rgb[1] = rgb[2] = blue[reinterpret_cast<const std::uint16_t*>(line)[col]] >> shift; break;
                case 64: {
                    const std::uint16_t* p = reinterpret_cast<const std::uint16_t*>(line) + 4 * col;
                    rgb[0] = red[p[0]] >> shift, rgb[1] = green[p[1]] >> shift, rgb[2] = blue[p[2]] >> shift;
                    break;
                }
                default: {
                    const std::uint8_t* p = line + col * (bpp / 8);
                    rgb[0] = red[p[2]], rgb[1] = green[p[1]], rgb[2] = blue[p[0]];
                    break;
                }
            }
        },
        histogramA, histogramB);
    return 1;
}

int ComputeLightCurveHistogramsRaw(const CDIBPtr& image, const CDIBPtr& firstMap, const CDIBPtr& secondMap,
                                   CDevelopColorState& state, const DevelopColorSettings& settings,
                                   const DevelopRawColorInfo& raw, int fullTone, std::int32_t* histogramA,
                                   std::int32_t* histogramB) {
    if (!MapsFit(image, firstMap, secondMap) || image->GetBitCount() != 64 || !histogramA || !histogramB) return 0;
    dng::dng_matrix matrix;
    state.GetCameraMatrix(&matrix);
    if (raw.channelCount == 3 && matrix.Cols() >= 4)
        for (dng::uint32 r = 0; r < matrix.Rows(); ++r) matrix[r][3] = 0.0;
    const double k = (settings.exposureActive ? std::pow(2.0, settings.exposure) : 1.0) *
                     CDevelopColorState::BaselineExposureGain(raw, settings);
    const double clipLevel = std::trunc(std::trunc(CDevelopColorState::InputWhiteLevel(raw, settings)) * k);
    const long long clip = std::isfinite(clipLevel) ? static_cast<long long>(std::clamp(clipLevel, -1.0, 1e15)) : 0;
    // The sweep reads the one-dimensional channel tables: built here even
    // when selective exposure made the pass use the exposure tables.
    DevelopColorSettings flat = settings;
    flat.localExposure = 0;
    if (!state.BuildCameraColor(flat, raw, 65535)) return 0;
    state.BuildCameraCurveTable(settings, raw, 65535, 65536);
    const bool encode = state.workingEncodeTable && !settings.useLegacyCameraCurve;
    const int channels = raw.channelCount;
    const bool haveMatrix = matrix.Rows() >= 3 && matrix.Cols() >= 3;
    Sweep(
        image, firstMap, secondMap, 1,
        [&](int row, int col, int* rgb) {
            const std::uint16_t* p = reinterpret_cast<const std::uint16_t*>(image->GetScanLine(row)) + 4 * col;
            if (channels < 2) {
                rgb[0] = rgb[1] = rgb[2] = p[0] >> 8;
            } else if (fullTone) {
                double t[4];
                for (int c = 0; c < 4; ++c) t[c] = static_cast<double>(std::min<long long>(clip, state.channelTables[c][p[c]]));
                int v16[3];
                for (int r = 0; r < 3; ++r) {
                    double sum = 0;
                    if (haveMatrix) {
                        for (dng::uint32 c = 0; c < matrix.Cols() && c < 4; ++c) sum += matrix[r][c] * t[c];
                    } else {
                        sum = t[r];
                    }
                    v16[r] = static_cast<int>(std::clamp(std::trunc(sum), 0.0, 65535.0));
                    if (encode) v16[r] = std::clamp(state.workingEncodeTable[v16[r]], 0, 65535);
                    rgb[r] = state.cameraCurveTable[r * kToneCurvePlane + v16[r]] >> 8;
                }
            } else {
                rgb[0] = p[0] >> 8, rgb[1] = p[1] >> 8, rgb[2] = p[2] >> 8;
            }
        },
        histogramA, histogramB);
    return 1;
}
