// Calendar date information: one row per day, its reads and lists, its
// calendar thumbnail, asset deletion and the re-creation of a lost table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

CDBTimestamp Day(int y, int m, int d, int hour = 0) {
    DateParts p;
    p.year = y;
    p.month = m;
    p.day = d;
    p.hour = hour;
    return JoinTimestamp(p);
}

CDBDateInfoRec DayRec(CDBTimestamp date, const std::string& desc, std::int64_t asset = 0) {
    CDBDateInfoRec r;
    r.DATEINFDTE = date;
    r.DESC = desc;
    r.ASSET_ID = asset;
    return r;
}

TEST(DateKey, CalendarDayOnly) {
    EXPECT_EQ("20240229", FileTimeToDateKey(Day(2024, 2, 29, 23)));
    EXPECT_EQ("00000000", FileTimeToDateKey(0));
    EXPECT_EQ(Day(2024, 2, 29), DateKeyToFileTime("20240229"));
    EXPECT_EQ(0u, DateKeyToFileTime("00000000"));
    EXPECT_EQ(0u, DateKeyToFileTime("        "));
}

class DateInfoTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        ti = conn.GetThumbnailInterface();
    }
    CDBThumbnailInterface* ti = nullptr;
    CDBCalendarOptions plain;
};

TEST_F(DateInfoTest, OneRowPerDay) {
    CDBDateInfoRec first = DayRec(Day(2024, 5, 1, 9), "May Day");
    ASSERT_EQ(DB_OK, ti->AddDateInfo(&first));
    EXPECT_GT(first.DATEINFOID, 0);
    EXPECT_EQ(0, first.Unsaved);

    // Another time of the same day is the same day.
    CDBDateInfoRec again = DayRec(Day(2024, 5, 1, 18), "Evening");
    EXPECT_EQ(DB_DUPLICATE_KEY, ti->AddDateInfo(&again));
    ASSERT_EQ(DB_OK, ti->UpdateDateInfoByDate(&again, 1));
    EXPECT_EQ(first.DATEINFOID, again.DATEINFOID);

    CDBDateInfoRec absent = DayRec(Day(2024, 5, 2), "None");
    EXPECT_EQ(DB_NOT_FOUND, ti->UpdateDateInfoByDate(&absent, 0));
    CDBDateInfoRec back;
    EXPECT_EQ(DB_NOT_FOUND, ti->GetDateInfoByDate(Day(2024, 5, 2), &back, plain));

    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2024, 5, 1, 12), &back, plain));
    EXPECT_EQ("Evening", back.DESC);
    EXPECT_EQ(Day(2024, 5, 1), back.DATEINFDTE);

    // Optimistic edit: a reader holding the old stamp is refused.
    CDBDateInfoRec stale = back;
    back.DESC = "Holiday";
    ASSERT_EQ(DB_OK, ti->EditDateInfo(&back));
    stale.DESC = "Lost";
    EXPECT_EQ(DB_STALE_RECORD, ti->EditDateInfo(&stale));
    ASSERT_EQ(DB_OK, ti->GetDateInfoByID(first.DATEINFOID, &back, plain));
    EXPECT_EQ("Holiday", back.DESC);

    // A zero date is a day of its own.
    CDBDateInfoRec undated = DayRec(0, "Undated");
    ASSERT_EQ(DB_OK, ti->AddDateInfo(&undated));
    ASSERT_EQ(DB_OK, ti->GetDateInfoByID(undated.DATEINFOID, &back, plain));
    EXPECT_EQ(0u, back.DATEINFDTE);

    ASSERT_EQ(DB_OK, ti->DeleteDateInfoByDate(Day(2024, 5, 1)));
    EXPECT_EQ(DB_NOT_FOUND, ti->DeleteDateInfoByDate(Day(2024, 5, 1)));
    // The day is free again once its row is deleted.
    CDBDateInfoRec reborn = DayRec(Day(2024, 5, 1), "Again");
    EXPECT_EQ(DB_OK, ti->AddDateInfo(&reborn));
    EXPECT_EQ(DB_OK, ti->DeleteDateInfo(reborn.DATEINFOID));
    EXPECT_EQ(DB_NOT_FOUND, ti->DeleteDateInfo(reborn.DATEINFOID));
}

