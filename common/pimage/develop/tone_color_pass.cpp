#include "common/pimage/develop/tone_color_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/tone_curve_table.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/raw/local_contrast.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

constexpr double kExposureStep = 16.0 / 700.0;

inline int Clamp16(double v) {
    if (!(v >= 0.0)) return 0;
    return v > 65535.0 ? 65535 : static_cast<int>(v);
}
inline int Clamp16i(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 65535)); }
// rint of a single-precision value.
inline double RintF(double v) { return std::nearbyint(static_cast<float>(v)); }

// The exposure row of an EV.
inline int ExposureRow(double e) {
    const int r = static_cast<int>(std::trunc((e + 8.0) / kExposureStep));
    return std::clamp(r, 0, 699);
}

// Channel value through row r of an exposure table, interpolated between
// its 256 columns.
inline int ExposureLookup(const std::uint16_t* table, int r, int v) {
    const std::uint16_t* row = table + r * 256;
    const int k = v / 256;
    if (k >= 255) return row[255];
    return static_cast<int>(std::trunc(row[k] + (row[k + 1] - row[k]) * (v / 256.0 - k)));
}

// 2^e, or its bit-level approximation: the double whose high word is
// trunc(e x 1109377 + 1072632447).
inline double PowerOfTwo(double e, bool fast) {
    if (!fast) return std::pow(2.0, e);
    if (e == 0.0) return 1.0;
    const std::uint64_t high = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(e * 1109377.0 + 1072632447.0)));
    const std::uint64_t bits = high << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Counts {
    std::array<std::array<std::int64_t, 256>, 4> first{};
    std::array<std::array<std::int64_t, 256>, 4> final{};
    std::int64_t samples = 0;
};

void Count(std::array<std::array<std::int64_t, 256>, 4>& c, int r, int g, int b) {
    ++c[0][r >> 8];
    ++c[1][g >> 8];
    ++c[2][b >> 8];
    ++c[3][((306 * r + 601 * g + 117 * b + 512) >> 10) >> 8];
}

}  // namespace

int SelectiveLists::MaskRow(int y, double scale) const {
    int rm = static_cast<int>(std::trunc(y / scale));
    if (rowOffset != 0 && rm + rowOffset < maskHeight && rm + rowOffset >= 1) rm += rowOffset;
    if (maskHeight > 0) rm = std::clamp(rm, 0, maskHeight - 1);
    return rm;
}

int SelectiveLists::MaskColumn(int x, double scale) const {
    int cm = static_cast<int>(RintF(x / scale));
    if (columnOffset != 0 && cm + columnOffset < maskWidth && cm + columnOffset > 0) cm += columnOffset;
    if (maskWidth > 0) cm = std::clamp(cm, 0, maskWidth - 1);
    return cm;
}

int SelectiveLists::MaskValue(const CDIBPtr& mask, int row, int column) {
    if (mask.IsEmpty() || row < 0 || row >= mask->GetHeight() || column < 0 || column >= mask->GetWidth()) return 0;
    return mask->GetScanLine(mask->GetHeight() - 1 - row)[column];
}

double SelectiveLists::WeightedSum(int kind, int row, int column) const {
    double sum = 0;
    for (const auto& group : lists)
        for (const auto& entry : group[kind]) {
            const int m = MaskValue(entry.mask, row, column);
            if (m) sum += entry.value * m * 0.00392156862745098;
        }
    return sum;
}

void ApplyColorProcessorStep(const CAdvancedColorProcessor& processor, const CAdvancedColorProcessorParams* params,
                             const SelectiveLists& sel, int rm, int cm, bool localSaturation, bool localVibrance,
                             bool localBands, int globalSaturation, std::vector<std::pair<float, int>>* bandLists,
                             int rgb[3]) {
    const bool cubeMode = processor.Mode() == 1 || processor.Mode() == 2;
    bool local = false;
    int sat = 0, vib = 0;
    if (localSaturation || localVibrance || localBands) {
        float fs = 0, fv = 0;
        for (int g = 0; g < 3; ++g) {
            bandLists[g].clear();
            for (const auto& entry : sel.lists[g][kSelectiveSaturation]) {
                const int mv = SelectiveLists::MaskValue(entry.mask, rm, cm);
                if (mv && localSaturation) fs += static_cast<float>(entry.value) * (mv * 0.003921569f);
            }
            for (const auto& entry : sel.lists[g][kSelectiveVibrance]) {
                const int mv = SelectiveLists::MaskValue(entry.mask, rm, cm);
                if (mv && localVibrance) fv += static_cast<float>(entry.value) * (mv * 0.003921569f);
            }
            for (const auto& entry : sel.lists[g][kSelectiveBands]) {
                const int mv = SelectiveLists::MaskValue(entry.mask, rm, cm);
                if (mv && entry.hasBands) bandLists[g].emplace_back(mv / 255.0f, entry.index);
            }
        }
        sat = static_cast<int>(std::round(fs));
        vib = static_cast<int>(std::round(fv));
        local = sat != 0 || vib != 0 || !bandLists[0].empty() || !bandLists[1].empty() || !bandLists[2].empty();
    }
    if (local) {
        if (cubeMode && params)
            processor.ProcessPixelAppearance(*params, rgb[0], rgb[1], rgb[2], sat, vib, bandLists[0], bandLists[1],
                                             bandLists[2]);
        else
            processor.ProcessPixelHsl(rgb[0], rgb[1], rgb[2], sat + globalSaturation, vib, bandLists[0], bandLists[1],
                                      bandLists[2]);
    } else if (cubeMode) {
        processor.LookupColorTable(rgb[0], rgb[1], rgb[2]);
    } else {
        static const CAdvancedColorProcessor::WeightList none;
        processor.ProcessPixelHsl(rgb[0], rgb[1], rgb[2], globalSaturation, 0, none, none, none);
    }
}

