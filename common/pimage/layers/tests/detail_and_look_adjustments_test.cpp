// Pixel rules of the blur, sharpen, clarity, vignette, colour balance,
// vibrance, advanced colour, white balance, split tone, low light and colour
// look-up adjustments, with hand-computed pixels, and the storage of those
// that hold arrays.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/tests/adjustment_test_fixture.h"
#include "common/pimage/layers/tests/layer_test_util.h"
#include "core/xml/xml_parser.h"

namespace {

using namespace layer_test;

class DetailAndLookTest : public AdjustmentPixelTest {
protected:
    // A w x 1 grey row (32-bit) with the given values.
    static CDIBPtr Row(const std::vector<int>& values) {
        CDIBPtr d = Solid(static_cast<int>(values.size()), 1, 32, 255);
        for (std::size_t x = 0; x < values.size(); ++x)
            for (int c = 0; c < 3; ++c) d->GetScanLine(0)[x * 4 + c] = static_cast<std::uint8_t>(values[x]);
        return d;
    }
    static std::vector<int> Red(const CDIBPtr& d, int row = 0) {
        std::vector<int> out;
        for (int x = 0; x < d->GetWidth(); ++x) out.push_back(d->GetScanLine(row)[x * 4 + 2]);
        return out;
    }
};

// A 2-point look-up table whose entry (r, g, b) is f(r, g, b).
template <class F>
std::vector<float> Cube2(F f) {
    std::vector<float> data;
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b) {
                const std::array<float, 3> v = f(r, g, b);
                data.insert(data.end(), v.begin(), v.end());
            }
    return data;
}

TEST_F(DetailAndLookTest, PerPixelRules) {
    CAdjustmentLayerWhiteBalanceSettings warm;
    warm.Params = {{"TemperatureOffset", "0.5"}, {"TintOffset", "0.4"}};
    CAdjustmentLayerWhiteBalanceSettings hot;
    hot.Params = {{"TemperatureOffset", "1"}};

    CAdjustmentLayerSplitToneSettings split;
    split.Params = {{"ShadowsHue", "0"}, {"ShadowsSaturation", "100"}, {"HighlightsHue", "240"},
                    {"HighlightsSaturation", "50"}};
    CAdjustmentLayerSplitToneSettings allHighlights;  // balance 100: the pivot at black
    allHighlights.Params = {{"HighlightsHue", "120"}, {"HighlightsSaturation", "100"}, {"Balance", "100"}};

    CAdjustmentLayerColorLUTSettings inverse;
    inverse.Params["Extents00"] = "2";
    inverse.Data = Cube2([](int r, int g, int b) { return std::array<float, 3>{1.0f - r, 1.0f - g, 1.0f - b}; });
    CAdjustmentLayerColorLUTSettings product;  // only the white corner is lit
    product.Params["Extents00"] = "2";
    product.Data = Cube2([](int r, int g, int b) {
        const float v = r && g && b ? 1.0f : 0.0f;
        return std::array<float, 3>{v, v, v};
    });
    CAdjustmentLayerColorLUTSettings noTable;

    struct Case {
        const char* name;
        const CAdjustmentLayerSettings& settings;
        Bgr in, out;
    } cases[] = {
        // The gains of a 16242 K light with a green tint divided out (the
        // effect's rule): warmer and toward magenta.
        {"white balance", warm, {100, 100, 100}, {78, 91, 140}},
        // A 50000 K light: red lifted past white, less so near white.
        {"white balance clamps", hot, {200, 200, 200}, {140, 194, 255}},
        // black is all shadow: + (red - grey) x 1 -> red 127.5
        {"split tone shadows", split, {0, 0, 0}, {0, 0, 128}},
        // white is all highlight: 255 -/+ 0.5 x 0.5 x 255 toward blue
        {"split tone highlights", split, {255, 255, 255}, {255, 191, 191}},
        // luminance 0.4 is 0.4 highlight: green + 0.5 x 0.4 x 255 = 51
        {"split tone balance", allHighlights, {102, 102, 102}, {51, 153, 51}},
        {"lut inverse", inverse, {64, 0, 255}, {191, 255, 0}},
        // trilinear: 1 x 1 x 128/255 of the white corner
        {"lut interpolates", product, {128, 255, 255}, {128, 128, 128}},
        {"lut product at a dark corner", product, {255, 0, 255}, {0, 0, 0}},
        {"no lut loaded", noTable, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.settings, c.in), c.out) << c.name;
}

