// Start-up and shut-down of the application object in a temporary home:
// every step logged in order, the early stops and the shut-down steps they
// leave, and the leftovers of a run that did not end cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "catalog/datamanager/data_manager.h"
#include "core/registry/registry_key.h"
#include "platform/system/eventlog.h"
#include "platform/system/testing/temp_dir.h"
#include "products/tolvex/app/tolvex_app.h"

namespace {

namespace fs = std::filesystem;

class FakeHost : public ICommandLineHost {
public:
    int quits = 0;
    std::vector<std::string> warnings;
    ICommandLineViewer* OpenViewerFrame(bool) override { return nullptr; }
    void FitModeToolBarsOnFirstRun() override {}
    void HideSplash(ICommandLineViewer*) override {}
    void CloseAllModeFramesAndQuit() override { ++quits; }
    int PrintFromCommandLine(const std::vector<std::string>&, int) override { return 0; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
};

class AppStartTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"appstart"};
    fs::path temp = home / "tmp";
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_HKLM_WRITABLE", "1"},
                                {"TOLVEX_LOCALAPPDATA_DIR", (home / "local").c_str()},
                                {"TOLVEX_ROAMINGAPPDATA_DIR", (home / "data").c_str()},
                                {"XDG_DATA_HOME", (home / "data").c_str()},
                                {"TOLVEX_AUTOSTART_DIR", (home / "autostart").c_str()},
                                {"TOLVEX_TEMP_DIR", (home / "tmp").c_str()},
                                {"TMPDIR", (home / "tmp").c_str()}};
    FakeHost host;
    StartupEnvironment start;

    void SetUp() override {
        fs::create_directories(temp);
        fs::create_directories(home / "bin");
        fs::create_directories(home / "res/strings");
        std::ofstream(home / "res/strings/1033.tsv") << "# id\ttext\n57344\tTolvex Photo Editor\n";
        start.startFolder = home.path();
        start.programFile = home / "bin/tolvex";
        start.resourceFolder = home / "res";
        start.host = &host;
    }

    static void SetLanguage(const fs::path& program, const std::string& value) {
        CRegistryKey key(sys::HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL Systems\\ResourceLangID");
        key.SetString(program.string().c_str(), value);
    }
    static sys::DWORD CrashDetected() {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kAppRegistryRoot);
        return key.GetDWORD("CrashDetected", 0xDEADBEEF);
    }
    // The numbers of the logged steps of a phase, in log order.
    static std::vector<int> Steps(const sys::ScopedDebugCapture& log, const std::string& phase) {
        std::vector<int> out;
        const std::regex line(phase + " step ([0-9]+), .*: (done|skipped|not applicable on Linux|stopped).*");
        for (const std::string& l : log.Lines()) {
            std::smatch m;
            if (std::regex_match(l, m, line)) out.push_back(std::stoi(m[1]));
        }
        return out;
    }
};

TEST_F(AppStartTest, AFullStartLogsEveryStepInOrderAndOpensTheCatalog) {
    sys::ScopedDebugCapture log;
    CTolvexApp app;
    ASSERT_EQ(app.InitInstance(start), 1);  // no View frame yet: runs in the tray
    std::vector<int> expected;
    for (int i = 1; i <= 68; ++i) expected.push_back(i);
    EXPECT_EQ(Steps(log, "Start-up"), expected);
    EXPECT_EQ(log.Lines().back().empty() ? log.Lines()[log.Lines().size() - 2] : log.Lines().back(),
              "Startup complete.");
    EXPECT_TRUE(log.Contains("Start-up step 59, command line: skipped"));
    ASSERT_NE(app.GetDataManager(), nullptr);
    EXPECT_TRUE(app.GetDataManager()->IsConnected());
    EXPECT_TRUE(fs::exists(home / "local/QEL Systems/Catalogs/110Rir/Default/Config.dbf"));
    EXPECT_EQ(CrashDetected(), 1u);
    const fs::path tempFolder = app.GetProcessTempFolder();
    EXPECT_TRUE(fs::is_directory(tempFolder));
    EXPECT_EQ(tempFolder.parent_path(), temp / "TolvexPhotoEditor11");

    log.Clear();
    app.ExitInstance();
    std::vector<int> down;
    for (int i = 1; i <= 28; ++i)
        if (i != 23) down.push_back(i);  // no restart asked for
    EXPECT_EQ(Steps(log, "Shut-down"), down);
    EXPECT_EQ(CrashDetected(), 0u);  // a clean end
    EXPECT_FALSE(fs::exists(tempFolder));
}

