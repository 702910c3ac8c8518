// Copying assets, empty field values for field ids, the all-fields read and
// the clean-up of a deletion through the asset interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class AssetAuditTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        assets = conn.GetAssetInterface();
        thumbs = conn.Core()->ThumbnailInterface();
        top = AddRoot();
        ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "Other", 1, &other));
        CDBFieldSetFieldRec fields[3];
        fields[0].DISP_NAME = "Title";
        fields[0].DATA_TYPE = FV_STRING;
        fields[0].SIZE = 40;
        fields[1].DISP_NAME = "Remarks";
        fields[1].DATA_TYPE = FV_MEMO;
        fields[2].DISP_NAME = "Places";
        fields[2].DATA_TYPE = FV_MULTI_STRING;
        ASSERT_EQ(DB_OK, conn.GetFieldSetInterface()->AddFieldSetFields(fields, 3, nullptr, 0));
        title = fields[0].FLD_SET_ID;
        remarks = fields[1].FLD_SET_ID;
        places = fields[2].FLD_SET_ID;
        CDBTableManager* tm = conn.Core()->TableManager();
        std::int64_t list = 0;
        ASSERT_EQ(DB_OK, tm->LookupListTable()->AddFieldLookupList("Place names", list, false));
        CDBLookupListItemRec item;
        item.LUL_ID = list;
        item.KEY = "h";
        item.VALUE = "Old harbour";
        ASSERT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(false, item, *tm->LookupListTable()));
        harbour = item.LLITEM_ID;

        CDBAssetRec a;
        a.FOLDER_ID = top;
        a.FILE_TP_ID = 2;
        a.NAME = "source.jpg";
        a.CAPTION = "lighthouse at dusk";
        a.RATING = 4;
        a.FieldValues = std::make_shared<CDBFieldValueRecMap>();
        auto* v = static_cast<CDBFieldValueString*>(CreateFieldValue(FV_STRING, title, *a.FieldValues, true));
        ASSERT_NE(nullptr, v);
        v->SetValue("Evening light");
        static_cast<CDBFieldValueMultiListBase*>(CreateFieldValue(FV_MULTI_STRING, places, *a.FieldValues, true))
            ->SetIDs({harbour});
        ASSERT_EQ(DB_OK, assets->AddAsset(&a));
        source = a.ASSET_ID;
        CDBThumbnailRec t;
        t.THM_DEF_ID = 1;
        t.ASSET_ID = source;
        t.WIDTH = 160;
        t.SetData("JPEGDATA", 8);
        ASSERT_EQ(DB_OK, thumbs->AddThumbnail(&t));
    }
    std::string Title(std::int64_t asset) {
        CDBAssetRec r;
        std::uint64_t mask = AssetMask::NAME;
        EXPECT_EQ(DB_OK, assets->GetAssetInfo(asset, mask, CDBIDVector{title}, &r));
        auto* v = r.FieldValues ? static_cast<CDBFieldValueString*>(r.FieldValues->Find(title)) : nullptr;
        return v ? v->GetValue() : "<none>";
    }
    long ThumbCount() {
        long n = 0;
        EXPECT_EQ(DB_OK, thumbs->GetThumbnailCount(&n, 0));
        return n;
    }
    CDBAssetInterface* assets = nullptr;
    CDBThumbnailInterface* thumbs = nullptr;
    CDBIDVector Places(std::int64_t asset) {
        CDBAssetRec r;
        std::uint64_t mask = AssetMask::NAME;
        EXPECT_EQ(DB_OK, assets->GetAssetInfo(asset, mask, CDBIDVector{places}, &r));
        CDBIDVector ids;
        if (auto* v = r.FieldValues ? static_cast<CDBFieldValueMultiListBase*>(r.FieldValues->Find(places)) : nullptr)
            v->GetIDs(ids);
        return ids;
    }
    std::int64_t top = 0, other = 0, title = 0, remarks = 0, places = 0, harbour = 0, source = 0;
};

