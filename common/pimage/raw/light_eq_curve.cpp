#include "common/pimage/raw/light_eq_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/par/par.h"
#include "platform/system/eventlog.h"
#include "platform/system/profile.h"

namespace {

constexpr int kLevels = 256;

double Tuning(const char* key, int defaultValue) {
    return static_cast<double>(sys::GetTuningInt("LCE", key, defaultValue));
}

// Band i of `count`: its centre level; every band has sigma 150 / count.
double BandCenter(int count, int i) { return count == 1 ? 127.5 : 255.0 * i / (count - 1); }

bool ValidCount(int count) { return count >= 1 && count <= kLevels; }

// The shoulder of the advanced curves: 2 on the far side of `center`, a
// Gaussian falloff to 1 on the near side.
void Shoulder(bool darkening, double center, double sigma, LightCurve& out) {
    for (int j = 0; j < kLevels; ++j) {
        const bool flat = darkening ? j > center : j < center;
        out[j] = flat ? 2.0 : 1.0 + std::exp(-(j - center) * (j - center) / (2.0 * sigma * sigma));
    }
}

// The three bases of the simple mode.
struct SimpleBases {
    LightCurve S, M, H;
    SimpleBases() {
        for (int i = 0; i < kLevels; ++i) {
            S[i] = i < 30 ? 1.0 : std::exp(-0.0002 * (i - 30) * (i - 30));
            M[i] = std::exp(-(i - 90.0) * (i - 90.0) / 5000.0);
            H[i] = i <= 150 ? std::exp(-0.0002 * (i - 150) * (i - 150)) : 1.0;
        }
    }
};

LightCurve OnePlus(std::initializer_list<const LightCurve*> parts) {
    LightCurve c;
    c.fill(1.0);
    for (const LightCurve* p : parts)
        for (int i = 0; i < kLevels; ++i) c[i] += (*p)[i];
    return c;
}

}  // namespace

void GaussianBump(double center, double base, double amplitude, double sigma, LightCurve& out) {
    for (int i = 0; i < kLevels; ++i)
        out[i] = base + amplitude * std::exp(-(i - center) * (i - center) / (2.0 * sigma * sigma));
}

double GaussianProfile(double center, double base, double amplitude, double sigma, int count, bool flatBelow,
                       bool flatAbove, double* out) {
    double last = 0;
    for (int i = 0; i < count; ++i) {
        const double e = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        double v;
        if ((flatBelow && e < center) || (flatAbove && e > center))
            v = amplitude;
        else
            v = amplitude * std::exp(-(e - center) * (e - center) / (2.0 * sigma * sigma));
        last = out[i] = v + base;
    }
    return last;
}

void ScaleCurve(LightCurve& curve, double scale, double limit, LightCurve* out) {
    LightCurve& target = out ? *out : curve;
    for (int i = 0; i < kLevels; ++i) {
        double v = (curve[i] - 1.0) * scale + 1.0;
        if (v < 1.0) v = 1.0;
        if (limit >= 1.0 && v > limit) v = limit;
        target[i] = v;
    }
}

CLCELightCurve::CLCELightCurve()
    : MaxBrighteningFactor(Tuning("MaxBrighteningFac", 6)),
      MaxDarkeningFactor(Tuning("MaxDarkeningFac", 3)),
      ModifyCurveSigma(Tuning("ModifyCurveSigma", 40)),
      MaxAutoBrightnessAddAmp(Tuning("100MaxAutoBrightnessAddAmp", 150) * 0.01),
      MaxAutoDarknessAddAmp(Tuning("100MaxAutoDarknessAddAmp", 120) * 0.01),
      FTGBrightenSigma(Tuning("FTGBrightenSigma", 60)),
      FTGDarkenSigma(Tuning("FTGDarkenSigma", 60)),
      FTGBrightenOffsetDelta(Tuning("FTGBrightenOffsetDelta", 60)),
      FTGDarkenOffsetDelta(Tuning("FTGDarkenOffsetDelta", 70)),
      MOGBrightenSigma(Tuning("MOGBrightenSigma", 60)),
      MOGDarkenSigma(Tuning("MOGDarkenSigma", 70)),
      MOGNumCurves(sys::GetTuningInt("LCE", "MOGNumCurves", 15)),
      AutoBrightenPercentile(Tuning("AutoBrightenPercentile", 50)),
      AutoDarkenPercentile(Tuning("AutoDarkenPercentile", 50)),
      BrightenLevelPercent(Tuning("BrightenLevelPercent", 70)),
      DarkenLevelPercent(Tuning("DarkenLevelPercent", 70)) {
    BrighteningCurve.fill(1.0);
    DarkeningCurve.fill(1.0);
    SavedBrighteningCurve.fill(1.0);
    SavedDarkeningCurve.fill(1.0);
}

