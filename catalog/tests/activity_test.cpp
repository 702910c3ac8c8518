// Activities and the rows of assets they touched: the interface, the monthly
// counts, asset deletion and the re-creation of lost tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/api/db_activity_interface.h"
#include "catalog/api/db_asset_interface.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

CDBTimestamp At(int y, int m, int d, int hour = 12) {
    DateParts p;
    p.year = y;
    p.month = m;
    p.day = d;
    p.hour = hour;
    return JoinTimestamp(p);
}

class ActivityTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        ai = conn.GetActivityInterface();
        ASSERT_NE(nullptr, ai);
        const std::int64_t top = AddRoot();
        a1 = AddAsset(top, "a1.jpg");
        a2 = AddAsset(top, "a2.jpg");
    }
    std::int64_t AddActivity(const std::string& descr) {
        CDBActivityRec rec;
        rec.ACT_TYPE = 3;
        rec.DESCR = descr;
        rec.ACT_PLUGIN = "Printer";
        rec.ACT_INFO = "long information text " + std::string(300, 'x');
        EXPECT_EQ(DB_OK, ai->AddActivity(&rec));
        return rec.ACT_ID;
    }
    int AddRow(std::int64_t act, std::int64_t asset, CDBTimestamp when, std::int64_t* id = nullptr) {
        CDBJoinActivityAssetRec rec;
        rec.ACT_ID = act;
        rec.ASSET_ID = asset;
        rec.ACT_DATE = when;
        rec.ACT_INFO = "printed";
        const int rc = ai->AddJoinActivityAsset(&rec);
        if (id) *id = rec.ID;
        return rc;
    }
    std::size_t Rows(std::int64_t act, std::int64_t asset) {
        CDBJoinActivityAssetList list;
        EXPECT_EQ(DB_OK, ai->GetJoinActivityAssetInfo(act, asset, &list));
        return list.Count();
    }
    CDBActivityInterface* ai = nullptr;
    std::int64_t a1 = 0, a2 = 0;
};

TEST_F(ActivityTest, ActivitiesAreKeptAndEditedOptimistically) {
    const std::int64_t id = AddActivity("Print");
    CDBActivityList list;
    ASSERT_EQ(DB_OK, ai->GetActivityList(&list));
    ASSERT_EQ(1u, list.Count());
    CDBActivityRec rec = *list.At(0);
    EXPECT_EQ(id, rec.ACT_ID);
    EXPECT_EQ(3, rec.ACT_TYPE);
    EXPECT_EQ("Printer", rec.ACT_PLUGIN);
    EXPECT_EQ(322u, rec.ACT_INFO.size());

    CDBActivityRec stale = rec;
    rec.DESCR = "Print again";
    ASSERT_EQ(DB_OK, ai->EditActivity(&rec));
    EXPECT_EQ(DB_STALE_RECORD, ai->EditActivity(&stale));
    rec.ACT_ID = 999;
    EXPECT_EQ(DB_NOT_FOUND, ai->EditActivity(&rec));
}

TEST_F(ActivityTest, RowsByActivityAssetAndPair) {
    const std::int64_t print = AddActivity("Print"), mail = AddActivity("Mail");
    EXPECT_EQ(DB_NO_REFERENCED_ID, AddRow(999, a1, At(2024, 1, 1)));
    EXPECT_EQ(DB_NO_REFERENCED_ID, AddRow(print, 4242, At(2024, 1, 1)));
    EXPECT_EQ(DB_BAD_DATETIME, AddRow(print, a1, At(3001, 1, 1)));  // beyond the kit's dates: no row
    EXPECT_EQ(0u, Rows(0, 0));
    std::int64_t noAsset = 0;
    ASSERT_EQ(DB_OK, AddRow(print, 0, At(2024, 1, 1), &noAsset));  // asset 0 is allowed
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2024, 1, 2)));
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2024, 1, 3)));
    ASSERT_EQ(DB_OK, AddRow(mail, a1, At(2024, 1, 4)));
    ASSERT_EQ(DB_OK, AddRow(mail, a2, At(2024, 1, 5)));

    EXPECT_EQ(2u, Rows(print, a1));
    EXPECT_EQ(3u, Rows(print, 0));
    EXPECT_EQ(3u, Rows(0, a1));
    EXPECT_EQ(5u, Rows(0, 0));
    long count = -1;
    ASSERT_EQ(DB_OK, ai->GetJoinActivityAssetCount(print, a1, &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->GetJoinActivityAssetCount(print, 0, &count));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->GetJoinActivityAssetCount(0, a1, &count));

    // Editing moves a row to another pair; deleted rows leave every list.
    CDBJoinActivityAssetRec row;
    ASSERT_EQ(DB_OK, ai->GetJoinActivityAssetInfo(noAsset, &row));
    EXPECT_EQ(At(2024, 1, 1), row.ACT_DATE);
    row.ASSET_ID = a2;
    CDBJoinActivityAssetRec badDate = row;
    badDate.ACT_DATE = At(3001, 1, 1);
    EXPECT_EQ(DB_BAD_DATETIME, ai->EditJoinActivityAsset(&badDate));
    ASSERT_EQ(DB_OK, ai->EditJoinActivityAsset(&row));
    EXPECT_EQ(1u, Rows(print, a2));
    ASSERT_EQ(DB_OK, ai->DeleteJoinActivityAsset(noAsset));
    EXPECT_EQ(DB_NOT_FOUND, ai->DeleteJoinActivityAsset(noAsset));
    EXPECT_EQ(0u, Rows(print, a2));
    EXPECT_EQ(1u, Rows(0, a2));

    // Deleting an activity takes its rows; one without rows goes too.
    ASSERT_EQ(DB_OK, ai->DeleteActivity(print));
    EXPECT_EQ(0u, Rows(print, 0));
    EXPECT_EQ(2u, Rows(0, 0));
    const std::int64_t idle = AddActivity("Idle");
    EXPECT_EQ(DB_OK, ai->DeleteActivity(idle));
    EXPECT_EQ(DB_NOT_FOUND, ai->DeleteActivity(idle));
}

