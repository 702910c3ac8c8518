// Pixel rules and storage of the exposure, curves, levels, saturation, HSL,
// RGB and gradient-map adjustments, with hand-computed pixels.
#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/tests/adjustment_test_fixture.h"
#include "common/pimage/layers/tests/layer_test_util.h"
#include "core/xml/xml_parser.h"

namespace {

using namespace layer_test;

using ToneAndColourTest = AdjustmentPixelTest;

TEST_F(ToneAndColourTest, PixelRules) {
    CAdjustmentLayerCurvesSettings identityCurves;
    CAdjustmentLayerCurvesSettings curves;
    for (int i = 0; i < 256; ++i) curves.Tables[0][static_cast<std::size_t>(i)] = 1.0f - i / 255.0f;  // red inverted
    curves.Tables[1] = {0.0f, 0.5f};  // green: two entries, interpolated
    CAdjustmentLayerCurvesSettings emptyBlue;
    emptyBlue.Tables[2].clear();  // an empty table leaves its channel alone

    CAdjustmentLayerLevelsSettings levels;
    levels.Params = {{"BlackPointRGB", "50"}, {"WhitePointRGB", "200"}};
    CAdjustmentLayerLevelsSettings gammaRed;
    gammaRed.Params = {{"GammaRed", "2.0"}};
    CAdjustmentLayerLevelsSettings collapsed;  // white at the black point: a step
    collapsed.Params = {{"BlackPointGreen", "100"}, {"WhitePointGreen", "100"}};

    CAdjustmentLayerSaturationSettings halfSaturation;  // default 50
    CAdjustmentLayerSaturationSettings grey;
    grey.Params["Saturation"] = "0";
    CAdjustmentLayerSaturationSettings full;
    full.Params["Saturation"] = "100";

    CAdjustmentLayerRGBSettings rgb;
    rgb.Params = {{"Red", "10"}, {"Blue", "-100"}};

    CAdjustmentLayerGradientMapSettings gradient;  // blue to orange by default

    CAdjustmentLayerHSLSettings unchangedHsl;
    CAdjustmentLayerHSLSettings halfTurn;
    halfTurn.Params["Hue"] = "100";  // 180 degrees
    CAdjustmentLayerHSLSettings thirdTurn;
    thirdTurn.Params["Hue"] = "-66";  // about -119 degrees: red toward blue
    CAdjustmentLayerHSLSettings desaturate;
    desaturate.Params["Saturation"] = "-100";
    CAdjustmentLayerHSLSettings lighter;
    lighter.Params["Lightness"] = "50";
    CAdjustmentLayerHSLSettings darkerHsl;
    darkerHsl.Params["Lightness"] = "-50";

    CAdjustmentLayerExposureSettings brighter;
    brighter.Params["Brightness"] = "50";  // one stop
    CAdjustmentLayerExposureSettings contrast;
    contrast.Params = {{"Brightness", "0"}, {"Contrast", "50"}};
    CAdjustmentLayerExposureSettings darker;
    darker.Params = {{"Brightness", "-50"}, {"Exposure", "3"}};  // Brightness wins

    struct Case {
        const char* name;
        const CAdjustmentLayerSettings& settings;
        Bgr in, out;
    } cases[] = {
        {"identity curves", identityCurves, {10, 102, 200}, {10, 102, 200}},
        // red 1 - 200/255 = 0.2157 -> 55; green 0.4 of the way -> 0.2 -> 51
        {"curves", curves, {10, 102, 200}, {10, 51, 55}},
        {"curves at the table ends", curves, {255, 255, 0}, {255, 128, 255}},
        {"curves with an empty table", emptyBlue, {33, 44, 55}, {33, 44, 55}},
        // (125 - 50) / 150 = 0.5 -> 128; below black 0; above white 255
        {"levels black and white points", levels, {125, 40, 220}, {128, 0, 255}},
        // sqrt(64 / 255) = 0.50098 -> 128, blue and green unchanged
        {"levels gamma on red only", gammaRed, {64, 64, 64}, {64, 64, 128}},
        {"levels with white at black", collapsed, {0, 100, 0}, {0, 0, 0}},
        {"levels with white at black, above", collapsed, {0, 101, 0}, {0, 255, 0}},
        // red row 0.213 + 0.787 * 0.5 = 0.6065 -> 155; others 0.1065 -> 27
        {"saturation 50", halfSaturation, {0, 0, 255}, {27, 27, 155}},
        {"saturation 0 is grey", grey, {0, 0, 255}, {54, 54, 54}},
        {"saturation 100 is unchanged", full, {12, 34, 56}, {12, 34, 56}},
        {"rgb shifts", rgb, {100, 100, 100}, {0, 100, 126}},
        {"exposure one stop", brighter, {100, 10, 200}, {200, 20, 255}},
        // 1.5 x (v - 127.5) + 127.5: 100 -> 86.25, 200 -> 236.25, 0 clamps
        {"exposure contrast", contrast, {100, 200, 0}, {86, 236, 0}},
        {"exposure brightness before stops", darker, {100, 11, 255}, {50, 6, 128}},
        {"hsl at zero", unchangedHsl, {12, 140, 230}, {12, 140, 230}},
        {"hsl half turn: red to cyan", halfTurn, {0, 0, 255}, {255, 255, 0}},
        // 360 - 118.8 = 241.2 degrees: just past blue, red 6 x 1.2 / 360 of full
        {"hsl turn back", thirdTurn, {0, 0, 255}, {255, 0, 5}},
        {"hsl desaturated to its lightness", desaturate, {0, 0, 255}, {128, 128, 128}},
        // HSL lightness 100 / 510 moved halfway to 1 at full saturation:
        // 0.598, so the channels span 2 x 0.598 - 1 .. 1.
        {"hsl lightness up", lighter, {0, 0, 100}, {50, 50, 255}},
        {"hsl lightness down", darkerHsl, {0, 0, 101}, {0, 0, 51}},
        {"gradient map black", gradient, {0, 0, 0}, {255, 0, 0}},
        {"gradient map white", gradient, {255, 255, 255}, {0, 124, 255}},
        // t = 128 / 255: red 128, green 62.2, blue 255 - 128
        {"gradient map grey", gradient, {128, 128, 128}, {127, 62, 128}},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.settings, c.in), c.out) << c.name;
}

