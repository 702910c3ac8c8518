// The certificate document (strict reader, canonical writer, accessors) and
// sealing with the 512-bit key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugins/certification/certificate.h"
#include "plugins/certification/sealing.h"

namespace {

// A complete document with `types` inside TYPES and `plugin` text before it.
std::string Document(const std::string& types = "<CX>1</CX><PX>0</PX><ID>0</ID><IE>TRUE</IE><AR>no</AR><DC>off</DC>",
                     const std::string& pluginName = "<NAME>ID_Foo.apl</NAME>",
                     const std::string& rootAttributes = " VERSION=\"1.0\"", const std::string& tail = "") {
    return "<QELPIC" + rootAttributes +
           "><GENERATION><CREATOR>Maker</CREATOR><PDATE><YEAR>2024</YEAR><MONTH>5</MONTH><DAY>17</DAY></PDATE>"
           "</GENERATION><DEVELOPER><NAME>QEL Systems</NAME><SUPPORT/></DEVELOPER><PLUGIN>" +
           pluginName + "<TYPES>" + types +
           "</TYPES><HASH><BYTESHASHED>1234</BYTESHASHED><VALUE TYPE=\"CRC32\">00ABCDEF</VALUE></HASH></PLUGIN>"
           "<CERTIFICATION>Certified</CERTIFICATION>" +
           tail + "</QELPIC>";
}

TEST(CertificateTest, ReadsAWholeDocumentAndWritesItCanonically) {
    CertificateHolder holder;
    std::string error;
    ASSERT_TRUE(ParseCertificate(holder, "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n" + Document(), &error)) << error;
    EXPECT_EQ(holder->version, "1.0");
    EXPECT_EQ(*GetCertificationWord(holder.get()), "Certified");
    EXPECT_EQ(*GetCertifiedFileName(holder.get()), "ID_Foo.apl");
    EXPECT_EQ(*GetHashValue(holder.get()), "00ABCDEF");
    EXPECT_EQ(GetBytesHashed(holder.get()), 1234);
    // CX true gives 16; IE true gives the decoder bit 4 (the entries map crosswise).
    EXPECT_EQ(GetCertifiedKinds(holder.get()), 16 | 4);
    EXPECT_EQ(holder->generation->date->day->value, 17);

    const std::string text = WriteCertificate(*holder);
    EXPECT_EQ(text.substr(text.size() - 10), "</QELPIC>\n");
    EXPECT_NE(text.find("<CREATOR>Maker</CREATOR><PDATE><YEAR>2024</YEAR>\n<MONTH>5</MONTH>\n"), std::string::npos);
    EXPECT_NE(text.find("<CX>TRUE</CX><PX>FALSE</PX>"), std::string::npos);
    EXPECT_NE(text.find("<SUPPORT></SUPPORT>\n"), std::string::npos);
    CertificateHolder again;
    ASSERT_TRUE(ParseCertificate(again, text));
    EXPECT_EQ(WriteCertificate(*again), text);
}

TEST(CertificateTest, KindMaskRoundTripsThroughTheWriter) {
    for (std::int32_t mask : {1, 2, 4, 8, 16, 32, 4 | 8, 1 | 2 | 4 | 8 | 16 | 32}) {
        QELPIC doc;
        SetCertifiedKinds(&doc, mask | 64);  // there is no entry for filters
        EXPECT_EQ(GetCertifiedKinds(&doc), mask);
    }
}

TEST(CertificateTest, TextValues) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"<NAME>  ID_Foo.apl  </NAME>", "ID_Foo.apl  "},        // leading blanks skipped, trailing kept
        {"<NAME>a&nbsp;b&amp;c&lt;d&gt;e&quot;</NAME>", "a b&c<d>e\""},
        {"<NAME><![CDATA[x<&>y]]>z</NAME>", "x<&>yz"},
        {"<NAME></NAME>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CertificateHolder holder;
        ASSERT_TRUE(ParseCertificate(holder, Document(
                                                 "<CX>yes</CX><PX>NO</PX><ID>ON</ID><IE>Off</IE><AR>Y</AR><DC>false</DC>",
                                                 c.name)));
        EXPECT_EQ(*GetCertifiedFileName(holder.get()), c.expected);
        EXPECT_EQ(GetCertifiedKinds(holder.get()), 16 | 8 | 1);
    }
    // Writing escapes & < > again.
    CertificateHolder holder;
    ASSERT_TRUE(ParseCertificate(holder, Document(
                                             "<CX>0</CX><PX>0</PX><ID>0</ID><IE>0</IE><AR>0</AR><DC>0</DC>",
                                             "<NAME>a&amp;b&lt;</NAME>")));
    EXPECT_NE(WriteCertificate(*holder).find("<NAME>a&amp;b&lt;</NAME>"), std::string::npos);
}

