// Date walks, bulk file type and face flag updates, the image type map and
// the optimisation start of the Asset table.
#include <gtest/gtest.h>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

constexpr std::uint64_t kExifDate = 1ull << 14;
constexpr std::uint64_t kOnline = 1ull << 41;
constexpr std::uint64_t kRemote = 1ull << 50;
constexpr std::uint64_t kFaceScan = 1ull << 51;
constexpr std::uint64_t kFacePending = 1ull << 52;
constexpr std::uint64_t kQueued = 1ull << 57;
constexpr std::uint64_t kImageType = 1ull << 21;

CDBTimestamp Day(int d) { return JoinTimestamp(DateParts{2020, 1, d, 0, 0, 0, 0}); }

class AssetRowHelpersTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        folder = AddRoot();
        assets = conn.Core()->TableManager()->AssetTable();
        otherType = AddFileType("Other", "OTH");
        thirdType = AddFileType("Third", "THD");
    }
    std::int64_t AddFileType(const std::string& name, const std::string& ext) {
        CDBFileTypeRec t;
        t.NAME = name;
        t.EXT_LIST = ext;
        EXPECT_EQ(DB_OK, conn.Core()->TableManager()->FileTypeTable()->AddRecord(t));
        return t.FILE_TP_ID;
    }
    // An asset with the columns of the mask taken from the record.
    std::int64_t Add(const std::string& name, CDBAssetRec rec, std::uint64_t mask, std::int64_t type = 2) {
        rec.FOLDER_ID = folder;
        rec.FILE_TP_ID = type;
        rec.NAME = name;
        rec.FieldMask = mask;
        EXPECT_EQ(DB_OK, assets->AddRecord(rec)) << name;
        return rec.ASSET_ID;
    }
    std::int64_t Dated(const std::string& name, int day, std::int64_t type = 2, std::uint64_t extra = 0,
                       int flags = 0) {
        CDBAssetRec r;
        r.EXIFDATE = Day(day);
        r.QELONLINE = r.ISREMOTE = flags;
        return Add(name, r, kExifDate | extra, type);
    }
    CDBAssetRec Read(std::int64_t id, std::uint64_t mask) {
        CDBAssetRec r;
        EXPECT_EQ(DB_OK, assets->GetAssetInfo(id, mask, r));
        return r;
    }
    std::int64_t folder = 0, otherType = 0, thirdType = 0;
    CDBAssetTable* assets = nullptr;
};

TEST_F(AssetRowHelpersTest, SeekDateTagLandsOnTheDateOrTheNextLater) {
    Dated("a.jpg", 1);
    const std::int64_t b = Dated("b.jpg", 3);
    const std::int64_t c = Dated("c.jpg", 5);
    EXPECT_EQ(DB_OK, assets->SeekDateTag(Day(2), "EXIFDATE"));
    EXPECT_EQ(b, assets->GetIDField("ASSET_ID"));
    EXPECT_EQ(DB_OK, assets->SeekDateTag(Day(5), "EXIFDATE"));
    EXPECT_EQ(c, assets->GetIDField("ASSET_ID"));
    EXPECT_EQ(DB_NOT_FOUND, assets->SeekDateTag(Day(6), "EXIFDATE"));
    EXPECT_EQ(DB_OK, assets->SeekDateTag(0, "EXIFDATE"));
    EXPECT_EQ(DB_BAD_DATETIME, assets->SeekDateTag(JoinTimestamp(DateParts{3001, 1, 1, 0, 0, 0, 0}), "EXIFDATE"));
    EXPECT_NE(DB_OK, assets->SeekDateTag(Day(1), "NO_SUCH_TAG"));
}

TEST_F(AssetRowHelpersTest, SkipToDatedAssetPassesOverRowsThatFailAnyTest) {
    Dated("offline.jpg", 1, 2, kOnline | kRemote, 1);  // a listed type, but offline
    Dated("other.oth", 2, otherType);                   // not a listed type
    const std::int64_t good = Dated("good.jpg", 3);
    const std::int64_t later = Dated("later.jpg", 4);
    const auto onlyGeneral = [](std::int64_t type) { return type == 2; };

    ASSERT_EQ(DB_OK, assets->SeekDateTag(Day(1), "EXIFDATE"));
    EXPECT_EQ(DB_OK, assets->SkipToDatedAsset("EXIFDATE", "", 0, 1, onlyGeneral));
    EXPECT_EQ(good, assets->GetIDField("ASSET_ID"));

    // Without a filter the other type's row is the first that passes.
    ASSERT_EQ(DB_OK, assets->SeekDateTag(Day(1), "EXIFDATE"));
    assets->SkipToDatedAsset("EXIFDATE", "", 0, 1);
    EXPECT_EQ(otherType, assets->GetIDField("FILE_TP_ID"));

    // Backward from the last row, with a flag test that the last row fails.
    CDBAssetRec r = Read(later, 0);
    r.RSVDBOOL1 = 1;
    r.FieldMask = kQueued;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(r, false));
    ASSERT_EQ(DB_OK, assets->SeekDateTag(Day(4), "EXIFDATE"));
    assets->SkipToDatedAsset("EXIFDATE", "RSVDBOOL1", 1, -1, onlyGeneral);
    EXPECT_EQ(good, assets->GetIDField("ASSET_ID"));
}

