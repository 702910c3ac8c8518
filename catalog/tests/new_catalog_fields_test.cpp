// The metadata columns a new catalog is made with: the ordered field-set
// rows, the five sub-tables and their registration, and the default items
// of the lookup lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "catalog/engine/catalog_strings.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_new_catalog_fields.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class NewCatalogFieldsTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        tm = conn.Core()->TableManager();
    }
    CDBTableManager* tm = nullptr;
};

struct RowCase {
    std::int64_t id;
    const char* col;
    std::int64_t table;  // 0 Asset, -1 none
    int client;
    int kind;
    unsigned str;  // display-name string id
    int indexed, fullText;
    const char* list;  // name of the row's lookup list; "" for the row's own text; null for none
};

TEST_F(NewCatalogFieldsTest, RowsAreNumberedInOrderWithTheirKeyValues) {
    CDBFieldSetFieldList all;
    ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->ListFields(all));
    ASSERT_EQ(412u, all.Count());
    std::int64_t maxId = 0;
    for (std::size_t i = 0; i < all.Count(); ++i) maxId = std::max(maxId, all.At(i)->FLD_SET_ID);
    EXPECT_EQ(412, maxId);

    const RowCase cases[] = {
        {1, "FOLDER_ID", 0, 0, 1, 40128, -1, -1, nullptr},
        {7, "IMAGE_TYPE", 0, 49, 8, 40155, 1, -1, "ImageType"},
        {16, "RATING", 0, 21, 0, 40146, 1, -1, "Rating"},
        {28, "KEYWORDS", 0, 22, 11, 40154, -1, 1, "Keyword"},
        {33, "TAGGED", 0, 24, 3, 41515, -1, -1, nullptr},
        {41, "COL00041", 1, 55, 6, 40157, -1, -1, nullptr},
        {47, "COL00047", 1, 62, 8, 40017, -1, -1, ""},
        {49, "COL00049", 1, 64, 10, 40019, -1, -1, nullptr},
        {71, "COL00071", 2, 89, 4, 40038, 1, -1, nullptr},
        {101, "COL00101", 2, 123, 8, 40071, -1, -1, ""},
        {116, "COL00116", 2, 138, 6, 40086, -1, -1, nullptr},
        {147, "COL00147", 3, 175, 6, 40117, -1, -1, nullptr},
        {148, "COL00148", 4, 177, 8, 40156, -1, -1, "MediaType"},
        {150, "COL00150", 4, 179, 6, 40163, -1, -1, nullptr},
        {171, "COL00171", 4, 200, 0, 40184, -1, -1, nullptr},
        {172, "COL00172", -1, 201, 6, 40185, -1, -1, nullptr},
        {340, "COL00340", -1, 486, 6, 41574, -1, -1, nullptr},
        {347, "COL00347", 5, 496, 11, 40269, -1, 1, ""},
        {366, "COL00366", 5, 515, 11, 40287, -1, -1, ""},
        {373, "MDDIRTY", 0, 0, 1, 41609, -1, -1, nullptr},
        {376, "COL00376", 5, 518, 11, 41603, -1, -1, ""},
        {388, "COL00388", -1, 269, 6, 41575, -1, -1, nullptr},
        {389, "LABEL", 0, 31, 6, 41610, -1, 1, nullptr},
        {396, "COL00396", 2, 81, 8, 41617, -1, -1, ""},
        {402, "COL00402", 3, 176, 10, 41631, -1, -1, nullptr},
        {403, "COL00403", 1, 103, 7, 41632, -1, -1, nullptr},
        {409, "COL00409", 1, 487, 6, 41644, -1, -1, nullptr},
        {412, "FACEEBDPD", 0, 44, 3, 41647, -1, -1, nullptr},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.id);
        CDBFieldSetFieldRec rec;
        ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->FindFieldByID(c.id, rec));
        EXPECT_EQ(c.col, rec.COL_NAME);
        EXPECT_EQ(c.table, rec.FS_TABL_ID);
        EXPECT_EQ(c.client, rec.CLIENT_ID);
        EXPECT_EQ(c.kind, rec.DATA_TYPE);
        EXPECT_EQ(FieldDisplayName(c.str), rec.DISP_NAME);
        EXPECT_EQ(c.indexed, static_cast<signed char>(rec.IS_INDEXED));
        EXPECT_EQ(c.fullText, static_cast<signed char>(rec.IS_FULLTXT));
        if (!c.list) {
            EXPECT_EQ(0, rec.LUL_ID);
            continue;
        }
        CDBLookupListRec list;
        ASSERT_EQ(DB_OK, tm->LookupListTable()->GetLookupListByID(rec.LUL_ID, list));
        EXPECT_EQ(*c.list ? std::string(c.list) : rec.DISP_NAME, list.NAME);
        if (c.kind == 11 && c.id != 28) {
            EXPECT_EQ(1, list.IS_KEY_AT);
        }
        if (c.kind == 8 && !*c.list) {
            EXPECT_EQ(-1, list.IS_KEY_AT);
        }
    }
    // The image type list is the catalog's first.
    CDBFieldSetFieldRec imageType;
    ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->FindFieldByID(7, imageType));
    EXPECT_EQ(1, imageType.LUL_ID);
}

