// The plug-in kinds beside the decoders, each through small test plug-ins:
// encoders (their narrow bridges and metadata queries), archives (three
// forms, call-back adapters, listings), commands and panes, cameras (with
// their information cache) and filters.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "plugins/am_plug_in.h"
#include "plugins/cx_plug_in.h"
#include "plugins/dc_plug_in.h"
#include "plugins/id_plug_in.h"
#include "plugins/ie_plug_in.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_text.h"
#include "plugins/tests/plugin_test_env.h"

using namespace plugtest;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The header of a 2 x 2 picture of 24 bits, rows of 8 bytes.
sys::BITMAPINFO SmallPicture() {
    sys::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    return info;
}

class KindsTest : public HostFixture {
protected:
    void LinkKind(const std::string& file) { Link(file, "kinds"); }
    template <class T>
    T* Find(const std::vector<T*>& table, const std::string& file) {
        for (T* p : table)
            if (p->FileName() == file) return p;
        return nullptr;
    }
};

// ---- encoders --------------------------------------------------------------------------------

TEST_F(KindsTest, EncoderFormsAndTheirRecords) {
    for (const char* f : {"IE_TestWide.apl", "IE_TestNarrow.apl", "IE_TestUnprefixed.apl", "IE_TestNoFinish.apl"})
        LinkKind(f);
    Start();
    const auto encoders = PlugInManager().GetEncoders();
    ASSERT_EQ(encoders.size(), 4u);
    std::uint8_t pixels[16] = {};
    sys::BITMAPINFO info = SmallPicture();
    struct Case {
        const char* file;
        const char* form;
        bool wide;
    };
    const Case cases[] = {{"IE_TestWide.apl", "wide", true},
                          {"IE_TestUnprefixed.apl", "unprefixed", true},
                          {"IE_TestNarrow.apl", "narrow", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IE_PlugIn* e = Find(encoders, c.file);
        ASSERT_NE(e, nullptr);
        const std::string out = dir + "/" + c.form + ".txt";
        const std::u16string wideOut = plugtext::ToWide(std::string_view(out));
        const apl::EncodeTarget target{0, apl::FourCC("TENC"), wideOut.c_str()};
        apl::IEP_PageInfoW page{};
        page.bitmapInfo = &info;
        page.bits = pixels;
        page.pixelFormat = 0x28;
        page.text64 = u"caption";
        page.alphaMeaningful = 1;
        page.more[2] = 9;
        ASSERT_EQ(e->ImageEncode(&target, nullptr, nullptr, &page, nullptr), 0);
        EXPECT_EQ(e->IsWidePlugIn(), c.wide);
        const std::string report = ReadText(out);
        EXPECT_NE(report.find(std::string("form=") + c.form), std::string::npos) << report;
        EXPECT_NE(report.find("text64=caption"), std::string::npos) << report;
        EXPECT_NE(report.find("text80=(null)"), std::string::npos) << report;
        char bits[64];
        std::snprintf(bits, sizeof bits, "bits=%p", static_cast<const void*>(pixels));
        EXPECT_NE(report.find(bits), std::string::npos) << report;  // the same pixels, not a copy
        // A narrow encoder gets zeros where the wide page has fields of its own.
        EXPECT_NE(report.find(c.wide ? "zeroTail=0" : "zeroTail=1"), std::string::npos) << report;
    }
    int index = -1;
    IE_PlugIn* narrow = Find(encoders, "IE_TestNarrow.apl");
    ASSERT_NE(narrow, nullptr);
    EXPECT_TRUE(narrow->CanEncodePages(0));
    EXPECT_FALSE(Find(encoders, "IE_TestNoFinish.apl")->CanEncodePages(0));
    EXPECT_FALSE(Find(encoders, "IE_TestWide.apl")->CanEncodePages(0));
    // No metadata entry: no kind is supported.
    EXPECT_FALSE(narrow->IsMetadataKindSupported(apl::FourCC("TENC"), sys::GUID{}));
    // The encoders' own extension is found even though no decoder lists it.
    IE_PlugIn* byExtension = PlugInManager().FindEncoderForExtension("TENC", &index);
    ASSERT_NE(byExtension, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(byExtension->GetFormat(0)->m_formatId, apl::FourCC("TENC"));
    // Column 4 of the list: the short names.
    EXPECT_EQ(narrow->GetInfoText(4, 64), u"TENC");
    EXPECT_EQ(narrow->GetPlugInName(), u"Test Narrow Encoder");
}

TEST_F(KindsTest, AFaultingEncoderIsCaught) {
    LinkKind("IE_TestWide.apl");
    Start();
    IE_PlugIn* e = PlugInManager().GetEncoders().front();
    setenv("TOLVEX_TEST_ENCODE_FAULT", "1", 1);
    const apl::EncodeTarget target{0, apl::FourCC("TENC"), u"/nonexistent"};
    apl::IEP_PageInfoW page{};
    EXPECT_EQ(e->ImageEncode(&target, nullptr, nullptr, &page, nullptr), kIeFault);
    unsetenv("TOLVEX_TEST_ENCODE_FAULT");
    EXPECT_TRUE(e->IsEnabled());  // the reaction without an error handler only tells
    e->SetEnabled(false);
    EXPECT_EQ(e->ImageEncode(&target, nullptr, nullptr, &page, nullptr), kIeUnavailable);
    e->SetEnabled(true);
    EXPECT_EQ(e->ImageEncodeFinish(nullptr, nullptr), kIeMissingEntry);
}

int g_waits = 0;
void Wait(int ms) {
    EXPECT_EQ(ms, 100);
    ++g_waits;
}

TEST_F(KindsTest, MetadataSupportWaitsForALockedFile) {
    const std::string encoder = std::string(STANDARD_PLUGIN_DIR) + "/IE_QELStd.apl";
    const std::string decoder = std::string(STANDARD_PLUGIN_DIR) + "/IDE_QELStd.apl";
    if (!std::filesystem::exists(encoder)) GTEST_SKIP() << "the standard encoder is not built";
    std::filesystem::create_symlink(encoder, plugins + "/IE_QELStd.apl");
    std::filesystem::create_symlink(decoder, plugins + "/IDE_QELStd.apl");
    Start();
    const std::string path = dir + "/held.jpg";
    WriteFile(path, {0xFF, 0xD8, 0xFF, 0xD9});
    std::int32_t exif = -1, iptc = -1, xmp = -1, special = -1;
    EXPECT_EQ(QueryStandardMetadataSupport(path, true, &exif, &iptc, &xmp, &special, true), 1);
    EXPECT_EQ(exif + iptc + xmp, 3);
    EXPECT_EQ(special, 0);
    EXPECT_FALSE(LacksNativeMetadataSupport(dir + "/x.png", nullptr));
    EXPECT_TRUE(LacksNativeMetadataSupport(dir + "/x.bmp", nullptr));
    // Another program holds the file locked: three tries, two waits of 100 ms, then 0.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        char c = 1;
        (void)!write(pipeFds[1], &c, 1);
        sleep(30);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
    g_waits = 0;
    SetWritableProbeWaitForTesting(Wait);
    EXPECT_EQ(QueryStandardMetadataSupport(path, true, &exif, &iptc, &xmp, &special, true), 0);
    EXPECT_EQ(g_waits, 2);
    // Without the writability test the lock does not matter.
    EXPECT_EQ(QueryStandardMetadataSupport(path, true, &exif, &iptc, &xmp, &special, false), 1);
    SetWritableProbeWaitForTesting(nullptr);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Missing arguments.
    EXPECT_EQ(QueryNativeMetadataSupport("", nullptr, 0, nullptr, true, false, &special), 0);
    EXPECT_EQ(QueryStandardMetadataSupport(dir + "/noextension", true, &exif, &iptc, &xmp, &special, false), 0);
}

// ---- archives -----------------------------------------------------------------------------------

struct QuestionLog {
    std::u16string asked;
    std::u16string answer;
    int calls = 0;
};

std::int32_t Answer(void* context, std::int32_t kind, const char16_t* input, std::int32_t capacity, char16_t* out) {
    auto* log = static_cast<QuestionLog*>(context);
    ++log->calls;
    EXPECT_EQ(kind, apl::kQuestionPassword);
    log->asked = input ? input : u"";
    plugtext::CopyFixed(out, static_cast<std::size_t>(capacity), log->answer);
    return 0;
}

TEST_F(KindsTest, ArchiveFormsAdaptRequestsAndCallBacks) {
    for (const char* f : {"AM_TestNarrow.apl", "AM_TestW.apl", "AM_TestWW.apl"}) LinkKind(f);
    Start();
    const auto archivers = PlugInManager().GetArchivers();
    ASSERT_EQ(archivers.size(), 3u);
    struct Case {
        const char* file;
        bool wideListing;
    };
    for (const Case& c : {Case{"AM_TestNarrow.apl", false}, Case{"AM_TestW.apl", false}, Case{"AM_TestWW.apl", true}}) {
        SCOPED_TRACE(c.file);
        AM_PlugIn* a = Find(archivers, c.file);
        ASSERT_NE(a, nullptr);
        const std::u16string path = plugtext::ToWide(std::string_view(dir + "/locked.tarc"));
        QuestionLog log;
        log.answer = u"sesame";
        const apl::AMP_OpenRequest request{0, path.c_str(), Answer, &log};
        apl::ArchiveHandle h = nullptr;
        ASSERT_EQ(a->OpenArchive(&request, &h), 0);
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(log.asked, u"pw");  // the narrow question reached the wide call-back
        ArchiveInfo listing;
        listing.Clear();
        ASSERT_EQ(a->GetArchiveInfo(h, &listing), 0);
        EXPECT_EQ(listing.isNarrow, c.wideListing ? 0 : 1);
        ASSERT_EQ(listing.GetCount(), 2);
        EXPECT_EQ(listing.GetItem(2), nullptr);
        apl::AMP_FileInfoW* first = listing.GetItem(0);
        ASSERT_NE(first, nullptr);
        // The plug-in saw the answer and the path (its type text: "answer|path", cut to 39).
        const std::u16string seen = plugtext::FromFixed(first->typeText, 40);
        EXPECT_EQ(seen, (u"sesame|" + path).substr(0, 39));
        EXPECT_EQ(plugtext::FromFixed(listing.GetItem(1)->path, 260), u"sub/two.txt");
        // Extracting a member: the plug-in's changes to the record come back.
        apl::AMP_FileInfoW member;
        AM_PlugIn::CopyFileInfo(*listing.GetItem(1), &member);
        const std::u16string folder = plugtext::ToWide(std::string_view(dir));
        const apl::AMP_ExtractTarget target{0, folder.c_str(), {}};
        ASSERT_EQ(a->FileDecode(h, &member, &target), 0);
        EXPECT_EQ(member.flags & 0x100, 0x100u);
        EXPECT_EQ(member.values[4], 77);
        EXPECT_EQ(ReadText(dir + "/two.txt"), "two.txt");
        // Adding files: one record per source.
        const char16_t* sources[] = {u"/a", u"/b", nullptr};
        const char16_t* names[] = {u"first", u"second", nullptr};
        const apl::AMP_AddRequest add{0, sources, names, nullptr, nullptr};
        ArchiveAddResult added;
        ASSERT_EQ(a->AddFiles(h, nullptr, &add, &added), 0);
        ASSERT_NE(added.items, nullptr);
        EXPECT_EQ(added.hostMade, c.wideListing ? 0 : 1);
        EXPECT_EQ(plugtext::FromFixed(added.items[1].name, 40), u"second");
        if (added.hostMade) delete[] added.items;
        listing.Release();
        EXPECT_EQ(a->CloseArchive(h, nullptr), 0);
        // A wrong answer, cut to the plug-in's capacity of 8, opens nothing.
        log.answer = u"sesame-and-more";
        EXPECT_EQ(a->OpenArchive(&request, &h), apl::kAmErrPassword);
    }
}

TEST_F(KindsTest, StepwiseExtractionIsRefusedForOnePlugInName) {
    LinkKind("AM_TestSef.apl");
    Start();
    AM_PlugIn* a = PlugInManager().GetArchivers().front();
    const std::u16string path = plugtext::ToWide(std::string_view(dir + "/x.tarc"));
    const apl::AMP_OpenRequest request{0, path.c_str(), nullptr, nullptr};
    apl::ArchiveHandle h = nullptr;
    ASSERT_EQ(a->OpenArchive(&request, &h), 0);
    ArchiveInfo listing;
    listing.Clear();
    ASSERT_EQ(a->GetArchiveInfo(h, &listing), 0);
    const std::u16string folder = plugtext::ToWide(std::string_view(dir));
    const apl::AMP_ExtractTarget target{0, folder.c_str(), {}};
    apl::AMP_FileInfoW member;
    AM_PlugIn::CopyFileInfo(*listing.GetItem(0), &member);
    EXPECT_EQ(a->FileDecodeStart(h, nullptr, &member, &target), kAmRefused);
    EXPECT_EQ(a->FileDecode(h, &member, &target), 0);
    EXPECT_EQ(a->RenameFiles(h, nullptr), kAmMissingEntry);
    // Found by the extension of a file, without opening it.
    const apl::AMP_OpenRequest byName{0, path.c_str(), nullptr, nullptr};
    EXPECT_EQ(PlugInManager().FindArchiverForFile(&byName), a);
    EXPECT_TRUE(PlugInManager().IsArchiveFile(dir + "/y.TARC"));
}

// ---- commands and panes ----------------------------------------------------------------------------

TEST_F(KindsTest, CommandsRunInTheFormOfThePlugIn) {
    LinkKind("CX_TestNarrowInvoke.apl");
    LinkKind("CX_TestUnprefixed.apl");
    Start();
    const auto commands = PlugInManager().GetCommandPlugIns();
    ASSERT_EQ(commands.size(), 2u);
    CX_PlugIn* unprefixed = Find(commands, "CX_TestUnprefixed.apl");
    CX_PlugIn* narrow = Find(commands, "CX_TestNarrowInvoke.apl");
    EXPECT_TRUE(unprefixed->HasWideInterface());
    EXPECT_FALSE(narrow->HasWideInterface());  // wide Init and information, narrow InvokeCommand
    ASSERT_EQ(narrow->GetCommandCount(), 2);
    EXPECT_EQ(plugtext::FromFixed(narrow->GetCommand(1)->m_name, 40).size(), 39u);  // a 45-character name, cut
    EXPECT_EQ(narrow->m_priority, 0x8000);
    const std::string log = dir + "/command.log";
    setenv("TOLVEX_TEST_COMMAND_LOG", log.c_str(), 1);
    for (CX_PlugIn* p : {narrow, unprefixed}) {
        SCOPED_TRACE(p->FileName());
        std::uint32_t answer = 0;
        EXPECT_EQ(RunPlugInCommand(p, 0, {"/pictures/a.jpg", "/pictures/b.jpg"}, &answer), 0);
        EXPECT_EQ(answer, 3u);  // the low two bits of the plug-in's 7
        EXPECT_EQ(ReadText(log), "/pictures/a.jpg\n/pictures/b.jpg\n");
        EXPECT_EQ(p->m_useCount, 0);
        EXPECT_FALSE(p->IsLoaded());  // let go once the command is done
    }
    // A disabled plug-in is not even loaded (a fault inside a command:
    // FaultsInsideCommandsAndFiltersAreCaught).
    std::uint32_t answer = 0;
    narrow->SetEnabled(false);
    EXPECT_EQ(RunPlugInCommand(narrow, 0, {}, &answer), kCxUnavailable);
    EXPECT_FALSE(narrow->IsLoaded());
    unsetenv("TOLVEX_TEST_COMMAND_LOG");
    EXPECT_EQ(PlugInManager().FindCommandPlugIn("cx_testunprefixed.APL"), unprefixed);
    EXPECT_EQ(PlugInManager().FindCommandPlugIn("CX_TestNarrowInvoke.apl"), nullptr);  // disabled
    // Columns of the list: file, signer and name only.
    EXPECT_EQ(unprefixed->GetInfoText(3, 64), u"Test Unprefixed Commands");
    EXPECT_EQ(unprefixed->GetInfoText(4, 64), u"");
}

TEST_F(KindsTest, PanesStartInTheirHostWindow) {
    LinkKind("PX_Test.apl");
    Start();
    PX_PlugIn* p = PlugInManager().GetPanePlugIns().front();
    ASSERT_EQ(p->GetPaneCount(), 1);
    const apl::PXP_PaneInfo* pane = p->GetPane(0);
    EXPECT_EQ(pane->m_paneId, 5);
    EXPECT_EQ(plugtext::FromFixed(pane->m_title, 40), u"Test pane");
    EXPECT_EQ(plugtext::FromFixed(pane->m_description, 80), u"A pane of the tests");
    EXPECT_EQ(pane->m_value248, 128);
    EXPECT_FALSE(p->HasWideInterface());
    int parent = 0;
    apl::PXP_StartPaneInfo info{};
    info.paneId = 5;
    info.parent = &parent;
    ASSERT_EQ(StartPlugInPane(p, &info), 0);
    EXPECT_EQ(info.pane, &parent);
    EXPECT_EQ(p->m_useCount, 1);
    EXPECT_TRUE(p->HasPreTranslateMessage());
    EXPECT_EQ(p->PreTranslateMessage(info.pane, nullptr), 1);
    ReleasePlugInUse(p);
    EXPECT_FALSE(p->IsLoaded());
    // A pane that fails to start lets the library go again.
    info.paneId = 99;
    EXPECT_EQ(StartPlugInPane(p, &info), -3);
    EXPECT_EQ(p->m_useCount, 0);
    EXPECT_FALSE(p->IsLoaded());
}

// ---- cameras and filters -----------------------------------------------------------------------------

TEST_F(KindsTest, CamerasAreListedCachedAndConfigured) {
    LinkKind("DC_Test.apl");
    Start();
    DC_PlugIn* c = PlugInManager().GetCameraPlugIns().front();
    ASSERT_EQ(c->GetCameraCount(), 2);
    int index = -1;
    EXPECT_EQ(PlugInManager().FindCameraPlugIn("BETA 2", &index), c);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(c->GetCamera(1)->m_value48, 48);
    const std::string log = dir + "/camera.log";
    setenv("TOLVEX_TEST_CAMERA_LOG", log.c_str(), 1);
    EXPECT_EQ(c->ShowPlugInDialog(nullptr), 0);
    EXPECT_EQ(ReadText(log), "-1");
    unsetenv("TOLVEX_TEST_CAMERA_LOG");

    // The information cache: read back into a fresh object, nothing loaded.
    PlugInRegKey cache(CPlugInManager::KindCacheKey(kKindCameras), true);
    c->m_priority = 7;
    ASSERT_EQ(c->SaveInfoToCache(cache.Handle()), 1);
    DC_PlugIn fresh;
    fresh.m_path = c->m_path;
    fresh.m_fileSize = c->m_fileSize;
    fresh.m_fileTime = c->m_fileTime;
    ASSERT_EQ(fresh.LoadInfoFromCache(cache.Handle()), 1);
    EXPECT_EQ(fresh.m_priority, 7);
    ASSERT_EQ(fresh.GetCameraCount(), 2);
    EXPECT_STREQ(fresh.GetCamera(1)->m_name, "Beta 2");
    EXPECT_EQ(fresh.GetPlugInName(), u"Test Cameras");
    EXPECT_FALSE(fresh.IsLoaded());
    // A stale entry gives only the priority.
    DC_PlugIn stale;
    stale.m_path = c->m_path;
    stale.m_fileSize = c->m_fileSize + 1;
    EXPECT_EQ(stale.LoadInfoFromCache(cache.Handle()), 0);
    EXPECT_EQ(stale.m_priority, 7);
    EXPECT_EQ(stale.GetCameraInfo(), nullptr);
    // An entry without the described flag holds the header alone.
    fresh.m_flags.store(kPlugInEnabled);
    ASSERT_EQ(fresh.SaveInfoToCache(cache.Handle()), 1);
    DC_PlugIn bare;
    bare.m_path = c->m_path;
    bare.m_fileSize = c->m_fileSize;
    bare.m_fileTime = c->m_fileTime;
    EXPECT_EQ(bare.LoadInfoFromCache(cache.Handle()), 1);
    EXPECT_EQ(bare.GetCameraInfo(), nullptr);
    EXPECT_EQ(bare.m_flags.load(), kPlugInEnabled);

    // A camera plug-in that offers only the wide Init cannot be started.
    DC_PlugIn wideOnly;
    wideOnly.m_path = PlugInPath("kinds", "DC_TestWideInit.apl");
    EXPECT_EQ(wideOnly.Load(), kLoadStatusInitFailed);
}

TEST_F(KindsTest, FiltersRunAndHandBackTheirValues) {
    LinkKind("IF_Test.apl");
    Start();
    IF_PlugIn* f = PlugInManager().GetFilterPlugIns().front();
    ASSERT_EQ(f->GetFilterCount(), 3);
    EXPECT_EQ(f->GetFilterTitle(2), u"Tint");
    EXPECT_EQ(f->GetFilterTitle(42), u"");
    const apl::IFP_FilterParams* params = reinterpret_cast<const apl::IFP_FilterParams*>(1);
    EXPECT_EQ(f->GetFilterParams(42, &params), kIfNoSuchFilter);
    EXPECT_EQ(params, reinterpret_cast<const apl::IFP_FilterParams*>(1));  // left as it was
    ASSERT_EQ(f->GetFilterParams(2, &params), 0);
    ASSERT_EQ(params->sliderCount, 1);
    EXPECT_EQ(plugtext::FromFixed(params->sliders[0].label, 256).size(), 255u);  // a 300-character label, cut
    EXPECT_EQ(params->layoutType, 2);

    std::uint8_t pixels[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};  // rows of 8 bytes
    sys::BITMAPINFO info = SmallPicture();
    apl::IFP_ImageDesc image{&info, pixels, 8, 0};
    ASSERT_EQ(f->RunFilter(&image, nullptr, 1, nullptr), 0);
    EXPECT_EQ(pixels[0], 245);
    // The menu filter hands back its values; the host frees them through the plug-in.
    apl::IFP_ParamList* values = nullptr;
    ASSERT_EQ(f->RunMenuFilter(nullptr, &image, nullptr, 2, &values), 0);
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count, 2);
    EXPECT_EQ(std::u16string(values->values[1].text, static_cast<std::size_t>(values->values[1].length)), u"red");
    EXPECT_EQ(f->FreeAllocatedParams(values), 0);
    // Icons come from the loaded plug-in file.
    EXPECT_EQ(f->GetFilterIcon(2).size(), 70u);
    EXPECT_TRUE(f->GetFilterIcon(1).empty());

    // Loadable: RunFilter alone; not: the menu entries without FreeAllocatedParams.
    IF_PlugIn runOnly, menuNoFree;
    runOnly.m_path = PlugInPath("kinds", "IF_TestRunOnly.apl");
    menuNoFree.m_path = PlugInPath("kinds", "IF_TestMenuNoFree.apl");
    EXPECT_EQ(runOnly.Load(), kLoadStatusOk);
    EXPECT_EQ(menuNoFree.Load(), kLoadStatusMissingEntries);
}

// ---- descriptions other threads read ----------------------------------------------------------

// The record a kind publishes, whichever getter its kind has.
const void* RecordOf(PlugIn* p) {
    if (auto* pane = dynamic_cast<PX_PlugIn*>(p)) return pane->GetPaneInfo();
    if (auto* camera = dynamic_cast<DC_PlugIn*>(p)) return camera->GetCameraInfo();
    if (auto* filter = dynamic_cast<IF_PlugIn*>(p)) return filter->GetFilterInfo();
    return p->GetInfo();
}

TEST_F(KindsTest, LoadsThatReadTheSameDescriptionKeepTheRecordReadersHold) {
    // Narrow and wide forms of every kind: the host's copies of alike
    // descriptions must compare alike, texts and lists included.
    const std::pair<PlugInKind, const char*> cases[] = {
        {kKindDecoders, "ID_TestWide.apl"},      {kKindDecoders, "ID_TestNarrow.apl"},
        {kKindEncoders, "IE_TestWide.apl"},      {kKindEncoders, "IE_TestNarrow.apl"},
        {kKindArchives, "AM_TestW.apl"},         {kKindArchives, "AM_TestNarrow.apl"},
        {kKindCommands, "CX_TestUnprefixed.apl"}, {kKindCommands, "CX_TestNarrowInvoke.apl"},
        {kKindPanes, "PX_Test.apl"},             {kKindCameras, "DC_Test.apl"},
        {kKindFilters, "IF_Test.apl"}};
    for (const auto& [kind, file] : cases) Link(file, kind == kKindDecoders ? "all" : "kinds");
    Start();
    for (const auto& [kind, file] : cases) {
        SCOPED_TRACE(file);
        PlugIn* p = Find(PlugInManager().GetPlugIns(kind), file);
        ASSERT_NE(p, nullptr);
        const void* held = RecordOf(p);
        ASSERT_NE(held, nullptr);
        // Loaded again after an unload (the plug-in is started and described
        // anew), and reloaded the way the settings sheet does.
        p->Unload();
        ASSERT_EQ(p->Load(), kLoadStatusOk);
        EXPECT_EQ(RecordOf(p), held);
        ASSERT_TRUE(p->ReloadInfo());
        EXPECT_EQ(RecordOf(p), held);
    }
}

TEST_F(KindsTest, EncoderLookupsFromManyThreadsWhileTheEncoderLoads) {
    LinkKind("IE_TestWide.apl");
    Start();
    IE_PlugIn* encoder = PlugInManager().GetEncoders().front();
    constexpr int kReaders = 6;
    std::atomic<bool> stop{false};
    std::atomic<int> reloads{0};  // odd while a reload is under way
    std::atomic<int> missedWhileLoading{0}, wrongFormat{0}, lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const int before = reloads.load();
                int index = -1;
                IE_PlugIn* found = PlugInManager().FindEncoder(apl::FourCC("TENC"), &index);
                const apl::IEP_FormatInfoS* f = found ? found->GetFormat(index) : nullptr;
                // A miss counts only when no reload (which drops the record
                // on purpose) overlapped the lookup.
                if (!found && before % 2 == 0 && reloads.load() == before) ++missedWhileLoading;
                if (f && f->m_formatId != apl::FourCC("TENC")) ++wrongFormat;
                ++lookups;
            }
        });
    // Loads after an unload keep the description visible; reloads drop it
    // for a moment, but never free what a reader holds.
    for (int round = 0; round < 1000; ++round) {
        encoder->Unload();
        encoder->Load();
        if (round % 4 == 3) {
            ++reloads;
            encoder->ReloadInfo();
            ++reloads;
        }
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_GT(lookups.load(), 0);
    EXPECT_EQ(missedWhileLoading.load(), 0);
    EXPECT_EQ(wrongFormat.load(), 0);
}

// The plug-ins fault on purpose here (label `fault`: the sanitizer build
// stops at the very fault), so the other cases of these kinds stay in tests
// that build runs.
TEST_F(KindsTest, FaultsInsideCommandsAndFiltersAreCaught) {
    LinkKind("CX_TestNarrowInvoke.apl");
    LinkKind("IF_Test.apl");
    Start();
    CX_PlugIn* command = Find(PlugInManager().GetCommandPlugIns(), "CX_TestNarrowInvoke.apl");
    ASSERT_NE(command, nullptr);
    std::uint32_t answer = 0;
    EXPECT_EQ(RunPlugInCommand(command, 9, {}, &answer), kCxUnavailable);
    EXPECT_EQ(command->m_useCount, 0);

    IF_PlugIn* f = PlugInManager().GetFilterPlugIns().front();
    std::uint8_t pixels[16] = {};
    sys::BITMAPINFO info = SmallPicture();
    apl::IFP_ImageDesc image{&info, pixels, 8, 0};
    EXPECT_EQ(f->RunFilter(&image, nullptr, 3, nullptr), kIfUnavailable);
}

}  // namespace
