// The Asset table's scan state of files, raw-preview reset, whole-catalog
// statistics, the count of asset type 2, and the removals: a folder's
// contents with or without their dependants, and metadata columns.
#include <gtest/gtest.h>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

class AssetStatusTest : public OrganisingTest {
protected:
    CDBAssetTable* A() { return T()->AssetTable(); }
    void Set(std::int64_t id, std::uint64_t mask, const CDBAssetRec& values) {
        CDBAssetRec r = values;
        r.ASSET_ID = id;
        r.FieldMask = mask;
        ASSERT_EQ(DB_OK, A()->UpdateRecord(r, false));
    }
    // The entry of a sub-folder in the top folder.
    std::int64_t AddFolderEntry(const std::string& name) {
        CDBAssetRec a;
        a.FOLDER_ID = top;
        a.FILE_TP_ID = 1;
        a.NAME = name;
        EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a));
        return a.ASSET_ID;
    }
    void Thumb(int defn, std::int64_t asset, int w, int h) {
        CDBThumbnailRec t;
        t.ASSET_ID = asset;
        t.WIDTH = w;
        t.HEIGHT = h;
        t.Image = "jpeg";
        ASSERT_EQ(DB_OK, T()->ThumbTable(defn)->AddThumbnail(t));
    }
};

constexpr std::uint64_t kLastScan = 1ull << 15;
constexpr std::uint64_t kSizeBits = (1ull << 17) | (1ull << 18);

TEST_F(AssetStatusTest, ScanStateTellsWhatTheScannerMustDoAgain) {
    const CDBTimestamp scanned = JoinTimestamp(DateParts{2024, 2, 3, 4, 5, 6, 7});
    CDBAssetRec v;
    v.LMTSCNCMPL = scanned;
    v.WIDTH = 4000;
    v.HEIGHT = 3000;
    for (std::int64_t id : assets) Set(id, kLastScan | kSizeBits, v);
    Thumb(1, assets[1], 160, 120);
    Thumb(2, assets[1], 256, 192);  // made for the box asked for
    Thumb(1, assets[2], 160, 120);    // no second thumbnail

    struct Case {
        std::int64_t folder;
        const char* name;
        CDBTimestamp fileTime;
        bool thumbnails;
        std::uint16_t status;
    };
    const Case cases[] = {
        {0, "img0.jpg", scanned, false, CDBAssetTable::kScanNoKey},
        {top, "", scanned, false, CDBAssetTable::kScanNoKey},
        {top, "new.jpg", scanned, false, CDBAssetTable::kScanNotInCatalog},
        {top, "img0.jpg", scanned + 20000, false, CDBAssetTable::kScanAgain},  // written since
        {top, "img0.jpg", scanned + 5000, false, 0},                           // the same millisecond
        {top, "img0.jpg", scanned, true, CDBAssetTable::kScanAgain},           // no thumbnail
        {top, "img1.jpg", scanned, true, 0},
        {top, "img2.jpg", scanned, true, CDBAssetTable::kScanAgain},
    };
    std::vector<CDBAssetRec> recs(std::size(cases));
    for (std::size_t i = 0; i < recs.size(); ++i) {
        recs[i].FOLDER_ID = cases[i].folder;
        recs[i].NAME = cases[i].name;
        recs[i].ScannedFileTime = cases[i].fileTime;
    }
    for (bool thumbs : {false, true}) {
        CDBAssetTable::ScanRequest request;
        request.Thumbnails = thumbs;
        request.FirstThumbnail = true;
        request.AutoRotate = true;
        request.Width = request.Height = 256;
        std::vector<CDBAssetRec> batch;
        for (std::size_t i = 0; i < recs.size(); ++i)
            if (cases[i].thumbnails == thumbs) batch.push_back(recs[i]);
        ASSERT_EQ(DB_OK, A()->GetScanInfo(batch.data(), static_cast<int>(batch.size()), request));
        std::size_t k = 0;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            if (cases[i].thumbnails != thumbs) continue;
            EXPECT_EQ(cases[i].status, batch[k++].Status) << i;
        }
    }
}