TEST_F(DetailAndLookTest, LookUpTableRefusesTablesItCannotUse) {
    CAdjustmentLayerColorLUTSettings s;
    const std::vector<std::pair<std::string, std::size_t>> bad = {
        {"2", 23},  // one float short of 2 x 2 x 2 x 3
        {"1", 3},   // a single entry has nothing to interpolate
        {"-4", 0},
    };
    for (const auto& [extent, size] : bad) {
        s.Params["Extents00"] = extent;
        s.Data.assign(size, 0.5f);
        CDIBPtr d = Solid(2, 2, 32, 40);
        EXPECT_FALSE(s.Apply(d)) << extent;
        EXPECT_EQ(At(d, 1, 1, 1), 40) << extent;
    }
}

TEST_F(DetailAndLookTest, LookUpTableStorageRoundTrips) {
    CAdjustmentLayerColorLUTSettings s;
    s.Params = {{"Extents00", "2"}, {"Extents01", "2"}, {"Extents02", "2"}, {"Title", "Inverse"}, {"FilePath", "/x.cube"}};
    s.Data = Cube2([](int r, int g, int b) { return std::array<float, 3>{1.0f - r, 1.0f - g, 0.25f * b}; });
    std::unique_ptr<qel::CXMLNode> e(s.WriteXml(nullptr));
    ASSERT_TRUE(e);
    const qel::CXMLNode* data = e->FindChild("Data");
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->FindAttribute("Size"));
    EXPECT_EQ(data->FindAttribute("Size")->GetValue(), "24");

    CAdjustmentLayerFactory factory;
    auto back = factory.Create(30);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->ReadXml(e.get()));
    const auto* lut = dynamic_cast<const CAdjustmentLayerColorLUTSettings*>(back.get());
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->Data, s.Data);
    EXPECT_EQ(lut->Params, s.Params) << "the table is not kept as text";
    EXPECT_EQ(Run(*back->Clone(), {0, 255, 255}), Run(s, {0, 255, 255}));

    // Without its table the element is refused.
    auto bare = std::make_unique<qel::CXMLNode>("AdjustmentLayerColorLUT");
    bare->AppendAttribute("version", "1");
    EXPECT_FALSE(back->ReadXml(bare.get()));
}

TEST_F(DetailAndLookTest, VignetteWeightsAndPixels) {
    // Corner of a 3 x 3 image: radius 2/3, (2/3 - 0.5) / 0.5 = 1/3,
    // smoothstep 7/27. A 4 x 2 image's corner pixel: ellipse 0.8125 / 2,
    // circle over the long side 0.625 / 2.
    struct WeightCase {
        double x, y;
        int w, h;
        double distance, shape, weight;
    } weights[] = {
        {0.5, 0.5, 3, 3, 0.5, 0.5, 7.0 / 27},
        {1.5, 1.5, 3, 3, 0.5, 0.5, 0.0},
        {0.5, 0.5, 4, 2, 0.5, 1.0, 0.184988},
        {0.5, 0.5, 4, 2, 0.5, 0.0, 0.038507},
        {0.5, 0.5, 3, 3, 0.0, 0.5, 0.0},
    };
    for (const auto& c : weights)
        EXPECT_NEAR(CAdjustmentLayerVignetteSettings::Weight(c.x, c.y, c.w, c.h, c.distance, c.shape), c.weight, 1e-5)
            << c.x << "," << c.y << " in " << c.w << "x" << c.h;

    CAdjustmentLayerVignetteSettings darken;  // 50, 50, 50
    CDIBPtr d = Solid(3, 3, 32, 200);
    ASSERT_TRUE(darken.Apply(d));
    // 200 x (1 - 0.5 x 7/27) = 174.07; the edge middles sit inside the ring.
    EXPECT_EQ(At(d, 0, 0, 0), 174);
    EXPECT_EQ(At(d, 2, 2, 2), 174);
    EXPECT_EQ(At(d, 1, 0, 1), 200);
    EXPECT_EQ(At(d, 1, 1, 1), 200);
    EXPECT_EQ(At(d, 0, 0, 3), 200) << "alpha is not adjusted";

    CAdjustmentLayerVignetteSettings lighten;
    lighten.Params["Strength"] = "-50";
    d = Solid(3, 3, 32, 200);
    ASSERT_TRUE(lighten.Apply(d));
    EXPECT_EQ(At(d, 0, 2, 0), 207);  // 200 + 55 x 0.5 x 7/27
}

