// Category roots, category trees and the assignment of assets to categories:
// building a tree, assigning, listing both ways, moving, deleting with
// assignments, paths, the exchange document and the merge of another
// catalog's categories.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

class CategoryTest : public OrganisingTest {
protected:
    CDBCategoryRootTable* Roots(CDBTableManager* m = nullptr) { return (m ? m : T())->CategoryRootTable(); }
    CDBCategoryTable* Cats(CDBTableManager* m = nullptr) { return (m ? m : T())->CategoryTable(); }
    CDBJoinCategoryAssetTable* Joins(CDBTableManager* m = nullptr) { return (m ? m : T())->JoinCategoryAssetTable(); }

    // A root and its top category of the same name; answers the top's id.
    std::int64_t AddRootAndTop(const std::string& name, CDBTableManager* m = nullptr, int icon = 0) {
        CDBCategoryRootRec root;
        root.NAME = name;
        root.ICON_ID = icon;
        EXPECT_EQ(DB_OK, Roots(m)->AddRecord(root));
        CDBCategoryRec top;
        top.ROOT_ID = root.CAT_ROOTID;
        top.NAME = name;
        EXPECT_EQ(DB_OK, Cats(m)->AddRecord(0, top, false));
        return top.ID;
    }
    std::int64_t AddChild(std::int64_t parent, const std::string& name, CDBTableManager* m = nullptr) {
        CDBCategoryRec p;
        p.ID = parent;
        EXPECT_EQ(DB_OK, Cats(m)->GetRecord(p));
        CDBCategoryRec c;
        c.ROOT_ID = p.ROOT_ID;
        c.NAME = name;
        EXPECT_EQ(DB_OK, Cats(m)->AddRecord(parent, c, true));
        return c.ID;
    }
    CDBIDVector AssetsOf(std::int64_t category, CDBTableManager* m = nullptr) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, Joins(m)->GetGroupAssetIDs(category, ids));
        return ids;
    }
};

TEST_F(CategoryTest, TreeIsBuiltWalkedAndFoundByName) {
    const std::int64_t places = AddRootAndTop("Places");
    const std::int64_t europe = AddChild(places, "Europe");
    const std::int64_t paris = AddChild(europe, "Paris");
    const std::int64_t asia = AddChild(places, "Asia");
    const std::int64_t people = AddRootAndTop("People");

    CDBTreeList tops;
    ASSERT_EQ(DB_OK, Cats()->GetChildList(0, tops));
    EXPECT_EQ((std::vector<std::string>{"Places", "People"}), Names(tops));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Cats()->GetTree(places, tree));
    EXPECT_EQ((std::vector<std::string>{"Places", "Europe", "Paris", "Asia"}), Names(tree));
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, Cats()->GetSubtreeIDs(europe, ids));
    EXPECT_EQ((CDBIDVector{europe, paris}), ids);
    EXPECT_EQ(DB_NOT_FOUND, Cats()->GetSubtreeIDs(9999, ids));
    EXPECT_TRUE(ids.empty());

    int has = 0;
    ASSERT_EQ(DB_OK, Cats()->HasChildren(europe, has));
    EXPECT_EQ(1, has);
    ASSERT_EQ(DB_OK, Cats()->HasChildren(paris, has));
    EXPECT_EQ(0, has);

    // Children are found in any letter case; roots only as written.
    int found = 0;
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, Cats()->FindChildByName(places, "EUROPE", found, id));
    EXPECT_EQ(1, found);
    EXPECT_EQ(europe, id);
    CDBCategoryRootRec root;
    EXPECT_EQ(DB_NOT_FOUND, Roots()->FindByName("places", root));
    ASSERT_EQ(DB_OK, Roots()->FindByName("Places", root));
    CDBCategoryRec top;
    ASSERT_EQ(DB_OK, Cats()->GetTopCategory(root.CAT_ROOTID, top));
    EXPECT_EQ(places, top.ID);
    EXPECT_NE(people, top.ID);

    std::string path = "> ";
    ASSERT_EQ(DB_OK, Cats()->GetPath(paris, path));
    EXPECT_EQ("> Places\\Europe\\Paris", path);
    (void)asia;
}

