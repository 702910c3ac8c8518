// The asset-type tables as part of a catalog: made and filled with a new
// catalog, opened and closed with it, made again when a catalog lacks them,
// and walked after the tables their rows refer to. Also the Asset table's
// refill from another copy of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class AssetTypeTablesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
    }
    CDBTableManager* Tm() { return conn.Core()->TableManager(); }
    std::string file(const std::string& name) const { return catalogPath + "/" + name; }
    void RemoveTable(const std::string& name) {
        for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(file(name + ext));
        ASSERT_FALSE(fs::exists(file(name + ".dbf")));
    }
    std::vector<std::string> AssetTypeNames() {
        CDBAssetTypeList list;
        EXPECT_EQ(DB_OK, Tm()->AssetTypeTable()->GetRecordList(list));
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list.Count(); ++i) names.push_back(list.At(i)->NAME);
        return names;
    }
    std::vector<std::int64_t> FileTypesOf(std::int64_t assetType) {
        CDBFileTypeList list;
        EXPECT_EQ(DB_OK, Tm()->JoinAssetTypeFileTypeTable()->GetFileTypesOfAssetType(assetType, list));
        return list.Ids();
    }
    std::string ErrorLog() {
        std::ifstream log(dir.file("DBErrors.log"));
        return std::string((std::istreambuf_iterator<char>(log)), {});
    }
};

TEST_F(AssetTypeTablesTest, NewCatalogHasTheDefaultTypeRows) {
    for (const char* name : {"AssetType.dbf", "AssetType.cdx", "JoinAssetTypeFileType.dbf", "JoinAssetTypeFileType.cdx"})
        EXPECT_TRUE(fs::exists(file(name))) << name;
    ASSERT_TRUE(Tm()->AssetTypeTable()->IsOpen());
    ASSERT_TRUE(Tm()->JoinAssetTypeFileTypeTable()->IsOpen());

    CDBAssetTypeList types;
    ASSERT_EQ(DB_OK, Tm()->AssetTypeTable()->GetRecordList(types));
    ASSERT_EQ(1u, types.Count());
    EXPECT_EQ(1, types.At(0)->ASST_TP_ID);
    EXPECT_EQ("All", types.At(0)->NAME);
    EXPECT_EQ("All assets", types.At(0)->DESCR);

    CDBFileTypeRec folder, general;
    folder.FILE_TP_ID = 1;
    general.FILE_TP_ID = 2;
    ASSERT_EQ(DB_OK, Tm()->FileTypeTable()->GetRecord(folder));
    ASSERT_EQ(DB_OK, Tm()->FileTypeTable()->GetRecord(general));
    EXPECT_EQ("Folder", folder.NAME);
    EXPECT_EQ("File", general.NAME);
    // Only the folder-entry type belongs to the default asset type.
    EXPECT_EQ((std::vector<std::int64_t>{1}), FileTypesOf(1));
}

TEST_F(AssetTypeTablesTest, JoinChecksAgainstTheCatalogsOwnTypeTables) {
    CDBJoinAssetTypeFileTypeTable* joins = Tm()->JoinAssetTypeFileTypeTable();
    std::int64_t id = 0;
    struct Case {
        const char* name;
        std::int64_t fileType, assetType;
        int want;
    } const cases[] = {
        {"pair already there", 1, 1, DB_ALREADY_EXISTS},
        {"absent asset type", 2, 99, DB_NO_REFERENCED_ID},
        {"absent file type", 99, 1, DB_NO_REFERENCED_ID},
        {"new pair", 2, 1, DB_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, joins->AddRecord(c.fileType, c.assetType, id));
    }
    EXPECT_EQ((std::vector<std::int64_t>{1, 2}), FileTypesOf(1));
}

TEST_F(AssetTypeTablesTest, TablesCloseAndReopenWithTheCatalog) {
    CDBAssetTypeRec extra;
    extra.NAME = "Pictures";
    ASSERT_EQ(DB_OK, Tm()->AssetTypeTable()->AddRecord(extra));
    ASSERT_EQ(DB_OK, Tm()->CloseTables());
    EXPECT_FALSE(Tm()->AssetTypeTable()->IsOpen());
    EXPECT_FALSE(Tm()->JoinAssetTypeFileTypeTable()->IsOpen());
    ASSERT_EQ(DB_OK, Tm()->OpenTables(0));
    EXPECT_EQ((std::vector<std::string>{"All", "Pictures"}), AssetTypeNames());
    EXPECT_EQ((std::vector<std::int64_t>{1}), FileTypesOf(1));
    EXPECT_EQ("", ErrorLog());
}

