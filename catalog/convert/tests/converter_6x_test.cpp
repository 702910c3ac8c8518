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
    for (const char* t : {"Thumb", "FileType", "AssetType", "Asset", "JoinFieldSetFileType", "JoinAssetTypeFileType",
                          "LookupListItem", "LookupValueItem"})
        OldCatalog::MakeTable(folder + "/" + t + ".dbf", {{"ID", 'B', 8}}, {}, {{{"ID", 1}}, {{"ID", 2}}});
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
    EXPECT_EQ(2 + 4 + 7 + 2 * 7 + 2 + 4 + 3, conv.Total());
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

    // A conversion without the item passes is refused and changes nothing.
    CDBConverterIDs ids;
    EXPECT_EQ(DB_NO_CATALOG, c.Core()->MaintenanceInterface()->ConvertDatabase(3, oldFolder, "", &ids, nullptr, nullptr, false));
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