TEST_F(AppStartTest, EarlyStopsRunOnlyTheShutDownStepsThatApply) {
    struct Case {
        const char* language;  // nullptr: not stored
        int lastStep;
        bool warned;
    };
    const Case cases[] = {{"abc", 12, false}, {"", 12, false}, {"70000", 12, false}, {"1031", 13, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(start.programFile, c.language);
        host.warnings.clear();
        sys::ScopedDebugCapture log;
        CTolvexApp app;
        EXPECT_EQ(app.InitInstance(start), 0);
        const std::vector<int> steps = Steps(log, "Start-up");
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), c.lastStep);
        EXPECT_TRUE(log.Contains("step " + std::to_string(c.lastStep) + ", ") && log.Contains(": stopped"));
        EXPECT_EQ(!host.warnings.empty(), c.warned);
        EXPECT_FALSE(app.IsInstanceInitialised());
        log.Clear();
        app.ExitInstance();
        const std::vector<int> down = Steps(log, "Shut-down");
        EXPECT_EQ(std::count_if(down.begin(), down.end(), [](int s) { return s >= 4 && s <= 19; }), 0);
        EXPECT_EQ(down.front(), 1);
        EXPECT_EQ(CrashDetected(), 0xDEADBEEFu);  // never reached
    }
}

TEST_F(AppStartTest, OnlyOurOwnLeftoverTablesGoAfterARunThatDidNotEndCleanly) {
    const fs::path stranger = temp / "invoices.dbf";
    const fs::path strangerIndex = temp / "invoices.cdx";
    const fs::path ours[] = {temp / "xb4tmpAb12Cd.dbf", temp / "xb4tmpAb12Cd.fpt", temp / "xb4tmpAb12Cd.cdx"};
    auto place = [&] {
        for (const fs::path& p : {stranger, strangerIndex, ours[0], ours[1], ours[2]}) std::ofstream(p) << "x";
    };
    start.args = {"/kill"};  // ends after start-up, before the catalog

    // First start: nothing is known; the run is marked and nothing deleted.
    place();
    {
        CTolvexApp app;
        EXPECT_EQ(app.InitInstance(start), 0);
        EXPECT_EQ(host.quits, 1);
        EXPECT_EQ(CrashDetected(), 1u);
        for (const fs::path& p : ours) EXPECT_TRUE(fs::exists(p));
        // No ExitInstance: the run "crashes".
    }
    // Next start after the crash: our tables go, the stranger's stay.
    {
        sys::ScopedDebugCapture log;
        CTolvexApp app;
        app.InitInstance(start);
        for (const fs::path& p : ours) EXPECT_FALSE(fs::exists(p)) << p;
        EXPECT_TRUE(fs::exists(stranger));
        EXPECT_TRUE(fs::exists(strangerIndex));
        EXPECT_TRUE(log.Contains("3 temporary table file(s) deleted"));
        app.ExitInstance();
        EXPECT_EQ(CrashDetected(), 0u);
    }
    // After a clean end, nothing is deleted at all.
    place();
    {
        CTolvexApp app;
        app.InitInstance(start);
        for (const fs::path& p : ours) EXPECT_TRUE(fs::exists(p));
        app.ExitInstance();
    }
}

}  // namespace