TEST_F(AssetStatusTest, ScanStateClearsAnOrphanFoundAgain) {
    CDBAssetRec v;
    v.ISORPHAN = 1;
    Set(assets[0], 1ull << 49, v);
    CDBAssetRec rec;
    rec.FOLDER_ID = top;
    rec.NAME = "img0.jpg";
    ASSERT_EQ(DB_OK, A()->GetScanInfo(&rec, 1, CDBAssetTable::ScanRequest{}));
    EXPECT_EQ(255, rec.ISORPHAN);
    CDBAssetRec back;
    ASSERT_EQ(DB_OK, A()->GetAssetInfo(assets[0], 1ull << 49, back));
    EXPECT_EQ(-1, back.ISORPHAN);
}

TEST_F(AssetStatusTest, RawPreviewStateIsReset) {
    long count = -1;
    ASSERT_EQ(DB_OK, A()->ResetRipInfo(count));
    EXPECT_EQ(0, count);
    CDBAssetRec v;
    v.RPPUSED = 1;
    Set(assets[0], 1ull << 35, v);
    v.RAWDATE = JoinTimestamp(DateParts{2020, 1, 1, 0, 0, 0, 0});
    v.RPPUSED = 255;
    Set(assets[1], (1ull << 33) | (1ull << 35), v);
    ASSERT_EQ(DB_OK, A()->ResetRipInfo(count));
    EXPECT_EQ(2, count);
    for (std::int64_t id : {assets[0], assets[1]}) {
        CDBAssetRec back;
        ASSERT_EQ(DB_OK, A()->GetAssetInfo(id, (1ull << 33) | (1ull << 35), back));
        EXPECT_EQ(0u, back.RAWDATE);
        EXPECT_EQ(-1, back.RPPUSED);
    }
}

TEST_F(AssetStatusTest, StatisticsCountWhatTheyShould) {
    CDBAssetRec v;
    v.RATING = 3;
    Set(assets[0], 1ull << 25, v);
    CDBAssetRec orphan;
    orphan.ISORPHAN = 1;
    Set(assets[5], 1ull << 49, orphan);
    CDBCategoryRec cat;
    cat.NAME = "C";
    cat.ROOT_ID = 1;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->AddRecord(0, cat, false));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat.ID, &assets[1], 1));
    Thumb(1, assets[2], 100, 100);
    AddFolderEntry("Sub");

    for (unsigned options : {0u, 1u}) {
        CDBAssetTable::BasicFileStatistics stats;
        stats.PerFileType[2] = 0;
        ASSERT_EQ(DB_OK, A()->GetBasicFileStatistics(stats, options, nullptr)) << options;
        EXPECT_EQ(options ? 6 : 7, stats.Total) << options;
        EXPECT_EQ(1, stats.OrphanFiles);
        EXPECT_EQ(2, stats.WithMetadata);
        EXPECT_EQ(1, stats.WithThumbnail);
        EXPECT_EQ(1, stats.Local);  // the folder entry, on a local root
        EXPECT_EQ(options ? 5 : 6, stats.PerFileType[2]) << options;
    }
    const volatile unsigned char cancel = 1;
    CDBAssetTable::BasicFileStatistics stats;
    EXPECT_EQ(DB_CANCELLED, A()->GetBasicFileStatistics(stats, 0, &cancel));
}

TEST_F(AssetStatusTest, AssetType2CountsItsFileTypesAssetsThatAreNotOnline) {
    long count = -1;
    ASSERT_EQ(DB_OK, A()->GetAssetType2Count(count));
    EXPECT_EQ(0, count);
    CDBAssetTypeRec type;
    type.NAME = "Photos";
    ASSERT_EQ(DB_OK, T()->AssetTypeTable()->AddRecord(type));
    ASSERT_EQ(2, type.ASST_TP_ID);
    ASSERT_EQ(DB_OK, T()->JoinAssetTypeFileTypeTable()->AddRecordDirect(2, type.ASST_TP_ID));
    CDBAssetRec online;
    online.QELONLINE = 1;
    Set(assets[0], 1ull << 41, online);
    ASSERT_EQ(DB_OK, A()->GetAssetType2Count(count));
    EXPECT_EQ(5, count);
}

