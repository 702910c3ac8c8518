// The plug-in host: entry-point forms and their bridges, loading statuses,
// the fault guard and quarantine, the scan with its information cache, the
// format lookups and the choice of the decoder for a file.
#include <dlfcn.h>

#include <cstring>

#include "platform/system/eventlog.h"
#include "platform/system/registry.h"
#include "plugins/host_info.h"
#include "plugins/plugin_host.h"
#include "plugins/plugin_registry.h"
#include "plugins/tests/plugin_test_env.h"
#include "plugins/plugin_text.h"

using namespace plugtest;

namespace {

struct Source {
    std::u16string name;
    std::vector<std::uint8_t> bytes;
    apl::ImageSourceDesc desc{};
    Source(const std::string& utf8Name, std::vector<std::uint8_t> data) : bytes(std::move(data)) {
        name = plugtext::ToWide(std::string_view(utf8Name));
        desc.flags = utf8Name.find('/') == std::string::npos ? apl::kSourceNotAFile : 0;
        desc.name = utf8Name.empty() ? nullptr : name.c_str();
        desc.data = bytes.data();
        desc.size = static_cast<std::int32_t>(bytes.size());
    }
};

class HostTest : public HostFixture {};

TEST_F(HostTest, EveryEntryPointFormLoadsAndDecodes) {
    struct Case {
        const char* file;
        const char* ext;
        const char* name;
        bool wide;
    };
    const Case cases[] = {
        {"ID_TestWide.apl", "tst", "Test Wide", true},
        {"ID_TestNarrow.apl", "ntst", "Test Narrow", false},
        {"ID_TestUnprefixed.apl", "utst", "Test Unprefixed", true},
    };
    for (const Case& c : cases) Link(c.file);
    EXPECT_EQ(Start(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ID_PlugIn* d = Decoder(c.file);
        ASSERT_NE(d, nullptr);
        // Registered objects are unloaded but keep their description.
        EXPECT_FALSE(d->IsLoaded());
        EXPECT_EQ(d->m_module, nullptr);
        EXPECT_EQ(d->GetPlugInName(), plugtext::ToWide(std::string_view(c.name)));
        ASSERT_EQ(d->GetFormatCount(), 1);
        EXPECT_EQ(plugtext::SplitList(d->GetFormat(0)->m_format.m_extensions),
                  std::vector<std::u16string>{plugtext::ToWide(std::string_view(c.ext))});
        EXPECT_EQ(d->m_flags.load() & (kPlugInDescribed | kPlugInEnabled), kPlugInDescribed | kPlugInEnabled);

        Source src(dir + "/picture." + c.ext, TstBytes(5, 3, 2));
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(d->OpenImage(&src.desc, &h), 0);  // loads on first use
        EXPECT_TRUE(d->IsLoaded());
        EXPECT_EQ(d->IsWidePlugIn(), c.wide);
        apl::ImageInfo info{};
        ASSERT_EQ(d->GetImageInfo(h, &info), 0);
        EXPECT_EQ(info.pageCount, 2);
        apl::PageInfo page{};
        ASSERT_EQ(d->GetPageInfo(h, 1, &page), 0);
        EXPECT_EQ(page.width, 5);
        EXPECT_EQ(page.frameDelay, 100);
        EXPECT_NE(d->GetPageInfo(h, 2, &page), 0);  // one past the last page
        apl::DecodeRequest request{};
        request.page = 1;
        apl::DecodeResult result{};
        ASSERT_EQ(d->PageDecode(h, &request, &result), 0);
        ASSERT_NE(result.dib, nullptr);
        apl::FreeBlock(result.dib);
        EXPECT_EQ(d->CloseImage(h), 0);
    }
}

TEST_F(HostTest, NarrowBridgesConvertRecordsAndTexts) {
    Link("ID_TestNarrow.apl");
    Start();
    ID_PlugIn* d = Decoder("ID_TestNarrow.apl");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Load(), kLoadStatusOk);
    EXPECT_EQ(d->WideEntry(ID_PlugIn::Entry::OpenImage), nullptr);
    EXPECT_NE(d->NarrowEntry(ID_PlugIn::Entry::OpenImage), nullptr);
    EXPECT_EQ(d->GetFormat(0)->m_format.m_color, 0x654321);
    EXPECT_EQ(plugtext::FromFixed(d->GetFormat(0)->m_format.m_description, 40), u"Test format (narrow)");

    // The name reaches the plug-in converted to narrow text.
    Source refused(dir + "/refuse-me.ntst", TstBytes(2, 2, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(d->OpenImage(&refused.desc, &h), -77);

    Source src(dir + "/b\xC3\xA4r.ntst", TstBytes(2, 2, 1));
    ASSERT_EQ(d->OpenImage(&src.desc, &h), 0);
    apl::PageInfo page{};
    page.flags = apl::kPageKinds;
    ASSERT_EQ(d->GetPageInfo(h, 0, &page), 0);
    EXPECT_EQ(plugtext::FromFixed(page.pageText, 32), u"Seite \u00FC");
    EXPECT_EQ(page.extraValue, 0x42u);  // 32-bit form: the upper half stays as zeroed
    ASSERT_EQ(page.metadataKindCount, 2);
    ASSERT_NE(page.metadataKinds, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(page.metadataKinds)[17], 18);
    ID_PlugIn::FreePageInfo(&page);  // the host's own block
    EXPECT_EQ(page.metadataKinds, nullptr);
    // Without the request the kind fields stay untouched.
    apl::PageInfo plain{};
    plain.metadataKindCount = 9;
    ASSERT_EQ(d->GetPageInfo(h, 0, &plain), 0);
    EXPECT_EQ(plain.metadataKindCount, 9);

    char16_t text[8];
    EXPECT_EQ(d->GetErrorText(5, text, 8), 5);
    EXPECT_EQ(std::u16string(text), u"narrow ");  // cut to the caller's capacity
    char16_t full[32];
    d->GetErrorText(5, full, 32);
    EXPECT_EQ(std::u16string(full), u"narrow error \u00E9");
    d->CloseImage(h);
}

TEST_F(HostTest, NarrowInitReceivesTheNarrowHostRecord) {
    Link("ID_TestNarrow.apl");
    Start();
    ID_PlugIn* d = Decoder("ID_TestNarrow.apl");
    ASSERT_NE(d, nullptr);
    auto seen = [&]() {
        using Fn = const apl::HostInfoA* (*)(int);
        auto fn = reinterpret_cast<Fn>(dlsym(d->m_module, "TestSeenHost"));
        return fn ? *fn(0) : apl::HostInfoA{};
    };
    ASSERT_EQ(d->Load(), kLoadStatusOk);
    const apl::HostInfoA first = seen();
    d->Unload();
    ASSERT_EQ(d->Load(), kLoadStatusOk);
    const apl::HostInfoA second = seen();
    EXPECT_STREQ(first.m_company, "QEL Systems");
    EXPECT_STREQ(first.m_product, "Tolvex Test Pro");  // cut to 15 characters
    apl::HostProofFn proof;  // the field sits at offset 76, not 8-byte aligned
    std::memcpy(&proof, reinterpret_cast<const char*>(&first) + 76, sizeof proof);
    EXPECT_EQ(proof, &HostProof);
    EXPECT_EQ(std::memcmp(first.m_zero, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(&first, &second, 4), 0);
    EXPECT_NE(std::memcmp(first.m_filler, second.m_filler, sizeof first.m_filler), 0);
    // The wide record keeps its texts and its call-back at offset 76.
    const apl::HostInfo& host = PlugInManager().hostInfo;
    EXPECT_EQ(plugtext::FromFixed(host.m_company, 16), u"QEL Systems");
    EXPECT_EQ(plugtext::FromFixed(host.m_product, 40), u"Tolvex Test Product Name");
    std::memcpy(&proof, reinterpret_cast<const char*>(&host) + 76, sizeof proof);
    EXPECT_EQ(proof, &HostProof);
}

TEST_F(HostTest, LoadStatusesAndTheirTraces) {
    Link("ID_TestMissing.apl");
    WriteFile(plugins + "/ID_Bogus.apl", {'n', 'o', 't', ' ', 'e', 'l', 'f'});
    sys::ScopedDebugCapture capture;
    EXPECT_EQ(Start(), 0);  // neither is registered
    EXPECT_TRUE(capture.Contains("PIM: Loading ID_Bogus.apl\n"));
    EXPECT_TRUE(capture.Contains("PIM: LoadLibrary failed on ID_Bogus.apl\n : "));

    ID_PlugIn missing;
    missing.m_path = plugins + "/ID_TestMissing.apl";
    EXPECT_EQ(missing.Load(), kLoadStatusMissingEntries);
    EXPECT_EQ(missing.m_module, nullptr);
    EXPECT_EQ(missing.m_flags.load() & kPlugInDescribed, 0);
    Source src(dir + "/a.mtst", TstBytes(2, 2, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(missing.OpenImage(&src.desc, &h), kIdUnavailable);

    ID_PlugIn bogus;
    bogus.m_path = plugins + "/ID_Bogus.apl";
    EXPECT_EQ(bogus.Load(), kLoadStatusNoLibrary);
    EXPECT_EQ(bogus.Load(), kLoadStatusNoLibrary);  // usable again, tries again
}

TEST_F(HostTest, LoadStatusesWhenStartingOrDescribingFails) {
    setenv("TOLVEX_TEST_REACTION", "0", 1);
    struct Case {
        const char* init;
        const char* info;
        std::int32_t status;
        bool described;
    };
    const Case cases[] = {
        {"5", "", kLoadStatusInitFailed, false},
        {"crash", "", kLoadStatusInitFailed, false},
        {"", "9", kLoadStatusNoInfo, true},
        {"", "null", kLoadStatusNoInfo, true},
        {"", "crash", kLoadStatusNoInfo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.init) + "/" + c.info);
        setenv("TOLVEX_TEST_INIT", c.init, 1);
        setenv("TOLVEX_TEST_INFO", c.info, 1);
        ID_PlugIn p;
        p.m_path = PlugInPath("all", "ID_TestFaulty.apl");
        EXPECT_EQ(p.Load(), c.status);
        EXPECT_EQ(p.m_module, nullptr);
        EXPECT_FALSE(p.IsLoaded());
        EXPECT_EQ(p.GetInfo(), nullptr);
        EXPECT_EQ((p.m_flags.load() & kPlugInDescribed) != 0, c.described);
        Source src("a.flt", TstBytes(2, 2, 1));
        apl::ImageHandle h = nullptr;
        EXPECT_EQ(p.OpenImage(&src.desc, &h), kIdUnavailable);
    }

    // A failing start after a good load keeps the flag and the record.
    setenv("TOLVEX_TEST_INIT", "", 1);
    setenv("TOLVEX_TEST_INFO", "", 1);
    ID_PlugIn p;
    p.m_path = PlugInPath("all", "ID_TestFaulty.apl");
    ASSERT_EQ(p.Load(), kLoadStatusOk);
    p.Unload();
    setenv("TOLVEX_TEST_INIT", "5", 1);
    EXPECT_EQ(p.Load(), kLoadStatusInitFailed);
    EXPECT_NE(p.m_flags.load() & kPlugInDescribed, 0);
    EXPECT_NE(p.GetInfo(), nullptr);
    setenv("TOLVEX_TEST_INIT", "", 1);
}

TEST_F(HostTest, ScanRegistersAStartedPlugInWithoutItsRecord) {
    setenv("TOLVEX_TEST_REACTION", "0", 1);
    setenv("TOLVEX_TEST_INFO", "9", 1);
    Link("ID_TestFaulty.apl");
    Link("ID_TestWide.apl");
    EXPECT_EQ(Start(), 2);
    setenv("TOLVEX_TEST_INFO", "", 1);
    ID_PlugIn* d = Decoder("ID_TestFaulty.apl");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetInfo(), nullptr);
    EXPECT_EQ(d->GetFormatCount(), 0);
    // Lookups pass over it; the described plug-in still answers.
    EXPECT_EQ(PlugInManager().FindDecoderForExtension("flt"), nullptr);
    EXPECT_EQ(PlugInManager().FindDecoderForExtension("tst"), Decoder("ID_TestWide.apl"));
}

TEST_F(HostTest, DisabledAndMissingEntryCodes) {
    Link("ID_TestWide.apl");
    Start();
    ID_PlugIn* d = Decoder("ID_TestWide.apl");
    ASSERT_NE(d, nullptr);
    // IsAutoRotated is missing: -1 before any other test, even when disabled.
    d->SetEnabled(false);
    EXPECT_EQ(d->IsAutoRotated(nullptr), kIdMissingRotateEntry);
    EXPECT_EQ(d->GetImageInfo(nullptr, nullptr), kIdUnavailable);
    EXPECT_FALSE(d->IsLoaded());  // a disabled plug-in is not loaded
    d->SetEnabled(true);
    EXPECT_EQ(d->GetColorProfile(nullptr, nullptr), kIdMissingEntry);
    EXPECT_TRUE(d->IsLoaded());
    // A quarantined path is refused before the enabled test.
    const std::string path = dir + "/bad.tst";
    ASSERT_TRUE(PlugInQuarantineList().QuarantinePlugInFile(path, true));
    d->SetEnabled(false);
    Source src(path, TstBytes(2, 2, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(d->OpenImage(&src.desc, &h), kIdQuarantined);
    // A memory source (no folder in its name) is never refused that way.
    Source memory("bad.tst", TstBytes(2, 2, 1));
    EXPECT_EQ(d->OpenImage(&memory.desc, &h), kIdUnavailable);
    EXPECT_TRUE(PlugInQuarantineList().IsQuarantined(dir + "/BAD.TST"));
}

TEST_F(HostTest, FaultsInsideCallsAreCaughtAndReported) {
    Link("ID_TestFaulty.apl");
    Start();
    ID_PlugIn* d = Decoder("ID_TestFaulty.apl");
    ASSERT_NE(d, nullptr);
    setenv("TOLVEX_TEST_REACTION", "1", 1);
    sys::ScopedDebugCapture capture;

    struct Case {
        int selector;
        std::int32_t code;
    };
    // 2: GetImageInfo faults; 3: PageDecode faults; 4: PageDecode throws.
    for (const Case& c : {Case{2, kIdFault}, Case{3, kIdFault}, Case{4, kIdFault}}) {
        SCOPED_TRACE(c.selector);
        Source src("memory.flt", TstBytes(4, 4, 1, c.selector));
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(d->OpenImage(&src.desc, &h), 0);
        apl::ImageInfo info{};
        apl::DecodeRequest request{};
        apl::DecodeResult result{};
        const std::int32_t r = c.selector == 2 ? d->GetImageInfo(h, &info) : d->PageDecode(h, &request, &result);
        EXPECT_EQ(r, c.code);
        EXPECT_TRUE(d->IsEnabled());  // reaction 1 only tells
        d->CloseImage(h);
    }
    EXPECT_TRUE(capture.Contains("the plug-in ID_TestFaulty.apl caused an error"));

    // A fault while opening a file quarantines it (silently) and answers -12.
    const std::string path = dir + "/crash.flt";
    Source file(path, TstBytes(4, 4, 1, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(d->OpenImage(&file.desc, &h), kIdOpenFault);
    EXPECT_TRUE(PlugInQuarantineList().IsQuarantined(path));
    EXPECT_EQ(d->OpenImage(&file.desc, &h), kIdQuarantined);
    EXPECT_TRUE(d->IsEnabled());  // quarantining replaced the reaction

    // A fault in a call on an open image quarantines that image's file.
    const std::string path2 = dir + "/decode-crash.flt";
    Source file2(path2, TstBytes(4, 4, 1, 3));
    ASSERT_EQ(d->OpenImage(&file2.desc, &h), 0);
    EXPECT_EQ(PlugInQuarantineList().OpenImagePath(h), path2);
    apl::DecodeRequest request{};
    apl::DecodeResult result{};
    EXPECT_EQ(d->PageDecode(h, &request, &result), kIdFault);
    EXPECT_TRUE(PlugInQuarantineList().IsQuarantined(path2));
    d->CloseImage(h);

    // A faulting close still forgets the image.
    Source file3(dir + "/close-crash.flt", TstBytes(4, 4, 1, 5));
    ASSERT_EQ(d->OpenImage(&file3.desc, &h), 0);
    EXPECT_EQ(d->CloseImage(h), kIdFault);
    EXPECT_EQ(PlugInQuarantineList().OpenImagePath(h), "");

    const auto stored = PlugInRegKey(std::string(kPlugInSettingsKey) + "\\Quarantine", false)
                            .GetStringListA("quarantinedfiles");
    EXPECT_GE(stored.size(), 3u);
}

TEST_F(HostTest, ReactionFourDisablesAndUnloads) {
    Link("ID_TestFaulty.apl");
    Start();
    ID_PlugIn* d = Decoder("ID_TestFaulty.apl");
    ASSERT_NE(d, nullptr);
    setenv("TOLVEX_TEST_REACTION", "4", 1);
    Source src("memory.flt", TstBytes(4, 4, 1, 2));  // no file: nothing to quarantine
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(d->OpenImage(&src.desc, &h), 0);
    apl::ImageInfo info{};
    EXPECT_EQ(d->GetImageInfo(h, &info), kIdFault);
    EXPECT_FALSE(d->IsEnabled());
    EXPECT_FALSE(d->IsLoaded());
    EXPECT_EQ(d->m_module, nullptr);
    EXPECT_EQ(d->GetImageInfo(h, &info), kIdUnavailable);
}

TEST_F(HostTest, QuarantineSwitchedOffNeverAsks) {
    PlugInRegKey(std::string(kPlugInSettingsKey) + "\\Quarantine", true).SetDWORD("enable", 0);
    Link("ID_TestFaulty.apl");
    Start();
    ID_PlugIn* d = Decoder("ID_TestFaulty.apl");
    setenv("TOLVEX_TEST_REACTION", "0", 1);
    const std::string path = dir + "/crash.flt";
    Source file(path, TstBytes(4, 4, 1, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(d->OpenImage(&file.desc, &h), kIdOpenFault);
    EXPECT_FALSE(PlugInQuarantineList().IsQuarantined(path));
    PlugInRegKey(std::string(kPlugInSettingsKey) + "\\Quarantine", true).SetDWORD("enable", 1);
}

TEST_F(HostTest, NonSilentQuarantineAsksTheUser) {
    Link("ID_TestFaulty.apl");
    Start();
    PlugInManager().DisableSilentQuarantine();
    std::string asked;
    PlugInQuarantineList().SetPrompt([&](const std::string& caption, const std::string& text) {
        asked = caption + "|" + text;
        return false;
    });
    setenv("TOLVEX_TEST_REACTION", "0", 1);
    Source file(dir + "/crash.flt", TstBytes(4, 4, 1, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(Decoder("ID_TestFaulty.apl")->OpenImage(&file.desc, &h), kIdOpenFault);
    EXPECT_EQ(asked, "Unrecoverable Plug-in Error|The file crash.flt is corrupt and causing plug-in errors. "
                     "Should this file be added to the quarantine?");
    EXPECT_FALSE(PlugInQuarantineList().IsQuarantined(dir + "/crash.flt"));
}

TEST_F(HostTest, UnguardedFaultTakesTheProcessDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Link("ID_TestFaulty.apl");
    Start();
    PlugInManager().SetHandleExceptions(false);
    ID_PlugIn* d = Decoder("ID_TestFaulty.apl");
    EXPECT_DEATH(
        {
            Source src("memory.flt", TstBytes(4, 4, 1, 2));
            apl::ImageHandle h = nullptr;
            d->OpenImage(&src.desc, &h);
            apl::ImageInfo info{};
            d->GetImageInfo(h, &info);
        },
        "");
}

GeneralInfoRecord ReadRecord(const std::string& path, std::size_t* size = nullptr) {
    std::vector<std::uint8_t> bytes;
    GeneralInfoRecord r{};
    PlugInRegKey(std::string(kPlugInSettingsKey) + "\\InfoCache\\General", false).Query(path, &bytes);
    if (size) *size = bytes.size();
    if (bytes.size() == sizeof r) std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

TEST_F(HostTest, ScanWritesTheInformationCache) {
    Link("ID_TestWide.apl");
    Link("ID_TestMissing.apl");
    EXPECT_EQ(Start(), 1);
    const std::string wide = plugins + "/ID_TestWide.apl";
    std::size_t size = 0;
    GeneralInfoRecord r = ReadRecord(wide, &size);
    ASSERT_EQ(size, 240u);
    EXPECT_EQ(r.kindMask, -1);
    EXPECT_EQ(r.certificationFlags, kCertInvalid | kCertStatusUncertified);
    EXPECT_STREQ(r.publisher, "Test Plug-ins Ltd");
    EXPECT_EQ(r.fileSize, std::filesystem::file_size(wide));
    // A file lacking this kind's entries still gets its record (status 2).
    ReadRecord(plugins + "/ID_TestMissing.apl", &size);
    EXPECT_EQ(size, 240u);
    std::string version;
    PlugInRegKey key(std::string(kPlugInSettingsKey) + "\\ID_TestWide", false);
    ASSERT_EQ(sys::RegGetString(key.Handle(), "version", &version), sys::ERROR_SUCCESS);
    EXPECT_EQ(version, "1.0.0.0007");
    ID_PlugIn* d = Decoder("ID_TestWide.apl");
    EXPECT_EQ(d->m_certification, "Uncertified");
    EXPECT_EQ(d->m_publisher, "Test Plug-ins Ltd");
}

TEST_F(HostTest, CachedRecordDecidesCertificationUntilTheFileChanges) {
    Link("ID_TestWide.apl");
    const std::string wide = plugins + "/ID_TestWide.apl";
    Start();
    GeneralInfoRecord r = ReadRecord(wide);
    PlugInManager().ShutdownPlugInManager();
    PlugInRegKey general(std::string(kPlugInSettingsKey) + "\\InfoCache\\General", true);

    // A record refusing the file: refused without acceptance, kept with it.
    r.certificationFlags = kCertInvalid | kCertStatusUncertified;
    general.SetBinary(wide, &r, sizeof r);
    EXPECT_EQ(Start(0), 0);
    PlugInManager().ShutdownPlugInManager();
    EXPECT_EQ(Start(1), 1);
    PlugInManager().ShutdownPlugInManager();

    // A valid certified record gives its status.
    r.certificationFlags = kCertValid | kCertStatusCertified;
    general.SetBinary(wide, &r, sizeof r);
    EXPECT_EQ(Start(0), 1);
    EXPECT_EQ(Decoder("ID_TestWide.apl")->m_certification, "Certified");
    PlugInManager().ShutdownPlugInManager();

    // Records of another size, or of another file size, are ignored.
    for (std::size_t len : {239u, 241u}) {
        std::vector<std::uint8_t> odd(len, 0);
        std::memcpy(odd.data(), &r, std::min<std::size_t>(len, sizeof r));
        general.SetBinary(wide, odd.data(), odd.size());
        EXPECT_EQ(Start(0), 0) << len;  // checked anew: fails without acceptance
        PlugInManager().ShutdownPlugInManager();
    }
    r.fileSize += 1;
    r.certificationFlags = kCertValid | kCertStatusCertified;
    general.SetBinary(wide, &r, sizeof r);
    EXPECT_EQ(Start(1), 1);
    EXPECT_EQ(Decoder("ID_TestWide.apl")->m_certification, "Uncertified");
}

TEST_F(HostTest, ScanPrefersTheNewerFileAndNumbersInOrder) {
    std::filesystem::create_directories(dir + "/second");
    std::filesystem::create_symlink(PlugInPath("v1", "ID_TestWide.apl"), plugins + "/ID_TestWide.apl");
    std::filesystem::create_symlink(PlugInPath("v2", "ID_TestWide.apl"), dir + "/second/id_testwide.APL");
    Link("ID_TestRaw.apl");
    Link("ID_TestNarrow.apl");
    PlugInManagerParams params;
    PlugInManager().InitPlugInManager(params, 1, 0);
    PlugInManager().AddPlugInFolder(plugins);
    PlugInManager().AddPlugInFolder(dir + "/second");
    EXPECT_EQ(PlugInManager().ScanPlugInFolders(kKindAll), 3);
    std::vector<std::string> order;
    for (ID_PlugIn* d : PlugInManager().GetDecoders()) {
        order.push_back(d->FileName());
        EXPECT_EQ(d->m_priority, order.size() - 1);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ID_TestNarrow.apl", "ID_TestRaw.apl", "id_testwide.APL"}));
    EXPECT_EQ(Decoder("id_testwide.APL")->GetPlugInName(), u"Test Wide v2");
    // Registering the same name again adds nothing.
    EXPECT_FALSE(PlugInManager().AddPlugInFile(kKindAll, plugins + "/ID_TestWide.apl"));
    EXPECT_FALSE(PlugInManager().AddPlugInFile(kKindAll, "ID_TestRaw.apl"));
    EXPECT_EQ(PlugInManager().GetDecoders().size(), 3u);
    EXPECT_EQ(PlugInManager().LoadPlugInFile("id_testraw.apl"), 0);
    EXPECT_EQ(PlugInManager().LoadPlugInFile("IDE_QELStd.apl"), -1);
    // List texts survive unloading.
    ID_PlugIn* raw = Decoder("ID_TestRaw.apl");
    raw->Unload();
    EXPECT_EQ(raw->GetInfoText(4, 64), u"CR2");
    EXPECT_EQ(raw->GetInfoText(3, 6), u"Test ");
    EXPECT_EQ(raw->GetInfoText(5, 260), plugtext::ToWide(std::string_view(plugins)));
    EXPECT_EQ(raw->GetInfoText(1, 64), u"");
}

TEST_F(HostTest, PlugInOrderComparesPriorityThenNameWithoutCase) {
    ID_PlugIn a, b;
    a.m_path = "/x/a.apl";
    b.m_path = "/y/B.apl";
    EXPECT_TRUE(a.IsBefore(b));
    EXPECT_FALSE(b.IsBefore(a));
    b.m_priority = 1;
    EXPECT_TRUE(b.IsBefore(a));
    ID_PlugIn c;
    c.m_path = "/z/A.APL";
    EXPECT_TRUE(a.IsSame(c));
    EXPECT_FALSE(a.IsSame(b));
}

TEST_F(HostTest, SettingsReadAtStartUp) {
    PlugInRegKey settings(kPlugInSettingsKey, true);
    const std::uint8_t zero = 0, one = 1;
    const std::uint32_t dword = 0;
    // A four-byte value does not fit the one-byte read and counts as absent.
    settings.SetBinary("HandleExceptions", &dword, 4);
    settings.SetBinary("IgnoreFileExtension", &one, 1);
    Start();
    EXPECT_EQ(PlugInManager().handleExceptions, 1);
    EXPECT_TRUE(PlugInManager().IgnoresFileExtension());
    PlugInManager().ShutdownPlugInManager();
    settings.SetBinary("HandleExceptions", &zero, 1);
    Start();
    EXPECT_EQ(PlugInManager().handleExceptions, 0);
    sys::RegDeleteValue(settings.Handle(), "HandleExceptions");
    sys::RegDeleteValue(settings.Handle(), "IgnoreFileExtension");
    EXPECT_EQ(PlugInManager().displayedFolder.back(), '/');
}

TEST_F(HostTest, EnvironmentStatesAndSupersededPlugIns) {
    Link("ID_TestWide.apl");
    Link("ID_TestNarrow.apl");
    Start();
    CPlugInManager& m = PlugInManager();
    PlugInRegKey settings(kPlugInSettingsKey, true);
    sys::RegDeleteValue(settings.Handle(), "LAST-QT-STATE");
    sys::RegDeleteValue(settings.Handle(), "LAST-DX-STATE");
    EXPECT_TRUE(m.HasPlugInEnvironmentChanged("/x/id_media.apl"));
    EXPECT_EQ(settings.GetDWORD("LAST-QT-STATE", 7), 0u);
    EXPECT_FALSE(m.HasPlugInEnvironmentChanged("/x/ID_MEDIA.APL"));
    EXPECT_FALSE(m.HasPlugInEnvironmentChanged("/x/ID_PS.APL"));  // not installed, as recorded by default
    EXPECT_FALSE(m.HasPlugInEnvironmentChanged("/x/other.apl"));

    m.DisableSupersededPlugIns({{"ID_TestNarrow.apl", "ID_Absent.apl"}});
    EXPECT_TRUE(Decoder("ID_TestNarrow.apl")->IsEnabled());
    m.DisableSupersededPlugIns({{"id_testwide.apl", "ID_TESTNARROW.APL"}, {"", ""}});
    EXPECT_FALSE(Decoder("ID_TestWide.apl")->IsEnabled());
    EXPECT_TRUE(Decoder("ID_TestNarrow.apl")->IsEnabled());
}

TEST_F(HostTest, FormatLookups) {
    Link("ID_TestWide.apl");
    Link("ID_TestNarrow.apl");
    Link("ID_TestRaw.apl");
    Start();
    CPlugInManager& m = PlugInManager();
    int index = -1;
    EXPECT_EQ(m.FindDecoder(apl::FourCC("NTST"), &index), Decoder("ID_TestNarrow.apl"));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(m.FindDecoder(apl::FourCC("JPG"), &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(m.GetFormatIdFromPath("/a/b/picture.TST"), apl::FourCC("TST"));
    EXPECT_EQ(m.GetFormatIdFromPath("/a/b.tst/picture"), 1u);
    EXPECT_EQ(m.GetFormatIdFromExtension("jpg"), 1u);
    std::u16string name;
    ASSERT_TRUE(m.GetDecoderFormatName(&name, apl::FourCC("TST"), true));
    EXPECT_EQ(name, u"Test format");
    ASSERT_TRUE(m.GetDecoderFormatName(&name, apl::FourCC("TST"), false));
    EXPECT_EQ(name, u"tst");
    EXPECT_EQ(m.GetDecoderFormatColor(apl::FourCC("TST")), 0x123456);
    EXPECT_EQ(m.GetDecoderFormatColor(apl::FourCC("XYZ")), -1);
    std::string ext;
    Decoder("ID_TestNarrow.apl")->SetEnabled(false);
    ASSERT_TRUE(m.GetDecoderExtension(apl::FourCC("NTST"), &ext));  // enabled or not
    EXPECT_EQ(ext, "ntst");
    EXPECT_FALSE(m.DecoderListsExtension(u"NTST"));  // disabled decoders do not count
    EXPECT_TRUE(m.DecoderListsExtension(u"TST"));
    EXPECT_TRUE(m.IsDecodableFile("/p/x.Cr2"));
    EXPECT_FALSE(m.IsDecodableFile("/p/x"));
    std::string folder;
    ASSERT_FALSE(m.GetRawDecoderFolder(&folder));  // the raw decoder file is not registered
    EXPECT_EQ(m.GetDecoderExtensionSetA(), (std::unordered_set<std::string>{"tst", "cr2"}));
    EXPECT_TRUE(m.GetRawExtensionSet().empty());
    EXPECT_TRUE(IsRawDecoderFile(nullptr) == false && IsDngEncoderFile(nullptr) == false);
}

TEST_F(HostTest, OpenFilters) {
    Link("ID_TestWide.apl");
    Link("ID_TestNarrow.apl");
    Link("ID_TestRaw.apl");
    Start();
    using namespace std::string_literals;
    EXPECT_EQ(PlugInManager().BuildOpenFilter(u"All images", false), u"All images\0*.cr2;*.ntst;*.tst\0"s);
    EXPECT_EQ(PlugInManager().BuildOpenFilter(u"All images", true),
              u"CR2 Test format (*.cr2)\0*.cr2\0NTST Test format (narrow) (*.ntst)\0*.ntst\0"
              u"TST Test format (*.tst)\0*.tst\0"s);
}

TEST_F(HostTest, DecoderChoiceByExtensionAndContent) {
    Link("ID_TestWide.apl");
    Link("ID_TestNarrow.apl");
    Link("ID_TestRaw.apl");
    Start();
    CPlugInManager& m = PlugInManager();
    ID_PlugIn* wide = Decoder("ID_TestWide.apl");
    ID_PlugIn* narrow = Decoder("ID_TestNarrow.apl");
    ID_PlugIn* raw = Decoder("ID_TestRaw.apl");

    // The extension's decoder wins over plug-in order.
    const std::string ntst = dir + "/p.ntst";
    WriteFile(ntst, TstBytes(2, 2, 1));
    Source named(ntst, TstBytes(2, 2, 1));
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(m.FindDecoderForFile(&named.desc, nullptr, &h, true), narrow);
    ASSERT_NE(h, nullptr);
    narrow->CloseImage(h);

    // The caller's candidate is offered first...
    EXPECT_EQ(m.FindDecoderForFile(&named.desc, wide, nullptr, true), wide);
    // ...except for "tif" names, where the decoder of the "CR2" format comes first.
    Source tif(dir + "/photo.tif", TstBytes(2, 2, 1));
    EXPECT_EQ(m.FindDecoderForFile(&tif.desc, wide, nullptr, true), raw);

    // Without a name every enabled decoder is offered in plug-in order.
    Source memory("", TstBytes(2, 2, 1));
    EXPECT_EQ(m.FindDecoderForFile(&memory.desc, nullptr, nullptr, false), narrow);
    narrow->SetEnabled(false);
    EXPECT_EQ(m.FindDecoderForFile(&memory.desc, nullptr, nullptr, false), raw);
    narrow->SetEnabled(true);

    // A named file whose extension nobody lists needs the setting and the
    // standard decoder.
    const std::string unknown = dir + "/p.unknown";
    WriteFile(unknown, TstBytes(2, 2, 1));
    Source odd(unknown, TstBytes(2, 2, 1));
    EXPECT_EQ(m.FindDecoderForFile(&odd.desc, nullptr, nullptr, true), nullptr);
    m.ignoreFileExtension = 1;
    EXPECT_EQ(m.FindDecoderForFile(&odd.desc, nullptr, nullptr, true), nullptr);
    m.ignoreFileExtension = 0;

    // Content nobody recognises.
    Source junk("", {'j', 'u', 'n', 'k', 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m.FindDecoderForFile(&junk.desc, nullptr, nullptr, false), nullptr);
}

}  // namespace

namespace {

TEST_F(HostTest, StartUpScansThePlugInFolderBesideTheProgram) {
    // The folder is found whatever the case of its name; a look-alike is not.
    struct Case {
        const char* folder;
        int registered;
    };
    for (const Case& c : {Case{"PlugIns", 1}, Case{"plugins", 1}, Case{"PlugIns.old", 0}}) {
        SCOPED_TRACE(c.folder);
        const std::string program = dir + "/program-" + c.folder;
        std::filesystem::create_directories(program + "/" + c.folder);
        std::filesystem::create_symlink(PlugInPath("all", "ID_TestWide.apl"),
                                        program + "/" + c.folder + "/ID_TestWide.apl");
        const sys::testing::ScopedEnv programDir{{"TOLVEX_PROGRAM_DIR", program.c_str()}};
        EXPECT_EQ(StartPlugInHost(PlugInHostOptions{}), c.registered);
        EXPECT_EQ(Decoder("ID_TestWide.apl") != nullptr, c.registered == 1);
        StopPlugInHost();
    }
}

TEST_F(HostTest, StartUpRefusesFilteredFilesAndAppliesItsOptions) {
    for (const char* name : {"CX_HTML.APL", "cx_platora31.apl"})
        std::filesystem::create_symlink(PlugInPath("all", "ID_TestWide.apl"), plugins + "/" + name);
    Link("ID_TestNarrow.apl");
    const sys::testing::ScopedEnv programDir{{"TOLVEX_PROGRAM_DIR", dir.c_str()}};
    PlugInHostOptions options;
    options.productName = "Tolvex";
    options.useExceptionFilter = false;
    options.layeredFormatSwitch = 1;
    EXPECT_EQ(StartPlugInHost(options), 1);
    ASSERT_NE(Decoder("ID_TestNarrow.apl"), nullptr);
    EXPECT_EQ(PlugInManager().handleExceptions, 0);
    EXPECT_EQ(PlugInManager().silentQuarantine, 1u);
    EXPECT_EQ(PlugInManager().layeredFormatEnabled, 1u);
    EXPECT_EQ(plugtext::FromFixed(PlugInManager().hostInfo.m_product, 40), u"Tolvex");
    EXPECT_TRUE(PlugInHostFileFilter("cx_other.apl"));
    EXPECT_FALSE(PlugInHostFileFilter("Cx_Html.apl"));
}

TEST_F(HostTest, StartUpWithoutAPlugInFolderLeavesEveryTableEmpty) {
    const sys::testing::ScopedEnv programDir{{"TOLVEX_PROGRAM_DIR", (dir + "/no-such-program-folder").c_str()}};
    EXPECT_EQ(StartPlugInHost(PlugInHostOptions{}), 0);
    EXPECT_TRUE(PlugInManager().GetDecoders().empty());
    EXPECT_EQ(PlugInManager().LoadPlugInFile(apl::kStandardDecoderFile), -1);
}

}  // namespace