namespace {

double Finite(double v, double lo, double hi, double otherwise = 0.0) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
}

}  // namespace

ToneColorPassSettings SaneSettings(const ToneColorPassSettings& in) {
    ToneColorPassSettings s = in;
    DevelopColorSettings& c = s.color;
    c.exposure = Finite(c.exposure, -16.0, 16.0);
    c.highlightRecovery = Finite(c.highlightRecovery, -4.0, 4.0);
    c.fillLight = Finite(c.fillLight, -4.0, 4.0);
    c.contrast = std::clamp(c.contrast, -1000, 1000);
    c.strength = std::clamp(c.strength, -1000, 1000);
    s.raw.baselineExposure = Finite(s.raw.baselineExposure, -16.0, 16.0);
    for (double& m : s.raw.asShotMultipliers) m = Finite(m, 1e-6, 1e6, 1.0);
    s.crossProcessStrength = Finite(s.crossProcessStrength, -4.0, 4.0);
    s.detailScale = Finite(s.detailScale, 0.0, 1e6, 1.0);
    for (auto* curve : {&s.brighteningCurve, &s.darkeningCurve})
        for (double& v : *curve) v = Finite(v, 0.0, 1e6, 1.0);
    return s;
}

SelectiveLists SaneLists(const SelectiveLists& in) {
    SelectiveLists l = in;
    for (auto& group : l.lists)
        for (auto& kind : group)
            for (auto& e : kind) {
                e.value = Finite(e.value, -1000.0, 1000.0);
                for (double& m : e.multipliers) m = Finite(m, 0.0, 100.0, 1.0);
                e.overlaySaturation = static_cast<float>(Finite(e.overlaySaturation, 0.0, 1.0));
                e.overlayHue = static_cast<float>(Finite(e.overlayHue, -16.0, 16.0));
            }
    return l;
}

void Rgb16ToHsl(int r, int g, int b, double* h, double* s, double* l) {
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *l = (mx + mn) / 131070.0;
    if (mx == mn) {
        *s = 0.0;
        *h = -1.0;
        return;
    }
    const double span = mx - mn;
    *s = *l <= 0.5 ? span / (mx + mn) : span / (131070.0 - (mx + mn));
    const double d = 6.0 * span;
    if (r == mx)
        *h = g == mn ? 5.0 / 6.0 + (mx - b) / d : 1.0 / 6.0 - (mx - g) / d;
    else if (g == mx)
        *h = b == mn ? 1.0 / 6.0 + (mx - r) / d : 0.5 - (mx - b) / d;
    else
        *h = r == mn ? 0.5 + (mx - g) / d : 5.0 / 6.0 - (mx - r) / d;
}

void HslToRgb16(double h, double s, double l, int* r, int* g, int* b) {
    double rgb[3];
    if (s == 0.0 || h < 0.0) {
        rgb[0] = rgb[1] = rgb[2] = l;
    } else {
        const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double p = 2.0 * l - q;
        const double hh = 6.0 * h;
        int k = static_cast<int>(std::trunc(hh));
        const double f = hh - k;
        const double u = p + f * (q - p), w = q - f * (q - p);
        if (k >= 6) k = 0;
        switch (k) {
            case 0: rgb[0] = q, rgb[1] = u, rgb[2] = p; break;
            case 1: rgb[0] = w, rgb[1] = q, rgb[2] = p; break;
            case 2: rgb[0] = p, rgb[1] = q, rgb[2] = u; break;
            case 3: rgb[0] = p, rgb[1] = w, rgb[2] = q; break;
            case 4: rgb[0] = u, rgb[1] = p, rgb[2] = q; break;
            default: rgb[0] = q, rgb[1] = p, rgb[2] = w; break;
        }
    }
    *r = Clamp16(rgb[0] * 65535.0 + 0.5);
    *g = Clamp16(rgb[1] * 65535.0 + 0.5);
    *b = Clamp16(rgb[2] * 65535.0 + 0.5);
}

