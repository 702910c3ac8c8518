// Catalogs of the 6.x generation, made here from their tables: the check,
// the progress total, the tree passes over nested sets, and the roots a
// conversion would offer.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/convert/db_converters.h"
#include "catalog/convert/tests/old_catalog.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_thumb_table.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

using Convert6XTest = ConverterTest;

void MakeConfig(const std::string& folder, int major) {
    fs::remove(folder + "/Config.dbf");
    OldCatalog::MakeTable(folder + "/Config.dbf", {{"MAJOR_VER", 'I', 4}, {"MINOR_VER", 'I', 4}}, {},
                          {{{"MAJOR_VER", major}, {"MINOR_VER", 99}}});
}

// A 6.x catalog: roots of every type, folders and categories as nested
// sets (with a deleted enclosing folder), links to kept and left-out items.
void Make6X(const std::string& folder) {
    fs::create_directories(folder);
    MakeConfig(folder, 0);
    OldCatalog::MakeTable(folder + "/FolderRoot.dbf",
                          {{"FOLD_RT_ID", 'B', 8}, {"NAME", 'C', 40}, {"DISC_ID", 'C', 40}, {"ROOT_TYPE", 'C', 20},
                           {"SYS_PATH", 'C', 120}},
                          {},
                          {{{"FOLD_RT_ID", 1}, {"NAME", "C:"}, {"DISC_ID", "d1"}, {"ROOT_TYPE", " local "}, {"SYS_PATH", "/c"}},
                           {{"FOLD_RT_ID", 2}, {"NAME", "Stick"}, {"DISC_ID", "d2"}, {"ROOT_TYPE", "Removable"}},
                           {{"FOLD_RT_ID", 3}, {"NAME", "Disc"}, {"DISC_ID", "d3"}, {"ROOT_TYPE", "PhotoDisc"}},
                           {{"FOLD_RT_ID", 4}, {"NAME", "Other"}, {"DISC_ID", "d4"}, {"ROOT_TYPE", "removable"}}});
    const std::vector<OldField> folderFields = {{"FOLDER_ID", 'B', 8},  {"NAME", 'C', 100},     {"FOLD_RT_ID", 'B', 8},
                                                {"FOLDR_TYPE", 'I', 4}, {"IS_EXCLUDE", 'L', 1}, {"LEFT_WALK", 'B', 8},
                                                {"RIGHT_WALK", 'B', 8}};
    auto f = [](int id, const char* name, int root, int left, int right, const char* exclude) {
        return OldRow{{"FOLDER_ID", id},   {"NAME", name},        {"FOLD_RT_ID", root},
                      {"LEFT_WALK", left}, {"RIGHT_WALK", right}, {"IS_EXCLUDE", exclude}};
    };
    OldCatalog::MakeTable(folder + "/Folder.dbf", folderFields, {{"FR_IT_TAG", "FOLD_RT_ID"}},
                          {f(10, "\\", 1, 1, 40, "F"), f(11, "Photos", 1, 2, 12, "T"), f(12, "2020", 1, 5, 6, "?"),
                           f(13, "Gone", 1, 20, 30, "F"), f(14, "Orphan", 1, 21, 22, "F"), f(20, "\\", 2, 1, 4, "F"),
                           f(21, "Sub", 2, 2, 3, "F")});
    {
        // Folder 13 is deleted: 14 then has no enclosing folder but the top
        // one, which does enclose it.
        xbase::Code4 code;
        xbase::Data4 d;
        ASSERT_EQ(0, d.open(code, (folder + "/Folder.dbf").c_str()));
        ASSERT_EQ(0, d.go(4));
        d.deleteRec();
        d.close();
    }
    OldCatalog::MakeTable(folder + "/CategoryRoot.dbf", {{"CAT_ROOTID", 'B', 8}, {"NAME", 'C', 60}}, {},
                          {{{"CAT_ROOTID", 1}, {"NAME", "Family"}}, {{"CAT_ROOTID", 2}, {"NAME", "Temporary categories 1999"}}});
    auto c = [](int id, const char* name, int root, int left, int right, int icon) {
        return OldRow{{"CAT_ID", id}, {"NAME", name}, {"CAT_ROOTID", root}, {"LEFT_WALK", left}, {"RIGHT_WALK", right},
                      {"ICON_ID", icon}, {"ATTRIBS", 2}};
    };
    OldCatalog::MakeTable(folder + "/Category.dbf",
                          {{"CAT_ID", 'C', 20}, {"NAME", 'C', 40}, {"CAT_ROOTID", 'B', 8}, {"ATTRIBS", 'I', 4},
                           {"ICON_ID", 'I', 4}, {"LEFT_WALK", 'B', 8}, {"RIGHT_WALK", 'B', 8}},
                          {{"CR_ID_TAG", "CAT_ROOTID"}},
                          {c(100, "Kids", 1, 1, 10, 77), c(101, "Anna", 1, 2, 3, 0), c(102, "Lost", 1, 50, 60, 0),
                           c(200, "Scratch", 2, 1, 2, 0)});
    OldCatalog::MakeTable(folder + "/JoinCategoryAsset.dbf",
                          {{"CAT_ID", 'B', 8}, {"ASSET_ID", 'B', 8}, {"SORT_ORDER", 'I', 4}}, {},
                          {{{"CAT_ID", 101}, {"ASSET_ID", 7}, {"SORT_ORDER", 3}},
                           {{"CAT_ID", 200}, {"ASSET_ID", 7}},
                           {{"CAT_ID", 101}, {"ASSET_ID", 8}}});
    OldCatalog::MakeTable(folder + "/JoinFieldSetFileType.dbf", {{"ID", 'B', 8}}, {}, {{{"ID", 1}}, {{"ID", 2}}});
    OldCatalog::MakeTable(folder + "/FileType.dbf", {{"FILE_TP_ID", 'B', 8}, {"NAME", 'C', 40}, {"EXT_LIST", 'C', 100}}, {},
                          {{{"FILE_TP_ID", 1}, {"NAME", "Folder"}}, {{"FILE_TP_ID", 2}, {"NAME", "JPEG"}, {"EXT_LIST", "*.jpg"}}});
    OldCatalog::MakeTable(folder + "/AssetType.dbf", {{"ASST_TP_ID", 'B', 8}, {"NAME", 'C', 40}, {"DESCR", 'C', 100}}, {},
                          {{{"ASST_TP_ID", 1}, {"NAME", "Images"}, {"DESCR", "Photos"}}});
    OldCatalog::MakeTable(folder + "/JoinAssetTypeFileType.dbf", {{"FILE_TP_ID", 'B', 8}, {"ASST_TP_ID", 'B', 8}}, {},
                          {{{"FILE_TP_ID", 2}, {"ASST_TP_ID", 1}}});
    // Lists: 1 (left out), 2 (image types), 9 (keywords in the test's ids).
    OldCatalog::MakeTable(folder + "/LookupListItem.dbf",
                          {{"LLITEM_ID", 'B', 8}, {"LUL_ID", 'B', 8}, {"KEY", 'C', 40}, {"VALUE", 'C', 100}},
                          {{"LL_ID_TAG", "LUL_ID"}},
                          {{{"LLITEM_ID", 50}, {"LUL_ID", 1}, {"KEY", "x"}, {"VALUE", "gone"}},
                           {{"LLITEM_ID", 60}, {"LUL_ID", 2}, {"KEY", "scan  "}, {"VALUE", "Scan"}},
                           {{"LLITEM_ID", 70}, {"LUL_ID", 9}, {"KEY", "a"}, {"VALUE", "red car"}},
                           {{"LLITEM_ID", 71}, {"LUL_ID", 9}, {"KEY", "b"}, {"VALUE", "red,car  "}},
                           {{"LLITEM_ID", 72}, {"LUL_ID", 9}, {"KEY", "c"}, {"VALUE", "Red car"}}});
    auto a = [](int id, const char* name, int folderId) {
        return OldRow{{"ASSET_ID", id}, {"DISPNAME", name}, {"FOLDER_ID", folderId}, {"FILE_TP_ID", 2},
                      {"COL0000001", 1234}, {"COL0000005", "T"}, {"COL0000006", "F"}, {"COL0000016", "Sea"},
                      {"COL0000019", 4}};
    };
    OldCatalog::MakeTable(folder + "/Asset.dbf",
                          {{"ASSET_ID", 'B', 8},   {"DISPNAME", 'M', 4},   {"NAME", 'C', 20},     {"FOLDER_ID", 'B', 8},
                           {"FILE_TP_ID", 'B', 8}, {"CRC", 'I', 4},        {"SORT_ORDER", 'I', 4}, {"COL0000001", 'B', 8},
                           {"COL0000002", 'T', 8}, {"COL0000005", 'L', 1}, {"COL0000006", 'L', 1}, {"COL0000016", 'M', 4},
                           {"COL0000019", 'I', 4}},
                          {}, {a(7, "seven.jpg  ", 12), a(8, "eight.jpg", 21), a(9, "", 12), a(30, "disc.jpg", 30)});
    OldCatalog::MakeTable(folder + "/LookupValueItem.dbf", {{"FLD_SET_ID", 'B', 8}, {"ASSET_ID", 'B', 8}, {"LLITEM_ID", 'B', 8}},
                          {{"ASS_ID_TAG", "ASSET_ID"}},
                          {{{"FLD_SET_ID", 3}, {"ASSET_ID", 7}, {"LLITEM_ID", 99}},
                           {{"FLD_SET_ID", 14}, {"ASSET_ID", 7}, {"LLITEM_ID", 60}},
                           {{"FLD_SET_ID", 20}, {"ASSET_ID", 7}, {"LLITEM_ID", 71}},
                           {{"FLD_SET_ID", 20}, {"ASSET_ID", 8}, {"LLITEM_ID", 70}}});
    OldCatalog::MakeTable(folder + "/Thumb.dbf",
                          {{"ASSET_ID", 'B', 8}, {"CRC", 'I', 4}, {"SIZE", 'I', 4}, {"WIDTH", 'I', 4}, {"HEIGHT", 'I', 4},
                           {"THUMBNAIL", 'M', 4}},
                          {{"ASS_ID_TAG", "ASSET_ID"}},
                          {{{"ASSET_ID", 30}, {"CRC", 5}, {"SIZE", 3}, {"WIDTH", 4}, {"HEIGHT", 5}, {"THUMBNAIL", "abcdef"}},
                           {{"ASSET_ID", 7}, {"CRC", 5}, {"SIZE", 3}, {"THUMBNAIL", "xyz"}}});
    // A folder on the PhotoDisc root for the thumbnail pass.
    OldCatalog::AppendRows(folder + "/Folder.dbf", {{{"FOLDER_ID", 30}, {"NAME", "\\"}, {"FOLD_RT_ID", 3},
                                                      {"LEFT_WALK", 1}, {"RIGHT_WALK", 2}, {"IS_EXCLUDE", "F"}}});
}

