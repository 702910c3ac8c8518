// Assets between catalogs: the exchange document written from one catalog
// and read into an empty one (trees and assignments come along), the
// documents folder written relative, selections expanded by folder entries,
// the copy of a selection with what belongs to it, and a backup's copy with
// its folders rebuilt from the target locations.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

long Rows(const std::string& folder, const std::string& table) {
    xbase::Code4 code;
    xbase::Data4 d;
    if (d.open(code, (folder + "/" + table + ".dbf").c_str()) != 0) return -1;
    long live = 0;
    d.select(nullptr);
    for (int kit = d.top(); kit == 0 && !d.eof(); kit = d.skip(1)) live += d.deleted() ? 0 : 1;
    d.close();
    return live;
}

class AssetExchangeTest : public OrganisingTest {
protected:
    std::int64_t Folder(const std::string& path) {
        std::int64_t id = 0;
        EXPECT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, path, 1, &id));
        return id;
    }
    // The assets' names with the paths of their categories, keywords and
    // collections, as a catalog holds them.
    static std::map<std::string, std::vector<std::string>> Assignments(CDBTableManager* m, std::int64_t folder) {
        std::map<std::string, std::vector<std::string>> out;
        CDBAssetList list;
        EXPECT_EQ(DB_OK, m->AssetTable()->GetAssetListByFolder(folder, false, list));
        for (std::size_t i = 0; i < list.Count(); ++i) {
            std::vector<std::string>& paths = out[list.At(i)->NAME];
            const std::int64_t id = list.Ids()[i];
            CDBJoinCategoryAssetTable::List cats;
            EXPECT_EQ(DB_OK, m->JoinCategoryAssetTable()->GetAssetJoinList(id, cats));
            for (std::size_t k = 0; k < cats.Count(); ++k) {
                std::string p = "C:";
                EXPECT_EQ(DB_OK, m->CategoryTable()->GetPath(cats.At(k)->CAT_ID, p));
                paths.push_back(p);
            }
            CDBJoinKeywordAssetTable::List kws;
            EXPECT_EQ(DB_OK, m->JoinKeywordAssetTable()->GetAssetJoinList(id, kws));
            for (std::size_t k = 0; k < kws.Count(); ++k) {
                std::string p = "K:";
                EXPECT_EQ(DB_OK, m->KeywordTable()->GetPath(kws.At(k)->KW_ID, p));
                paths.push_back(p);
            }
            CDBCollectionAssetTable::List cols;
            EXPECT_EQ(DB_OK, m->CollectionAssetTable()->GetAssetJoins(id, cols));
            for (std::size_t k = 0; k < cols.Count(); ++k) {
                std::string p = "L:";
                EXPECT_EQ(DB_OK, m->CollectionTable()->GetCollectionPath(cols.At(k)->COL_ID, p));
                paths.push_back(p);
            }
            std::sort(paths.begin(), paths.end());
        }
        return out;
    }
};

