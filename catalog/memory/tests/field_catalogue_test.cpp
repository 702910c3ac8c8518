// The built-in field catalogue of the in-memory catalog: ids, generated
// column names, lookup lists and client numbers of the definitions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/memory/db_mtable_manager.h"

namespace cat::test {
namespace {

class FieldCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DB_OK, m.GetFieldSetTableTable()->InitDefaultTables());
        ASSERT_EQ(DB_OK, m.GetFieldSetFieldTable()->AddBuiltinFields());
        m.GetFieldSetFieldTable()->GetRecordList(fields, {});
    }
    const CDBFieldSetFieldRec& ByClient(int client) {
        for (CDBFieldSetFieldRec* f = fields.First(); f; f = fields.Next())
            if (f->CLIENT_ID == client) return *f;
        ADD_FAILURE() << "no field of client " << client;
        static CDBFieldSetFieldRec none;
        return none;
    }
    CDBLookupListRec List(std::int64_t id) {
        CDBLookupListRec rec;
        EXPECT_EQ(DB_OK, m.GetLookupListTable()->GetRecord(id, rec));
        return rec;
    }
    CDBMTableManager m;
    CDBFieldSetFieldList fields;
};

TEST_F(FieldCatalogueTest, FieldsTakeTheirIdsAndColumnsInAddingOrder) {
    ASSERT_EQ(410u, fields.Count());
    EXPECT_EQ(1, fields.Ids().front());
    EXPECT_EQ(410, fields.Ids().back());
    struct Case {
        std::int64_t id;
        const char* column;
        int client;
        std::int64_t table;  // 1 is "AssetExif"
        int type;
    } cases[] = {
        {1, "FOLDER_ID", 0, 0, 1},    {28, "KEYWORDS", 22, 0, 11},  {41, "COL00041", 55, 1, 6},
        {60, "COL00060", 59, 1, 6},   {172, "COL00172", 201, -1, 6}, {367, "QELDBUPOFF", 26, 0, 3},
        {389, "LABEL", 31, 0, 6},     {402, "COL00402", 176, 1, 10}, {403, "COL00403", 103, 1, 7},
        {409, "COL00409", 487, 1, 6}, {410, "ISREMOTE", 0, 0, 3},
    };
    for (const Case& c : cases) {
        const CDBFieldSetFieldRec* f = fields.Find(c.id);
        ASSERT_NE(nullptr, f) << c.id;
        EXPECT_EQ(c.column, f->COL_NAME) << c.id;
        EXPECT_EQ(c.client, f->CLIENT_ID) << c.id;
        EXPECT_EQ(c.table, f->FS_TABL_ID) << c.id;
        EXPECT_EQ(c.type, f->DATA_TYPE) << c.id;
    }
    std::set<std::string> generated;
    for (CDBFieldSetFieldRec* f = fields.First(); f; f = fields.Next())
        if (f->COL_NAME.rfind("COL", 0) == 0) {
            EXPECT_EQ(std::stoll(f->COL_NAME.substr(3)), f->FLD_SET_ID);
            EXPECT_TRUE(generated.insert(f->COL_NAME).second);
        }
}

TEST_F(FieldCatalogueTest, ListsAreStandardOrTheFieldsOwn) {
    const CDBFieldSetFieldRec& imageType = ByClient(49);
    EXPECT_EQ("ImageType", List(imageType.LUL_ID).NAME);
    EXPECT_EQ(1, imageType.IS_INDEXED);
    const CDBFieldSetFieldRec& keywords = ByClient(22);
    EXPECT_EQ("Keyword", List(keywords.LUL_ID).NAME);
    EXPECT_EQ(1, keywords.IS_FULLTXT);
    EXPECT_EQ("MediaType", List(ByClient(177).LUL_ID).NAME);
    EXPECT_EQ("Rating", List(ByClient(21).LUL_ID).NAME);

    const CDBFieldSetFieldRec& multi = ByClient(494);
    const CDBLookupListRec multiList = List(multi.LUL_ID);
    EXPECT_EQ(multi.DISP_NAME, multiList.NAME);
    EXPECT_EQ(1, multiList.IS_KEY_AT);
    EXPECT_EQ(1, multiList.IS_KEY_HD);
    const CDBLookupListRec single = List(ByClient(492).LUL_ID);
    EXPECT_EQ(-1, single.IS_KEY_AT);
    EXPECT_EQ(1, single.IS_KEY_HD);

    // Each field with a list has a list of its own making: 44 own, 4 standard.
    std::set<std::int64_t> listIds;
    for (CDBFieldSetFieldRec* f = fields.First(); f; f = fields.Next()) {
        if (!f->LUL_ID) continue;
        EXPECT_TRUE(listIds.insert(f->LUL_ID).second) << f->CLIENT_ID;
        EXPECT_NE(-1, f->FS_TABL_ID) << f->CLIENT_ID;
    }
    EXPECT_EQ(48u, listIds.size());
    CDBLookupListList all;
    m.GetLookupListTable()->GetRecordList(all, {});
    EXPECT_EQ(48u, all.Count());
}

TEST_F(FieldCatalogueTest, ClientMapsKeepTheFirstFieldOfANumber) {
    CDBFieldSetFieldRec extra;
    extra.CLIENT_ID = 494;
    extra.LUL_ID = 77;
    extra.DATA_TYPE = 5;
    ASSERT_EQ(DB_OK, m.GetFieldSetFieldTable()->AddField(extra, true));
    EXPECT_EQ(411, extra.FLD_SET_ID);
    EXPECT_EQ("", extra.COL_NAME);  // the caller's record keeps its own name
    CDBClientFieldMap map;
    CDBClientLookupLists lists;
    ASSERT_EQ(DB_OK, m.GetFieldSetFieldTable()->GetClientIDMaps(map, lists));
    EXPECT_EQ(400u, map.size());
    EXPECT_EQ(0u, map.count(0));
    EXPECT_EQ(ByClient(494).FLD_SET_ID, map.at(494).first);
    EXPECT_EQ(11, map.at(494).second);
    ASSERT_EQ(49u, lists.size());
    EXPECT_EQ(std::make_pair(494, std::int64_t{77}), lists.back());
}

TEST(FieldCatalogue, WithoutTheExifTableOnlyTheAssetColumnsGoIn) {
    CDBMTableManager m;
    EXPECT_EQ(DB_NOT_FOUND, m.GetFieldSetFieldTable()->AddBuiltinFields());
    CDBFieldSetFieldList fields;
    m.GetFieldSetFieldTable()->GetRecordList(fields, {});
    EXPECT_EQ(40u, fields.Count());
}

}  // namespace
}  // namespace cat::test
