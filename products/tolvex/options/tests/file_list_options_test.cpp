// The thumbnail-list groups: values and resets through the registry, the
// field lists and their counts, the details columns in their sub-keys, the
// cell size from the aspect, sizes kept at 96 dpi, and the Online groups
// that borrow from the set's groups.
#include "products/tolvex/options/file_list_options.h"
#include "products/tolvex/options/options.h"
#include "products/tolvex/options/tests/options_fixture.h"

namespace {

using opttest::kRoot;

class FileListOptionsTest : public opttest::OptionsHome {
protected:
    static sys::DWORD ColumnsDword(const char* sub, const char* name) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, (std::string(kRoot) + sub).c_str());
        return key.GetDWORD(name, 0xDEADBEEF);
    }
    static void PutColumns(const char* sub, const char* name, sys::DWORD v) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, (std::string(kRoot) + sub).c_str());
        key.SetDWORD(name, v);
    }
};

TEST_F(FileListOptionsTest, FileListValuesDefaultsAndResets) {
    const int K = kKept;
    CheckValues([] { return std::make_unique<CFileListOptions>(kRoot); },
                {{"SortReverse", 0, K},           {"UseAnimations", 1, 1},
                 {"ShowInfoTips", 0, 0},          {"ShowPopupsWithShift", 0, 0},
                 {"AutoHideInfoTips", 0, 0},      {"ShowTextInfoTips", 0, 0},
                 {"ShowTipThumbs", 0, 0},         {"ShowGrid", 0, 0},
                 {"FullRowSelect", 1, 1},         {"FilmstripMode", 0, K},
                 {"GroupArchives", 0, 0},         {"AutoSelectNewFiles", 1, 1},
                 {"AutoRefresh", 1, 1},           {"FLStyle", 0, K},
                 {"ClickToRename", 1, 1},         {"UseEmbeddedThumbnails", 1, 1},
                 {"GenerateHighQualityThumb", 1, 1}, {"UseSmartCompare", 1, 1},
                 {"ShowFilelistToolbar", 1, K},   {"ShowFilelistBottomToolbar", 1, K},
                 {"HighlightStyle", 2, 2},        {"RememberFolderSort", 1, 1},
                 {"HighlightSortColumn", 1, 1},   {"ColumnAutoWidth", 0, 0},
                 {"ViewByRating", -1, K},         {"ViewByCategory", -1, K},
                 {"ViewByCategoryID", -1, K},     {"ViewByCollection", -1, K},
                 {"ViewByCollectionID", -1, K},   {"ShowAllFiles", 1, 1},
                 {"ShowImageFiles", 1, 1},        {"ShowDocumentFiles", 1, 1},
                 {"ShowPdfFiles", 1, 1},          {"ShowMediaFiles", 1, 1},
                 {"ShowArchiveFiles", 1, 1},      {"ShowFolders", 1, 1},
                 {"ShowHiddenFiles", 0, 0},       {"ShowThmFiles", 0, 0},
                 {"ShowXmpFiles", 0, 0},          {"ShowOrphanFiles", 1, 1},
                 {"GroupByID", 0, K},             {"GroupReverse", 0, K},
                 {"GroupingFieldTag", -1, K},     {"ImportExifMetadata", 1, 1},
                 {"AlwaysExcludeRemovableDrives", 1, 1}, {"AlwaysExcludeCDDrives", 1, 1},
                 {"DBDateMode", 1, 1},            {"EmbedPendingForTagged", 0, 0}});
}

TEST_F(FileListOptionsTest, ThumbnailValuesDefaultsAndResets) {
    const int K = kKept;
    CheckValues(opttest::MakerOf<CThumbnailOptions>(),
                {{"ThumbSpacingX", 1, 1},          {"ThumbSpacingY", 1, 1},
                 {"ThumbBorderSize", 3, 3},        {"ShowThumbStyle", 0, 0},
                 {"ShowLabels", 1, 1},             {"ShowThumbOnFolder", 1, 1},
                 {"ShowThumbBackground", 1, 1},    {"ShowDropShadow", 0, 0},
                 {"ThumbHighQualityScaling", 0, 0}, {"ThumbWidth", 130, 130},
                 {"ShowMetadataOverlay", 1, 1},    {"ShowCategoryOverlay", 1, 1},
                 {"ShowCollectionOverlay", 1, 1},  {"ShowAudioOverlay", 1, 1},
                 {"ShowRatingsOverlay", 1, K},     {"ShowIconOverlay", 1, 1},
                 {"ShowShortcutOverlay", 1, 1},    {"ShowOfflineOverlay", 1, 1},
                 {"ShowExcludedOverlay", 1, 1},    {"ShowTaggedOverlay", 1, 1},
                 {"ShowAutoRotateOverlay", 1, 1},  {"ShowDevelopedOverlay", 1, 1},
                 {"ShowEditedOverlay", 1, 1},      {"ShowGeotaggedOverlay", 1, 1},
                 {"ShowSnapshots", 1, 1},          {"ShowLabelOverlay", 1, 1},
                 {"ShowUnsetOverlay", 1, 1},       {"OverlayIconMode", 1, 1},
                 {"OverlayIconModeSaved", 1, 1},   {"OverlayIconPreset", 0, 0},
                 {"StoreMaxThumbSize", 1, 1}});
    EXPECT_EQ(Dword("MaxDisplayThumbSize"), 0xDEADBEEFu);  // read, never written
}

