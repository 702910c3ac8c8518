// The lookup-list interface: lists, items, stored values and its guards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class LookupListInterfaceTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        lli = conn.GetLookupListInterface();
        ASSERT_NE(nullptr, lli);
    }
    std::int64_t AddList(const std::string& name, signed char autoKey) {
        CDBLookupListRec rec;
        rec.NAME = name;
        rec.KEY_NAME = name + "Key";
        rec.VALUE_NAME = name + "Value";
        rec.IS_KEY_HD = 1;
        rec.IS_KEY_AT = autoKey;
        EXPECT_EQ(DB_OK, lli->AddLookupList(&rec));
        EXPECT_GT(rec.LUL_ID, 0);
        return rec.LUL_ID;
    }
    int AddItem(std::int64_t list, const std::string& key, const std::string& value, CDBLookupListItemRec* out = nullptr) {
        CDBLookupListItemRec rec;
        rec.LUL_ID = list;
        rec.KEY = key;
        rec.VALUE = value;
        const int rc = lli->AddLookupListItem(&rec);
        if (out) *out = rec;
        return rc;
    }
    std::size_t ItemCount(std::int64_t list) {
        CDBLookupListItemList items;
        EXPECT_EQ(DB_OK, lli->GetLookupListItemList(list, &items));
        return items.Count();
    }
    CDBLookupListInterface* lli = nullptr;
};

TEST_F(LookupListInterfaceTest, ItemsTakeGivenOrGeneratedKeys) {
    const std::int64_t plain = AddList("Mood", -1);
    const std::int64_t autoKeyed = AddList("Places", 1);

    CDBLookupListItemRec calm;
    ASSERT_EQ(DB_OK, AddItem(plain, "  calm ", "Calm", &calm));
    EXPECT_EQ("calm", calm.KEY);
    EXPECT_EQ(DB_ALREADY_EXISTS, AddItem(plain, "calm", "Calm again"));
    EXPECT_EQ(1u, ItemCount(plain));

    CDBLookupListItemRec a, b;
    ASSERT_EQ(DB_OK, AddItem(autoKeyed, "ignored", "Paris", &a));
    ASSERT_EQ(DB_OK, AddItem(autoKeyed, "ignored", "Rome", &b));
    EXPECT_EQ(std::to_string(a.LLITEM_ID), a.KEY);
    EXPECT_EQ(std::to_string(b.LLITEM_ID), b.KEY);

    EXPECT_EQ(DB_NOT_FOUND, AddItem(9999, "x", "No list"));

    std::int64_t found = 0;
    ASSERT_EQ(DB_OK, lli->GetLookupListItemIDByKey(plain, "calm", &found));
    EXPECT_EQ(calm.LLITEM_ID, found);
    EXPECT_EQ(DB_NOT_FOUND, lli->GetLookupListItemIDByKey(plain, "storm", &found));
    EXPECT_EQ(DB_BAD_ARGUMENT, lli->GetLookupListItemIDByKey(0, "calm", &found));

    CDBLookupListItemRec back;
    ASSERT_EQ(DB_OK, lli->GetLookupListItemInfo(a.LLITEM_ID, &back));
    EXPECT_EQ("Paris", back.VALUE);
    EXPECT_EQ(DB_NOT_FOUND, lli->GetLookupListItemInfo(123456, &back));
}

