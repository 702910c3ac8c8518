// Command documents: writing parameters, reading them back and the reads
// that must fail without touching the caller's values.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/xml/cobrax_xml_parser.h"

namespace {

std::string Doc(const std::string& parameters) {
    return "<?xml version=\"1.0\"?><command><name>Adjust</name><parameters>" + parameters +
           "</parameters></command>";
}

std::string Write(const COBRAXXMLParser& doc) {
    std::string out;
    doc.ToString(out);
    return out;
}

TEST(CommandDocumentWrite, NewCommandAndParametersInFirstSetOrder) {
    COBRAXXMLParser doc;
    ASSERT_TRUE(doc.NewCommand("Develop"));
    EXPECT_EQ(Write(doc), "<?xml version=\"1.0\"?><command><name>Develop</name><parameters /></command>");
    ASSERT_TRUE(doc.SetIntParam("A", 5));
    ASSERT_TRUE(doc.SetFloatParam("B", 0.25));
    EXPECT_EQ(Write(doc),
              "<?xml version=\"1.0\"?><command><name>Develop</name><parameters><int id=\"A\">5</int>"
              "<float id=\"B\">0.250000</float></parameters></command>");
    // The same id and type replaces in place; another type is another parameter.
    ASSERT_TRUE(doc.SetIntParam("A", -7));
    ASSERT_TRUE(doc.SetFloatParam("A", 2));
    EXPECT_EQ(Write(doc),
              "<?xml version=\"1.0\"?><command><name>Develop</name><parameters><int id=\"A\">-7</int>"
              "<float id=\"B\">0.250000</float><float id=\"A\">2.000000</float></parameters></command>");

    COBRAXXMLParser unnamed;
    ASSERT_TRUE(unnamed.NewCommand(std::nullopt));
    EXPECT_EQ(Write(unnamed), "<?xml version=\"1.0\"?><command><name /><parameters /></command>");
    // A new command replaces everything before it.
    ASSERT_TRUE(doc.NewCommand("Other"));
    std::int32_t v = 0;
    EXPECT_FALSE(doc.GetIntParam("A", v));
}

TEST(CommandDocumentWrite, ValueTextsOfEachType) {
    COBRAXXMLParser doc;
    doc.NewCommand("x");
    const std::uint8_t bytes[] = {1, 200};
    const std::int32_t ints[] = {-3, 0, 2147483647};
    const double doubles[] = {0.5, 1e-7, 1234567.0};
    const float floats[] = {0.1f, -2.0f};
    ASSERT_TRUE(doc.SetDwordParam("d", 4294967295u));
    ASSERT_TRUE(doc.SetStringParam("s", "a<b & c"));
    ASSERT_TRUE(doc.SetByteArrayParam("b", bytes, 2));
    ASSERT_TRUE(doc.SetIntArrayParam("i", ints, 3));
    ASSERT_TRUE(doc.SetFloatArrayParam("f", doubles, 3));
    ASSERT_TRUE(doc.SetFloatingPointArrayParam("p", floats, 2));
    ASSERT_TRUE(doc.SetIntArrayParam("none", ints, 0));
    struct Case {
        const char* id;
        const char* type;
        const char* text;
    };
    const Case cases[] = {
        {"d", "dword", "4294967295"},
        {"s", "string", "a<b & c"},
        {"b", "byte-array", "2 1 200 "},
        {"i", "int-array", "3 -3 0 2147483647 "},
        {"f", "float-array", "3 0.5 1e-07 1.23457e+06 "},
        {"p", "floatingPoint-array", "2 0.1 -2 "},
        {"none", "int-array", "0 "},
    };
    for (const auto& c : cases) {
        const qel::CXMLNode* p = doc.FindParam(c.id, c.type);
        ASSERT_TRUE(p) << c.id;
        EXPECT_EQ(p->GetText(), c.text) << c.id;
    }
    // Text is escaped on writing and comes back as it was.
    COBRAXXMLParser back;
    ASSERT_TRUE(back.Parse(Write(doc)));
    EXPECT_EQ(back.GetStringParamCopy("s"), "a<b & c");
    std::array<std::uint8_t, 2> b{};
    std::int32_t n = 2;
    ASSERT_TRUE(back.GetByteArrayParam("b", b.data(), n));
    EXPECT_EQ(b, (std::array<std::uint8_t, 2>{1, 200}));
    std::int32_t dword = 0;
    ASSERT_TRUE(back.GetDwordParam("d", dword));
    EXPECT_EQ(dword, INT32_MAX) << "read back as the runtime's atoi does";
}

TEST(CommandDocumentWrite, DocumentsWithoutACommandTakeNoParameters) {
    COBRAXXMLParser empty;
    EXPECT_FALSE(empty.SetIntParam("a", 1));
    EXPECT_EQ(empty.FindParam("a", "int", true), nullptr);

    COBRAXXMLParser other;
    ASSERT_TRUE(other.Parse("<settings><parameters /></settings>"));
    EXPECT_FALSE(other.SetStringParam("a", "x"));
    EXPECT_EQ(Write(other), "<settings><parameters /></settings>");

    COBRAXXMLParser noParameters;
    ASSERT_TRUE(noParameters.Parse("<command><name>x</name></command>"));
    EXPECT_FALSE(noParameters.SetFloatParam("a", 1));

    // A bare command root is written to like one under a declaration.
    COBRAXXMLParser bare;
    ASSERT_TRUE(bare.Parse("<command><name>x</name><parameters /></command>"));
    ASSERT_TRUE(bare.SetIntParam("a", 3));
    EXPECT_EQ(Write(bare), "<command><name>x</name><parameters><int id=\"a\">3</int></parameters></command>");

    COBRAXXMLParser doc;
    doc.NewCommand("x");
    EXPECT_FALSE(doc.SetIntArrayParam("n", nullptr, 2)) << "values missing";
    EXPECT_FALSE(doc.SetByteArrayParam("n", nullptr, -1));
    EXPECT_EQ(doc.FindParam("n", "int-array"), nullptr);
    // An id that cannot stand in an attribute is refused, not written broken.
    for (const char* id : {"a\"b", "a>b"}) EXPECT_FALSE(doc.SetIntParam(id, 1)) << id;
    ASSERT_TRUE(doc.SetIntParam("a<&b", 2));
    COBRAXXMLParser back;
    ASSERT_TRUE(back.Parse(Write(doc)));
    std::int32_t v = 0;
    ASSERT_TRUE(back.GetIntParam("a<&b", v));
    EXPECT_EQ(v, 2);
}

TEST(CommandDocumentRead, ScalarReadersFollowTheRuntimeConversions) {
    COBRAXXMLParser doc;
    ASSERT_TRUE(doc.Parse(Doc("<int id=\"a\"> -12abc</int><int id=\"big\">99999999999</int>"
                              "<int id=\"neg\">-99999999999</int><int id=\"none\"></int>"
                              "<dword id=\"d\">4294967295</dword><dword id=\"dn\">-5</dword>"
                              "<float id=\"f\">0.5</float><float id=\"nan\">nan</float>"
                              "<float id=\"inf\">1e999</float><float id=\"word\">abc</float>"
                              "<string id=\"s\">117</string><string id=\"empty\"></string>")));
    struct IntCase {
        const char* id;
        bool dword;
        bool found;
        std::int32_t value;
    };
    const IntCase ints[] = {{"a", false, true, -12},         {"big", false, true, INT32_MAX},
                            {"neg", false, true, INT32_MIN}, {"none", false, false, 7},
                            {"f", false, false, 7},          {"missing", false, false, 7},
                            {"d", false, false, 7},          {"d", true, true, INT32_MAX},
                            {"dn", true, true, -5},          {"a", true, false, 7}};
    for (const auto& c : ints) {
        std::int32_t v = 7;
        EXPECT_EQ(c.dword ? doc.GetDwordParam(c.id, v) : doc.GetIntParam(c.id, v), c.found) << c.id;
        EXPECT_EQ(v, c.value) << c.id;
    }
    struct FloatCase {
        const char* id;
        bool found;
        double value;
    };
    const FloatCase floats[] = {{"f", true, 0.5}, {"word", true, 0.0}, {"nan", false, 3.0}, {"inf", false, 3.0},
                                {"a", false, 3.0}};
    for (const auto& c : floats) {
        double v = 3.0;
        EXPECT_EQ(doc.GetFloatParam(c.id, v), c.found) << c.id;
        EXPECT_EQ(v, c.value) << c.id;
    }
    EXPECT_EQ(doc.GetStringParamCopy("s"), "117");
    EXPECT_FALSE(doc.GetStringParamCopy("empty"));
    EXPECT_FALSE(doc.GetStringParamCopy("missing"));

    // A document whose root is the command itself reads the same way; a
    // "parameters" element outside a command is not looked at.
    COBRAXXMLParser bare;
    ASSERT_TRUE(bare.Parse("<command><name>x</name><parameters><int id=\"a\">4</int></parameters></command>"));
    std::int32_t v = 0;
    EXPECT_TRUE(bare.GetIntParam("a", v));
    EXPECT_EQ(v, 4);
    COBRAXXMLParser other;
    ASSERT_TRUE(other.Parse("<settings><parameters><int id=\"a\">4</int></parameters></settings>"));
    EXPECT_FALSE(other.GetIntParam("a", v));
}

TEST(CommandDocumentRead, StringsAreCutToTheRoomGiven) {
    COBRAXXMLParser doc;
    doc.NewCommand("x");
    const std::string long300(300, 'q');
    doc.SetStringParam("long", long300);
    doc.SetStringParam("accents", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80!");  // "été 😀!"
    doc.FindParam("bare", "string", true);

    std::string out = "kept";
    ASSERT_TRUE(doc.GetStringParam("long", out, 260));
    EXPECT_EQ(out, std::string(260, 'q'));
    ASSERT_TRUE(doc.GetStringParam("accents", out, 5));
    EXPECT_EQ(out, "\xC3\xA9t\xC3\xA9 ") << "the pair of a code point beyond the room is not split";
    ASSERT_TRUE(doc.GetStringParam("accents", out, 6));
    EXPECT_EQ(out, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    out = "kept";
    EXPECT_TRUE(doc.GetStringParam("bare", out, 10)) << "no text still succeeds";
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(doc.GetStringParam("missing", out, 10));
    EXPECT_EQ(out, "kept");
}

TEST(CommandDocumentRead, IntArrays) {
    COBRAXXMLParser doc;
    ASSERT_TRUE(doc.Parse(Doc("<int-array id=\"ten\">10 1 2 3 4 5 6 7 8 9 10 </int-array>"
                              "<int-array id=\"three\">3 -1 -2 -3 </int-array>"
                              "<int-array id=\"extra\">2 5 6 7 8 </int-array>"
                              "<int-array id=\"short\">5 1 2 </int-array>"
                              "<int-array id=\"negative\">-2 1 2 </int-array>"
                              "<int-array id=\"zero\">0</int-array>"
                              "<int-array id=\"empty\"></int-array>"
                              "<int-array id=\"spaced\">3\t4   5\n6</int-array>"
                              "<floatingPoint-array id=\"f\">2 0.5 -0.25 </floatingPoint-array>")));
    struct Case {
        const char* id;
        bool ok;
        std::int32_t count;
        std::array<std::int32_t, 8> values;
    };
    const std::array<std::int32_t, 8> untouched{70, 71, 72, 73, 74, 75, 76, 77};
    const Case cases[] = {
        {"ten", false, -9, untouched},  // more than the room given
        {"three", true, 3, {-1, -2, -3, 73, 74, 75, 76, 77}},
        {"extra", true, 2, {5, 6, 72, 73, 74, 75, 76, 77}},
        {"short", false, -9, {1, 2, 72, 73, 74, 75, 76, 77}},  // values read before the gap stay
        {"negative", false, -9, untouched},
        {"zero", true, 0, untouched},
        {"empty", false, -9, untouched},
        {"missing", false, -9, untouched},
        {"spaced", true, 3, {4, 5, 6, 73, 74, 75, 76, 77}},
        {"f", false, -9, untouched},  // another type
    };
    for (const auto& c : cases) {
        std::array<std::int32_t, 8> values = untouched;
        std::int32_t count = -9;
        EXPECT_EQ(doc.GetIntArrayParam(c.id, values.data(), 8, count), c.ok) << c.id;
        EXPECT_EQ(count, c.count) << c.id;
        EXPECT_EQ(values, c.values) << c.id;
    }
    std::int32_t count = 0;
    EXPECT_FALSE(doc.GetIntArrayParam("three", nullptr, 8, count));
    std::array<std::int32_t, 10> room{};
    ASSERT_TRUE(doc.GetIntArrayParam("ten", room.data(), 10, count));
    EXPECT_EQ(count, 10);
    EXPECT_EQ(room[9], 10);
}

TEST(CommandDocumentRead, FloatAndByteArrays) {
    COBRAXXMLParser doc;
    ASSERT_TRUE(doc.Parse(Doc("<floatingPoint-array id=\"f\">2 0.5 -0.25 </floatingPoint-array>"
                              "<floatingPoint-array id=\"fnan\">2 0.5 nan </floatingPoint-array>"
                              "<floatingPoint-array id=\"fbig\">1 1e300 </floatingPoint-array>"
                              "<float-array id=\"d\">2 1e300 -0.125 </float-array>"
                              "<byte-array id=\"b\">3 1 200 300 </byte-array>"
                              "<byte-array id=\"hostile\">2000000000 1 </byte-array>")));
    float f[3] = {9, 9, 9};
    std::int32_t count = 0;
    ASSERT_TRUE(doc.GetFloatingPointArrayParam("f", f, 3, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], -0.25f);
    EXPECT_EQ(f[2], 9.0f);
    EXPECT_FALSE(doc.GetFloatingPointArrayParam("fnan", f, 3, count));
    EXPECT_FALSE(doc.GetFloatingPointArrayParam("fbig", f, 3, count)) << "beyond a float";
    EXPECT_FALSE(doc.GetFloatingPointArrayParam("f", f, 1, count)) << "more than the room given";
    EXPECT_EQ(count, 2) << "unchanged by the failures";

    double d[2] = {0, 0};
    ASSERT_TRUE(doc.GetFloatArrayParam("d", d, 2, count));
    EXPECT_EQ(d[0], 1e300);
    EXPECT_EQ(d[1], -0.125);
    EXPECT_FALSE(doc.GetFloatArrayParam("f", d, 2, count)) << "another type";

    std::int32_t size = 0;
    ASSERT_TRUE(doc.GetByteArrayParamSize("b", size));
    EXPECT_EQ(size, 3);
    std::uint8_t b[3] = {0, 0, 0};
    std::int32_t n = 2;
    EXPECT_FALSE(doc.GetByteArrayParam("b", b, n)) << "room for 2, 3 stored";
    EXPECT_EQ(n, 2);
    n = 3;
    ASSERT_TRUE(doc.GetByteArrayParam("b", b, n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(b[1], 200);
    EXPECT_EQ(b[2], 300 & 0xFF) << "a byte keeps the low 8 bits";
    n = 3;
    EXPECT_FALSE(doc.GetByteArrayParam("b", nullptr, n));
    ASSERT_TRUE(doc.GetByteArrayParamSize("hostile", size));
    n = 3;
    EXPECT_FALSE(doc.GetByteArrayParam("hostile", b, n));
}

}  // namespace