TEST_F(Convert6XTest, TheTreePassesRebuildRootsFoldersAndCategories) {
    const std::string oldFolder = dir.file("old6");
    Make6X(oldFolder);
    const auto before = FolderBytes(oldFolder);
    CDBConnection c;
    OpenTarget(c, "new");
    CDB6XConverter conv(c.Core(), oldFolder, nullptr, nullptr, nullptr);
    EXPECT_EQ(DB_OK, conv.CheckVersion());
    ASSERT_EQ(DB_OK, conv.CountRecords());
    EXPECT_EQ(2, conv.ThumbnailRecords());
    EXPECT_EQ(2 + 4 + 8 + 2 + 1 + 4 + 2 + 1 + 5 + 4 + 2 + 4 + 3, conv.Total());
    ASSERT_EQ(DB_OK, conv.ConvertFolderRoots6X());
    ASSERT_EQ(DB_OK, conv.ConvertFolders6X());
    // The assets the links name: 7 kept, 8 in a left-out folder.
    ASSERT_EQ(DB_OK, c.Core()->TableManager()->AssetTable()->DisableAutoIncrement());
    for (std::int64_t id : {7, 8}) {
        CDBAssetRec asset;
        asset.ASSET_ID = id;
        asset.FOLDER_ID = 12;
        asset.FILE_TP_ID = 2;
        asset.NAME = "p" + std::to_string(id) + ".jpg";
        ASSERT_EQ(DB_OK, c.Core()->AssetInterface()->AddAssetDirect(&asset));
    }
    conv.SkippedAssets().insert(8);
    ASSERT_EQ(DB_OK, conv.ConvertCategoryRoots6X());
    ASSERT_EQ(DB_OK, conv.ConvertCategories6X());
    ASSERT_EQ(DB_OK, conv.ConvertCategoryLinks6X());
    EXPECT_EQ(before, FolderBytes(oldFolder));
    CDBTableManager* tm = c.Core()->TableManager();

    // "Removable" is left out with its folders; "removable" is another type.
    EXPECT_EQ(std::set<std::int64_t>{2}, conv.SkippedRoots());
    EXPECT_EQ((std::set<std::int64_t>{20, 21}), conv.SkippedFolders());
    for (auto [id, kept] : {std::pair{1, true}, {2, false}, {3, true}, {4, true}}) {
        CDBFolderRootRec root;
        root.FOLD_RT_ID = id;
        EXPECT_EQ(kept, tm->FolderRootTable()->GetRecord(root) == DB_OK) << id;
    }
    // Parents from the nested sets; the exclusion flag from "T" only.
    struct Expect {
        std::int64_t id, parent;
        int exclude;
    } folders[] = {{10, 0, -1}, {11, 10, 1}, {12, 11, -1}, {14, 10, -1}};
    for (const Expect& e : folders) {
        CDBFolderRec rec;
        rec.FOLDER_ID = e.id;
        ASSERT_EQ(DB_OK, tm->FolderTable()->GetRecord(rec)) << e.id;
        EXPECT_EQ(e.parent, rec.PRNT_ID) << e.id;
        EXPECT_EQ(e.exclude, rec.IS_EXCLUDE) << e.id;
    }
    CDBFolderRec gone;
    gone.FOLDER_ID = 13;
    EXPECT_NE(DB_OK, tm->FolderTable()->GetRecord(gone));

    // Category roots take their first category's icon; the temporary root
    // stays behind with its categories and links.
    CDBCategoryRootRec family, temporary;
    ASSERT_EQ(DB_OK, tm->CategoryRootTable()->FindByName("Family", family));
    EXPECT_EQ(77, family.ICON_ID);
    EXPECT_NE(DB_OK, tm->CategoryRootTable()->FindByName("Temporary categories 1999", temporary));
    CDBCategoryInterface* categories = c.Core()->CategoryInterface();
    for (auto [id, parent] : {std::pair<std::int64_t, std::int64_t>{100, 0}, {101, 100}, {102, 0}}) {
        CDBCategoryRec rec;
        ASSERT_EQ(DB_OK, categories->GetCategoryInfo(id, &rec)) << id;
        EXPECT_EQ(parent, rec.PRNT_ID) << id;
    }
    CDBCategoryRec scratch;
    EXPECT_NE(DB_OK, categories->GetCategoryInfo(200, &scratch));
    CDBIDVector anna;
    ASSERT_EQ(DB_OK, tm->JoinCategoryAssetTable()->GetGroupAssetIDs(101, anna));
    EXPECT_EQ(CDBIDVector{7}, anna);

    c.Disconnect();
}

