// Catalog handles and the interface base's id numbering switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/connection/asset_database.h"
#include "catalog/api/db_interface_base.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

TEST(AssetDatabase, HandlesCarryPathKindAndABoundConnection) {
    CMemoryDatabase memory;
    EXPECT_EQ("", memory.GetPath());
    EXPECT_EQ("CMemoryDatabase", memory.TypeName());
    EXPECT_EQ(1, memory.SetConnection(42));
    EXPECT_EQ(nullptr, memory.DedicatedConnection());

    CDBConnection conn;
    CLocalDatabase local("/catalogs/one");
    EXPECT_EQ("CLocalDatabase", local.TypeName());
    EXPECT_EQ(nullptr, local.DedicatedConnection());
    EXPECT_EQ(1, local.SetConnection(reinterpret_cast<std::uint64_t>(&conn)));
    EXPECT_EQ(&conn, local.DedicatedConnection());
    local.ClearConnection();
    EXPECT_EQ(nullptr, local.DedicatedConnection());
    local.SetPath("/catalogs/two");
    EXPECT_EQ("/catalogs/two", local.GetPath());
}

class InterfaceBaseTest : public CatalogTest {};

TEST_F(InterfaceBaseTest, DisableAutoIncrementKeepsCallerIds) {
    CreateAndConnect();
    CDBInterfaceBase base(conn.Core());
    EXPECT_EQ(DB_OK, base.DisableAutoIncrement(14));  // unknown kind: nothing changes
    CDBFileTypeTable* types = conn.Core()->TableManager()->FileTypeTable();
    ASSERT_EQ(DB_OK, base.DisableAutoIncrement(CDBInterfaceBase::TK_FILE_TYPE));
    xbase::Data4& d = *types->GetData4();
    ASSERT_EQ(0, d.appendStart());
    d.blank();
    types->SetIDField("FILE_TP_ID", 500);
    types->SetFieldText("NAME", "Old");
    ASSERT_EQ(0, d.append());
    types->UnlockRecord(DB_OK);
    CDBFileTypeRec rec;
    rec.FILE_TP_ID = 500;
    ASSERT_EQ(DB_OK, types->GetRecord(rec));
    EXPECT_EQ("Old", rec.NAME);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class AssetListsTest : public CatalogTest {};

TEST_F(AssetListsTest, ByFileTypeByFolderNameAndFlags) {
    CreateAndConnect();
    const std::int64_t top = AddRoot();
    std::int64_t holiday = 0, other = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "2024/Holiday", 1, &holiday));
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "2025/holiday", 1, &other));
    const std::int64_t a = AddAsset(holiday, "a.jpg"), b = AddAsset(other, "b.jpg"), c = AddAsset(top, "c.jpg");
    CDBAssetTable* assets = conn.Core()->TableManager()->AssetTable();

    CDBIDVector ids;
    ASSERT_EQ(DB_OK, assets->FindAssetsInFoldersNamed("HOLIDAY", ids));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((CDBIDVector{a, b}), ids);

    CDBAssetList byType;
    ASSERT_EQ(DB_OK, assets->GetAssetListByFileType(2, byType));
    EXPECT_EQ(3u, byType.Count());
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(c, 0));
    byType.Clear();
    ASSERT_EQ(DB_OK, assets->GetAssetListByFileType(2, byType));
    EXPECT_EQ(2u, byType.Count());

    EXPECT_EQ(DB_NOT_FOUND, assets->CheckAssetExists(c));
    ASSERT_EQ(DB_OK, assets->CheckAssetExists(a));
    EXPECT_FALSE(assets->TestFlagField("", 1));
    EXPECT_TRUE(assets->TestFlagField("ISHIDDEN", 0));
    EXPECT_FALSE(assets->TestFlagField("ISHIDDEN", 1));
}

}  // namespace
}  // namespace cat::test