TEST_F(CategoryTest, RootNamesWithQuotesAreDataInTheQuery) {
    for (const std::string name : {"A \"quoted\" root", "it's", "\" .OR. .T. .OR. \""}) {
        CDBCategoryRootRec rec;
        rec.NAME = name;
        ASSERT_EQ(DB_OK, Roots()->AddRecord(rec));
        CDBCategoryRootRec back;
        ASSERT_EQ(DB_OK, Roots()->FindByName(name, back)) << name;
        EXPECT_EQ(rec.CAT_ROOTID, back.CAT_ROOTID) << name;
    }
    CDBCategoryRootRec none;
    EXPECT_EQ(DB_NOT_FOUND, Roots()->FindByName("\"", none));
}

TEST_F(CategoryTest, EditIsOptimisticAndNotices) {
    const std::int64_t top = AddRootAndTop("Places");
    CDBCategoryRec a, b;
    a.ID = b.ID = top;
    ASSERT_EQ(DB_OK, Cats()->GetRecord(a));
    ASSERT_EQ(DB_OK, Cats()->GetRecord(b));
    a.NAME = "Orte";
    ASSERT_EQ(DB_OK, Cats()->EditRecord(a));
    b.NAME = "Lieux";
    EXPECT_EQ(DB_STALE_RECORD, Cats()->EditRecord(b));
    CDBCategoryRec back;
    back.ID = top;
    ASSERT_EQ(DB_OK, Cats()->GetRecord(back));
    EXPECT_EQ("Orte", back.NAME);
    EXPECT_EQ(a.TS, back.TS);
}

TEST_F(CategoryTest, AssignmentsGoInOnceAndListBothWays) {
    const std::int64_t top = AddRootAndTop("Places");
    const std::int64_t paris = AddChild(top, "Paris");
    const std::int64_t rome = AddChild(top, "Rome");
    ASSERT_EQ(DB_OK, Joins()->AddRecords(paris, assets.data(), 3));
    ASSERT_EQ(DB_OK, Joins()->AddRecords(paris, assets.data(), 3));  // the same again: nothing new
    EXPECT_EQ((CDBIDVector{assets[0], assets[1], assets[2]}), AssetsOf(paris));

    // A missing asset stops the list; those before it stay.
    const std::int64_t some[] = {assets[3], 424242, assets[4]};
    EXPECT_EQ(DB_NO_REFERENCED_ID, Joins()->AddRecords(rome, some, 3));
    EXPECT_EQ((CDBIDVector{assets[3]}), AssetsOf(rome));
    const std::int64_t one = assets[0];
    EXPECT_EQ(DB_NO_REFERENCED_ID, Joins()->AddRecords(777777, &one, 1));

    CDBJoinCategoryAssetRec single;
    single.CAT_ID = rome;
    single.ASSET_ID = assets[0];
    single.SORT_ORDER = 7;
    ASSERT_EQ(DB_OK, Joins()->AddRecord(single, true));
    EXPECT_GT(single.ID, 0);
    EXPECT_EQ(DB_ALREADY_EXISTS, Joins()->AddRecord(single, true));

    // By asset: the categories of one asset.
    CDBJoinCategoryAssetTable::List ofAsset;
    ASSERT_EQ(DB_OK, Joins()->GetAssetJoinList(assets[0], ofAsset));
    std::vector<std::int64_t> cats;
    for (std::size_t i = 0; i < ofAsset.Count(); ++i) cats.push_back(ofAsset.At(i)->CAT_ID);
    std::sort(cats.begin(), cats.end());
    EXPECT_EQ((std::vector<std::int64_t>{paris, rome}), cats);

    // The Asset table's lists and flags read the same rows.
    CDBAssetList list;
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetListByCategory(rome, 0, list));
    EXPECT_EQ((std::vector<std::int64_t>{assets[3], assets[0]}), list.Ids());  // sort order 0 before 7
    CDBAssetRec rec;
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(assets[5], AssetMask::MEMBERSHIP, rec));
    EXPECT_EQ(0, rec.IsCategorized);
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(assets[3], AssetMask::MEMBERSHIP, rec));
    EXPECT_EQ(1, rec.IsCategorized);

    int order = 0;
    ASSERT_EQ(DB_OK, Joins()->SetSortOrder(rome, assets[3], 9));
    ASSERT_EQ(DB_OK, Joins()->GetSortOrder(rome, assets[3], order));
    EXPECT_EQ(9, order);
    EXPECT_EQ(DB_NOT_FOUND, Joins()->GetSortOrder(rome, assets[5], order));

    // Removing pairs that are not there is no failure.
    const std::int64_t gone[] = {assets[5], assets[3]};
    ASSERT_EQ(DB_OK, Joins()->RemoveAssets(rome, gone, 2));
    EXPECT_EQ((CDBIDVector{assets[0]}), AssetsOf(rome));
    EXPECT_EQ(DB_NOT_FOUND, Joins()->GetSortOrder(rome, assets[3], order));

    std::map<std::int64_t, long> counts;
    ASSERT_EQ(DB_OK, Joins()->CountRowsPerGroup(counts));
    EXPECT_EQ((std::map<std::int64_t, long>{{paris, 3}, {rome, 1}}), counts);

    ASSERT_EQ(DB_OK, Joins()->RemoveAllOfAssets(&assets[0], 1));
    EXPECT_EQ((CDBIDVector{assets[1], assets[2]}), AssetsOf(paris));
    EXPECT_EQ(DB_NOT_FOUND, Joins()->DeleteRowsOfAsset(assets[0]));
}

