#include "platform/system/knownfolders.h"

#include "platform/system/dynlib.h"
#include "platform/system/testing/temp_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sys;
namespace fs = std::filesystem;

const char* const kVariables[] = {
    "HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
    "XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "TMPDIR", "TOLVEX_ROAMINGAPPDATA_DIR",
    "TOLVEX_LOCALAPPDATA_DIR", "TOLVEX_CACHE_DIR", "TOLVEX_PROGRAMDATA_DIR", "TOLVEX_PROFILE_DIR",
    "TOLVEX_DOCUMENTS_DIR", "TOLVEX_PICTURES_DIR", "TOLVEX_DESKTOP_DIR", "TOLVEX_MUSIC_DIR", "TOLVEX_VIDEOS_DIR",
    "TOLVEX_DOWNLOADS_DIR", "TOLVEX_PROGRAMFILES_DIR", "TOLVEX_PROGRAM_DIR", "TOLVEX_TEMP_DIR",
};

// Points HOME at a temporary home with every override cleared, and puts the
// environment back afterwards.
class KnownFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kVariables) env_.Unset(v);
        env_.Set("HOME", home_.c_str());
    }
    sys::testing::TempDir tmp_{"home"};
    const fs::path& home_ = tmp_.path();
    sys::testing::ScopedEnv env_;
};

TEST_F(KnownFolders, DefaultsFollowTheXdgLayout) {
    struct Case {
        KnownFolder id;
        fs::path expected;
    };
    const fs::path exeDir = GetModuleFileName(nullptr).parent_path();
    const Case cases[] = {
        {FOLDERID_RoamingAppData, home_ / ".local/share"},
        {FOLDERID_LocalAppData, home_ / ".local/state"},
        {KnownFolder::Cache, home_ / ".cache"},
        {FOLDERID_Profile, home_},
        {FOLDERID_Documents, home_ / "Documents"},
        {FOLDERID_Pictures, home_ / "Pictures"},
        {FOLDERID_Desktop, home_ / "Desktop"},
        {FOLDERID_Music, home_ / "Music"},
        {FOLDERID_Videos, home_ / "Videos"},
        {FOLDERID_Downloads, home_ / "Downloads"},
        {FOLDERID_ProgramData, "/usr/local/share"},
        {KnownFolder::Program, exeDir},
        {FOLDERID_ProgramFiles, exeDir.parent_path() / "lib"},
        {KnownFolder::Temp, "/tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetKnownFolderPath(c.id), c.expected) << c.expected;
    EXPECT_EQ(GetModuleFileName(nullptr).filename(), "platform_system_tests");
}

TEST_F(KnownFolders, EnvironmentAndUserDirsOverride) {
    // XDG variables count only when absolute.
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", "relative/state", 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache/").c_str(), 1);
    setenv("XDG_DATA_DIRS", "relative:/opt/share:/usr/share", 1);
    setenv("TMPDIR", (home_ / "tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "cfg").c_str(), 1);
    fs::create_directories(home_ / "cfg");
    std::ofstream(home_ / "cfg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                    << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                                                    << "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                                                    << "XDG_MUSIC_DIR=relative-is-ignored\n";
    setenv("XDG_DOWNLOAD_DIR", "/dl", 1);
    setenv("TOLVEX_VIDEOS_DIR", "/override/videos", 1);

    EXPECT_EQ(GetKnownFolderPath(FOLDERID_RoamingAppData), home_ / "data");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_LocalAppData), home_ / ".local/state");
    EXPECT_EQ(GetKnownFolderPath(KnownFolder::Cache), home_ / "cache");  // no trailing '/'
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_ProgramData), "/opt/share");
    EXPECT_EQ(GetTempPath(), home_ / "tmp");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Pictures), home_ / "Bilder");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Documents), "/srv/docs");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Desktop), home_);
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Music), home_ / "Music");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Downloads), "/dl");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Videos), "/override/videos");

    // Our own overrides win over the XDG variables.
    setenv("TOLVEX_ROAMINGAPPDATA_DIR", (home_ / "roam").c_str(), 1);
    setenv("TOLVEX_PICTURES_DIR", (home_ / "pics").c_str(), 1);
    setenv("TOLVEX_TEMP_DIR", (home_ / "t").c_str(), 1);
    setenv("TOLVEX_PROGRAM_DIR", "/opt/tolvex/bin", 1);
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_RoamingAppData), home_ / "roam");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_Pictures), home_ / "pics");
    EXPECT_EQ(GetTempPath(), home_ / "t");
    EXPECT_EQ(GetKnownFolderPath(FOLDERID_ProgramFiles), "/opt/tolvex/lib");
}

TEST_F(KnownFolders, CreateFlagMakesTheFolder) {
    setenv("XDG_DATA_HOME", (home_ / "a/b/c").c_str(), 1);
    fs::path p;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &p), S_OK);
    EXPECT_FALSE(fs::exists(p));
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &p), S_OK);
    EXPECT_TRUE(fs::is_directory(home_ / "a/b/c"));

    std::ofstream(home_ / "file") << "x";
    setenv("TOLVEX_CACHE_DIR", (home_ / "file" / "sub").c_str(), 1);
    EXPECT_TRUE(FAILED(SHGetKnownFolderPath(KnownFolder::Cache, KF_FLAG_CREATE, nullptr, &p)));
    EXPECT_EQ(SHGetKnownFolderPath(static_cast<KnownFolder>(999), 0, nullptr, &p), E_INVALIDARG);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, nullptr), E_INVALIDARG);

    // The CSIDL numbers reach the same folders.
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, &p), S_OK);
    EXPECT_EQ(p, home_ / ".local/state");
    EXPECT_TRUE(fs::is_directory(p));
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, 0, &p), S_OK);
    EXPECT_EQ(p, GetKnownFolderPath(FOLDERID_PicturesLibrary));
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, &p), S_OK);
    EXPECT_EQ(p, GetKnownFolderPath(FOLDERID_ProgramFiles));
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_DRIVES, nullptr, 0, &p), E_INVALIDARG);
}

}  // namespace