TEST_F(Convert6XTest, AWholeCatalogConvertsWithItsItems) {
    const std::string oldFolder = dir.file("old6");
    Make6X(oldFolder);
    const auto before = FolderBytes(oldFolder);
    CDBConnection c;
    OpenTarget(c, "new");
    CDBTableManager* tm = c.Core()->TableManager();
    CDBConverterIDs ids;
    ids.IDs[15] = 9;  // the old keyword list id as the importer hands it
    ids.IDs[16] = 2;
    ASSERT_EQ(DB_OK, c.Core()->MaintenanceInterface()->ConvertDatabase(3, oldFolder, "", &ids, nullptr, nullptr, false));
    EXPECT_EQ(before, FolderBytes(oldFolder));

    // Assets from their numbered columns; the one in a removable folder
    // and the nameless one are not taken over.
    CDBAssetRec seven;
    ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(7, ~0ull, seven));
    EXPECT_EQ("seven.jpg", seven.NAME);
    EXPECT_EQ(1234, seven.SIZE);
    EXPECT_EQ(1, seven.ISREADONLY);
    EXPECT_EQ(255, seven.ISHIDDEN & 0xFF);
    EXPECT_EQ("Sea", seven.CAPTION);
    EXPECT_EQ(4, seven.RATING);
    EXPECT_EQ(60, seven.IMAGE_TYPE) << "the field-set 14 value, not the first one";
    EXPECT_NE(0, seven.FTMODIFIED);
    EXPECT_EQ(seven.FTMODIFIED, seven.LMTSCNCMPL);
    for (std::int64_t id : {8, 9}) EXPECT_NE(DB_OK, tm->AssetTable()->CheckAssetExists(id)) << id;

    // Keyword items of one cleaned text are one; case keeps them apart.
    CDBLookupListItemRec item;
    EXPECT_NE(DB_OK, tm->LookupListItemTable()->GetItemInfo(50, item)) << "list 1 is left out";
    ASSERT_EQ(DB_OK, tm->LookupListItemTable()->GetItemInfo(70, item));
    EXPECT_EQ("red_car", item.VALUE);
    EXPECT_NE(DB_OK, tm->LookupListItemTable()->GetItemInfo(71, item));
    ASSERT_EQ(DB_OK, tm->LookupListItemTable()->GetItemInfo(72, item));
    EXPECT_EQ("Red_car", item.VALUE);
    ASSERT_EQ(DB_OK, tm->LookupListItemTable()->GetItemInfo(60, item));
    EXPECT_EQ(2, item.LUL_ID);

    // Thumbnails only for the assets on PhotoDisc roots, in both tables.
    for (std::int64_t table : {1, 2}) {
        CDBThumbnailRec t;
        ASSERT_EQ(DB_OK, tm->ThumbTable(table)->GetThumbnailByAssetID(30, t)) << table;
        EXPECT_EQ("abc", t.Image);
        EXPECT_NE(DB_OK, tm->ThumbTable(table)->GetThumbnailByAssetID(7, t)) << table;
    }
    c.Disconnect();
}

