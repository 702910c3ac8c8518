// Colour appearance model, curve and table helpers, and the advanced colour
// processor (colour table, per-pixel appearance path, table mode).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/filters/color/ciecam02.h"
#include "common/pimage/filters/color/color_tables.h"
#include "common/pimage/filters/develop/selective_adjustments.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

constexpr int kN = CAdvancedColorProcessor::kGridPoints;

const uint16_t* Node(const CAdvancedColorProcessor& p, int i, int j, int k) {
    return p.ColorTableSamples().data() + ((size_t(i) * kN + j) * kN + k) * 3;
}

// The model against the published worked example (illuminant A-like white,
// La 200, Yb 18, average surround, computed degree of adaptation): this
// program's variant (blue rows B = Z and B' = Bc, its degree of adaptation)
// moves the correlates a little; the reverse gives the colour back exactly.
TEST(Ciecam02, WorkedExampleAndRoundTrip) {
    CIECAM02Model* m = CreateCIECAM02Model(98.88, 90.0, 32.03, 18.0, 200.0, 1, -1.0);
    const CIECAM02Appearance a = CIECAM02Forward(*m, 19.31, 23.93, 10.14);
    EXPECT_NEAR(a.J, 48.0314, 0.05);
    EXPECT_NEAR(a.C, 38.7789, 0.05);
    EXPECT_NEAR(a.h, 191.0452, 0.5);
    EXPECT_NEAR(a.Q, 183.1240, 0.05);
    EXPECT_NEAR(a.M, a.C, 1e-6);  // FL is 1 at La 200
    EXPECT_NEAR(a.s, 46.0177, 0.05);

    double X, Y, Z;
    for (const auto& xyz : {std::array<double, 3>{19.31, 23.93, 10.14}, std::array<double, 3>{40, 35, 20},
                            std::array<double, 3>{10, 30, 80}}) {
        const CIECAM02Appearance b = CIECAM02Forward(*m, xyz[0], xyz[1], xyz[2]);
        CIECAM02Reverse(*m, b.J, b.s, b.h, X, Y, Z);
        EXPECT_NEAR(X, xyz[0], 1e-6);
        EXPECT_NEAR(Y, xyz[1], 1e-6);
        EXPECT_NEAR(Z, xyz[2], 1e-6);
    }

    // Non-positive lightness is black, never NaN.
    CIECAM02Reverse(*m, 0.0, 30.0, 120.0, X, Y, Z);
    EXPECT_EQ(X, 0.0);
    EXPECT_EQ(Y, 0.0);
    EXPECT_EQ(Z, 0.0);
    FreeCIECAM02Model(m);
}

TEST(Ciecam02, ViewingConditionsWhiteAndTwoStages) {
    CIECAM02ViewingConditions v;
    v.X = 95.047, v.Y = 100, v.Z = 108.883, v.Yb = 20, v.La = 4;
    const struct {
        unsigned surround;
        double F, c, Nc;
    } surrounds[] = {{1, 1.0, 0.69, 1.0}, {2, 0.9, 0.59, 0.95}, {3, 0.8, 0.525, 0.8}, {4, 0.8, 0.41, 0.8}, {7, 1.0, 0.69, 1.0}};
    for (const auto& s : surrounds) {
        v.surround = s.surround;
        CIECAM02Model* m = CIECAM02CreateModel(v);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->F, s.F);
        EXPECT_EQ(m->c, s.c);
        EXPECT_EQ(m->Nc, s.Nc);
        // F minus (not times) the exponential term.
        EXPECT_DOUBLE_EQ(m->D, s.F - std::exp(-46.0 / 92.0) / 3.6);
        // The white itself has lightness 100.
        const double white[3] = {v.X, v.Y, v.Z};
        double out[6];
        CIECAM02Forward(m, white, out);
        EXPECT_NEAR(out[0], 100.0, 1e-9);
        // The two stages give what the forward transform gives.
        const double xyz[3] = {30, 22, 40};
        CIECAM02Color state;
        double a, b, e, two[6];
        CIECAM02ForwardToOpponent(&state, m, xyz, &b, &e, &a);
        CIECAM02CorrelatesFromOpponent(m, &state, two, a, e, b);
        CIECAM02Forward(m, xyz, out);
        for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(two[i], out[i]) << i;
        EXPECT_DOUBLE_EQ(state.J, out[0]);
        EXPECT_GE(state.H, 0);
        EXPECT_LT(state.H, 400);
        CIECAM02FreeModel(m);
    }
    v.D = 0.75;
    CIECAM02Model* given = CIECAM02CreateModel(v);
    EXPECT_EQ(given->D, 0.75);
    CIECAM02FreeModel(given);
    CIECAM02FreeModel(nullptr);
}