TEST_F(CategoryTest, MovesRewriteTheRootOfTheWholeSubtree) {
    const std::int64_t places = AddRootAndTop("Places");
    const std::int64_t trips = AddRootAndTop("Trips");
    const std::int64_t europe = AddChild(places, "Europe");
    const std::int64_t paris = AddChild(europe, "Paris");
    CDBCategoryRec tripsTop;
    tripsTop.ID = trips;
    ASSERT_EQ(DB_OK, Cats()->GetRecord(tripsTop));

    ASSERT_EQ(DB_OK, Cats()->MoveTree(europe, tripsTop.ROOT_ID, trips));
    CDBCategoryRec e, p;
    e.ID = europe;
    p.ID = paris;
    ASSERT_EQ(DB_OK, Cats()->GetRecord(e));
    ASSERT_EQ(DB_OK, Cats()->GetRecord(p));
    EXPECT_EQ(tripsTop.ROOT_ID, e.ROOT_ID);
    EXPECT_EQ(trips, e.PRNT_ID);
    EXPECT_EQ(tripsTop.ROOT_ID, p.ROOT_ID);
    EXPECT_EQ(europe, p.PRNT_ID);
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Cats()->GetTree(trips, tree));
    EXPECT_EQ((std::vector<std::string>{"Trips", "Europe", "Paris"}), Names(tree));
    EXPECT_EQ(DB_NOT_FOUND, Cats()->MoveTree(9999, tripsTop.ROOT_ID, trips));
}

TEST_F(CategoryTest, DeletingACategoryTakesItsSubtreeAndAssignments) {
    const std::int64_t places = AddRootAndTop("Places");
    const std::int64_t europe = AddChild(places, "Europe");
    const std::int64_t paris = AddChild(europe, "Paris");
    const std::int64_t asia = AddChild(places, "Asia");
    ASSERT_EQ(DB_OK, Joins()->AddRecords(europe, assets.data(), 2));
    ASSERT_EQ(DB_OK, Joins()->AddRecords(paris, assets.data() + 1, 2));
    ASSERT_EQ(DB_OK, Joins()->AddRecords(asia, assets.data() + 4, 1));
    int used = 0;
    ASSERT_EQ(DB_OK, Cats()->IsSubtreeUsed(europe, used));
    EXPECT_EQ(1, used);

    ASSERT_EQ(DB_OK, Cats()->DeleteRecord(europe));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Cats()->GetTree(places, tree));
    EXPECT_EQ((std::vector<std::string>{"Places", "Asia"}), Names(tree));
    EXPECT_TRUE(AssetsOf(europe).empty());
    EXPECT_TRUE(AssetsOf(paris).empty());
    EXPECT_EQ((CDBIDVector{assets[4]}), AssetsOf(asia));
    CDBAssetRec rec;
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(assets[1], AssetMask::MEMBERSHIP, rec));
    EXPECT_EQ(0, rec.IsCategorized);
    EXPECT_EQ(DB_NOT_FOUND, Cats()->DeleteRecord(europe));

    // A deleted asset takes its assignments with it.
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(assets[4], 0));
    EXPECT_TRUE(AssetsOf(asia).empty());
}