TEST_F(DetailAndLookTest, BlurSpreadsASpike) {
    CAdjustmentLayerBlurSettings flat;
    CDIBPtr uniform = Solid(9, 9, 32, 120);
    ASSERT_TRUE(flat.Apply(uniform));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(At(uniform, x, y, 1), 120) << "a flat image stays flat";

    CAdjustmentLayerBlurSettings gaussian;
    gaussian.Params["Radius"] = "2";
    CDIBPtr spike = Solid(9, 9, 32, 0);
    spike->GetScanLine(4)[4 * 4 + 2] = 255;
    ASSERT_TRUE(gaussian.Apply(spike));
    EXPECT_GT(At(spike, 4, 4, 2), 0);
    EXPECT_LT(At(spike, 4, 4, 2), 255);
    EXPECT_GT(At(spike, 3, 4, 2), 0);
    EXPECT_EQ(At(spike, 3, 4, 2), At(spike, 5, 4, 2));
    EXPECT_EQ(At(spike, 4, 3, 2), At(spike, 4, 5, 2));
    EXPECT_EQ(At(spike, 4, 4, 0), 0) << "other channels stay black";

    // Along the row with deviation 1: weights e^(-t^2/2), taps outside dropped.
    CAdjustmentLayerBlurSettings directional;
    directional.Params = {{"Radius", "1"}, {"blurType", "1"}, {"Angle", "0"}};
    CDIBPtr row = Row({0, 0, 255, 0, 0});
    ASSERT_TRUE(directional.Apply(row));
    EXPECT_EQ(Red(row), (std::vector<int>{20, 66, 103, 66, 20}));

    CAdjustmentLayerBlurSettings vertical = directional;
    vertical.Params["Angle"] = "90";
    row = Row({0, 0, 255, 0, 0});
    ASSERT_TRUE(vertical.Apply(row));
    EXPECT_EQ(Red(row), (std::vector<int>{0, 0, 255, 0, 0})) << "a single row has nothing above or below";

    CAdjustmentLayerBlurSettings unknown;
    unknown.Params["blurType"] = "2";
    row = Row({0, 255, 0});
    EXPECT_FALSE(unknown.Apply(row));
    EXPECT_EQ(Red(row), (std::vector<int>{0, 255, 0}));
}

