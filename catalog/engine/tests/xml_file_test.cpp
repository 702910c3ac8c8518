// The exchange document's file: what the writer writes, and what the reader
// takes and refuses.
#include <gtest/gtest.h>

#include <string>

#include "catalog/engine/db_xml_file.h"
#include "platform/system/text.h"

namespace cat::test {
namespace {

std::string Utf16(const std::string& utf8) {
    std::string out;
    for (char16_t u : sys::Utf8ToUtf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string Utf8(const std::string& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return sys::Utf16ToUtf8(units);
}

CXMLDocument Sample() {
    CXMLDocument doc;
    doc.Version = "1.18.0";
    CXMLKeyword* animals = doc.AppendKeyword();
    animals->Name = "Animals & <Pets>";
    animals->Attributes = 2;
    animals->AppendChild()->Name = "  Dogs  ";
    CXMLCategory* places = doc.AppendCategory();
    places->Name = "Places";
    places->IconID = 7;
    places->AppendChild()->Name = "Rome";
    CXMLAsset a;
    a.Name = "it's \"here\".jpg";
    a.Folder = "<Local\\disc-C>\\Photos";
    a.FileType = "JPEG";
    a.CRC = -1;
    a.DBDate = CXMLDocument::FormatDateTime(JoinTimestamp(DateParts{2021, 3, 4, 5, 6, 7, 8}));
    a.Caption = "Sea";
    a.Keywords = {"Animals & <Pets>\\  Dogs  "};
    a.Categories = {"Places\\Rome"};
    doc.Assets.push_back(a);
    CXMLFolderRoot r;
    r.Name = "C:";
    r.DiscID = "disc-C";
    r.RootType = "Local";
    r.DBRootPath = "Local\\disc-C";
    doc.FolderRoots.push_back(r);
    return doc;
}

TEST(CatalogXmlFile, TheWriterWritesUtf16LinesWithFiveEntities) {
    CXMLDocument doc;
    doc.Version = "1.18.0";
    doc.AppendKeyword()->Name = "a&b<c>\"d'";
    const std::string bytes = WriteCatalogXml(doc);
    EXPECT_EQ('<', bytes[0]);
    EXPECT_EQ('\0', bytes[1]);
    EXPECT_EQ("<QELDB Version=\"1.18.0\">\n<KeywordList>\n<Keyword>\n<Name>a&amp;b&lt;c&gt;&quot;d&apos;</Name>\n"
              "<Attributes>0</Attributes>\n</Keyword></KeywordList>\n</QELDB>",
              Utf8(bytes));
}

TEST(CatalogXmlFile, WhatIsWrittenReadsBackTheSame) {
    const CXMLDocument doc = Sample();
    CXMLDocument back;
    std::string error;
    ASSERT_TRUE(ReadCatalogXml(WriteCatalogXml(doc), back, &error)) << error;
    EXPECT_EQ("1.18.0", back.Version);
    ASSERT_EQ(1u, back.Keywords.size());
    EXPECT_EQ("Animals & <Pets>", back.Keywords[0]->Name);
    EXPECT_EQ(2, back.Keywords[0]->Attributes);
    ASSERT_EQ(1u, back.Keywords[0]->Children.size());
    EXPECT_EQ("  Dogs  ", back.Keywords[0]->Children[0]->Name);  // blanks kept
    EXPECT_EQ(7, back.Categories[0]->IconID);
    ASSERT_EQ(1u, back.Assets.size());
    EXPECT_EQ("it's \"here\".jpg", back.Assets[0].Name);
    EXPECT_EQ(-1, back.Assets[0].CRC);
    EXPECT_EQ(doc.Assets[0].DBDate, back.Assets[0].DBDate);
    EXPECT_EQ(doc.Assets[0].Keywords, back.Assets[0].Keywords);
    ASSERT_EQ(1u, back.FolderRoots.size());
    EXPECT_EQ("Local\\disc-C", back.FolderRoots[0].DBRootPath);
    EXPECT_EQ(WriteCatalogXml(doc), WriteCatalogXml(back));
}

// A version read from a file may hold quotes, ampersands and angle brackets:
// written as they stood, they made a document that did not read back.
TEST(CatalogXmlFile, AVersionWithQuotesAndMarkupReadsBackTheSame) {
    CXMLDocument doc;
    doc.Version = "1.18 \"beta\" <x> & 'y'";
    CXMLDocument back;
    std::string error;
    ASSERT_TRUE(ReadCatalogXml(WriteCatalogXml(doc), back, &error)) << error;
    EXPECT_EQ(doc.Version, back.Version);
    EXPECT_EQ(WriteCatalogXml(doc), WriteCatalogXml(back));
}

TEST(CatalogXmlFile, TheReaderTakesTheFormsAroundTheDocumentAndRefusesBrokenOnes) {
    const std::string keywordsOnly = "<KeywordList><Keyword><Name>x</Name><Attributes>0</Attributes></Keyword></KeywordList>";
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    } cases[] = {
        {"a declaration and a comment first", "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><QELDB Version='1.18.0'/>", true},
        {"CDATA and nbsp in a name",
         "<QELDB Version=\"1\"><KeywordList><Keyword ><Name><![CDATA[a&b]]>&nbsp;c</Name><Attributes> 3 </Attributes>"
         "</Keyword></KeywordList></QELDB>",
         true},
        {"an empty asset list", "<QELDB Version=\"1\"><AssetList/></QELDB>", true},
        {"references in the version", "<QELDB Version='1 &amp; &quot;2&quot;'/>", true},
        {"a '<' in the version", "<QELDB Version='1<2'/>", false},
        {"an unknown reference in the version", "<QELDB Version='1&x;'/>", false},
        {"version in lower case", "<QELDB version=\"1\"/>", false},
        {"version twice", "<QELDB Version=\"1\" Version=\"2\"/>", false},
        {"a keyword list without keywords", "<QELDB Version=\"1\"><KeywordList></KeywordList></QELDB>", false},
        {"lists out of order", "<QELDB Version=\"1\"><AssetList/>" + keywordsOnly + "</QELDB>", false},
        {"an unknown element", "<QELDB Version=\"1\"><Extra/></QELDB>", false},
        {"a numeric reference", "<QELDB Version=\"1\"><KeywordList><Keyword><Name>&#65;</Name><Attributes>0</Attributes>"
                                "</Keyword></KeywordList></QELDB>",
         false},
        {"another root", "<OTHER Version=\"1\"/>", false},
        {"cut short", "<QELDB Version=\"1\"><KeywordList>", false},
        {"nested too deep", "<QELDB Version=\"1\">" + std::string(500, '<') + "</QELDB>", false},
    };
    for (const Case& c : cases) {
        CXMLDocument doc;
        EXPECT_EQ(c.ok, ReadCatalogXml(Utf16(c.text), doc)) << c.what;
    }
    CXMLDocument doc;
    ASSERT_TRUE(ReadCatalogXml(Utf16(cases[1].text), doc));
    EXPECT_EQ("a&b c", doc.Keywords[0]->Name);
    EXPECT_EQ(3, doc.Keywords[0]->Attributes);
    EXPECT_FALSE(ReadCatalogXml("<\0Q", doc));  // odd length: not UTF-16
}

}  // namespace
}  // namespace cat::test