TEST_F(LookupListInterfaceTest, EditsAreRefusedOnAStaleTimeStamp) {
    const std::int64_t list = AddList("Mood", -1);
    CDBLookupListRec lists[2];
    CDBLookupListList all;
    ASSERT_EQ(DB_OK, lli->GetLookupListList(&all));
    for (std::size_t i = 0; i < all.Count(); ++i)
        if (all.At(i)->LUL_ID == list) lists[0] = lists[1] = *all.At(i);
    lists[0].NAME = "Feeling";
    ASSERT_EQ(DB_OK, lli->EditLookupList(&lists[0]));
    lists[1].NAME = "Stale";
    EXPECT_EQ(DB_STALE_RECORD, lli->EditLookupList(&lists[1]));

    CDBLookupListItemRec item;
    ASSERT_EQ(DB_OK, AddItem(list, "calm", "Calm", &item));
    CDBLookupListItemRec stale = item;
    item.VALUE = "Quiet";
    ASSERT_EQ(DB_OK, lli->EditLookupListItem(&item));
    stale.VALUE = "Lost";
    EXPECT_EQ(DB_STALE_RECORD, lli->EditLookupListItem(&stale));
    CDBLookupListItemRec back;
    ASSERT_EQ(DB_OK, lli->GetLookupListItemInfo(item.LLITEM_ID, &back));
    EXPECT_EQ("Quiet", back.VALUE);

    item.LLITEM_ID = 99999;
    EXPECT_EQ(DB_NOT_FOUND, lli->EditLookupListItem(&item));
}

TEST_F(LookupListInterfaceTest, ListInUseIsNotDeleted) {
    const std::int64_t list = AddList("Mood", -1);
    CDBLookupListItemRec item;
    ASSERT_EQ(DB_OK, AddItem(list, "calm", "Calm", &item));
    EXPECT_EQ(DB_IN_USE, lli->DeleteLookupList(list));

    // A field bound to the list keeps it too, after its items are gone.
    CDBFieldSetFieldTable* fields = conn.Core()->TableManager()->FieldSetFieldTable();
    CDBFieldSetFieldRec field;
    field.DISP_NAME = "Mood";
    field.DATA_TYPE = FV_MULTI_STRING;
    field.FS_TABL_ID = -1;
    field.LUL_ID = list;
    ASSERT_EQ(DB_OK, fields->AddField(field, true));
    ASSERT_EQ(DB_OK, lli->DeleteLookupListItem(item.LLITEM_ID));
    EXPECT_EQ(DB_NOT_FOUND, lli->DeleteLookupListItem(item.LLITEM_ID));
    EXPECT_EQ(DB_IN_USE, lli->DeleteLookupList(list));

    ASSERT_EQ(DB_OK, fields->DeleteRecord(field.FLD_SET_ID));
    EXPECT_EQ(DB_OK, lli->DeleteLookupList(list));
    EXPECT_EQ(DB_NOT_FOUND, lli->DeleteLookupList(list));
}

TEST_F(LookupListInterfaceTest, StoredValuesFollowTheirItem) {
    const std::int64_t top = AddRoot();
    const std::int64_t asset = AddAsset(top, "a.jpg");
    const std::int64_t list = AddList("Mood", -1);
    CDBFieldSetFieldRec field;
    field.DISP_NAME = "Mood";
    field.DATA_TYPE = FV_MULTI_STRING;
    field.FS_TABL_ID = -1;
    field.LUL_ID = list;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->FieldSetFieldTable()->AddField(field, true));
    CDBLookupListItemRec calm, storm;
    ASSERT_EQ(DB_OK, AddItem(list, "calm", "Calm", &calm));
    ASSERT_EQ(DB_OK, AddItem(list, "storm", "Storm", &storm));

    CDBLookupValueItemTable* values = conn.Core()->TableManager()->LookupValueItemTable();
    for (std::int64_t item : {calm.LLITEM_ID, calm.LLITEM_ID, storm.LLITEM_ID}) {
        CDBLookupValueItemRec v;
        v.ASSET_ID = asset;
        v.FLD_SET_ID = field.FLD_SET_ID;
        v.LLITEM_ID = item;
        ASSERT_EQ(DB_OK, lli->AddLookupValueItem(&v));
    }
    CDBIDVector held;
    ASSERT_EQ(DB_OK, values->GetAssetFieldItems(asset, field.FLD_SET_ID, held));
    EXPECT_EQ(2u, held.size());  // the repeated pair is stored once

    CDBLookupValueItemRec orphan;
    orphan.ASSET_ID = 424242;
    orphan.FLD_SET_ID = field.FLD_SET_ID;
    orphan.LLITEM_ID = calm.LLITEM_ID;
    EXPECT_EQ(DB_NO_REFERENCED_ID, lli->AddLookupValueItem(&orphan));

    ASSERT_EQ(DB_OK, lli->DeleteLookupListItem(calm.LLITEM_ID));
    held.clear();
    ASSERT_EQ(DB_OK, values->GetAssetFieldItems(asset, field.FLD_SET_ID, held));
    EXPECT_EQ(CDBIDVector{storm.LLITEM_ID}, held);
    EXPECT_EQ(1u, ItemCount(list));

    ASSERT_EQ(DB_OK, lli->DeleteAllLookupListItemsItems());
    EXPECT_EQ(0u, ItemCount(list));
}