CLCELightCurve::~CLCELightCurve() = default;

// ---- histograms ----

void CLCELightCurve::SetHistograms(const LightHistogram* brighten, const LightHistogram* darken) {
    auto changed = [](const std::unique_ptr<LightHistogram>& stored, const LightHistogram* given) {
        return !(stored && given && std::memcmp(stored->data(), given->data(), sizeof(LightHistogram)) == 0);
    };
    const bool brightenChanged = changed(BrightenHistogram, brighten);
    const bool darkenChanged = changed(DarkenHistogram, darken);
    if (brightenChanged) BrightenBandCount = 0;
    if (darkenChanged) DarkenBandCount = 0;
    if (!brightenChanged && !darkenChanged) return;

    StatisticsValid = 0;
    if (brighten) {
        BrightenHistogram = std::make_unique<LightHistogram>(*brighten);
        BrightenCumulative = std::make_unique<LightHistogram>();
        BrightenClipSums = std::make_unique<std::array<std::uint64_t, 256 * 257>>();
        std::uint64_t pixels = 0;
        for (int r = 0; r < kLevels; ++r) {
            std::uint32_t sum = 0;
            std::uint64_t clip = 0;
            (*BrightenClipSums)[r * 257 + 256] = 0;
            for (int k = kLevels - 1; k >= 0; --k) {
                sum += (*brighten)[r * kLevels + k];
                (*BrightenCumulative)[r * kLevels + k] = sum;
                clip += sum;
                (*BrightenClipSums)[r * 257 + k] = clip;
            }
            RowTotals1[r] = sum;
            pixels += sum;
        }
        PixelCount = static_cast<std::uint32_t>(pixels);
    }
    if (darken) {
        DarkenHistogram = std::make_unique<LightHistogram>(*darken);
        DarkenCumulative = std::make_unique<LightHistogram>();
        DarkenClipSums = std::make_unique<std::array<std::uint64_t, 256 * 257>>();
        std::uint64_t pixels = 0;
        for (int r = 0; r < kLevels; ++r) {
            std::uint32_t sum = 0;
            std::uint64_t clip = 0;
            (*DarkenClipSums)[r * 257] = 0;
            for (int k = 0; k < kLevels; ++k) {
                sum += (*darken)[r * kLevels + k];
                (*DarkenCumulative)[r * kLevels + k] = sum;
                clip += sum;
                (*DarkenClipSums)[r * 257 + k + 1] = clip;
            }
            RowTotals2[r] = sum;
            pixels += sum;
        }
        PixelCount = static_cast<std::uint32_t>(pixels);
    }
    RebuildRowLimits();
    OnCurvesChanged();
}

void CLCELightCurve::RebuildRowLimits() {
    if (BrightenHistogram) {
        for (int r = 0; r < kLevels; ++r) {
            std::int64_t t = RowTotals1[r];
            if (t == 0) {
                RowBrightenLimit[r] = 0;
                continue;
            }
            const std::int64_t b = static_cast<std::int64_t>(static_cast<double>(t) * 0.999 + 0.5);
            int n = kLevels - 1;
            for (; n >= 0; --n) {
                t -= (*BrightenHistogram)[r * kLevels + n];
                if (t < b) break;
            }
            if (n > 0) {
                const double x = n / 255.0;
                RowBrightenLimit[r] = PerceptualMode
                                          ? std::cbrt(49.13695076095712 / (std::pow(50.0, x * x * x) - 1.0))
                                          : 255.5 / n;
            } else {
                RowBrightenLimit[r] = 0;
            }
        }
    }
    if (DarkenHistogram) {
        for (int r = 0; r < kLevels; ++r) {
            std::int64_t t = RowTotals2[r];
            if (t == 0) {
                RowDarkenLimit[r] = 0;
                continue;
            }
            const std::int64_t b = static_cast<std::int64_t>(static_cast<double>(t) * 0.999 + 0.5);
            int j = 0;
            for (; j < kLevels; ++j) {
                t -= (*DarkenHistogram)[r * kLevels + j];
                if (t < b) break;
            }
            RowDarkenLimit[r] = 256.0 / (256.0 - (j + 0.5));
        }
    }
}