TEST_F(DateInfoTest, ListsByIdAndByDate) {
    for (auto [y, m, d] : {std::tuple{2023, 12, 31}, {2021, 1, 1}, {2022, 6, 15}}) {
        CDBDateInfoRec r = DayRec(Day(y, m, d), std::to_string(y));
        ASSERT_EQ(DB_OK, ti->AddDateInfo(&r));
    }
    CDBDateInfoList byId;
    ASSERT_EQ(DB_OK, ti->GetDateInfoList(&byId, plain));
    ASSERT_EQ(3u, byId.Count());
    EXPECT_EQ("2023", byId.At(0)->DESC);
    CDBDateInfoRecMapByDate byDate;
    ASSERT_EQ(DB_OK, ti->GetDateInfoListByDate(&byDate, plain));
    ASSERT_EQ(3u, byDate.Count());
    EXPECT_EQ("2021", byDate.At(0)->DESC);
    EXPECT_EQ("2023", byDate.At(2)->DESC);
    EXPECT_NE(nullptr, byDate.Find(static_cast<std::int64_t>(Day(2022, 6, 15))));

    CDBDateInfoList updates;
    auto a = std::make_unique<CDBDateInfoRec>(DayRec(Day(2021, 1, 1), "New year"));
    auto b = std::make_unique<CDBDateInfoRec>(DayRec(Day(2030, 1, 1), "Future"));
    updates.Add(1, std::move(a));
    updates.Add(2, std::move(b));
    EXPECT_EQ(DB_NOT_FOUND, ti->UpdateDateInfoRecs(&updates, 0));  // the first went through
    CDBDateInfoRec back;
    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2021, 1, 1), &back, plain));
    EXPECT_EQ("New year", back.DESC);
    CDBDateInfoList empty;
    EXPECT_EQ(DB_OK, ti->UpdateDateInfoRecs(&empty, 0));
}

TEST_F(DateInfoTest, DeletedAssetLeavesTheDay) {
    const std::int64_t top = AddRoot();
    const std::int64_t keep = AddAsset(top, "keep.jpg");
    const std::int64_t gone = AddAsset(top, "gone.jpg");
    CDBDateInfoRec d1 = DayRec(Day(2024, 1, 1), "one", gone), d2 = DayRec(Day(2024, 1, 2), "two", gone),
                   d3 = DayRec(Day(2024, 1, 3), "three", keep);
    for (CDBDateInfoRec* r : {&d1, &d2, &d3}) ASSERT_EQ(DB_OK, ti->AddDateInfo(r));
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(gone, 0));
    CDBDateInfoRec back;
    for (auto [date, asset] : {std::pair{Day(2024, 1, 1), std::int64_t{0}}, {Day(2024, 1, 2), 0}, {Day(2024, 1, 3), keep}}) {
        ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(date, &back, plain));
        EXPECT_EQ(asset, back.ASSET_ID) << back.DESC;
    }
}

