// The table base over a small table of its own: field lookup, id rounding,
// time-stamp columns, reopening, deleting and recalling by id, counting.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "catalog/engine/db_table_base.h"
#include "catalog/engine/db_timestamp.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/data4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class ProbeTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "Probe"; }
    const char* IDFieldName() const override { return "PROBE_ID"; }
    void DescribeFields(xbase::Field4info& f) const override {
        f.add("NAME", 'C', 20);
        f.add("REF_ID", 'B', 8);
        f.add("WHEN", '7', 8);
    }
    void DescribeIndexTags(xbase::Tag4info& t) const override { t.add("NAME_TAG", "NAME"); }

    // Appends a row; answers its id.
    std::int64_t Add(const std::string& name, double ref = 0) {
        xbase::Data4& d = *GetData4();
        EXPECT_EQ(DB_OK, MapKitResult(d.appendStart()));
        d.blank();
        SetFieldText("NAME", name);
        SetDoubleField("REF_ID", ref);
        EXPECT_EQ(DB_OK, UnlockRecord(MapKitResult(d.append())));
        return GetIDField("PROBE_ID");
    }
};

class TableBaseTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        probe = std::make_unique<ProbeTable>(conn.Core());
        ASSERT_EQ(DB_OK, probe->Create());
        ASSERT_EQ(DB_OK, probe->Open(0));
    }
    void TearDown() override { probe.reset(); }
    std::unique_ptr<ProbeTable> probe;
};

TEST_F(TableBaseTest, IdsRoundHalfAwayFromZeroAndNamesIgnoreSurroundingBlanks) {
    struct Case {
        double stored;
        std::int64_t read;
    };
    for (const Case& c : std::vector<Case>{{12.5, 13}, {-12.5, -13}, {12.4, 12}, {7, 7}, {0, 0}}) {
        probe->Add("row", c.stored);
        EXPECT_EQ(c.read, probe->GetIDField("REF_ID")) << c.stored;
        EXPECT_EQ(c.read, probe->GetIDField("REF_ID ")) << c.stored;
    }
    EXPECT_EQ("row", probe->GetFieldText(" NAME"));
    EXPECT_TRUE(probe->HasField("NAME "));
    EXPECT_FALSE(probe->HasField("NAMES"));
    EXPECT_TRUE(probe->GetTag(" NAME_TAG ").isValid());
}

TEST_F(TableBaseTest, TimeStampColumnsKeepZeroAndRefuseYearsPastTheKitsRange) {
    xbase::Data4& d = *probe->GetData4();
    ASSERT_EQ(0, d.appendStart());
    d.blank();
    const CDBTimestamp day = JoinTimestamp(DateParts{2024, 2, 29, 13, 14, 15, 16});
    EXPECT_EQ(DB_OK, probe->SetTimeStampField("WHEN", day));
    // Refused: nothing written, the column keeps what it held.
    EXPECT_EQ(DB_BAD_DATETIME, probe->SetTimeStampField("WHEN", JoinTimestamp(DateParts{3001, 1, 1, 0, 0, 0, 0})));
    ASSERT_EQ(0, d.append());
    EXPECT_EQ(day, probe->GetTimeStampField("WHEN"));
    probe->UnlockRecord(DB_OK);

    ASSERT_EQ(0, d.appendStart());
    d.blank();
    EXPECT_EQ(DB_OK, probe->SetTimeStampField("WHEN", 0));
    ASSERT_EQ(0, d.append());
    EXPECT_EQ(0u, probe->GetTimeStampField("WHEN"));
    probe->UnlockRecord(DB_OK);
}

TEST_F(TableBaseTest, OpeningAnOpenTableChangesNothingAndAMissingDataFileIs1055) {
    xbase::Field4* before = probe->GetField("NAME");
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(DB_OK, probe->Open(0));
    EXPECT_EQ(before, probe->GetField("NAME"));  // not bound again

    ASSERT_EQ(DB_OK, probe->Close());
    EXPECT_EQ(DB_OK, probe->Close());  // closing a closed table
    ASSERT_TRUE(fs::remove(catalogPath + "/Probe.dbf"));
    ASSERT_TRUE(fs::exists(catalogPath + "/Probe.cdx"));
    EXPECT_EQ(DB_TABLE_MISSING, probe->Open(0));
    EXPECT_FALSE(probe->IsOpen());
}

// A table that could not be opened (a read-only connection leaves a lost
// table closed) answers that it is not open instead of failing.
TEST_F(TableBaseTest, AClosedTableAnswersInsteadOfFailing) {
    ASSERT_EQ(DB_OK, probe->Close());
    EXPECT_EQ(DB_TABLE_NOT_OPEN, probe->LockRecord(1));
    EXPECT_EQ(DB_TABLE_NOT_OPEN, probe->LockTable());
    EXPECT_EQ(DB_STALE_RECORD, probe->UnlockRecord(DB_STALE_RECORD));
    EXPECT_EQ(DB_TABLE_NOT_OPEN, probe->WriteRecord());
    EXPECT_EQ(xbase::r4noTag, probe->Seek("a"));
    EXPECT_EQ(xbase::r4noTag, probe->SeekID(1));
    EXPECT_EQ(DB_TABLE_NOT_OPEN, probe->DeleteRecordByID(1));
    EXPECT_EQ(DB_TABLE_NOT_OPEN, probe->CheckReferencedID(1));
    long count = 5;
    EXPECT_EQ(DB_TABLE_NOT_OPEN, probe->GetRecordCount(false, count));
    EXPECT_EQ(0, probe->GetIDField("PROBE_ID"));
    EXPECT_EQ("", probe->GetFieldText("NAME"));
}

