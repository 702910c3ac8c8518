// The command line at start-up: switches per argument, paths against the
// starting folder, folders opening nothing, and what the viewer is given.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/system/testing/temp_dir.h"
#include "products/tolvex/commandline/command_line.h"
#include "products/tolvex/options/options.h"
#include "products/tolvex/options/viewer_options.h"

namespace {

constexpr const char* kRoot = "Software\\QEL Systems\\Tolvex Photo Editor\\110";

class FakeViewer : public ICommandLineViewer {
public:
    COptions options{kRoot};
    bool emptyList = false;
    bool front = false;
    int accept = 1;
    std::vector<std::string> opened;
    int flags = 0;

    COptions* GetOptions() override { return &options; }
    void OpenEmptyList() override { emptyList = true; }
    int OpenFiles(const OpenFilesRequest& r) override {
        opened = *r.files;
        flags = r.flags;
        return accept;
    }
    void BringToFront() override { front = true; }
};

class FakeHost : public ICommandLineHost {
public:
    bool haveViewer = true;
    FakeViewer viewer;
    int viewersOpened = 0;
    bool splashHidden = false;
    bool quit = false;
    int printed = -1;  // the silent flag of the print call
    std::vector<std::string> printFiles;
    std::vector<std::string> warnings;

    ICommandLineViewer* OpenViewerFrame(bool) override {
        if (!haveViewer) return nullptr;
        ++viewersOpened;
        return &viewer;
    }
    void FitModeToolBarsOnFirstRun() override {}
    void HideSplash(ICommandLineViewer*) override { splashHidden = true; }
    void CloseAllModeFramesAndQuit() override { quit = true; }
    int PrintFromCommandLine(const std::vector<std::string>& files, int silent) override {
        printed = silent;
        printFiles = files;
        return 0;
    }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
};

class CommandLineTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"cmdline"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_LOCALAPPDATA_DIR", (home / "local").c_str()}};
    std::filesystem::path start = home / "start";

    void SetUp() override {
        std::filesystem::create_directories(start / "album");
        std::ofstream(start / "a.jpg") << "x";
    }
};

TEST_F(CommandLineTest, NoArgumentsOpenAnEmptyViewer) {
    FakeHost host;
    ViewerStartOptions o;
    EXPECT_EQ(ParseCommandLine(host, &o, {}, start), 1);
    EXPECT_TRUE(host.viewer.emptyList);
    EXPECT_TRUE(host.splashHidden);
    EXPECT_TRUE(host.viewer.front);

    FakeHost none;
    none.haveViewer = false;
    EXPECT_EQ(ParseCommandLine(none, &o, {}, start), 0);
}

TEST_F(CommandLineTest, TableOfArguments) {
    enum Outcome { kViewer, kPrint, kPrintSilent, kMessage, kKill };
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        std::vector<std::string> files;  // relative to the starting folder
        int fullScreen;
    };
    const Case cases[] = {
        {{"a.jpg", "b.jpg"}, kViewer, {"a.jpg", "b.jpg"}, 0},
        {{"--fullscreen", "a.jpg"}, kViewer, {"a.jpg"}, 1},
        {{"a.jpg", "/fullscreen"}, kViewer, {"a.jpg"}, 1},
        {{"/fullscreen"}, kMessage, {}, 1},
        {{"/p", "a.jpg"}, kPrint, {"a.jpg"}, 0},
        {{"--p", "a.jpg"}, kPrint, {"a.jpg"}, 0},
        {{"a.jpg", "--print"}, kPrint, {"a.jpg"}, 0},
        {{"/p!", "a.jpg"}, kPrintSilent, {"a.jpg"}, 0},
        {{"--print-silent", "a.jpg", "b.jpg"}, kPrintSilent, {"a.jpg", "b.jpg"}, 0},
        {{"--p!", "album"}, kPrintSilent, {}, 0},  // folders are not printed
        {{"a.jpg", "/kill"}, kKill, {}, 0},
        {{"--kill"}, kKill, {}, 0},
        {{"/KILL", "a.jpg"}, kViewer, {"/KILL", "a.jpg"}, 0},  // case matters: a path
        {{"-p", "a.jpg"}, kViewer, {"-p", "a.jpg"}, 0},
        {{"my /kill files/a.jpg"}, kViewer, {"my /kill files/a.jpg"}, 0},
        {{"--print a.jpg"}, kViewer, {"--print a.jpg"}, 0},
        {{"album"}, kMessage, {}, 0},
        {{"album/"}, kMessage, {}, 0},
        {{"missing-folder.ais"}, kMessage, {}, 0},
        {{"show.DDF", "a.jpg"}, kViewer, {"a.jpg"}, 0},
        {{"*.jpg"}, kViewer, {"*.jpg"}, 0},
        {{"album/../a.jpg", "./b.jpg"}, kViewer, {"a.jpg", "b.jpg"}, 0},
        {{""}, kMessage, {}, 0},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += "[" + a + "]";
        SCOPED_TRACE(line);
        FakeHost host;
        ViewerStartOptions o;
        const int result = ParseCommandLine(host, &o, c.args, start);
        std::vector<std::string> expected;
        for (const auto& f : c.files) expected.push_back(f[0] == '/' ? f : (start / f).lexically_normal().string());
        EXPECT_EQ(o.FullScreen, c.fullScreen);
        switch (c.outcome) {
            case kViewer:
                EXPECT_EQ(result, 1);
                EXPECT_EQ(host.viewer.opened, expected);
                EXPECT_EQ(host.viewer.flags, 4);
                EXPECT_EQ(SharedLocked<CViewerOptions>::Lock(host.viewer.options.GetViewerOptions())->FullScreenMode,
                          c.fullScreen);
                break;
            case kPrint:
            case kPrintSilent:
                EXPECT_EQ(result, 0);
                EXPECT_EQ(host.printed, c.outcome == kPrintSilent ? 1 : 0);
                EXPECT_EQ(host.printFiles, expected);
                EXPECT_EQ(host.viewersOpened, 0);
                break;
            case kMessage:
                EXPECT_EQ(result, 0);
                ASSERT_EQ(host.warnings.size(), 1u);
                EXPECT_NE(host.warnings[0].find(c.args[0]), std::string::npos) << host.warnings[0];
                EXPECT_EQ(host.viewersOpened, 0);
                break;
            case kKill:
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(host.quit);
                EXPECT_EQ(host.viewersOpened, 0);
                EXPECT_EQ(host.printed, -1);
                break;
        }
    }
}

TEST_F(CommandLineTest, AViewerThatRefusesTheFilesEndsWithTheMessage) {
    FakeHost host;
    host.viewer.accept = 0;
    ViewerStartOptions o;
    EXPECT_EQ(ParseCommandLine(host, &o, {"a.jpg"}, start), 0);
    EXPECT_EQ(host.warnings.size(), 1u);
}

TEST_F(CommandLineTest, PrintingNothingSaysSo) {
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& t) { warnings.push_back(t); };
    EXPECT_EQ(PrintFromCommandLine({}, 0, warn), 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "There is no file to print.");
}

TEST_F(CommandLineTest, FolderArguments) {
    struct Case {
        std::string path;
        int folder;
    };
    const Case cases[] = {{(start / "album").string(), 1}, {(start / "a.jpg").string(), 0},
                          {"/no/such/x.AIS", 1},           {"/no/such/x.ddf", 1},
                          {(start / "alb*").string(), 0},  {"/no/such/folder", 0}};
    for (const Case& c : cases) EXPECT_EQ(IsFolderArgument(c.path), c.folder) << c.path;
}

}  // namespace