TEST_F(AssetStatusTest, FolderContentsGoWithOrWithoutTheirDependants) {
    AddFolderEntry("Sub");
    CDBCategoryRec cat;
    cat.NAME = "C";
    cat.ROOT_ID = 1;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->AddRecord(0, cat, false));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat.ID, assets.data(), 2));
    Thumb(1, assets[0], 10, 10);
    CDBSyncDeviceRec dev;
    dev.DEV_IDENT = "D";
    ASSERT_EQ(DB_OK, T()->SyncDeviceTable()->AddRecord(dev));
    CDBJoinSyncDeviceAssetRec link;
    link.SYNCDEV_ID = dev.SYNCDEV_ID;
    link.ASSET_ID = assets[0];
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->AddRecord(link));

    ASSERT_EQ(DB_OK, A()->RemoveFolderContents(top, true, true));
    CDBAssetList left;
    ASSERT_EQ(DB_OK, A()->GetAssetListByFolder(top, true, left));
    ASSERT_EQ(1u, left.Count());  // the folder entry of "Sub" stays
    EXPECT_EQ("Sub", left.At(0)->NAME);
    CDBIDVector inCat;
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->GetGroupAssetIDs(cat.ID, inCat));
    EXPECT_TRUE(inCat.empty());
    int has = 1;
    ASSERT_EQ(DB_OK, T()->ThumbTable(1)->HasThumbnail(assets[0], has));
    EXPECT_EQ(0, has);
    CDBJoinSyncDeviceAssetList flagged;
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->GetJoinListBySyncDevice(dev.SYNCDEV_ID, true, flagged));
    EXPECT_EQ(1u, flagged.Count());

    ASSERT_EQ(DB_OK, A()->RemoveFolderContents(top, false, false));
    left.Clear();
    ASSERT_EQ(DB_OK, A()->GetAssetListByFolder(top, true, left));
    EXPECT_TRUE(left.Empty());
}

TEST_F(AssetStatusTest, MetadataColumnsAreRemovedWithTheirTags) {
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_EXCLUSIVE));
    CDBFieldSetFieldRec rational, plain, list;
    rational.COL_NAME = "RATIO";
    rational.DATA_TYPE = FV_RATIONAL;
    plain.COL_NAME = "EXTRA";
    plain.DATA_TYPE = FV_INTEGER;
    plain.IS_INDEXED = 1;
    list.COL_NAME = "LISTED";
    list.DATA_TYPE = FV_MULTI_LOOKUP;
    // Listed before the columns change: the listings after it must read the
    // rows through the fields bound anew, never the ones the change dropped.
    CDBAssetList first;
    ASSERT_EQ(DB_OK, A()->GetAssetListByFolder(top, true, first));
    ASSERT_EQ(DB_OK, A()->AddFieldColumns({rational, plain}));
    const int before = A()->GetData4()->numFields();
    EXPECT_EQ(DB_BAD_ARGUMENT, A()->RemoveFieldSetColumns(nullptr));
    const std::vector<CDBFieldSetFieldRec> none;
    ASSERT_EQ(DB_OK, A()->RemoveFieldSetColumns(&none));
    EXPECT_EQ(before, A()->GetData4()->numFields());

    const std::vector<CDBFieldSetFieldRec> drop = {rational, plain, list};
    ASSERT_EQ(DB_OK, A()->RemoveFieldSetColumns(&drop));
    EXPECT_EQ(before - 4, A()->GetData4()->numFields());  // the rational's three and the integer
    EXPECT_FALSE(A()->HasField("RATIO-N"));
    EXPECT_FALSE(A()->GetTag("EXTRA").isValid());
    // The rows and their ids are all still there, and new ones count on.
    CDBAssetList all;
    ASSERT_EQ(DB_OK, A()->GetAssetListByFolder(top, true, all));
    EXPECT_EQ(assets, all.Ids());
    for (std::int64_t id : assets) {
        EXPECT_EQ(first.Find(id)->NAME, all.Find(id)->NAME);
        EXPECT_EQ(first.Find(id)->TS, all.Find(id)->TS);
    }
    EXPECT_GT(AddAsset(top, "after.jpg"), assets.back());
}

}  // namespace
}  // namespace cat::test