TEST_F(AssetRowHelpersTest, UpdateFileAndImageTypesRewritesEveryAssetOfAnOldType) {
    const std::int64_t general1 = Add("a.jpg", {}, 0);
    const std::int64_t general2 = Add("b.jpg", {}, 0);
    const std::int64_t other = Add("c.oth", {}, 0, otherType);
    const std::int64_t third = Add("d.thd", {}, 0, thirdType);
    std::map<std::int64_t, CDBAssetTable::FileAndImageType> changes;
    changes[2] = {2, 7};                  // same file type: image type only
    changes[otherType] = {thirdType, 9};  // moved to another file type
    ASSERT_EQ(DB_OK, assets->UpdateFileAndImageTypes(changes));
    const struct { std::int64_t id, type, image; } want[] = {
        {general1, 2, 7}, {general2, 2, 7}, {other, thirdType, 9}, {third, thirdType, 0}};
    for (const auto& w : want) {
        const CDBAssetRec r = Read(w.id, AssetMask::FILE_TP_ID | kImageType);
        EXPECT_EQ(w.type, r.FILE_TP_ID) << w.id;
        EXPECT_EQ(w.image, r.IMAGE_TYPE) << w.id;
    }
    // The moved asset is found under its new type through the index.
    CDBAssetList list;
    ASSERT_EQ(DB_OK, assets->GetAssetListByFileType(thirdType, list));
    EXPECT_EQ(2, static_cast<int>(list.Count()));
}

TEST_F(AssetRowHelpersTest, FaceFlagsAreSetClearedAndReset) {
    const std::int64_t a = Add("a.jpg", {}, 0);
    const std::int64_t b = Add("b.jpg", {}, 0);
    const std::int64_t c = Add("c.jpg", {}, 0);
    const std::int64_t gone = Add("d.jpg", {}, 0);
    ASSERT_EQ(DB_OK, assets->DeleteRecord(gone));
    EXPECT_EQ(DB_OK, assets->SetFaceEmbedPending({a, gone, 987654, c}, 1));
    EXPECT_EQ(1, Read(a, kFacePending).FACEEBDPD);
    EXPECT_EQ(0, Read(b, kFacePending).FACEEBDPD);
    EXPECT_EQ(1, Read(c, kFacePending).FACEEBDPD);

    EXPECT_EQ(DB_OK, assets->ClearFaceEmbedPending());
    for (std::int64_t id : {a, b, c}) EXPECT_EQ(0, Read(id, kFacePending).FACEEBDPD) << id;

    CDBAssetRec r = Read(b, 0);
    r.RSVDBOOL1 = 1;
    r.LMTFACESCN = Day(9);
    r.FieldMask = kQueued | kFaceScan;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(r, false));
    EXPECT_EQ(DB_OK, assets->ResetFaceScanState());
    const CDBAssetRec after = Read(b, kQueued | kFaceScan);
    EXPECT_EQ(0, after.RSVDBOOL1);
    EXPECT_EQ(0u, after.LMTFACESCN);
    // A reader of the old row is now stale.
    r.FieldMask = kQueued;
    EXPECT_EQ(DB_STALE_RECORD, assets->EditRecord(r));
}

TEST_F(AssetRowHelpersTest, ImageTypeMapIsReferencedUntilCleared) {
    std::map<std::string, std::int64_t> map{{"JPG", 5}, {"TIF", 6}};
    EXPECT_EQ(0, assets->ImageTypeOfName("a.jpg"));
    EXPECT_EQ(DB_OK, assets->SetImageTypeMap(&map));
    EXPECT_EQ(5, assets->ImageTypeOfName("holiday.Jpg"));
    EXPECT_EQ(6, assets->ImageTypeOfName("scan.v2.tif"));
    EXPECT_EQ(0, assets->ImageTypeOfName("noextension"));
    EXPECT_EQ(0, assets->ImageTypeOfName("trailing."));
    map["PNG"] = 8;  // the table sees the caller's map, not a copy
    EXPECT_EQ(8, assets->ImageTypeOfName("x.png"));
    assets->ClearImageTypeMap();
    EXPECT_EQ(0, assets->ImageTypeOfName("a.jpg"));
}

TEST_F(AssetRowHelpersTest, StartOptimizationCoversTheSubTables) {
    const std::vector<CDBTableBase*> subs = assets->CompanionTables();
    ASSERT_FALSE(subs.empty());
    ASSERT_EQ(DB_OK, assets->StartOptimization(false));
    EXPECT_TRUE(assets->IsOptimized());
    for (CDBTableBase* s : subs) EXPECT_TRUE(s->IsOptimized()) << s->TableName();
    for (CDBTableBase* s : subs) EXPECT_EQ(DB_OK, s->EndOptimize());
    EXPECT_EQ(DB_OK, assets->EndOptimize());
}

}  // namespace
}  // namespace cat::test
