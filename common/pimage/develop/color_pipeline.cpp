#include "common/pimage/develop/color_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/light_curve_histograms.h"
#include "common/pimage/develop/tone_curve_table.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/raw/local_contrast.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

struct Counts {
    std::array<std::array<std::int64_t, 256>, 4> before{};
    std::array<std::array<std::int64_t, 256>, 4> after{};
    std::int64_t samples = 0;
};

// Pulls x toward -ln(1 - 0.99 x) / ln 100 by h x 0.3.
inline double RecoverHighlights(double x, double h) {
    constexpr double k = -0.21714724095162594;
    return x + (std::log((0.01 - 1.0) * x + 1.0) * k - x) * h * 0.3;
}

// Sector colour of a hue with the two HSL levels q and p.
void SectorColour(double hue, double q, double p, double out[3]) {
    const double h6 = hue * 6.0;
    const int k = static_cast<int>(std::trunc(h6));
    const double t = h6 - k;
    switch (k) {
        case 1: out[0] = q - t * (q - p), out[1] = q, out[2] = p; break;
        case 2: out[0] = p, out[1] = q, out[2] = p + t * (q - p); break;
        case 3: out[0] = p, out[1] = q - t * (q - p), out[2] = q; break;
        case 4: out[0] = p + t * (q - p), out[1] = p, out[2] = q; break;
        case 5: out[0] = q, out[1] = p, out[2] = q - t * (q - p); break;
        default: out[0] = q, out[1] = p + t * (q - p), out[2] = p; break;
    }
}

}  // namespace