// A catalog made before the asset-type tables existed, or one that lost
// them, still opens; what it had in the surviving table is kept where the
// ids still mean the same thing.
TEST_F(AssetTypeTablesTest, MissingTablesAreMadeAgainAtOpen) {
    struct Case {
        const char* name;
        std::vector<std::string> removed;
        std::vector<std::string> wantTypes;
        std::vector<std::int64_t> wantFileTypesOfFirst;
        std::vector<std::string> wantLog;
    } const cases[] = {
        {"older catalog without either table",
         {"AssetType", "JoinAssetTypeFileType"},
         {"All"},
         {1},
         {"AssetType Table AssetType.dbf is missing", "JoinAssetTypeFileType Table JoinAssetTypeFileType.dbf is missing"}},
        {"asset types lost: their links are purged",
         {"AssetType"},
         {"All"},
         {1},
         {"AssetType Table AssetType.dbf is missing", "JoinAssetTypeFileType.dbf must be purged"}},
        {"links lost: the asset types stay",
         {"JoinAssetTypeFileType"},
         {"All", "Pictures"},
         {},
         {"JoinAssetTypeFileType Table JoinAssetTypeFileType.dbf is missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(DB_OK, conn.Disconnect());
        fs::remove_all(catalogPath);
        fs::remove(dir.file("DBErrors.log"));
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        CDBAssetTypeRec extra;
        extra.NAME = "Pictures";
        ASSERT_EQ(DB_OK, Tm()->AssetTypeTable()->AddRecord(extra));
        std::int64_t id = 0;
        ASSERT_EQ(DB_OK, Tm()->JoinAssetTypeFileTypeTable()->AddRecord(2, extra.ASST_TP_ID, id));
        ASSERT_EQ(DB_OK, conn.Disconnect());
        for (const std::string& t : c.removed) RemoveTable(t);

        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
        ASSERT_TRUE(Tm()->AssetTypeTable()->IsOpen());
        ASSERT_TRUE(Tm()->JoinAssetTypeFileTypeTable()->IsOpen());
        EXPECT_EQ(c.wantTypes, AssetTypeNames());
        EXPECT_EQ(c.wantFileTypesOfFirst, FileTypesOf(1));
        // No link survives to an asset type that is not there any more.
        if (c.wantTypes.size() == 1) {
            EXPECT_TRUE(FileTypesOf(2).empty());
        }
        const std::string log = ErrorLog();
        for (const std::string& w : c.wantLog) EXPECT_NE(std::string::npos, log.find(w)) << log;

        // The next open finds everything in place and says nothing more.
        ASSERT_EQ(DB_OK, conn.Disconnect());
        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
        EXPECT_EQ(c.wantTypes, AssetTypeNames());
        EXPECT_EQ(log, ErrorLog());
    }
}

TEST_F(AssetTypeTablesTest, ReadOnlyOpenOfAnOlderCatalogLeavesItUnchanged) {
    ASSERT_EQ(DB_OK, conn.Disconnect());
    RemoveTable("AssetType");
    RemoveTable("JoinAssetTypeFileType");
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    EXPECT_FALSE(Tm()->AssetTypeTable()->IsOpen());
    EXPECT_FALSE(Tm()->JoinAssetTypeFileTypeTable()->IsOpen());
    EXPECT_FALSE(fs::exists(file("AssetType.dbf")));
    CDBAssetTypeList list;
    EXPECT_EQ(DB_TABLE_NOT_OPEN, Tm()->AssetTypeTable()->GetRecordList(list));
}

TEST_F(AssetTypeTablesTest, TablesComeAfterTheTablesTheirRowsReferTo) {
    const std::vector<CDBTableBase*> tables = Tm()->Tables();
    auto pos = [&](const CDBTableBase* t) {
        auto it = std::find(tables.begin(), tables.end(), t);
        EXPECT_NE(tables.end(), it) << t->TableName();
        return it - tables.begin();
    };
    EXPECT_LT(pos(Tm()->FileTypeTable()), pos(Tm()->JoinAssetTypeFileTypeTable()));
    EXPECT_LT(pos(Tm()->AssetTypeTable()), pos(Tm()->JoinAssetTypeFileTypeTable()));
    EXPECT_LT(pos(Tm()->LookupListTable()), pos(Tm()->LookupListItemTable()));
}

TEST_F(AssetTypeTablesTest, AssetTableRefillKeepsEveryRow) {
    const std::int64_t top = AddRoot();
    const std::int64_t a = AddAsset(top, "a.jpg");
    const std::int64_t b = AddAsset(top, "b.jpg");

    CDBConnection other;
    ASSERT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
    CDBAssetTable* theirs = other.Core()->TableManager()->AssetTable();
    ASSERT_EQ(DB_OK, theirs->CopyRecordsFrom(*Tm()->AssetTable(), 1, nullptr));

    long count = 0;
    ASSERT_EQ(DB_OK, theirs->GetRecordCount(true, count));
    EXPECT_EQ(2, count);
    struct Want {
        std::int64_t id;
        const char* name;
    } const wants[] = {{a, "a.jpg"}, {b, "b.jpg"}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        CDBAssetRec rec;
        ASSERT_EQ(DB_OK, theirs->GetAssetInfo(w.id, AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME, rec));
        EXPECT_EQ(w.name, rec.NAME);
        EXPECT_EQ(2, rec.FILE_TP_ID);
        EXPECT_EQ(top, rec.FOLDER_ID);
    }
    ASSERT_EQ(DB_OK, other.Disconnect());
}

}  // namespace
}  // namespace cat::test
