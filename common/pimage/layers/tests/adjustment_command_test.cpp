// Comparing adjustment settings and loading them from command documents.
#include "common/pimage/layers/adjustment_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/constants/adjustment_layer_types.h"

namespace {

std::string Doc(const std::string& parameters) {
    return "<?xml version=\"1.0\"?><command><name>Adjust</name><parameters>" + parameters +
           "</parameters></command>";
}

std::shared_ptr<CAdjustmentLayerSettings> Make(int id) {
    static const CAdjustmentLayerFactory factory;
    auto s = factory.Create(id);
    EXPECT_TRUE(s) << id;
    return s;
}

// Every numeric parameter with its default, written as a stored child would
// carry it.
struct Field {
    int type;
    const char* name;
    bool isFloat;
    double initial;
};
const Field kFields[] = {
    {1, "Brightness", false, 0},       {1, "Contrast", false, 0},         {2, "Radius", false, 20},
    {2, "Angle", false, 0},            {2, "blurType", false, 0},         {3, "Saturation", false, 50},
    {4, "Levels", false, 4},           {5, "CurrentChannel", false, 3},   {5, "ShowHistogram", false, 1},
    {6, "Levels", false, 4},           {7, "Strength", false, 40},        {7, "Angle", false, 0},
    {8, "Red", false, 200},            {8, "Green", false, 200},          {8, "Blue", false, 0},
    {8, "Density", false, 30},         {9, "Red", false, 30},             {9, "Green", false, 59},
    {9, "Blue", false, 11},            {9, "Brightness", false, 0},       {10, "Threshold", false, 50},
    {11, "Hue", false, 0},             {11, "Saturation", false, 0},      {11, "Lightness", false, 0},
    {12, "Red", false, 0},             {12, "Green", false, 0},           {12, "Blue", false, 0},
    {13, "Clarity", false, 0},         {13, "Orton", false, 0},           {13, "SoftLight", false, 0},
    {13, "TonalWidth", false, 50},     {13, "EnhancedEdgeProcessing", false, 1},
    {13, "Radius", false, 30},         {14, "BlackPointRGB", false, 0},   {14, "WhitePointRGB", false, 255},
    {14, "GammaRGB", true, 1},         {14, "BlackPointRed", false, 0},   {14, "WhitePointRed", false, 255},
    {14, "GammaRed", true, 1},         {14, "BlackPointGreen", false, 0}, {14, "WhitePointGreen", false, 255},
    {14, "GammaGreen", true, 1},       {14, "BlackPointBlue", false, 0},  {14, "WhitePointBlue", false, 255},
    {14, "GammaBlue", true, 1},        {14, "CurrentChannel", false, 3},  {15, "Strength", false, 50},
    {15, "Distance", false, 50},       {15, "Shape", false, 50},          {16, "Strength", false, 70},
    {16, "Radius", false, 3},          {16, "Threshold", false, 1},       {16, "Detail", false, 50},
    {17, "Hue", false, 0},             {17, "Saturation", false, 0},      {17, "Lightness", false, 0},
    {18, "Hue", false, 0},             {18, "Saturation", false, 0},      {18, "Lightness", false, 0},
    {18, "Vibrance", false, 0},        {19, "Vibrance", false, 0},        {19, "activeChannel", false, 0},
    {20, "Brightening", true, 0.25},   {20, "Darkening", true, 0},        {21, "Red", false, 0},
    {21, "Green", false, 0},           {21, "Blue", false, 255},          {21, "RedEnd", false, 255},
    {21, "GreenEnd", false, 124},      {21, "BlueEnd", false, 0},         {22, "Smoothing", true, 0.25},
    {22, "Glow", true, 0},             {22, "Radius", true, 0.5},         {24, "TemperatureOffset", true, 0},
    {24, "TintOffset", true, 0},       {25, "Amount", true, 0.25},        {26, "LumaAmount", true, 0.2},
    {26, "ColorAmount", true, 0.5},    {28, "ShadowsHue", false, 0},      {28, "ShadowsSaturation", false, 0},
    {28, "HighlightsHue", false, 0},   {28, "HighlightsSaturation", false, 0},
    {28, "Balance", false, 0},         {30, "Extents00", false, 0},       {30, "Extents01", false, 0},
    {30, "Extents02", false, 0},
};

TEST(AdjustmentSettingsEquals, DefaultsCountAsStoredAndEveryParameterIsCompared) {
    for (const Field& f : kFields) {
        SCOPED_TRACE(std::to_string(f.type) + " " + f.name);
        auto fresh = Make(f.type);
        if (f.isFloat) EXPECT_FLOAT_EQ(fresh->GetFloatParam(f.name), static_cast<float>(f.initial));
        else EXPECT_EQ(fresh->GetIntParam(f.name), static_cast<int>(f.initial));

        // The default written out (as a settings element stores it) is equal.
        auto stored = Make(f.type);
        if (f.isFloat) stored->SetFloatParam(f.name, static_cast<float>(f.initial));
        else stored->Params[f.name] = std::to_string(static_cast<int>(f.initial));
        EXPECT_TRUE(fresh->Equals(*stored));
        EXPECT_TRUE(stored->Equals(*fresh));

        auto changed = Make(f.type);
        if (f.isFloat) changed->SetFloatParam(f.name, static_cast<float>(f.initial) + 0.125f);
        else changed->SetIntParam(f.name, static_cast<int>(f.initial) + 1);
        EXPECT_FALSE(fresh->Equals(*changed));
        EXPECT_FALSE(changed->Equals(*fresh));
        EXPECT_TRUE(changed->Equals(*changed->Clone()));
    }
}

TEST(AdjustmentSettingsEquals, ClassAndVersionRules) {
    for (const auto& e : kAdjustmentLayerTypes) {
        auto a = Make(e.id);
        EXPECT_TRUE(a->Equals(*Make(e.id))) << e.name;
        EXPECT_TRUE(a->Equals(*a->Clone())) << e.name;
    }
    // Same parameters, other classes.
    EXPECT_FALSE(Make(11)->Equals(*Make(17))) << "hue/saturation/lightness vs colour balance";
    EXPECT_FALSE(Make(1)->Equals(*Make(6)));
    EXPECT_FALSE(Make(2)->Equals(*Make(7)));

    // The minor version is ignored, the major one is not.
    auto exposure = Make(1);
    exposure->SetIntParam("Brightness", 10);
    qel::CXMLNode parent("AdjustmentLayerSetting");
    qel::CXMLNode* element = exposure->WriteXml(&parent);
    element->FindAttribute("version")->SetValue("1.7");
    auto minor = Make(1);
    ASSERT_TRUE(minor->ReadXml(element));
    EXPECT_TRUE(exposure->Equals(*minor));
    element->FindAttribute("version")->SetValue("0");
    auto older = Make(1);
    ASSERT_TRUE(older->ReadXml(element));
    ASSERT_EQ(older->GetMajorVersion(), 0);
    EXPECT_FALSE(exposure->Equals(*older));

    // A stored child the type does not know still tells objects apart.
    auto extra = Make(1);
    extra->Params["Exposure"] = "1.5";
    EXPECT_FALSE(Make(1)->Equals(*extra));
    EXPECT_FALSE(extra->Equals(*Make(1)));
}

TEST(AdjustmentSettingsEquals, TablesListsAndTheirTolerances) {
    auto curves = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(Make(5));
    auto nodes = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(curves->Clone());
    nodes->Nodes[1][0].x += 0.0005;
    EXPECT_TRUE(curves->Equals(*nodes)) << "node coordinates within 0.001";
    nodes->Nodes[1][0].y += 0.002;
    EXPECT_FALSE(curves->Equals(*nodes));
    auto extraNode = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(curves->Clone());
    extraNode->Nodes[0].push_back({0.5, 0.5});
    EXPECT_FALSE(curves->Equals(*extraNode));
    auto table = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(curves->Clone());
    table->Tables[2][100] += 1e-6f;
    EXPECT_FALSE(curves->Equals(*table)) << "table entries compare exactly";

    auto low = std::static_pointer_cast<CAdjustmentLayerLowLightSettings>(Make(27));
    auto lowNodes = std::static_pointer_cast<CAdjustmentLayerLowLightSettings>(low->Clone());
    lowNodes->Nodes[2].y += 0.0005;
    EXPECT_TRUE(low->Equals(*lowNodes));
    lowNodes->Nodes[2].y += 0.0015;
    EXPECT_FALSE(low->Equals(*lowNodes));
    auto white = std::static_pointer_cast<CAdjustmentLayerLowLightSettings>(low->Clone());
    white->ScotopicWhite[2] = -40;
    EXPECT_FALSE(low->Equals(*white));

    auto lut = std::static_pointer_cast<CAdjustmentLayerColorLUTSettings>(Make(30));
    lut->Data = {0.1f, 0.2f, 0.3f};
    auto named = std::static_pointer_cast<CAdjustmentLayerColorLUTSettings>(lut->Clone());
    named->Params["Title"] = "Warm";
    named->Params["FilePath"] = "/tmp/warm.cube";
    EXPECT_TRUE(lut->Equals(*named)) << "where a table came from is not compared";
    named->Data[1] = 0.25f;
    EXPECT_FALSE(lut->Equals(*named));

    auto colour = std::static_pointer_cast<CAdjustmentLayerAdvancedColorSettings>(Make(19));
    auto band = std::static_pointer_cast<CAdjustmentLayerAdvancedColorSettings>(colour->Clone());
    band->Bands[1][7] = 5;
    EXPECT_FALSE(colour->Equals(*band));

    auto lce = std::static_pointer_cast<CAdjustmentLayerLCESettings>(Make(20));
    auto eq = std::static_pointer_cast<CAdjustmentLayerLCESettings>(lce->Clone());
    eq->ZevodOdualizerValues[4] = -0.5f;
    EXPECT_FALSE(lce->Equals(*eq));

    auto look = std::static_pointer_cast<CAdjustmentLayerPhotoEffectSettings>(Make(23));
    auto unknown = std::static_pointer_cast<CAdjustmentLayerPhotoEffectSettings>(Make(23));
    unknown->Params["PhotoEffectName"] = "999";
    EXPECT_TRUE(look->Equals(*unknown)) << "an unknown key is the first look";
    unknown->Params["PhotoEffectName"] = "117";
    EXPECT_EQ(unknown->GetEffectIndex(), 16);
    EXPECT_FALSE(look->Equals(*unknown));
}

TEST(AdjustmentSettingsEquals, NewClassesStoreTheirOwnParts) {
    auto lce = std::static_pointer_cast<CAdjustmentLayerLCESettings>(Make(20));
    lce->ZevodOdualizerValues = {0.5f, 0, 0, -0.25f, 0};
    lce->SetFloatParam("Darkening", 0.75f);
    qel::CXMLNode parent("AdjustmentLayerSetting");
    const qel::CXMLNode* e = lce->WriteXml(&parent);
    auto back = Make(20);
    ASSERT_TRUE(back->ReadXml(e));
    EXPECT_TRUE(back->Equals(*lce));
    EXPECT_FALSE(back->Params.count("ZevodOdualizerValues"));

    auto look = std::static_pointer_cast<CAdjustmentLayerPhotoEffectSettings>(Make(23));
    const qel::CXMLNode* written = look->WriteXml(&parent);
    ASSERT_TRUE(written->FindChild("PhotoEffectName"));
    EXPECT_EQ(written->FindChild("PhotoEffectName")->GetText(), "110");
}

TEST(AdjustmentSettingsCommands, ParametersByIdLeaveAbsentOnesAlone) {
    struct Case {
        int type;
        const char* parameters;
        const char* field;
        bool isFloat;
        double before;  // set first
        double after;
    };
    const Case cases[] = {
        {1, "<int id=\"Brightness\">10</int>", "Brightness", false, 0, 10},
        {1, "<int id=\"Brightness\">10</int>", "Contrast", false, -5, -5},
        {1, "<float id=\"Brightness\">10</float>", "Brightness", false, 3, 3},  // wrong type
        {2, "<int id=\"BlurType\">1</int>", "blurType", false, 0, 1},
        {2, "<int id=\"blurType\">1</int>", "blurType", false, 0, 0},
        {6, "<int id=\"Levels\">9</int>", "Levels", false, 4, 4},
        {14, "<float id=\"GammaRed\">1.5</float>", "GammaRed", true, 1, 1.5},
        {14, "<float id=\"GammaRed\">1e60</float>", "GammaRed", true, 1, 1},  // beyond a float
        {14, "<int id=\"CurrentChannel\">1</int>", "CurrentChannel", false, 3, 3},
        {14, "<int id=\"WhitePointBlue\">200</int>", "WhitePointBlue", false, 255, 200},
        {19, "<int id=\"activeChannel\">3</int>", "activeChannel", false, 0, 0},
        {19, "<int id=\"ActiveChannel\">3</int>", "activeChannel", false, 0, 3},
        {20, "<float id=\"Darkening\">0.4</float>", "Darkening", true, 0, 0.4},
        {22, "<float id=\"Glow\">0.3</float>", "Radius", true, 0.75, 0.75},
        {24, "<float id=\"TemperatureOffset\">-0.25</float>", "TemperatureOffset", true, 0, -0.25},
        {25, "<float id=\"Other\">0.9</float>", "Amount", true, 0.6, 0.6},
        {26, "<float id=\"ColorAmount\">0.125</float>", "ColorAmount", true, 0.5, 0.125},
        {28, "<int id=\"ShadowsHue\">90</int>", "ShadowsHue", false, 0, 0},
        {30, "<int id=\"Extents00\">17</int>", "Extents00", false, 0, 0},
        {21, "<int id=\"GreenEnd\">7</int>", "GreenEnd", false, 124, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.parameters + " -> " + c.field);
        auto s = Make(c.type);
        if (c.isFloat) s->SetFloatParam(c.field, static_cast<float>(c.before));
        else s->SetIntParam(c.field, static_cast<int>(c.before));
        ASSERT_TRUE(s->LoadFromXml(Doc(c.parameters)));
        if (c.isFloat) EXPECT_FLOAT_EQ(s->GetFloatParam(c.field), static_cast<float>(c.after));
        else EXPECT_EQ(s->GetIntParam(c.field), static_cast<int>(c.after));
        EXPECT_EQ(s->GetMajorVersion(), 1);
        EXPECT_EQ(s->GetMinorVersion(), 0);
    }
}

TEST(AdjustmentSettingsCommands, MalformedTextChangesNothing) {
    auto s = Make(15);
    s->SetIntParam("Strength", -20);
    const auto before = s->Params;
    for (const char* text : {"", "not xml", "<command><parameters><int id=\"Strength>5</int></parameters></command>",
                             "<command><parameters><int id=\"Strength\">5</int></parameters></command"}) {
        EXPECT_FALSE(s->LoadFromXml(text)) << text;
        EXPECT_EQ(s->Params, before) << text;
    }
    // Well-formed text without a command reads nothing and still succeeds.
    EXPECT_TRUE(s->LoadFromXml("<other><int id=\"Strength\">5</int></other>"));
    EXPECT_EQ(s->Params, before);
    EXPECT_TRUE(s->LoadFromXml(Doc("<int id=\"Strength\">5</int>")));
    EXPECT_EQ(s->GetIntParam("Strength"), 5);
}

TEST(AdjustmentSettingsCommands, CurvesNodesAndTables) {
    auto c = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(Make(5));
    const auto blue = c->Nodes[3];
    std::string red300 = "300 ";
    for (int i = 0; i < 300; ++i) red300 += "0.25 ";
    ASSERT_TRUE(c->LoadFromXml(Doc("<int id=\"NumRedNodes\">3</int>"
                                   "<float id=\"RedNodesX0\">0.0</float><float id=\"RedNodesY0\">1.0</float>"
                                   "<float id=\"RedNodesX1\">0.5</float><float id=\"RedNodesY1\">0.25</float>"
                                   "<float id=\"RedNodesX2\">1.0</float><float id=\"RedNodesY2\">0.0</float>"
                                   "<int id=\"NumRGBNodes\">3</int><float id=\"RGBNodesX2\">0.75</float>"
                                   "<int id=\"CurrentChannel\">1</int>"
                                   "<floatingPoint-array id=\"RedCurveArray\">" + red300 + "</floatingPoint-array>"
                                   "<floatingPoint-array id=\"BlueCurveArray\">2 0.5 0.5 </floatingPoint-array>"
                                   "<floatingPoint-array id=\"GreenCurveArray\">9 1 </floatingPoint-array>")));
    using Node = CAdjustmentLayerCurvesSettings::Node;
    EXPECT_EQ(c->Nodes[1], (std::vector<Node>{{0, 1}, {0.5, 0.25}, {1, 0}}));
    // New RGB point without a stored y stays at (x, 0).
    EXPECT_EQ(c->Nodes[0], (std::vector<Node>{{0, 1}, {1, 0}, {0.75, 0}}));
    EXPECT_EQ(c->Nodes[3], blue) << "no count: the list keeps its length";
    EXPECT_EQ(c->GetIntParam("CurrentChannel"), 1);
    ASSERT_EQ(c->Tables[0].size(), 256u);
    for (float v : c->Tables[0]) ASSERT_EQ(v, 0.25f) << "values past 256 are ignored";
    const auto identity = CAdjustmentLayerCurvesSettings::IdentityTable();
    EXPECT_EQ(c->Tables[2][0], 0.5f);
    EXPECT_EQ(c->Tables[2][1], 0.5f);
    EXPECT_EQ(c->Tables[2][2], identity[2]) << "entries past the count keep their values";
    EXPECT_EQ(c->Tables[1], identity) << "an array missing its values is not read";

    // Counts nobody draws (or below zero) are refused rather than allocated.
    auto d = std::static_pointer_cast<CAdjustmentLayerCurvesSettings>(Make(5));
    ASSERT_TRUE(d->LoadFromXml(Doc("<int id=\"NumRedNodes\">2000000000</int><int id=\"NumBlueNodes\">-1</int>")));
    EXPECT_EQ(d->Nodes[1].size(), 2u);
    EXPECT_EQ(d->Nodes[3].size(), 2u);
}

TEST(AdjustmentSettingsCommands, ArraysOfTheBandClasses) {
    auto colour = std::static_pointer_cast<CAdjustmentLayerAdvancedColorSettings>(Make(19));
    colour->Bands[2] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(colour->LoadFromXml(Doc("<int-array id=\"Hue\">10 1 2 3 4 5 6 7 8 9 10 </int-array>"
                                        "<int-array id=\"Lightness\">3 -1 -2 -3 </int-array>"
                                        "<int id=\"Vibrance\">-40</int>")));
    EXPECT_EQ(colour->Bands[0], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(colour->Bands[1], std::vector<int>(8, 0));
    EXPECT_EQ(colour->Bands[2], (std::vector<int>{-1, -2, -3, 9, 9, 9, 9, 9}));
    EXPECT_EQ(colour->GetIntParam("Vibrance"), -40);

    auto lce = std::static_pointer_cast<CAdjustmentLayerLCESettings>(Make(20));
    ASSERT_TRUE(lce->LoadFromXml(
        Doc("<floatingPoint-array id=\"ZevodOdualizerValues\">7 0.1 0.2 0.3 0.4 0.5 0.6 0.7 </floatingPoint-array>")));
    EXPECT_EQ(lce->ZevodOdualizerValues, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));

    auto look = std::static_pointer_cast<CAdjustmentLayerPhotoEffectSettings>(Make(23));
    struct Case {
        const char* parameters;
        std::int32_t index;
    };
    const Case looks[] = {
        {"<string id=\"PhotoEffectName\">117</string>", 16},
        {"<string id=\"PhotoEffectName\"></string>", 16},  // no text: unchanged
        {"<string id=\"Other\">121</string>", 16},
        {"<string id=\"PhotoEffectName\">102</string>", 20},
        {"<string id=\"PhotoEffectName\">999</string>", 0},
    };
    for (const auto& c : looks) {
        ASSERT_TRUE(look->LoadFromXml(Doc(c.parameters)));
        EXPECT_EQ(look->GetEffectIndex(), c.index) << c.parameters;
    }
}

TEST(AdjustmentSettingsXml, VersionsAreKeptAndRefusalsZeroThem) {
    struct Case {
        const char* element;
        const char* version;  // null: no attribute
        bool ok;
        std::int32_t major, minor;
    };
    const Case cases[] = {
        {"AdjustmentLayerExposure", "1", true, 1, 0},   {"AdjustmentLayerExposure", "1.7", true, 1, 7},
        {"AdjustmentLayerExposure", "0", true, 0, 0},   {"AdjustmentLayerExposure", "2", false, 0, 0},
        {"AdjustmentLayerExposure", "1.x", false, 0, 0}, {"AdjustmentLayerExposure", "", false, 0, 0},
        {"AdjustmentLayerExposure", "-1", false, 0, 0}, {"AdjustmentLayerExposure", "1.2.3", false, 0, 0},
        {"AdjustmentLayerBlur", "1", false, 0, 0},
    };
    for (const auto& c : cases) {
        qel::CXMLNode e(c.element);
        if (c.version) e.AppendAttribute("version", c.version);
        auto s = Make(1);
        EXPECT_EQ(s->ReadXml(&e), c.ok) << c.element << " " << (c.version ? c.version : "-");
        EXPECT_EQ(s->GetMajorVersion(), c.major) << c.element;
        EXPECT_EQ(s->GetMinorVersion(), c.minor) << c.element;
    }
    // A settings object that read an old major reads a current one again.
    auto s = Make(1);
    qel::CXMLNode old("AdjustmentLayerExposure");
    old.AppendAttribute("version", "0");
    ASSERT_TRUE(s->ReadXml(&old));
    qel::CXMLNode current("AdjustmentLayerExposure");
    current.AppendAttribute("version", "1.2");
    ASSERT_TRUE(s->ReadXml(&current));
    EXPECT_EQ(s->GetMajorVersion(), 1);
    EXPECT_EQ(s->GetMinorVersion(), 2);
}

TEST(AdjustmentSettingsTypes, NameIdsAndSourceFlags) {
    struct Case {
        int id;
        std::int32_t nameId;
        bool fullDepth, display;
    };
    const Case cases[] = {{1, 8234, false, false}, {2, 8224, false, true},  {5, 8145, true, false},
                          {6, 8179, true, false},  {14, 8229, true, true},  {27, 8246, true, false},
                          {28, 8200, false, false}, {30, 8890, false, false}, {10, 8170, false, true}};
    for (const auto& c : cases) {
        auto s = Make(c.id);
        EXPECT_EQ(s->GetNameStringId(), c.nameId) << c.id;
        EXPECT_EQ(s->NeedsFullDepthSource(), c.fullDepth) << c.id;
        EXPECT_EQ(s->AcceptsDisplaySource(), c.display) << c.id;
    }
    for (int id : {0, 29, 31, -1}) {
        CAdjustmentLayerSettings s(id, "");
        EXPECT_EQ(s.GetNameStringId(), 0) << id;
        EXPECT_FALSE(s.NeedsFullDepthSource()) << id;
        EXPECT_FALSE(s.AcceptsDisplaySource()) << id;
    }
}

TEST(AdjustmentSettingsXml, PhotoEffectLooksByKey) {
    struct Case {
        const char* child;  // null: no child; "": a child without text
        bool ok;
        std::int32_t index;
    };
    const Case cases[] = {{"117", true, 16}, {"999", true, 0}, {nullptr, false, 5}, {"", true, 5}, {"102", true, 20}};
    for (const auto& c : cases) {
        auto look = std::static_pointer_cast<CAdjustmentLayerPhotoEffectSettings>(Make(23));
        look->SetEffectIndex(5);
        qel::CXMLNode e("AdjustmentLayerPhotoEffect");
        e.AppendAttribute("version", "1");
        if (c.child) {
            auto* child = e.AppendChild(std::make_unique<qel::CXMLNode>("PhotoEffectName"));
            if (*c.child) child->SetText(std::string_view(c.child));
        }
        EXPECT_EQ(look->ReadXml(&e), c.ok) << (c.child ? c.child : "-");
        EXPECT_EQ(look->GetEffectIndex(), c.index) << (c.child ? c.child : "-");
    }
}

}  // namespace
