// Folder roots and folder trees at the table level: look-ups by text, type
// and name, the imported-root match, subtree sets, roots by type, direct
// adds, long names and a table refill that must keep every folder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class FolderTablesAuditTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        roots = conn.Core()->TableManager()->FolderRootTable();
        folders = conn.Core()->TableManager()->FolderTable();
    }
    std::int64_t Root(const std::string& name, const std::string& type, const std::string& disc,
                      const std::string& pnp = "", std::int64_t* top = nullptr) {
        CDBFolderRootRec r;
        r.NAME = name;
        r.ROOT_TYPE = type;
        r.DISC_ID = disc;
        r.PNP_ID = pnp;
        std::int64_t t = 0;
        EXPECT_EQ(DB_OK, roots->AddFolderRoot(folders, &r, &t));
        if (top) *top = t;
        return r.FOLD_RT_ID;
    }
    std::int64_t Folder(std::int64_t root, std::int64_t parent, const std::string& name) {
        CDBFolderRec f;
        f.FOLD_RT_ID = root;
        f.NAME = name;
        EXPECT_EQ(DB_OK, folders->AddFolder(parent, f)) << name;
        return f.FOLDER_ID;
    }
    CDBFolderRootTable* roots = nullptr;
    CDBFolderTable* folders = nullptr;
};

TEST_F(FolderTablesAuditTest, RootLookupsByTextAnswerOkWithoutAMatch) {
    CDBFolderRootRec probe;
    probe.FOLD_RT_ID = 42;
    // An empty table: the scans find nothing and leave the id alone.
    EXPECT_EQ(DB_OK, roots->GetRecordByDBRootPath("Local\\x", probe));
    EXPECT_EQ(42, probe.FOLD_RT_ID);
    int exists = -1;
    EXPECT_EQ(DB_OK, roots->RootWithNameAndTypeExists("C:", "Local", exists));
    EXPECT_EQ(0, exists);

    const std::int64_t local = Root("C:", "Local", "disc-c");
    const std::int64_t lower = Root("D:", "local", "disc-d");
    const std::int64_t nas = Root("\\\\nas\\photos", "Remote", "");
    const std::int64_t stick = Root("Stick", "Removable", "1A2B-3C4D", "USB\\VID_0781");
    const std::int64_t disc = Root("Trip", "PhotoDisc", "pd-7");

    struct Case {
        int (CDBFolderRootTable::*lookup)(const std::string&, CDBFolderRootRec&);
        const char* text;
        std::int64_t id;  // 42: no match
    } cases[] = {
        {&CDBFolderRootTable::GetRecordByDBRootPath, "remote\\NAS\\photos", nas},
        {&CDBFolderRootTable::GetRecordByDBRootPath, "Removable\\1a2b-3c4d", stick},
        {&CDBFolderRootTable::GetRecordByDBRootPath, "Removable\\1A2B", 42},
        {&CDBFolderRootTable::GetRecordByDiscID, "DISC-C", local},
        {&CDBFolderRootTable::GetRecordByDiscID, "disc-z", 42},
        {&CDBFolderRootTable::GetRecordByPnPID, "usb\\vid_0781", stick},
        {&CDBFolderRootTable::GetRecordByPnPID, "usb", 42},
    };
    // Called on a local reference: g++ 12's vptr check of "member->*pointer"
    // reads a wrong address for the fixture (a false report that stops the
    // sanitizer build).
    CDBFolderRootTable& table = *roots;
    for (const Case& c : cases) {
        CDBFolderRootRec rec;
        rec.FOLD_RT_ID = 42;
        ASSERT_EQ(DB_OK, (table.*c.lookup)(c.text, rec)) << c.text;
        EXPECT_EQ(c.id, rec.FOLD_RT_ID) << c.text;
    }

    ASSERT_EQ(DB_OK, roots->RootWithNameAndTypeExists("trip", "PhotoDisc", exists));
    EXPECT_EQ(1, exists);
    ASSERT_EQ(DB_OK, roots->RootWithNameAndTypeExists("Trip", "photodisc", exists));
    EXPECT_EQ(0, exists);  // the type compares exactly
    CDBFolderRootRec rec;
    ASSERT_EQ(DB_OK, roots->GetPhotoDiscRootByName("TRIP", rec));
    EXPECT_EQ(disc, rec.FOLD_RT_ID);
    EXPECT_EQ(DB_NOT_FOUND, roots->GetPhotoDiscRootByName("Stick", rec));
    EXPECT_EQ(0, rec.FOLD_RT_ID);

    EXPECT_TRUE(roots->IsLocalRoot(local));
    EXPECT_FALSE(roots->IsLocalRoot(lower));  // "local" is not "Local"
    EXPECT_FALSE(roots->IsLocalRoot(999));
    std::set<std::int64_t> ids;
    ASSERT_EQ(DB_OK, roots->GetRootIDsOfType("Local", ids));
    EXPECT_EQ((std::set<std::int64_t>{local}), ids);

    CDBFolderRootList removable;
    ASSERT_EQ(DB_OK, roots->GetRecordList(removable, true));
    EXPECT_EQ((std::vector<std::int64_t>{stick, disc}), removable.Ids());
}

