// CLCELightCurve: the brightening and darkening curves of the light-EQ
// adjustment, 256 gains each. A brightening gain multiplies a pixel's level,
// a darkening gain multiplies its distance from white. The curves are built
// from two 256 x 256 level histograms (row: the curve level looked up for a
// pixel; column: the pixel's own level) so that only a chosen share of the
// pixels is pushed past white or below black. Four ways of making them match
// the lighting modes: explicit curves, simple sliders, light-EQ bands and
// the advanced automatic curves.
//
// One object per owner, used from one thread (the advanced builder runs its
// components in a parallel loop inside the call).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

using LightCurve = std::array<double, 256>;
using LightHistogram = std::array<std::uint32_t, 256 * 256>;

// out[i] = base + amplitude * exp(-(i - center)^2 / (2 sigma^2)), i = 0..255.
void GaussianBump(double center, double base, double amplitude, double sigma, LightCurve& out);

// count values over e = i / (count - 1): amplitude where flatBelow is set
// and e < center or flatAbove is set and e > center, otherwise the Gaussian
// amplitude * exp(-(e - center)^2 / (2 sigma^2)); base is added. Returns the
// last value (0 for no values).
double GaussianProfile(double center, double base, double amplitude, double sigma, int count, bool flatBelow,
                       bool flatAbove, double* out);

// v = (curve[i] - 1) * scale + 1, at least 1 and, when limit >= 1, at most
// limit; into out, or back into curve without one.
void ScaleCurve(LightCurve& curve, double scale, double limit, LightCurve* out = nullptr);

class CLCELightCurve {
public:
    CLCELightCurve();
    virtual ~CLCELightCurve();
    CLCELightCurve(const CLCELightCurve&) = delete;
    CLCELightCurve& operator=(const CLCELightCurve&) = delete;

    // Called after every change of a curve; the curve controls repaint here.
    virtual void OnCurvesChanged() {}

    // ---- histograms and state ----
    // Either may be null (the stored one then stays).
    void SetHistograms(const LightHistogram* brighten, const LightHistogram* darken);
    void SetPerceptualMode(std::int32_t perceptual) { PerceptualMode = perceptual; }
    void StoreOriginalCurves();
    void ForgetOriginalCurves() { SavedCurvesValid = 0; }
    void ResetAll();
    void SetDisplayTables(const std::uint32_t* first, const std::uint32_t* second);
    bool ComputeStatistics();
    bool HasBrightenHistogram() const { return static_cast<bool>(BrightenHistogram); }
    bool HasDarkenHistogram() const { return static_cast<bool>(DarkenHistogram); }

    // ---- curve access ----
    void GetBrighteningCurve(LightCurve& out) const { out = BrighteningCurve; }
    void GetDarkeningCurve(LightCurve& out) const { out = DarkeningCurve; }
    void SetBrighteningCurve(const LightCurve& in);
    void SetDarkeningCurve(const LightCurve& in);
    void ResetBrighteningCurve();
    void ResetDarkeningCurve();

    // ---- clipping ----
    // The clipping measure in pixel-levels of `curve` scaled by `scale`.
    std::uint64_t CountBrighteningClips(const LightCurve& curve, double scale) const;
    std::uint64_t CountDarkeningClips(const LightCurve& curve, double scale) const;
    // The factor (curve - 1) may be scaled by so that fraction * PixelCount
    // pixel-levels clip (a bisection of at most 20 steps).
    double FindCurveScale(const LightCurve& curve, double fraction, bool darkening) const;

    // ---- builders: false when the histogram is missing or a count is not
    // 1..256, the curves then as they were ----
    bool ComputeBrighteningCurve(double strength, double fraction, double scale, int count,
                                 double* outBands = nullptr);
    bool ComputeDarkeningCurve(double strength, double fraction, double scale, int count,
                               double* outBands = nullptr);
    bool SetBrighteningBands(int count, const double* values);
    bool SetDarkeningBands(int count, const double* values);
    void SetSimpleLighting(double shadows, double midtones, double highlights);
    // autoMode: 0 uses the given values (over the saved curves when there are
    // some), -1 only computes the values, anything else computes them and
    // builds the curves from 1.0. sigma 0 means 150 / count.
    bool ApplyZevodOD(int count, double* brightValues, double* darkValues, int autoMode, double sigma,
                      double maxBrightGain, double maxDarkGain);
    bool ComputeAdvancedBrighteningCurve(double compression, double fraction, double amplification);
    bool ComputeAdvancedDarkeningCurve(double compression, double fraction, double amplification);
    bool ApplyAutomaticZevodOD(double strength);
    void AddBrighteningAtLevel(int level, double fraction);
    void AddDarkeningAtLevel(int level, double fraction);
    void DragCurves(int brightLevel, double brightDrag, int darkLevel, double darkDrag, double sigma);
    void NormalizeBrighteningCurve(bool allowUp, bool allowDown, double fraction, double factor);
    void NormalizeDarkeningCurve(bool allowUp, bool allowDown, double fraction, double factor);

