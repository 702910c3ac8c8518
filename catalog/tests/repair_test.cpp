// Opening a damaged catalog: header and index repair through the open
// sequence, and nothing a user stored is lost on the way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/system/registry.h"
#include "platform/xbase/xbase_codes.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class RepairTest : public CatalogTest {
protected:
    // A catalog of 20 assets in one folder, closed again.
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        AddRoot();
        ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "Shots", 1, &folder));
        for (int i = 0; i < 20; ++i) ids.push_back(AddAsset(folder, "shot" + std::to_string(i) + ".jpg", i % 6));
        conn.Disconnect();
    }
    // Every asset that should be there is found by path, name and folder list.
    void ExpectAssets(std::size_t count) {
        std::int64_t id = 0;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetIDByPath(rootId, "Shots/shot" + std::to_string(i) + ".jpg", &id)) << i;
            EXPECT_EQ(ids[i], id);
        }
        CDBAssetList list;
        ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetListByFolder(folder, 0, &list));
        EXPECT_EQ(count, list.Count());
        CDBIDVector byName;
        ASSERT_EQ(DB_OK, conn.GetQueryInterface()->FindAssetsByNamePrefix("SHOT1", &byName));
        EXPECT_EQ(count >= 20 ? 11u : 1u + (count > 10 ? count - 10 : 0), byName.size());
    }
    std::string file(const char* name) const { return catalogPath + "/" + name; }
    std::int64_t folder = 0;
    std::vector<std::int64_t> ids;
};

TEST_F(RepairTest, DeletedIndexIsRebuilt) {
    ASSERT_TRUE(fs::remove(file("Asset.cdx")));
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_TRUE(fs::exists(file("Asset.cdx")));
    EXPECT_EQ(20, conn.Core()->TableManager()->AssetTable()->GetData4()->numTags());
    ExpectAssets(20);
    // The rebuilt index keeps refusing duplicates and finding new rows.
    CDBAssetRec dup;
    dup.FOLDER_ID = folder;
    dup.FILE_TP_ID = 2;
    dup.NAME = "SHOT3.JPG";
    EXPECT_EQ(DB_ALREADY_EXISTS, conn.GetAssetInterface()->AddAsset(&dup));
    const std::int64_t next = AddAsset(folder, "after.jpg");
    EXPECT_GT(next, ids.back());
}

// A write torn by a crash or a kill: the writer's pwrite of a record stops
// at a page boundary, the header's count written or not.
TEST_F(RepairTest, TornWritesKeepEveryWholeRecord) {
    const std::string dbf = file("Asset.dbf");
    unsigned char header[12];
    {
        std::ifstream f(dbf, std::ios::binary);
        f.read(reinterpret_cast<char*>(header), sizeof header);
    }
    const std::uintmax_t headerLength = header[8] | header[9] << 8, recordLength = header[10] | header[11] << 8;
    const std::uintmax_t whole = headerLength + 20 * recordLength;
    ASSERT_EQ(fs::file_size(dbf), whole + 1);  // 20 records and the end mark
    struct Case {
        const char* what;
        std::uintmax_t length;
        std::size_t kept;
    } const cases[] = {
        {"the last record cut short", whole - 200, 19},
        {"half a new record behind the counted ones", whole + recordLength / 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = dir.file("saved.dbf");
        fs::copy_file(dbf, saved, fs::copy_options::overwrite_existing);
        fs::resize_file(dbf, c.length);
        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
        ExpectAssets(c.kept);
        std::int64_t id = 0;
        if (c.kept < 20) {
            EXPECT_EQ(DB_NOT_FOUND, conn.GetQueryInterface()->GetAssetIDByPath(rootId, "Shots/shot19.jpg", &id));
        }
        // The catalog takes new assets after the repair, and keeps them.
        EXPECT_GT(AddAsset(folder, "after.jpg"), 0);
        conn.Disconnect();
        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
        EXPECT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetIDByPath(rootId, "Shots/after.jpg", &id));
        conn.Disconnect();
        fs::copy_file(saved, dbf, fs::copy_options::overwrite_existing);
        fs::remove(file("Asset.cdx"));  // the index of the saved records is made anew
    }
}

TEST_F(RepairTest, DamagedIndexFileIsRebuilt) {
    {
        std::ofstream f(file("Folder.cdx"), std::ios::binary | std::ios::trunc);
        f << std::string(700, '\x5A');
    }
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    ExpectAssets(20);
    std::string path;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderPath(folder, &path));
    EXPECT_EQ("Shots/", path);
}

TEST_F(RepairTest, ReadOnlyConnectionDoesNotRepair) {
    ASSERT_TRUE(fs::remove(file("Asset.cdx")));
    EXPECT_EQ(DB_KIT_ERROR, conn.Connect(catalogPath, DB_MODE_READONLY));
    EXPECT_NE(0, conn.Core()->LastKitError());
    EXPECT_FALSE(fs::exists(file("Asset.cdx")));
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    ExpectAssets(20);
}

