// Certification of plug-in files at registration: our sealed files are
// certified; a changed byte, a certificate sealed with another key, a file
// without a certificate or one on the exception list are not.
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/plugins/abi/certificate_abi.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "plugins/certification/certificate_table.h"
#include "plugins/host_info.h"
#include "plugins/plugin_certification.h"
#include "plugins/plugin_registry.h"
#include "plugins/tests/plugin_test_env.h"

using namespace plugtest;

namespace {

std::string BuildPrivateKey() {
    std::ifstream in(std::string(PLUGIN_KEY_DIR) + "/plugin_private.pem");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Overwrite(const std::string& path, std::size_t offset, std::uint8_t value) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.put(static_cast<char>(value));
}

GeneralInfoRecord Record(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    GeneralInfoRecord r{};
    PlugInRegKey(std::string(kPlugInSettingsKey) + "\\InfoCache\\General", false).Query(path, &bytes);
    if (bytes.size() == sizeof r) std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

class CertificationTest : public HostFixture {
protected:
    // A copy of the sealed test decoder in the plug-in folder, to be changed.
    std::string CopySealed(const std::string& name = "ID_TestSealed.apl") {
        const std::string copy = plugins + "/" + name;
        std::filesystem::copy_file(PlugInPath("sealed", "ID_TestSealed.apl"), copy);
        return copy;
    }
    ID_PlugIn* Registered(const std::string& name) { return Decoder(name); }
};

TEST_F(CertificationTest, OurSealedFileIsCertified) {
    const std::string path = CopySealed();
    Start();
    ID_PlugIn* d = Registered("ID_TestSealed.apl");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_certification, "Certified");
    EXPECT_EQ(Record(path).certificationFlags, kCertValid | kCertStatusCertified);
    // The certificate names the file, its decoder kind and its digest.
    CertificateHolder c = NewCertificateDocument();
    ASSERT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, path, c), 0);
    EXPECT_EQ(*GetCertifiedFileName(c.get()), "ID_TestSealed.apl");
    EXPECT_EQ(GetCertifiedKinds(c.get()), kKindDecoders);
    EXPECT_EQ(CheckPlugInDigest(c.get(), path), 0);
}

TEST_F(CertificationTest, ChangedOrForgedFilesAreUncertified) {
    ElfSectionPlace table;
    ASSERT_TRUE(FindElfSection(PlugInPath("sealed", "ID_TestSealed.apl"), apl::kCertificateSection, &table));
    ASSERT_TRUE(table.found);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool loads;  // the certificate itself still loads
    };
    const Case cases[] = {
        {"one byte of code changed", [](const std::string& p) { Overwrite(p, 0x1100, Bytes(p)[0x1100] ^ 0x01); }, true},
        {"certificate sealed with another key",
         [](const std::string& p) {
             std::string pem;
             PlugInPublicKey other{};
             ASSERT_TRUE(MakeSealingKeyPair(&pem, &other));
             std::vector<CertificateEntry> entries;
             ASSERT_EQ(ReadCertificateEntries(p, apl::kCertTypePkcsSignedData, &entries), 0);
             std::vector<std::uint8_t> plain;
             CertificateHolder doc = NewCertificateDocument();
             ASSERT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, p, doc), 0);
             const std::string text = WriteCertificate(*doc);
             std::vector<std::uint8_t> sealed;
             ASSERT_TRUE(SealData(pem, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &sealed));
             ASSERT_TRUE(WriteCertificateEntries(p, {MakeTaggedEntry(apl::kCertificateTag, sealed)}));
         },
         false},
        {"certificate removed", [](const std::string& p) { ASSERT_TRUE(WriteCertificateEntries(p, {})); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlugInManagerParams params;
        PlugInManager().InitPlugInManager(params, 1, 0);  // the reader for the case's own checks
        const std::string path = CopySealed();
        c.change(path);
        PlugInManager().ShutdownPlugInManager();
        sys::ScopedDebugCapture capture;
        Start();
        ID_PlugIn* d = Registered("ID_TestSealed.apl");
        ASSERT_NE(d, nullptr);  // registered all the same: uncertified files are allowed
        EXPECT_EQ(d->m_certification, "Uncertified");
        EXPECT_EQ(Record(path).certificationFlags, kCertInvalid | kCertStatusUncertified);
        const std::string said = capture.Text();
        EXPECT_NE(said.find(c.loads ? "Plug-in certificate validation failed: " : "Plug-in certificate could not be loaded: "),
                  std::string::npos)
            << said;
        PlugInManager().ShutdownPlugInManager();
        std::filesystem::remove(path);
    }
}