TEST_F(FolderTablesAuditTest, ImportedRootsMatchByPathOrByDiscIdAndType) {
    const std::int64_t stick = Root("Stick", "Removable", "1A2B-3C4D");
    const std::int64_t disc = Root("Trip", "PhotoDisc", "pd-7");
    struct Case {
        const char* key;
        const char* name;
        const char* discId;
        const char* type;
        int found, clash;
        std::int64_t id;
    } cases[] = {
        {"removable\\1a2b-3c4d", "Other name", "", "Removable", 1, 0, stick},
        {"Removable\\FFFF", "Stick", "FFFF", "Removable", 0, 0, 0},
        {"PhotoDisc\\ignored", "Anything", "PD-7", "PhotoDisc", 1, 0, disc},
        {"PhotoDisc\\pd-8", "trip", "pd-8", "PhotoDisc", 0, 1, 0},  // same name, other disc
        {"PhotoDisc\\", "New", "", "PhotoDisc", 0, 0, 0},           // no disc id: no match
    };
    for (const Case& c : cases) {
        int found = -1, clash = -1;
        std::int64_t id = 0;
        ASSERT_EQ(DB_OK, roots->MatchImportedRoot(c.key, c.name, c.discId, c.type, found, clash, id)) << c.key;
        EXPECT_EQ(c.found, found) << c.key;
        EXPECT_EQ(c.clash, clash) << c.key;
        EXPECT_EQ(c.id, id) << c.key;
    }
}

struct CountingProgress : IProgress {
    int Step(const std::string&, int) override { return ++steps < stopAt; }
    int steps = 0, stopAt = 1000;
};

TEST_F(FolderTablesAuditTest, ImportedEntriesMapToRootsOrAreAddedUnderFreeNames) {
    const std::int64_t trip = Root("Trip", "PhotoDisc", "pd-1");
    const std::int64_t stick = Root("Stick", "Removable", "AB-12");
    auto entry = [](const char* name, const char* type, const char* disc) {
        CDBFolderRootRec r;
        r.NAME = name;
        r.ROOT_TYPE = type;
        r.DISC_ID = disc;
        return r;
    };
    const std::vector<CDBFolderRootRec> entries = {
        entry("Trip", "PhotoDisc", "pd-2"),   // another disc of a taken name
        entry("TRIP", "PhotoDisc", "pd-3"),   // and one more
        entry("Stick", "Removable", "ab-12"), // known by its catalog root path
        entry("Trip", "PhotoDisc", "pd-1"),   // the disc that is here
        entry("D:", "Local", "disc-d"),       // known to the map already
    };
    CDBFolderRootTable::PathIDMap map{{"Local\\disc-d", 4242}};
    ASSERT_EQ(DB_OK, roots->ImportRootsFromEntries(nullptr, entries, map));
    EXPECT_EQ(stick, map.at("Removable\\ab-12"));
    EXPECT_EQ(trip, map.at("PhotoDisc\\pd-1"));
    EXPECT_EQ(4242, map.at("Local\\disc-d"));
    CDBFolderRootRec rec;
    rec.FOLD_RT_ID = map.at("PhotoDisc\\pd-2");
    ASSERT_EQ(DB_OK, roots->GetRecord(rec));
    EXPECT_EQ("Trip (1)", rec.NAME);
    rec.FOLD_RT_ID = map.at("PhotoDisc\\pd-3");
    ASSERT_EQ(DB_OK, roots->GetRecord(rec));
    EXPECT_EQ("TRIP (2)", rec.NAME);
    std::int64_t top = 0;
    EXPECT_EQ(DB_OK, folders->GetTopFolderID(rec.FOLD_RT_ID, top));  // added with its top folder
    CDBFolderRootList all;
    ASSERT_EQ(DB_OK, roots->GetRecordList(all, false));
    EXPECT_EQ(4u, all.Count());  // D: was not added

    CountingProgress stop;
    stop.stopAt = 1;
    CDBFolderRootTable::PathIDMap fresh;
    EXPECT_EQ(DB_CANCELLED, roots->ImportRootsFromEntries(&stop, entries, fresh));
    EXPECT_TRUE(fresh.empty());

    std::vector<CDBFolderRootRec> locals;
    CDBFolderRootTable::GetLocalRootsFromEntries(
        {entry("C:", "local", "c"), entry("Stick", "Removable", "s"), entry("E:", "Local", "e")}, locals);
    ASSERT_EQ(2u, locals.size());
    EXPECT_EQ("C:", locals[0].NAME);
    EXPECT_EQ(1, locals[0].FOLD_RT_ID);
    EXPECT_EQ(2, locals[1].FOLD_RT_ID);
}