TEST_F(AssetExchangeTest, DocumentCarriesTreesAndAssignmentsIntoAnEmptyCatalog) {
    int created = 0;
    std::int64_t paris = 0, birds = 0, rome = 0;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->FindOrCreatePath("Places\\Europe\\Paris", true, 4, created, paris));
    ASSERT_EQ(DB_OK, T()->KeywordTable()->FindOrCreatePath("Animals\\Birds", true, created, birds));
    ASSERT_EQ(DB_OK, T()->CollectionTable()->GetCollectionIDByPath("Trips\\Rome", true, 0, created, rome));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(paris, assets.data(), 2));
    ASSERT_EQ(DB_OK, T()->JoinKeywordAssetTable()->AddRecords(birds, assets.data() + 1, 2));
    ASSERT_EQ(DB_OK, T()->CollectionAssetTable()->AddRecords(rome, assets.data(), 1));
    CDBAssetRec captioned;
    captioned.ASSET_ID = assets[0];
    captioned.CAPTION = "Tour Eiffel";
    captioned.QELDATE = JoinTimestamp(DateParts{2019, 7, 14, 12, 0, 0, 0});
    captioned.FieldMask = AssetMask::CAPTION | AssetMask::QELDATE;
    ASSERT_EQ(DB_OK, T()->AssetTable()->UpdateRecord(captioned, false));

    CXMLDocument doc;
    ASSERT_EQ(DB_OK, T()->KeywordTable()->ExportXml(doc));
    ASSERT_EQ(DB_OK, T()->CategoryTable()->ExportXml(doc));
    const CDBIDVector none;
    ASSERT_EQ(DB_OK, T()->AssetTable()->ExportAssetsToXML(0, none, doc, "<Local\\disc-C:>\\Users", "<x>\\y"));
    ASSERT_EQ(6u, doc.Assets.size());
    ASSERT_EQ(1u, doc.FolderRoots.size());
    EXPECT_EQ("Local\\disc-C:", doc.FolderRoots[0].DBRootPath);
    EXPECT_EQ("2019-07-14T12:00:00.000", doc.Assets[0].DBDate);

    // The other catalog knows the drive; keywords, then categories, then assets.
    CDBTableManager* o = Other();
    CDBFolderRootRec drive;
    drive.NAME = "C:";
    drive.ROOT_TYPE = "Local";
    drive.DISC_ID = "disc-C:";
    std::int64_t theirTop = 0;
    ASSERT_EQ(DB_OK, other.GetFolderInterface()->AddFolderRoot(&drive, &theirTop));
    ASSERT_EQ(DB_OK, o->KeywordTable()->ImportXml(nullptr, doc, 0));
    ASSERT_EQ(DB_OK, o->CategoryTable()->ImportXml(nullptr, doc, 0));
    ASSERT_EQ(DB_OK, o->AssetTable()->ImportAssetsFromXML(nullptr, doc, true, true, "<a>\\b", "<c>\\d", {}));
    EXPECT_EQ(Assignments(T(), top), Assignments(o, theirTop));
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, o->AssetTable()->FindAssetID(theirTop, "img0.jpg", id));
    CDBAssetRec back;
    ASSERT_EQ(DB_OK, o->AssetTable()->GetAssetInfo(id, AssetMask::CAPTION | AssetMask::QELDATE, back));
    EXPECT_EQ("Tour Eiffel", back.CAPTION);
    EXPECT_EQ(captioned.QELDATE, back.QELDATE);

    // Errors: texts not in the catalog form, a drive the catalog lacks, a cancel.
    EXPECT_EQ(DB_BAD_ARGUMENT, o->AssetTable()->ImportAssetsFromXML(nullptr, doc, true, true, "plain", "<c>\\d", {}));
    CXMLDocument foreign;
    foreign.Assets.push_back(doc.Assets[0]);
    foreign.Assets[0].Folder = "<Local\\elsewhere>\\x";
    EXPECT_EQ(DB_BAD_DOCUMENT, o->AssetTable()->ImportAssetsFromXML(nullptr, foreign, true, true, "<a>\\b", "<c>\\d", {}));
    struct Cancel : IProgress {
        int Step(const std::string&, int) override { return 0; }
    } cancel;
    EXPECT_EQ(DB_CANCELLED, o->AssetTable()->ImportAssetsFromXML(&cancel, doc, true, true, "<a>\\b", "<c>\\d", {}));
}

TEST_F(AssetExchangeTest, DocumentsFolderIsWrittenRelativeAndExcludedFoldersAreSkipped) {
    const std::int64_t docs = Folder("Users/ann/Documents/Trip");
    const std::int64_t inDocs = AddAsset(docs, "beach.jpg");
    CXMLDocument doc;
    ASSERT_EQ(DB_OK, T()->AssetTable()->ExportAssetsToXML(CDBAssetTable::kSelectAssets, {inDocs}, doc,
                                                          "<Local\\disc-C:>\\Users\\ann\\Documents", "<x>\\y"));
    ASSERT_EQ(1u, doc.Assets.size());
    EXPECT_EQ("%MyDocuments%\\Trip\\", doc.Assets[0].Folder);

    // Read back with another user's documents folder: it lands there.
    ASSERT_EQ(DB_OK, T()->AssetTable()->ImportAssetsFromXML(nullptr, doc, false, false,
                                                            "<Local\\disc-C:>\\Users\\bob\\Docs", "<x>\\y", {}));
    const std::int64_t bobs = Folder("Users/bob/Docs/Trip");
    std::int64_t id = 0;
    EXPECT_EQ(DB_OK, T()->AssetTable()->FindAssetID(bobs, "beach.jpg", id));

    // Into an excluded folder nothing comes.
    CDBFolderRec f;
    f.FOLDER_ID = Folder("Excluded");
    ASSERT_EQ(DB_OK, T()->FolderTable()->GetRecord(f));
    f.IS_EXCLUDE = 1;
    ASSERT_EQ(DB_OK, T()->FolderTable()->EditRecord(f));
    doc.Assets[0].Folder = "<Local\\disc-C:>\\Excluded\\";
    ASSERT_EQ(DB_OK, T()->AssetTable()->ImportAssetsFromXML(nullptr, doc, false, false, "<a>\\b", "<c>\\d", {}));
    EXPECT_EQ(DB_NOT_FOUND, T()->AssetTable()->FindAssetID(f.FOLDER_ID, "beach.jpg", id));
}