TEST_F(ToneAndColourTest, RefusesImagesWithoutColourChannels) {
    CAdjustmentLayerLevelsSettings levels;
    EXPECT_FALSE(levels.Apply(CDIBPtr()));
    CDIBPtr grey = Solid(2, 2, 8, 9);
    EXPECT_FALSE(CAdjustmentLayerCurvesSettings().Apply(grey));
    EXPECT_EQ(grey->GetScanLine(0)[0], 9);
}

TEST(ToneAndColourSettings, FactoryMakesTheRuleClassesAndClonesKeepThem) {
    CAdjustmentLayerFactory factory;
    struct Kind {
        std::int32_t id;
        bool (*is)(const CAdjustmentLayerSettings*);
    } kinds[] = {
        {3, [](const CAdjustmentLayerSettings* s) { return dynamic_cast<const CAdjustmentLayerSaturationSettings*>(s) != nullptr; }},
        {5, [](const CAdjustmentLayerSettings* s) { return dynamic_cast<const CAdjustmentLayerCurvesSettings*>(s) != nullptr; }},
        {11, [](const CAdjustmentLayerSettings* s) { return dynamic_cast<const CAdjustmentLayerHSLSettings*>(s) != nullptr; }},
        {12, [](const CAdjustmentLayerSettings* s) { return dynamic_cast<const CAdjustmentLayerRGBSettings*>(s) != nullptr; }},
        {14, [](const CAdjustmentLayerSettings* s) { return dynamic_cast<const CAdjustmentLayerLevelsSettings*>(s) != nullptr; }},
        {21, [](const CAdjustmentLayerSettings* s) { return dynamic_cast<const CAdjustmentLayerGradientMapSettings*>(s) != nullptr; }},
    };
    for (const auto& k : kinds) {
        auto s = factory.Create(k.id);
        ASSERT_TRUE(s) << k.id;
        EXPECT_TRUE(k.is(s.get())) << k.id;
        EXPECT_TRUE(k.is(s->Clone().get())) << k.id;
    }
    auto curves = std::make_shared<CAdjustmentLayerCurvesSettings>();
    curves->Tables[0][7] = 0.5f;
    auto copy = std::dynamic_pointer_cast<CAdjustmentLayerCurvesSettings>(curves->Clone());
    ASSERT_TRUE(copy);
    curves->Tables[0][7] = 0.0f;
    EXPECT_EQ(copy->Tables[0][7], 0.5f) << "the clone owns its tables";
}