TEST_F(CategoryTest, PathsAreFoundOrMade) {
    struct Case {
        const char* path;
        bool create;
        int rc;
        int created;
        const char* deepest;  // GetPath of the id answered
    };
    const Case cases[] = {
        {"Places\\Europe\\Paris", true, DB_OK, 1, "Places\\Europe\\Paris"},
        {"Places\\Europe\\Paris", true, DB_OK, 0, "Places\\Europe\\Paris"},
        {"Places\\Asia", false, DB_OK, 0, "Places"},                       // a missing part is passed over
        {"Places\\Nowhere\\Paris", false, DB_OK, 0, "Places"},             // and so is what follows under it
        {"Places\\EUROPE\\paris", false, DB_OK, 0, "Places\\Europe\\Paris"},
        {"places\\Europe", false, DB_NOT_FOUND, 0, nullptr},               // roots match as written
        {"Trips\\\\2020", true, DB_OK, 1, "Trips\\\\2020"},                // an empty part is a name too
    };
    for (const Case& c : cases) {
        int created = 0;
        std::int64_t id = 0;
        EXPECT_EQ(c.rc, Cats()->FindOrCreatePath(c.path, c.create, 3, created, id)) << c.path;
        EXPECT_EQ(c.created, created) << c.path;
        if (!c.deepest) continue;
        std::string path;
        ASSERT_EQ(DB_OK, Cats()->GetPath(id, path)) << c.path;
        EXPECT_EQ(c.deepest, path) << c.path;
    }
    CDBCategoryRootRec root;
    ASSERT_EQ(DB_OK, Roots()->FindByName("Places", root));
    EXPECT_EQ(3, root.ICON_ID);
}

TEST_F(CategoryTest, ExchangeDocumentRoundTripsTheTrees) {
    const std::int64_t places = AddRootAndTop("Places", nullptr, 12);
    AddChild(AddChild(places, "Europe"), "Paris");
    const std::int64_t hidden = AddRootAndTop("Hidden");
    CDBCategoryRec h;
    h.ID = hidden;
    ASSERT_EQ(DB_OK, Cats()->GetRecord(h));
    h.ATTRIBS = kTreeAttrNoExport;
    ASSERT_EQ(DB_OK, Cats()->EditRecord(h));

    CXMLDocument doc;
    ASSERT_EQ(DB_OK, Cats()->ExportXml(doc));
    ASSERT_EQ(1u, doc.Categories.size());  // the hidden tree stays home
    EXPECT_EQ(12, doc.Categories[0]->IconID);

    // Into an empty catalog: the same tree, icon included.
    ASSERT_EQ(DB_OK, Cats(Other())->ImportXml(nullptr, doc, 0));
    CDBCategoryRootRec root;
    ASSERT_EQ(DB_OK, Roots(Other())->FindByName("Places", root));
    EXPECT_EQ(12, root.ICON_ID);
    CDBCategoryRec top;
    ASSERT_EQ(DB_OK, Cats(Other())->GetTopCategory(root.CAT_ROOTID, top));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Cats(Other())->GetTree(top.ID, tree));
    EXPECT_EQ((std::vector<std::string>{"Places", "Europe", "Paris"}), Names(tree));

    // Again, with a new name for the root: matched, renamed with its root.
    doc.Categories[0]->NewName = "Orte";
    ASSERT_EQ(DB_OK, Cats(Other())->ImportXml(nullptr, doc, 0));
    ASSERT_EQ(DB_OK, Roots(Other())->FindByName("Orte", root));
    CDBTreeList tops;
    ASSERT_EQ(DB_OK, Cats(Other())->GetChildList(0, tops));
    EXPECT_EQ((std::vector<std::string>{"Orte"}), Names(tops));

    struct Cancel : IProgress {
        int Step(const std::string&, int) override { return 0; }
    } cancel;
    EXPECT_EQ(DB_CANCELLED, Cats(Other())->ImportXml(&cancel, doc, 0));
}