TEST_F(ActivityTest, MonthlyCountsAndDeletedAssets) {
    const std::int64_t print = AddActivity("Print");
    ASSERT_EQ(DB_OK, AddRow(print, a2, At(2024, 2, 1)));
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2024, 1, 31)));
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2024, 1, 10)));
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2023, 1, 20)));  // same month, other year
    CDBDateCountList months;
    ASSERT_EQ(DB_OK, ai->GetActivityDateCount(0, &months));
    ASSERT_EQ(3u, months.Count());
    EXPECT_EQ(At(2023, 1, 20), months.At(0)->Date);
    EXPECT_EQ(At(2024, 1, 10), months.At(1)->Date);  // keyed by the first date seen
    EXPECT_EQ((CDBIDVector{a1, a1}), months.At(1)->AssetIDs);
    EXPECT_EQ((CDBIDVector{a2}), months.At(2)->AssetIDs);

    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(a1, 0));
    EXPECT_EQ(0u, Rows(0, a1));
    EXPECT_EQ(1u, Rows(print, 0));
    // An asset that took part in nothing is deleted as before.
    EXPECT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(AddAsset(AddRoot("D:"), "lone.jpg"), 0));
}

TEST_F(ActivityTest, GuardsOfTheInterface) {
    const std::int64_t print = AddActivity("Print");
    std::int64_t row = 0;
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2024, 1, 1), &row));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->AddActivity(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->EditActivity(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->GetActivityList(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->AddJoinActivityAsset(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->GetJoinActivityAssetInfo(row, nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, ai->GetJoinActivityAssetInfo(print, a1, nullptr));

    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    ai = conn.GetActivityInterface();
    CDBActivityRec act;
    CDBJoinActivityAssetRec join;
    join.ACT_ID = print;
    EXPECT_EQ(DB_READ_ONLY, ai->AddActivity(&act));
    EXPECT_EQ(DB_READ_ONLY, ai->AddJoinActivityAsset(&join));
    EXPECT_EQ(DB_READ_ONLY, ai->DeleteActivity(print));
    EXPECT_EQ(DB_READ_ONLY, ai->DeleteJoinActivityAsset(row));
    EXPECT_EQ(1u, Rows(print, a1));
}

TEST_F(ActivityTest, LostActivityTablePurgesItsRows) {
    const std::int64_t print = AddActivity("Print");
    ASSERT_EQ(DB_OK, AddRow(print, a1, At(2024, 1, 1)));
    conn.Disconnect();
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) std::filesystem::remove(catalogPath + "/Activity" + ext);
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    ai = conn.GetActivityInterface();
    CDBActivityList acts;
    ASSERT_EQ(DB_OK, ai->GetActivityList(&acts));
    EXPECT_EQ(0u, acts.Count());
    // The rows named activities that are gone: purged, not left dangling.
    EXPECT_EQ(0u, Rows(0, 0));
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(std::string::npos, text.find("Activity Table Activity.dbf is missing")) << text;
    EXPECT_NE(std::string::npos, text.find("JoinActivityAsset Table JoinActivityAsset.dbf must be purged")) << text;

    // A lost join table alone is made anew; the activities stay.
    const std::int64_t mail = AddActivity("Mail");
    conn.Disconnect();
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) std::filesystem::remove(catalogPath + "/JoinActivityAsset" + ext);
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    ai = conn.GetActivityInterface();
    acts.Clear();
    ASSERT_EQ(DB_OK, ai->GetActivityList(&acts));
    EXPECT_NE(nullptr, acts.Find(mail));
    EXPECT_EQ(DB_OK, AddRow(mail, a2, At(2024, 2, 2)));
}

}  // namespace
}  // namespace cat::test