    // ---- queries ----
    double GetAutomaticBrighteningCompression();
    double GetAutomaticDarkeningCompression();
    double GetBrighteningBandGain(int count, int index);
    double GetDarkeningBandGain(int count, int index);
    double GetBrighteningClipFraction() const;
    double GetDarkeningClipFraction() const;
    double GetBrighteningHeadroom(double fraction) const;
    double GetDarkeningHeadroom(double fraction) const;
    double FindBrighteningLevel(double fraction, double amplification, int index) const;
    double FindDarkeningLevel(double fraction, double amplification, int index) const;
    bool EstimateSimpleLighting(double* shadows, double* midtones, double* highlights) const;
    bool EstimateSimpleLightingAt(int darkLevel, int brightLevel, double* shadows, double* midtones,
                                  double* highlights) const;

    // The band limits the band builders use (cached per band count).
    bool GetBrighteningBandLimits(double fraction, int count, double* limits);
    bool GetDarkeningBandLimits(double fraction, int count, double* limits);

    // ---- tuning values (section "LCE" of the developer tuning file) ----
    double MaxBrighteningFactor;
    double MaxDarkeningFactor;
    double ModifyCurveSigma;
    double MaxAutoBrightnessAddAmp;
    double MaxAutoDarknessAddAmp;
    double FTGBrightenSigma;
    double FTGDarkenSigma;
    double FTGBrightenOffsetDelta;
    double FTGDarkenOffsetDelta;
    double MOGBrightenSigma;
    double MOGDarkenSigma;
    std::int32_t MOGNumCurves;
    double AutoBrightenPercentile;
    double AutoDarkenPercentile;
    double BrightenLevelPercent;
    double DarkenLevelPercent;

    LightCurve BrighteningCurve;
    LightCurve DarkeningCurve;
    LightCurve SavedBrighteningCurve;
    LightCurve SavedDarkeningCurve;
    std::int32_t SavedCurvesValid = 0;
    LightCurve RowBrightenLimit{};
    LightCurve RowDarkenLimit{};
    std::uint32_t PixelCount = 0;
    std::int32_t StatisticsValid = 0;
    std::int32_t PerceptualMode = 0;
    LightCurve BrightenBandLimits{};
    LightCurve DarkenBandLimits{};
    std::int32_t BrightenBandCount = 0;
    std::int32_t DarkenBandCount = 0;

    // Statistics: per row the mean level and its standard deviation in each
    // histogram (-1 for an empty row), and the whole-histogram figures.
    LightCurve RowMeanBrighten{}, RowStdBrighten{}, RowMeanDarken{}, RowStdDarken{};
    double MeanRowBrighten = 0, MeanRowDarken = 0, MeanLevelBrighten = 0;
    double StdRowBrighten = 0, StdRowDarken = 0, SkewRowBrighten = 0, SkewRowDarken = 0;
    double SpreadAboutDarkenRow = 0;

    std::array<std::array<std::uint32_t, 256>, 2> DisplayTables{};
    std::array<std::uint32_t, 256> RowTotals1{};
    std::array<std::uint32_t, 256> RowTotals2{};
    std::unique_ptr<LightHistogram> BrightenHistogram;
    std::unique_ptr<LightHistogram> DarkenHistogram;
    std::unique_ptr<LightHistogram> BrightenCumulative;
    std::unique_ptr<LightHistogram> DarkenCumulative;

private:
    void RebuildRowLimits();
    bool BuildBandCurve(bool darkening, double strength, double fraction, double scale, int count, LightCurve& curve,
                        double* outBands);
    void BandCurve(bool darkening, int count, const double* values, double scale, LightCurve& curve) const;
    bool ComputeAdvancedCurve(bool darkening, double compression, double fraction, double amplification);
    void AddAtLevel(bool darkening, int level, double fraction);
    void Normalize(bool darkening, bool allowUp, bool allowDown, double fraction, double factor);
    double AutomaticCompression(bool darkening);
    double FindLevel(bool darkening, double fraction, double amplification, int index) const;

    // Per row, sums of the running sums from each level to the row's end
    // (brightening: levels k..255; darkening: levels 0..k), so that a row's
    // clipping measure is one look-up.
    std::unique_ptr<std::array<std::uint64_t, 256 * 257>> BrightenClipSums;
    std::unique_ptr<std::array<std::uint64_t, 256 * 257>> DarkenClipSums;
};
