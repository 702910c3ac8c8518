// Merging a table of another catalog into this one through the import hooks:
// the id map, matches, refused and skipped records, a failing hook, cancel;
// the folder roots' merge; the referenced-id check; structure copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

struct RecordingProgress : IProgress {
    int Step(const std::string& text, int) override {
        texts.push_back(text);
        return goOn;
    }
    int goOn = 1;
    std::vector<std::string> texts;
};

// A small table whose hooks match by name. A source row's "ANSWER", when not
// zero, is what its match hook answers; a row named "skip" is not accepted.
class ProbeTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "MergeProbe"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& f) const override {
        f.add("NAME", 'C', 40);
        f.add("ANSWER", 'I', 4);
        f.add("UPDATES", 'I', 4);
    }

    std::int64_t Add(const std::string& name, int answer = 0) {
        EXPECT_EQ(0, data_->appendStart());
        data_->blank();
        SetFieldText("NAME", name);
        SetIntField("ANSWER", answer);
        SetIntField("UPDATES", 0);
        EXPECT_EQ(DB_OK, MapKitResult(data_->append()));
        const std::int64_t id = GetIDField("ID");
        UnlockRecord(DB_OK);
        return id;
    }
    // Live rows: name to (id, updates).
    std::map<std::string, std::pair<std::int64_t, int>> Rows() {
        std::map<std::string, std::pair<std::int64_t, int>> out;
        EXPECT_EQ(DB_OK, Select("ID_ND_TAG"));
        for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1))
            out[GetFieldText("NAME")] = {GetIDField("ID"), GetIntField("UPDATES")};
        return out;
    }

    int CanImport(CDBTableBase& source, int& ok) override {
        ok = source.GetFieldText("NAME") != "skip";
        return DB_OK;
    }
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override {
        found = 0;
        sourceId = source.GetIDField("ID");
        if (const int answer = source.GetIntField("ANSWER")) return answer;
        const std::string name = source.GetFieldText("NAME");
        int rc = Select("ID_ND_TAG");
        if (rc != DB_OK) return rc;
        for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1)) {
            if (GetFieldText("NAME") == name) {
                found = 1;
                targetId = GetIDField("ID");
                break;
            }
        }
        return DB_OK;
    }
    int UpdateFromImport(CDBTableBase&, std::int64_t targetId, unsigned) override {
        int found = 0;
        int rc = FindID(targetId, found, true);
        if (rc != DB_OK || !found) return rc == DB_OK ? DB_NOT_FOUND : rc;
        if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
        SetIntField("UPDATES", GetIntField("UPDATES") + 1);
        return UnlockRecord(WriteRecord());
    }
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override {
        targetId = Add(source.GetFieldText("NAME"));
        return targetId > 0 ? DB_OK : DB_KIT_ERROR;
    }
};

class MergeTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        otherPath = dir.file("other");
        ASSERT_EQ(DB_OK, other.CreateCatalog(otherPath, true, false));
    }
    CDBTableManager* Mine() { return conn.Core()->TableManager(); }
    CDBTableManager* Theirs() { return other.Core()->TableManager(); }
    void MakeProbes() {
        for (ProbeTable* t : {&mine, &theirs}) {
            ASSERT_EQ(DB_OK, t->Create());
            ASSERT_EQ(DB_OK, t->Open(0));
        }
    }
    void TearDown() override {
        mine.Close();
        theirs.Close();
    }

    std::string otherPath;
    CDBConnection other;
    ProbeTable mine{conn.Core()};
    ProbeTable theirs{other.Core()};
};