TEST(BalanceCurve, ControlPointsOfTheLevels) {
    struct Case {
        int level, x, expected;
    } cases[] = {
        {0, 0, 0},     {0, 64, 32},   {0, 128, 128}, {0, 192, 224},  // the S curve and its symmetry
        {100, 164, 67}, {100, 242, 199},                             // b' = 50: (164, 189), (242, 57)
        {-100, 1, -7}, {-100, 32, 62},  // b' = -80: (1, 264), (32, 194); trunc(-7.5) = -7
    };
    for (const Case& c : cases) {
        int table[256];
        EXPECT_EQ(BuildBalanceCurve(table, 32, c.level, 256), 1);
        EXPECT_EQ(table[c.x], c.expected) << "level " << c.level << " x " << c.x;
    }
    int s[256];
    BuildBalanceCurve(s, 32, 0, 256);
    for (int i = 1; i < 256; ++i) EXPECT_GE(s[i], s[i - 1]) << i;
}

TEST(SkinFilter, BellsAndRebuild) {
    CSkinFilter f;
    ASSERT_EQ(f.Build(50, 50, 85, 85, 256), 1);
    EXPECT_NEAR(f.Table(3)[14], 0.1501316f, 1e-5);  // raising: 1 - 0.85 bell near 0.054 N
    EXPECT_NEAR(f.Table(6)[14], 0.7167105f, 1e-5);  // lowering: heights / 3
    EXPECT_NEAR(f.Table(3)[128], 1.0f, 1e-6);
    EXPECT_NEAR(f.Table(3)[0], 0.15f, 1e-3);  // the red ends
    EXPECT_NEAR(f.Table(3)[255], 0.15f, 1e-2);
    const float* before = f.Table(3).data();
    EXPECT_EQ(f.Build(50, 50, 85, 85, 256), 1);
    EXPECT_EQ(f.Table(3).data(), before);  // same values: kept
}

TEST(TableInterpolation, LinearTableIsReproducedAndBadShapesRefused) {
    constexpr int P = 5;
    std::vector<uint16_t> samples(P * P * P * 3);
    for (int i = 0; i < P; ++i)
        for (int j = 0; j < P; ++j)
            for (int k = 0; k < P; ++k) {
                uint16_t* s = &samples[((i * P + j) * P + k) * 3];
                s[0] = uint16_t(i * 65535 / (P - 1));
                s[1] = uint16_t(j * 65535 / (P - 1));
                s[2] = uint16_t((65535 - k * 65535 / (P - 1)));  // falling
            }
    const int points[3] = {P, P, P};
    auto t = CreateTableInterpolation(points, 3, 3, samples.data(), 0);
    ASSERT_TRUE(t);
    const uint16_t probes[][3] = {{0, 0, 0}, {65535, 65535, 65535}, {1000, 40000, 23456}, {30000, 100, 65000},
                                  {16384, 16383, 49152}};
    for (const auto& in : probes) {
        uint16_t out[3];
        t->Evaluate(*t, in, out);
        EXPECT_NEAR(out[0], in[0], 2);
        EXPECT_NEAR(out[1], in[1], 2);
        EXPECT_NEAR(out[2], 65535 - in[2], 2);
    }
    const int nine[9] = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    EXPECT_FALSE(CreateTableInterpolation(nine, 9, 3, samples.data(), 0));
    const int many[5] = {2, 2, 2, 2, 2};
    EXPECT_FALSE(CreateTableInterpolation(many, 5, 128, samples.data(), 0));
    const int flat[3] = {P, 1, P};
    EXPECT_FALSE(CreateTableInterpolation(flat, 3, 3, samples.data(), 0));
}

TEST(HueBandTable, PlateausBellsAndClamping) {
    std::vector<float> q(8, 0.0f);
    q[1] = 1.0f;  // the band from 0 to 47 degrees
    auto T = BuildHueBandTable(q);
    EXPECT_NEAR(T[0], 0.6065307f, 1e-6);  // e = 0, 10 below the plateau
    EXPECT_FLOAT_EQ(T[14], 1.0f);         // e = 19.7, on the plateau
    EXPECT_FLOAT_EQ(T[71], 0.0f);         // e = 99.8: nearest anchor 80, pair (q2, q3) = 0
    std::vector<float> w(8, 0.0f);
    w[0] = 1.0f;  // the band from 327 to 360 degrees
    T = BuildHueBandTable(w);
    EXPECT_FLOAT_EQ(T[255], 1.0f);
    const std::vector<float> flat(8, 0.3f);
    for (float v : BuildHueBandTable(flat)) EXPECT_FLOAT_EQ(v, 0.3f);
}