void CLCELightCurve::StoreOriginalCurves() {
    SavedBrighteningCurve = BrighteningCurve;
    SavedDarkeningCurve = DarkeningCurve;
    SavedCurvesValid = 1;
}

void CLCELightCurve::ResetAll() {
    BrighteningCurve.fill(1.0);
    DarkeningCurve.fill(1.0);
    SavedBrighteningCurve.fill(1.0);
    SavedDarkeningCurve.fill(1.0);
    RowBrightenLimit.fill(0.0);
    RowDarkenLimit.fill(0.0);
    BrightenHistogram.reset();
    DarkenHistogram.reset();
}

void CLCELightCurve::SetDisplayTables(const std::uint32_t* first, const std::uint32_t* second) {
    if (first) std::copy(first, first + kLevels, DisplayTables[0].begin());
    if (second) std::copy(second, second + kLevels, DisplayTables[1].begin());
    OnCurvesChanged();
}

bool CLCELightCurve::ComputeStatistics() {
    if (!BrightenHistogram || !DarkenHistogram) return false;
    const double P = PixelCount ? 1.0 / PixelCount : 0.0;
    auto rowStats = [](const LightHistogram& h, const std::array<std::uint32_t, 256>& totals, LightCurve& mean,
                       LightCurve& deviation) {
        for (int r = 0; r < kLevels; ++r) {
            if (!totals[r]) {
                mean[r] = deviation[r] = -1.0;
                continue;
            }
            double m = 0;
            for (int k = 0; k < kLevels; ++k) m += static_cast<double>(k) * h[r * kLevels + k];
            m /= totals[r];
            double v = 0;
            for (int k = 0; k < kLevels; ++k) v += (k - m) * (k - m) * h[r * kLevels + k];
            mean[r] = m;
            deviation[r] = std::sqrt(v / totals[r]);
        }
    };
    rowStats(*BrightenHistogram, RowTotals1, RowMeanBrighten, RowStdBrighten);
    rowStats(*DarkenHistogram, RowTotals2, RowMeanDarken, RowStdDarken);

    auto rowMoments = [P](const std::array<std::uint32_t, 256>& totals, double& mean, double& deviation,
                          double& third) {
        double m = 0;
        for (int r = 0; r < kLevels; ++r) m += static_cast<double>(r) * totals[r];
        mean = m * P;
        double v = 0, t = 0;
        for (int r = 0; r < kLevels; ++r) {
            const double d = r - mean;
            v += d * d * totals[r];
            t += d * d * d / (255.0 * 255.0 * 255.0) * totals[r] * 255.0;
        }
        deviation = std::sqrt(P * v);
        third = P * t;
    };
    rowMoments(RowTotals1, MeanRowBrighten, StdRowBrighten, SkewRowBrighten);
    rowMoments(RowTotals2, MeanRowDarken, StdRowDarken, SkewRowDarken);
    double level = 0, spread = 0;
    for (int r = 0; r < kLevels; ++r)
        for (int k = 0; k < kLevels; ++k) {
            const double c = (*BrightenHistogram)[r * kLevels + k];
            level += k * c;
            spread += c * (r - MeanRowDarken) * (r - MeanRowDarken);
        }
    MeanLevelBrighten = level * P;
    SpreadAboutDarkenRow = std::sqrt(P * spread);
    StatisticsValid = 1;
    return true;
}

// ---- curve access ----

void CLCELightCurve::SetBrighteningCurve(const LightCurve& in) {
    BrighteningCurve = in;
    OnCurvesChanged();
}

void CLCELightCurve::SetDarkeningCurve(const LightCurve& in) {
    DarkeningCurve = in;
    OnCurvesChanged();
}

void CLCELightCurve::ResetBrighteningCurve() {
    BrighteningCurve.fill(1.0);
    OnCurvesChanged();
}

void CLCELightCurve::ResetDarkeningCurve() {
    DarkeningCurve.fill(1.0);
    OnCurvesChanged();
}

// ---- clipping ----

std::uint64_t CLCELightCurve::CountBrighteningClips(const LightCurve& curve, double scale) const {
    if (!BrightenClipSums) return 0;
    std::uint64_t total = 0;
    for (int r = 0; r < kLevels; ++r) {
        const double g = std::max(1.0, (curve[r] - 1.0) * scale + 1.0);
        double k0;
        if (PerceptualMode)
            k0 = std::trunc(255.0 * std::cbrt(std::log(54.00430622663161 / (g * g * g) + 1.0) * 0.25562221863533147) +
                            0.5);
        else
            k0 = std::ceil(257.5 / g);
        if (!(k0 <= 255.0)) continue;
        total += (*BrightenClipSums)[r * 257 + static_cast<int>(std::max(0.0, k0))];
    }
    return total;
}