TEST_F(TableBaseTest, DeleteRecallReferenceAndCount) {
    const std::int64_t a = probe->Add("a"), b = probe->Add("b"), c = probe->Add("c");
    ASSERT_LT(0, a);
    EXPECT_EQ(DB_OK, probe->DeleteRecordByID(b));
    EXPECT_EQ(DB_NOT_FOUND, probe->DeleteRecordByID(b));  // no live row any more
    EXPECT_EQ(DB_NOT_FOUND, probe->DeleteRecordByID(c + 100));
    EXPECT_EQ(DB_NO_REFERENCED_ID, probe->CheckReferencedID(b));
    EXPECT_EQ(DB_OK, probe->CheckReferencedID(c));
    int found = 1;
    EXPECT_EQ(DB_OK, probe->FindID(b, found, false));
    EXPECT_EQ(0, found);

    long fast = 0, live = 0;
    ASSERT_EQ(DB_OK, probe->GetRecordCount(true, fast));
    ASSERT_EQ(DB_OK, probe->GetRecordCount(false, live));
    EXPECT_EQ(3, fast);  // deleted rows included
    EXPECT_EQ(2, live);

    EXPECT_EQ(DB_OK, probe->RecallRecordByID(b));
    EXPECT_EQ(DB_OK, probe->CheckReferencedID(b));
    ASSERT_EQ(DB_OK, probe->FindID(b, found, true));
    EXPECT_EQ(1, found);
    EXPECT_EQ("b", probe->GetFieldText("NAME"));  // positioned on the row
    ASSERT_EQ(DB_OK, probe->GetRecordCount(false, live));
    EXPECT_EQ(3, live);
}

// Every optimistic edit of the tables runs through EditFilledRow: the stamp
// handed back is read while the row is still locked, and a stale stamp
// writes nothing.
TEST_F(TableBaseTest, AnEditReadsItsRowBackWhileTheRowIsStillLocked) {
    const std::int64_t id = probe->Add("before");
    const CDBTimestamp first = probe->GetTimeStampField("TS");
    CDBConnection other;
    ASSERT_EQ(DB_OK, other.Connect(catalogPath, DB_MODE_SHARED));
    ProbeTable theirs(other.Core());
    ASSERT_EQ(DB_OK, theirs.Open(0));

    int lockedElsewhere = DB_OK;
    CDBTimestamp handedBack = 0;
    ASSERT_EQ(DB_OK, probe->EditFilledRow(
                         id, first, [&] { probe->SetFieldText("NAME", "after"); },
                         [&] {
                             handedBack = probe->GetTimeStampField("TS");
                             lockedElsewhere = theirs.LockRowByID(id);
                             if (lockedElsewhere == DB_OK) theirs.UnlockRecord(DB_OK);
                         }));
    EXPECT_EQ(DB_LOCKED, lockedElsewhere);
    EXPECT_NE(first, handedBack);
    ASSERT_EQ(DB_OK, theirs.LockRowByID(id));  // released afterwards
    EXPECT_EQ(handedBack, theirs.GetTimeStampField("TS"));
    EXPECT_EQ("after", theirs.GetFieldText("NAME"));
    ASSERT_EQ(DB_OK, theirs.UnlockRecord(DB_OK));

    bool filled = false, readBack = false;
    EXPECT_EQ(DB_STALE_RECORD, probe->EditFilledRow(id, first, [&] { filled = true; }, [&] { readBack = true; }));
    EXPECT_FALSE(filled);
    EXPECT_FALSE(readBack);
    EXPECT_EQ(DB_NOT_FOUND, probe->EditFilledRow(id + 100, first, [&] { filled = true; }, [&] { readBack = true; }));
    EXPECT_FALSE(filled);
}

TEST_F(TableBaseTest, CreateWithoutDescriptionsIsRefused) {
    ProbeTable scratch(conn.Core());
    xbase::Field4info fields;
    xbase::Tag4info tags;
    fields.add("NAME", 'C', 10);
    EXPECT_EQ(DB_BAD_ARGUMENT, scratch.CreateFromInfo("ID", nullptr, &tags, nullptr, 15));
    EXPECT_EQ(DB_BAD_ARGUMENT, scratch.CreateFromInfo("ID", &fields, nullptr, nullptr, 15));
    EXPECT_FALSE(scratch.IsOpen());
    // With both, a temporary table is open at once and has no files of a name.
    EXPECT_EQ(DB_OK, scratch.CreateFromInfo("ID", &fields, &tags, nullptr, 15));
    EXPECT_TRUE(scratch.IsOpen());
    EXPECT_FALSE(scratch.HasField("ID"));
    EXPECT_FALSE(scratch.HasField("TS"));
}

}  // namespace
}  // namespace cat::test