TEST_F(MergeTest, HookAnswersDecideTheIdMapAndAFailingHookStopsTheMerge) {
    MakeProbes();
    for (const char* name : {"first", "second", "shared"}) mine.Add(name);
    struct SourceRow {
        const char* name;
        int answer;
        std::int64_t mappedTo;  // 0: no entry; -1: refused; >0: the id here
        bool presentAfter;      // a row of that name here after the merge
    };
    // Ids here: shared is 3; "fresh" is the first row added, so 4.
    const SourceRow rows[] = {
        {"shared", 0, 3, true},                     // matched: mapped to our row
        {"fresh", 0, 4, true},                      // added under a new id
        {"refused", DB_IMPORT_REFUSED, -1, false},  // cannot be carried over
        {"unsupported", DB_NOT_IMPLEMENTED, 0, false},
        {"dangling", DB_NO_REFERENCED_ID, 0, false},
        {"skip", 0, 0, false},                      // not accepted
        {"gone", 0, 0, false},                      // deleted before the merge
        {"locked", DB_LOCKED, 0, false},            // ends the merge
        {"after", 0, 0, false},                     // never reached
    };
    std::map<std::string, std::int64_t> sourceIds;
    for (const SourceRow& r : rows) sourceIds[r.name] = theirs.Add(r.name, r.answer);
    ASSERT_EQ(DB_OK, theirs.DeleteRecordByID(sourceIds["gone"]));

    RecordingProgress progress;
    EXPECT_EQ(DB_LOCKED, mine.ImportFrom(theirs, 0, &progress));
    ASSERT_EQ(1u, progress.texts.size());
    EXPECT_EQ("Importing MergeProbe", progress.texts[0]);
    auto here = mine.Rows();
    for (const SourceRow& r : rows) {
        SCOPED_TRACE(r.name);
        const auto entry = mine.ImportIDMap.find(sourceIds[r.name]);
        if (r.mappedTo == 0) EXPECT_EQ(mine.ImportIDMap.end(), entry);
        else { ASSERT_NE(mine.ImportIDMap.end(), entry); EXPECT_EQ(r.mappedTo, entry->second); }
        EXPECT_EQ(r.presentAfter, here.count(r.name) == 1);
    }
    EXPECT_EQ(4u, here.size());
    EXPECT_EQ(1, here["shared"].second);  // updated once: the keep bit was clear

    // The failing row gone, a merge that keeps matches completes: what was
    // merged before is matched now, not added twice, and nothing is updated.
    ASSERT_EQ(DB_OK, theirs.DeleteRecordByID(sourceIds["locked"]));
    ASSERT_EQ(DB_OK, mine.ImportFrom(theirs, DB_IMPORT_KEEP_MATCHES, nullptr));
    here = mine.Rows();
    EXPECT_EQ(5u, here.size());
    EXPECT_EQ(1, here["shared"].second);
    EXPECT_EQ(3, mine.MappedID(sourceIds["shared"]));
    EXPECT_EQ(4, mine.MappedID(sourceIds["fresh"]));
    EXPECT_EQ(here["after"].first, mine.MappedID(sourceIds["after"]));
    EXPECT_EQ(5, here["after"].first);
    EXPECT_EQ(-1, mine.MappedID(sourceIds["refused"]));

    // A table is never merged into or refilled from itself.
    EXPECT_EQ(DB_BAD_ARGUMENT, mine.ImportFrom(mine, 0, nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, mine.CopyRecordsFrom(mine, 1, nullptr));
    EXPECT_EQ(5u, mine.Rows().size());

    // A cancel at the announcement: the map is emptied and nothing is added.
    progress.goOn = 0;
    EXPECT_EQ(DB_CANCELLED, mine.ImportFrom(theirs, 0, &progress));
    EXPECT_TRUE(mine.ImportIDMap.empty());
    EXPECT_EQ(5u, mine.Rows().size());
}

TEST_F(MergeTest, ReferencedIdsMustBeLiveRows) {
    MakeProbes();
    const std::int64_t a = mine.Add("a"), b = mine.Add("b");
    EXPECT_EQ(DB_OK, mine.CheckReferencedID(a));
    ASSERT_EQ(DB_OK, mine.DeleteRecordByID(b));
    EXPECT_EQ(DB_NO_REFERENCED_ID, mine.CheckReferencedID(b));
    EXPECT_EQ(DB_NO_REFERENCED_ID, mine.CheckReferencedID(b + 100));
    ASSERT_EQ(DB_OK, mine.RecallRecordByID(b));
    EXPECT_EQ(DB_OK, mine.CheckReferencedID(b));
}

TEST_F(MergeTest, FolderRootsMergeByCatalogRootPathAndOnlyWithTheirFolderTree) {
    AddRoot("C:");
    AddRoot("D:");
    CDBFolderRootTable* roots = Mine()->FolderRootTable();
    std::int64_t myC = 0, myD = 0;
    ASSERT_EQ(DB_OK, roots->FindRootIDByName("C:", myC));
    ASSERT_EQ(DB_OK, roots->FindRootIDByName("d:", myD));

    auto addTheirs = [&](const std::string& name, const std::string& disc, bool withTree) {
        CDBFolderRootRec r;
        r.NAME = name;
        r.ROOT_TYPE = "Local";
        r.DISC_ID = disc;
        std::int64_t top = 0;
        if (withTree) EXPECT_EQ(DB_OK, other.GetFolderInterface()->AddFolderRoot(&r, &top));
        else EXPECT_EQ(DB_OK, Theirs()->FolderRootTable()->AddRecord(r));
        return r.FOLD_RT_ID;
    };
    // Their C: differs from ours only in letter case; E: is new; F: has no
    // folder tree; G: was deleted.
    const std::int64_t theirC = addTheirs("c:", "DISC-C:", true);
    const std::int64_t theirE = addTheirs("E:", "disc-E:", true);
    const std::int64_t theirF = addTheirs("F:", "disc-F:", false);
    const std::int64_t theirG = addTheirs("G:", "disc-G:", true);
    ASSERT_EQ(DB_OK, Theirs()->FolderRootTable()->DeleteRecordByID(theirG));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(DB_OK, roots->MergeFromWithRootMap(*Theirs()->FolderRootTable(), 0, nullptr, nullptr, nullptr));
        std::int64_t myE = 0;
        ASSERT_EQ(DB_OK, roots->FindRootIDByDBRootPath("local\\DISC-E:", myE));
        EXPECT_EQ((std::map<std::int64_t, std::int64_t>{{theirC, myC}, {theirE, myE}}), roots->ImportIDMap);
        EXPECT_NE(theirE, myE);  // numbered here, after our own roots
        CDBFolderRootList list;
        ASSERT_EQ(DB_OK, roots->GetRecordList(list, false));
        EXPECT_EQ(3u, list.Count());  // C:, D:, E: once each, also after the second round
        CDBFolderRootRec e;
        e.FOLD_RT_ID = myE;
        ASSERT_EQ(DB_OK, roots->GetRecord(e));
        EXPECT_EQ("E:", e.NAME);
    }
    std::int64_t none = 0;
    EXPECT_EQ(DB_NOT_FOUND, roots->FindRootIDByName("F:", none));
    EXPECT_EQ(DB_NOT_FOUND, roots->FindRootIDByName("G:", none));

    // A path map given by the caller wins over the rows: their E: is our D:.
    const CDBFolderRootTable::PathIDMap pathMap{{"Local\\disc-E:", myD}};
    ASSERT_EQ(DB_OK, roots->MergeFromWithRootMap(*Theirs()->FolderRootTable(), DB_IMPORT_KEEP_MATCHES, nullptr, &pathMap,
                                                 nullptr));
    EXPECT_EQ(myD, roots->MappedID(theirE));
    EXPECT_EQ(0, roots->MappedID(theirF));
}