TEST(LightnessPower, Cases) {
    EXPECT_FLOAT_EQ(ApplyLightnessPower(5.0f, 0.0f), 5.0f);
    EXPECT_NEAR(ApplyLightnessPower(50.0f, 0.5f), 46.762422f, 1e-3);
    EXPECT_NEAR(ApplyLightnessPower(5.0f, -0.1f), 3.6602142f, 1e-4);
}

TEST(AdvancedColorParams, EqualsAndCloneCoverEveryField) {
    using P = CAdvancedColorProcessorParams;
    const std::vector<void (*)(P&)> changes = {
        [](P& p) { p.Mode = 2; },
        [](P& p) { p.Saturation = 0.5f; },
        [](P& p) { p.Vibrance = 0.5f; },
        [](P& p) { p.CurveValuesHue[200] = 1; },
        [](P& p) { p.CurveValuesSaturation[0] = 1; },
        [](P& p) { p.CurveValuesBrightness[255] = 1; },
        [](P& p) { p.BandValuesHue[7] = 1; },
        [](P& p) { p.BandValuesSaturation[3] = 1; },
        [](P& p) { p.BandValuesBrightness[0] = 1; },
        [](P& p) { p.BandValuesContrast[5] = 1; },
        [](P& p) { p.BandValuesBalance[2] = 1; },
        [](P& p) { p.TintAmount = 1; },
        [](P& p) { p.TintHue = 1; },
        [](P& p) { p.Red = 1; },
        [](P& p) { p.Blue = 1; },
        [](P& p) { p.Green = 1; },
        [](P& p) { p.Brightness = 1; },
        [](P& p) { p.ReservedTail = 1; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        P a, b;
        changes[i](b);
        EXPECT_FALSE(a.Equals(b)) << i;
        auto c = b.Clone();
        EXPECT_TRUE(b.Equals(*c)) << i;
    }
}

TEST(AdvancedColorProcessor, DefaultTableIsNearIdentityAndPixelPathIsUnchanged) {
    CAdvancedColorProcessor p;
    EXPECT_EQ(p.GetColorTable(), nullptr);
    CAdvancedColorProcessorParams params;
    ASSERT_EQ(p.Prepare(params, false, 0, false), 1);
    ASSERT_NE(p.GetColorTable(), nullptr);
    int worst = 0;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            for (int k = 0; k < kN; ++k) {
                const uint16_t* n = Node(p, i, j, k);
                const int want[3] = {i * 65535 / 27, j * 65535 / 27, k * 65535 / 27};
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(n[c]) - want[c]));
            }
    // Lightness is quantised to 256 steps of the white's lightness (truncated).
    EXPECT_LT(worst, 1200);
    EXPECT_EQ(Node(p, 0, 0, 0)[0], 0);

    const int pixels[][3] = {{10, 200, 30}, {255, 0, 0}, {0, 0, 0}, {128, 128, 128}, {250, 251, 3}};
    for (const auto& px : pixels) {
        int r = px[0], g = px[1], b = px[2];
        p.ProcessPixelAppearance(*p.PreparedParams(), r, g, b, 0, 0, {}, {}, {});
        EXPECT_EQ(r, px[0]);
        EXPECT_EQ(g, px[1]);
        EXPECT_EQ(b, px[2]);
        r = px[0], g = px[1], b = px[2];
        p.ProcessPixel(r, g, b);  // through the table
        EXPECT_NEAR(r, px[0], 5);
        EXPECT_NEAR(g, px[1], 5);
        EXPECT_NEAR(b, px[2], 5);
    }
}

bool AllNodesGrey(const CAdvancedColorProcessor& p) {
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            for (int k = 0; k < kN; ++k) {
                const uint16_t* n = Node(p, i, j, k);
                if (n[0] != n[1] || n[2] != n[1]) return false;
            }
    return true;
}