TEST_F(CertificationTest, TheDigestLeavesOutTheTableAndWhatFollowsTheImage) {
    const std::string path = CopySealed();
    std::uint32_t crc = 0, count = 0;
    ASSERT_EQ(ComputePlugInDigest(path, &crc, &count), 0);
    ElfSectionPlace table;
    ASSERT_TRUE(FindElfSection(path, apl::kCertificateSection, &table));
    std::uint32_t crc2 = 0, count2 = 0;
    // A changed certificate table and data appended after the image change nothing.
    Overwrite(path, table.offset + table.size - 1, 0x5A);
    { std::ofstream(path, std::ios::app | std::ios::binary) << "trailing bytes"; }
    ASSERT_EQ(ComputePlugInDigest(path, &crc2, &count2), 0);
    EXPECT_EQ(crc2, crc);
    EXPECT_EQ(count2, count);
    EXPECT_EQ(count, table.imageEnd - table.size);
    // A changed byte of the image does.
    Overwrite(path, 0x40, static_cast<std::uint8_t>(Bytes(path)[0x40] ^ 0x80));
    ASSERT_EQ(ComputePlugInDigest(path, &crc2, &count2), 0);
    EXPECT_NE(crc2, crc);
    EXPECT_EQ(ComputePlugInDigest(dir + "/missing.apl", &crc2, &count2), kDigestCannotOpen);
    // CRC-32/MPEG-2 of "123456789".
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32Mpeg2(0xFFFFFFFFu, check, sizeof check), 0x0376E6E7u);
}

TEST_F(CertificationTest, DigestComparisonCodes) {
    const std::string path = CopySealed();
    PlugInManagerParams params;
    PlugInManager().InitPlugInManager(params, 1, 0);
    CertificateHolder c = NewCertificateDocument();
    ASSERT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, path, c), 0);
    std::string& value = c->plugin->hash->value->text;
    value = sys::LowerCase(value);  // lower-case digits read the same
    EXPECT_EQ(CheckPlugInDigest(c.get(), path), 0);
    c->plugin->hash->bytesHashed += 1;
    EXPECT_EQ(CheckPlugInDigest(c.get(), path), 7);
    c->plugin->hash->bytesHashed -= 1;
    value = "00000000";
    EXPECT_EQ(CheckPlugInDigest(c.get(), path), 6);
    c->plugin->hash.reset();
    EXPECT_EQ(CheckPlugInDigest(c.get(), path), 6);
    EXPECT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, PlugInPath("all", "ID_TestWide.apl"), c), 8);
    EXPECT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, dir + "/nothing.apl", c), 1);
    plugtest::WriteFile(dir + "/text.apl", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, dir + "/text.apl", c), 9);
}

TEST_F(CertificationTest, ValidationTestsNameKindsWordAndDigest) {
    const std::string path = CopySealed();
    PlugInManagerParams params;
    PlugInManager().InitPlugInManager(params, 1, 0);
    ID_PlugIn decoder;
    IE_PlugIn encoder;
    struct Case {
        const char* name;
        std::function<void(CertificateCheckContext&)> change;
        std::int32_t result;
    };
    const Case cases[] = {
        {"as sealed", [](CertificateCheckContext&) {}, 2},
        {"another name", [](CertificateCheckContext& c) { c.certificate->plugin->name->text = "ID_Other.apl"; }, 4},
        {"the name in another case", [](CertificateCheckContext& c) { c.certificate->plugin->name->text = "id_testsealed.APL"; }, 2},
        {"an encoder the kinds do not name", [&](CertificateCheckContext& c) { c.Set(kKindEncoders, &encoder); }, 4},
        {"a word in lower case", [](CertificateCheckContext& c) { c.certificate->certification->text = "certified"; }, 4},
        {"a digest that fails", [](CertificateCheckContext& c) { c.digestCheck = [](const QELPIC*, const std::string&) { return 6; }; }, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CertificateCheckContext context;
        context.path = path;
        context.certificate = NewCertificateDocument();
        ASSERT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, path, context.certificate), 0);
        context.digestCheck = CheckPlugInDigest;
        context.Set(kKindDecoders, &decoder);
        k.change(context);
        EXPECT_EQ(ValidatePlugInCertificate(context), k.result);
    }
}

