// Collections: roots and trees found or made by path, the rules of smart
// collections, members, deletion of a tree with its members and rules, and
// the merge of another catalog's collections with renaming on clashes.
#include <gtest/gtest.h>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

class CollectionTest : public OrganisingTest {
protected:
    CDBCollectionRootTable* Roots(CDBTableManager* m = nullptr) { return (m ? m : T())->CollectionRootTable(); }
    CDBCollectionTable* Cols(CDBTableManager* m = nullptr) { return (m ? m : T())->CollectionTable(); }
    CDBCollectionQueryTable* Rules(CDBTableManager* m = nullptr) { return (m ? m : T())->CollectionQueryTable(); }
    CDBCollectionAssetTable* Members(CDBTableManager* m = nullptr) { return (m ? m : T())->CollectionAssetTable(); }
    std::int64_t Path(const std::string& path, CDBTableManager* m = nullptr) {
        int created = 0;
        std::int64_t id = 0;
        EXPECT_EQ(DB_OK, Cols(m)->GetCollectionIDByPath(path, true, 5, created, id)) << path;
        return id;
    }
    CDBCollectionRec Get(std::int64_t id, CDBTableManager* m = nullptr) {
        CDBCollectionRec rec;
        rec.ID = id;
        EXPECT_EQ(DB_OK, Cols(m)->GetCollectionInfo(rec));
        return rec;
    }
    void MakeSmart(std::int64_t id, const std::vector<std::pair<std::string, std::string>>& rules,
                   CDBTableManager* m = nullptr) {
        CDBCollectionRec rec = Get(id, m);
        rec.ATTRIBS |= kCollectionSmart;
        ASSERT_EQ(DB_OK, Cols(m)->EditRecord(rec));
        for (const auto& [field, value] : rules) {
            CDBCollectionQueryRec rule;
            rule.COL_ID = id;
            rule.Field = field;
            rule.Operator = '=';
            rule.Value = value;
            rule.Value1 = JoinTimestamp(DateParts{2021, 4, 5, 6, 7, 8, 9});
            ASSERT_EQ(DB_OK, Rules(m)->AddRecord(rule, true));
        }
    }
};

TEST_F(CollectionTest, PathsFindOrMakeRootsAndChildren) {
    struct Case {
        const char* path;
        bool create;
        int rc, created;
        const char* found;  // path of the answered collection
    };
    const Case cases[] = {
        {"Trips", true, DB_OK, 1, "Trips"},
        {"Trips\\2020\\Rome", true, DB_OK, 1, "Trips\\2020\\Rome"},
        {"Trips\\2020\\ROME", false, DB_OK, 0, "Trips\\2020\\Rome"},
        {"Trips\\Nowhere\\2020", false, DB_OK, 0, "Trips\\2020"},
        {"Trips\\Nowhere", false, DB_OK, 0, "Trips"},
        {"trips", false, DB_NOT_FOUND, 0, nullptr},
        {"trips", true, DB_OK, 1, "trips"},  // roots match as written: a second root
    };
    for (const Case& c : cases) {
        int created = 0;
        std::int64_t id = 0;
        EXPECT_EQ(c.rc, Cols()->GetCollectionIDByPath(c.path, c.create, 5, created, id)) << c.path;
        EXPECT_EQ(c.created, created) << c.path;
        if (!c.found) continue;
        std::string path;
        ASSERT_EQ(DB_OK, Cols()->GetCollectionPath(id, path));
        EXPECT_EQ(c.found, path) << c.path;
    }
    const std::int64_t rome = Path("Trips\\2020\\Rome");
    EXPECT_EQ(-1, Get(rome).ICON_ID);
    const CDBCollectionRec top = Get(Path("Trips"));
    EXPECT_EQ(5, top.ICON_ID);
    EXPECT_EQ(0, top.PRNT_ID);
    CDBCollectionRootTable::List roots;
    ASSERT_EQ(DB_OK, Roots()->GetRecordList(&roots));
    EXPECT_EQ(2u, roots.Count());
}