TEST(AdvancedColorProcessor, NodesThatLoseAllSaturationAreGrey) {
    struct Case {
        const char* name;
        void (*set)(CAdvancedColorProcessorParams&);
    } cases[] = {
        {"saturation -1", [](CAdvancedColorProcessorParams& p) { p.Saturation = -1.0f; }},
        {"black and white, no tint", [](CAdvancedColorProcessorParams& p) { p.Mode = 2; }},
        {"band saturation -1", [](CAdvancedColorProcessorParams& p) { p.BandValuesSaturation.assign(8, -1.0f); }},
    };
    for (const Case& c : cases) {
        CAdvancedColorProcessor p;
        CAdvancedColorProcessorParams params;
        c.set(params);
        ASSERT_EQ(p.Prepare(params, false, 0, false), 1);
        EXPECT_TRUE(AllNodesGrey(p)) << c.name;
    }
    // A tint keeps colour in black-and-white mode.
    CAdvancedColorProcessor p;
    CAdvancedColorProcessorParams tint;
    tint.Mode = 2;
    tint.TintAmount = 0.5f;
    tint.TintHue = 40.0f;
    ASSERT_EQ(p.Prepare(tint, false, 0, false), 1);
    EXPECT_FALSE(AllNodesGrey(p));
}

TEST(AdvancedColorProcessor, BlackAndWhiteChannelMixAndOffset) {
    CAdvancedColorProcessor plain, mixed;
    CAdvancedColorProcessorParams bw;
    bw.Mode = 2;
    ASSERT_EQ(plain.Prepare(bw, false, 0, false), 1);
    CAdvancedColorProcessorParams mix = bw;
    mix.Red = 0;
    mix.Green = 100;
    mix.Blue = 100;
    ASSERT_EQ(mixed.Prepare(mix, false, 0, false), 1);
    // Red weight 0: pure red goes black; the black node's mix factor is 0.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Node(mixed, 27, 0, 0)[c], 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Node(mixed, 0, 0, 0)[c], 0);
    // Green weighted 100% against its 59% share: brighter than the plain grey.
    EXPECT_GT(Node(mixed, 0, 27, 0)[1], Node(plain, 0, 27, 0)[1] + 10000);

    // Brightness 255 alone activates the mix (weights unset give factor 0)
    // and lifts every node by the white's lightness: all white.
    CAdvancedColorProcessor lifted;
    CAdvancedColorProcessorParams up = bw;
    up.Brightness = 255;
    ASSERT_EQ(lifted.Prepare(up, false, 0, false), 1);
    for (int i = 0; i < kN; i += 9)
        for (int j = 0; j < kN; j += 9)
            for (int k = 0; k < kN; k += 9) EXPECT_GE(Node(lifted, i, j, k)[1], 65400) << i << j << k;
}

TEST(AdvancedColorProcessor, LightnessIndexClampsAt255) {
    CAdvancedColorProcessor a, b;
    CAdvancedColorProcessorParams pa, pb;
    pa.BandValuesBrightness.assign(8, 5.0f);
    pb.BandValuesBrightness.assign(8, 50.0f);
    ASSERT_EQ(a.Prepare(pa, false, 0, false), 1);
    ASSERT_EQ(b.Prepare(pb, false, 0, false), 1);
    // Strongly saturated nodes overflow the 256 lightness steps under both.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Node(a, 27, 0, 0)[c], Node(b, 27, 0, 0)[c]) << c;
        EXPECT_EQ(Node(a, 0, 0, 27)[c], Node(b, 0, 0, 27)[c]) << c;
    }
}

TEST(AdvancedColorProcessor, EmptyBandVectorThrowsOutOfRange) {
    CAdvancedColorProcessor p;
    CAdvancedColorProcessorParams params;
    params.BandValuesContrast.clear();
    EXPECT_THROW(p.Prepare(params, false, 0, false), std::out_of_range);
}

TEST(AdvancedColorProcessor, TableModePreparationKeepsEarlierColourTable) {
    CAdvancedColorProcessor p;
    CAdvancedColorProcessorParams colour;
    colour.Saturation = -1.0f;
    ASSERT_EQ(p.Prepare(colour, false, 0, false), 1);
    const std::vector<uint16_t> before = p.ColorTableSamples();
    CAdvancedColorProcessorParams table;
    table.Mode = 0;
    ASSERT_EQ(p.Prepare(table, false, 0, false), 1);
    ASSERT_NE(p.GetColorTable(), nullptr);
    EXPECT_EQ(p.ColorTableSamples(), before);
}

struct HslCase {
    const char* name;
    void (*set)(CAdvancedColorProcessorParams&);
    bool sixteen;
    int in[3];
    int out[3];
};