std::uint64_t CLCELightCurve::CountDarkeningClips(const LightCurve& curve, double scale) const {
    if (!DarkenClipSums) return 0;
    std::uint64_t total = 0;
    for (int r = 0; r < kLevels; ++r) {
        const double g = std::max(1.0, (curve[r] - 1.0) * scale + 1.0);
        const double k1 = std::trunc(255.0 - 255.5 / g);
        if (!(k1 >= 0.0)) continue;
        total += (*DarkenClipSums)[r * 257 + static_cast<int>(std::min(255.0, k1)) + 1];
    }
    return total;
}

double CLCELightCurve::FindCurveScale(const LightCurve& curve, double fraction, bool darkening) const {
    const std::uint64_t n =
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::max(0.0, PixelCount * fraction + 0.5)));
    const double largest = *std::max_element(curve.begin(), curve.end());
    const double d = (1.0 / 255.0) / std::max(0.0, largest);
    double s = 1.0, lo = -1.0, hi = -1.0;
    for (int it = 0; it < 20; ++it) {
        const std::uint64_t m = darkening ? CountDarkeningClips(curve, s) : CountBrighteningClips(curve, s);
        if (lo >= 0 && hi >= 0 && hi - lo < d) return s;
        if (m < n) {
            lo = s;
            s = hi >= 0 ? (hi + s) / 2 : 1.5 * s;
        } else if (m > n) {
            hi = s;
            s = lo >= 0 ? (lo + s) / 2 : s / 2;
        } else {
            return s;
        }
        if (s < 0) s = 0;
    }
    return s;
}

// ---- band curves ----

bool CLCELightCurve::GetBrighteningBandLimits(double fraction, int count, double* limits) {
    if (!ValidCount(count) || !BrightenHistogram) return false;
    if (count == BrightenBandCount) {
        std::copy(BrightenBandLimits.begin(), BrightenBandLimits.begin() + count, limits);
        return true;
    }
    LightCurve bump;
    for (int i = 0; i < count; ++i) {
        GaussianBump(BandCenter(count, i), 1, 1, 150.0 / count, bump);
        limits[i] = FindCurveScale(bump, fraction, false) / MaxBrighteningFactor;
    }
    LightCurve curve;
    for (int pass = 0; pass < 10; ++pass) {
        BandCurve(false, count, limits, 1.0, curve);
        const double a = FindCurveScale(curve, fraction, false);
        if (a > 0.999 && a < 1.001) break;
        double running = 1.0;
        for (int i = 0; i < count; ++i) {
            running = std::min(running, a * limits[i]);
            limits[i] = running;
        }
    }
    std::copy(limits, limits + count, BrightenBandLimits.begin());
    BrightenBandCount = count;
    return true;
}

bool CLCELightCurve::GetDarkeningBandLimits(double fraction, int count, double* limits) {
    if (!ValidCount(count) || !DarkenHistogram) return false;
    if (count == DarkenBandCount) {
        std::copy(DarkenBandLimits.begin(), DarkenBandLimits.begin() + count, limits);
        return true;
    }
    LightCurve bump;
    for (int i = 0; i < count; ++i) {
        GaussianBump(BandCenter(count, i), 1, 1, 150.0 / count, bump);
        limits[i] = FindCurveScale(bump, fraction / count, true) / MaxDarkeningFactor;
    }
    LightCurve curve;
    for (int pass = 0; pass < 10; ++pass) {
        BandCurve(true, count, limits, 1.0, curve);
        const double a = FindCurveScale(curve, fraction, true);
        if (a > 0.999 && a < 1.001) break;
        double running = 1.0;
        for (int i = count - 1; i >= 0; --i) {
            running = std::min(running, a * limits[i]);
            limits[i] = running;
        }
    }
    std::copy(limits, limits + count, DarkenBandLimits.begin());
    DarkenBandCount = count;
    return true;
}

void CLCELightCurve::BandCurve(bool darkening, int count, const double* values, double scale,
                               LightCurve& curve) const {
    const double factor = darkening ? MaxDarkeningFactor : MaxBrighteningFactor;
    const double sigma = 150.0 / count;
    for (int j = 0; j < kLevels; ++j) {
        double v = 1.0;
        for (int i = 0; i < count; ++i) {
            const double e = j - BandCenter(count, i);
            v += std::exp(-e * e / (2.0 * sigma * sigma)) * values[i] * factor * scale;
        }
        curve[j] = v;
    }
}