TEST_F(AssetExchangeTest, SelectionsExpandFolderEntriesAndCopiesTakeWhatBelongs) {
    const std::int64_t sub = Folder("Sub");
    const std::int64_t deeper = Folder("Sub/Deeper");
    CDBAssetRec entry;
    entry.FOLDER_ID = top;
    entry.FILE_TP_ID = 1;
    entry.NAME = "Sub";
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&entry));
    const std::int64_t s1 = AddAsset(sub, "s1.jpg");
    const std::int64_t d1 = AddAsset(deeper, "d1.jpg");
    CDBIDVector out;
    ASSERT_EQ(DB_OK, T()->AssetTable()->ExpandAssetSelection({assets[0], entry.ASSET_ID}, out));
    EXPECT_EQ((CDBIDVector{assets[0], entry.ASSET_ID, s1, d1}), out);

    int created = 0;
    std::int64_t cat = 0;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->FindOrCreatePath("Places", true, 0, created, cat));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat, &d1, 1));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat, &assets[3], 1));
    const std::string dest = dir.file("selection");
    fs::create_directories(dest);
    ASSERT_EQ(DB_OK, T()->AssetTable()->CopySelectionTo(dest, CDBAssetTable::kSelectFolders, {deeper}, nullptr));
    EXPECT_EQ(1, Rows(dest, "Asset"));
    EXPECT_EQ(1, Rows(dest, "JoinCategoryAsset"));
    EXPECT_EQ(3, Rows(dest, "Folder"));  // the folder, its parent and the top folder
    EXPECT_EQ(1, Rows(dest, "FolderRoot"));
}

TEST_F(AssetExchangeTest, BackupCopyRenumbersAssetsIntoFoldersOfTheirTargets) {
    int created = 0;
    std::int64_t cat = 0;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->FindOrCreatePath("Places", true, 0, created, cat));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat, assets.data(), 3));
    CDBBackupAssetTable* backup = T()->BackupAssetTable();
    ASSERT_EQ(DB_OK, backup->CreateTable());
    CDBBackupAssetEntry e[3];
    e[0].AssetID = assets[0];
    e[0].TargetLocation = "<C:,4A3F-11D2,Local,1>:\\A\\x.jpg";
    e[1].AssetID = assets[1];
    e[1].TargetLocation = "<C:,4A3F-11D2,Local,1>:\\A\\B\\y.jpg";
    e[2].AssetID = assets[2];
    e[2].TargetLocation = "no root part";
    ASSERT_EQ(DB_OK, backup->AddRecords(e, 2));
    const std::string dest = dir.file("backup");
    fs::create_directories(dest);
    ASSERT_EQ(DB_OK, T()->AssetTable()->CopyBackupAssetsTo(dest, 0, 0, "", nullptr));
    std::vector<CDBBackupAssetEntry> rows;
    ASSERT_EQ(DB_OK, backup->GetEntries(rows));
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(rows[0].RootID, rows[1].RootID);
    EXPECT_NE(rows[0].FolderID, rows[1].FolderID);
    // Two folder entries (A in the top folder, B in A) come first.
    EXPECT_EQ(3, rows[0].NewAssetID);
    EXPECT_EQ(4, rows[1].NewAssetID);
    EXPECT_EQ(4, Rows(dest, "Asset"));
    EXPECT_EQ(3, Rows(dest, "Folder"));
    EXPECT_EQ(1, Rows(dest, "FolderRoot"));
    EXPECT_EQ(2, Rows(dest, "JoinCategoryAsset"));

    // The copied catalog names the assets as their targets do.
    xbase::Code4 code;
    xbase::Data4 assetsCopy;
    ASSERT_EQ(0, assetsCopy.open(code, (dest + "/Asset.dbf").c_str()));
    std::set<std::string> names;
    xbase::Field4 name(assetsCopy, "NAME");
    for (int kit = assetsCopy.top(); kit == 0 && !assetsCopy.eof(); kit = assetsCopy.skip(1)) {
        std::string n = name.str();
        n.erase(n.find_last_not_of(' ') + 1);
        names.insert(n);
    }
    assetsCopy.close();
    EXPECT_EQ((std::set<std::string>{"A", "B", "x.jpg", "y.jpg"}), names);

    // A location without a root part stops the build.
    ASSERT_EQ(DB_OK, backup->AddRecords(&e[2], 1));
    EXPECT_EQ(DB_BAD_BACKUP_LOCATION, T()->AssetTable()->CopyBackupAssetsTo(dir.file("bad"), 0, 0, "", nullptr));
    backup->Close();
    EXPECT_EQ(DB_NO_BACKUP_TABLE, T()->AssetTable()->CopyBackupAssetsTo(dest, 0, 0, "", nullptr));
}

}  // namespace
}  // namespace cat::test