TEST_F(LookupListInterfaceTest, NullArgumentsAndReadOnlyConnection) {
    const std::int64_t list = AddList("Mood", -1);
    CDBLookupListItemRec item;
    ASSERT_EQ(DB_OK, AddItem(list, "calm", "Calm", &item));

    const std::vector<std::pair<const char*, std::function<int()>>> nulls = {
        {"AddLookupList", [&] { return lli->AddLookupList(nullptr); }},
        {"EditLookupList", [&] { return lli->EditLookupList(nullptr); }},
        {"GetLookupListList", [&] { return lli->GetLookupListList(nullptr); }},
        {"AddLookupListItem", [&] { return lli->AddLookupListItem(nullptr); }},
        {"AddLookupListItemRec", [&] { return lli->AddLookupListItemRec(nullptr); }},
        {"EditLookupListItem", [&] { return lli->EditLookupListItem(nullptr); }},
        {"GetLookupListItemIDByKey", [&] { return lli->GetLookupListItemIDByKey(list, "calm", nullptr); }},
        {"GetLookupListItemInfo", [&] { return lli->GetLookupListItemInfo(item.LLITEM_ID, nullptr); }},
        {"GetLookupListItemList", [&] { return lli->GetLookupListItemList(list, nullptr); }},
        {"AddLookupValueItem", [&] { return lli->AddLookupValueItem(nullptr); }},
    };
    for (const auto& [name, call] : nulls) EXPECT_EQ(DB_BAD_ARGUMENT, call()) << name;

    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    lli = conn.GetLookupListInterface();
    CDBLookupListRec newList;
    newList.NAME = "Other";
    CDBLookupListItemRec newItem;
    newItem.LUL_ID = list;
    newItem.KEY = "storm";
    CDBLookupListItemRec edit = item;
    edit.VALUE = "Changed";
    CDBLookupValueItemRec value;
    const std::vector<std::pair<const char*, std::function<int()>>> writes = {
        {"AddLookupList", [&] { return lli->AddLookupList(&newList); }},
        {"EditLookupList", [&] { return lli->EditLookupList(&newList); }},
        {"DeleteLookupList", [&] { return lli->DeleteLookupList(list); }},
        {"AddLookupListItem", [&] { return lli->AddLookupListItem(&newItem); }},
        {"AddLookupListItemRec", [&] { return lli->AddLookupListItemRec(&newItem); }},
        {"EditLookupListItem", [&] { return lli->EditLookupListItem(&edit); }},
        {"AddLookupValueItem", [&] { return lli->AddLookupValueItem(&value); }},
    };
    for (const auto& [name, call] : writes) EXPECT_EQ(DB_READ_ONLY, call()) << name;
    CDBLookupListItemRec back;
    ASSERT_EQ(DB_OK, lli->GetLookupListItemInfo(item.LLITEM_ID, &back));
    EXPECT_EQ("Calm", back.VALUE);
    EXPECT_EQ(1u, ItemCount(list));
}

}  // namespace
}  // namespace cat::test