TEST_F(DateInfoTest, CalendarThumbnailOfTheDaysAsset) {
    const std::int64_t top = AddRoot();
    const std::int64_t small = AddAsset(top, "small.jpg");
    const std::int64_t big = AddAsset(top, "big.jpg");
    CDBThumbnailRec t2;
    t2.THM_DEF_ID = 2;
    t2.ASSET_ID = small;
    t2.WIDTH = 120;
    t2.HEIGHT = 80;
    t2.Image = "second-table-bytes";
    ASSERT_EQ(DB_OK, ti->AddThumbnail(&t2));
    CDBThumbnailRec t1 = t2;
    t1.THM_DEF_ID = 1;
    t1.ASSET_ID = big;
    t1.WIDTH = 240;
    t1.Image = "first-table-bytes";
    ASSERT_EQ(DB_OK, ti->AddThumbnail(&t1));

    CDBDateInfoRec a = DayRec(Day(2024, 3, 1), "a", small), b = DayRec(Day(2024, 3, 2), "b", big),
                   none = DayRec(Day(2024, 3, 3), "none");
    for (CDBDateInfoRec* r : {&a, &b, &none}) ASSERT_EQ(DB_OK, ti->AddDateInfo(r));

    CDBCalendarOptions withThumb;
    withThumb.WithThumbnail = 1;
    CDBDateInfoRec back;
    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2024, 3, 1), &back, withThumb));
    EXPECT_EQ(0, back.NoThumbnail);
    EXPECT_EQ(0, back.FromFirstTable);
    EXPECT_EQ(0, back.ThumbAssetID);
    EXPECT_EQ(120, back.ThumbWidth);
    EXPECT_EQ("second-table-bytes", back.Thumbnail);

    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2024, 3, 2), &back, withThumb));
    EXPECT_EQ(1, back.FromFirstTable);
    EXPECT_EQ("first-table-bytes", back.Thumbnail);

    // A day without a thumbnail: the previous record's bytes do not linger.
    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2024, 3, 3), &back, withThumb));
    EXPECT_EQ(1, back.NoThumbnail);
    EXPECT_TRUE(back.Thumbnail.empty());
    // Falling back to the day's assets: one dated on 3 March (by the
    // catalog's indexed "Date" field) has a thumbnail in the first table.
    CDBAssetRec dated;
    dated.FOLDER_ID = top;
    dated.FILE_TP_ID = 2;
    dated.NAME = "dated.jpg";
    dated.QELDATE = Day(2024, 3, 3, 15);
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&dated));
    CDBCalendarOptions fallBack = withThumb;
    fallBack.FallBack = 1;
    fallBack.DateFieldID = 22;  // "Date"
    ASSERT_EQ(DB_OK, ti->FillCalendarThumbnail(&back, fallBack));
    EXPECT_EQ(1, back.NoThumbnail) << "no asset of the day has a thumbnail yet";
    CDBThumbnailRec t3 = t1;
    t3.ASSET_ID = dated.ASSET_ID;
    t3.Image = "dated-bytes";
    ASSERT_EQ(DB_OK, ti->AddThumbnail(&t3));
    ASSERT_EQ(DB_OK, ti->FillCalendarThumbnail(&back, fallBack));
    EXPECT_EQ(0, back.NoThumbnail);
    EXPECT_EQ(dated.ASSET_ID, back.ThumbAssetID);
    EXPECT_EQ(1, back.FromFirstTable);
    EXPECT_EQ("dated-bytes", back.Thumbnail);
    // Without the bytes only the asset is named.
    CDBCalendarOptions idOnly = fallBack;
    idOnly.WithThumbnail = 0;
    back.Thumbnail.clear();
    ASSERT_EQ(DB_OK, ti->FillCalendarThumbnail(&back, idOnly));
    EXPECT_EQ(dated.ASSET_ID, back.ThumbAssetID);
    EXPECT_TRUE(back.Thumbnail.empty());
    // A date field without an index is the query's refusal.
    fallBack.DateFieldID = 24;
    EXPECT_EQ(DB_DATE_NOT_INDEXED, ti->FillCalendarThumbnail(&back, fallBack));

    CDBDateInfoList listed;
    ASSERT_EQ(DB_OK, ti->GetDateInfoList(&listed, withThumb));
    EXPECT_EQ("second-table-bytes", listed.At(0)->Thumbnail);
}

TEST_F(DateInfoTest, GuardsOfTheInterface) {
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->AddDateInfo(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->EditDateInfo(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->UpdateDateInfoByDate(nullptr, 1));
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->GetDateInfoByID(1, nullptr, plain));
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->GetDateInfoList(nullptr, plain));
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->FillCalendarThumbnail(nullptr, plain));

    CDBDateInfoRec day = DayRec(Day(2024, 7, 7), "kept");
    ASSERT_EQ(DB_OK, ti->AddDateInfo(&day));
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    ti = conn.GetThumbnailInterface();
    CDBDateInfoRec other = DayRec(Day(2024, 7, 8), "refused");
    CDBDateInfoList none;
    EXPECT_EQ(DB_READ_ONLY, ti->AddDateInfo(&other));
    EXPECT_EQ(DB_READ_ONLY, ti->EditDateInfo(&day));
    EXPECT_EQ(DB_READ_ONLY, ti->UpdateDateInfoByDate(&other, 1));
    EXPECT_EQ(DB_READ_ONLY, ti->UpdateDateInfoRecs(&none, 1));
    EXPECT_EQ(DB_READ_ONLY, ti->DeleteDateInfo(day.DATEINFOID));
    EXPECT_EQ(DB_READ_ONLY, ti->DeleteDateInfoByDate(day.DATEINFDTE));
    CDBDateInfoRec back;
    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2024, 7, 7), &back, plain));
    EXPECT_EQ("kept", back.DESC);
}

