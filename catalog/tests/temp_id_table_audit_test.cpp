// The temporary id table joined to a real table in a relation, and the
// guarded map of the in-memory table copies.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_temp_id_table.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/relate4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat::test {
namespace {

class TempIDJoinTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        folders = conn.Core()->TableManager()->FolderTable();
        top = AddRoot();
        for (const char* name : {"a", "b", "c", "d"}) {
            CDBFolderRec f;
            f.FOLD_RT_ID = rootId;
            f.NAME = name;
            ASSERT_EQ(DB_OK, folders->AddFolder(top, f));
            ids.push_back(f.FOLDER_ID);
        }
    }
    // The folder ids a relation over the Folder table visits when joined to
    // the temporary table, rows without a partner passed over.
    std::set<std::int64_t> Joined(CDBTempIDTable& temp) {
        std::set<std::int64_t> out;
        xbase::Relate4set rel(*folders->GetData4());
        xbase::Tag4 tag(*temp.GetData4(), "TEMPID_TAG");
        xbase::Relate4 slave = rel.createSlave(*temp.GetData4(), "FOLDER_ID", tag);
        EXPECT_TRUE(slave.isValid());
        slave.type(xbase::relate4exact);
        slave.errorAction(xbase::relate4skipRec);
        for (int kit = rel.top(); kit == 0; kit = rel.skip(1)) out.insert(folders->GetIDField("FOLDER_ID"));
        rel.free();
        return out;
    }
    CDBFolderTable* folders = nullptr;
    std::int64_t top = 0;
    CDBIDVector ids;
};

TEST_F(TempIDJoinTest, ARelationVisitsOnlyTheIdsInTheTable) {
    CDBTempIDTable temp(conn.Core());
    ASSERT_EQ(DB_OK, temp.CreateTable());
    ASSERT_EQ(DB_OK, temp.AddIDs({ids[1], ids[3], 999}));
    EXPECT_EQ((std::set<std::int64_t>{ids[1], ids[3]}), Joined(temp));
    // A removed id no longer lets its row through.
    ASSERT_EQ(DB_OK, temp.RemoveID(ids[3]));
    EXPECT_EQ((std::set<std::int64_t>{ids[1]}), Joined(temp));
    ASSERT_EQ(DB_OK, temp.Clear());
    EXPECT_TRUE(Joined(temp).empty());
}

}  // namespace
}  // namespace cat::test