bool CLCELightCurve::BuildBandCurve(bool darkening, double strength, double fraction, double scale, int count,
                                    LightCurve& curve, double* outBands) {
    std::array<double, kLevels> limits{};
    if (!(darkening ? GetDarkeningBandLimits(fraction, count, limits.data())
                    : GetBrighteningBandLimits(fraction, count, limits.data())))
        return false;
    std::array<double, kLevels> values{};
    if (darkening) {
        values[count - 1] = std::min(strength * limits[count - 1], limits[count - 1]);
        for (int i = count - 2; i >= 0; --i) values[i] = std::min(limits[i], values[i + 1]);
    } else {
        values[0] = std::min(strength * limits[0], limits[0]);
        for (int i = 1; i < count; ++i) values[i] = std::min(values[i - 1], limits[i]);
    }
    if (outBands) std::copy(values.begin(), values.begin() + count, outBands);
    BandCurve(darkening, count, values.data(), scale, curve);
    return true;
}

bool CLCELightCurve::ComputeBrighteningCurve(double strength, double fraction, double scale, int count,
                                             double* outBands) {
    LightCurve curve;
    if (!BuildBandCurve(false, strength, fraction, scale, count, curve, outBands)) return false;
    BrighteningCurve = curve;
    OnCurvesChanged();
    return true;
}

bool CLCELightCurve::ComputeDarkeningCurve(double strength, double fraction, double scale, int count,
                                           double* outBands) {
    LightCurve curve;
    if (!BuildBandCurve(true, strength, fraction, scale, count, curve, outBands)) return false;
    DarkeningCurve = curve;
    OnCurvesChanged();
    return true;
}

bool CLCELightCurve::SetBrighteningBands(int count, const double* values) {
    if (!ValidCount(count)) return false;
    BandCurve(false, count, values, 1.0, BrighteningCurve);
    OnCurvesChanged();
    return true;
}

bool CLCELightCurve::SetDarkeningBands(int count, const double* values) {
    if (!ValidCount(count)) return false;
    BandCurve(true, count, values, 1.0, DarkeningCurve);
    OnCurvesChanged();
    return true;
}

// ---- simple and light-EQ modes ----

void CLCELightCurve::SetSimpleLighting(double a, double b, double c) {
    static const SimpleBases bases;
    auto pos = [](double x) { return std::max(x, 0.0); };
    auto neg = [](double x) { return std::min(x, 0.0); };
    const double bs = 5 * pos(a) - 0.05 * neg(a), bm = 3 * pos(b) - 0.25 * neg(b), bh = 2 * pos(c) - 0.25 * neg(c);
    const double ds = -0.1 * neg(a), dm = 0.1 * pos(b) - 0.5 * neg(b), dh = 0.1 * pos(c) - neg(c);
    for (int i = 0; i < kLevels; ++i) {
        BrighteningCurve[i] = 1 + bs * bases.S[i] + bm * bases.M[i] + bh * bases.H[i];
        DarkeningCurve[i] = 1 + ds * bases.S[i] + dm * bases.M[i] + dh * bases.H[i];
    }
    OnCurvesChanged();
}

bool CLCELightCurve::ApplyZevodOD(int count, double* brightValues, double* darkValues, int autoMode, double sigma,
                                  double maxBrightGain, double maxDarkGain) {
    if (!ValidCount(count)) return false;
    if (sigma == 0) sigma = 150.0 / count;
    if (autoMode != 0) {
        LightCurve bump;
        for (int i = 0; i < count; ++i) {
            GaussianBump(BandCenter(count, i), 1, 1, sigma, bump);
            const double b = BrightenHistogram ? FindCurveScale(bump, 0.001, false) : 0.0;
            GaussianBump(BandCenter(count, i), 1, 1, 2 * sigma, bump);
            const double d = DarkenHistogram ? FindCurveScale(bump, 0.001, true) : 0.0;
            brightValues[i] = std::min(1.0, b / (maxBrightGain - 1));
            darkValues[i] = std::min(1.0, d / (maxDarkGain - 1));
        }
        if (autoMode == -1) return true;
        ResetBrighteningCurve();
        ResetDarkeningCurve();
    }
    if (autoMode == 0 && SavedCurvesValid) {
        BrighteningCurve = SavedBrighteningCurve;
        DarkeningCurve = SavedDarkeningCurve;
    }
    for (int j = 0; j < kLevels; ++j) {
        for (int i = 0; i < count; ++i) {
            const double e = j - BandCenter(count, i);
            const double g = std::exp(-e * e / (2.0 * sigma * sigma));
            BrighteningCurve[j] += g * (maxBrightGain - 1) * brightValues[i];
            DarkeningCurve[j] += g * (maxDarkGain - 1) * darkValues[i];
        }
        BrighteningCurve[j] = std::max(1.0, BrighteningCurve[j]);
        DarkeningCurve[j] = std::max(1.0, DarkeningCurve[j]);
    }
    OnCurvesChanged();
    return true;
}