TEST_F(DateInfoTest, LostTableIsMadeAnewWithAWarning) {
    CDBDateInfoRec day = DayRec(Day(2024, 7, 7), "lost");
    ASSERT_EQ(DB_OK, ti->AddDateInfo(&day));
    conn.Disconnect();
    for (const char* ext : {".dbf", ".cdx"}) std::filesystem::remove(catalogPath + "/DateInfo" + ext);

    // Read-only: the catalog still opens; the table is simply not there.
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    CDBDateInfoRec back;
    EXPECT_EQ(DB_TABLE_NOT_OPEN, conn.GetThumbnailInterface()->GetDateInfoByDate(Day(2024, 7, 7), &back, plain));
    conn.Disconnect();
    EXPECT_FALSE(std::filesystem::exists(catalogPath + "/DateInfo.dbf"));

    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    ti = conn.GetThumbnailInterface();
    EXPECT_TRUE(std::filesystem::exists(catalogPath + "/DateInfo.dbf"));
    EXPECT_EQ(DB_NOT_FOUND, ti->GetDateInfoByDate(Day(2024, 7, 7), &back, plain));
    CDBDateInfoRec fresh = DayRec(Day(2024, 7, 7), "fresh");
    EXPECT_EQ(DB_OK, ti->AddDateInfo(&fresh));
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(std::string::npos, text.find("DateInfo Table DateInfo.dbf is missing; it has been recreated as an empty table."))
        << text;
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

TEST_F(DateInfoTest, MergeTakesTheOtherCatalogsDays) {
    const std::int64_t top = AddRoot();
    const std::int64_t mineAsset = AddAsset(top, "mine.jpg");
    CDBDateInfoRec shared = DayRec(Day(2024, 4, 1), "ours", mineAsset), onlyHere = DayRec(Day(2024, 4, 2), "only ours");
    ASSERT_EQ(DB_OK, ti->AddDateInfo(&shared));
    ASSERT_EQ(DB_OK, ti->AddDateInfo(&onlyHere));

    CDBConnection other;
    ASSERT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
    CDBThumbnailInterface* theirs = other.GetThumbnailInterface();
    CDBDateInfoRec t1 = DayRec(Day(2024, 4, 1), "theirs", 7), t2 = DayRec(Day(2024, 4, 3), "new day", 8),
                   t3 = DayRec(Day(2024, 3, 31), "unmerged asset", 9);
    for (CDBDateInfoRec* r : {&t1, &t2, &t3}) ASSERT_EQ(DB_OK, theirs->AddDateInfo(r));

    // Their asset 8 became our mineAsset; 7 was refused; 9 was not carried over.
    CDBTableManager* tm = conn.Core()->TableManager();
    tm->AssetTable()->ImportIDMap = {{7, -1}, {8, mineAsset}};
    CDBDateInfoTable* days = tm->DateInfoTable();
    ASSERT_EQ(DB_OK, days->MergeFrom(*other.Core()->TableManager()->DateInfoTable(), nullptr));

    const CDBCalendarOptions plain;
    CDBDateInfoRec back;
    struct Expect {
        CDBTimestamp day;
        const char* desc;
        std::int64_t asset;
    } const expected[] = {
        {Day(2024, 4, 1), "theirs", 0},  {Day(2024, 4, 2), "only ours", 0},
        {Day(2024, 4, 3), "new day", mineAsset}, {Day(2024, 3, 31), "unmerged asset", 0},
    };
    for (const Expect& e : expected) {
        ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(e.day, &back, plain)) << e.desc;
        EXPECT_EQ(e.desc, back.DESC);
        EXPECT_EQ(e.asset, back.ASSET_ID) << e.desc;
    }
    EXPECT_EQ(shared.DATEINFOID, days->MappedID(t1.DATEINFOID));  // the day already here keeps its row
    ASSERT_EQ(DB_OK, ti->GetDateInfoByDate(Day(2024, 4, 3), &back, plain));
    EXPECT_EQ(back.DATEINFOID, days->MappedID(t2.DATEINFOID));
}

}  // namespace
}  // namespace cat::test