TEST_F(AssetAuditTest, CopyCarriesColumnsValuesAndThumbnails) {
    CDBAssetRec copy;
    ASSERT_EQ(DB_OK, assets->CopyAsset(source, other, "copy.jpg", &copy));
    ASSERT_GT(copy.ASSET_ID, 0);
    EXPECT_NE(source, copy.ASSET_ID);
    EXPECT_FALSE(conn.Core()->SuppressNotifications());  // given back

    CDBAssetRec read;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(copy.ASSET_ID, mask, &read));
    EXPECT_EQ("copy.jpg", read.NAME);
    EXPECT_EQ(other, read.FOLDER_ID);
    EXPECT_EQ("lighthouse at dusk", read.CAPTION);
    EXPECT_EQ(4, read.RATING);
    EXPECT_EQ("Evening light", Title(copy.ASSET_ID));
    EXPECT_EQ("Evening light", Title(source));
    EXPECT_EQ(CDBIDVector{harbour}, Places(copy.ASSET_ID));
    EXPECT_EQ(CDBIDVector{harbour}, Places(source));

    CDBThumbnailRec t;
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailInfo(1, copy.ASSET_ID, &t));
    EXPECT_EQ(160, t.WIDTH);
    EXPECT_EQ("JPEGDATA", t.Image);
    CDBIDVector found;
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->FindAssetsByWord("lighthouse", &found));
    EXPECT_EQ((CDBIDVector{source, copy.ASSET_ID}), found);

    // The same name again in that folder: refused, nothing copied.
    CDBAssetRec again;
    EXPECT_EQ(DB_ALREADY_EXISTS, assets->CopyAsset(source, other, "copy.jpg", &again));
    EXPECT_EQ(2, ThumbCount());
}

TEST_F(AssetAuditTest, CopyArgumentsAndMissingSource) {
    CDBAssetRec rec;
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->CopyAsset(0, other, "x.jpg", &rec));
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->CopyAsset(source, 0, "x.jpg", &rec));
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->CopyAsset(source, other, "", &rec));
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->CopyAsset(source, other, "x.jpg", nullptr));
    conn.Core()->SetSuppressNotifications(false);
    EXPECT_EQ(DB_NOT_FOUND, assets->CopyAsset(987654, other, "x.jpg", &rec));
    EXPECT_FALSE(conn.Core()->SuppressNotifications());
    EXPECT_EQ(0, assets->AssetNameExists(other, "x.jpg"));
}

TEST_F(AssetAuditTest, InitFieldsKeepsExistingValues) {
    CDBFieldValueRecMap map;
    ASSERT_EQ(DB_OK, assets->InitFields(&map, CDBIDVector{title, remarks}));
    ASSERT_EQ(2u, map.Count());
    CDBFieldValueBase* first = map.Find(title);
    ASSERT_EQ(DB_OK, assets->InitFields(&map, &title, 1));
    EXPECT_EQ(first, map.Find(title));
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->InitFields(&map, &title, 0));
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->InitFields(nullptr, CDBIDVector{title}));
    EXPECT_EQ(DB_NOT_FOUND, assets->InitFields(&map, CDBIDVector{987654}));

    // Every stored field; memo values only when asked for.
    const int selector = 0;
    for (int memos : {0, 1}) {
        CDBFieldValueRecMap all;
        CDBIDVector ids;
        ASSERT_EQ(DB_OK, assets->InitFields(&all, &ids, &selector, memos));
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), title));
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), remarks));
        EXPECT_NE(nullptr, all.Find(title));
        EXPECT_EQ(memos != 0, all.Find(remarks) != nullptr) << memos;
    }
}

TEST_F(AssetAuditTest, AllFieldsReadFillsStoredValues) {
    const int selector = 0;
    CDBAssetList out;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(&source, 1, &selector, 0, &out));
    ASSERT_EQ(1u, out.Count());
    const CDBAssetRec& r = *out.At(0);
    EXPECT_EQ("source.jpg", r.NAME);
    ASSERT_TRUE(r.FieldValues);
    auto* v = static_cast<CDBFieldValueString*>(r.FieldValues->Find(title));
    ASSERT_NE(nullptr, v);
    EXPECT_EQ("Evening light", v->GetValue());
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->GetAssetInfo(&source, 1, nullptr, 0, &out));
}

TEST_F(AssetAuditTest, DeletingAMissingAssetStillClearsItsThumbnails) {
    CDBThumbnailRec stray;
    stray.THM_DEF_ID = 1;
    stray.ASSET_ID = 555555;
    stray.SetData("X", 1);
    ASSERT_EQ(DB_OK, thumbs->AddThumbnailDirect(&stray));
    EXPECT_EQ(DB_NOT_FOUND, assets->DeleteAsset(555555, 0));
    int exists = 1;
    ASSERT_EQ(DB_OK, thumbs->DoesThumbnailExist(1, 555555, &exists));
    EXPECT_EQ(0, exists);
    ASSERT_EQ(DB_OK, assets->DeleteAsset(source, 0));
    EXPECT_EQ(0, ThumbCount());
}

}  // namespace
}  // namespace cat::test