TEST_F(CertificationTest, TheExceptionListOverridesTheCertificate) {
    const std::string path = CopySealed();
    // "EL": the sealed names, each ended by a zero byte, one more at the end.
    const std::string names = std::string("a.apl") + '\0' + "ID_TESTSEALED.apl" + '\0' + '\0';
    std::vector<std::uint8_t> sealed;
    ASSERT_TRUE(SealData(BuildPrivateKey(), reinterpret_cast<const std::uint8_t*>(names.data()), names.size(), &sealed));
    PlugInRegKey(kPlugInSettingsKey, true).SetBinary("EL", sealed.data(), sealed.size());
    Start();
    ID_PlugIn* d = Registered("ID_TestSealed.apl");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_certification, "Uncertified");
    EXPECT_EQ(Record(path).certificationFlags, kCertStatusUncertified);

    CExceptionList list(PlugInPublicKeyRecord());
    ASSERT_TRUE(list.Load());
    EXPECT_TRUE(list.Contains("/x/A.APL"));
    EXPECT_TRUE(list.Contains("/y/id_testsealed.apl"));
    EXPECT_FALSE(list.Contains("/x/a.apl.bak"));
    // A value not sealed with the build's key is no list.
    PlugInRegKey(kPlugInSettingsKey, true).SetBinary("EL", names.data(), names.size());
    EXPECT_FALSE(list.Load());
    EXPECT_FALSE(list.Contains("/x/a.apl"));
    sys::RegDeleteValue(PlugInRegKey(kPlugInSettingsKey, true).Handle(), "EL");
}

TEST_F(CertificationTest, AValidCertificateSayingUncertifiedAsksTheUser) {
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse);
        const std::string path = CopySealed();
        // Re-sealed with the word "Uncertified".
        PlugInManagerParams params;
        PlugInManager().InitPlugInManager(params, 1, 0);
        CertificateHolder doc = NewCertificateDocument();
        ASSERT_EQ(LoadPlugInCertificate(PlugInManager().certificateReader, path, doc), 0);
        doc->certification->text = "Uncertified";
        const std::string text = WriteCertificate(*doc);
        std::vector<std::uint8_t> sealed;
        ASSERT_TRUE(SealData(BuildPrivateKey(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &sealed));
        ASSERT_TRUE(WriteCertificateEntries(path, {MakeTaggedEntry(apl::kCertificateTag, sealed)}));
        PlugInManager().ShutdownPlugInManager();
        int asked = 0;
        PlugInManager().askUser = [&](unsigned caption, unsigned text) {
            ++asked;
            EXPECT_EQ(caption, 6737u);
            EXPECT_EQ(text, 6740u);
            return refuse;
        };
        Start();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Record(path).certificationFlags, (refuse ? kCertInvalid : kCertValid) | kCertStatusUncertified);
        PlugInManager().askUser = nullptr;
        PlugInManager().ShutdownPlugInManager();
        std::filesystem::remove(path);
    }
}

}  // namespace

namespace {

TEST(HostProofTest, KeyedByTheCompanyAndEmptyForOddTexts) {
    SetHostProofText("QEL Systems");
    const std::uint32_t a = HostProof("plug-in");
    EXPECT_NE(a, 0u);
    EXPECT_EQ(HostProof("plug-in"), a);
    EXPECT_NE(HostProof("plug-In"), a);
    EXPECT_EQ(HostProof(""), 0u);
    EXPECT_EQ(HostProof(nullptr), 0u);
    EXPECT_EQ(HostProof(std::string(81, 'x').c_str()), 0u);
    EXPECT_NE(HostProof(std::string(80, 'x').c_str()), 0u);
    SetHostProofText("Another Company");
    EXPECT_NE(HostProof("plug-in"), a);
    SetHostProofText("");  // an empty company text makes an empty key
    EXPECT_EQ(HostProof("plug-in"), HostProof("plug-in"));
}

}  // namespace
