#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/xml/xml_parser.h"

namespace {

using qel::CXMLNode;
using qel::CXMLParser;

std::string Write(const CXMLParser& doc) {
    std::string out;
    doc.ToString(out);
    return out;
}

TEST(XmlParserTest, RoundTripsADocumentWithEveryNodeKind) {
    CXMLParser doc;
    doc.NewDocument(1);
    CXMLNode* root = doc.GetRoot()->AppendChild(new CXMLNode("Settings"));
    root->AppendAttribute("version", "2");
    CXMLNode* text = root->AppendChild(new CXMLNode("Name"));
    text->SetText("x & <y> \"q\"");
    CXMLNode* empty = root->AppendChild(new CXMLNode("Empty"));
    empty->AppendAttribute("a", "1");
    empty->AppendAttribute("b", "");
    CXMLNode* bin = root->AppendChild(new CXMLNode("Data"));
    const std::uint8_t bytes[] = {0, 1, 2, 0xFF, 0x80};
    ASSERT_TRUE(bin->SetBinary(bytes, sizeof(bytes)));
    root->AppendChild(new CXMLNode("Nested"))->AppendChild(new CXMLNode("Leaf"))->SetText("deep");

    const std::string written = Write(doc);
    EXPECT_EQ(written,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings version=\"2\"><Name>x &amp; &lt;y&gt; \"q\"</Name>"
              "<Empty a=\"1\" b=\"\" /><Data>AAEC/4A=</Data><Nested><Leaf>deep</Leaf></Nested></Settings>");

    CXMLParser back;
    ASSERT_TRUE(back.Parse(written));
    EXPECT_EQ(Write(back), written);
    CXMLNode* settings = back.GetRoot()->FindChild("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(back.GetRoot()->IsDeclaration());
    EXPECT_EQ(settings->FindChild("Name")->GetText(), "x & <y> \"q\"");
    EXPECT_EQ(settings->FindChild("Empty")->FindAttribute("b")->GetValue(), "");
    CXMLNode* data = settings->FindChild("Data");
    ASSERT_EQ(data->DecodeBinary(), sizeof(bytes));
    EXPECT_EQ(std::memcmp(data->GetBinary(), bytes, sizeof(bytes)), 0);
    EXPECT_EQ(data->GetBinary()[5], 0);  // two zero bytes follow the data
    EXPECT_EQ(data->GetBinary()[6], 0);
}

TEST(XmlParserTest, ReadsTheLanguageItKnows) {
    struct Case {
        const char* in;
        const char* out;  // written back
    };
    const Case cases[] = {
        {"<a>  x &amp; y  </a>", "<a>x &amp; y</a>"},
        {"<a>1<b/>2</a>", "<a>2<b /></a>"},  // the last text piece wins; text is written before children
        {"<a x = \"1\" y=\"2\"/>", "<a x=\"1\" y=\"2\" />"},
        {"<a x=\"&amp;\">t</a>", "<a x=\"&amp;\">t</a>"},           // values are literal
        {"<a><b>t</c></a>", "<a><b>t</b></a>"},                     // end tags close the innermost
        {"<?xml version=\"1.0\"?><a/><b/>", "<?xml version=\"1.0\"?><a /><b />"},
        {"<a/><b/>", "<a />"},                                      // second top-level element dropped
        {"<a><b>", "<a><b /></a>"},                                 // open elements are accepted
        {"<a>&unknown; &amp;lt;</a>", "<a>&amp;unknown; &amp;lt;</a>"},
        {"<a>\r\n\t</a>trailing junk", "<a />"},
        {"<a x=\"1\" y>t</a>", "<a x=\"1\">t</a>"},
    };
    for (const Case& c : cases) {
        CXMLParser doc;
        ASSERT_TRUE(doc.Parse(c.in)) << c.in;
        EXPECT_EQ(Write(doc), c.out) << c.in;
    }
}

TEST(XmlParserTest, MalformedInputFailsAndKeepsThePreviousTree) {
    const char* bad[] = {
        "text<a/>",          // text outside every element
        "\xEF\xBB\xBF<a/>",  // a byte-order mark counts as such text
        "<a",                // no closing '>'
        "<>",
        "</a>",              // end tag with nothing open
        "<a x='1'>",         // single quotes
        "<a x=\"1>",         // unterminated value
        "<a x=>",
        "<a></a>late text",  // text after the top element closed... is ignored, see below
    };
    for (const char* input : bad) {
        CXMLParser doc;
        ASSERT_TRUE(doc.Parse("<keep/>"));
        const bool ok = doc.Parse(input);
        if (std::string(input) == "<a></a>late text") {
            EXPECT_TRUE(ok);  // characters after the last '>' are ignored
            continue;
        }
        EXPECT_FALSE(ok) << input;
        EXPECT_EQ(Write(doc), "<keep />") << input;
    }
    for (const char* empty : {"", "   ", "no tags at all"}) {
        CXMLParser doc;
        ASSERT_TRUE(doc.Parse("<keep/>"));
        EXPECT_FALSE(doc.Parse(empty));
        EXPECT_EQ(doc.GetRoot(), nullptr) << empty;  // a text without elements empties the document
    }
}

TEST(XmlParserTest, DeepAndHostileDocumentsDoNotExhaustTheStack) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<d>";
    CXMLParser doc;
    ASSERT_TRUE(doc.Parse(deep));
    std::unique_ptr<CXMLNode> copy(doc.GetRoot()->Clone());
    std::string out;
    doc.ToString(out);
    EXPECT_EQ(out.size(), 199999u * 7 + 5);  // 199999 x "<d>" and "</d>" around one "<d />"
    // Comments and document types are not understood: they become elements
    // and nothing is fetched.
    CXMLParser dtd;
    ASSERT_TRUE(dtd.Parse("<!DOCTYPE a SYSTEM \"http://example.invalid/x.dtd\"><a/>"));
    EXPECT_EQ(dtd.GetRoot()->GetName(), "!DOCTYPE a SYSTEM \"http://example.invalid/x.dtd\"");
    EXPECT_EQ(dtd.GetRoot()->FindChild("a")->ChildCount(), 0u);
}

TEST(XmlParserTest, ConvertTextHookReplacesElementText) {
    struct Upper : CXMLParser {
        bool ConvertText(const std::string& text, std::string& out) override {
            out = "[" + text + "]";
            return true;
        }
    } doc;
    ASSERT_TRUE(doc.Parse("<a> b &lt; c </a>"));
    EXPECT_EQ(doc.GetRoot()->GetText(), "[b < c]");
}

TEST(XmlParserTest, LookupsCursorsAndRemovals) {
    CXMLParser doc;
    ASSERT_TRUE(doc.Parse("<r><v i=\"1\">a</v><w/><v i=\"2\">b</v><v i=\"3\"/></r>"));
    CXMLNode* r = doc.GetRoot();
    EXPECT_EQ(r->FindChildByAttribute("v", "i", "2")->GetText(), "b");
    EXPECT_EQ(r->FindChildByAttribute("v", "i", "4"), nullptr);
    EXPECT_EQ(r->FindChild("V"), nullptr);  // names compare exactly

    auto named = r->GetChildrenNamed("v");
    EXPECT_EQ(named.GetCount(), 3);
    auto all = r->GetChildren();  // snapshot copy
    r->RemoveChildNamed("v");
    EXPECT_EQ(all.GetCount(), 4);
    EXPECT_EQ(r->ChildCount(), 3u);
    EXPECT_EQ(r->GetChildNamed("v")->FindAttribute("i")->GetValue(), "2");

    CXMLNode* w = r->FindChild("w");
    r->RemoveChild(w);
    EXPECT_EQ(w, nullptr);
    CXMLNode stranger("x");
    CXMLNode* notChild = &stranger;
    r->RemoveChild(notChild);
    EXPECT_EQ(notChild, &stranger);
    r->RemoveChildNamed("absent");
    EXPECT_EQ(r->ChildCount(), 2u);

    std::unique_ptr<CXMLNode> clone(r->Clone());
    std::string a, b;
    CXMLParser::WriteNode(a, r);
    CXMLParser::WriteNode(b, clone.get());
    EXPECT_EQ(a, b);
}

TEST(XmlParserTest, BinaryTextDecodingFailsOnBadText) {
    CXMLNode node("n");
    const std::uint8_t odd[] = {7, 8, 9, 10, 11};
    ASSERT_TRUE(node.SetBinary(odd, 5));
    EXPECT_EQ(node.DecodeBinary(), 5u);
    for (const char* bad : {"AAE\nC", "A", "A-==", ""}) {
        node.SetText(bad);
        EXPECT_EQ(node.DecodeBinary(), 0u) << bad;
        EXPECT_EQ(node.GetBinarySize(), 5u);  // the old cache stays
    }
}

TEST(XmlParserTest, TrimCharsRemovesTheSetAtBothEnds) {
    std::string s = "--==ab-c==--";
    qel::TrimChars(s, "-=");
    EXPECT_EQ(s, "ab-c");
    s = "----";
    qel::TrimChars(s, "-");
    EXPECT_EQ(s, "");
}

}  // namespace