bool CLCELightCurve::ApplyAutomaticZevodOD(double strength) {
    ComputeBrighteningCurve(strength, 0.01, 1, 5);
    ComputeDarkeningCurve(std::min(0.4 * strength, 0.5), 0.01, 1, 1);
    OnCurvesChanged();
    return true;
}

// ---- advanced mode ----

bool CLCELightCurve::ComputeAdvancedCurve(bool darkening, double compression, double fraction,
                                          double amplification) {
    if (darkening ? !DarkenHistogram : !BrightenHistogram) return false;
    const int n = std::max(1, MOGNumCurves);
    const double factor = darkening ? MaxDarkeningFactor : MaxBrighteningFactor;
    std::vector<LightCurve> components(static_cast<size_t>(n));
    // With a single component its centre is the end of the range.
    const double step = n > 1 ? compression / (n - 1) : 0.0;
    par::ForRows(n, [&](long long i, par::BlockContext&) {
        LightCurve& c = components[static_cast<size_t>(i)];
        if (darkening)
            Shoulder(true, (FTGDarkenOffsetDelta + 255) * step * i, MOGDarkenSigma, c);
        else
            Shoulder(false, 255 - i * step * (FTGBrightenOffsetDelta + 255), MOGBrightenSigma, c);
        ScaleCurve(c, FindCurveScale(c, fraction, darkening), factor);
    });
    LightCurve curve;
    for (int j = 0; j < kLevels; ++j) {
        double v = 1.0;
        for (const LightCurve& c : components) v = std::max(v, c[j]);
        curve[j] = v;
    }
    ScaleCurve(curve, amplification * FindCurveScale(curve, fraction, darkening), factor);
    (darkening ? DarkeningCurve : BrighteningCurve) = curve;
    OnCurvesChanged();
    return true;
}

bool CLCELightCurve::ComputeAdvancedBrighteningCurve(double compression, double fraction, double amplification) {
    return ComputeAdvancedCurve(false, compression, fraction, amplification);
}

bool CLCELightCurve::ComputeAdvancedDarkeningCurve(double compression, double fraction, double amplification) {
    return ComputeAdvancedCurve(true, compression, fraction, amplification);
}

// ---- edits ----

void CLCELightCurve::AddAtLevel(bool darkening, int level, double fraction) {
    LightCurve& curve = darkening ? DarkeningCurve : BrighteningCurve;
    if (SavedCurvesValid) curve = darkening ? SavedDarkeningCurve : SavedBrighteningCurve;
    const double amp = darkening ? MaxAutoDarknessAddAmp : MaxAutoBrightnessAddAmp;
    LightCurve bump;
    GaussianBump(level, 1, 1, ModifyCurveSigma, bump);
    ScaleCurve(bump, std::min(amp - 1, FindCurveScale(bump, fraction, darkening)), 0);
    for (int i = 0; i < kLevels; ++i) curve[i] += bump[i] - 1;
    if (darkening ? DarkenHistogram : BrightenHistogram)
        ScaleCurve(curve, FindCurveScale(curve, fraction, darkening),
                   darkening ? MaxDarkeningFactor : MaxBrighteningFactor);
    OnCurvesChanged();
}

void CLCELightCurve::AddBrighteningAtLevel(int level, double fraction) { AddAtLevel(false, level, fraction); }
void CLCELightCurve::AddDarkeningAtLevel(int level, double fraction) { AddAtLevel(true, level, fraction); }

