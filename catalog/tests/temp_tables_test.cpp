// Scratch tables of the search and the converters: lookup pairs and the
// all-conditions bookkeeping, and the path-to-asset table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/tables/db_temp_id_table.h"
#include "catalog/tables/db_temp_tables.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class TempTablesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
    }
    std::unique_ptr<CDBTempLVITable> Pairs(std::int64_t field, const std::vector<std::int64_t>& items, unsigned mode) {
        auto t = std::make_unique<CDBTempLVITable>(conn.Core());
        EXPECT_EQ(DB_OK, t->CreateTemp());
        for (std::int64_t item : items) EXPECT_EQ(DB_OK, t->AddPair(field, item));
        t->matchMode = mode;
        return t;
    }
    // Puts the table on the pair's row, or off every row when it has none,
    // as the search's relation does for one lookup value of an asset.
    static void Position(CDBTempLVITable& t, std::int64_t field, std::int64_t item) {
        ASSERT_EQ(DB_OK, t.Select("FSFLLVITAG"));
        if (t.Seek(CDBTempLVITable::PairKey(field, item)) != 0) {
            t.GetData4()->bottom();
            t.GetData4()->skip(1);
        }
    }
};

TEST_F(TempTablesTest, APairIsKeptOnce) {
    auto t = Pairs(12, {5, 5, 6}, 0);
    EXPECT_EQ(2, t->GetData4()->recCount());
    EXPECT_EQ("0000000000000001200000000000000005", CDBTempLVITable::PairKey(12, 5));
    EXPECT_EQ(DB_NOT_IMPLEMENTED, t->OpenTable(0));
    t->Close();
}

TEST_F(TempTablesTest, TablesWithoutIdTagsCountTheirLiveRows) {
    CDBTempIDTable ids(conn.Core());
    ASSERT_EQ(DB_OK, ids.CreateTable());
    ASSERT_EQ(DB_OK, ids.AddIDs({4, 5, 6, 5}));
    ASSERT_EQ(DB_OK, ids.RemoveID(5));
    long live = -1, all = -1;
    ASSERT_EQ(DB_OK, ids.GetRecordCount(false, live));
    ASSERT_EQ(DB_OK, ids.GetRecordCount(true, all));
    EXPECT_EQ(2, live);
    EXPECT_EQ(3, all);  // the fast count includes the removed row
    ids.Close();
}

TEST_F(TempTablesTest, AllMatchedFollowsEachTablesMode) {
    CDBTempLVITableMap map;
    CDBTempLVITable* all = nullptr;
    CDBTempLVITable* any = nullptr;
    {
        auto a = Pairs(3, {10, 11, 12}, CDBTempLVITable::MATCH_ALL);
        all = a.get();
        EXPECT_EQ(1, map.AddNext(std::move(a)));
        auto b = Pairs(4, {20, 21}, 0);
        any = b.get();
        EXPECT_EQ(1, map.AddNext(std::move(b)));
    }
    ASSERT_EQ(2u, map.Count());

    // The asset's values, one at a time: (field, item) or a miss.
    struct Step {
        std::int64_t allItem, anyItem;
        int allMatched;  // after counting this value
    } steps[] = {
        {10, 99, 0},  // the any-table has nothing yet
        {11, 20, 0},  // the all-table has two of its three
        {99, 99, 0},  // a value in neither table counts nothing
        {12, 99, 1},  // the third item completes it
    };
    map.ResetMatches();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.allItem);
        Position(*all, 3, s.allItem);
        Position(*any, 4, s.anyItem);
        map.CountMatches();
        EXPECT_EQ(s.allMatched, map.AllMatched());
    }
    map.ResetMatches();
    EXPECT_EQ(0, map.AllMatched());
    all->Close();
    any->Close();
}

TEST_F(TempTablesTest, PathsAreFoundOnlyWhenStoredWholeAndInTheSameCase) {
    CDBTempPathAssetIDTable t(conn.Core());
    ASSERT_EQ(DB_OK, t.CreateTemp());
    const std::string longPath = "/photos/" + std::string(300, 'x') + ".jpg";
    ASSERT_EQ(DB_OK, t.AddPath(1, "/photos/a.jpg"));
    ASSERT_EQ(DB_OK, t.AddPath(2, "/photos/a.jpg.xmp"));
    ASSERT_EQ(DB_OK, t.AddPath(3, "/photos/Été/b.jpg"));
    ASSERT_EQ(DB_OK, t.AddPath(4, longPath));
    struct Case {
        std::string path;
        int rc;
        std::int64_t asset;
    } cases[] = {
        {"/photos/a.jpg", DB_OK, 1},     {"/photos/a.jpg.xmp", DB_OK, 2}, {"/photos/Été/b.jpg", DB_OK, 3},
        {"/photos/A.jpg", DB_NOT_FOUND, 0}, {"/photos/a", DB_NOT_FOUND, 0}, {"/photos/z.jpg", DB_NOT_FOUND, 0},
        {longPath, DB_NOT_FOUND, 0},  // cut on storing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::int64_t id = -1;
        EXPECT_EQ(c.rc, t.FindAssetIDByPath(c.path, id));
        EXPECT_EQ(c.asset, id);
    }
    t.Close();
}

}  // namespace
}  // namespace cat::test