TEST_F(CollectionTest, RulesAreStoredListedAndDeleted) {
    const std::int64_t smart = Path("Smart\\Red ones");
    CDBCollectionQueryRec orphan;
    orphan.COL_ID = 0;
    orphan.Field = "CAPTION";
    EXPECT_EQ(DB_NO_REFERENCED_ID, Rules()->AddRecord(orphan, true));
    MakeSmart(smart, {{" CAPTION ", "red"}, {"RATING", "5"}});
    CDBCollectionQueryList list;
    ASSERT_EQ(DB_OK, Rules()->GetRuleList(smart, list));
    ASSERT_EQ(2u, list.Count());
    EXPECT_EQ("CAPTION", list.At(0)->Field);  // trimmed
    EXPECT_EQ('=', list.At(0)->Operator);
    EXPECT_EQ("red", list.At(0)->Value);
    EXPECT_EQ(JoinTimestamp(DateParts{2021, 4, 5, 6, 7, 8, 9}), list.At(0)->Value1);
    CDBCollectionQueryRec one;
    one.ID = list.Ids()[1];
    ASSERT_EQ(DB_OK, Rules()->GetRuleInfo(one));
    EXPECT_EQ("5", one.Value);

    CDBCollectionQueryList none;
    ASSERT_EQ(DB_OK, Rules()->GetRuleList(Path("Smart"), none));
    EXPECT_TRUE(none.Empty());
    Notices();
    ASSERT_EQ(DB_OK, Rules()->DeleteCollectionRules(smart));
    EXPECT_EQ(0x400u, Notices());
    EXPECT_EQ(DB_NOT_FOUND, Rules()->DeleteCollectionRules(smart));
    EXPECT_EQ(0u, Notices());
}

TEST_F(CollectionTest, MembersAndTheDeletionOfATree) {
    const std::int64_t trips = Path("Trips");
    const std::int64_t rome = Path("Trips\\2020\\Rome");
    const std::int64_t y2020 = Path("Trips\\2020");
    ASSERT_EQ(DB_OK, Members()->AddRecords(rome, assets.data(), 3));
    ASSERT_EQ(DB_OK, Members()->AddRecords(rome, assets.data(), 3));
    ASSERT_EQ(DB_OK, Members()->AddRecords(trips, assets.data() + 3, 1));
    CDBCollectionAssetRec single;
    single.COL_ID = rome;
    single.ASSET_ID = assets[0];
    EXPECT_EQ(DB_ALREADY_EXISTS, Members()->AddRecord(single, true));
    int has = 0;
    ASSERT_EQ(DB_OK, Cols()->SubtreeHasAssets(y2020, has));
    EXPECT_EQ(1, has);
    MakeSmart(y2020, {{"RATING", "5"}});

    ASSERT_EQ(DB_OK, Members()->UncollectionizeAssets(&assets[1], 1));
    CDBAssetList list;
    ASSERT_EQ(DB_OK, Members()->GetCollectionAssets(rome, list));
    EXPECT_EQ((std::vector<std::int64_t>{assets[0], assets[2]}), list.Ids());
    EXPECT_EQ("img0.jpg", list.Find(assets[0])->NAME);
    CDBAssetRec rec;
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(assets[1], AssetMask::IN_COLLECTION, rec));
    EXPECT_EQ(0, rec.IsInCollection);

    Notices();
    ASSERT_EQ(DB_OK, Cols()->DeleteRecord(y2020));
    EXPECT_EQ(0x700u, Notices());  // the tree, its members and its rules
    CDBCollectionTree tree;
    ASSERT_EQ(DB_OK, Cols()->GetCollectionTree(trips, tree));
    EXPECT_EQ((std::vector<std::string>{"Trips"}), Names(tree));
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, Members()->GetGroupAssetIDs(rome, ids));
    EXPECT_TRUE(ids.empty());
    CDBCollectionQueryList rules;
    ASSERT_EQ(DB_OK, Rules()->GetRuleList(y2020, rules));
    EXPECT_TRUE(rules.Empty());
    ASSERT_EQ(DB_OK, Members()->GetGroupAssetIDs(trips, ids));
    EXPECT_EQ((CDBIDVector{assets[3]}), ids);
}