CDIBPtr RunColorPipeline(const CDIBPtr& source, RECT region, int regionOnly, const ToneColorPassSettings& given,
                         const SelectiveLists& givenLists, CDevelopColorState& state, ColorPipelineCache& cache,
                         ToneColorPassHistograms* histograms) {
    const ToneColorPassSettings s = SaneSettings(given);
    const SelectiveLists sel = SaneLists(givenLists);
    // 1. Raw sources take the tone and colour pass.
    if (s.raw.isRaw) {
        ToneColorPassSettings raw = s;
        raw.noHistogram = regionOnly;
        raw.regionOnlySource = 0;
        return RunToneAndColorPass(source, region, raw, sel, state, histograms);
    }
    if (source.IsEmpty()) return {};
    // 3. Pixel format.
    const int bpp = source->GetBitCount();
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 64) return {};
    const bool grey = bpp == 8 || bpp == 16;
    const bool wide = bpp == 16 || bpp == 64;
    const int M = wide ? 65535 : 255;
    const int N = M + 1;
    const int shift = wide ? 8 : 0;
    const RGBQUAD* palette = bpp == 8 ? source->GetPalette() : nullptr;
    const int paletteSize = bpp == 8 ? source->GetPaletteSize() : 0;
    auto levelOf = [&](int i) { return (palette && i < paletteSize) ? palette[i].rgbGreen : i; };

    // 2, 4. Whole picture or region, sizes, sample step, mask scale.
    bool anyActive = false;
    for (const auto& group : sel.lists)
        for (const auto& kind : group) anyActive = anyActive || !kind.empty();
    const bool brushesActive = [&] {
        for (const auto& kind : sel.lists[0])
            if (!kind.empty()) return true;
        return false;
    }();
    const bool wholeImage = !regionOnly && !(brushesActive && s.selectiveEditing);
    const int srcW = source->GetWidth(), srcH = source->GetHeight();
    const int W = s.regionOnlySource ? s.fullWidth : srcW;
    const int H = s.regionOnlySource ? s.fullHeight : srcH;
    const double maskScale = sel.maskWidth && sel.maskHeight ? static_cast<double>(W) / sel.maskWidth : 1.0;
    const int step = std::max(1, static_cast<int>(std::trunc(std::sqrt(static_cast<double>(srcW) * srcH * 0.00001))));

    // 5. The region lies inside the picture.
    if (W < region.right || H < region.bottom || region.left < 0 || region.top < 0 || region.right <= region.left ||
        region.bottom <= region.top)
        return {};
    const int regionW = region.right - region.left, regionH = region.bottom - region.top;

    // 7. Output.
    CDIBPtr output = s.destination;
    if (output.IsEmpty())
        output = GetDIBFactory()->GetDIB(regionW, regionH, bpp, source->GetPaletteSize(), source->GetPalette(), nullptr,
                                         bpp == 16);
    if (output.IsEmpty() || output->GetBitCount() != bpp) return {};
    const bool outputIsFull = !s.destination.IsEmpty() && output->GetWidth() >= W && output->GetHeight() >= H &&
                              (output->GetWidth() != regionW || output->GetHeight() != regionH);

    // 8. Switches and exposure values.
    const DevelopColorSettings& c = s.color;
    const bool localExposure = sel.Uses(kSelectiveExposure);
    const bool localFill = sel.Uses(kSelectiveFillLight);
    const bool localContrast = sel.Uses(kSelectiveContrast);
    const bool blackAndWhite = c.exposureActive && s.treatment == 1;
    const bool localSaturation = sel.Uses(kSelectiveSaturation) && !blackAndWhite;
    const bool localVibrance = sel.Uses(kSelectiveVibrance) && !blackAndWhite;
    const bool localBands = sel.Uses(kSelectiveBands);
    const bool localCurves = sel.Uses(kSelectiveCurves);
    const bool localWhiteBalance = sel.Uses(kSelectiveWhiteBalance) && !blackAndWhite;
    const bool localOverlay = sel.Uses(kSelectiveOverlay) && !blackAndWhite;
    const bool clippingDisplay = s.showClipping && !grey;
    const bool tuning = s.clarity || s.softFocus || s.postCropVignette;
    if (tuning)
        sys::DebugOut("RunColorPipeline: clarity, soft focus and post-crop vignette skipped (no tuning filter)\n");
    const bool whiteBalance = localWhiteBalance || (c.whiteBalanceActive && !c.asShot &&
                                                    !(c.temperature == 4990 && c.tint == 0));
    const bool crossProcess = s.crossProcessActive && s.crossProcessStrength != 0.0;
    const bool splitTone = s.splitToneActive && (s.highlightsSaturation != 0 || s.shadowsSaturation != 0);
    const bool zevod = s.needsLightCurve != 0;
    const bool toneCurves = s.toneCurveTable != nullptr;
    const bool maskOverlay = anyActive && !grey && !s.maskOverlay.IsEmpty() && !tuning;

    double factor = localExposure ? 0.0 : 1.0, hr = 0, fill = 0, contrast = 0, black = 0, white = 1;
    double fillPlain = 0, contrastPlain = 0;
    if (c.exposureActive) {
        factor = localExposure ? c.exposure : std::pow(2.0, c.exposure);
        hr = c.highlightRecovery;
        fillPlain = c.fillLight;
        contrastPlain = c.contrast;
        const bool localTone = localFill || localContrast;
        fill = localTone ? c.fillLight : c.fillLight * c.fillLight;
        contrast = localTone ? c.contrast : (c.contrast < 1 ? c.contrast * 0.01 : c.contrast * 0.02);
        black = s.blackLevel / 255.0;
        white = s.whiteLevel / 255.0;
    }

    // 9. White balance.
    double globalWB[3];
    {
        const bool use = c.whiteBalanceActive && !c.asShot;
        ColorBalanceMultipliers(use ? c.temperature : 0, use ? c.tint : 0, c.strength * 0.01, &globalWB[0],
                                &globalWB[1], &globalWB[2]);
    }
    std::vector<int> highlightWeight;
    if (whiteBalance) {
        highlightWeight.resize(N);
        for (int i = 0; i < N; ++i)
            highlightWeight[i] = static_cast<int>(std::round((1.0 - std::pow(static_cast<double>(i) / M, 8)) * 16384.0));
    }

    // 10. Exposure.
    std::vector<std::int32_t> exposureLut;
    if (localExposure) {
        if (cache.exposureTable && std::abs(cache.exposureTableKey - hr) > 0.0001) cache.exposureTable.reset();
        if (!cache.exposureTable) {
            cache.exposureTable.reset(new std::uint16_t[256 * 256]);
            std::uint16_t* table = cache.exposureTable.get();
            par::For(256, 0, [&](par::BlockContext& block) {
                for (long long i = block.begin(); i < block.end(); ++i)
                    for (int n = 0; n < 256; ++n) {
                        const double g = std::pow(2.0, -8.0 + n * 0.0625);
                        double x = levelOf(static_cast<int>(i)) / 256.0;
                        if (hr > 0) x = RecoverHighlights(x, hr);
                        if (g != 1.0) x = ApplyPerceptualExposure(x, g);
                        table[i * 256 + n] = static_cast<std::uint16_t>(std::clamp(std::trunc(x * 256.0 + 0.5), 0.0, 65535.0));
                    }
            });
            cache.exposureTableKey = hr;
        }
    } else {
        exposureLut.resize(N);
        for (int i = 0; i < N; ++i) {
            double x = static_cast<double>(levelOf(i)) / M;
            if (hr > 0) x = RecoverHighlights(x, hr);
            if (factor != 1.0) x = ApplyPerceptualExposure(x, factor);
            exposureLut[i] = static_cast<std::int32_t>(std::trunc(x * M + 0.5));
        }
    }

    // 11. Fill and contrast.
    auto fillContrast = [&](int v, double fillAmount, double contrastAmount) {
        const double F = fillAmount > 0 ? fillAmount * 20.0 + 1.0 : 1.0;
        double x = static_cast<double>(v) / M;
        if (white != black) x = (x - black) / (white - black);
        if (contrastAmount != 0) {
            x = x + ((std::sin((v - M * 0.5) * std::numbers::pi / M) * 0.5 + 0.5) - x) * contrastAmount;
            x = std::clamp(x, 0.0, 1.0);
        }
        if (fillAmount != 0) x = std::log((F - 1.0) * x + 1.0) / std::log(F);
        // Levels outside the black-to-white range can leave the logarithm
        // without a value: such a level is black.
        const double level = std::trunc(x * M + 0.5);
        return std::isfinite(level) ? static_cast<int>(std::clamp(level, -2.0 * M, 2.0 * M)) : 0;
    };
    std::vector<std::int32_t> fillContrastLut;
    if (!localFill && !localContrast) {
        fillContrastLut.resize(N);
        for (int i = 0; i < N; ++i) fillContrastLut[i] = fillContrast(i, fill, contrast);
    }

    // 13. Light equaliser.
    std::vector<double> darkening(256, 1.0);
    std::unique_ptr<float[]> gainTable;
    int levelColumnOffset = 0, levelRowOffset = 0;
    if (zevod) {
        std::vector<double> brightening(256, 1.0);
        if (s.brighteningCurve.size() >= 256) brightening.assign(s.brighteningCurve.begin(), s.brighteningCurve.begin() + 256);
        if (s.darkeningCurve.size() >= 256) darkening.assign(s.darkeningCurve.begin(), s.darkeningCurve.begin() + 256);
        gainTable.reset(BuildLocalGainTable(brightening.data(), wide ? 1 : 0));
        const CDIBPtr& dark = s.darkeningLevels;
        const CDIBPtr& bright = s.brighteningLevels;
        if (dark.IsEmpty() || bright.IsEmpty() || dark->GetBitCount() != 8 || bright->GetBitCount() != 8 ||
            !dark->SameSize(bright) || dark->GetWidth() < regionW || dark->GetHeight() < regionH)
            return {};
        if (dark->GetWidth() < region.right) levelColumnOffset = -region.left;
        if (bright->GetHeight() < region.bottom) levelRowOffset = region.top;
    }

    // 19, 20. Cross process and split tone.
    std::unique_ptr<std::uint16_t[]> cross16;
    std::unique_ptr<std::uint8_t[]> cross8;
    if (crossProcess) {
        std::uint16_t* c16 = nullptr;
        std::uint8_t* c8 = nullptr;
        BuildCrossProcessCurves(&c16, &c8, M, wide ? 1 : 0);
        cross16.reset(c16);
        cross8.reset(c8);
    }
    std::vector<std::array<int, 3>> shadowColours, highlightColours;
    std::vector<double> balance;
    const float splitShadows = static_cast<float>(s.shadowsSaturation * 0.0075);
    const float splitHighlights = static_cast<float>(s.highlightsSaturation * 0.0075);
    if (splitTone) {
        shadowColours.resize(N);
        highlightColours.resize(N);
        balance.resize(N);
        const double centre = static_cast<float>(std::abs(s.balance) * 0.02) * 0.75 + 0.25;
        auto colourAt = [&](double hueDegrees, double l, std::array<int, 3>& out) {
            const double q = l > 0.5 ? 1.0 : 2.0 * l;
            const double p = 2.0 * l - q;
            double rgb[3];
            if (hueDegrees == -360.0)
                rgb[0] = rgb[1] = rgb[2] = l;
            else
                SectorColour(hueDegrees / 360.0, q, p, rgb);
            for (int k = 0; k < 3; ++k) out[k] = static_cast<int>(rgb[k] * M + 0.5);
        };
        std::vector<double> w(N);
        for (int i = 0; i < N; ++i) {
            const double l = static_cast<double>(i) / M;
            colourAt(s.shadowsHue, l, shadowColours[i]);
            colourAt(s.highlightsHue, l, highlightColours[i]);
            w[i] = l < centre ? 1.0 : std::exp(-(l - centre) * (l - centre) / (2.0 * 0.216 * 0.216));
        }
        for (int i = 0; i < N; ++i) balance[i] = s.balance >= 0 ? 1.0 - w[M - i] : w[i];
    }

    const CAdvancedColorProcessor* processor = s.colorProcessor;
    const int colourAmount = c.exposureActive ? static_cast<int>(std::round(c.highlightRecovery * 20.0)) + s.saturation : 0;

    const bool needMasks = anyActive || !sel.soloMask.IsEmpty() || maskOverlay;

    // 17. Loop rectangle.
    const RECT loop = wholeImage ? RECT{0, 0, W, H} : region;
    const int loopRows = loop.bottom - loop.top;
    std::atomic<bool> cancelled{false};
    std::atomic<long long> rowsDone{0};
    const std::thread::id caller = std::this_thread::get_id();
    const int bytes = bpp / 8;

    Counts totals = par::ForReduce(
        loopRows, brushesActive ? 10 : 0, Counts{},
        [&](par::BlockContext& block, Counts& counts) {
            CAdvancedColorProcessor::WeightList bandLists[3];
            for (long long li = block.begin(); li < block.end(); ++li) {
                if (cancelled.load(std::memory_order_relaxed)) return;
                const int y = loop.top + static_cast<int>(li);
                const int srcY = s.regionOnlySource ? y - region.top : y;
                const bool outputRow = y >= region.top && y < region.bottom;
                const bool sampleRow = wholeImage && (y % step) == 0;
                if (srcY >= 0 && srcY < srcH && (outputRow || sampleRow)) {
                    const std::uint8_t* src = source->GetScanLine(srcH - 1 - srcY);
                    std::uint8_t* out = nullptr;
                    int outColumnBase = region.left;
                    if (outputRow) {
                        if (outputIsFull) {
                            out = output->GetScanLine(output->GetHeight() - 1 - y);
                            outColumnBase = 0;
                        } else {
                            out = output->GetScanLine(output->GetHeight() - 1 - (y - region.top));
                        }
                    }
                    const std::uint8_t* darkRow = nullptr;
                    const std::uint8_t* brightRow = nullptr;
                    if (zevod) {
                        const int ly = y - levelRowOffset, lh = s.darkeningLevels->GetHeight();
                        if (ly >= 0 && ly < lh) {
                            darkRow = s.darkeningLevels->GetScanLine(lh - 1 - ly);
                            brightRow = s.brighteningLevels->GetScanLine(lh - 1 - ly);
                        }
                    }
                    const int rm = sel.MaskRow(y, maskScale);
                    for (int x = loop.left; x < loop.right; ++x) {
                        const bool outputPixel = outputRow && x >= region.left && x < region.right;
                        const bool sample = sampleRow && (x % step) == 0;
                        if (!outputPixel && !sample) continue;
                        const int srcX = s.regionOnlySource ? x - region.left : x;
                        if (srcX < 0 || srcX >= srcW) continue;
                        const int cm = needMasks ? sel.MaskColumn(x, maskScale) : 0;
                        if (!sel.soloMask.IsEmpty() && !s.destination.IsEmpty() &&
                            SelectiveLists::MaskValue(sel.soloMask, rm, cm) == 0)
                            continue;
                        int rgb[3];
                        switch (bpp) {
                            case 8: rgb[0] = rgb[1] = rgb[2] = src[srcX]; break;
                            case 16: rgb[0] = rgb[1] = rgb[2] = reinterpret_cast<const std::uint16_t*>(src)[srcX]; break;
                            case 24: rgb[0] = src[3 * srcX + 2], rgb[1] = src[3 * srcX + 1], rgb[2] = src[3 * srcX]; break;
                            default: {
                                const std::uint16_t* p = reinterpret_cast<const std::uint16_t*>(src) + 4 * srcX;
                                rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
                                break;
                            }
                        }
                        // Exposure.
                        if (localExposure) {
                            const double e = factor + sel.WeightedSum(kSelectiveExposure, rm, cm);
                            const double t = std::abs(e + 8.0) * 16.0;
                            const int j = static_cast<int>(std::trunc(t));
                            const double u = t - j;
                            const double q = wide ? 256.0 : 1.0;
                            for (int& v : rgb) {
                                const std::uint16_t* row = cache.exposureTable.get() + (v >> shift) * 256;
                                v = j < 255 ? static_cast<int>(std::trunc(row[j] * q + (row[j + 1] * q - row[j] * q) * u))
                                            : static_cast<int>(row[255] * q);
                            }
                        } else {
                            for (int& v : rgb) v = exposureLut[v];
                        }
                        // Light equaliser.
                        if (zevod && darkRow && brightRow) {
                            const int column = x + levelColumnOffset;
                            const int a = darkRow[column], b = brightRow[column];
                            const float g = static_cast<float>(darkening[a]);
                            const double z = (1.0 - g) * M + 0.5;
                            const float* L = gainTable.get() + b * 256;
                            for (int& v : rgb) {
                                if (wide)
                                    v = static_cast<int>(std::nearbyint(v * g * L[std::clamp(v, 0, 65535) >> 8] + z));
                                else
                                    v = static_cast<int>(std::nearbyint(g * L[std::clamp(v, 0, 255)] + z));
                            }
                        }
                        for (int& v : rgb) v = std::clamp(v, 0, M);
                        // Fill light and contrast.
                        if (localFill || localContrast) {
                            double sc = 0, sf = 0;
                            for (const auto& group : sel.lists) {
                                for (const auto& entry : group[kSelectiveContrast]) {
                                    const int m = SelectiveLists::MaskValue(entry.mask, rm, cm);
                                    if (m) sc += m / 255.0 * entry.value;
                                }
                                for (const auto& entry : group[kSelectiveFillLight]) {
                                    const int m = SelectiveLists::MaskValue(entry.mask, rm, cm);
                                    if (m) sf += m / 255.0 * entry.value;
                                }
                            }
                            const double f = (sf + fillPlain) * (sf + fillPlain);
                            const double cc = (sc + contrastPlain) > 0 ? (sc + contrastPlain) * 0.02 : (sc + contrastPlain) * 0.01;
                            for (int& v : rgb) v = fillContrast(v, f, cc);
                        } else {
                            for (int& v : rgb) v = fillContrastLut[v];
                        }
                        // White balance.
                        if (whiteBalance) {
                            double m[3] = {globalWB[0], globalWB[1], globalWB[2]};
                            if (localWhiteBalance)
                                for (const auto& group : sel.lists)
                                    for (const auto& entry : group[kSelectiveWhiteBalance]) {
                                        if (!entry.hasWhiteBalance) continue;
                                        const int mv = SelectiveLists::MaskValue(entry.mask, rm, cm);
                                        if (!mv) continue;
                                        const float w = mv / 255.0f;
                                        for (int k = 0; k < 3; ++k) m[k] += w * (entry.multipliers[k] - 1.0);
                                    }
                            const double clamped[3] = {std::clamp(m[0], 0.61, 1.85), std::clamp(m[1], 0.83, 1.299),
                                                       std::clamp(m[2], 0.46, 2.56)};
                            const int luma = std::clamp((rgb[2] * 117 + rgb[1] * 601 + rgb[0] * 306 + 512) >> 10, 0, M);
                            const int k = highlightWeight[luma];
                            for (int ch = 0; ch < 3; ++ch) {
                                const long long scaled = static_cast<long long>(std::nearbyint(static_cast<float>(
                                    static_cast<double>(rgb[ch]) * k * clamped[ch])));
                                rgb[ch] = static_cast<int>(std::clamp<long long>(
                                    (scaled + static_cast<long long>(16384 - k) * rgb[ch]) >> 14, 0, M));
                            }
                        }
                        // Colour processor.
                        if (processor)
                            ApplyColorProcessorStep(*processor, s.colorProcessorParams, sel, rm, cm, localSaturation,
                                                    localVibrance, localBands, colourAmount, bandLists, rgb);
                        // Colour overlay, at the source's scale.
                        if (localOverlay) {
                            double ox = 0, oy = 0, os = 0;
                            for (const auto& group : sel.lists)
                                for (const auto& entry : group[kSelectiveOverlay]) {
                                    const int mv = SelectiveLists::MaskValue(entry.mask, rm, cm);
                                    if (!mv || !(entry.overlaySaturation > 0)) continue;
                                    const double wa = mv / 255.0f * entry.overlaySaturation;
                                    const double angle = 2.0 * std::numbers::pi * entry.overlayHue;
                                    ox += wa * wa * std::cos(angle);
                                    oy += wa * wa * std::sin(angle);
                                    os += wa;
                                }
                            if (os > 0) {
                                ox /= os, oy /= os;
                                double hue = std::atan2(oy, ox) / (2.0 * std::numbers::pi);
                                if (hue < 0) hue += 1.0;
                                const double chroma = std::sqrt(ox * ox + oy * oy);
                                const int mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
                                const double T = mx + mn, twoM = 2.0 * M;
                                const double l = T / twoM;
                                const double sat = mx == mn ? 0.0 : (mx - mn) / (l > 0.5 ? twoM - T : T);
                                const double s2 = std::max(sat, chroma);
                                int target[3];
                                if (s2 != 0) {
                                    const double q = l > 0.5 ? s2 + l - T * s2 / twoM : (s2 + 1.0) * T / twoM;
                                    const double p = 2.0 * l - q;
                                    double col[3];
                                    SectorColour(hue, q, p, col);
                                    for (int k = 0; k < 3; ++k) target[k] = static_cast<int>(col[k] * M + 0.5);
                                } else {
                                    target[0] = target[1] = target[2] = static_cast<int>(l * M + 0.5);
                                }
                                if (wide) {
                                    const int alpha = static_cast<int>(std::trunc(chroma * 26214.0));
                                    for (int k = 0; k < 3; ++k) rgb[k] += ((target[k] - rgb[k]) * alpha) >> 16;
                                } else {
                                    const int alpha = static_cast<int>(std::trunc(chroma * 102.0));
                                    for (int k = 0; k < 3; ++k) rgb[k] += ((target[k] - rgb[k]) * alpha) >> 8;
                                }
                            }
                        }
                        // Cross process.
                        if (crossProcess) {
                            const double st = s.crossProcessStrength;
                            for (int k = 0; k < 3; ++k) {
                                const int v = std::clamp(rgb[k], 0, M);
                                const int curve = wide ? cross16[4 * v + k] : cross8[4 * v + (2 - k)];
                                rgb[k] = std::clamp(static_cast<int>(std::nearbyint(static_cast<float>(curve * st + (1.0 - st) * v))), 0, M);
                            }
                        }
                        // Split tone.
                        if (splitTone) {
                            for (int& v : rgb) v = std::clamp(v, 0, M);
                            const int mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
                            const float factorPos = wide ? 7.629511e-6f : 0.0019607844f;
                            const int pos = std::clamp(static_cast<int>(std::nearbyint((mx + mn) * static_cast<double>(M) * factorPos)), 0, M);
                            const double wb = balance[pos];
                            for (int k = 0; k < 3; ++k) {
                                const double hi = highlightColours[pos][k] * splitHighlights + (1.0 - splitHighlights) * rgb[k];
                                const double sh = shadowColours[pos][k] * splitShadows + (1.0 - splitShadows) * rgb[k];
                                rgb[k] = static_cast<int>(std::nearbyint(hi * (1.0 - wb) + sh * wb));
                            }
                        }
                        for (int& v : rgb) v = std::clamp(v, 0, M);
                        auto count = [&](std::array<std::array<std::int64_t, 256>, 4>& set) {
                            ++set[0][rgb[0] >> shift];
                            ++set[1][rgb[1] >> shift];
                            ++set[2][rgb[2] >> shift];
                            ++set[3][((rgb[2] * 117 + rgb[1] * 601 + rgb[0] * 306 + 512) >> 10) >> shift];
                        };
                        if (sample) count(counts.before);
                        // Tone curves.
                        if (toneCurves || localCurves) {
                            bool any = false;
                            int base[3];
                            for (int k = 0; k < 3; ++k) base[k] = toneCurves ? s.toneCurveTable[k * kToneCurvePlane + rgb[k]] : rgb[k];
                            int result[3] = {base[0], base[1], base[2]};
                            if (localCurves)
                                for (const auto& group : sel.lists)
                                    for (const auto& entry : group[kSelectiveCurves]) {
                                        if (entry.curves.size() < 3) continue;
                                        const int mv = SelectiveLists::MaskValue(entry.mask, rm, cm);
                                        if (!mv) continue;
                                        any = true;
                                        const float w = mv / 255.0f;
                                        for (int k = 0; k < 3; ++k) {
                                            const int v = rgb[k];
                                            const auto& curve = entry.curves[k];
                                            if (wide) {
                                                const int i = v / 257, i1 = std::min(i + 1, 255);
                                                const float t = (v % 257) * (1.0f / 257.0f);
                                                const float a = curve[i] * 257.0f, b = curve[i1] * 257.0f;
                                                result[k] += static_cast<int>(std::trunc((std::trunc(a + (b - a) * t) - v) * w));
                                            } else {
                                                result[k] += static_cast<int>(std::trunc((curve[v] - v) * w));
                                            }
                                        }
                                    }
                            for (int k = 0; k < 3; ++k) rgb[k] = std::clamp(any ? result[k] : base[k], 0, M);
                        }
                        if (sample) {
                            if (toneCurves) count(counts.after);
                            counts.samples += 3;
                        }
                        if (outputPixel) {
                            if (clippingDisplay) {
                                const float third = 1.0f / 3.0f;
                                int n = (rgb[0] >= M) + (rgb[1] >= M) + (rgb[2] >= M);
                                if (n > 0) {
                                    const float k = n * third;
                                    rgb[0] = static_cast<int>(std::nearbyint(rgb[0] * (1.0f - k) + M * k));
                                    rgb[1] = static_cast<int>(std::nearbyint(rgb[1] * (1.0f - k)));
                                    rgb[2] = static_cast<int>(std::nearbyint(rgb[2] * (1.0f - k)));
                                } else if ((n = (rgb[0] <= 0) + (rgb[1] <= 0) + (rgb[2] <= 0)) > 0) {
                                    const float k = n * third;
                                    rgb[0] = static_cast<int>(std::nearbyint(rgb[0] * (1.0f - k)));
                                    rgb[1] = static_cast<int>(std::nearbyint(rgb[1] * (1.0f - k) + M * k));
                                    rgb[2] = static_cast<int>(std::nearbyint(rgb[2] * (1.0f - k)));
                                }
                            }
                            int overlay = 0;
                            if (maskOverlay) overlay = SelectiveLists::MaskValue(s.maskOverlay, rm, cm);
                            if (overlay) {
                                if (wide) {
                                    const int o = static_cast<int>(overlay * 151.1764705882353);
                                    for (int k = 0; k < 3; ++k) rgb[k] += ((s.maskOverlayColor[k] - rgb[k]) * o) >> 16;
                                } else {
                                    const int o = static_cast<int>(overlay * 0.5882352941176471);
                                    for (int k = 0; k < 3; ++k) rgb[k] += ((s.maskOverlayColor[k] / 257 - rgb[k]) * o) / 255;
                                }
                            }
                            const int column = x - outColumnBase;
                            switch (bpp) {
                                case 8: out[column] = static_cast<std::uint8_t>(rgb[1]); break;
                                case 16: reinterpret_cast<std::uint16_t*>(out)[column] = static_cast<std::uint16_t>(rgb[1]); break;
                                case 24:
                                    out[bytes * column] = static_cast<std::uint8_t>(rgb[2]);
                                    out[bytes * column + 1] = static_cast<std::uint8_t>(rgb[1]);
                                    out[bytes * column + 2] = static_cast<std::uint8_t>(rgb[0]);
                                    break;
                                default: {
                                    std::uint16_t* p = reinterpret_cast<std::uint16_t*>(out) + 4 * column;
                                    p[0] = static_cast<std::uint16_t>(rgb[0]);
                                    p[1] = static_cast<std::uint16_t>(rgb[1]);
                                    p[2] = static_cast<std::uint16_t>(rgb[2]);
                                    break;
                                }
                            }
                        }
                    }
                }
                const long long done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
                if (s.progressCallback && std::this_thread::get_id() == caller) {
                    const float value = static_cast<float>(
                        (static_cast<double>(done) / loopRows * (s.progressEnd - s.progressStart) + s.progressStart) * 100.0);
                    if (!s.progressCallback(s.progressUserData, static_cast<int>(std::nearbyint(value)), 100)) cancelled = true;
                }
            }
        },
        [](Counts a, Counts b) {
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 256; ++i) a.before[k][i] += b.before[k][i], a.after[k][i] += b.after[k][i];
            a.samples += b.samples;
            return a;
        });

    if (histograms && wholeImage) {
        histograms->first = totals.before;
        histograms->final = toneCurves ? totals.after : totals.before;
        histograms->samples = totals.samples / 3;
        const double channelSamples = static_cast<double>(totals.samples);
        if (channelSamples > 0) {
            const auto& f = histograms->final;
            histograms->clippedHigh = (f[0][255] + f[1][255] + f[2][255]) / channelSamples;
            histograms->clippedLow = (f[0][0] + f[1][0] + f[2][0]) / channelSamples;
        }
        histograms->taken = true;
    }
    if (cancelled) return {};
    return output;
}
