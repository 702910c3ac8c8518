// The light-EQ curves: clipping measure, scale search, band curves, modes.
#include "common/pimage/raw/light_eq_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every row holds `perRow` pixels spread evenly over levels lo..hi.
LightHistogram Spread(int lo, int hi, std::uint32_t perLevel) {
    LightHistogram h{};
    for (int r = 0; r < 256; ++r)
        for (int k = lo; k <= hi; ++k) h[r * 256 + k] = perLevel;
    return h;
}

class CountingCurve : public CLCELightCurve {
public:
    void OnCurvesChanged() override { ++changes; }
    int changes = 0;
};

bool AllOnes(const LightCurve& c) {
    for (double v : c)
        if (v != 1.0) return false;
    return true;
}

TEST(LightEqCurve, WithoutHistogramsBuildersFailAndCurvesStay) {
    CLCELightCurve c;
    EXPECT_EQ(c.MaxBrighteningFactor, 6);
    EXPECT_EQ(c.MOGNumCurves, 15);
    EXPECT_DOUBLE_EQ(c.MaxAutoBrightnessAddAmp, 1.5);
    EXPECT_FALSE(c.ComputeBrighteningCurve(1, 0.01, 1, 5));
    EXPECT_FALSE(c.ComputeAdvancedDarkeningCurve(0.5, 0.01, 1));
    EXPECT_TRUE(AllOnes(c.BrighteningCurve));
    EXPECT_EQ(c.GetBrighteningClipFraction(), -1);
    EXPECT_EQ(c.GetDarkeningClipFraction(), -1);
    EXPECT_EQ(c.FindBrighteningLevel(0.01, 1, 100), -1);
    EXPECT_FALSE(c.EstimateSimpleLighting(nullptr, nullptr, nullptr));
    // Budget never runs out without pixels: rows 0 and 255, and no curve.
    EXPECT_EQ(c.GetAutomaticBrighteningCompression(), 0);
    // A flat curve of 1.0 never clips: the search grows by 1.5 every step.
    EXPECT_NEAR(c.FindCurveScale(c.BrighteningCurve, 0.01, false), std::pow(1.5, 20), 1e-6);
}

TEST(LightEqCurve, ScaleCurveLimitsAndBumps) {
    LightCurve c;
    c.fill(1.0);
    c[0] = 7.5;
    c[1] = 0.5;
    c[2] = 3.0;
    LightCurve out;
    ScaleCurve(c, 1.0, 6, &out);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 3);
    ScaleCurve(c, 2.0, 0);  // no upper limit, in place
    EXPECT_EQ(c[0], 14);
    EXPECT_EQ(c[2], 5);

    LightCurve bump;
    GaussianBump(100, 1, 2, 10, bump);
    EXPECT_DOUBLE_EQ(bump[100], 3);
    EXPECT_NEAR(bump[110], 1 + 2 * std::exp(-0.5), 1e-12);
    double profile[5];
    EXPECT_DOUBLE_EQ(GaussianProfile(0.5, 1, 2, 0.1, 5, true, false, profile), 1 + 2 * std::exp(-12.5));
    EXPECT_DOUBLE_EQ(profile[0], 3);  // flat below the centre
    EXPECT_DOUBLE_EQ(profile[2], 3);

    // One band sits at 127.5 with sigma 150.
    CLCELightCurve one;
    const double v = 0.1;
    ASSERT_TRUE(one.SetBrighteningBands(1, &v));
    EXPECT_NEAR(one.BrighteningCurve[127], 1 + 0.6 * std::exp(-0.25 / (2 * 150.0 * 150.0)), 1e-12);
    EXPECT_FALSE(one.SetBrighteningBands(257, &v));
}

TEST(LightEqCurve, ClippingMeasureAndRowLimits) {
    CLCELightCurve c;
    // One pixel per row at level 200: a gain g clips it when 257.5 / g <= 200.
    LightHistogram h{};
    for (int r = 0; r < 256; ++r) h[r * 256 + 200] = 1;
    c.SetHistograms(&h, &h);
    EXPECT_EQ(c.PixelCount, 256u);
    EXPECT_NEAR(c.RowBrightenLimit[0], 255.5 / 200, 1e-12);
    EXPECT_NEAR(c.RowDarkenLimit[0], 256 / (256 - 200.5), 1e-12);

    LightCurve g;
    g.fill(1.0);
    EXPECT_EQ(c.CountBrighteningClips(g, 1), 0u);
    g[3] = 257.5 / 200;  // k0 = 200: the pixel counts once
    EXPECT_EQ(c.CountBrighteningClips(g, 1), 1u);
    g[3] = 257.5 / 100;  // k0 = 100: it passes 101 levels
    EXPECT_EQ(c.CountBrighteningClips(g, 1), 101u);
    // Darkening: k1 = trunc(255 - 255.5 / g); the pixel at 200 clips when k1 >= 200.
    LightCurve d;
    d.fill(1.0);
    d[9] = 255.5 / 50;  // k1 = 205: counted for levels 200..205
    EXPECT_EQ(c.CountDarkeningClips(d, 1), 6u);
    EXPECT_DOUBLE_EQ(c.GetDarkeningClipFraction(), 0.0);

    // The scale search lands where the measure meets the target.
    LightCurve bump;
    GaussianBump(128, 1, 1, 40, bump);
    const double s = c.FindCurveScale(bump, 0.1, false);
    const std::uint64_t target = 26;
    EXPECT_LE(c.CountBrighteningClips(bump, s * 0.99), target);
    EXPECT_GE(c.CountBrighteningClips(bump, s * 1.01), target);
}