TEST(CertificateTest, RefusedDocumentsNameTheFirstError) {
    const std::string okTypes = "<CX>0</CX><PX>0</PX><ID>0</ID><IE>0</IE><AR>0</AR><DC>0</DC>";
    const auto types = [](const std::string& cx) {
        return "<CX>" + cx + "</CX><PX>0</PX><ID>0</ID><IE>0</IE><AR>0</AR><DC>0</DC>";
    };
    struct Case {
        std::string document;
        std::string message;
    };
    const Case cases[] = {
        {Document(okTypes, "<NAME>x</NAME>", " VERSION = \"1\""), "Mandatory attribute missing: VERSION in QELPIC"},
        {Document(okTypes, "<NAME>x</NAME>", " VERSION=\"1\" VERSION=\"2\""), "Duplicate attribute: VERSION"},
        {Document(okTypes, "<NAME>x</NAME>", " VERSION=1"), "Quote expected"},
        {Document(types("Yes")), "String expected: </CX>\n"},  // the capital Y alone reads as true
        {Document(types("Ox")), "Other character expected (127)"},
        {Document(types("Tx")), "Other character expected (121)"},
        {Document(types("Fx")), "Other character expected (133)"},
        {Document(types("ox")), "Other character expected (112)"},
        {Document(types("x")), "Other character expected (136)"},
        {Document(types("OFx")), "Char expected: F\n"},
        {Document(types("TRUx")), "String expected: UE\n"},
        {Document(okTypes + "<XX>1</XX>"), "String expected: </TYPES>\n"},
        {Document(okTypes, "<NAME>it&#39;s</NAME>"), "Other character expected (142)"},
        {Document(okTypes, "<NAME>it&apos;s</NAME>"), "String expected: mp;\n"},
        {Document(okTypes, "<NAME/>"), "Char expected: >\n"},
        {Document(okTypes, "<NAME>x</NAME>", " VERSION=\"1\"", "<EXTRA/>"), "String expected: </QELPIC>\n"},
        {Document().substr(0, 120), "Unexpected end of file"},
        {"<QELPIC VERSION=\"1\"><GENERATION><!-- never closed", "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        CertificateHolder holder = NewCertificateDocument();
        holder->version = "kept";
        std::string error;
        EXPECT_FALSE(ParseCertificate(holder, c.document, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(holder->version, "kept");  // the holder keeps its tree
    }
    // A CATEGORIES element needs at least one CATEGORY; a CATEGORY its NAME.
    const std::string withCategories = Document(okTypes);
    const auto insert = [&](const std::string& categories) {
        std::string d = withCategories;
        d.insert(d.find("<HASH>"), categories);
        return d;
    };
    std::string error;
    CertificateHolder holder;
    EXPECT_FALSE(ParseCertificate(holder, insert("<CATEGORIES></CATEGORIES>"), &error));
    EXPECT_EQ(error, "At least one element expected in repetition");
    EXPECT_FALSE(ParseCertificate(holder, insert("<CATEGORIES><CATEGORY></CATEGORY></CATEGORIES>"), &error));
    EXPECT_EQ(error, "Mandatory attribute missing: NAME in CATEGORY");
    ASSERT_TRUE(ParseCertificate(
        holder, insert("<CATEGORIES><CATEGORY NAME='Edit'><ACQUIRE>0</ACQUIRE><MANAGE>0</MANAGE><EDIT>1</EDIT>"
                       "<PRINT>0</PRINT><CREATE>0</CREATE><SHARE>0</SHARE></CATEGORY></CATEGORIES>"),
        &error))
        << error;
    ASSERT_EQ(holder->plugin->categories->size(), 1u);
    EXPECT_EQ((*holder->plugin->categories)[0]->name, "Edit");
    EXPECT_EQ((*holder->plugin->categories)[0]->edit, 1);
}

TEST(CertificateTest, EmptyNumbersAndMissingElements) {
    std::string d = Document();
    d.replace(d.find("<YEAR>2024</YEAR>"), 17, "<YEAR></YEAR>");
    CertificateHolder holder;
    ASSERT_TRUE(ParseCertificate(holder, d));
    EXPECT_EQ(holder->generation->date->year->value, 0);
    // Without the optional NAME and HASH the accessors give no value.
    std::string bare = Document();
    bare.erase(bare.find("<NAME>ID_Foo.apl</NAME>"), 23);
    bare.erase(bare.find("<HASH>"), bare.find("</PLUGIN>") - bare.find("<HASH>"));
    ASSERT_TRUE(ParseCertificate(holder, bare));
    EXPECT_EQ(GetCertifiedFileName(holder.get()), nullptr);
    EXPECT_EQ(GetHashValue(holder.get()), nullptr);
    EXPECT_EQ(GetBytesHashed(holder.get()), 0);
}

class SealingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(MakeSealingKeyPair(&pem, &key)); }
    static std::string pem;
    static PlugInPublicKey key;
};
std::string SealingTest::pem;
PlugInPublicKey SealingTest::key;

TEST_F(SealingTest, SealedTextUnsealsWithThePublicHalf) {
    EXPECT_EQ(key.bits, 512);
    PlugInPublicKey again{};
    ASSERT_TRUE(PublicKeyOfPrivate(pem, &again));
    EXPECT_EQ(std::memcmp(&again, &key, sizeof key), 0);
    for (std::size_t size : {std::size_t{1}, std::size_t{53}, std::size_t{54}, std::size_t{700}}) {
        std::string plain(size, '\0');
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
        std::vector<std::uint8_t> sealed;
        ASSERT_TRUE(SealData(pem, reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), &sealed));
        EXPECT_EQ(sealed.size(), (size + 52) / 53 * 64);  // one 64-byte block per 53-byte piece
        std::vector<std::uint8_t> out;
        ASSERT_EQ(UnsealData(key, sealed.data(), sealed.size(), &out), 0);
        EXPECT_EQ(std::string(out.begin(), out.end()), plain);
    }
}

