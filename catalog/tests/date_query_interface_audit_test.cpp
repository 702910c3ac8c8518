// The date queries of the query interface over the catalog's own "Date"
// column: assets of a day, counts by year, month and day, the range in use,
// and stepping from date to date.
#include <gtest/gtest.h>

#include <map>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

// Field ids of the built-in fields used here.
constexpr std::int64_t kDate = 22;        // "Date", indexed DateTime
constexpr std::int64_t kLastScan = 24;    // DateTime without an index
constexpr std::int64_t kHidden = 10;      // Boolean
constexpr std::int64_t kRating = 16;      // Integer

CDBTimestamp At(int y, int mo, int d, int h = 0) {
    DateParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    return JoinTimestamp(p);
}

class DateQueryAuditTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        query = conn.GetQueryInterface();
        a1 = Dated("a1.jpg", At(2026, 5, 3, 10));
        a2 = Dated("a2.jpg", At(2026, 5, 3, 18));
        a3 = Dated("a3.jpg", At(2026, 6, 10, 9));
        a4 = Dated("a4.jpg", At(2027, 1, 2, 8), 1);
        Dated("undated.jpg", 0);
        online = Dated("online.jpg", At(2026, 5, 3, 12));
        CDBAssetRec mark;
        mark.ASSET_ID = online;
        mark.QELONLINE = 1;
        mark.FieldMask = 1ull << 41;
        EXPECT_EQ(DB_OK, conn.GetAssetInterface()->UpdateAssets(&mark, 1, nullptr, 0, 0, 0));
    }
    std::int64_t Dated(const std::string& name, CDBTimestamp date, int hidden = 255) {
        CDBAssetRec a;
        a.FOLDER_ID = top;
        a.FILE_TP_ID = 2;
        a.NAME = name;
        a.QELDATE = date;
        a.ISHIDDEN = hidden;
        EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a)) << name;
        return a.ASSET_ID;
    }
    std::int64_t top = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, online = 0;
    CDBQueryInterface* query = nullptr;
};

TEST_F(DateQueryAuditTest, AssetsOfADayIncludeOnlineOnes) {
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, query->GetAssetsOnDate(kDate, 0, 0, At(2026, 5, 3, 23), nullptr, 0, &ids));
    EXPECT_EQ((CDBIDVector{a1, online, a2}), ids);
    ids.clear();
    ASSERT_EQ(DB_OK, query->GetAssetsOnDate(kDate, 0, 0, At(2026, 5, 4), nullptr, 0, &ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetAssetsOnDate(kDate, 0, 0, 0, nullptr, 0, &ids));
}

TEST_F(DateQueryAuditTest, CountsByGranularity) {
    using Counts = std::map<CDBTimestamp, CDBIDVector>;
    const struct {
        CDBTimestamp start, end;
        int granularity;
        Counts expected;
    } cases[] = {
        {0, 0, 1, {{At(2026, 5, 1), {a1, a2}}, {At(2026, 6, 1), {a3}}, {At(2027, 1, 1), {a4}}}},
        {0, At(2026, 12, 31), 0, {{At(2026, 1, 1), {a1, a2, a3}}}},
        {At(2026, 5, 3, 12), At(2026, 7, 1), 2, {{At(2026, 5, 3), {a2}}, {At(2026, 6, 10), {a3}}}},
    };
    for (const auto& c : cases) {
        Counts counts;
        ASSERT_EQ(DB_OK, query->GetDateCount(kDate, 0, 0, c.start, c.end, c.granularity, nullptr, 0, &counts, 0));
        EXPECT_EQ(c.expected, counts) << c.granularity;
    }
    Counts counts;
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetDateCount(kDate, 0, 0, At(2027, 1, 1), At(2026, 1, 1), 0, nullptr, 0, &counts, 0));
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetDateCount(kDate, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0));
}