TEST_F(FileListOptionsTest, FieldListsKeepTheirCountsAndAnUnchosenInfoTipListStaysUnchosen) {
    Put("ThumbsModeItemCount", 2);  // entries missing: {0, 0, 1} each
    Put("TilesModeItemCount", 1);
    Put("Tiles00Tag", 19);
    Put("Tiles00Group", 2);
    Put("Tiles00Count", 3);
    {
        CFileListOptions f(kRoot);
        EXPECT_EQ(f.InfoTipsCount, -1);
        EXPECT_EQ(f.InfoTips.GetCount(), 0);
        ASSERT_EQ(f.ThumbsCount, 2);
        EXPECT_EQ(f.ThumbsCountTotal, 2);
        EXPECT_EQ(f.Thumbs.GetAt(1)->Tag, 0);
        EXPECT_EQ(f.Thumbs.GetAt(1)->Count, 1);
        ASSERT_EQ(f.TilesCount, 1);
        EXPECT_EQ(f.Tiles.GetAt(0)->Tag, 19);
        EXPECT_EQ(f.Tiles.GetAt(0)->Count, 3);

        // A picker's table hands its records over; getters share them.
        CTilesInfoTable picked;
        picked.Add(new CTilesInfo{5, 1, 2});
        picked.Add(new CTilesInfo{6, 1, 4});
        f.SetInfoTipsFields(picked);
        EXPECT_EQ(f.InfoTipsCount, 2);
        EXPECT_EQ(f.InfoTipsCountTotal, 6);
        CTilesInfoTable shown;
        f.GetInfoTipsFields(shown);
        EXPECT_FALSE(shown.OwnsElements());
        EXPECT_EQ(shown.GetAt(1), picked.GetAt(1));
    }
    EXPECT_EQ(Dword("InfoTipsModeItemCount"), 2u);
    EXPECT_EQ(Dword("InfoTips01Count"), 4u);
    RegDeleteKeyTree(sys::HKEY_CURRENT_USER, kRoot);
    { CFileListOptions f(kRoot); }
    EXPECT_EQ(Dword("InfoTipsModeItemCount"), 0xFFFFFFFFu);
}