TEST(LightEqCurve, UnchangedHistogramsKeepTheBandCaches) {
    CountingCurve c;
    const LightHistogram h = Spread(20, 230, 3);
    c.SetHistograms(&h, &h);
    const int afterSet = c.changes;
    double bands[5];
    ASSERT_TRUE(c.ComputeBrighteningCurve(1, 0.01, 1, 5, bands));
    EXPECT_EQ(c.BrightenBandCount, 5);
    for (int i = 1; i < 5; ++i) EXPECT_LE(bands[i], bands[i - 1]);  // non-increasing
    for (double v : c.BrighteningCurve) EXPECT_GE(v, 1.0);
    c.changes = afterSet;
    c.SetHistograms(&h, &h);
    EXPECT_EQ(c.changes, afterSet);  // nothing happened
    EXPECT_EQ(c.BrightenBandCount, 5);
    LightHistogram other = h;
    other[5] = 9;
    c.SetHistograms(&other, &h);
    EXPECT_EQ(c.BrightenBandCount, 0);
    EXPECT_EQ(c.PixelCount, 256u * 211u * 3u);  // the darkening side sets it last

    // The built curve respects its clipping budget at scale 1.
    ASSERT_TRUE(c.ComputeBrighteningCurve(1, 0.01, 1, 5));
    EXPECT_LE(c.GetBrighteningClipFraction(), 0.0105);
    c.ResetAll();
    EXPECT_FALSE(c.HasBrightenHistogram());
    EXPECT_TRUE(AllOnes(c.BrighteningCurve));
}

TEST(LightEqCurve, SimpleAndBandModes) {
    CLCELightCurve c;
    c.SetSimpleLighting(0, 0, 0);
    EXPECT_TRUE(AllOnes(c.BrighteningCurve));
    EXPECT_TRUE(AllOnes(c.DarkeningCurve));
    c.SetSimpleLighting(0.2, 0, -0.1);
    EXPECT_NEAR(c.BrighteningCurve[10], 1 + 5 * 0.2 + 0.25 * 0.1 * std::exp(-0.0002 * 140 * 140), 1e-12);
    EXPECT_NEAR(c.DarkeningCurve[200], 1 + 0.1, 1e-12);

    // autoMode -1 fills the values only.
    const LightHistogram h = Spread(0, 255, 1);
    c.SetHistograms(&h, &h);
    const LightCurve before = c.BrighteningCurve;
    double bright[4] = {}, dark[4] = {};
    ASSERT_TRUE(c.ApplyZevodOD(4, bright, dark, -1, 0, 3.5, 1.5));
    EXPECT_EQ(c.BrighteningCurve, before);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(bright[i], 0);
        EXPECT_LE(bright[i], 1);
    }
    // autoMode 0 over the saved curves.
    c.ResetBrighteningCurve();
    c.ResetDarkeningCurve();
    c.StoreOriginalCurves();
    double values[2] = {0.5, 0};
    double none[2] = {0, 0};
    ASSERT_TRUE(c.ApplyZevodOD(2, values, none, 0, 0, 3.5, 1.5));
    EXPECT_NEAR(c.BrighteningCurve[0], 1 + 2.5 * 0.5, 1e-12);
    EXPECT_TRUE(AllOnes(c.DarkeningCurve));
}

TEST(LightEqCurve, AdvancedCurvesAndQueries) {
    CLCELightCurve c;
    // A picture whose local level is its own level: row r holds pixels at r.
    LightHistogram h{};
    for (int r = 10; r <= 245; ++r) h[r * 256 + r] = 20;
    c.SetHistograms(&h, &h);
    ASSERT_TRUE(c.ComputeAdvancedBrighteningCurve(0.5, 0.001, 1));
    ASSERT_TRUE(c.ComputeAdvancedDarkeningCurve(0.5, 0.01, 1));
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(c.BrighteningCurve[i], 1.0);
        EXPECT_LE(c.BrighteningCurve[i], c.MaxBrighteningFactor);
        EXPECT_LE(c.DarkeningCurve[i], c.MaxDarkeningFactor);
    }
    // Brightening lifts the shadows more than the highlights.
    EXPECT_GT(c.BrighteningCurve[20], c.BrighteningCurve[240]);
    const double level = c.FindBrighteningLevel(0.001, 1, 128);
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 1);
    double s = -1, m = -1, hi = -1;
    ASSERT_TRUE(c.EstimateSimpleLighting(&s, &m, &hi));
    EXPECT_GT(s, 0);
    EXPECT_GT(m, 0);
    EXPECT_GT(hi, 0);
    EXPECT_GT(c.GetBrighteningHeadroom(0.01), 0);
    ASSERT_TRUE(c.ComputeStatistics());
    EXPECT_NEAR(c.RowMeanBrighten[70], 70, 1e-9);
    EXPECT_EQ(c.RowMeanBrighten[7], -1);  // an empty row
    EXPECT_NEAR(c.MeanRowBrighten, 127.5, 1e-9);
}

}  // namespace