TEST_F(DateQueryAuditTest, RangeAndItsDefaults) {
    CDBTimestamp first = 0, last = 0;
    ASSERT_EQ(DB_OK, query->GetDateRange(kDate, 0, 0, 0, 0, nullptr, 0, &first, &last));
    EXPECT_EQ(At(2026, 5, 3, 10), first);
    EXPECT_EQ(At(2027, 1, 2, 8), last);
    // Hidden assets left out.
    ASSERT_EQ(DB_OK, query->GetDateRange(kDate, kHidden, 1, 0, 0, nullptr, 0, &first, &last));
    EXPECT_EQ(At(2026, 6, 10, 9), last);

    // Failures and empty ranges leave this moment in 1995 and 2004.
    const struct {
        std::int64_t dateField, boolField;
        CDBTimestamp start, end;
        int status;
    } cases[] = {
        {kLastScan, 0, 0, 0, 1043},
        {kRating, 0, 0, 0, DB_BAD_ARGUMENT},
        {0, 0, 0, 0, DB_BAD_ARGUMENT},
        {kDate, kDate, 0, 0, DB_BAD_ARGUMENT},
        {kDate, 0, At(2027, 1, 1), At(2026, 1, 1), DB_BAD_ARGUMENT},
        {kDate, 0, At(2030, 1, 1), 0, DB_OK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, query->GetDateRange(c.dateField, c.boolField, 0, c.start, c.end, nullptr, 0, &first, &last));
        EXPECT_EQ(1995, SplitTimestamp(first).year);
        EXPECT_EQ(2004, SplitTimestamp(last).year);
    }
}

TEST_F(DateQueryAuditTest, NextAndPreviousDates) {
    const struct {
        bool next;
        CDBTimestamp from;
        int status;
        CDBTimestamp found;
    } cases[] = {
        {true, At(2026, 5, 3, 10), DB_OK, At(2026, 5, 3, 18)},  // the online asset between is passed over
        {true, 0, DB_OK, At(2026, 5, 3, 10)},
        {true, At(2026, 6, 10, 9), DB_OK, At(2027, 1, 2, 8)},
        {true, At(2027, 1, 2, 8), DB_NOT_FOUND, 0},
        {false, At(2026, 6, 10, 9), DB_OK, At(2026, 5, 3, 18)},
        {false, At(2030, 1, 1), DB_OK, At(2027, 1, 2, 8)},
        {false, At(2026, 5, 3, 10), DB_NOT_FOUND, 0},
    };
    for (const auto& c : cases) {
        CDBTimestamp found = 0;
        const int status = c.next ? query->GetNextDate(kDate, 0, 0, nullptr, 0, c.from, &found)
                                  : query->GetPreviousDate(kDate, 0, 0, nullptr, 0, c.from, &found);
        EXPECT_EQ(c.status, status) << c.next << " " << c.from;
        EXPECT_EQ(c.found, found) << c.next << " " << c.from;
    }
}

TEST_F(DateQueryAuditTest, AssetTypesKeepTheAssetsOfTheirFileTypes) {
    // "Photos" holds the general file type; a video of another file type is
    // dated between the photos.
    CDBTableManager* tm = conn.Core()->TableManager();
    CDBAssetTypeRec photos;
    photos.NAME = "Photos";
    ASSERT_EQ(DB_OK, tm->AssetTypeTable()->AddRecord(photos));
    ASSERT_EQ(DB_OK, tm->JoinAssetTypeFileTypeTable()->AddRecordDirect(2, photos.ASST_TP_ID));
    CDBFileTypeRec video;
    video.NAME = "Video";
    ASSERT_EQ(DB_OK, tm->FileTypeTable()->AddRecord(video));
    CDBAssetRec clip;
    clip.FOLDER_ID = top;
    clip.FILE_TP_ID = video.FILE_TP_ID;
    clip.NAME = "clip.mp4";
    clip.QELDATE = At(2026, 5, 3, 14);
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&clip));

    const std::int64_t types[] = {photos.ASST_TP_ID};
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, query->GetAssetsOnDate(kDate, 0, 0, At(2026, 5, 3), types, 1, &ids));
    EXPECT_EQ((CDBIDVector{a1, online, a2}), ids);
    ids.clear();
    ASSERT_EQ(DB_OK, query->GetAssetsOnDate(kDate, 0, 0, At(2026, 5, 3), nullptr, 0, &ids));
    EXPECT_EQ((CDBIDVector{a1, online, clip.ASSET_ID, a2}), ids);
    CDBTimestamp found = 0;
    ASSERT_EQ(DB_OK, query->GetNextDate(kDate, 0, 0, types, 1, At(2026, 5, 3, 10), &found));
    EXPECT_EQ(At(2026, 5, 3, 18), found);  // past the video
    std::map<CDBTimestamp, CDBIDVector> counts;
    const std::int64_t videoOnly[] = {1};  // the default type holds only folder entries
    ASSERT_EQ(DB_OK, query->GetDateCount(kDate, 0, 0, 0, 0, 1, videoOnly, 1, &counts, 0));
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetNextDate(kDate, 0, 0, nullptr, 1, 0, &found));
}

}  // namespace
}  // namespace cat::test