TEST(AdvancedColorProcessor, TableModePixels) {
    const HslCase cases[] = {
        {"grey unchanged", [](CAdvancedColorProcessorParams&) {}, false, {70, 70, 70}, {70, 70, 70}},
        {"grey clamped", [](CAdvancedColorProcessorParams& p) { p.Saturation = 1; }, false, {300, 300, 300},
         {255, 255, 255}},
        {"negative clamped", [](CAdvancedColorProcessorParams&) {}, false, {-3, -3, -3}, {0, 0, 0}},
        // Half a turn of hue: red to cyan.
        {"hue curve", [](CAdvancedColorProcessorParams& p) { p.CurveValuesHue.assign(256, 128); }, false,
         {255, 0, 0}, {0, 255, 255}},
        // satPct -99: t = 0.01, k = (78 R + 154 G + 21 B) >> 8 = 126.
        {"desaturate", [](CAdvancedColorProcessorParams& p) { p.Saturation = -1; }, false, {200, 100, 60},
         {128, 127, 127}},
        // lum 10, l = 0.4902, S = 0.6: shift round(20 (1 - 0.2 * 4.8^-0.2345) 0.6) = 10.
        {"lightness curve", [](CAdvancedColorProcessorParams& p) { p.CurveValuesBrightness.assign(256, 10); }, false,
         {200, 100, 50}, {210, 110, 60}},
        // 16-bit: lum' = 2560, shift round(3072 * 0.86156) = 2647.
        {"lightness curve 16-bit",
         [](CAdvancedColorProcessorParams& p) { p.CurveValuesBrightness.assign(256, 10); }, true,
         {51400, 25700, 12850}, {51400 + 2647, 25700 + 2647, 12850 + 2647}},
    };
    for (const HslCase& c : cases) {
        CAdvancedColorProcessor p;
        CAdvancedColorProcessorParams params;
        params.Mode = 0;
        c.set(params);
        ASSERT_EQ(p.Prepare(params, c.sixteen, 0, false), 1) << c.name;
        int r = c.in[0], g = c.in[1], b = c.in[2];
        p.ProcessPixel(r, g, b);
        EXPECT_EQ(r, c.out[0]) << c.name;
        EXPECT_EQ(g, c.out[1]) << c.name;
        EXPECT_EQ(b, c.out[2]) << c.name;
    }
}

TEST(AdvancedColorProcessor, VibranceFollowsSkinWeights) {
    CAdvancedColorProcessor p;
    CAdvancedColorProcessorParams params;
    params.Mode = 0;
    params.Vibrance = 1.0f;
    ASSERT_EQ(p.Prepare(params, false, 0, false), 1);
    // A blue (far from skin hues) gains more saturation than an orange.
    int r = 60, g = 90, b = 160;
    p.ProcessPixel(r, g, b);
    EXPECT_GT(b - r, 100);
    int r2 = 160, g2 = 110, b2 = 80;  // skin-like orange
    p.ProcessPixel(r2, g2, b2);
    EXPECT_LT((r2 - b2) - 80, (b - r) - 100);
}

TEST(AdvancedColorProcessor, SelectiveAdjustmentsAddressTheirOwnTables) {
    CSelectiveAdjustmentGroup group;
    group.Adjustments.resize(2);
    group.Adjustments[0].Bands.fill(0);
    group.Adjustments[0].Bands[0] = -100;  // no mask: ignored
    group.Adjustments[0].Enabled = 1;
    group.Adjustments[1].Bands.fill(0);
    for (int b = 0; b < 8; ++b) group.Adjustments[1].Bands[b] = -100;  // saturation -1 all round
    group.Adjustments[1].Mask = ft::MakeConst(2, 2, 8, 255);
    group.Adjustments[1].Enabled = 1;

    CAdvancedColorProcessor p;
    CAdvancedColorProcessorParams params;
    ASSERT_EQ(p.Prepare(params, false, 0, false), 1);
    p.BuildSelectiveTables({group});
    ASSERT_EQ(p.SelectiveList(0, 0).size(), 2u);
    EXPECT_FLOAT_EQ(p.SelectiveList(0, 0)[0][100], 0.0f);
    EXPECT_FLOAT_EQ(p.SelectiveList(0, 0)[1][100], -1.0f);

    int r = 200, g = 60, b = 40;
    p.ProcessPixelAppearance(*p.PreparedParams(), r, g, b, 0, 0, {{1.0f, 0}}, {}, {});
    EXPECT_EQ(r, 200);  // zero tables: unchanged
    EXPECT_EQ(g, 60);
    p.ProcessPixelAppearance(*p.PreparedParams(), r, g, b, 0, 0, {{1.0f, 1}}, {}, {});
    EXPECT_EQ(r, g);  // fully desaturated
    EXPECT_EQ(b, g);
    EXPECT_GT(g, 60);
    EXPECT_LT(g, 200);
}

}  // namespace