TEST_F(MergeTest, StructureCopiesKeepOrDropTheirOwnNumbering) {
    MakeProbes();
    mine.Add("x");
    const std::string out = dir.file("copies");
    fs::create_directories(out);
    ASSERT_EQ(DB_OK, mine.CopyStructure(out + "/Plain", true));
    ASSERT_EQ(DB_OK, mine.CopyStructureKeepingIds(out + "/Numbered", true));

    struct Case {
        const char* name;
        bool numbers;
    };
    for (const Case& c : {Case{"Plain", false}, Case{"Numbered", true}}) {
        SCOPED_TRACE(c.name);
        ProbeTable copy(conn.Core());
        ASSERT_EQ(DB_OK, copy.FixDBFIsFileAccessible((out + "/" + c.name).c_str(), 0));
        long count = -1;
        ASSERT_EQ(DB_OK, copy.GetRecordCount(true, count));
        EXPECT_EQ(0, count);
        EXPECT_EQ(DB_OK, copy.Select("ID_ND_TAG"));
        const std::int64_t id = copy.Add("y");
        EXPECT_EQ(c.numbers ? 1 : 0, id);
        EXPECT_EQ(c.numbers, copy.GetTimeStampField("TS") != 0);
        copy.Close();
    }
    EXPECT_EQ(DB_BAD_ARGUMENT, mine.CopyStructure("", true));
}

}  // namespace
}  // namespace cat::test
