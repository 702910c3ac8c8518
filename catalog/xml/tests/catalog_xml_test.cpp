#include <gtest/gtest.h>

#include <string>

#include "catalog/xml/catalog_xml.h"
#include "platform/system/text.h"

namespace catxml {
namespace {

std::string Bytes(std::u16string_view units) {
    std::string out;
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

std::u16string U(std::string_view utf8) { return sys::Utf8ToUtf16(utf8); }
std::string S(const Text& t) { return t ? sys::Utf16ToUtf8(*t) : "<null>"; }

struct Parsed {
    std::unique_ptr<CXMLQELDatabase> root;
    std::string message;
    std::int64_t position = -1;
};

// The document as UTF-16 bytes, or its bytes as they stand when `raw`.
Parsed Parse(std::string_view utf8, bool bom = false, bool raw = false) {
    xmlBFileContext ctx;
    ctx.Assign(raw ? std::string(utf8) : Bytes((bom ? std::u16string(1, u'\xFEFF') : std::u16string()) + U(utf8)));
    Parsed p;
    p.root = g_catalogXmlAcceptor.ParseDocument(ctx);
    p.message = ctx.ErrorMessage();
    p.position = ctx.ErrorPosition();
    return p;
}

std::string Written(const CXMLQELDatabase& root) {
    xmlBStringBuffer out;
    root.WriteElement(out);
    return sys::Utf16ToUtf8(out.Text());
}

// A tree with every kind of element, nested lists and texts that need
// escaping or keep their blanks.
std::unique_ptr<CXMLQELDatabase> SampleTree() {
    auto root = std::make_unique<CXMLQELDatabase>();
    root->SetVersion(u"1.18.0");
    auto travel = std::make_unique<CXMLKeyword>();
    travel->SetName(u"Travel & <trips>");
    travel->Attributes = 2;
    auto rome = std::make_unique<CXMLKeyword>();
    rome->SetName(u"  Rome  ");
    travel->AppendChild(std::move(rome));
    root->AppendKeyword(std::move(travel));

    auto places = std::make_unique<CXMLCategory>();
    places->SetName(u"Places");
    places->IconID = 1004;
    auto child = std::make_unique<CXMLCategory>();
    child->SetName(u"Caf\u00e9 \"Q\" 'x' \U0001F600");
    places->AppendChild(std::move(child));
    root->AppendCategory(std::move(places));

    auto asset = std::make_unique<CXMLAsset>();
    asset->SetName(u"IMG_1.JPG");
    asset->SetFolder(u"<Fixed\\1234>\\Photos\\");
    asset->SetFileType(u"JPEG");
    asset->CRC = -1;
    asset->SetDBDate(u"20240131 12:34:56.789");
    asset->SetCaption(u"line\nbreak");
    asset->Rating = 3;
    auto kw = std::make_unique<CXMLAssetKeyword>();
    kw->SetName(u"Travel & <trips>\\  Rome  ");
    asset->AppendAssetKeyword(std::move(kw));
    auto cat = std::make_unique<CXMLAssetCategory>();
    cat->SetName(u"Places");
    asset->AppendAssetCategory(std::move(cat));
    auto col = std::make_unique<CXMLAssetCollection>();
    col->SetName(u"Best");
    asset->AppendAssetCollection(std::move(col));
    root->AppendAsset(std::move(asset));

    auto fr = std::make_unique<CXMLFolderRoot>();
    fr->SetName(u"Data");
    fr->SetDiscID(u"1234");
    fr->SetRootType(u"Fixed");
    fr->SetSysPath(u"/data");
    fr->SetDBRootPath(u"Fixed\\1234");
    fr->SetVolumeLabel(u"DATA");
    root->AppendFolderRoot(std::move(fr));
    return root;
}

TEST(CatalogXmlWriter, WritesTheDocumentUnitForUnit) {
    const std::string expected =
        "<QELDB Version=\"1.18.0\">\n"
        "<KeywordList>\n"
        "<Keyword>\n<Name>Travel &amp; &lt;trips&gt;</Name>\n<Attributes>2</Attributes>\n"
        "<KeywordList>\n<Keyword>\n<Name>  Rome  </Name>\n<Attributes>0</Attributes>\n</Keyword></KeywordList>\n"
        "</Keyword></KeywordList>\n"
        "<CategoryList>\n"
        "<Category>\n<Name>Places</Name>\n<Attributes>0</Attributes>\n<IconID>1004</IconID>\n"
        "<CategoryList>\n<Category>\n<Name>Caf\u00e9 &quot;Q&quot; &apos;x&apos; \U0001F600</Name>\n"
        "<Attributes>0</Attributes>\n</Category></CategoryList>\n"
        "</Category></CategoryList>\n"
        "<AssetList>\n"
        "<Asset>\n<Name>IMG_1.JPG</Name>\n<Folder>&lt;Fixed\\1234&gt;\\Photos\\</Folder>\n<FileType>JPEG</FileType>\n"
        "<ImageType></ImageType>\n<CRC>-1</CRC>\n<DBDate>20240131 12:34:56.789</DBDate>\n"
        "<Caption>line\nbreak</Caption>\n<Rating>3</Rating>\n"
        "<AssetKeywordList>\n<AssetKeyword>Travel &amp; &lt;trips&gt;\\  Rome  </AssetKeyword></AssetKeywordList>\n"
        "<AssetCategoryList>\n<AssetCategory>Places</AssetCategory></AssetCategoryList>\n"
        "<AssetCollectionList>\n<AssetCollection>Best</AssetCollection></AssetCollectionList>\n"
        "</Asset></AssetList>\n"
        "<FolderRootList>\n"
        "<FolderRoot>\n<Name>Data</Name>\n<DiscID>1234</DiscID>\n<RootType>Fixed</RootType>\n<SysPath>/data</SysPath>\n"
        "<DBRootPath>Fixed\\1234</DBRootPath>\n<VolumeLabel>DATA</VolumeLabel>\n<FileSystemType></FileSystemType>\n"
        "</FolderRoot></FolderRootList>\n"
        "</QELDB>";
    const auto root = SampleTree();
    EXPECT_EQ(Written(*root), expected);
    // The file: the same units, low byte first, no byte-order mark.
    EXPECT_EQ(WriteCatalogDocument(*root), Bytes(U(expected)));
}

TEST(CatalogXmlReader, WrittenThenReadGivesTheSameTree) {
    const auto root = SampleTree();
    xmlBFileContext ctx;
    ctx.Assign(WriteCatalogDocument(*root));
    const auto back = g_catalogXmlAcceptor.ParseDocument(ctx);
    ASSERT_TRUE(back) << ctx.ErrorMessage();
    EXPECT_EQ(Written(*back), Written(*root));

    EXPECT_EQ(S(back->Version), "1.18.0");
    ASSERT_EQ(back->GetKeywordCount(), 1);
    EXPECT_EQ(S(back->GetKeyword(0)->Name), "Travel & <trips>");
    EXPECT_EQ(back->GetKeyword(0)->Attributes, 2);
    ASSERT_EQ(back->GetKeyword(0)->GetChildCount(), 1);
    EXPECT_EQ(S(back->GetKeyword(0)->GetChild(0)->Name), "  Rome  ");
    EXPECT_EQ(back->GetKeyword(0)->GetChild(0)->Owner(), back->GetKeyword(0));
    EXPECT_EQ(back->GetCategory(0)->IconID, 1004);
    EXPECT_EQ(S(back->GetCategory(0)->GetChild(0)->Name), "Caf\u00e9 \"Q\" 'x' \U0001F600");
    const CXMLAsset* a = back->GetAsset(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(S(a->Folder), "<Fixed\\1234>\\Photos\\");
    EXPECT_EQ(S(a->ImageType), "<null>");  // an empty element reads as absent
    EXPECT_EQ(static_cast<std::uint32_t>(a->CRC), 0xFFFFFFFFu);
    EXPECT_EQ(S(a->Caption), "line\nbreak");
    EXPECT_EQ(S(a->GetAssetKeyword(0)->text), "Travel & <trips>\\  Rome  ");
    EXPECT_EQ(S(a->GetAssetCollection(0)->text), "Best");
    EXPECT_EQ(S(back->GetFolderRoot(0)->DBRootPath), "Fixed\\1234");
    EXPECT_EQ(S(back->GetFolderRoot(0)->FileSystemType), "<null>");
    EXPECT_EQ(back->GetCollectionCount(), 0);
    EXPECT_EQ(back->GetCollection(0), nullptr);

    // A version holding markup is written escaped and reads back the same.
    CXMLQELDatabase odd;
    odd.SetVersion(u"1 \"b\" <x> & 'y'");
    xmlBFileContext again;
    again.Assign(WriteCatalogDocument(odd));
    const auto oddBack = g_catalogXmlAcceptor.ParseDocument(again);
    ASSERT_TRUE(oddBack) << again.ErrorMessage();
    EXPECT_EQ(S(oddBack->Version), "1 \"b\" <x> & 'y'");
}

TEST(CatalogXmlReader, AcceptsWhatTheFormatAllows) {
    struct Case {
        const char* what;
        std::string text;
        bool bom;
        std::string name;  // first keyword's (or asset's) name, "" to skip
    } cases[] = {
        {"byte-order mark, declaration, doctype and comment", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ELEMENT a>]>"
         "<!-- note --><QELDB Version=\"1\"/>", true, ""},
        {"single quotes, no lists, nothing read after the end", "<QELDB Version='1'></QELDB>trailing", false, ""},
        {"CDATA and &nbsp; in a name",
         "<QELDB Version=\"1\"><KeywordList><Keyword><Name>A<![CDATA[ & <b>]]><![CDATA[]]>&nbsp;z</Name>"
         "<Attributes> 7 </Attributes></Keyword></KeywordList></QELDB>", false, "A & <b> z"},
        {"list entry with blanks before its >",
         "<QELDB Version=\"1\"><KeywordList><Keyword \n><Name>k</Name><Attributes>1</Attributes><!-- c -->"
         "</Keyword></KeywordList></QELDB>", false, "k"},
        {"empty-element and empty asset lists", "<QELDB Version=\"1\"><AssetList /><FolderRootList></FolderRootList></QELDB>",
         false, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text, c.bom);
        ASSERT_TRUE(p.root) << c.what << ": " << p.message;
        if (!c.name.empty()) {
            EXPECT_EQ(S(p.root->GetKeyword(0)->Name), c.name) << c.what;
        }
        // Empty lists stay absent, so a copy written from the tree has none.
        EXPECT_EQ(Written(*p.root).find("AssetList"), std::string::npos) << c.what;
    }
}

TEST(CatalogXmlReader, RefusesDamagedDocumentsWithTheFirstError) {
    const std::string keyword = "<QELDB Version=\"1\"><KeywordList><Keyword>";
    const std::string assetStart =
        "<QELDB Version=\"1\"><AssetList><Asset><Name>a</Name><Folder>f</Folder><FileType>t</FileType>"
        "<ImageType>i</ImageType>";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"root tag runs on", "<QELDBX Version=\"1\"/>", "White space expected after TAG"},
        {"another root", "<Catalog/>", "String expected: <QELDB\n"},
        {"nothing at all", "", "String expected: <QELDB\n"},
        {"8-bit file read as units", "<QELDB Version=\"1\"/>", "String expected: <QELDB\n"},
        {"version in lower case", "<QELDB version=\"1\"/>", "Mandatory attribute missing: Version in QELDB"},
        {"version twice", "<QELDB Version=\"1\" Version=\"2\"/>", "Duplicate attribute: Version"},
        {"version without quotes", "<QELDB Version=1/>", "Quote expected"},
        {"version runs to the end", "<QELDB Version=\"1", "Unexpected end of file"},
        {"a '<' in the version", "<QELDB Version='1<2'/>", "Unexpected '<' in attribute value"},
        {"an unknown reference in the version", "<QELDB Version='1&x;'/>", "Other character expected (146)"},
        {"unknown attribute", "<QELDB Version=\"1\" Other=\"2\"/>", "Char expected: >\n"},
        {"keyword without a name", keyword + "<Attributes>0</Attributes></Keyword></KeywordList></QELDB>",
         "String expected: <Name\n"},
        {"name tag runs on", keyword + "<Names>x</Names>", "White space expected after TAG"},
        {"empty keyword list", "<QELDB Version=\"1\"><KeywordList></KeywordList></QELDB>",
         "At least one element expected in repetition"},
        {"empty-element keyword list", "<QELDB Version=\"1\"><KeywordList/></QELDB>", "Char expected: >\n"},
        {"numeric character reference", keyword + "<Name>&#65;</Name>", "Other character expected (146)"},
        {"unknown entity starting with a", keyword + "<Name>&aring;</Name>", "Other character expected (145)"},
        {"broken &amp;", keyword + "<Name>&amx;</Name>", "String expected: p;\n"},
        {"broken &apos;", keyword + "<Name>&apo</Name>", "String expected: os;\n"},
        {"broken &gt;", keyword + "<Name>&gx</Name>", "String expected: t;\n"},
        {"broken &quot;", keyword + "<Name>&quo;</Name>", "String expected: uot;\n"},
        {"unterminated CDATA", keyword + "<Name><![CDATA[abc", "Unexpected end of file"},
        {"text runs to the end", keyword + "<Name>abc", "Unexpected end of file"},
        {"blank before > of a name in an asset",
         "<QELDB Version=\"1\"><AssetList><Asset><Name >a</Name>", "Char expected: >\n"},
        {"children out of order", assetStart + "<Rating>1</Rating><Caption>c</Caption></Asset></AssetList></QELDB>",
         "String expected: </Asset>\n"},
        {"element the document does not name", assetStart + "<Color>red</Color></Asset></AssetList></QELDB>",
         "String expected: </Asset>\n"},
        {"second asset broken",
         assetStart + "</Asset><Asset><Name>b</Name></Asset></AssetList></QELDB>", "String expected: <Folder\n"},
        {"empty-element asset", "<QELDB Version=\"1\"><AssetList><Asset/></AssetList></QELDB>", "Char expected: >\n"},
        {"folder root without FileSystemType",
         "<QELDB Version=\"1\"><FolderRootList><FolderRoot><Name/>", "Char expected: >\n"},
        {"comment never closed", "<QELDB Version=\"1\"><!-- open", "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text, false, std::string_view(c.what) == "8-bit file read as units");
        EXPECT_FALSE(p.root) << c.what;
        EXPECT_EQ(p.message, c.message) << c.what;
        EXPECT_GE(p.position, 0) << c.what;
    }
}

TEST(CatalogXmlReader, BoundsNestingAndMessageLength) {
    std::string deep = "<QELDB Version=\"1\"><KeywordList>";
    for (int i = 0; i < 5000; ++i) deep += "<Keyword><Name>k</Name><Attributes>0</Attributes><KeywordList>";
    const Parsed p = Parse(deep);
    EXPECT_FALSE(p.root);
    EXPECT_EQ(p.message, "Elements nested too deep");

    // A long expected tag is cut to 256 units in the message.
    xmlBContext ctx(u"x");
    ctx.ExpectString(std::u16string(400, u'a'));
    EXPECT_EQ(sys::Utf16Length(ctx.ErrorMessage()), 256u);
    // The first error wins.
    ctx.SetError("later");
    EXPECT_NE(ctx.ErrorMessage(), "later");
}

TEST(CatalogXmlRuntime, IntegersWrapAndEntitiesDecode) {
    struct IntCase {
        const char16_t* text;
        std::int32_t value;
    } ints[] = {{u"-1", -1}, {u"+42", 42}, {u"4294967295", -1}, {u"", 0}, {u"12abc", 12}};
    for (const IntCase& c : ints) {
        xmlBContext ctx(c.text);
        EXPECT_EQ(ctx.ReadInteger(), c.value) << sys::Utf16ToUtf8(c.text);
    }
    struct EntityCase {
        const char16_t* rest;
        char16_t value;
    } entities[] = {{u"amp;", u'&'}, {u"apos;", u'\''}, {u"gt;", u'>'}, {u"lt;", u'<'}, {u"nbsp;", u' '},
                    {u"quot;", u'"'}};
    for (const EntityCase& c : entities) {
        xmlBContext ctx(c.rest);
        EXPECT_EQ(ParseXmlEntity(ctx), c.value);
        EXPECT_FALSE(ctx.HasError());
        EXPECT_TRUE(ctx.AtEnd());
    }
    xmlBStringBuffer out;
    WriteXmlEscapedText(out, u"a\"&'<>\tb");
    EXPECT_EQ(out.Text(), u"a&quot;&amp;&apos;&lt;&gt;\tb");
}

}  // namespace
}  // namespace catxml