TEST_F(NewCatalogFieldsTest, SubTablesAreMadeOpenedAndRegisteredAgainAfterReconnect) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (std::int64_t id = 1; id <= 5; ++id) {
            std::int64_t found = 0;
            ASSERT_EQ(DB_OK, tm->FieldSetTableTable()->FindTableID(kMetadataSubTables[id - 1], found));
            EXPECT_EQ(id, found);
            CDBSubTableBase* sub = tm->SubTable(id);
            ASSERT_NE(nullptr, sub);
            EXPECT_EQ(sub, tm->AssetTable()->SubTable(id));
            EXPECT_TRUE(sub->IsOpen());
            EXPECT_STREQ(kMetadataSubTables[id - 1], sub->TableName());
        }
        CDBSubTableBase* exif = tm->SubTable(1);
        EXPECT_TRUE(exif->HasField("COL00048"));
        EXPECT_TRUE(exif->HasField("COL00048-N"));
        EXPECT_TRUE(exif->HasField("COL00048-D"));
        EXPECT_TRUE(exif->HasField("COL00403"));
        EXPECT_FALSE(exif->HasField("COL00060"));  // an ExifImage column
        ASSERT_NE(nullptr, tm->SubTable(5)->GetField("COL00342"));
        EXPECT_EQ(64, tm->SubTable(5)->GetField("COL00342")->len());
        EXPECT_FALSE(tm->SubTable(5)->HasField("COL00345"));  // a string list has no column
        EXPECT_FALSE(tm->AssetTable()->HasField("COL00172"));  // a client field without a column
        EXPECT_EQ(DB_OK, tm->SubTable(2)->Select("COL00070"));
        EXPECT_EQ(DB_OK, tm->SubTable(2)->Select("COL00071"));
        EXPECT_EQ(DB_OK, tm->SubTable(5)->Select("ID_ND_TAG"));

        conn.Disconnect();
        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
        tm = conn.Core()->TableManager();
    }
}

// Every row agrees with the files: a column where its table says, a tag for
// an indexed column, and nothing for list kinds and rows without a table.
TEST_F(NewCatalogFieldsTest, EveryRowMatchesTheColumnsOfItsTable) {
    CDBFieldSetFieldList all;
    ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->ListFields(all));
    int asset = 0, none = 0, sub = 0;
    for (std::size_t i = 0; i < all.Count(); ++i) {
        const CDBFieldSetFieldRec& f = *all.At(i);
        SCOPED_TRACE(f.FLD_SET_ID);
        const bool listKind = f.DATA_TYPE == 9 || f.DATA_TYPE == 11;
        if (f.FS_TABL_ID == -1) {
            ++none;
            EXPECT_FALSE(tm->AssetTable()->HasField(f.COL_NAME));
            for (std::int64_t id = 1; id <= 5; ++id) EXPECT_FALSE(tm->SubTable(id)->HasField(f.COL_NAME));
            continue;
        }
        CDBTableBase* table = f.FS_TABL_ID == 0 ? static_cast<CDBTableBase*>(tm->AssetTable()) : tm->SubTable(f.FS_TABL_ID);
        ASSERT_NE(nullptr, table);
        ++(f.FS_TABL_ID == 0 ? asset : sub);
        EXPECT_EQ(!listKind, table->HasField(f.COL_NAME));
        if (f.IS_INDEXED == 1) {
            EXPECT_EQ(DB_OK, table->Select(f.COL_NAME.c_str()));
        }
    }
    EXPECT_EQ(54, asset);  // the 53 columns besides "NAME", "ASSET_ID", "TS", and "KEYWORDS"
    EXPECT_EQ(172, none);  // rows 172-340 and 386-388
    EXPECT_EQ(186, sub);
}

TEST_F(NewCatalogFieldsTest, AssetOptimizationWindowCoversTheSubTables) {
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    tm = conn.Core()->TableManager();
    ASSERT_EQ(DB_OK, conn.StartOptimization(1));
    for (std::int64_t id = 1; id <= 5; ++id) EXPECT_TRUE(tm->SubTable(id)->IsOptimized()) << id;
    conn.EndOptimization();
    for (std::int64_t id = 1; id <= 5; ++id) EXPECT_FALSE(tm->SubTable(id)->IsOptimized()) << id;
}

TEST_F(NewCatalogFieldsTest, LookupListsHaveTheirDefaultItems) {
    struct ListCase {
        unsigned nameId;
        std::size_t items;
    } cases[] = {{40017, 8}, {40049, 27}, {40088, 2}, {41617, 0}};
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.nameId);
        CDBLookupListRec list;
        const int rc = tm->LookupListTable()->GetLookupListByName(LoadCatalogString(c.nameId), list);
        if (c.items == 0) {
            EXPECT_EQ(DB_OK, rc);
            continue;
        }
        ASSERT_EQ(DB_OK, rc);
        CDBLookupListItemList items;
        ASSERT_EQ(DB_OK, tm->LookupListItemTable()->GetItemList(list.LUL_ID, items));
        EXPECT_EQ(c.items, items.Count());
    }
    CDBLookupListRec rating;
    ASSERT_EQ(DB_OK, tm->LookupListTable()->GetLookupListByName("Rating", rating));
    CDBLookupListItemList ratings;
    ASSERT_EQ(DB_OK, tm->LookupListItemTable()->GetItemList(rating.LUL_ID, ratings));
    EXPECT_EQ(6u, ratings.Count());
}

}  // namespace
}  // namespace cat::test