TEST_F(DetailAndLookTest, SharpenAndClarityRaiseEdgeContrast) {
    const std::vector<int> edge = {60, 60, 60, 60, 60, 180, 180, 180, 180, 180};
    auto stepImage = [&] {
        CDIBPtr d = Solid(10, 5, 32, 255);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                for (int c = 0; c < 3; ++c) d->GetScanLine(y)[x * 4 + c] = static_cast<std::uint8_t>(edge[x]);
        return d;
    };
    CAdjustmentLayerSharpenSettings sharpen;
    sharpen.Params = {{"Strength", "150"}, {"Radius", "2"}, {"Threshold", "0"}};
    CAdjustmentLayerClaritySettings clarity;
    clarity.Params = {{"Clarity", "100"}, {"Radius", "3"}};
    for (const CAdjustmentLayerSettings* s : std::initializer_list<const CAdjustmentLayerSettings*>{&sharpen, &clarity}) {
        CDIBPtr d = stepImage();
        ASSERT_TRUE(s->Apply(d)) << s->GetTypeName();
        EXPECT_LT(At(d, 4, 2, 1), 60) << s->GetTypeName() << ": dark side darker";
        EXPECT_GT(At(d, 5, 2, 1), 180) << s->GetTypeName() << ": bright side brighter";
        EXPECT_EQ(At(d, 4, 2, 3), 255) << "alpha is not adjusted";
    }

    CAdjustmentLayerSharpenSettings off;
    off.Params["Strength"] = "0";
    CDIBPtr d = stepImage();
    ASSERT_TRUE(off.Apply(d));
    EXPECT_EQ(At(d, 4, 2, 1), 60);

    // On a flat image the blur equals the pixel: only the Orton screen and the
    // soft-light self blend act. Screen: 1 - (1 - 128/255)^2 -> 191.75;
    // soft light of 64/255 with itself -> 40.1 (the effect's single
    // precision within a level).
    CAdjustmentLayerClaritySettings orton;
    orton.Params = {{"Clarity", "100"}, {"Orton", "100"}};
    CAdjustmentLayerClaritySettings soft;
    soft.Params = {{"SoftLight", "100"}};
    struct Flat {
        const CAdjustmentLayerClaritySettings& s;
        int in, out;
    } flats[] = {{orton, 128, 192}, {soft, 64, 40}, {clarity, 90, 90}};
    for (const auto& f : flats) {
        CDIBPtr flat = Solid(6, 6, 32, static_cast<std::uint8_t>(f.in));
        ASSERT_TRUE(f.s.Apply(flat));
        EXPECT_NEAR(At(flat, 3, 3, 0), f.out, 1) << f.in;
    }
}

TEST_F(DetailAndLookTest, AdvancedColourBandsAndStorage) {
    CAdjustmentLayerAdvancedColorSettings zero;
    EXPECT_EQ(Run(zero, {30, 60, 200}), (Bgr{30, 60, 200})) << "all bands at zero";

    // More saturation in the red band: a dull red spreads from its grey,
    // a dull blue (another band) stays within a step.
    CAdjustmentLayerAdvancedColorSettings redder;
    redder.Bands[1][0] = 100;
    const Bgr dullRed = Run(redder, {100, 100, 160});
    EXPECT_GT(dullRed[2] - dullRed[1], 60 + 10) << dullRed[2] << " " << dullRed[1];
    const Bgr dullBlue = Run(redder, {160, 100, 100});
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(dullBlue[c], (Bgr{160, 100, 100})[c], 3) << c;
    const Bgr grey = Run(redder, {128, 128, 128});
    EXPECT_LE(std::max({grey[0], grey[1], grey[2]}) - std::min({grey[0], grey[1], grey[2]}), 2) << "grey has no hue";

    // The arrays are stored as int arrays and come back.
    redder.Bands[0][3] = -40;
    redder.Bands[2][7] = 25;
    redder.Params = {{"Vibrance", "10"}, {"activeChannel", "3"}};
    std::unique_ptr<qel::CXMLNode> e(redder.WriteXml(nullptr));
    ASSERT_TRUE(e->FindChild("Hue"));
    EXPECT_EQ(e->FindChild("Hue")->FindAttribute("Size")->GetValue(), "8");
    std::unique_ptr<qel::CXMLNode> zeros(zero.WriteXml(nullptr));
    EXPECT_EQ(zeros->FindChild("Lightness")->ChildCount(), 0u) << "zero entries are not listed";
    CAdjustmentLayerFactory factory;
    auto back = factory.Create("AdjustmentLayerAdvancedColor");
    ASSERT_TRUE(back && back->ReadXml(e.get()));
    const auto* read = dynamic_cast<const CAdjustmentLayerAdvancedColorSettings*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Bands, redder.Bands);
    EXPECT_EQ(read->Params, redder.Params);
    EXPECT_EQ(Run(*back->Clone(), {100, 100, 160}), Run(redder, {100, 100, 160}));
}

