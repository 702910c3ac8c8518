// The application-wide settings groups: every value's name, default and
// reset through the registry, and the values with rules of their own (the
// gamma text, the information-page layout, the catalog history, the
// autostart entry, the cache folder).
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/tests/options_fixture.h"

namespace {

using opttest::kRoot;

using ValueCase = opttest::OptionsHome::ValueCase;
constexpr int kKept = opttest::OptionsHome::kKept;

struct GroupCase {
    const char* group;
    opttest::OptionsHome::Maker make;
    std::vector<ValueCase> values;
};

template <class G>
opttest::OptionsHome::Maker Maker() {
    return opttest::MakerOf<G>();
}

const std::vector<GroupCase>& GroupCases() {
    static const std::vector<GroupCase> cases = {
        {"global",
         Maker<CGlobalOptions>(),
         {{"RunInTray", 0, kKept},
          {"ShowTrayIcon", 0, kKept},
          {"ShowNewDeviceDlg", 1, kKept},
          {"AutoDetectInserts", 1, kKept},
          {"UseExceptionFilter", 1, kKept},
          {"ShowQuickStart", 1, kKept},
          {"ShowStartupWizard", 1, kKept},
          {"EnableOpenCL", 1, kKept},
          {"MobileSyncDlgShown", 0, kKept},
          {"FileAssocsDoNotAskMeAgain", 0, kKept},
          {"FileAssocsOption", 0, kKept}}},
        {"generic",
         Maker<CGenericOptions>(),
         {{"LockContext", 1, kKept},
          {"StretchWallpaper", 1, 1},
          {"ShowShellContextAsDefault", 0, 0},
          {"AutoRotateBrowserWarning", 1, 1},
          {"AutoRotateViewerWarning", 1, 1},
          {"PropertyPaneHeaderRow1", 1, 1},
          {"PropertyPaneHeaderRow2", 1, 1}}},
        {"display",
         Maker<CDisplayOptions>(),
         {{"Dither8", 1, 1},
          {"Dither16", 1, 1},
          {"Dither8PV", 1, 1},
          {"Dither16PV", 1, 1},
          {"Dither8TN", 1, 1},
          {"Dither16TN", 1, 1},
          {"UseGamma", 0, 0},
          {"ViewingResampleLevel", 0, 0},
          {"UseImageAnimation", 1, 1},
          {"SelectionOverlayColor", 255, 255},
          {"MaskOverlayColor", 255, 255},
          {"SelectionOverlayType", 0, 0},
          {"MaskOverlayType", 2, 2},
          {"SelectionOverlayAlpha", 75, 75},
          {"MaskOverlayAlpha", 75, 75},
          {"ShowBackupReminder", 1, 1},
          {"BackupTimeInterval", 2, 2},
          {"UseRAWEmbeddedPreview", 1, 1}}},
        {"file operations",
         Maker<CFileOperationOptions>(),
         {{"ShowOpenPreview", 1, 1},
          {"OpenDefFilter", 0, 0},
          {"ConfirmDelete", 1, 1},
          {"UseRecycleBin", 1, 1},
          {"ConfirmDirectoryDelete", 1, 1},
          {"ConfirmReadOnly", 1, 1},
          {"RenameSeparator", 95, 95},
          {"SaveClipFormatID", 0, 0},
          {"SASEmbedColorProfile", 1, 1},
          {"ShowMoveToPrivateFolderWarning", 1, 1},
          {"SaveAsPreserveDBInfo", 1, 1},
          {"CopyPreserveDBInfo", 1, 1},
          {"SaveAsPreserveMetadata", 1, 1},
          {"SaveOriginals", 1, 1},
          {"SaveAsPreserveDevelopSettings", 0, 0}}},
        {"move/copy",
         Maker<CMoveCopyOptions>(),
         {{"MoveCopyCollideAction", 0, kKept},
          {"MoveCopyTab", 0, kKept},
          {"MoveCopyShowImages", 1, kKept},
          {"MoveCopyScrollUnison", 1, kKept}}},
    };
    return cases;
}

class AppOptionsTest : public opttest::OptionsHome {};

TEST_F(AppOptionsTest, EveryValueHasItsDefaultRoundTripsAndResetsAsItsGroupSays) {
    for (const GroupCase& g : GroupCases()) {
        SCOPED_TRACE(g.group);
        CheckValues(g.make, g.values);
    }
}

TEST_F(AppOptionsTest, ADwordIsAnyFourByteValueAndALongerOneGivesTheDefault) {
    CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
    const sys::DWORD three = 3;
    key.SetBinary("MaskOverlayType", &three, 4);                   // another type, 4 bytes
    key.SetBinary("SelectionOverlayAlpha", "\x01\0\0\0\0\0\0", 8);  // 8 bytes
    CDisplayOptions d(kRoot);
    d.Load();
    EXPECT_EQ(d.MaskOverlayType, 3);
    EXPECT_EQ(d.SelectionOverlayAlpha, 75);
}

TEST_F(AppOptionsTest, GammaIsStoredAsDecimalTextAndNeverLoadsAsZeroOrBelow) {
    struct Case {
        const char* stored;  // nullptr: missing
        double loaded;
    };
    const Case cases[] = {{nullptr, 1.0}, {"2.200000", 2.2}, {"1.8", 1.8}, {"not a number", 1.0},
                          {"0", 1.0},     {"0.000000", 1.0}, {"-2.2", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        RegDeleteKeyTree(sys::HKEY_CURRENT_USER, kRoot);
        if (c.stored) PutText("GammaVal", c.stored);
        CDisplayOptions d(kRoot);
        d.Load();
        EXPECT_DOUBLE_EQ(d.GammaVal, c.loaded);
    }
    {
        CDisplayOptions d(kRoot);
        d.Load();
        d.GammaVal = 2.2;
    }
    EXPECT_EQ(Text("GammaVal"), "2.200000");
}

TEST_F(AppOptionsTest, WithoutAStoredLayoutTheInformationPageGetsItsThirtyDefaultRows) {
    for (sys::DWORD stored : {0xFFFFFFFFu, 0u}) {
        RegDeleteKeyTree(sys::HKEY_CURRENT_USER, kRoot);
        if (stored == 0) Put("PropertyPaneInfoCount", 0);
        {
            CGenericOptions g(kRoot);
            g.Load();
            ASSERT_EQ(g.PropertyRows.GetCount(), 30);
            EXPECT_EQ(g.PropertyPaneInfoCount, 30);
            EXPECT_EQ(g.PropertyPaneTitle, "Information");
            const CCustomPropertyData* first = g.PropertyRows.GetAt(0);
            EXPECT_EQ(first->IsTitle, 1);
            EXPECT_EQ(first->Title, "File");
            EXPECT_EQ(first->Tag, -1);
            EXPECT_EQ(first->Group, -1);
        }
        EXPECT_EQ(Dword("PropertyPaneInfoCount"), 30u);
        // Title rows at 0, 4, 12, 23; the last field is GPS 502/24.
        EXPECT_EQ(Dword("Property04IsTitle"), 1u);
        EXPECT_EQ(Text("Property12Title"), "Camera");
        EXPECT_EQ(Dword("Property23IsTitle"), 1u);
        EXPECT_EQ(Dword("Property01Tag"), 19u);
        EXPECT_EQ(Dword("Property01Group"), 2u);
        EXPECT_EQ(Dword("Property29Tag"), 502u);
        EXPECT_EQ(Dword("Property29Group"), 24u);
        EXPECT_EQ(Dword("Property30Tag"), 0xDEADBEEFu);
    }
}

TEST_F(AppOptionsTest, AStoredLayoutLoadsRowByRowAndSurvivesSetDefaultsWithTheTheme) {
    Put("PropertyPaneInfoCount", 2);
    PutText("PropertyPaneTitle", "Mine");
    PutText("Theme", "Dark");
    Put("Property00IsTitle", 1);
    PutText("Property00Title", "Lens");
    Put("Property00IsCollapsed", 1);
    Put("Property01Tag", 61);
    Put("Property01Group", 7);  // its title is missing: empty
    CGenericOptions g(kRoot);
    g.Load();
    g.SetDefaults();
    ASSERT_EQ(g.PropertyRows.GetCount(), 2);
    EXPECT_EQ(g.PropertyPaneTitle, "Mine");
    EXPECT_EQ(g.Theme, "Dark");
    EXPECT_EQ(g.PropertyRows.GetAt(0)->Title, "Lens");
    EXPECT_EQ(g.PropertyRows.GetAt(0)->IsCollapsed, 1);
    EXPECT_EQ(g.PropertyRows.GetAt(1)->Title, "");
    EXPECT_EQ(g.PropertyRows.GetAt(1)->Tag, 61);
    EXPECT_EQ(g.PropertyRows.GetAt(1)->Group, 7);
}

TEST_F(AppOptionsTest, TheCatalogHistoryKeepsItsNewestTenInTheRegistry) {
    std::vector<std::string> all;
    {
        CGlobalOptions g(kRoot);
        g.Load();
        EXPECT_EQ(g.DBFile, (home / "local/QEL Systems/Catalogs/110Rir/Default.dbin").string());
        EXPECT_EQ(g.MetadataPresetsFolder, (home / "local/QEL Systems/MetadataPresets").string());
        EXPECT_TRUE(g.DBFileHistory.empty());
        for (int i = 0; i < 12; ++i) g.DBFileHistory.push_back("/cat/" + std::to_string(i) + ".dbin");
        g.Save();
        EXPECT_EQ(g.DBFileHistory.size(), 12u);
        // Moving an entry that differs only in case: spelled as given, last.
        g.SetDBFile("  /CAT/3.dbin \n", true);
        EXPECT_EQ(g.DBFile, "/CAT/3.dbin");
        EXPECT_EQ(Text("DBFile"), "/CAT/3.dbin");
        all = g.DBFileHistory;
    }
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all.back(), "/CAT/3.dbin");
    EXPECT_EQ(std::count(all.begin(), all.end(), "/cat/3.dbin"), 0);
    CGlobalOptions g(kRoot);
    g.Load();
    EXPECT_EQ(g.DBFileHistory, std::vector<std::string>(all.end() - 10, all.end()));
}

TEST_F(AppOptionsTest, AnEmptyHistoryIsSeededWithTheCatalogFile) {
    PutText("DBFile", "/photos/mine.dbin");
    {
        CGlobalOptions g(kRoot);
        g.Load();
    }
    CGlobalOptions g(kRoot);
    g.Load();
    EXPECT_EQ(g.DBFileHistory, std::vector<std::string>{"/photos/mine.dbin"});
}

TEST_F(AppOptionsTest, StartingWithTheSessionIsAnAutostartEntryThatRunsTheTray) {
    const auto entry = home / "autostart/tolvex.desktop";
    {
        CGlobalOptions g(kRoot);
        g.Load();
        EXPECT_EQ(g.RunOnStartup, 0);
        g.RunOnStartup = 1;
    }
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string command = ReadAutostartCommand();
    EXPECT_EQ(command.substr(command.size() - 6), " /tray");
    EXPECT_EQ(command.front(), '"');
    {
        CGlobalOptions g(kRoot);
        g.Load();
        EXPECT_EQ(g.RunOnStartup, 1);
        g.RunOnStartup = 0;
    }
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(AppOptionsTest, TheActionsFolderIsStoredUnderItsOwnKey) {
    {
        CGlobalOptions g(kRoot);
        g.Load();
        g.SetActionsPath("/home/me/actions");
        EXPECT_EQ(CActionsOptions::ReadActionsPath(), "");
        g.SaveActionsPath();
        EXPECT_EQ(CActionsOptions::ReadActionsPath(), "/home/me/actions");
    }
    EXPECT_EQ(GetDefaultActionsFolder(), (home / "local/QEL Systems/Actions/V10").string());
}

TEST_F(AppOptionsTest, TheCacheFolderDefaultsUnderTheRoamingDataAndAStoredOneWins) {
    {
        CFileCacheOptions c(kRoot);
        EXPECT_EQ(c.ThumbCachePath, (home / "data/QEL Systems/Tolvex/Cache").string());
    }
    PutText("ThumbCachePath", "/big/cache");
    CFileCacheOptions c(kRoot);
    c.SetDefaults();
    EXPECT_EQ(c.ThumbCachePath, "/big/cache");
}

TEST_F(AppOptionsTest, FileOperationDefaultsEmptyTheOpenFolder) {
    PutText("OpenFolder", "/somewhere");
    CFileOperationOptions f(kRoot);
    f.Load();
    EXPECT_EQ(f.OpenFolder, "/somewhere");
    f.SetDefaults();
    EXPECT_EQ(f.OpenFolder, "");
}

}  // namespace
