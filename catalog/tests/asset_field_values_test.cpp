// Field values of assets: Asset-row columns by kind, list values in the
// lookup-value table with their full-text words, and values routed to a
// registered metadata sub-table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class AssetFieldValuesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        tm = conn.Core()->TableManager();
        assets = tm->AssetTable();
        asset = AddAsset(AddRoot(), "a.jpg");
        CDBFieldSetFieldRec fields[] = {Field("Title", FV_STRING, 40), Field("Aperture", FV_RATIONAL),
                                        Field("Shot", FV_DATETIME), Field("Places", FV_MULTI_STRING, 0, 1),
                                        Field("Moods", FV_MULTI_STRING, 0, 255)};
        ASSERT_EQ(DB_OK, conn.GetFieldSetInterface()->AddFieldSetFields(fields, 5, nullptr, 0));
        title = fields[0].FLD_SET_ID;
        aperture = fields[1].FLD_SET_ID;
        shot = fields[2].FLD_SET_ID;
        places = fields[3].FLD_SET_ID;
        moods = fields[4].FLD_SET_ID;
        std::int64_t list = 0;
        ASSERT_EQ(DB_OK, tm->LookupListTable()->AddFieldLookupList("Place names", list, false));
        harbour = Item(list, "h", "Old harbour");
        summit = Item(list, "s", "Windy summit");

        // A metadata sub-table of its own set, registered with the assets.
        CDBFieldSetTableRec set;
        set.NAME = "MetaOne";
        ASSERT_EQ(DB_OK, tm->FieldSetTableTable()->AddTable(set));
        CDBFieldSetFieldRec lens = Field("Lens", FV_STRING, 20);
        lens.FS_TABL_ID = set.FS_TABL_ID;
        ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->AddField(lens, true));
        lensField = lens.FLD_SET_ID;
        subId = set.FS_TABL_ID;
        sub = std::make_unique<CDBSubTableBase>(conn.Core(), "MetaOne");
        ASSERT_EQ(DB_OK, sub->Create());  // columns and tags from the catalogue
        ASSERT_EQ(DB_OK, sub->Open(0));
        assets->RegisterSubTable(subId, sub.get());
    }
    void TearDown() override {
        assets->RegisterSubTable(subId, nullptr);
        if (sub) sub->Close();
    }
    static CDBFieldSetFieldRec Field(const std::string& name, int kind, int size = 0, unsigned char fullText = 255) {
        CDBFieldSetFieldRec r;
        r.DISP_NAME = name;
        r.DATA_TYPE = kind;
        r.SIZE = size;
        r.IS_FULLTXT = fullText;
        return r;
    }
    std::int64_t Item(std::int64_t list, const std::string& key, const std::string& value) {
        CDBLookupListItemRec rec;
        rec.LUL_ID = list;
        rec.KEY = key;
        rec.VALUE = value;
        EXPECT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(false, rec, *tm->LookupListTable()));
        return rec.LLITEM_ID;
    }
    // Writes the values into the asset's row as an edit does.
    int Write(CDBFieldValueRecMap& values, CDBIDVector& lookupFields) {
        int found = 0;
        int rc = assets->FindID(asset, found, true);
        if (rc != DB_OK || !found) return rc != DB_OK ? rc : DB_NOT_FOUND;
        if ((rc = assets->LockRecord(assets->GetData4()->recNo())) != DB_OK) return rc;
        rc = assets->WriteFieldValues(values, lookupFields, asset);
        if (rc == DB_OK) rc = assets->WriteRecord();
        return assets->UnlockRecord(rc);
    }
    int Read(CDBFieldValueRecMap& values, const CDBIDVector& ids) {
        int found = 0;
        int rc = assets->FindID(asset, found, true);
        if (rc != DB_OK || !found) return rc != DB_OK ? rc : DB_NOT_FOUND;
        return assets->ReadFieldValues(values, ids, asset);
    }
    CDBIDVector AssetsWithWord(const std::string& word) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, tm->FTSJoinTable()->FindAssetsByWord(word, ids, *tm->FTSWordTable()));
        return ids;
    }

    CDBTableManager* tm = nullptr;
    CDBAssetTable* assets = nullptr;
    std::int64_t asset = 0, title = 0, aperture = 0, shot = 0, places = 0, moods = 0, lensField = 0, subId = 0;
    std::int64_t harbour = 0, summit = 0;
    std::unique_ptr<CDBSubTableBase> sub;
};

