// Adding and deleting user fields: records, asset columns, undo on failure.
#include <gtest/gtest.h>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class FieldSetInterfaceTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        asset = AddAsset(AddRoot(), "kept.jpg", 4);
        conn.Disconnect();
        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_EXCLUSIVE));
        fsi = conn.GetFieldSetInterface();
    }
    static CDBFieldSetFieldRec Field(const std::string& name, int kind, int size = 0, unsigned char indexed = 255) {
        CDBFieldSetFieldRec r;
        r.DISP_NAME = name;
        r.DATA_TYPE = kind;
        r.SIZE = size;
        r.IS_INDEXED = indexed;
        return r;
    }
    CDBFieldSetInterface* fsi = nullptr;
    std::int64_t asset = 0;
};

TEST_F(FieldSetInterfaceTest, AddedFieldsGetRecordsAndAssetColumns) {
    CDBFieldSetFieldRec fields[] = {Field("Title", FV_STRING, 120, 1), Field("Score", FV_RATIONAL), Field("Tags", FV_MULTI_STRING)};
    ASSERT_EQ(DB_OK, fsi->AddFieldSetFields(fields, 3, nullptr, 0));
    CDBAssetTable* assets = conn.Core()->TableManager()->AssetTable();
    EXPECT_TRUE(assets->HasField(fields[0].COL_NAME));
    EXPECT_TRUE(assets->HasField(fields[1].COL_NAME + "-N"));
    EXPECT_TRUE(assets->HasField(fields[1].COL_NAME + "-D"));
    EXPECT_FALSE(assets->HasField(fields[2].COL_NAME));  // list items live elsewhere
    // The rows already there keep their values.
    CDBAssetRec back;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(asset, mask, &back));
    EXPECT_EQ("kept.jpg", back.NAME);
    EXPECT_EQ(4, back.RATING);

    CDBFieldSetFieldRec found;
    ASSERT_EQ(DB_OK, fsi->GetFieldSetFieldInfo("Score", &found));
    EXPECT_EQ(fields[1].FLD_SET_ID, found.FLD_SET_ID);
    EXPECT_EQ(DB_BAD_ARGUMENT, fsi->GetFieldSetFieldInfo(1, nullptr));

    // Size limits of string fields, and nothing of a refused call stays.
    CDBFieldSetFieldRec tooLong[] = {Field("Fine", FV_INTEGER), Field("Long", FV_STRING, 121, 1)};
    EXPECT_EQ(DB_FIELD_TOO_LONG, fsi->AddFieldSetFields(tooLong, 2, nullptr, 0));
    EXPECT_EQ(DB_NOT_FOUND, fsi->GetFieldSetFieldInfo("Fine", &found));
    CDBFieldSetFieldRec plain[] = {Field("Long", FV_STRING, 127, 255)};
    EXPECT_EQ(DB_OK, fsi->AddFieldSetFields(plain, 1, nullptr, 0));

    // A shared connection may not change the structure.
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    CDBFieldSetFieldRec late[] = {Field("Late", FV_INTEGER)};
    EXPECT_EQ(DB_NEEDS_EXCLUSIVE, conn.GetFieldSetInterface()->AddFieldSetFields(late, 1, nullptr, 0));
    EXPECT_EQ(DB_NOT_FOUND, conn.GetFieldSetInterface()->GetFieldSetFieldInfo("Late", &found));
}

TEST_F(FieldSetInterfaceTest, PairsDeleteTogetherAndAFailedDeleteIsUndone) {
    CDBFieldSetFieldRec when = Field("Taken", FV_DATETIME), flag = Field("Taken set", FV_BOOLEAN);
    CDBFieldSetFieldPair pair{0, &when, &flag};
    ASSERT_EQ(DB_OK, fsi->AddFieldSetFields(nullptr, 0, &pair, 1));
    EXPECT_EQ(flag.FLD_SET_ID, when.REL_ID);
    EXPECT_EQ(when.FLD_SET_ID, flag.REL_ID);

    // A list field with a value of the asset.
    CDBFieldSetFieldRec tags[] = {Field("Moods", FV_MULTI_STRING)};
    ASSERT_EQ(DB_OK, fsi->AddFieldSetFields(tags, 1, nullptr, 0));
    CDBTableManager* tm = conn.Core()->TableManager();
    CDBLookupListRec list;
    ASSERT_EQ(DB_OK, tm->LookupListTable()->GetLookupListByName("Keyword", list));
    CDBLookupListItemRec item;
    item.LUL_ID = list.LUL_ID;
    item.VALUE = "calm";
    ASSERT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(true, item, *tm->LookupListTable()));
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->SetAssetFieldValues(asset, tags[0].FLD_SET_ID, {item.LLITEM_ID}));

    // The second id is unknown: the first field's deletion is taken back.
    const std::int64_t failing[] = {tags[0].FLD_SET_ID, 987654};
    EXPECT_EQ(DB_NOT_FOUND, fsi->DeleteFieldSetFields(failing, 2));
    CDBFieldSetFieldRec found;
    ASSERT_EQ(DB_OK, fsi->GetFieldSetFieldInfo(tags[0].FLD_SET_ID, &found));
    CDBIDVector items;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(asset, tags[0].FLD_SET_ID, items));
    EXPECT_EQ((CDBIDVector{item.LLITEM_ID}), items);

    const std::int64_t both[] = {when.FLD_SET_ID, tags[0].FLD_SET_ID};
    ASSERT_EQ(DB_OK, fsi->DeleteFieldSetFields(both, 2));
    EXPECT_EQ(DB_NOT_FOUND, fsi->GetFieldSetFieldInfo(when.FLD_SET_ID, &found));
    EXPECT_EQ(DB_NOT_FOUND, fsi->GetFieldSetFieldInfo(flag.FLD_SET_ID, &found));
    EXPECT_EQ(DB_NOT_FOUND, fsi->GetFieldSetFieldInfo(tags[0].FLD_SET_ID, &found));
    items.clear();
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(asset, tags[0].FLD_SET_ID, items));
    EXPECT_TRUE(items.empty());

    CDBClientFieldMap map;
    EXPECT_EQ(DB_BAD_ARGUMENT, fsi->GetFieldSetFieldIDsOrderByClientID(nullptr, nullptr));
    EXPECT_EQ(DB_OK, fsi->GetFieldSetFieldIDsOrderByClientID(&map, nullptr));
}

}  // namespace
}  // namespace cat::test
