#include "common/pimage/layers/adjustment_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/pimage/layers/tests/adjustment_test_fixture.h"
#include "core/constants/adjustment_layer_types.h"

namespace {

TEST(AdjustmentLayerFactory, MakesEveryTypeByIdAndByName) {
    CAdjustmentLayerFactory factory;
    for (const auto& e : kAdjustmentLayerTypes) {
        auto byId = factory.Create(e.id);
        auto byName = factory.Create(std::string(e.name));
        ASSERT_TRUE(byId) << e.name;
        ASSERT_TRUE(byName) << e.name;
        EXPECT_EQ(byId->GetTypeId(), e.id);
        EXPECT_EQ(byName->GetTypeName(), e.name);
    }
    EXPECT_EQ(factory.Create(std::string("AdjustmentLayerColorLUT"))->GetTypeId(), 30);
    for (int id : {0, 29, 31, -1}) EXPECT_FALSE(factory.Create(id)) << id;
    for (const char* name : {"AdjustmentLayerSetting", "adjustmentlayerinvert", ""})
        EXPECT_FALSE(factory.Create(std::string(name))) << name;
}

std::string ChildNames(const qel::CXMLNode* e) {
    std::string names;
    for (std::size_t i = 0; i < e->ChildCount(); ++i) names += (i ? " " : "") + e->ChildAt(i)->GetName();
    return names;
}

std::string Text(const qel::CXMLNode* e) {
    std::string out;
    qel::CXMLParser::WriteNode(out, e);
    return out;
}

TEST(AdjustmentSettingsWrite, EveryFieldInItsFixedOrder) {
    struct Case {
        int type;
        const char* children;
    };
    const Case cases[] = {
        {1, "Brightness Contrast"},
        {2, "Radius Angle blurType"},
        {3, "Saturation"},
        {4, "Levels"},
        {5, "Red Green Blue RGBNodeValues RGBNodeValues RedNodeValues RedNodeValues GreenNodeValues GreenNodeValues "
            "BlueNodeValues BlueNodeValues CurrentChannel ShowHistogram"},
        {6, "Levels"},
        {7, "Strength Angle"},
        {8, "Red Green Blue Density"},
        {9, "Red Green Blue Brightness"},
        {10, "Threshold"},
        {11, "Hue Saturation Lightness"},
        {12, "Red Green Blue"},
        {13, "Clarity Orton SoftLight TonalWidth EnhancedEdgeProcessing Radius"},
        {14, "BlackPointRGB WhitePointRGB GammaRGB BlackPointRed WhitePointRed GammaRed BlackPointGreen "
             "WhitePointGreen GammaGreen BlackPointBlue WhitePointBlue GammaBlue CurrentChannel"},
        {15, "Strength Distance Shape"},
        {16, "Strength Radius Threshold Detail"},
        {17, "Hue Saturation Lightness"},
        {18, "Hue Saturation Lightness Vibrance"},
        {19, "Hue Saturation Lightness Vibrance activeChannel"},
        {20, "Brightening Darkening ZevodOdualizerValues"},
        {21, "Red Green Blue RedEnd GreenEnd BlueEnd"},
        {22, "Smoothing Glow Radius"},
        {23, "PhotoEffectName"},
        {24, "TemperatureOffset TintOffset"},
        {25, "Amount"},
        {26, "LumaAmount ColorAmount"},
        {27, "ScotopicWhite Nodes Nodes Nodes Nodes Nodes Nodes Curve"},
        {28, "ShadowsHue ShadowsSaturation HighlightsHue HighlightsSaturation Balance"},
        {30, "Data Extents00 Extents01 Extents02 Title FilePath"},
    };
    CAdjustmentLayerFactory factory;
    for (const auto& c : cases) {
        auto s = factory.Create(c.type);
        ASSERT_TRUE(s) << c.type;
        qel::CXMLNode parent("AdjustmentLayerSetting");
        const qel::CXMLNode* e = s->WriteXml(&parent);
        ASSERT_EQ(parent.ChildCount(), 1u);
        EXPECT_EQ(e, parent.ChildAt(0));
        EXPECT_EQ(e->GetName(), s->GetTypeName());
        EXPECT_EQ(ChildNames(e), c.children) << c.type;
        // A written element reads back into an equal object.
        auto back = factory.Create(c.type);
        EXPECT_TRUE(back->ReadXml(e)) << c.type;
        EXPECT_TRUE(back->Equals(*s)) << c.type;
    }
}

TEST(AdjustmentSettingsWrite, ValueTextsAndVersion) {
    CAdjustmentLayerFactory factory;
    auto exposure = factory.Create(1);
    exposure->SetIntParam("Brightness", 10);
    exposure->SetIntParam("Contrast", -5);
    std::unique_ptr<qel::CXMLNode> e(exposure->WriteXml(nullptr));
    EXPECT_EQ(Text(e.get()),
              "<AdjustmentLayerExposure version=\"1\"><Brightness>10</Brightness><Contrast>-5</Contrast>"
              "</AdjustmentLayerExposure>");

    struct Case {
        int type;
        const char* child;
        const char* text;
    };
    const Case defaults[] = {
        {14, "GammaRGB", "1.000000000000"},      {14, "WhitePointBlue", "255"},
        {20, "Brightening", "0.250000000000"},   {26, "LumaAmount", "0.200000002980"},  // a float, widened
        {21, "GreenEnd", "124"},                 {13, "EnhancedEdgeProcessing", "1"},
        {23, "PhotoEffectName", "110"},          {30, "Extents00", "0"},
    };
    for (const auto& c : defaults) {
        auto s = factory.Create(c.type);
        std::unique_ptr<qel::CXMLNode> w(s->WriteXml(nullptr));
        const qel::CXMLNode* child = w->FindChild(c.child);
        ASSERT_TRUE(child) << c.type << " " << c.child;
        EXPECT_EQ(child->GetText(), c.text) << c.type << " " << c.child;
    }

    // Whatever version was read, the element is written as version 1.
    for (const char* version : {"1.7", "0"}) {
        qel::CXMLParser doc;
        ASSERT_TRUE(doc.Parse(std::string("<AdjustmentLayerThreshold version=\"") + version +
                              "\"><Threshold>20</Threshold></AdjustmentLayerThreshold>"));
        auto s = factory.Create(10);
        ASSERT_TRUE(s->ReadXml(doc.GetRoot()));
        std::unique_ptr<qel::CXMLNode> w(s->WriteXml(nullptr));
        EXPECT_EQ(Text(w.get()),
                  "<AdjustmentLayerThreshold version=\"1\"><Threshold>20</Threshold></AdjustmentLayerThreshold>")
            << version;
    }
}

TEST(AdjustmentSettingsWrite, OlderElementsStillReadAndOtherChildrenAreKept) {
    CAdjustmentLayerFactory factory;
    // Only some fields, in name order, with a child the type does not know.
    qel::CXMLParser doc;
    ASSERT_TRUE(doc.Parse("<AdjustmentLayerBlur version=\"1\"><Angle>30</Angle><Note>kept</Note>"
                          "<blurType>1</blurType></AdjustmentLayerBlur>"));
    auto blur = factory.Create(2);
    ASSERT_TRUE(blur->ReadXml(doc.GetRoot()));
    EXPECT_EQ(blur->GetIntParam("Radius"), 20);
    EXPECT_EQ(blur->GetIntParam("Angle"), 30);
    EXPECT_EQ(blur->GetIntParam("blurType"), 1);
    std::unique_ptr<qel::CXMLNode> w(blur->WriteXml(nullptr));
    EXPECT_EQ(Text(w.get()),
              "<AdjustmentLayerBlur version=\"1\"><Radius>20</Radius><Angle>30</Angle><blurType>1</blurType>"
              "<Note>kept</Note></AdjustmentLayerBlur>");
    // Reading what was written gives back the same stored parameters.
    auto again = factory.Create(2);
    ASSERT_TRUE(again->ReadXml(w.get()));
    EXPECT_EQ(again->Params, blur->Params);

    // A key that is no element name is not written (it would break the file).
    auto odd = factory.Create(10);
    odd->Params["bad name"] = "1";
    odd->Params["<x>"] = "1";
    odd->Params[""] = "1";
    odd->Params["Fine_1.a"] = "2";
    std::unique_ptr<qel::CXMLNode> o(odd->WriteXml(nullptr));
    EXPECT_EQ(ChildNames(o.get()), "Threshold Fine_1.a");
    qel::CXMLParser reparsed;
    EXPECT_TRUE(reparsed.Parse(Text(o.get())));

}

class AdjustmentSettingsWritePixels : public layer_test::AdjustmentPixelTest {};

// Exposure stops from an older element keep rendering the same after a save
// and a reload, and keep doing so on the next round.
TEST_F(AdjustmentSettingsWritePixels, ExposureStopsSurviveWritingEveryField) {
    CAdjustmentLayerFactory factory;
    const char* const cases[] = {"<Exposure>0.5</Exposure>", "<Brightness>0</Brightness><Exposure>3</Exposure>",
                                 "<Exposure>-1</Exposure><Contrast>20</Contrast>"};
    for (const char* children : cases) {
        SCOPED_TRACE(children);
        qel::CXMLParser old;
        ASSERT_TRUE(old.Parse(std::string("<AdjustmentLayerExposure version=\"1\">") + children +
                              "</AdjustmentLayerExposure>"));
        auto first = factory.Create(1);
        ASSERT_TRUE(first->ReadXml(old.GetRoot()));
        auto current = first;
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<qel::CXMLNode> saved(current->WriteXml(nullptr));
            auto next = factory.Create(1);
            ASSERT_TRUE(next->ReadXml(saved.get()));
            for (const layer_test::Bgr& pixel : {layer_test::Bgr{40, 90, 200}, layer_test::Bgr{5, 128, 250}})
                EXPECT_EQ(Run(*next, pixel), Run(*first, pixel)) << "round " << round;
            current = next;
        }
    }
}

TEST(AdjustmentLayerSettings, XmlRoundTripAndRefusals) {
    CAdjustmentLayerFactory factory;
    auto curves = factory.Create(5);
    curves->Params["Points"] = "0,0;128,140;255,255";
    qel::CXMLNode parent("AdjustmentLayerSetting");
    const qel::CXMLNode* e = curves->WriteXml(&parent);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetName(), "AdjustmentLayerCurves");
    ASSERT_TRUE(e->FindAttribute("version"));
    EXPECT_EQ(e->FindAttribute("version")->GetValue(), "1");
    auto back = factory.Create(5);
    ASSERT_TRUE(back->ReadXml(e));
    EXPECT_EQ(back->Params, curves->Params);

    EXPECT_FALSE(factory.Create(6)->ReadXml(e)) << "another type's element";
    qel::CXMLParser newer;
    ASSERT_TRUE(newer.Parse("<AdjustmentLayerCurves version=\"2\"/>"));
    EXPECT_FALSE(back->ReadXml(newer.GetRoot()));
    EXPECT_EQ(back->Params, curves->Params) << "a refused read changes nothing";
}

}  // namespace