TEST_F(CollectionTest, MergeReusesMatchingCollectionsAndRenamesClashes) {
    CDBTableManager* o = Other();
    // Here: TRIPS (plain) with Rome (smart, two rules) and Paris (plain).
    const std::int64_t myTrips = Path("TRIPS");
    const std::int64_t myRome = Path("TRIPS\\Rome");
    const std::int64_t myParis = Path("TRIPS\\Paris");
    MakeSmart(myRome, {{"CAPTION", "rome"}, {"RATING", "5"}});
    // There: Trips with rome (same rules, other order, other case), paris
    // (smart: another kind), both holding assets; Art (smart) clashes with
    // our plain Art root.
    const std::int64_t rome = Path("Trips\\rome", o);
    const std::int64_t paris = Path("Trips\\paris", o);
    MakeSmart(rome, {{"rating", "5"}, {"caption", "ROME"}}, o);
    MakeSmart(paris, {}, o);
    const std::int64_t art = Path("Art", o);
    MakeSmart(art, {}, o);
    Path("Art");
    Path("Art_1");
    ASSERT_EQ(DB_OK, Members(o)->AddRecords(rome, otherAssets.data(), 1));
    ASSERT_EQ(DB_OK, Members(o)->AddRecords(paris, otherAssets.data() + 1, 1));
    ASSERT_EQ(DB_OK, Members(o)->AddRecords(art, otherAssets.data() + 2, 1));

    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 0, nullptr));
    ASSERT_EQ(DB_OK, Cols()->MergeFrom(*Cols(o), 0, nullptr));

    EXPECT_EQ(myRome, Cols()->MappedID(rome));  // same kind and rules: the same collection
    const std::int64_t newParis = Cols()->MappedID(paris);
    ASSERT_GT(newParis, 0);
    EXPECT_NE(myParis, newParis);
    EXPECT_EQ("paris_1", Get(newParis).NAME);
    EXPECT_EQ(myTrips, Get(newParis).PRNT_ID);
    // The clashing root comes in under the first free name, with its top.
    EXPECT_EQ("Art_2", Roots()->NameMap.begin()->second);
    const std::int64_t newArt = Cols()->MappedID(art);
    EXPECT_EQ("Art_2", Get(newArt).NAME);
    EXPECT_EQ(0, Get(newArt).PRNT_ID);

    // Rules come along only with flag 0x20, pointing at the mapped collections.
    ASSERT_EQ(DB_OK, Rules()->MergeFrom(*Rules(o), 0, nullptr));
    CDBCollectionQueryList rules;
    ASSERT_EQ(DB_OK, Rules()->GetRuleList(newArt, rules));
    EXPECT_TRUE(rules.Empty());
    ASSERT_EQ(DB_OK, Rules()->MergeFrom(*Rules(o), 0x20, nullptr));
    ASSERT_EQ(DB_OK, Rules()->GetRuleList(myRome, rules));
    EXPECT_EQ(4u, rules.Count());

    // With flag 1 a matched root is kept as it is: nothing renamed.
    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 1, nullptr));
    EXPECT_TRUE(Roots()->NameMap.empty());
}

TEST_F(CollectionTest, RootsWithoutAssetsStayUnlessAsked) {
    CDBTableManager* o = Other();
    Path("Empty\\Child", o);
    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 0, nullptr));
    ASSERT_EQ(DB_OK, Cols()->MergeFrom(*Cols(o), 0, nullptr));
    CDBCollectionRootTable::List roots;
    ASSERT_EQ(DB_OK, Roots()->GetRecordList(&roots));
    EXPECT_TRUE(roots.Empty());
    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 0x20, nullptr));
    ASSERT_EQ(DB_OK, Cols()->MergeFrom(*Cols(o), 0x20, nullptr));
    int created = 0;
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, Cols()->GetCollectionIDByPath("Empty\\Child", false, 0, created, id));
    std::string path;
    ASSERT_EQ(DB_OK, Cols()->GetCollectionPath(id, path));
    EXPECT_EQ("Empty\\Child", path);
}

}  // namespace
}  // namespace cat::test