void CLCELightCurve::DragCurves(int brightLevel, double brightDrag, int darkLevel, double darkDrag, double sigma) {
    const double brightAmp = brightDrag * (256 - brightLevel) * 1.953125e-6;
    const double darkAmp = darkDrag * darkLevel * 1.953125e-6;
    if (SavedCurvesValid) {
        BrighteningCurve = SavedBrighteningCurve;
        DarkeningCurve = SavedDarkeningCurve;
    }
    // The level comes from the curve control; a level off the curve reads the
    // nearest end.
    auto at = [](const LightCurve& c, int level) { return c[static_cast<size_t>(std::clamp(level, 0, 255))]; };
    LightCurve bump;
    GaussianBump(brightLevel, 0, std::max(brightAmp, 1 - at(BrighteningCurve, brightLevel)), sigma, bump);
    for (int i = 0; i < kLevels; ++i) BrighteningCurve[i] += bump[i];
    GaussianBump(darkLevel, 0, std::max(darkAmp, 1 - at(DarkeningCurve, darkLevel)), sigma, bump);
    for (int i = 0; i < kLevels; ++i) DarkeningCurve[i] += bump[i];
    for (int i = 0; i < kLevels; ++i) {
        BrighteningCurve[i] = std::max(1.0, BrighteningCurve[i]);
        DarkeningCurve[i] = std::max(1.0, DarkeningCurve[i]);
    }
    OnCurvesChanged();
}

void CLCELightCurve::Normalize(bool darkening, bool allowUp, bool allowDown, double fraction, double factor) {
    if (darkening ? !DarkenHistogram : !BrightenHistogram) return;
    LightCurve& curve = darkening ? DarkeningCurve : BrighteningCurve;
    const double s = FindCurveScale(curve, fraction, darkening) * factor;
    if ((s > 1 && !allowUp) || (s < 1 && !allowDown)) return;
    ScaleCurve(curve, s, darkening ? MaxDarkeningFactor : MaxBrighteningFactor);
    OnCurvesChanged();
}

void CLCELightCurve::NormalizeBrighteningCurve(bool allowUp, bool allowDown, double fraction, double factor) {
    Normalize(false, allowUp, allowDown, fraction, factor);
}

void CLCELightCurve::NormalizeDarkeningCurve(bool allowUp, bool allowDown, double fraction, double factor) {
    Normalize(true, allowUp, allowDown, fraction, factor);
}

// ---- queries ----

double CLCELightCurve::AutomaticCompression(bool darkening) {
    if (darkening ? !DarkenCumulative : !BrightenCumulative) return 0;
    const double percentile = darkening ? AutoDarkenPercentile : AutoBrightenPercentile;
    std::int64_t budget = static_cast<std::int64_t>(PixelCount * percentile * 0.01 + 0.5) * 2;
    int row = darkening ? 255 : 0;
    for (int i = 0; i < kLevels; ++i) {
        const int r = darkening ? 255 - i : i;
        budget -= static_cast<std::int64_t>(RowTotals1[r]) + RowTotals2[r];
        if (budget < 0) {
            row = r;
            break;
        }
    }
    sys::DebugOut(darkening ? "CLCELightCurve::GetAutomaticDarkeningCompression : %d\n"
                            : "CLCELightCurve::GetAutomaticBrighteningCompression : %d\n",
                  row);
    LightCurve curve;
    if (!BuildBandCurve(darkening, 1.0, 0.01, 1.0, 7, curve, nullptr)) return 0;
    return (curve[row] - 1) / (darkening ? MaxDarkeningFactor : MaxBrighteningFactor);
}

double CLCELightCurve::GetAutomaticBrighteningCompression() { return AutomaticCompression(false); }
double CLCELightCurve::GetAutomaticDarkeningCompression() { return AutomaticCompression(true); }

double CLCELightCurve::GetBrighteningBandGain(int count, int index) {
    LightCurve curve;
    if (!BuildBandCurve(false, 1.0, 0.01, 1.0, count, curve, nullptr) || index < 0 || index > 255) return 0;
    return (curve[index] - 1) / MaxBrighteningFactor;
}

double CLCELightCurve::GetDarkeningBandGain(int count, int index) {
    LightCurve curve;
    if (!BuildBandCurve(true, 1.0, 0.01, 1.0, count, curve, nullptr) || index < 0 || index > 255) return 0;
    return (curve[index] - 1) / MaxDarkeningFactor;
}

double CLCELightCurve::GetBrighteningClipFraction() const {
    if (!BrightenHistogram) return -1;
    return PixelCount ? static_cast<double>(CountBrighteningClips(BrighteningCurve, 1.0)) / PixelCount : 0.0;
}

double CLCELightCurve::GetDarkeningClipFraction() const {
    if (!DarkenHistogram) return -1;
    return PixelCount ? static_cast<double>(CountDarkeningClips(DarkeningCurve, 1.0)) / PixelCount : 0.0;
}