CDIBPtr RunToneAndColorPass(const CDIBPtr& source, RECT region, const ToneColorPassSettings& given,
                            const SelectiveLists& givenLists, CDevelopColorState& state,
                            ToneColorPassHistograms* histograms) {
    const ToneColorPassSettings s = SaneSettings(given);
    const SelectiveLists sel = SaneLists(givenLists);
    // 1. Sixteen bits per channel only.
    if (source.IsEmpty() || source->GetBitCount() != 64) return {};

    // 2, 3. Histogram suppression, sizes, histogram step and mask scale.
    bool anyActive = false;
    for (const auto& group : sel.lists)
        for (const auto& kind : group) anyActive = anyActive || !kind.empty();
    const bool solo = !sel.soloMask.IsEmpty();
    const bool suppressed = anyActive ? (s.selectiveEditing || s.noHistogram) : (s.noHistogram && !solo);
    const int srcW = source->GetWidth(), srcH = source->GetHeight();
    const int fullW = s.regionOnlySource ? s.fullWidth : srcW;
    const int fullH = s.regionOnlySource ? s.fullHeight : srcH;
    const int step = std::max(1, static_cast<int>(std::trunc(std::sqrt(static_cast<double>(srcW) * srcH * 0.00001))));
    const double maskScale = sel.maskWidth && sel.maskHeight ? static_cast<double>(fullW) / sel.maskWidth : 1.0;

    // 4. The region lies inside the full image.
    if (region.right > fullW || region.bottom > fullH || region.left < 0 || region.top < 0 ||
        region.right <= region.left || region.bottom <= region.top)
        return {};
    const int regionW = region.right - region.left, regionH = region.bottom - region.top;

    // 6. Output.
    CDIBPtr output = s.destination;
    if (output.IsEmpty()) output = GetDIBFactory()->GetDIB(regionW, regionH, 64);
    if (output.IsEmpty() || output->GetBitCount() != 64 || output->GetWidth() < regionW ||
        output->GetHeight() < regionH)
        return {};

    // 7. Switches. The colour state builds its two-dimensional tables for
    // the kinds the selective adjustments use.
    const bool localExposure = sel.Uses(kSelectiveExposure);
    const bool localFill = sel.Uses(kSelectiveFillLight);
    const bool localContrast = sel.Uses(kSelectiveContrast);
    DevelopColorSettings c = s.color;
    c.localExposure = localExposure;
    c.localFillLight = localFill;
    c.localContrast = localContrast;
    const bool blackAndWhite = c.exposureActive && s.treatment == 1;
    const bool localSaturation = sel.Uses(kSelectiveSaturation) && !blackAndWhite;
    const bool localVibrance = sel.Uses(kSelectiveVibrance) && !blackAndWhite;
    const bool localBands = sel.Uses(kSelectiveBands);
    const bool localCurves = sel.Uses(kSelectiveCurves);
    const bool localWhiteBalance = sel.Uses(kSelectiveWhiteBalance) && !blackAndWhite;
    const bool localOverlay = sel.Uses(kSelectiveOverlay) && !blackAndWhite;
    const bool highlightRecovery = c.exposureActive && c.highlightRecovery > 0;
    const bool fillOn = (c.exposureActive && c.fillLight > 0) || localFill;
    const bool contrastOn = (c.exposureActive && c.contrast != 0) || localContrast;
    const bool colourProcessing = s.colorProcessor != nullptr;
    const bool toneCurves = s.toneCurveTable != nullptr || localCurves;
    const bool zevod = s.needsLightCurve && (s.finalRender || s.useResponseCurves);
    const bool responseZevod = zevod && s.useResponseCurves;
    const bool defringe = s.defringeStrength >= 1 && !s.defringeMask.IsEmpty();
    const bool crossProcess = s.crossProcessActive && s.crossProcessStrength != 0.0;
    const bool splitTone = s.splitToneActive && (s.highlightsSaturation != 0 || s.shadowsSaturation != 0);
    const bool histogramOn = s.takeHistogram && s.finalRender && !s.regionOnlySource && !suppressed;
    const bool clippingDisplay = s.showClipping && s.raw.channelCount > 1;
    const bool tuning = s.finalRender && (s.clarity || s.softFocus || s.postCropVignette);
    if (tuning)
        sys::DebugOut("RunToneAndColorPass: clarity, soft focus and post-crop vignette skipped (no tuning filter); "
                      "the output conversion and clipping display stay in the sweep\n");
    if (localBands && !colourProcessing)
        sys::DebugOut("RunToneAndColorPass: local colour bands skipped (no colour processor prepared)\n");

    // 8. Exposure factor, fill amount, baseline gain.
    const double baseline = CDevelopColorState::BaselineExposureGain(s.raw, c);
    double factor, fillAmount = 0;
    if (c.exposureActive) {
        factor = localExposure ? c.exposure : std::pow(2.0, c.exposure);
        fillAmount = localFill ? c.fillLight : c.fillLight * c.fillLight;
    } else {
        factor = localExposure ? 0.0 : 1.0;
    }
    if (!localExposure) factor *= baseline;

    // 9. Defringe.
    const double hueCentre = (s.defringeColor - 50) * 0.005 + 0.8;
    float defringeK = static_cast<float>(s.defringeStrength * 0.1);
    std::array<float, 256> hueWeights{};
    if (defringe) {
        for (int i = 0; i < 256; ++i) hueWeights[i] = static_cast<float>(std::exp(-(i - 128.0) * (i - 128.0) / 128.0));
        defringeK *= static_cast<float>((s.defringeRadius * s.detailScale - 1.0) * 0.1 + 1.0);
    }

    // 10. Level images of the light equaliser.
    int levelColumnOffset = 0;
    bool levelRowsFromRegion = false;
    if (zevod) {
        const CDIBPtr& dark = s.darkeningLevels;
        const CDIBPtr& bright = s.brighteningLevels;
        if (dark.IsEmpty() || bright.IsEmpty() || dark->GetBitCount() != 8 || bright->GetBitCount() != 8 ||
            !dark->SameSize(bright) || dark->GetWidth() < regionW || dark->GetHeight() < regionH)
            return {};
        if (dark->GetWidth() < region.right) levelColumnOffset = -region.left;
        levelRowsFromRegion = dark->GetHeight() < region.bottom;
    }

    // 12. Light curves and the local gain table.
    std::vector<double> brightening(256, 1.0), darkening(256, 1.0);
    if (s.needsLightCurve) {
        if (s.brighteningCurve.size() >= 256) brightening.assign(s.brighteningCurve.begin(), s.brighteningCurve.begin() + 256);
        if (s.darkeningCurve.size() >= 256) darkening.assign(s.darkeningCurve.begin(), s.darkeningCurve.begin() + 256);
    }
    std::unique_ptr<float[]> gainTable;
    if (zevod && !responseZevod) gainTable.reset(BuildLocalGainTable(brightening.data(), 1));

    // 13. The colour state.
    if (!state.Prepare(c, s.raw, brightening.data(), darkening.data(), 65535, 65536)) return {};
    const std::uint16_t* T[4] = {state.channelTables[0].get(), state.channelTables[1].get(),
                                 state.channelTables[2].get(), state.channelTables[3].get()};
    const std::uint16_t* E[4] = {state.exposureTables[0].get(), state.exposureTables[1].get(),
                                 state.exposureTables[2].get(), state.exposureTables[3].get()};
    const std::int32_t* HR = highlightRecovery ? state.highlightTable.get() : nullptr;
    const std::uint16_t* F1 = state.fillLightTable.get();
    const std::uint16_t* F2 = state.fillLightTable2D.get();
    const std::int32_t* W = state.workingEncodeTable.get();
    const std::int32_t* WD = state.workingDecodeTable.get();
    const std::int32_t* OE = state.outputEncodeTable.get();
    const std::int32_t* K1 = state.contrastTable.get();
    const std::int32_t* K2 = state.contrastTable2D.get();
    const std::int32_t* G1 = state.brightenGain.get();
    const std::int32_t* G2 = state.darkenGain.get();
    const std::int32_t* O = state.darkenOffset.get();
    const std::uint16_t* CC = state.cameraCurveTable.get();

    // 16, 17. Highlight scale and matrices.
    const double hrScale = highlightRecovery ? 65535.0 / state.HighlightRecoveryCurve(65535, c.highlightRecovery) : 1.0;
    double M[3][4] = {};
    const bool colour = s.raw.channelCount > 1;
    if (state.cameraToWorking.Rows() >= 3)
        for (int r = 0; r < 3; ++r)
            for (dng::uint32 k = 0; k < state.cameraToWorking.Cols() && k < 4; ++k)
                M[r][k] = (s.raw.channelCount == 3 && k == 3) ? 0.0 : state.cameraToWorking[r][k];
    else
        for (int r = 0; r < 3; ++r) M[r][r] = 1.0;
    double N[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (state.workingToOutput.Rows() >= 3 && state.workingToOutput.Cols() >= 3)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) N[r][k] = state.workingToOutput[r][k];

    // 20, 21. Cross process and split tone.
    std::unique_ptr<std::uint16_t[]> cross;
    if (crossProcess) {
        std::uint16_t* curves = nullptr;
        BuildCrossProcessCurves(&curves, nullptr, 65535, 1);
        cross.reset(curves);
    }
    std::vector<std::array<std::uint16_t, 3>> shadows, highlights;
    std::vector<double> balance;
    const double splitA = s.shadowsSaturation * 0.0075, splitB = s.highlightsSaturation * 0.0075;
    if (splitTone) {
        shadows.resize(65536);
        highlights.resize(65536);
        balance.resize(65536);
        const double centre = std::abs(s.balance) * 0.015 + 0.25;
        auto weight = [centre](double e) {
            return e < centre ? 1.0 : std::exp(-(e - centre) * (e - centre) / (2.0 * 0.216 * 0.216));
        };
        for (int i = 0; i < 65536; ++i) {
            const double l = i / 65535.0;
            int r, g, b;
            HslToRgb16(s.shadowsHue / 360.0, 1.0, l, &r, &g, &b);
            shadows[i] = {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(b)};
            HslToRgb16(s.highlightsHue / 360.0, 1.0, l, &r, &g, &b);
            highlights[i] = {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(b)};
            balance[i] = s.balance >= 0 ? 1.0 - weight((65535 - i) / 65535.0) : weight(l);
        }
    }

    // 23. Loop rectangle; 27. falloff table.
    const RECT loop = histogramOn ? RECT{0, 0, fullW, fullH} : region;
    std::vector<int> falloff(65537);
    for (int i = 0; i <= 65536; ++i) {
        const double x = std::min(i, 65535) / 65535.0;
        falloff[i] = static_cast<int>(std::round((1.0 - std::pow(x, 8)) * 16384.0));
    }
    const CAdvancedColorProcessor* processor = s.colorProcessor;

    auto maskRow = [&](int y) { return sel.MaskRow(y, maskScale); };
    auto maskColumn = [&](int x) { return sel.MaskColumn(x, maskScale); };
    auto maskValue = &SelectiveLists::MaskValue;
    auto weightedSum = [&](int kind, int rm, int cm) { return sel.WeightedSum(kind, rm, cm); };

    const bool needMasks = anyActive || solo || !s.maskOverlay.IsEmpty();

    // 28. The sweep.
    const int loopRows = loop.bottom - loop.top;
    std::atomic<bool> cancelled{false};
    std::atomic<long long> rowsDone{0};
    const std::thread::id caller = std::this_thread::get_id();
    const bool localExposureTables = localExposure && E[0];
    const bool defringeApplied = defringe && s.finalRender;

    Counts totals = par::ForReduce(
        loopRows, 0, Counts{},
        [&](par::BlockContext& block, Counts& counts) {
            CAdvancedColorProcessor::WeightList bandLists[3];
            for (long long li = block.begin(); li < block.end(); ++li) {
                if (cancelled.load(std::memory_order_relaxed)) return;
                const int y = loop.top + static_cast<int>(li);
                const int srcY = s.regionOnlySource ? y - region.top : y;
                const bool rowInOutput = y >= region.top && y < region.bottom;
                const bool sampleRow = histogramOn && (li % step) == 0;
                if (srcY >= 0 && srcY < srcH && (rowInOutput || sampleRow)) {
                    const std::uint16_t* src = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(srcH - 1 - srcY));
                    std::uint16_t* out = rowInOutput ? reinterpret_cast<std::uint16_t*>(
                                                           output->GetScanLine(output->GetHeight() - 1 - (y - region.top)))
                                                     : nullptr;
                    const std::uint8_t* darkRow = nullptr;
                    const std::uint8_t* brightRow = nullptr;
                    if (zevod) {
                        const int ly = levelRowsFromRegion ? y - region.top : y;
                        const int lh = s.darkeningLevels->GetHeight();
                        if (ly >= 0 && ly < lh) {
                            darkRow = s.darkeningLevels->GetScanLine(lh - 1 - ly);
                            brightRow = s.brighteningLevels->GetScanLine(lh - 1 - ly);
                        }
                    }
                    const std::uint8_t* fringeRow = nullptr;
                    if (defringe) {
                        const int my = y - loop.top, mh = s.defringeMask->GetHeight();
                        if (my < mh) fringeRow = s.defringeMask->GetScanLine(mh - 1 - my);
                    }
                    const int rm = maskRow(y);
                    const long long clipPerRow = static_cast<long long>(std::trunc(factor * 65535.0));

                    for (int x = loop.left; x < loop.right; ++x) {
                        const bool inRegion = rowInOutput && x >= region.left && x < region.right;
                        const bool sample = sampleRow && ((x - loop.left) % step) == 0;
                        if (!inRegion && !sample) continue;
                        const int srcX = s.regionOnlySource ? x - region.left : x;
                        if (srcX < 0 || srcX >= srcW) continue;
                        // Mask columns only when some mask is read.
                        const int cm = needMasks ? maskColumn(x) : 0;
                        if (solo && !s.destination.IsEmpty() && maskValue(sel.soloMask, rm, cm) == 0) continue;

                        // ---- tone stage ----
                        const std::uint16_t* px = src + 4 * srcX;
                        int ch[4] = {px[0], px[1], px[2], px[3]};
                        double e = 0;
                        int exposureRow = 0;
                        if (localExposure) {
                            e = std::clamp(factor + weightedSum(kSelectiveExposure, rm, cm), -8.0, 8.0);
                            exposureRow = ExposureRow(e);
                        }
                        auto channelLookup = [&](int k, int v) {
                            if (s.keepChannelValues) return v;
                            if (localExposureTables) return ExposureLookup(E[k], exposureRow, v);
                            return T[k] ? static_cast<int>(T[k][v]) : v;
                        };
                        for (int k = 0; k < 4; ++k) ch[k] = channelLookup(k, ch[k]);
                        int rgb[3];
                        if (!s.fullTone) {
                            rgb[0] = ch[0], rgb[1] = ch[1], rgb[2] = ch[2];
                        } else {
                            if (HR)
                                for (int& v : ch) v = HR[v];
                            if (fillOn) {
                                if (localFill && F2) {
                                    float amount = static_cast<float>((fillAmount + weightedSum(kSelectiveFillLight, rm, cm)) * 256.0);
                                    int a = static_cast<int>(std::nearbyint(amount));
                                    if (a > 255) a = 255;
                                    if (a >= 1)
                                        for (int& v : ch) {
                                            v = Clamp16i(v);
                                            const int r = v >> 8, f = v & 255;
                                            const int lo = F2[r * 256 + a], hi = F2[(r + 1) * 256 + a];
                                            v = lo + static_cast<int>(std::nearbyint((hi - lo) * f / 256.0));
                                        }
                                } else if (F1) {
                                    for (int& v : ch) v = F1[Clamp16i(v)];
                                }
                            }
                            if (colour) {
                                long long clip = clipPerRow;
                                if (localExposure)
                                    clip = static_cast<long long>(std::trunc(PowerOfTwo(e, sel.fastExposure) * baseline * 65535.0));
                                auto dot = [&](int r, const double* v) {
                                    return M[r][0] * v[0] + M[r][1] * v[1] + M[r][2] * v[2] + M[r][3] * v[3];
                                };
                                const double v[4] = {double(ch[0]), double(ch[1]), double(ch[2]), double(ch[3])};
                                if (highlightRecovery || std::any_of(ch, ch + 4, [clip](int x) { return x > clip; })) {
                                    const double S = std::max(0.0, dot(0, v)) + std::max(0.0, dot(1, v)) + std::max(0.0, dot(2, v));
                                    double m[4];
                                    for (int k = 0; k < 4; ++k) {
                                        double t = channelLookup(k, px[k]);
                                        if (highlightRecovery) t = std::nearbyint(t * hrScale + 0.5);
                                        m[k] = std::min(static_cast<double>(clip), t);
                                    }
                                    const double p[3] = {std::max(0.0, dot(0, m)), std::max(0.0, dot(1, m)), std::max(0.0, dot(2, m))};
                                    const double denominator = p[0] + p[1] + p[2];
                                    for (int k = 0; k < 3; ++k)
                                        rgb[k] = denominator > 0 ? Clamp16(std::nearbyint(S / denominator * p[k] + 0.5)) : 0;
                                } else {
                                    for (int k = 0; k < 3; ++k) rgb[k] = Clamp16(RintF(dot(k, v)));
                                }
                            } else {
                                rgb[0] = rgb[1] = rgb[2] = Clamp16i(ch[0]);
                            }
                            if (localWhiteBalance) {
                                double a[3] = {1.0, 1.0, 1.0};
                                for (const auto& group : sel.lists)
                                    for (const auto& entry : group[kSelectiveWhiteBalance]) {
                                        if (!entry.hasWhiteBalance) continue;
                                        const int mv = maskValue(entry.mask, rm, cm);
                                        if (!mv) continue;
                                        const float w = mv / 255.0f;
                                        for (int k = 0; k < 3; ++k) a[k] += (entry.multipliers[k] - 1.0) * w;
                                    }
                                const double f[3] = {std::clamp((a[0] - 1.0) * 0.5 + 1.0, 0.61, 1.85),
                                                     std::clamp((a[1] - 1.0) * 0.5 + 1.0, 0.83, 1.299),
                                                     std::clamp((a[2] - 1.0) * 0.5 + 1.0, 0.46, 2.56)};
                                const int lum = (306 * rgb[0] + 601 * rgb[1] + 117 * rgb[2] + 512) >> 10;
                                const int w = falloff[std::min(lum, 65536)];
                                for (int k = 0; k < 3; ++k) {
                                    const long long vw = static_cast<long long>(rgb[k]) * w;
                                    const long long scaled = static_cast<long long>(std::nearbyint(static_cast<float>(vw * f[k])));
                                    rgb[k] = Clamp16i((static_cast<long long>(rgb[k]) * (16384 - w) + scaled) >> 14);
                                }
                            }
                            if (localOverlay) {
                                float sy = 0, sx = 0, n = 0;
                                for (const auto& group : sel.lists)
                                    for (const auto& entry : group[kSelectiveOverlay]) {
                                        const int mv = maskValue(entry.mask, rm, cm);
                                        if (!mv || !(entry.overlaySaturation > 0)) continue;
                                        const float w = mv / 255.0f, sw = entry.overlaySaturation * w;
                                        const float angle = 2.0f * std::numbers::pi_v<float> * entry.overlayHue;
                                        sy += std::sin(angle) * sw * sw;
                                        sx += std::cos(angle) * sw * sw;
                                        n += sw;
                                    }
                                if (n > 0) {
                                    sy /= n, sx /= n;
                                    double hue = std::atan2(sy, sx) / (2.0 * std::numbers::pi);
                                    if (!(hue >= 0)) hue += 1.0;
                                    const double strength = std::sqrt(sx * sx + sy * sy);
                                    double h, sat, l;
                                    Rgb16ToHsl(rgb[0], rgb[1], rgb[2], &h, &sat, &l);
                                    int target[3];
                                    HslToRgb16(hue, std::max(sat, strength), l, &target[0], &target[1], &target[2]);
                                    const int alpha = static_cast<int>(std::trunc(strength * 26214.0));
                                    for (int k = 0; k < 3; ++k) rgb[k] += ((target[k] - rgb[k]) * alpha) >> 16;
                                }
                            }
                            if (responseZevod && brightRow && G1) {
                                const int g = G1[brightRow[x + levelColumnOffset]];
                                for (int& v : rgb) v = static_cast<int>(std::min<long long>((static_cast<long long>(v) * g) >> 12, 65535));
                            }
                            if (W && !c.useLegacyCameraCurve)
                                for (int& v : rgb) v = std::clamp(W[Clamp16i(v)], 0, 65535);
                            if (sample && s.histogramAfterTone) Count(counts.first, rgb[0], rgb[1], rgb[2]);
                            if (s.raw.cameraCurve.Flag && CC)
                                for (int k = 0; k < 3; ++k) rgb[k] = CC[k * kToneCurvePlane + Clamp16i(rgb[k])];
                        }

                        // ---- colour stage ----
                        if (s.finalRender) {
                            if (defringe && fringeRow && x - loop.left < s.defringeMask->GetWidth()) {
                                const int m = fringeRow[x - loop.left];
                                if (m) {
                                    double h, sat, l;
                                    Rgb16ToHsl(rgb[0], rgb[1], rgb[2], &h, &sat, &l);
                                    // A grey pixel (hue -1) and far hues fall outside the
                                    // weights: no defringe there.
                                    const int index = static_cast<int>(std::trunc(128.0 - std::abs(h - hueCentre) * 128.0));
                                    const float w = (h >= 0 && index >= 0 && index < 256) ? hueWeights[index] : 0.0f;
                                    if (w > 0.1f) {
                                        float s2 = (1.0f - m * 2.0f * w * defringeK / 256.0f) * static_cast<float>(sat);
                                        s2 = std::clamp(s2, 0.0f, 1.0f);
                                        if (s2 == 0.0f) {
                                            rgb[0] = rgb[1] = rgb[2] = Clamp16(l * 65535.0 + 0.5);
                                        } else {
                                            HslToRgb16(h, s2, l, &rgb[0], &rgb[1], &rgb[2]);
                                        }
                                    }
                                }
                            }
                            if (zevod && brightRow && darkRow) {
                                const int column = x + levelColumnOffset;
                                const int bb = brightRow[column], db = darkRow[column];
                                if (responseZevod) {
                                    for (int& v : rgb) v = Clamp16i(O[bb] + ((static_cast<long long>(v) * G2[bb]) >> 12));
                                } else {
                                    const double d = darkening[db];
                                    const double base = (1.0 - d) * 65535.0 + 0.5;
                                    for (int& v : rgb) {
                                        const int level = Clamp16i(v) >> 8;
                                        if (level == 0) {
                                            v = 0;
                                            continue;
                                        }
                                        v = Clamp16(RintF(gainTable[bb * 256 + level] * (v * d) + base));
                                    }
                                }
                            }
                            if (colourProcessing) {
                                for (int& v : rgb) v = Clamp16i(v);
                                ApplyColorProcessorStep(*processor, s.colorProcessorParams, sel, rm, cm, localSaturation,
                                                        localVibrance, localBands, s.saturation, bandLists, rgb);
                            }
                            if (crossProcess) {
                                const float st = static_cast<float>(s.crossProcessStrength);
                                for (int k = 0; k < 3; ++k) {
                                    const int v = Clamp16i(rgb[k]);
                                    rgb[k] = Clamp16(std::nearbyint(cross[4 * v + k] * st + (1.0f - st) * v));
                                }
                            }
                            if (splitTone) {
                                for (int& v : rgb) v = Clamp16i(v);
                                const int mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
                                const int L = Clamp16(std::nearbyint((mx + mn) * 65535.0 / 131070.0));
                                const double bal = balance[L];
                                for (int k = 0; k < 3; ++k)
                                    rgb[k] = Clamp16(std::nearbyint((shadows[L][k] * splitA + rgb[k] * (1.0 - splitA)) * bal +
                                                                    (highlights[L][k] * splitB + rgb[k] * (1.0 - splitB)) * (1.0 - bal)));
                            }
                            for (int& v : rgb) v = Clamp16i(v);
                            if (sample && !s.histogramAfterTone) Count(counts.first, rgb[0], rgb[1], rgb[2]);
                            if (toneCurves) {
                                if (s.toneCurveTable)
                                    for (int k = 0; k < 3; ++k) rgb[k] = s.toneCurveTable[k * kToneCurvePlane + rgb[k]];
                                if (localCurves) {
                                    const int base[3] = {rgb[0], rgb[1], rgb[2]};
                                    double change[3] = {0, 0, 0};
                                    bool any = false;
                                    for (const auto& group : sel.lists)
                                        for (const auto& entry : group[kSelectiveCurves]) {
                                            if (entry.curves.size() < 3) continue;
                                            const int mv = maskValue(entry.mask, rm, cm);
                                            if (!mv) continue;
                                            any = true;
                                            const float w = mv / 255.0f;
                                            for (int k = 0; k < 3; ++k) {
                                                const int u = base[k], i = u / 257, i1 = std::min(i + 1, 255);
                                                const float f = (u % 257) / 257.0f;
                                                const auto& curve = entry.curves[k];
                                                const float cv = std::trunc(curve[i] * 257.0f + (curve[i1] * 257.0f - curve[i] * 257.0f) * f);
                                                change[k] += std::trunc((cv - u) * w);
                                            }
                                        }
                                    if (any)
                                        for (int k = 0; k < 3; ++k) rgb[k] = Clamp16(base[k] + change[k]);
                                }
                            }
                            if (contrastOn) {
                                if (localContrast && K2) {
                                    const double total = c.contrast + weightedSum(kSelectiveContrast, rm, cm);
                                    if (total != 0) {
                                        const double xi = (total + 100.0) * 1.28;
                                        int i = static_cast<int>(RintF(xi));
                                        for (int& v : rgb) {
                                            const std::int32_t* row = K2 + (v >> 8) * 256;
                                            if (i > 254) {
                                                v = row[255];
                                            } else {
                                                const int i0 = std::max(i, 0);
                                                const double f = xi - std::trunc(xi);
                                                v = static_cast<int>(std::trunc(row[i0] + (row[i0 + 1] - row[i0]) * f));
                                            }
                                            v = Clamp16i(v);
                                        }
                                    }
                                } else if (K1) {
                                    for (int& v : rgb) v = std::clamp(K1[v], 0, 65535);
                                }
                            }
                            if (WD) {
                                double lin[3];
                                for (int k = 0; k < 3; ++k) lin[k] = WD[Clamp16i(rgb[k])];
                                for (int k = 0; k < 3; ++k)
                                    rgb[k] = Clamp16(RintF(N[k][0] * lin[0] + N[k][1] * lin[1] + N[k][2] * lin[2]));
                                if (OE)
                                    for (int& v : rgb) v = std::clamp(OE[v], 0, 65535);
                            }
                            if (sample) {
                                counts.samples += 3;
                                Count(counts.final, rgb[0], rgb[1], rgb[2]);
                            }
                        }

                        if (inRegion) {
                            if (clippingDisplay) {
                                const float third = 1.0f / 3.0f;
                                int n = (rgb[0] >= 65280) + (rgb[1] >= 65280) + (rgb[2] >= 65280);
                                if (n > 0) {
                                    const float k = n * third;
                                    rgb[0] = Clamp16(std::nearbyint(rgb[0] * (1.0f - k) + 65535.0f * k));
                                    rgb[1] = Clamp16(std::nearbyint(rgb[1] * (1.0f - k)));
                                    rgb[2] = Clamp16(std::nearbyint(rgb[2] * (1.0f - k)));
                                } else {
                                    n = (rgb[0] <= 255) + (rgb[1] <= 255) + (rgb[2] <= 255);
                                    if (n > 0) {
                                        const float k = n * third;
                                        rgb[0] = Clamp16(std::nearbyint(rgb[0] * (1.0f - k)));
                                        rgb[1] = Clamp16(std::nearbyint(rgb[1] * (1.0f - k) + 65535.0f * k));
                                        rgb[2] = Clamp16(std::nearbyint(rgb[2] * (1.0f - k)));
                                    }
                                }
                            }
                            std::uint16_t* d = out + 4 * (x - region.left);
                            for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint16_t>(Clamp16i(rgb[k]));
                            d[3] = 0;
                            if (!s.maskOverlay.IsEmpty()) {
                                const int m = maskValue(s.maskOverlay, rm, cm);
                                if (m) {
                                    const int o = static_cast<int>(std::trunc(m * 151.1764705882353));
                                    for (int k = 0; k < 3; ++k)
                                        d[k] = static_cast<std::uint16_t>(d[k] + (((s.maskOverlayColor[k] - d[k]) * o) >> 16));
                                }
                            }
                        }
                    }
                }
                const long long done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
                if (s.progressCallback && std::this_thread::get_id() == caller && li % 10 == 0) {
                    const double value =
                        (static_cast<double>(done) / loopRows * (s.progressEnd - s.progressStart) + s.progressStart) * 100.0;
                    if (!s.progressCallback(s.progressUserData, static_cast<int>(std::lround(value)), 100))
                        cancelled = true;
                }
            }
        },
        [](Counts a, Counts b) {
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 256; ++i) a.first[k][i] += b.first[k][i], a.final[k][i] += b.final[k][i];
            a.samples += b.samples;
            return a;
        });

    if (histograms && histogramOn) {
        histograms->first = totals.first;
        histograms->final = totals.final;
        histograms->samples = totals.samples / 3;
        const double channelSamples = static_cast<double>(totals.samples);
        if (channelSamples > 0) {
            histograms->clippedHigh = (totals.final[0][255] + totals.final[1][255] + totals.final[2][255]) / channelSamples;
            histograms->clippedLow = (totals.final[0][0] + totals.final[1][0] + totals.final[2][0]) / channelSamples;
        }
        histograms->taken = true;
    }
    if (cancelled) return {};
    if (defringeApplied) output->AddFlags(8);
    return output;
}
