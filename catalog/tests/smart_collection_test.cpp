// Smart collections: rules of a collection give its members, the kit
// answering indexed columns through their tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/api/db_collection_interface.h"
#include "catalog/api/db_keyword_interface.h"
#include "catalog/api/db_smart_collection.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

CDBTimestamp Day(int year, int month, int day) {
    DateParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    return JoinTimestamp(p);
}

class SmartCollectionTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        const std::int64_t folder = AddRoot();
        struct Asset {
            const char* name;
            int rating;
            const char* caption;
            CDBTimestamp modified;
        } rows[] = {
            {"a.jpg", 1, "Sea and sky", Day(2020, 1, 5)},
            {"b.jpg", 3, "Mountains", Day(2020, 6, 1)},
            {"c.jpg", 5, "The SEA at night", Day(2021, 3, 3)},
            {"d.jpg", 4, "", Day(2019, 12, 31)},
            {"e.jpg", 0, "Birds \"in\" flight", 0},
        };
        for (const Asset& r : rows) {
            CDBAssetRec a;
            a.FOLDER_ID = folder;
            a.FILE_TP_ID = 2;
            a.NAME = r.name;
            a.RATING = r.rating;
            a.CAPTION = r.caption;
            a.FTMODIFIED = r.modified;
            ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a)) << r.name;
            ids.push_back(a.ASSET_ID);
        }
        folderId = folder;
        CDBKeywordRec birds;
        birds.NAME = "Birds";
        ASSERT_EQ(DB_OK, conn.GetKeywordInterface()->AddKeyword(0, &birds));
        ASSERT_EQ(DB_OK, conn.GetKeywordInterface()->AddAssetsToKeyword(birds.ID, &ids[3], 2));
        CDBCollectionRootRec root;
        root.NAME = "Smart";
        ASSERT_EQ(DB_OK, conn.GetCollectionInterface()->AddCollectionRoot(&root, &collection, true));
    }
    std::string FieldOf(const char* column) {
        CDBFieldSetFieldRec rec;
        EXPECT_EQ(DB_OK, conn.Core()->TableManager()->FieldSetFieldTable()->FindFieldByColumn(0, column, rec)) << column;
        return std::to_string(rec.FLD_SET_ID);
    }
    static CDBCollectionQueryRec Rule(const std::string& field, int op, const std::string& value,
                                      CDBTimestamp first = 0, CDBTimestamp second = 0) {
        CDBCollectionQueryRec r;
        r.Field = field;
        r.Operator = op;
        r.Value = value;
        r.Value1 = first;
        r.Value2 = second;
        return r;
    }
    CDBIDVector Pick(std::initializer_list<int> which) {
        CDBIDVector out;
        for (int i : which) out.push_back(ids[static_cast<std::size_t>(i)]);
        return out;
    }

    CDBIDVector ids;
    std::int64_t folderId = 0;
    std::int64_t collection = 0;
};

TEST_F(SmartCollectionTest, RulesGiveTheirAssets) {
    const std::string rating = FieldOf("RATING"), caption = FieldOf("CAPTION"), modified = FieldOf("FTMODIFIED"),
                      keywords = FieldOf("KEYWORDS");
    struct Case {
        const char* what;
        std::vector<CDBCollectionQueryRec> rules;
        CDBIDVector expected;
    } cases[] = {
        {"at least 3", {Rule(rating, 6, "3")}, Pick({1, 2, 3})},
        {"below 3", {Rule(rating, 3, "3")}, Pick({0, 4})},
        {"one of 1, 5", {Rule(rating, 8, "1\x04" "5")}, Pick({0, 2})},
        {"not 3 and not 4", {Rule(rating, 2, "3\x04" "4")}, Pick({0, 2, 4})},
        {"from 2 to 4", {Rule(rating, 7, "2\x04" "4")}, Pick({1, 3})},
        {"up to 1 or from 5", {Rule(rating, 7, "NULL\x04" "1\x04" "5\x04" "NULL")}, Pick({0, 2, 4})},
        {"caption holds sea, any case", {Rule(caption, 10, "sea")}, Pick({0, 2})},
        {"caption holds a quote", {Rule(caption, 10, "\"in\"")}, Pick({4})},
        {"modified in 2020", {Rule(modified, 7, "", Day(2020, 1, 1), Day(2020, 12, 31))}, Pick({0, 1})},
        {"modified up to 2019", {Rule(modified, 4, "", 0, Day(2019, 12, 31))}, Pick({3})},
        {"modified from 2021", {Rule(modified, 6, "", Day(2021, 1, 1))}, Pick({2})},
        {"keyword Birds", {Rule(keywords, 1, "birds")}, Pick({3, 4})},
        {"keyword Birds rated", {Rule(keywords, 11, "BIRDS"), Rule(rating, 5, "0")}, Pick({3})},
        {"in the folder by name", {Rule("FolderID", 1, std::to_string(folderId))}, Pick({0, 1, 2, 3, 4})},
        {"keyword nobody has", {Rule(keywords, 1, "cats")}, {}},
    };
    CDBCollectionInterface* coli = conn.GetCollectionInterface();
    for (const Case& c : cases) {
        CDBCollectionRec smart;
        smart.ROOT_ID = 1;
        smart.NAME = c.what;
        smart.ATTRIBS = kCollectionSmart;
        ASSERT_EQ(DB_OK, coli->AddCollection(collection, 0, &smart));
        for (CDBCollectionQueryRec rule : c.rules) ASSERT_EQ(DB_OK, coli->AddCollectionQuery(smart.ID, &rule));
        CDBIDVector got;
        ASSERT_EQ(DB_OK, coli->GetSmartCollectionAssetIDs(smart.ID, &got)) << c.what;
        EXPECT_EQ(c.expected, got) << c.what;
    }
}

TEST_F(SmartCollectionTest, IndexedColumnsAreReadThroughTheirTagAndBadRulesAreRefused) {
    const std::string rating = FieldOf("RATING");
    CDBSmartCollectionQuery q(*conn.Core()->TableManager());
    ASSERT_EQ(DB_OK, q.AddRule(Rule(rating, 6, "4")));
    CDBIDVector got;
    ASSERT_EQ(DB_OK, q.Run(got));
    EXPECT_EQ(Pick({2, 3}), got);
    EXPECT_EQ("tag RATING >=", q.Plan());

    struct Bad {
        CDBCollectionQueryRec rule;
        int code;
    } bad[] = {
        {Rule("NoSuchField", 1, "1"), DB_BAD_ARGUMENT},
        {Rule("999999", 1, "1"), DB_BAD_ARGUMENT},
        {Rule(rating, 3, "1\x04" "2"), DB_NOT_IMPLEMENTED},  // one value only
        {Rule(rating, 7, "1\x04" "2\x04" "3"), DB_NOT_IMPLEMENTED},
        {Rule(rating, 1, "three"), DB_NOT_IMPLEMENTED},
        {Rule(rating, 12, "1"), DB_NOT_IMPLEMENTED},
    };
    for (const Bad& b : bad) {
        CDBSmartCollectionQuery one(*conn.Core()->TableManager());
        EXPECT_EQ(b.code, one.AddRule(b.rule)) << b.rule.Field << " " << b.rule.Operator << " " << b.rule.Value;
    }
}

}  // namespace
}  // namespace cat::test
