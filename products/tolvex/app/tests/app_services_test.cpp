// The application's shared services: the active option set and browser,
// hiding and restoring the mode windows, the busy-viewer check, the
// decoder's rotation setting, the silent deletions and the temporary folder,
// and the once-only cancelling of scheduled notifications.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "core/registry/registry_key.h"
#include "platform/system/registry.h"
#include "platform/system/testing/temp_dir.h"
#include "catalog/access/catalog_callbacks.h"
#include "products/tolvex/app/tolvex_app.h"
#include "products/tolvex/options/options.h"

namespace {

namespace fs = std::filesystem;

struct WindowFrame : IModeInterface {
    WindowFrame(ModeKind k, COptions* o) : kind(k), options(o) {}
    ModeKind GetModeKind() const override { return kind; }
    COptions* GetOptions() override { return options; }
    bool IsForeground() const override { return foreground; }
    bool IsVisible() const override { return visible; }
    bool IsEnabled() const override { return enabled; }
    void HideWindow() override { visible = false; }
    void RestoreWindow() override {
        visible = true;
        ++restores;
    }
    bool IsOperationRunning() const override { return busy; }
    ModeKind kind;
    COptions* options;
    bool foreground = false, visible = true, enabled = true, busy = false;
    int restores = 0;
};

class AppServicesTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"appservices"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_LOCALAPPDATA_DIR", (home / "local").c_str()},
                                {"TOLVEX_ROAMINGAPPDATA_DIR", (home / "data").c_str()},
                                {"XDG_DATA_HOME", (home / "data").c_str()},
                                {"TOLVEX_TEMP_DIR", (home / "tmp").c_str()},
                                {"TMPDIR", (home / "tmp").c_str()}};
    std::vector<std::unique_ptr<WindowFrame>> frames;
    std::vector<std::unique_ptr<COptions>> options;
    CTolvexApp app;

    void SetUp() override {
        fs::create_directories(home / "tmp");
        for (ModeKind kind : {ModeKind::Manage, ModeKind::View}) {
            RegisterModeFrameCreator(kind, [this, kind](ModeFrameParams& p, std::shared_ptr<CModeWindowSet>) {
                options.push_back(std::move(p.options));
                frames.push_back(std::make_unique<WindowFrame>(kind, options.back().get()));
                return frames.back().get();
            });
        }
    }
    void TearDown() override {
        UnregisterModeFrameCreator(ModeKind::Manage);
        UnregisterModeFrameCreator(ModeKind::View);
    }
    WindowFrame* Open(ModeKind kind) {
        ModeFrameParams params("/catalog/one", nullptr, std::make_unique<COptions>(kAppRegistryRoot));
        return static_cast<WindowFrame*>(kind == ModeKind::Manage ? app.CreateBrowserFrame(params)
                                                                  : app.CreateViewerFrame(params));
    }
    WindowFrame* AddToLastSet(ModeKind kind) {
        frames.push_back(std::make_unique<WindowFrame>(kind, nullptr));
        app.GetModeWindowSets().back()->AddMode(frames.back().get());
        return frames.back().get();
    }
};

TEST_F(AppServicesTest, ActiveOptionsAndBrowserFollowTheForegroundFrame) {
    WindowFrame* browser = Open(ModeKind::Manage);
    WindowFrame* photos = AddToLastSet(ModeKind::Photos);
    WindowFrame* viewer = Open(ModeKind::View);

    viewer->foreground = true;
    EXPECT_EQ(app.GetActiveOptions(), viewer->options);
    viewer->foreground = false;
    photos->foreground = true;  // not a frame with its own options: the first set
    EXPECT_EQ(app.GetActiveOptions(), app.GetFirstOptions());

    EXPECT_EQ(app.GetActiveBrowser(), browser);
    browser->visible = false;
    EXPECT_EQ(app.GetActiveBrowser(), nullptr);
}

TEST_F(AppServicesTest, ShowingAfterAHideRestoresExactlyTheWindowsThatWereVisible) {
    WindowFrame* browser = Open(ModeKind::Manage);
    WindowFrame* photos = AddToLastSet(ModeKind::Photos);
    photos->visible = false;
    WindowFrame* viewer = Open(ModeKind::View);

    app.ShowAllModeWindows(0);
    EXPECT_TRUE(app.AreModeWindowsHidden());
    EXPECT_FALSE(browser->visible || viewer->visible);
    app.ShowAllModeWindows(1);
    EXPECT_FALSE(app.AreModeWindowsHidden());
    EXPECT_EQ(std::make_tuple(browser->restores, photos->restores, viewer->restores), std::make_tuple(1, 0, 1));

    // The hidden viewer closes meanwhile: the Manage frames come back instead.
    browser->visible = false;
    app.ShowAllModeWindows(0);
    app.OnModeWindowClosed(viewer);
    app.ShowAllModeWindows(1);
    EXPECT_EQ(browser->restores, 2);
    EXPECT_EQ(photos->restores, 0);
}