TEST_F(AssetFieldValuesTest, RowValuesRoundTripAndUnchangedValuesAreLeftAlone) {
    CDBFieldValueRecMap values;
    auto* t = static_cast<CDBFieldValueString*>(CreateFieldValue(FV_STRING, title, values, true));
    auto* r = static_cast<CDBFieldValueRational*>(CreateFieldValue(FV_RATIONAL, aperture, values, true));
    auto* d = static_cast<CDBFieldValueDateTime*>(CreateFieldValue(FV_DATETIME, shot, values, true));
    auto* lens = static_cast<CDBFieldValueString*>(CreateFieldValue(FV_STRING, lensField, values, true));
    CDBIDVector lists;
    // Nothing changed: nothing written, no list collected, no sub-table row.
    ASSERT_EQ(DB_OK, Write(values, lists));
    EXPECT_TRUE(lists.empty());
    EXPECT_EQ(0, assets->SubTableHasRow(asset, subId));

    t->SetValue("Evening");
    r->SetNumerator(7);  // denominator stays 0
    d->SetValue(~0ull >> 1);  // beyond the storable range
    lens->SetValue("50mm");
    ASSERT_EQ(DB_OK, Write(values, lists));
    EXPECT_EQ(0u, d->GetValue());
    EXPECT_EQ(0, t->IsModified());
    EXPECT_EQ(1, assets->SubTableHasRow(asset, subId));
    EXPECT_EQ(0, assets->SubTableHasRow(asset + 1000, subId));
    EXPECT_EQ(0, assets->SubTableHasRow(asset, subId + 99));  // no such sub-table

    // Read into an empty map: the values are made as they are read.
    CDBFieldValueRecMap back;
    ASSERT_EQ(DB_OK, Read(back, {title, aperture, shot, lensField}));
    ASSERT_EQ(4u, back.Count());
    EXPECT_EQ("Evening", static_cast<CDBFieldValueString*>(back.Find(title))->GetValue());
    EXPECT_EQ(7, static_cast<CDBFieldValueRational*>(back.Find(aperture))->GetNumerator());
    EXPECT_EQ(0u, static_cast<CDBFieldValueDateTime*>(back.Find(shot))->GetValue());
    EXPECT_EQ("50mm", static_cast<CDBFieldValueString*>(back.Find(lensField))->GetValue());
    for (std::size_t i = 0; i < back.Count(); ++i) EXPECT_EQ(0, back.At(i)->IsModified());
    // A zero denominator stores 0 as the value.
    CDBFieldSetFieldRec def;
    ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->FindFieldByID(aperture, def));
    ASSERT_EQ(DB_OK, assets->CheckAssetExists(asset));
    EXPECT_DOUBLE_EQ(0.0, assets->GetDoubleField(def.COL_NAME.c_str()));
    EXPECT_EQ(0, assets->GetIntField((def.COL_NAME + "-D").c_str()));

    CDBFieldValueRecMap unknown;
    EXPECT_EQ(DB_NOT_FOUND, Read(unknown, {987654}));
}

TEST_F(AssetFieldValuesTest, ListValuesAndTheirWordsFollowTheFullTextFlag) {
    CDBFieldValueRecMap values;
    auto* p = static_cast<CDBFieldValueMultiStringList*>(CreateFieldValue(FV_MULTI_STRING, places, values, true));
    auto* m = static_cast<CDBFieldValueMultiStringList*>(CreateFieldValue(FV_MULTI_STRING, moods, values, true));
    p->SetIDs({harbour, summit});
    m->SetIDs({summit});
    CDBIDVector lists;
    ASSERT_EQ(DB_OK, Write(values, lists));
    EXPECT_EQ((CDBIDVector{places, moods}), lists);
    ASSERT_EQ(DB_OK, assets->AddLookupValues(asset, lists, values));
    CDBIDVector items;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(asset, moods, items));
    EXPECT_EQ(CDBIDVector{summit}, items);
    EXPECT_EQ(CDBIDVector{asset}, AssetsWithWord("harbour"));
    EXPECT_EQ(CDBIDVector{asset}, AssetsWithWord("windy"));  // from the full-text field only

    // Emptying the full-text list removes its items and words.
    p->SetIDs({});
    lists.clear();
    ASSERT_EQ(DB_OK, Write(values, lists));
    ASSERT_EQ(DB_OK, assets->ReplaceLookupValues(asset, lists, values));
    EXPECT_TRUE(AssetsWithWord("harbour").empty());
    EXPECT_TRUE(AssetsWithWord("windy").empty());
    CDBFieldValueRecMap back;
    ASSERT_EQ(DB_OK, Read(back, {places, moods}));
    CDBIDVector ids;
    static_cast<CDBFieldValueMultiListBase*>(back.Find(places))->GetIDs(ids);
    EXPECT_TRUE(ids.empty());
    static_cast<CDBFieldValueMultiListBase*>(back.Find(moods))->GetIDs(ids);
    EXPECT_EQ(CDBIDVector{summit}, ids);
}

TEST_F(AssetFieldValuesTest, AFailedListAddRemovesTheAssetsLookupValues) {
    CDBFieldValueRecMap values;
    auto* m = static_cast<CDBFieldValueMultiStringList*>(CreateFieldValue(FV_MULTI_STRING, moods, values, true));
    m->SetIDs({summit, 424242});  // the second item does not exist
    CDBIDVector lists{moods};
    EXPECT_EQ(DB_NO_REFERENCED_ID, assets->AddLookupValues(asset, lists, values));
    CDBIDVector items;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(asset, moods, items));
    EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace cat::test
