// Editing int and float parameters in the stored text of a command document.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/xml/cobrax_xml_parser.h"
#include "core/xml/develop_settings_text.h"

namespace {

const std::string kHead = "<?xml version=\"1.0\"?>\n<command>\n\t<name>Develop</name>\n\t<parameters>\n";
const std::string kTail = "</parameters></command>";

std::string Doc(const std::string& lines) { return kHead + lines + kTail; }

TEST(DevelopSettingsText, GetRawInt) {
    const DevelopSettingsText text(Doc("\t\t<int id=\"WBTint\">-12</int>\n\t\t<int id=\"Zero\">0</int>\n"
                                       "\t\t<int id=\"Open\">5\n"));
    struct Case {
        std::string source;
        const char* tag;
        std::int32_t value;
    };
    const Case cases[] = {
        {text.GetText(), "<int id=\"WBTint\">", -12},
        {text.GetText(), "<int id=\"Zero\">", 0},
        {text.GetText(), "<int id=\"Absent\">", 0},
        {text.GetText(), "<int id=\"Open\">", 0},  // no end tag after it
        {"<int id=\"A\">7</int>", "<int id=\"A\">", 0},  // the tag at the very start
        {" <int id=\"A\">7</int>", "<int id=\"A\">", 0},
        {"  <int id=\"A\">7</int>", "<int id=\"A\">", 7},
        {"x", "<int id=\"A\">", 0},
        {"  <int id=\"A\">99999999999</int>", "<int id=\"A\">", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(DevelopSettingsText(c.source).GetRawInt(c.tag), c.value) << c.source;
}

TEST(DevelopSettingsText, ReplaceAndInsert) {
    DevelopSettingsText text(Doc("\t\t<int id=\"A\">5</int>\n\t\t<float id=\"F\">0.5</float>\n"));
    ASSERT_TRUE(text.ReplaceRawInt("<int id=\"A\">", -3));
    ASSERT_TRUE(text.ReplaceRawFloat("<float id=\"F\">", 1.25));
    EXPECT_EQ(text.GetText(), Doc("\t\t<int id=\"A\">-3</int>\n\t\t<float id=\"F\">1.250000</float>\n"));
    const std::string before = text.GetText();
    EXPECT_FALSE(text.ReplaceRawInt("<int id=\"B\">", 1));
    EXPECT_FALSE(text.ReplaceRawInt("<float id=\"F\">", 1)) << "no </int> after it";
    EXPECT_EQ(text.GetText(), before);

    ASSERT_TRUE(text.InsertRawInt("<int id=\"B\">", 9));
    ASSERT_TRUE(text.InsertRawFloat("<float id=\"G\">", -0.5));
    EXPECT_EQ(text.GetText(), Doc("\t\t<int id=\"A\">-3</int>\n\t\t<float id=\"F\">1.250000</float>\n"
                                  "\t\t<int id=\"B\">9</int>\n\t\t<float id=\"G\">-0.500000</float>\n"));
    // The edited text is still a command document with those values.
    COBRAXXMLParser parsed;
    ASSERT_TRUE(parsed.Parse(text.GetText()));
    std::int32_t b = 0;
    double g = 0;
    ASSERT_TRUE(parsed.GetIntParam("B", b));
    ASSERT_TRUE(parsed.GetFloatParam("G", g));
    EXPECT_EQ(b, 9);
    EXPECT_EQ(g, -0.5);

    // No place to insert: the empty form, or the end tag at the very start.
    for (const char* source : {"<command><name>x</name><parameters /></command>", "</parameters>", " </parameters>"}) {
        DevelopSettingsText none(source);
        EXPECT_FALSE(none.InsertRawInt("<int id=\"B\">", 1)) << source;
        EXPECT_EQ(none.GetText(), source);
    }
}

TEST(DevelopSettingsText, CroppedSizeAndWhiteBalance) {
    DevelopSettingsText text(Doc("\t\t<int id=\"CroppedRotatedWidth\">640</int>\n"));
    std::int32_t w = -1, h = -1;
    EXPECT_FALSE(text.GetCroppedRotatedSize(w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 0);
    // The width is replaced, the missing height inserted.
    text.SetCroppedRotatedSize(800, 600);
    EXPECT_EQ(text.GetText(), Doc("\t\t<int id=\"CroppedRotatedWidth\">800</int>\n"
                                  "\t\t<int id=\"CroppedRotatedHeight\">600</int>\n"));
    ASSERT_TRUE(text.GetCroppedRotatedSize(w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    DevelopSettingsText wb(Doc("\t\t<int id=\"WBTint\">4</int>\n\t\t<int id=\"UseMultipliersForAsShotWhiteBalance\">1</int>\n"));
    std::int32_t temperature = -1, tint = -1;
    EXPECT_FALSE(wb.GetWhiteBalance(temperature, tint)) << "no temperature";
    EXPECT_EQ(tint, 4);
    EXPECT_EQ(wb.GetUseMultipliers(), 1);
    wb.SetWhiteBalance(5500, -7);
    EXPECT_EQ(wb.GetText(), Doc("\t\t<int id=\"WBTint\">-7</int>\n"
                                "\t\t<int id=\"UseMultipliersForAsShotWhiteBalance\">0</int>\n"
                                "\t\t<int id=\"ApplyWB\">1</int>\n\t\t<int id=\"WBTemperature\">5500</int>\n"));
    ASSERT_TRUE(wb.GetWhiteBalance(temperature, tint));
    EXPECT_EQ(temperature, 5500);
    EXPECT_EQ(tint, -7);
}

TEST(DevelopSettingsText, ResetGeometry) {
    DevelopSettingsText text(Doc("\t\t<float id=\"Point2_Y\">0.3</float>\n\t\t<int id=\"Rotation\">90</int>\n"));
    text.ResetGeometry();
    COBRAXXMLParser parsed;
    ASSERT_TRUE(parsed.Parse(text.GetText()));
    struct Point {
        const char* id;
        double value;
    };
    const Point floats[] = {{"Point0_X", 0},   {"Point0_Y", 0},   {"Point1_X", 0},   {"Point1_Y", 0.5},
                            {"Point2_X", 0},   {"Point2_Y", 1},   {"Point3_X", 0.5}, {"Point3_Y", 1},
                            {"Point4_X", 1},   {"Point4_Y", 1},   {"Point5_X", 1},   {"Point5_Y", 0.5},
                            {"Point6_X", 1},   {"Point6_Y", 0},   {"Point7_X", 0.5}, {"Point7_Y", 0}};
    for (const auto& p : floats) {
        double v = -1;
        ASSERT_TRUE(parsed.GetFloatParam(p.id, v)) << p.id;
        EXPECT_EQ(v, p.value) << p.id;
    }
    for (const char* id : {"Straighten", "Rotation", "IsCropAreaDefined", "CroppedRotatedWidth", "CroppedRotatedHeight"}) {
        std::int32_t v = -1;
        ASSERT_TRUE(parsed.GetIntParam(id, v)) << id;
        EXPECT_EQ(v, 0) << id;
    }
    // The stored ones were replaced in place, not added again.
    EXPECT_EQ(text.GetText().find("<float id=\"Point2_Y\">"), text.GetText().rfind("<float id=\"Point2_Y\">"));
    EXPECT_EQ(text.GetText().find("<float id=\"Point2_Y\">1.000000</float>"), kHead.size() + 2);
}

}  // namespace