TEST_F(RepairTest, ForeignFileIsRefusedAndKept) {
    const std::string junk(4096, '\x07');
    {
        std::ofstream f(file("FileType.dbf"), std::ios::binary | std::ios::trunc);
        f << junk;
    }
    EXPECT_EQ(DB_TABLE_CORRUPT, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_FALSE(conn.IsConnected());
    std::ifstream f(file("FileType.dbf"), std::ios::binary);
    EXPECT_TRUE(junk == std::string(std::istreambuf_iterator<char>(f), {}));  // not a byte changed
}

TEST_F(RepairTest, RepairWritesAWarningToTheErrorLog) {
    ASSERT_TRUE(fs::remove(file("Asset.cdx")));
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(std::string::npos, text.find("Asset.dbf was repaired")) << text;
}

using sys::DWORD;
using sys::HKEY;
using sys::ERROR_SUCCESS;
using sys::HKEY_CURRENT_USER;
using sys::KEY_READ;
using sys::KEY_WRITE;

DWORD rebuildValue() {
    HKEY key = nullptr;
    DWORD v = 12345;
    if (sys::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QEL Systems\\DBLocalServer", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        sys::RegGetDWORD(key, "RebuildIndexes", &v);
        sys::RegCloseKey(key);
    }
    return v;
}

// A kit error asks for an index rebuild; the next first connection rebuilds
// every index and clears the request.
TEST_F(RepairTest, KitErrorRequestsRebuildOnNextOpen) {
    std::string foreign(4096, '\x07');
    const std::string keep = file("FileType.dbf");
    fs::copy_file(keep, dir.file("FileType.keep"));
    std::ofstream(keep, std::ios::binary | std::ios::trunc) << foreign;
    // The header of the foreign file cannot be repaired: kit refusal, rebuild asked.
    std::ofstream(file("FileType.cdx"), std::ios::binary | std::ios::trunc) << foreign;
    conn.Connect(catalogPath, DB_MODE_SHARED);
    fs::remove(keep);
    fs::copy_file(dir.file("FileType.keep"), keep);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, sys::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\QEL Systems\\DBLocalServer", 0, nullptr, 0,
                                                 KEY_WRITE, nullptr, &key, nullptr));
    sys::RegSetDWORD(key, "RebuildIndexes", 1);
    sys::RegCloseKey(key);
    // A refused connect or create on the way must not stop the next one
    // reading the request.
    EXPECT_EQ(DB_NO_CATALOG, conn.Connect(dir.file("missing"), DB_MODE_SHARED));
    {
        CDBConnection other;
        EXPECT_EQ(DB_NOT_A_FOLDER, other.CreateCatalog(dir.file("FileType.keep"), false, false));
        EXPECT_EQ(DB_NOT_A_FOLDER, other.CreateCatalog(dir.file("FileType.keep"), true, false));
        other.Disconnect();
    }
    const auto before = fs::last_write_time(file("Asset.cdx"));
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_EQ(0u, rebuildValue());
    EXPECT_NE(before, fs::last_write_time(file("Asset.cdx")));  // rebuilt, not just opened
    ExpectAssets(20);
    CDBFileTypeRec ft;
    ft.FILE_TP_ID = 2;
    EXPECT_EQ(DB_OK, conn.Core()->TableManager()->FileTypeTable()->GetRecord(ft));
}

// Every kit failure is kept on the connection and logged; all but a damaged
// data-file header also ask the next first connection to rebuild indexes.
TEST_F(RepairTest, KitFailuresAreKeptLoggedAndAskForARebuild) {
    struct Case {
        int kit;
        DWORD rebuild;
    };
    for (const Case& c : {Case{xbase::e4data, 0}, Case{xbase::e4read, 1}}) {
        SCOPED_TRACE(c.kit);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, sys::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\QEL Systems\\DBLocalServer", 0, nullptr, 0,
                                                     KEY_WRITE, nullptr, &key, nullptr));
        sys::RegSetDWORD(key, "RebuildIndexes", 0);
        sys::RegCloseKey(key);
        EXPECT_EQ(DB_KIT_ERROR, conn.Core()->CheckKitResult(c.kit));
        EXPECT_EQ(c.kit, conn.Core()->LastKitError());
        EXPECT_EQ(c.rebuild, rebuildValue());
        EXPECT_EQ(DB_OK, conn.Core()->CheckKitResult(0));
        EXPECT_EQ(0, conn.Core()->LastKitError());
    }
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(std::string::npos, text.find("Error Type: Codebase; Error Severity: Error\n\tDescription: Codebase Error=-200"))
        << text;
}

// The header repair: a record count that does not fit the file length is
// recomputed and the file cut to whole records.
TEST_F(RepairTest, HeaderRecountCutsToWholeRecords) {
    const std::string p = dir.file("odd.dbf");
    std::string bytes(1000, '\0');
    bytes[0] = 0x30;
    bytes[4] = 100;                    // claims 100 records
    bytes[8] = 264 & 0xFF; bytes[9] = 264 >> 8;  // header length
    bytes[10] = 40;                    // record length
    std::ofstream(p, std::ios::binary) << bytes;
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->AssetTable()->FixDBFHeader(p));
    EXPECT_EQ(984u, fs::file_size(p));
    std::ifstream f(p, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(18, out[4]);
    // A record length of 0 cannot be recounted.
    bytes[10] = 0;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(DB_TABLE_CORRUPT, conn.Core()->TableManager()->AssetTable()->FixDBFHeader(p));
}

}  // namespace
}  // namespace cat::test