TEST_F(FileListOptionsTest, ColumnsLiveInTheirSubKeys) {
    {
        CFileListOptions f(kRoot);  // no "Columns" key
        EXPECT_EQ(f.Columns.GetCount(), 0);
        EXPECT_TRUE(f.ColumnWidths.empty() && f.SecondColumnWidths.empty() && f.ColumnOrder.empty());
        int index = 99;
        EXPECT_FALSE(f.GetSortColumnIndex(&index));
    }
    RegDeleteKeyTree(sys::HKEY_CURRENT_USER, kRoot);
    PutColumns("\\Columns", "ColCount", 3);
    PutColumns("\\Columns", "Column01Tag", 9);
    PutColumns("\\Columns", "Column01Width", 80);
    PutColumns("\\Columns", "SortFieldTag", 9);
    {
        CFileListOptions f(kRoot);
        ASSERT_EQ(f.Columns.GetCount(), 3);
        EXPECT_EQ(f.Columns.GetAt(0)->Tag, -1);
        EXPECT_EQ(f.Columns.GetAt(1)->Extra, -1);
        EXPECT_EQ(f.ColumnWidths, (std::vector<int>{0, 80, 0}));
        EXPECT_EQ(f.SecondColumnWidths, (std::vector<int>{0, 0, 0}));
        EXPECT_FALSE(f.UserSortSet);
        int index = -1;
        ASSERT_TRUE(f.GetSortColumnIndex(&index));
        EXPECT_EQ(index, 1);
        f.SortColumnOff = true;
        EXPECT_FALSE(f.GetSortColumnIndex(&index));
        f.SortColumnOff = false;

        ColumnInfoTable chosen;
        for (int tag : {4, 9, 10, 11, 52}) chosen.Add(new ColumnInfo{tag, 1, 0});
        f.SetColumns(chosen);
        EXPECT_EQ(f.ColumnOrder, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(f.ColumnWidths, std::vector<int>(5, 100));
        EXPECT_EQ(f.SecondColumnWidths, std::vector<int>(5, 100));
        const int order[] = {4, 3, 2, 1, 0};
        f.SetColumnOrder(order);
        f.UserSortSet = true;
        f.UserSortFieldTag = 52;
    }
    EXPECT_EQ(ColumnsDword("\\Columns", "ColCount"), 5u);
    EXPECT_EQ(ColumnsDword("\\Columns", "Sort00"), 4u);
    EXPECT_EQ(ColumnsDword("\\Columns", "UserSortFieldTag"), 52u);
    EXPECT_EQ(ColumnsDword("\\TPColumns", "Column04Width"), 100u);
    CFileListOptions f(kRoot);
    EXPECT_TRUE(f.UserSortSet);
    EXPECT_EQ(f.Columns.GetAt(4)->Tag, 52);
}

TEST_F(FileListOptionsTest, TheCellSizeFollowsTheAspect) {
    struct Case {
        int fixed;
        int width;
        float aspect;
        sys::LONG cx, cy;
    };
    const Case cases[] = {{0, 130, 0.75f, 130, 97}, {0, 130, 1.25f, 97, 130}, {0, 130, 1.0f, 130, 130},
                          {1, 500, 0.75f, 80, 60},  {0, 100, 2.0f, 0, 100}};
    for (const Case& c : cases) {
        const sys::SIZE s = ThumbnailSizeFromAspect(c.fixed, c.width, c.aspect);
        EXPECT_EQ(s.cx, c.cx) << c.width << " " << c.aspect;
        EXPECT_EQ(s.cy, c.cy) << c.width << " " << c.aspect;
    }
    Put("ThumbAspect", 1250);
    CThumbnailOptions t(kRoot);
    t.Load();
    EXPECT_EQ(t.GetThumbnailSize(0).cx, 97);
    t.Save();
    EXPECT_EQ(Dword("ThumbAspect"), 1250u);
}

TEST_F(FileListOptionsTest, SizesAreStoredAt96DpiAndHeldInScreenPixels) {
    opt::SetScreenDpiSource([](int* x, int* y) { *x = *y = 144; });
    Put("ThumbWidth", 130);
    {
        CThumbnailOptions t(kRoot);
        t.Load();
        EXPECT_EQ(t.ThumbWidth, 195);
        t.SetDefaults();
        EXPECT_EQ(t.ThumbBorderSize, 4);  // DpiScaleX(3)
        t.ThumbWidth = 195;
        t.Save();
    }
    EXPECT_EQ(Dword("ThumbWidth"), 130u);
    opt::SetScreenDpiSource(nullptr);
}

TEST_F(FileListOptionsTest, TheOnlineGroupsBorrowFromTheSetsGroups) {
    Put("OflSortOrder", 5);
    Put("FullRowSelect", 0);
    Put("OnlineThumbWidth", 200);
    Put("ThumbAspect", 500);
    {
        COptions set(kRoot);
        auto online = set.GetOnlineFileListOptions();  // creates the file list group too
        {
            SharedLocked<COnlineFileListOptions>::Lock lock(online);
            EXPECT_EQ(lock->OflSortOrder, 1);
            EXPECT_EQ(lock->GetFullRowSelect(), 0);
            ASSERT_EQ(lock->Columns.size(), 4u);
            EXPECT_EQ(lock->Columns[3].Tag, 52);
            EXPECT_EQ(lock->Columns[3].Group, 3);
            EXPECT_EQ(lock->ColumnOrder, (std::vector<int>{0, 1, 2, 3}));
        }
        EXPECT_EQ(set.GetFileListOptions().UseCount(), 3);  // the set's, the online group's, this one
        auto thumbs = set.GetOnlineThumbnailOptions();
        const sys::SIZE size = SharedLocked<COnlineThumbnailOptions>::Lock(thumbs)->GetThumbnailSize();
        EXPECT_EQ(size.cx, 200);
        EXPECT_EQ(size.cy, 100);
        online.Release();
        thumbs.Release();
    }
    EXPECT_EQ(Dword("OflSortOrder"), 1u);
    EXPECT_EQ(Dword("OflColumnCount"), 4u);
    EXPECT_EQ(Dword("OflColumn00_Width"), 100u);
}

TEST_F(FileListOptionsTest, TheFilmStripListHasItsOwnKey) {
    Put("FLStyle", 3);
    COptions set(kRoot);
    auto strip = set.GetRawProcessFileListOptions();
    EXPECT_EQ(SharedLocked<CFileListOptions>::Lock(strip)->FLStyle, 0);
    EXPECT_FALSE(strip.SharesWith(set.GetFileListOptions()));
    SharedLocked<CFileListOptions>::Lock(strip)->FLStyle = 2;
    set.SaveAll();
    strip.Release();
    CRegistryKey key(sys::HKEY_CURRENT_USER, (std::string(kRoot) + "\\RawProcess").c_str());
    EXPECT_EQ(key.GetDWORD("FLStyle", 0), 2u);
    EXPECT_EQ(Dword("FLStyle"), 3u);
}

}  // namespace