TEST_F(Convert6XTest, TheCheckAndTheCountRefuseWhatIsNotAUsable6XCatalog) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        int check, count;
    } cases[] = {
        {"major version 1", [](const std::string& f) { MakeConfig(f, 1); }, DB_NEWER_VERSION, DB_OK},
        {"major version -1", [](const std::string& f) { MakeConfig(f, -1); }, DB_OLDER_VERSION, DB_OK},
        {"no Config.dbf", [](const std::string& f) { fs::remove(f + "/Config.dbf"); }, DB_TABLE_NOT_OPEN, DB_OK},
        {"an empty Config.dbf",
         [](const std::string& f) {
             fs::remove(f + "/Config.dbf");
             OldCatalog::MakeTable(f + "/Config.dbf", {{"MAJOR_VER", 'I', 4}}, {}, {});
         },
         DB_KIT_ERROR, DB_OK},
        {"no thumbnails", [](const std::string& f) { fs::remove(f + "/Thumb.dbf"); }, DB_OK, DB_OK},
        {"no JoinFieldSetFileType.dbf", [](const std::string& f) { fs::remove(f + "/JoinFieldSetFileType.dbf"); }, DB_OK,
         DB_TABLE_NOT_OPEN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string folder = dir.file(std::string("old-") + k.what);
        Make6X(folder);
        k.damage(folder);
        CDB6XConverter conv(nullptr, folder, nullptr, nullptr, nullptr);
        EXPECT_EQ(k.check, conv.CheckVersion());
        EXPECT_EQ(k.count, conv.CountRecords());
    }
}