TEST_F(FolderTablesAuditTest, SubtreesRootTypesAndDirectAdds) {
    std::int64_t top = 0, cardTop = 0;
    const std::int64_t local = Root("C:", "Local", "disc-c", "", &top);
    Root("Card", "Removable", "card-1", "", &cardTop);
    const std::int64_t a = Folder(local, top, "2020 Trip");
    const std::int64_t b = Folder(local, a, "Day 1");
    const std::int64_t c = Folder(local, top, "2020");
    const std::int64_t onCard = Folder(local, cardTop, "DCIM");  // root id as given
    (void)onCard;

    std::set<std::int64_t> set{777};
    ASSERT_EQ(DB_OK, folders->GetSubtreeIDSet(a, set));
    EXPECT_EQ((std::set<std::int64_t>{777, a, b}), set);
    EXPECT_EQ(DB_NOT_FOUND, folders->GetSubtreeIDSet(9999, set));
    EXPECT_EQ(3u, set.size());

    CDBIDVector byName;
    ASSERT_EQ(DB_OK, folders->FindFolderIDsByName("2020", byName));
    EXPECT_EQ((CDBIDVector{c, a}), byName);  // a name that begins with it counts too

    std::set<std::int64_t> ofRemovable;
    ASSERT_EQ(DB_OK, folders->GetFolderIDsOfRootType("Removable", ofRemovable));
    EXPECT_EQ((std::set<std::int64_t>{cardTop}), ofRemovable);
    ASSERT_EQ(DB_OK, folders->DeleteFolderTree(b, false));
    std::set<std::int64_t> ofLocal;
    ASSERT_EQ(DB_OK, folders->GetFolderIDsOfRootType("Local", ofLocal));
    EXPECT_EQ((std::set<std::int64_t>{top, a, c, onCard}), ofLocal);  // the deleted one is left out

    EXPECT_TRUE(folders->IsFolderOnLocalRoot(a));
    EXPECT_FALSE(folders->IsFolderOnLocalRoot(cardTop));
    EXPECT_FALSE(folders->IsFolderOnLocalRoot(9999));

    CDBFolderRec direct;
    direct.FOLD_RT_ID = local;
    direct.PRNT_ID = c;
    direct.NAME = "raw";
    direct.IS_EXCLUDE = -1;
    direct.ATTRS = 7;
    ASSERT_EQ(DB_OK, folders->AddRecordDirect(direct));
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, folders->FindChildByName(c, "RAW", id));
    CDBFolderRec back;
    back.FOLDER_ID = id;
    ASSERT_EQ(DB_OK, folders->GetRecord(back));
    EXPECT_EQ(-1, back.IS_EXCLUDE);
    EXPECT_EQ(0, back.ATTRS);  // the attribute bits are not taken over
}

TEST_F(FolderTablesAuditTest, SiblingsWithLongNamesAreStillTold) {
    std::int64_t top = 0;
    const std::int64_t local = Root("C:", "Local", "disc-c", "", &top);
    // Names longer than the name tag's key: equal in the key, different after it.
    const std::string stem(250, 'n');
    const std::int64_t first = Folder(local, top, stem + "-one");
    const std::int64_t second = Folder(local, top, stem + "-two");
    EXPECT_NE(first, second);
    CDBFolderRec dup;
    dup.FOLD_RT_ID = local;
    dup.NAME = stem + "-ONE";
    EXPECT_EQ(DB_ALREADY_EXISTS, folders->AddFolder(top, dup));
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, folders->FindChildByName(top, stem + "-two", id));
    EXPECT_EQ(second, id);
    // By name alone the key's width decides: both share the first 240 characters.
    CDBIDVector byName;
    ASSERT_EQ(DB_OK, folders->FindFolderIDsByName(stem + "-two", byName));
    EXPECT_EQ((CDBIDVector{first, second}), byName);
}

TEST_F(FolderTablesAuditTest, RefillingAFolderTableFromAnotherKeepsEveryFolder) {
    std::int64_t top = 0;
    const std::int64_t local = Root("C:", "Local", "disc-c", "", &top);
    const std::int64_t a = Folder(local, top, "a");
    const std::int64_t b = Folder(local, a, "b");

    CDBConnection other;
    ASSERT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
    CDBFolderTable* theirs = other.Core()->TableManager()->FolderTable();
    ASSERT_EQ(DB_OK, theirs->CopyRecordsFrom(*folders, 1, nullptr));
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, theirs->GetSubtreeIDs(top, ids));
    EXPECT_EQ((CDBIDVector{top, a, b}), ids);
    CDBFolderRec rec;
    rec.FOLDER_ID = b;
    ASSERT_EQ(DB_OK, theirs->GetRecord(rec));
    EXPECT_EQ("b", rec.NAME);
    EXPECT_EQ(a, rec.PRNT_ID);
}

}  // namespace
}  // namespace cat::test