double CLCELightCurve::GetBrighteningHeadroom(double fraction) const {
    if (!BrightenHistogram) return 0;
    const double s = FindCurveScale(BrighteningCurve, fraction, false);
    return s == 0 ? 0 : 1 / s;
}

double CLCELightCurve::GetDarkeningHeadroom(double fraction) const {
    if (!DarkenHistogram) return 0;
    const double s = FindCurveScale(DarkeningCurve, fraction, true);
    return s == 0 ? 0 : 1 / s;
}

double CLCELightCurve::FindLevel(bool darkening, double fraction, double amplification, int index) const {
    if (darkening ? !DarkenHistogram : !BrightenHistogram) return -1;
    index = std::clamp(index, 0, 255);
    std::array<double, 101> v{};
    double largest = 0;
    LightCurve curve;
    for (int i = 0; i <= 100; ++i) {
        if (darkening)
            Shoulder(true, (FTGDarkenOffsetDelta + 255) * i * 0.01, MOGDarkenSigma, curve);
        else
            Shoulder(false, 255 - (FTGBrightenOffsetDelta + 255) * i * 0.01, MOGBrightenSigma, curve);
        ScaleCurve(curve, FindCurveScale(curve, fraction, darkening) * amplification,
                   darkening ? MaxDarkeningFactor : MaxBrighteningFactor);
        v[i] = curve[index];
        largest = i == 0 ? v[i] : std::max(largest, v[i]);
    }
    const double percent = darkening ? DarkenLevelPercent : BrightenLevelPercent;
    const double threshold = percent * 0.01 * (largest - 1) + 1;
    for (int i = 0; i <= 100; ++i)
        if (v[i] >= threshold) return 0.01 * i;
    return 0;
}

double CLCELightCurve::FindBrighteningLevel(double fraction, double amplification, int index) const {
    return FindLevel(false, fraction, amplification, index);
}

double CLCELightCurve::FindDarkeningLevel(double fraction, double amplification, int index) const {
    return FindLevel(true, fraction, amplification, index);
}

bool CLCELightCurve::EstimateSimpleLighting(double* shadows, double* midtones, double* highlights) const {
    if (!BrightenHistogram || !DarkenHistogram) return false;
    static const SimpleBases b;
    auto bright = [&](const LightCurve& c, double fraction) {
        return std::min(FindCurveScale(c, fraction, false), MaxBrighteningFactor);
    };
    const double sS = bright(OnePlus({&b.S}), 0.005);
    const double sSM = bright(OnePlus({&b.S, &b.M}), 0.005);
    const double sM = bright(OnePlus({&b.M}), 0.005);
    const double sMH = std::min(FindCurveScale(OnePlus({&b.M, &b.H}), 0.01, true), MaxDarkeningFactor);
    if (shadows) *shadows = (sS + sSM + sM) / 30;
    if (midtones) *midtones = sM / 6;
    if (highlights) *highlights = sMH / 2;
    return true;
}

bool CLCELightCurve::EstimateSimpleLightingAt(int darkLevel, int brightLevel, double* shadows, double* midtones,
                                              double* highlights) const {
    if (!BrightenHistogram || !DarkenHistogram) return false;
    static const SimpleBases b;
    double s = 0, m = 0, h = 0;
    if (brightLevel >= 0 && brightLevel <= 255) {
        auto bright = [&](const LightCurve& basis) {
            return std::min(FindCurveScale(OnePlus({&basis}), 0.005, false), MaxBrighteningFactor);
        };
        const double sS = bright(b.S), sM = bright(b.M), sH = bright(b.H);
        auto P = [brightLevel](int j) { return std::exp(-(j - brightLevel) * (j - brightLevel) / 5000.0); };
        s = 0.2 * std::max(0.0, P(30) * sS - 0.5 * P(90) * sM);
        m = P(90) * sM / 3;
        h = 0.5 * P(150) * sH;
    }
    if (darkLevel >= 0 && darkLevel <= 255) {
        const double sD = std::min(FindCurveScale(OnePlus({&b.H}), 0.001, true), MaxBrighteningFactor);
        const double q = 150 < darkLevel ? 1.0 : std::exp(-0.0002 * (150 - darkLevel) * (150 - darkLevel));
        h -= q * sD;
    }
    if (brightLevel >= 0) {
        if (shadows) *shadows = s;
        if (midtones) *midtones = m;
    }
    if ((brightLevel >= 0 || darkLevel >= 0) && highlights) *highlights = h;
    return true;
}