TEST_F(Convert6XTest, AFailedConversionLeavesBothCatalogsAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        int code;
    } cases[] = {
        {"no JoinFieldSetFileType.dbf", [](const std::string& f) { fs::remove(f + "/JoinFieldSetFileType.dbf"); },
         DB_TABLE_NOT_OPEN},
        {"an asset table of another layout",
         [](const std::string& f) {
             fs::remove(f + "/Asset.dbf");
             OldCatalog::MakeTable(f + "/Asset.dbf", {{"ASSET_ID", 'B', 8}, {"DISPNAME", 'M', 4}}, {},
                                   {{{"ASSET_ID", 1}, {"DISPNAME", "x.jpg"}}});
         },
         DB_KIT_ERROR},
        {"a newer generation", [](const std::string& f) { MakeConfig(f, 1); }, DB_NEWER_VERSION},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string folder = dir.file(std::string("old-") + k.what);
        Make6X(folder);
        k.damage(folder);
        const auto before = FolderBytes(folder);
        CDBConnection c;
        OpenTarget(c, std::string("new-") + k.what);
        CDBConverterIDs ids;
        EXPECT_EQ(k.code, c.Core()->MaintenanceInterface()->ConvertDatabase(3, folder, "", &ids, nullptr, nullptr, false));
        EXPECT_EQ(before, FolderBytes(folder));
        CDBFolderRootRec root;
        root.FOLD_RT_ID = 1;
        EXPECT_NE(DB_OK, c.Core()->TableManager()->FolderRootTable()->GetRecord(root)) << "the catalog took a part";
        c.Disconnect();
    }
}

TEST_F(Convert6XTest, OnlyLocalRootsAreOfferedForListing) {
    const std::string oldFolder = dir.file("old6");
    Make6X(oldFolder);
    CDBConnection c;
    OpenTarget(c, "new");
    for (int kind : {3, 4}) {
        CDBFolderRootList roots;
        ASSERT_EQ(DB_OK, c.Core()->MaintenanceInterface()->GetConversionFolderRootList(kind, oldFolder, &roots));
        ASSERT_EQ(1u, roots.Count()) << kind;
        EXPECT_EQ("C:", roots.Find(1)->NAME);
    }
    c.Disconnect();
}

}  // namespace
}  // namespace cat::test
