// The colour state of raw renders: white balance and camera matrices, the
// channel and exposure tables with highlight recovery, the working and
// output gamma tables, and the camera-curve, fill-light, contrast and
// light-curve tables.
#include "common/pimage/develop/develop_color_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/develop/tone_curve_table.h"

namespace {

// XYZ to camera under standard light A and D65 of an invented camera.
dng::dng_camera_profile Profile() {
    dng::dng_camera_profile p;
    p.SetCalibrationIlluminant1(dng::lsStandardLightA);
    p.SetCalibrationIlluminant2(dng::lsD65);
    p.SetColorMatrix1(dng::dng_matrix_3by3(0.9, -0.25, -0.1, -0.45, 1.25, 0.15, -0.1, 0.25, 0.45));
    p.SetColorMatrix2(dng::dng_matrix_3by3(0.8, -0.2, -0.05, -0.4, 1.2, 0.2, -0.05, 0.15, 0.6));
    return p;
}

DevelopRawColorInfo Raw(std::array<double, 4> asShot = {2.0, 1.0, 1.5, 1.0}) {
    DevelopRawColorInfo raw;
    raw.isRaw = 1;
    raw.whiteLevel = 4095;
    raw.asShotMultipliers = asShot;
    raw.profile = Profile();
    return raw;
}

// Working RGB of white-balanced (1, 1, 1): a neutral maps to a neutral.
void ExpectNeutral(const dng::dng_matrix& m, const char* what) {
    ASSERT_EQ(m.Rows(), 3u) << what;
    double rows[3];
    for (int r = 0; r < 3; ++r) rows[r] = m[r][0] + m[r][1] + m[r][2];
    EXPECT_NEAR(rows[0], rows[1], 1e-6 * std::abs(rows[1])) << what;
    EXPECT_NEAR(rows[2], rows[1], 1e-6 * std::abs(rows[1])) << what;
    EXPECT_GT(rows[1], 0) << what;
}

TEST(DevelopColorState, WhiteBalanceMultipliersAndNeutralMatrices) {
    struct Case {
        const char* what;
        std::array<double, 4> asShot;
        int active, asShotFlag, temperature, strength;
        std::array<double, 4> expect;  // multipliers; negative = only the largest is checked
    } cases[] = {
        {"as shot", {2.0, 1.0, 1.5, 1.0}, 1, 1, 5000, 100, {2.0, 1.0, 1.5, 1.0}},
        {"group off", {2.0, 1.0, 1.5, 1.0}, 0, 0, 3000, 100, {2.0, 1.0, 1.5, 1.0}},
        // strength 0: the as-shot white, but multipliers from the camera
        // white there (largest entry 1), not the as-shot ones
        {"strength 0", {4.0, 2.0, 3.0, 7.0}, 1, 0, 3000, 0, {2.0, 1.0, 1.5, 1.0}},
        // a camera white below 0.33 somewhere: the largest multiplier is 3
        {"uneven white", {5.0, 1.0, 1.2, 1.0}, 1, 0, 3000, 0, {3.0, 0.6, 0.72, 0.6}},
    };
    for (const auto& k : cases) {
        CDevelopColorState state;
        DevelopColorSettings s;
        s.whiteBalanceActive = k.active;
        s.asShot = k.asShotFlag;
        s.temperature = k.temperature;
        s.strength = k.strength;
        ASSERT_TRUE(state.Prepare(s, Raw(k.asShot), nullptr, nullptr, 65535, 65536)) << k.what;
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(state.multipliers[c], k.expect[c], 1e-6) << k.what << " " << c;
        ExpectNeutral(state.cameraToWorking, k.what);
        ExpectNeutral(state.cameraToWorkingAsShot, k.what);
        EXPECT_EQ(state.valid, 1);
    }
}

// A chosen temperature makes a neutral under that light neutral, and moves
// the multipliers away from the as-shot ones toward the target.
TEST(DevelopColorState, TemperatureMovesTheWhite) {
    CDevelopColorState warm, cool;
    DevelopColorSettings s;
    s.whiteBalanceActive = 1;
    s.asShot = 0;
    s.temperature = 3000;
    ASSERT_TRUE(warm.Prepare(s, Raw(), nullptr, nullptr, 65535, 65536));
    s.temperature = 9000;
    ASSERT_TRUE(cool.Prepare(s, Raw(), nullptr, nullptr, 65535, 65536));
    ExpectNeutral(warm.cameraToWorking, "3000 K");
    ExpectNeutral(cool.cameraToWorking, "9000 K");
    // Under warm light the camera sees more red: red needs less gain.
    EXPECT_LT(warm.multipliers[0] / warm.multipliers[2], cool.multipliers[0] / cool.multipliers[2]);
    // The as-shot matrix is made once and kept.
    EXPECT_TRUE(warm.cameraToWorkingAsShot == cool.cameraToWorkingAsShot);
}

TEST(DevelopColorState, MonochromeTablesScaleByExposureOnly) {
    CDevelopColorState state;
    DevelopColorSettings s;
    s.exposureActive = 1;
    s.exposure = 1.0;
    DevelopRawColorInfo raw = Raw({3.0, 1.0, 2.0, 1.0});
    raw.channelCount = 1;
    raw.baselineExposure = 1.0;
    ASSERT_TRUE(state.Prepare(s, raw, nullptr, nullptr, 65535, 65536));
    EXPECT_EQ(state.multipliers[0], 1.0);
    EXPECT_TRUE(state.cameraToWorking.IsEmpty());
    // gain 2^1 x 2^1 on 65535 / 4095
    EXPECT_EQ(state.channelTables[0][1000], 64015);
    EXPECT_EQ(state.channelTables[2][1000], 64015);
    EXPECT_EQ(state.channelTables[0][1024], 65535);
    EXPECT_EQ(state.channelTables[0][0], 0);
    EXPECT_FALSE(state.highlightTable);

    // 8-bit output keeps 65,536 entries, held to 255.
    ASSERT_TRUE(state.Prepare(s, raw, nullptr, nullptr, 255, 256));
    EXPECT_EQ(state.channelTables[0][3], 1);  // 3 x 255 / 4095 x 4 = 0.75
    EXPECT_EQ(state.channelTables[0][60000], 255);
}

TEST(DevelopColorState, WhiteLevelAtOrBelowBlackFails) {
    struct Case {
        int legacy, rawWhite, black, white;
    } cases[] = {{1, 512, 512, 4095}, {1, 500, 512, 4095}, {0, 0, 0, 0}, {0, 0, 0, -5}};
    for (const auto& k : cases) {
        CDevelopColorState state;
        DevelopColorSettings s;
        s.useLegacyCameraCurve = k.legacy;
        DevelopRawColorInfo raw = Raw();
        raw.rawWhiteLevel = k.rawWhite;
        raw.blackLevel = k.black;
        raw.whiteLevel = k.white;
        EXPECT_FALSE(state.Prepare(s, raw, nullptr, nullptr, 65535, 65536)) << k.rawWhite << " " << k.white;
        EXPECT_EQ(state.valid, 0);
        EXPECT_FALSE(state.channelTables[0]);
    }
    // The legacy white level is (raw white - black) x scale.
    DevelopColorSettings s;
    s.useLegacyCameraCurve = 1;
    DevelopRawColorInfo raw = Raw();
    raw.rawWhiteLevel = 16383;
    raw.blackLevel = 1023;
    raw.scale = 2;
    EXPECT_EQ(CDevelopColorState::InputWhiteLevel(raw, s), 30720.0);
}

TEST(DevelopColorState, HighlightRecoveryCurve) {
    CDevelopColorState state;
    struct Case {
        double x, amount, expect;
    } cases[] = {
        {65535, 0.0, 65535.0},
        {65535, 0.4, 50393.264223855724},  // e = 0.28 of the ten-fold log of 1
        {32768, 1.0, 16575.980366855598},  // e = 0.7
        {65535, 3.0, -4032.8781098276454}, // h = 1.5: e = 1.1, log term / 5
    };
    for (const auto& k : cases) EXPECT_NEAR(state.HighlightRecoveryCurve(k.x, k.amount), k.expect, 1e-6) << k.amount;
    state.BuildIteratedLogTable();
    for (const auto& k : cases) EXPECT_NEAR(state.HighlightRecoveryCurve(k.x, k.amount), k.expect, 1e-6) << k.amount;
    EXPECT_NEAR(state.iteratedLogTable[65535], 0.17482829370651073, 1e-15);

    // With recovery on, the channel tables are scaled so that the white
    // level lands on the curve's white, and the highlight table is built.
    DevelopColorSettings s;
    s.exposureActive = 1;
    s.highlightRecovery = 0.4;
    DevelopRawColorInfo raw = Raw();
    raw.channelCount = 1;
    raw.whiteLevel = 65535;
    CDevelopColorState recovering;
    ASSERT_TRUE(recovering.Prepare(s, raw, nullptr, nullptr, 65535, 65536));
    ASSERT_TRUE(recovering.highlightTable);
    EXPECT_EQ(recovering.channelTables[0][65535], 50393);
    EXPECT_EQ(recovering.highlightTable[0], 0);
    s.highlightRecovery = -1.0;
    CDevelopColorState negative;
    ASSERT_TRUE(negative.Prepare(s, raw, nullptr, nullptr, 65535, 65536));
    EXPECT_FALSE(negative.highlightTable);
    EXPECT_EQ(negative.channelTables[0][65535], 65535);
}

// Selective exposure: 700 steps of gain tables, kept while white balance,
// baseline gain, white level and recovery stay; the global exposure is not
// part of them.
TEST(DevelopColorState, ExposureTablesFollowTheirKey) {
    DevelopColorSettings s;
    s.localExposure = 1;
    s.exposureActive = 1;
    DevelopRawColorInfo raw = Raw();
    raw.whiteLevel = 65535;
    CDevelopColorState state;
    ASSERT_TRUE(state.Prepare(s, raw, nullptr, nullptr, 65535, 65536));
    ASSERT_TRUE(state.exposureTables[1]);
    // Row 350 is gain 1 (2^0): green level 256 k stays 256 k.
    EXPECT_EQ(state.exposureTables[1][350 * 256 + 100], 25600);
    // Row 0 is 2^-8; red carries its multiplier 2.
    EXPECT_EQ(state.exposureTables[0][0 * 256 + 128], 256);
    state.exposureTables[1][5] = 4242;  // a mark that survives only while the tables are kept

    struct Step {
        const char* what;
        double exposure;
        int temperatureActive;
        double baseline;
        bool kept;
    } steps[] = {{"exposure only", 1.5, 0, 0.0, true},
                 {"white balance", 1.5, 1, 0.0, false},
                 {"baseline", 1.5, 1, 0.5, false}};
    for (const auto& k : steps) {
        s.exposure = k.exposure;
        s.whiteBalanceActive = k.temperatureActive;
        s.asShot = 0;
        s.temperature = 4000;
        raw.baselineExposure = k.baseline;
        ASSERT_TRUE(state.Prepare(s, raw, nullptr, nullptr, 65535, 65536));
        EXPECT_EQ(state.exposureTables[1][5] == 4242, k.kept) << k.what;
        state.exposureTables[1][5] = 4242;
    }
}

TEST(DevelopColorState, WorkingAndOutputSpacesByNameAndLegacySwitch) {
    struct Case {
        const char* name;
        int active, legacy, isRaw;
        int outputKind, decodeKind;
    } cases[] = {
        {"DuvPhoto.icm", 1, 0, 1, 2, 3},     {"duvphoto.icm", 1, 0, 1, 0, 3},
        {"ColorMatchRGB.icc", 1, 0, 1, 2, 3}, {"AdobeRGB1998.icc", 1, 1, 1, 4, 1},
        {"AdobeRGB1998.icc", 0, 0, 1, 0, 3}, {"sRGB.icc", 1, 0, 1, 0, 3},
    };
    CDevelopColorState state;  // one state through every case: the tables follow the changes
    for (const auto& k : cases) {
        DevelopColorSettings s;
        s.colorProfileActive = k.active;
        s.profileName = k.name;
        s.useLegacyCameraCurve = k.legacy;
        ASSERT_TRUE(state.Prepare(s, Raw(), nullptr, nullptr, 65535, 65536)) << k.name;
        EXPECT_EQ(state.outputEncodeKind, k.outputKind) << k.name << " legacy " << k.legacy;
        EXPECT_EQ(state.workingDecodeKind, k.decodeKind) << k.name;
        ASSERT_TRUE(state.outputEncodeTable);
        ASSERT_TRUE(state.workingEncodeTable);
        ASSERT_TRUE(state.workingDecodeTable);
        // Working white stays output white.
        ExpectNeutral(state.workingToOutput, k.name);
        EXPECT_NEAR(state.workingToOutput[0][0] + state.workingToOutput[0][1] + state.workingToOutput[0][2], 1.0, 1e-6);
    }
    // Renders of other images build no gamma tables.
    CDevelopColorState other;
    DevelopRawColorInfo raw = Raw();
    raw.isRaw = 0;
    ASSERT_TRUE(other.Prepare(DevelopColorSettings(), raw, nullptr, nullptr, 65535, 65536));
    EXPECT_FALSE(other.outputEncodeTable);
    EXPECT_FALSE(other.workingDecodeTable);
}

DevelopToneCurve Nodes(std::initializer_list<std::pair<double, double>> points) {
    DevelopToneCurve c;
    for (auto [x, y] : points) {
        c.NodesX[c.NodeCount] = x;
        c.NodesY[c.NodeCount] = y;
        ++c.NodeCount;
    }
    return c;
}

TEST(DevelopColorState, CameraCurveTableSources) {
    const DevelopToneCurve identity = Nodes({{0, 0}, {1, 1}});
    const DevelopToneCurve invert = Nodes({{0, 1}, {1, 0}});
    DevelopRawColorInfo withCurve = Raw();
    withCurve.cameraCurve.Flag = 1;
    withCurve.cameraCurve.Curves = {identity, invert, identity, identity};  // RGB, red, green, blue
    DevelopRawColorInfo without = Raw();

    DevelopColorSettings plain;
    DevelopColorSettings curves;
    curves.curvesActive = 1;
    curves.curves = {identity, identity, identity, invert};  // blue inverted
    DevelopColorSettings oneEmpty = curves;
    oneEmpty.curves[2].NodeCount = 0;

    struct Step {
        const char* what;
        const DevelopColorSettings* settings;
        const DevelopRawColorInfo* raw;
        int outMax;
        std::array<int, 3> at100;  // red, green, blue planes at level 100
    } steps[] = {
        // (a falling two-node curve maps level i to 65536 - i, held to 65535)
        {"identity", &plain, &without, 65535, {100, 100, 100}},
        {"camera curve", &plain, &withCurve, 65535, {65436, 100, 100}},
        {"no curve again", &plain, &without, 65535, {100, 100, 100}},
        // the same camera curve after another image: built again
        {"camera curve again", &plain, &withCurve, 65535, {65436, 100, 100}},
        {"curves group", &curves, &withCurve, 65535, {100, 100, 65436}},
        // a group curve without nodes: the camera curve
        {"group with an empty curve", &oneEmpty, &withCurve, 65535, {65436, 100, 100}},
        {"8-bit identity", &plain, &without, 255, {100, 100, 100}},
    };
    CDevelopColorState state;
    for (const auto& k : steps) {
        ASSERT_TRUE(state.Prepare(*k.settings, *k.raw, nullptr, nullptr, k.outMax, k.outMax + 1)) << k.what;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(state.cameraCurveTable[p * kToneCurvePlane + 100], k.at100[p]) << k.what << " plane " << p;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(state.cameraCurveTable[p * kToneCurvePlane + k.outMax], k.at100[p] == 100 ? k.outMax : 1)
                << k.what;
    }
}

TEST(DevelopColorState, FillLightAndContrastTables) {
    struct Case {
        int contrast;
        std::array<std::pair<int, int>, 4> entries;
    } contrast[] = {
        {50, {{{0, 0}, {16384, 9598}, {49151, 55937}, {65535, 65533}}}},   // exactly the sine curve
        {100, {{{0, 0}, {16384, 2812}, {49151, 62723}, {65535, 65532}}}},
        {-100, {{{0, 0}, {16384, 23169}, {49151, 42364}, {65535, 65535}}}},
    };
    for (const auto& k : contrast) {
        CDevelopColorState state;
        DevelopColorSettings s;
        s.exposureActive = 1;
        s.contrast = k.contrast;
        ASSERT_TRUE(state.Prepare(s, Raw(), nullptr, nullptr, 65535, 65536));
        ASSERT_TRUE(state.contrastTable);
        for (auto [i, v] : k.entries) EXPECT_EQ(state.contrastTable[i], v) << k.contrast << " at " << i;
        EXPECT_FALSE(state.contrastTable2D);
    }

    // Fill light 0.5: k = 6, entry = trunc(log(1 + 5 i / 65535) / log 6 x 65535 + 0.5).
    CDevelopColorState state;
    DevelopColorSettings s;
    s.exposureActive = 1;
    s.fillLight = 0.5;
    ASSERT_TRUE(state.Prepare(s, Raw(), nullptr, nullptr, 65535, 65536));
    ASSERT_TRUE(state.fillLightTable);
    for (auto [i, v] : {std::pair{1000, 2689}, {13107, 25352}, {32768, 45821}, {65535, 65535}})
        EXPECT_EQ(state.fillLightTable[i], v) << i;

    // Local fill light and contrast: the two-dimensional tables.
    s.localFillLight = 1;
    s.localContrast = 1;
    ASSERT_TRUE(state.Prepare(s, Raw(), nullptr, nullptr, 65535, 65536));
    ASSERT_TRUE(state.fillLightTable2D);
    ASSERT_TRUE(state.contrastTable2D);
    // Column 128 is amount 0.5, row 51 level 13056.
    const int expected = static_cast<int>(std::trunc(std::log(13056.0 / 65535 * 5 + 1) / std::log(6.0) * 65535 + 0.5));
    EXPECT_EQ(state.fillLightTable2D[51 * 256 + 128], expected);
    EXPECT_EQ(state.fillLightTable2D[51 * 256], 0);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(state.fillLightTable2D[256 * 256 + c], state.fillLightTable2D[255 * 256 + c]);
    // Column 192 is amount 50: the sine curve at level 256 x 64.
    EXPECT_EQ(state.contrastTable2D[64 * 256 + 192], 9598);
    // Column 128 is amount 0: the identity.
    EXPECT_EQ(state.contrastTable2D[64 * 256 + 128], 16384);
}

TEST(DevelopColorState, LightCurveTables) {
    double brightening[256], darkening[256];
    for (int i = 0; i < 256; ++i) brightening[i] = darkening[i] = 1.0;
    brightening[10] = 1.5;
    darkening[200] = 0.75;
    DevelopColorSettings s;
    s.needsLightCurve = 1;
    CDevelopColorState state;
    ASSERT_TRUE(state.Prepare(s, Raw(), brightening, darkening, 65535, 65536));
    EXPECT_EQ(state.brighteningUsed, 1);
    EXPECT_EQ(state.darkeningUsed, 1);
    EXPECT_EQ(state.brightenGain[10], 6144);
    EXPECT_EQ(state.brightenGain[11], 4096);
    EXPECT_EQ(state.darkenGain[200], 3072);
    EXPECT_EQ(state.darkenOffset[200], 16384);  // trunc(0.5 + 0.25 x 65535)
    EXPECT_EQ(state.darkenOffset[0], 0);

    s.needsLightCurve = 0;
    ASSERT_TRUE(state.Prepare(s, Raw(), brightening, darkening, 65535, 65536));
    EXPECT_EQ(state.brighteningUsed, 0);
    EXPECT_EQ(state.darkeningUsed, 0);
}

TEST(DevelopColorState, RawPixelToDisplayColor) {
    const std::uint16_t grey[4] = {1000, 1000, 1000, 1000};
    std::uint8_t out[3] = {1, 2, 3};
    CDevelopColorState state;
    DevelopRawColorInfo raw = Raw({1.0, 1.0, 1.0, 1.0});
    raw.whiteLevel = 4000;
    EXPECT_EQ(state.RawPixelToDisplayColor(grey, out, 1, raw), 0);  // never built
    EXPECT_EQ(out[0], 1);

    // Monochrome, no tables: 1000 x 65535 / 4000 = 16383 -> 64.
    DevelopRawColorInfo mono = raw;
    mono.channelCount = 1;
    ASSERT_EQ(state.RawPixelToDisplayColor(grey, out, 1, mono), 1);
    EXPECT_EQ(out[0], 64);
    EXPECT_EQ(out[2], 64);

    // A camera neutral comes out grey; a clipped channel keeps the sum.
    raw.asShotMultipliers = {2.0, 1.0, 1.5, 1.0};
    ASSERT_TRUE(state.Prepare(DevelopColorSettings(), raw, nullptr, nullptr, 65535, 65536));
    const std::uint16_t neutral[4] = {1000, 2000, 1333, 0};
    ASSERT_EQ(state.RawPixelToDisplayColor(neutral, out, 1, raw), 1);
    EXPECT_NEAR(out[0], out[1], 1);
    EXPECT_NEAR(out[2], out[1], 1);
    const std::uint16_t bright[4] = {4000, 4000, 4000, 0};
    ASSERT_EQ(state.RawPixelToDisplayColor(bright, out, 1, raw), 1);
    EXPECT_GT(out[2] + out[1] + out[0], 0);
}

TEST(DevelopColorState, ColorBalanceMultipliers) {
    double r, g, b;
    ColorBalanceMultipliers(0, 0, 1.0, &r, &g, &b);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(b, 1.0);
    ColorBalanceMultipliers(5000, 0, 0.0, &r, &g, &b);  // no strength: no change
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(g, 1.0);
    ColorBalanceMultipliers(3000, 0, 1.0, &r, &g, &b);  // a warm light: red down, blue up
    EXPECT_LT(r, 1.0);
    EXPECT_GT(b, 1.0);
    ColorBalanceMultipliers(9000, 0, 1.0, &r, &g, &b);
    EXPECT_GT(r, 1.0);
    EXPECT_LT(b, 1.0);
    double r2, g2, b2;
    ColorBalanceMultipliers(6500, 60, 1.0, &r2, &g2, &b2);  // a positive tint takes red and blue down
    ColorBalanceMultipliers(6500, 0, 1.0, &r, &g, &b);
    EXPECT_GT(r2 / g2, r / g);
}

}  // namespace