TEST_F(CategoryTest, MergeMapsRootsAndCategoriesByNameAndTakesUsedOnes) {
    // Here: PLACES with Europe. There: Places with europe\Paris (assigned),
    // Asia (unassigned), and Unused (a root without assignments).
    const std::int64_t mine = AddRootAndTop("PLACES");
    const std::int64_t myEurope = AddChild(mine, "Europe");
    CDBTableManager* o = Other();
    const std::int64_t theirs = AddRootAndTop("Places", o);
    const std::int64_t theirEurope = AddChild(theirs, "europe", o);
    const std::int64_t theirParis = AddChild(theirEurope, "Paris", o);
    AddChild(theirs, "Asia", o);
    AddRootAndTop("Unused", o);
    ASSERT_EQ(DB_OK, Joins(o)->AddRecords(theirParis, otherAssets.data(), 2));

    // The assets come first, so the joins find their new ids.
    MergeAssetsFromOther();
    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 0, nullptr));
    ASSERT_EQ(DB_OK, Cats()->MergeFrom(*Cats(o), 0, nullptr));
    ASSERT_EQ(DB_OK, Joins()->MergeFrom(*Joins(o), 0, nullptr));

    CDBTreeList tops;
    ASSERT_EQ(DB_OK, Cats()->GetChildList(0, tops));
    EXPECT_EQ((std::vector<std::string>{"PLACES"}), Names(tops));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Cats()->GetTree(mine, tree));
    EXPECT_EQ((std::vector<std::string>{"PLACES", "Europe", "Paris"}), Names(tree));
    EXPECT_EQ(myEurope, Cats()->MappedID(theirEurope));
    const std::int64_t paris = Cats()->MappedID(theirParis);
    ASSERT_GT(paris, 0);
    const CDBIDVector merged = AssetsOf(paris);
    ASSERT_EQ(2u, merged.size());
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(T()->AssetTable()->MappedID(otherAssets[i]), merged[i]);

    // With flag 2 every root and category comes along.
    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 2, nullptr));
    ASSERT_EQ(DB_OK, Cats()->MergeFrom(*Cats(o), 2, nullptr));
    tops.Clear();
    ASSERT_EQ(DB_OK, Cats()->GetChildList(0, tops));
    EXPECT_EQ((std::vector<std::string>{"PLACES", "Unused"}), Names(tops));
    tree.Clear();
    ASSERT_EQ(DB_OK, Cats()->GetTree(mine, tree));
    EXPECT_EQ((std::vector<std::string>{"PLACES", "Europe", "Paris", "Asia"}), Names(tree));
}

TEST_F(CategoryTest, JoinMergeRecallsADeletedPairInsteadOfAddingOne) {
    const std::int64_t top = AddRootAndTop("Places");
    CDBTableManager* o = Other();
    const std::int64_t theirTop = AddRootAndTop("Places", o);
    ASSERT_EQ(DB_OK, Joins(o)->AddRecords(theirTop, otherAssets.data(), 1));
    MergeAssetsFromOther();
    ASSERT_EQ(DB_OK, Roots()->MergeFrom(*Roots(o), 0, nullptr));
    ASSERT_EQ(DB_OK, Cats()->MergeFrom(*Cats(o), 0, nullptr));
    ASSERT_EQ(DB_OK, Joins()->MergeFrom(*Joins(o), 0, nullptr));
    const std::int64_t asset = T()->AssetTable()->MappedID(otherAssets[0]);
    ASSERT_EQ((CDBIDVector{asset}), AssetsOf(top));
    CDBJoinCategoryAssetTable::List rows;
    ASSERT_EQ(DB_OK, Joins()->GetCategoryJoinList(top, rows));
    const std::int64_t rowId = rows.Ids().at(0);

    ASSERT_EQ(DB_OK, Joins()->RemoveAssets(top, &asset, 1));
    ASSERT_EQ(DB_OK, Joins()->MergeFrom(*Joins(o), 0, nullptr));
    rows.Clear();
    ASSERT_EQ(DB_OK, Joins()->GetCategoryJoinList(top, rows));
    EXPECT_EQ((std::vector<std::int64_t>{rowId}), rows.Ids());
}

TEST_F(CategoryTest, CopiesLeaveOutOneRootOnlyWhenAsked) {
    AddChild(AddRootAndTop("Places"), "Paris");
    AddChild(AddRootAndTop("People"), "Ann");
    CDBCategoryRootRec people;
    ASSERT_EQ(DB_OK, Roots()->FindByName("People", people));
    struct Case {
        unsigned flags;
        std::int64_t root;
        long roots, categories;
    };
    for (const Case& c : {Case{1, people.CAT_ROOTID, 1, 2}, Case{0, people.CAT_ROOTID, 2, 4}, Case{1, 0, 2, 4}}) {
        const std::string out = dir.file("copy" + std::to_string(c.flags) + "_" + std::to_string(c.root));
        std::filesystem::create_directories(out);
        ASSERT_EQ(DB_OK, Roots()->CopyTableWithoutRoot(out, c.flags, c.root, "", nullptr));
        ASSERT_EQ(DB_OK, Cats()->CopyTableWithoutRoot(out, c.flags, c.root, "", nullptr));
        for (const auto& [table, want] : {std::pair{"CategoryRoot", c.roots}, std::pair{"Category", c.categories}}) {
            xbase::Code4 code;
            xbase::Data4 d;
            ASSERT_EQ(0, d.open(code, (out + "/" + table + ".dbf").c_str())) << table;
            EXPECT_EQ(want, d.recCount()) << table << " flags " << c.flags << " root " << c.root;
            d.close();
        }
    }
}

}  // namespace
}  // namespace cat::test