TEST_F(AppServicesTest, ABusyViewerIsReported) {
    Open(ModeKind::View);
    WindowFrame* busy = Open(ModeKind::View);
    std::vector<std::string> warnings;
    auto warn = [&](const std::string&, const std::string& text) { warnings.push_back(text); };
    EXPECT_TRUE(app.EnsureNoViewerBusy(warn));
    busy->busy = true;
    EXPECT_FALSE(app.EnsureNoViewerBusy(warn));
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(AppServicesTest, ExifRotateIsOnUnlessTheDecoderSaysOtherwise) {
    EXPECT_TRUE(IsExifRotateEnabled());
    CRegistryKey key(sys::HKEY_CURRENT_USER, "Software\\QEL Systems\\PlugIns\\IDE_QELStd");
    for (const auto& [value, on] : {std::pair{0u, false}, std::pair{1u, true}}) {
        key.SetDWORD("ExifRotate", value);
        EXPECT_EQ(IsExifRotateEnabled(), on) << value;
    }
}

TEST_F(AppServicesTest, DeletionsTakeOnlyWhatMatches) {
    const fs::path dir = home / "tables";
    fs::create_directories(dir / "sub.dbf");
    for (const char* name : {"a.dbf", "b.DBF", "c.fpt", ".hidden.dbf"}) std::ofstream(dir / name) << "x";
    EXPECT_EQ(DeleteMatchingFiles(dir, nullptr), 0);
    EXPECT_EQ(DeleteMatchingFiles(dir / std::string(300, 'x'), "*"), 0);
    EXPECT_EQ(DeleteMatchingFiles(dir, "*.dbf"), 1);
    EXPECT_FALSE(fs::exists(dir / "a.dbf"));
    for (const char* kept : {"b.DBF", "c.fpt", ".hidden.dbf", "sub.dbf"}) EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    DeleteFolderSilently({});
    DeleteFolderSilently(dir);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(AppServicesTest, TheTemporaryFolderClearsFoldersOlderThanAWeek) {
    const fs::path base = home / "tmp" / "TolvexPhotoEditor11";
    const auto now = fs::file_time_type::clock::now();
    for (const auto& [name, days] : {std::pair{"six", 6}, std::pair{"eight", 8}}) {
        fs::create_directories(base / name);
        fs::last_write_time(base / name, now - std::chrono::hours(24 * days));
    }
    const fs::path mine = CreateProcessTempFolder();
    EXPECT_EQ(mine, base / std::to_string(::getpid()));
    EXPECT_TRUE(fs::is_directory(mine));
    EXPECT_TRUE(fs::exists(base / "six"));
    EXPECT_FALSE(fs::exists(base / "eight"));
}

TEST_F(AppServicesTest, ScheduledNotificationsAreCancelledOnce) {
    struct Case { const char* appId; bool due; };
    for (const Case c : {Case{nullptr, true}, Case{"short", false}, Case{"Tolvex.Photo.Editor", true}}) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, (std::string(kAppRegistryRoot) + "\\Info\\Data").c_str());
        key.DeleteValue("toast.cleared");
        key.DeleteValue("toast.appid");
        if (c.appId) key.SetString("toast.appid", c.appId);
        EXPECT_EQ(CancelScheduledNotifications(), c.due) << (c.appId ? c.appId : "none");
        EXPECT_FALSE(CancelScheduledNotifications());  // the mark is set, or nothing was due
    }
}

}  // namespace

namespace {

TEST_F(AppServicesTest, CatalogSettingCallbacksWithoutAnOptionSetGiveTheLayersDefaults) {
    cat::CCatalogCallbacks cb;
    app.AddSettingCallbacks(cb);
    int removable = 7, cd = 8, decode = 5, sort = 6;
    cb.GetDriveExclusionOptions(removable, cd);
    cb.GetDecodeSetting(decode);
    cb.GetSortSetting(sort);
    EXPECT_EQ(std::make_tuple(removable, cd, decode, sort), std::make_tuple(7, 8, 1, 6));
    EXPECT_EQ(cb.GetOriginalsSetting(nullptr), 0);
    EXPECT_EQ(cb.GetCacheSetting(nullptr), 0);
    EXPECT_EQ(cb.GetEntryDisplaySetting(nullptr), 0);
    EXPECT_EQ(cb.GetMobileSyncSetting(nullptr), 0);
    EXPECT_EQ(cb.GetExifRotateSetting(), 1);
    std::string folder;
    cb.GetCatalogFolder(folder);
    EXPECT_EQ(folder, (home / "local" / "QEL Systems" / "Catalogs" / "110Rir").string());

    // With a frame's option set in the foreground, its settings are read.
    Open(ModeKind::Manage)->foreground = true;
    EXPECT_EQ(cb.GetMobileSyncSetting(nullptr), 1);
}

}  // namespace