TEST(ToneAndColourSettings, CurvesTablesSurviveTheSettingsElement) {
    CAdjustmentLayerCurvesSettings curves;
    EXPECT_EQ(curves.Tables[0].size(), 256u);
    EXPECT_EQ(curves.Tables[0][255], 1.0f);
    EXPECT_EQ(curves.Tables[0][1], 0.003921569f);
    for (int i = 1; i <= 50; ++i) curves.Tables[1][static_cast<std::size_t>(i)] = 0.0f;
    curves.Tables[2] = {0.25f, 0.75f};
    curves.Params["CurrentChannel"] = "1";
    curves.Nodes[1] = {{0.0, 1.0}, {0.5, 0.25}, {1.0, 0.0}};
    curves.Nodes[3].clear();
    qel::CXMLNode parent("AdjustmentLayerSetting");
    const qel::CXMLNode* e = curves.WriteXml(&parent);
    ASSERT_TRUE(e);
    const qel::CXMLNode* green = e->FindChild("Green");
    ASSERT_TRUE(green);
    ASSERT_TRUE(green->FindAttribute("Size"));
    EXPECT_EQ(green->FindAttribute("Size")->GetValue(), "256");
    EXPECT_EQ(green->ChildCount(), 205u) << "zero entries are not written";

    CAdjustmentLayerCurvesSettings back;
    ASSERT_TRUE(back.ReadXml(e));
    EXPECT_EQ(back.Tables, curves.Tables);
    EXPECT_EQ(back.Nodes, curves.Nodes) << "every control point comes back, in order";
    EXPECT_EQ(back.Params, curves.Params);

    struct Bad {
        const char* name;
        const char* xml;
    } bad[] = {
        {"a table missing", "<AdjustmentLayerCurves version=\"1\"><Red Size=\"2\"/><Blue Size=\"2\"/></AdjustmentLayerCurves>"},
        {"no size", "<AdjustmentLayerCurves version=\"1\"><Red/><Green Size=\"1\"/><Blue Size=\"1\"/></AdjustmentLayerCurves>"},
        {"a hostile size",
         "<AdjustmentLayerCurves version=\"1\"><Red Size=\"4000000000\"/><Green Size=\"1\"/><Blue Size=\"1\"/></AdjustmentLayerCurves>"},
        {"a negative size",
         "<AdjustmentLayerCurves version=\"1\"><Red Size=\"-3\"/><Green Size=\"1\"/><Blue Size=\"1\"/></AdjustmentLayerCurves>"},
    };
    for (const auto& b : bad) {
        qel::CXMLParser parser;
        ASSERT_TRUE(parser.Parse(b.xml)) << b.name;
        CAdjustmentLayerCurvesSettings s;
        EXPECT_FALSE(s.ReadXml(parser.GetRoot())) << b.name;
        EXPECT_EQ(s.Tables[2], CAdjustmentLayerCurvesSettings::IdentityTable()) << b.name << ": blue untouched";
    }

    // Points are put in Index order; a malformed point empties its list.
    {
        qel::CXMLParser parser;
        ASSERT_TRUE(parser.Parse(
            "<AdjustmentLayerCurves version=\"1\"><Red Size=\"1\"/><Green Size=\"1\"/><Blue Size=\"1\"/>"
            "<RedNodeValues Index=\"1\"><X>1</X><Y>0</Y></RedNodeValues>"
            "<RedNodeValues Index=\"0\"><X>0.2</X><Y>0.9</Y></RedNodeValues>"
            "<BlueNodeValues Index=\"0\"><X>0.2</X></BlueNodeValues></AdjustmentLayerCurves>"));
        CAdjustmentLayerCurvesSettings s;
        ASSERT_TRUE(s.ReadXml(parser.GetRoot()));
        using Node = CAdjustmentLayerCurvesSettings::Node;
        EXPECT_EQ(s.Nodes[1], (std::vector<Node>{{0.2, 0.9}, {1.0, 0.0}}));
        EXPECT_TRUE(s.Nodes[3].empty());
        EXPECT_TRUE(s.Nodes[0].empty()) << "no RGB points stored";
        EXPECT_TRUE(s.Params.empty()) << "point lists are not kept twice";
    }

    // Values whose index lies outside the size are ignored.
    qel::CXMLParser parser;
    ASSERT_TRUE(parser.Parse("<AdjustmentLayerCurves version=\"1\"><Red Size=\"2\"><Value Index=\"1\">0.5</Value>"
                             "<Value Index=\"2\">0.9</Value><Value Index=\"-1\">0.9</Value></Red>"
                             "<Green Size=\"0\"/><Blue Size=\"1\"/></AdjustmentLayerCurves>"));
    CAdjustmentLayerCurvesSettings s;
    ASSERT_TRUE(s.ReadXml(parser.GetRoot()));
    EXPECT_EQ(s.Tables[0], (std::vector<float>{0.0f, 0.5f}));
    EXPECT_TRUE(s.Tables[1].empty());
}

}  // namespace