TEST_F(SealingTest, DamagedSealedDataIsRefused) {
    const std::string plain(100, 'x');
    std::vector<std::uint8_t> sealed;
    ASSERT_TRUE(SealData(pem, reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), &sealed));
    std::vector<std::uint8_t> out;
    // Too small an output is the size query.
    EXPECT_EQ(UnsealData(key, sealed.data(), sealed.size(), &out, UnsealedSizeBound(key, sealed.size()) - 1),
              kUnsealOutputTooSmall);
    // A changed byte breaks that block's padding.
    std::vector<std::uint8_t> changed = sealed;
    changed[70] ^= 0x01;
    EXPECT_NE(UnsealData(key, changed.data(), changed.size(), &out), 0);
    // A short last piece still goes through the key, and its padding fails.
    EXPECT_EQ(UnsealData(key, sealed.data(), sealed.size() - 5, &out), kUnsealBadData);
    // Another key's public half cannot unseal it.
    std::string otherPem;
    PlugInPublicKey other{};
    ASSERT_TRUE(MakeSealingKeyPair(&otherPem, &other));
    EXPECT_NE(UnsealData(other, sealed.data(), sealed.size(), &out), 0);
    EXPECT_EQ(UnsealData(key, nullptr, 0, &out), kUnsealBadData);
}

}  // namespace
