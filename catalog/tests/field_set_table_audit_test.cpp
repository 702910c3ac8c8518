// Refilling the field-set tables from another catalog's keeps their rows,
// and the in-memory copy of the fields follows the refill.
#include <gtest/gtest.h>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class FieldSetRefillTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        ASSERT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
    }
    CDBConnection other;
};

TEST_F(FieldSetRefillTest, BothTablesKeepEveryRowWithItsId) {
    CDBTableManager* mine = conn.Core()->TableManager();
    CDBTableManager* theirs = other.Core()->TableManager();
    CDBFieldSetTableRec extra;
    extra.NAME = "MakerNotes";
    ASSERT_EQ(DB_OK, mine->FieldSetTableTable()->AddTable(extra));
    CDBFieldSetFieldRec field;
    field.DISP_NAME = "Lens serial";
    field.DATA_TYPE = FV_STRING;
    ASSERT_EQ(DB_OK, mine->FieldSetFieldTable()->AddField(field, true));

    // Read once so the copy there is filled before the refill.
    CDBFieldSetFieldRec probe;
    ASSERT_EQ(DB_NOT_FOUND, theirs->FieldSetFieldTable()->FindFieldByName("Lens serial", probe));

    ASSERT_EQ(DB_OK, theirs->FieldSetTableTable()->CopyRecordsFrom(*mine->FieldSetTableTable(), 1, nullptr));
    ASSERT_EQ(DB_OK, theirs->FieldSetFieldTable()->CopyRecordsFrom(*mine->FieldSetFieldTable(), 1, nullptr));

    CDBFieldSetTableList a, b;
    ASSERT_EQ(DB_OK, mine->FieldSetTableTable()->ListTables(a));
    ASSERT_EQ(DB_OK, theirs->FieldSetTableTable()->ListTables(b));
    EXPECT_EQ(a.Ids(), b.Ids());
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, theirs->FieldSetTableTable()->FindTableID("MakerNotes", id));
    EXPECT_EQ(extra.FS_TABL_ID, id);

    ASSERT_EQ(DB_OK, theirs->FieldSetFieldTable()->FindFieldByName("Lens serial", probe));
    EXPECT_EQ(field.FLD_SET_ID, probe.FLD_SET_ID);
    EXPECT_EQ(field.COL_NAME, probe.COL_NAME);
}

}  // namespace
}  // namespace cat::test