TEST_F(DetailAndLookTest, LowLightRodsCurveAndStorage) {
    float xyz[3];
    struct WhiteCase {
        std::vector<float> lab;
        std::array<float, 3> xyz;
    } whites[] = {
        {{100, 0, -50}, {0.96422f, 1.0f, 1.6117382f}},  // fy 1, fx 1, fz 1.25
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},                // fy 4/29 is not above 6/29
    };
    for (const auto& w : whites) {
        ASSERT_TRUE(CAdjustmentLayerLowLightSettings::ScotopicWhiteXYZ(w.lab, xyz));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyz[c], w.xyz[static_cast<std::size_t>(c)], 1e-5) << w.lab[0] << " " << c;
    }
    EXPECT_FALSE(CAdjustmentLayerLowLightSettings::ScotopicWhiteXYZ({100, 0}, xyz));

    // White becomes the scotopic white: XYZ (0.96422, 1, 1.61174) in sRGB is
    // red 0.7839 linear -> 229, green and blue above 1. Grey keeps its rod
    // response: 128 is 0.2158 linear, so the same white at that level.
    CAdjustmentLayerLowLightSettings night;
    CAdjustmentLayerLowLightSettings inverted;
    for (int i = 0; i < 256; ++i) inverted.Curve[static_cast<std::size_t>(i)] = 1.0f - i / 255.0f;
    CAdjustmentLayerLowLightSettings shortWhite;
    shortWhite.ScotopicWhite = {100.0f};
    struct Case {
        const char* name;
        const CAdjustmentLayerLowLightSettings& s;
        Bgr in, out;
    } cases[] = {
        {"white", night, {255, 255, 255}, {255, 255, 229}},
        {"grey", night, {128, 128, 128}, {157, 128, 114}},
        {"black", night, {0, 0, 0}, {0, 0, 0}},
        {"white through an inverted curve", inverted, {255, 255, 255}, {0, 0, 26}},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.s, c.in), c.out) << c.name;
    CDIBPtr d = Solid(1, 1, 24, 90);
    EXPECT_FALSE(shortWhite.Apply(d)) << "a white of fewer than three entries";
    EXPECT_EQ(At(d, 0, 0, 0), 90);

    std::unique_ptr<qel::CXMLNode> e(night.WriteXml(nullptr));
    const qel::CXMLNode* white = e->FindChild("ScotopicWhite");
    ASSERT_TRUE(white);
    EXPECT_EQ(white->FindAttribute("Size")->GetValue(), "3");
    EXPECT_EQ(white->ChildCount(), 2u) << "the zero a* is not listed";
    inverted.Nodes = {{0, 1}, {0.5, 0.25}, {1, 0}};
    e.reset(inverted.WriteXml(nullptr));
    CAdjustmentLayerFactory factory;
    auto back = factory.Create(27);
    ASSERT_TRUE(back && back->ReadXml(e.get()));
    const auto* read = dynamic_cast<const CAdjustmentLayerLowLightSettings*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ScotopicWhite, inverted.ScotopicWhite);
    EXPECT_EQ(read->Curve, inverted.Curve);
    EXPECT_EQ(read->Nodes, inverted.Nodes);
    EXPECT_TRUE(read->Params.empty());
    EXPECT_EQ(Run(*back->Clone(), {255, 255, 255}), (Bgr{0, 0, 26}));
}

TEST_F(DetailAndLookTest, FactoryMakesEveryTypeWithARule) {
    CAdjustmentLayerFactory factory;
    for (int id : {2, 13, 15, 16, 17, 18, 19, 24, 27, 28, 30}) {
        auto s = factory.Create(id);
        ASSERT_TRUE(s) << id;
        auto clone = s->Clone();
        EXPECT_EQ(typeid(*clone), typeid(*s)) << id;
        CDIBPtr d = Solid(4, 4, 24, 100);
        EXPECT_TRUE(clone->Apply(d)) << id;
        CDIBPtr grey = Solid(4, 4, 8, 100);
        EXPECT_FALSE(s->Apply(grey)) << id << ": no colour channels";
        EXPECT_FALSE(s->Apply(CDIBPtr())) << id;
    }
}

}  // namespace
