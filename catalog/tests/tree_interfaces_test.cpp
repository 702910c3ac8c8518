// The category, keyword and collection interfaces: trees, moves, copies,
// deletes with their assignments, assignments and status lists, merges and
// the guards of a read-only connection.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_collection_interface.h"
#include "catalog/api/db_keyword_interface.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class TreeInterfaceTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        ci = conn.GetCategoryInterface();
        ki = conn.GetKeywordInterface();
        coli = conn.GetCollectionInterface();
        top = AddRoot();
        for (int i = 0; i < 5; ++i) assets.push_back(AddAsset(top, "a" + std::to_string(i) + ".jpg"));
    }
    std::int64_t Root(const std::string& name, std::int64_t* topCategory) {
        CDBCategoryRootRec root;
        root.NAME = name;
        root.ICON_ID = 7;
        EXPECT_EQ(DB_OK, ci->AddCategoryRoot(&root, topCategory, true));
        return root.CAT_ROOTID;
    }
    std::int64_t Category(std::int64_t root, std::int64_t parent, const std::string& name) {
        CDBCategoryRec rec;
        rec.ROOT_ID = root;
        rec.NAME = name;
        EXPECT_EQ(DB_OK, ci->AddCategory(parent, 0, &rec)) << name;
        return rec.ID;
    }
    std::vector<std::string> TreeNames(std::int64_t id) {
        CDBCategoryTree tree;
        EXPECT_EQ(DB_OK, ci->GetCategoryTree(0, id, 0, &tree));
        std::vector<std::string> names;
        for (CDBTreeRec* r = tree.First(); r; r = tree.Next()) names.push_back(r->NAME);
        return names;
    }
    CDBIDVector AssetsOf(std::int64_t category) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, ci->GetCategoryAssetIDs(category, &ids));
        return ids;
    }
    CDBCategoryRec Info(std::int64_t id) {
        CDBCategoryRec rec;
        EXPECT_EQ(DB_OK, ci->GetCategoryInfo(id, &rec));
        return rec;
    }
    std::size_t RootCount() {
        CDBCategoryRootList roots;
        EXPECT_EQ(DB_OK, ci->GetCategoryRootList(&roots));
        return roots.Count();
    }

    CDBCategoryInterface* ci = nullptr;
    CDBKeywordInterface* ki = nullptr;
    CDBCollectionInterface* coli = nullptr;
    std::int64_t top = 0;
    CDBIDVector assets;
};

TEST_F(TreeInterfaceTest, CategoriesAreBuiltAssignedListedAndCounted) {
    CDBCategoryRootRec bare;
    bare.NAME = "Bare";
    std::int64_t none = -1;
    ASSERT_EQ(DB_OK, ci->AddCategoryRoot(&bare, &none, false));
    EXPECT_EQ(0, none);
    std::int64_t noTop = 0;
    EXPECT_EQ(DB_NOT_FOUND, ci->GetCategoryIDByRootID(bare.CAT_ROOTID, &noTop));

    std::int64_t places = 0;
    const std::int64_t root = Root("Places", &places);
    std::int64_t byRoot = 0;
    ASSERT_EQ(DB_OK, ci->GetCategoryIDByRootID(root, &byRoot));
    EXPECT_EQ(places, byRoot);
    const std::int64_t europe = Category(root, places, "Europe");
    const std::int64_t paris = Category(root, europe, "Paris");
    const std::int64_t asia = Category(root, places, "Asia");
    CDBCategoryRec orphan;
    EXPECT_EQ(DB_BAD_ARGUMENT, ci->AddCategory(places, 0, &orphan));  // no root
    EXPECT_EQ((std::vector<std::string>{"Places", "Europe", "Paris", "Asia"}), TreeNames(places));

    ASSERT_EQ(DB_OK, ci->AddAssetsToCategory(paris, assets.data(), 3));
    ASSERT_EQ(DB_OK, ci->AddAssetsToCategory(asia, &assets[2], 2));
    ASSERT_EQ(DB_OK, ci->AddAssetsToCategory(paris, assets.data(), 1));  // already there: nothing changes
    EXPECT_EQ((CDBIDVector{assets[0], assets[1], assets[2]}), AssetsOf(paris));
    std::map<std::int64_t, long> counts;
    ASSERT_EQ(DB_OK, ci->GetCategoryAssetCounts(&counts));
    EXPECT_EQ((std::map<std::int64_t, long>{{paris, 3}, {asia, 2}}), counts);

    int flags[5] = {};
    ASSERT_EQ(DB_OK, ci->IsAssetCategorized(assets.data(), flags, 5));
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 0}), std::vector<int>(flags, flags + 5));
    EXPECT_EQ(DB_BAD_ARGUMENT, ci->IsAssetCategorized(assets.data(), nullptr, 5));

    // The list and the way back.
    ASSERT_EQ(DB_OK, ci->RemoveAssetsFromCategory(paris, &assets[1], 4));  // 3 and 4 are not there: no error
    EXPECT_EQ((CDBIDVector{assets[0]}), AssetsOf(paris));
    ASSERT_EQ(DB_OK, ci->UncategorizeAssets(&assets[3], 1));
    EXPECT_EQ((CDBIDVector{assets[2]}), AssetsOf(asia));

    ASSERT_EQ(DB_OK, ci->SetSortOrder(paris, assets[0], 42));
    int order = 0;
    ASSERT_EQ(DB_OK, ci->GetSortOrder(paris, assets[0], &order));
    EXPECT_EQ(42, order);
    EXPECT_EQ(DB_NOT_FOUND, ci->GetSortOrder(paris, assets[4], &order));
    EXPECT_EQ(DB_NOT_FOUND, ci->SetSortOrder(paris, assets[4], 1));

    CDBJoinCategoryAssetRec pair;
    pair.CAT_ID = paris;
    pair.ASSET_ID = assets[0];
    EXPECT_EQ(DB_ALREADY_EXISTS, ci->AddCategoryJoinRecord(&pair));
    pair.ASSET_ID = assets[4];
    pair.SORT_ORDER = 9;
    ASSERT_EQ(DB_OK, ci->AddCategoryJoinRecord(&pair));
    EXPECT_GT(pair.ID, 0);
    CDBJoinCategoryAssetList joins;
    ASSERT_EQ(DB_OK, ci->GetCategoryAssetJoinList(places, true, 0, &joins));
    EXPECT_EQ(3u, joins.Count());  // two in Paris, one in Asia
    ASSERT_EQ(DB_OK, ci->GetCategoryAssetJoinList(europe, false, 0, &joins));
    EXPECT_EQ(0u, joins.Count());  // cleared first
}

TEST_F(TreeInterfaceTest, AssigningStopsAtAMissingAssetKeepingThoseBefore) {
    std::int64_t places = 0;
    Root("Places", &places);
    const std::int64_t ids[] = {assets[0], 999999, assets[1]};
    EXPECT_EQ(DB_NO_REFERENCED_ID, ci->AddAssetsToCategory(places, ids, 3));
    EXPECT_EQ((CDBIDVector{assets[0]}), AssetsOf(places));
    EXPECT_EQ(DB_NO_REFERENCED_ID, ci->AddAssetsToCategory(123456, assets.data(), 1));  // no such category
}

TEST_F(TreeInterfaceTest, MovesKeepTheTreeAcyclicAndTakeEmptiedRootsAway) {
    std::int64_t places = 0, people = 0;
    const std::int64_t placesRoot = Root("Places", &places);
    const std::int64_t peopleRoot = Root("People", &people);
    const std::int64_t europe = Category(placesRoot, places, "Europe");
    const std::int64_t paris = Category(placesRoot, europe, "Paris");

    EXPECT_EQ(DB_BAD_ARGUMENT, ci->MoveCategoryTree(europe, placesRoot, paris));   // below itself
    EXPECT_EQ(DB_BAD_ARGUMENT, ci->MoveCategoryTree(europe, placesRoot, europe));  // under itself
    EXPECT_EQ(DB_BAD_ARGUMENT, ci->MoveCategoryTree(europe, 0, places));           // a new root has no parent
    EXPECT_EQ(DB_NOT_FOUND, ci->MoveCategoryTree(987654, placesRoot, places));

    // Within a root, and the top category staying where it is, keep the root.
    ASSERT_EQ(DB_OK, ci->MoveCategoryTree(paris, placesRoot, places));
    ASSERT_EQ(DB_OK, ci->MoveCategoryTree(places, placesRoot, 0));
    EXPECT_EQ(2u, RootCount());

    // Into another root: the whole subtree takes the new root.
    ASSERT_EQ(DB_OK, ci->MoveCategoryTree(europe, peopleRoot, people));
    EXPECT_EQ(peopleRoot, Info(europe).ROOT_ID);
    EXPECT_EQ(people, Info(europe).PRNT_ID);

    // Made a root of its own: a new root of its name with the old root's icon.
    ASSERT_EQ(DB_OK, ci->MoveCategoryTree(europe, 0, 0));
    const std::int64_t europeRoot = Info(europe).ROOT_ID;
    CDBCategoryRootList roots;
    ci->GetCategoryRootList(&roots);
    ASSERT_NE(nullptr, roots.Find(europeRoot));
    EXPECT_EQ("Europe", roots.Find(europeRoot)->NAME);
    EXPECT_EQ(7, roots.Find(europeRoot)->ICON_ID);
    EXPECT_EQ(3u, roots.Count());

    // A top category moved under another category takes its root with it.
    ASSERT_EQ(DB_OK, ci->MoveCategoryTree(europe, placesRoot, places));
    EXPECT_EQ(2u, RootCount());
    EXPECT_EQ((std::vector<std::string>{"Places", "Europe", "Paris"}), TreeNames(places));
}

TEST_F(TreeInterfaceTest, DeletingAndMergingKeepTheAssets) {
    std::int64_t places = 0;
    const std::int64_t root = Root("Places", &places);
    const std::int64_t europe = Category(root, places, "Europe");
    const std::int64_t paris = Category(root, europe, "Paris");
    const std::int64_t rome = Category(root, europe, "Rome");
    ci->AddAssetsToCategory(paris, assets.data(), 2);
    ci->AddAssetsToCategory(rome, &assets[1], 2);

    ASSERT_EQ(DB_OK, ci->MergeCategories(paris, rome));
    EXPECT_EQ((CDBIDVector{assets[0], assets[1], assets[2]}), AssetsOf(rome));
    EXPECT_EQ((CDBIDVector{assets[0], assets[1]}), AssetsOf(paris));  // the source keeps its assets
    EXPECT_EQ(DB_BAD_ARGUMENT, ci->MergeCategories(0, rome));

    EXPECT_EQ(DB_IN_USE, ci->DeleteCategory(europe, false));
    ASSERT_EQ(DB_OK, ci->DeleteCategory(europe, true));
    CDBCategoryRec gone;
    EXPECT_EQ(DB_NOT_FOUND, ci->GetCategoryInfo(paris, &gone));
    EXPECT_TRUE(AssetsOf(rome).empty());
    std::map<std::int64_t, long> counts;
    ci->GetCategoryAssetCounts(&counts);
    EXPECT_TRUE(counts.empty());
    CDBAssetRec still;
    std::uint64_t mask = AssetMask::NAME;
    EXPECT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(assets[0], mask, &still));

    ASSERT_EQ(DB_OK, ci->DeleteCategoryRoot(root));
    EXPECT_EQ(0u, RootCount());
    EXPECT_EQ(DB_NOT_FOUND, ci->DeleteCategoryRoot(root));
}

TEST_F(TreeInterfaceTest, CopiesKeepTheShapeAndTheAssets) {
    std::int64_t places = 0, other = 0;
    const std::int64_t root = Root("Places", &places);
    const std::int64_t otherRoot = Root("Other", &other);
    const std::int64_t europe = Category(root, places, "Europe");
    const std::int64_t france = Category(root, europe, "France");
    const std::int64_t paris = Category(root, france, "Paris");
    Category(root, europe, "Italy");
    ci->AddAssetsToCategory(paris, &assets[1], 2);
    ci->SetSortOrder(paris, assets[2], -1);

    std::int64_t copy = 0;
    ASSERT_EQ(DB_OK, ci->CopyCategoryTree(europe, otherRoot, other, 0, &copy));
    CDBCategoryTree tree;
    ASSERT_EQ(DB_OK, ci->GetCategoryTree(0, copy, 0, &tree));
    ASSERT_EQ(4u, tree.Count());
    std::map<std::string, CDBTreeRec> byName;
    for (CDBTreeRec* r = tree.First(); r; r = tree.Next()) byName[r->NAME] = *r;
    EXPECT_EQ(other, byName["Europe"].PRNT_ID);
    EXPECT_EQ(byName["Europe"].ID, byName["France"].PRNT_ID);
    EXPECT_EQ(byName["France"].ID, byName["Paris"].PRNT_ID);
    EXPECT_EQ(byName["Europe"].ID, byName["Italy"].PRNT_ID);
    for (const auto& [name, rec] : byName) EXPECT_EQ(otherRoot, rec.ROOT_ID) << name;
    EXPECT_EQ((CDBIDVector{assets[1], assets[2]}), AssetsOf(byName["Paris"].ID));
    EXPECT_EQ(4u, TreeNames(europe).size());  // the original stays
    EXPECT_EQ(DB_NOT_FOUND, ci->CopyCategoryTree(55555, otherRoot, other, 0, &copy));
}

TEST_F(TreeInterfaceTest, StatusListsTellWhoHoldsAllOrSomeOfASelection) {
    std::int64_t places = 0;
    const std::int64_t root = Root("Places", &places);
    const std::int64_t a = Category(root, places, "A");
    const std::int64_t b = Category(root, places, "B");
    const std::int64_t c = Category(root, places, "C");
    ci->AddAssetsToCategory(a, &assets[0], 2);
    ci->AddAssetsToCategory(b, &assets[0], 3);
    ci->AddAssetsToCategory(c, &assets[4], 1);
    struct Case {
        std::vector<std::int64_t> selection;
        int count;
        std::map<std::int64_t, int> expected;
    } cases[] = {
        {{assets[0], assets[1], assets[2]}, 3, {{a, 1}, {b, 2}}},
        {{assets[0], assets[1]}, 2, {{a, 2}, {b, 2}}},
        {{assets[0], assets[0]}, 2, {{a, 1}, {b, 1}}},  // the selection holds the id once
        {{assets[3]}, 1, {}},
        {{}, 0, {}},
    };
    // The same interface object serves every case: each answer stands alone.
    for (const Case& cs : cases) {
        CDBItemStatusMap status;
        ASSERT_EQ(DB_OK, ci->GetCategoryStatusList(0, cs.count, cs.selection.data(), &status));
        EXPECT_EQ(cs.expected, status) << cs.selection.size();
    }
}

TEST_F(TreeInterfaceTest, KeywordsMoveCopyAndMergeWithoutRoots) {
    auto add = [&](std::int64_t parent, const std::string& name) {
        CDBKeywordRec rec;
        rec.NAME = name;
        EXPECT_EQ(DB_OK, ki->AddKeyword(parent, &rec));
        return rec.ID;
    };
    const std::int64_t animals = add(0, "Animals");
    const std::int64_t birds = add(animals, "Birds");
    const std::int64_t owls = add(birds, "Owls");
    const std::int64_t plants = add(0, "Plants");
    CDBTreeList tops;
    ASSERT_EQ(DB_OK, ki->GetKeywordRootRecList(&tops));
    EXPECT_EQ((std::vector<std::int64_t>{animals, plants}), tops.Ids());

    const std::int64_t both[] = {birds, plants};
    ASSERT_EQ(DB_OK, ki->AddAssetsToKeywords(both, 2, assets.data(), 2));
    ASSERT_EQ(DB_OK, ki->AddAssetsToKeyword(owls, &assets[3], 1));
    CDBItemStatusMap status;
    ASSERT_EQ(DB_OK, ki->GetKeywordStatusList(0, 2, &assets[0], &status));
    EXPECT_EQ((CDBItemStatusMap{{birds, 2}, {plants, 2}}), status);

    CDBKeywordRec before;
    ki->GetKeywordInfo(owls, &before);
    ASSERT_EQ(DB_OK, ki->MoveKeywordTree(owls, birds));  // its own parent: nothing written
    CDBKeywordRec after;
    ki->GetKeywordInfo(owls, &after);
    EXPECT_EQ(before.TS, after.TS);
    EXPECT_EQ(DB_BAD_ARGUMENT, ki->MoveKeywordTree(animals, owls));
    ASSERT_EQ(DB_OK, ki->MoveKeywordTree(owls, plants));
    ki->GetKeywordInfo(owls, &after);
    EXPECT_EQ(plants, after.PRNT_ID);

    std::int64_t copy = 0;
    ASSERT_EQ(DB_OK, ki->CopyKeywordTree(animals, 0, &copy));
    CDBKeywordTree tree;
    ASSERT_EQ(DB_OK, ki->GetKeywordTree(copy, 0, &tree));
    ASSERT_EQ(2u, tree.Count());  // Animals and Birds; Owls moved away
    CDBIDVector copied;
    ki->GetKeywordAssetIDs(tree.At(1)->ID, &copied);
    EXPECT_EQ((CDBIDVector{assets[0], assets[1]}), copied);

    ASSERT_EQ(DB_OK, ki->MergeKeywords(owls, plants));
    CDBIDVector merged;
    ki->GetKeywordAssetIDs(plants, &merged);
    EXPECT_EQ((CDBIDVector{assets[0], assets[1], assets[3]}), merged);
    ASSERT_EQ(DB_OK, ki->RemoveAssetsKeywords(&assets[0], 1));
    ASSERT_EQ(DB_OK, ki->RemoveAssetsFromKeyword(plants, &assets[1], 1));
    merged.clear();
    ki->GetKeywordAssetIDs(plants, &merged);
    EXPECT_EQ((CDBIDVector{assets[3]}), merged);
    EXPECT_EQ(DB_IN_USE, ki->DeleteKeyword(animals, false));
    ASSERT_EQ(DB_OK, ki->DeleteKeyword(animals, true));
    CDBKeywordRec gone;
    EXPECT_EQ(DB_NOT_FOUND, ki->GetKeywordInfo(birds, &gone));
}

TEST_F(TreeInterfaceTest, CollectionsCarryTheirRulesThroughCopiesAndDeletes) {
    CDBCollectionRootRec root;
    root.NAME = "Albums";
    std::int64_t albums = 0;
    ASSERT_EQ(DB_OK, coli->AddCollectionRoot(&root, &albums, true));
    CDBCollectionRec trip;
    trip.ROOT_ID = root.CLR_ROOTID;
    trip.NAME = "Trip";
    trip.ICON_ID = 12;
    trip.ATTRIBS = kCollectionSmart;
    ASSERT_EQ(DB_OK, coli->AddCollection(albums, 0, &trip));
    CDBCollectionRec day;
    day.ROOT_ID = root.CLR_ROOTID;
    day.NAME = "Day one";
    ASSERT_EQ(DB_OK, coli->AddCollection(trip.ID, 0, &day));

    CDBCollectionQueryRec rule;
    rule.SetFieldID(16);
    rule.Operator = 6;
    rule.Value = "3";
    EXPECT_EQ(DB_NO_REFERENCED_ID, coli->AddCollectionQuery(777777, &rule));
    ASSERT_EQ(DB_OK, coli->AddCollectionQuery(trip.ID, &rule));
    EXPECT_EQ(trip.ID, rule.COL_ID);
    CDBCollectionQueryRec dayRule = rule;
    ASSERT_EQ(DB_OK, coli->AddCollectionQuery(day.ID, &dayRule));
    CDBCollectionQueryList rules;
    ASSERT_EQ(DB_OK, coli->GetCollectionQueryList(trip.ID, false, &rules));
    EXPECT_EQ(1u, rules.Count());
    ASSERT_EQ(DB_OK, coli->GetCollectionQueryList(trip.ID, true, &rules));
    EXPECT_EQ(2u, rules.Count());
    CDBCollectionQueryRec back;
    ASSERT_EQ(DB_OK, coli->GetCollectionQueryInfo(rule.ID, &back));
    EXPECT_EQ("16", back.Field);
    EXPECT_EQ("3", back.Value);

    std::int64_t copy = 0;
    ASSERT_EQ(DB_OK, coli->CopyCollectionTree(trip.ID, root.CLR_ROOTID, albums, 0, &copy));
    CDBCollectionRec copied;
    ASSERT_EQ(DB_OK, coli->GetCollectionInfo(copy, &copied));
    EXPECT_EQ(12, copied.ICON_ID);
    ASSERT_EQ(DB_OK, coli->GetCollectionQueryList(copy, true, &rules));
    EXPECT_EQ(2u, rules.Count());

    // The root's name in the root list stays; the top collection shows the new one.
    CDBCollectionRootRec renamed = root;
    renamed.NAME = "Photo albums";
    ASSERT_EQ(DB_OK, coli->EditCollectionRoot(&renamed));
    CDBCollectionRootList roots;
    long rows = 0;
    ASSERT_EQ(DB_OK, coli->GetCollectionRootList(&roots, &rows));
    EXPECT_EQ("Albums", roots.Find(root.CLR_ROOTID)->NAME);
    EXPECT_EQ(1, rows);
    CDBCollectionRec topRec;
    coli->GetCollectionInfo(albums, &topRec);
    EXPECT_EQ("Photo albums", topRec.NAME);

    ASSERT_EQ(DB_OK, coli->DeleteCollection(trip.ID, true));
    ASSERT_EQ(DB_OK, coli->GetCollectionQueryList(copy, true, &rules));
    EXPECT_EQ(2u, rules.Count());
    EXPECT_EQ(DB_NOT_FOUND, coli->RemoveCollectionQueries(trip.ID));  // went with their collection
    EXPECT_EQ(DB_NOT_FOUND, coli->GetCollectionQueryInfo(rule.ID, &back));
    ASSERT_EQ(DB_OK, coli->RemoveCollectionQueries(copy));
    EXPECT_EQ(DB_NOT_FOUND, coli->RemoveCollectionQueries(copy));
}

TEST_F(TreeInterfaceTest, AReadOnlyConnectionChangesNothing) {
    std::int64_t places = 0;
    const std::int64_t root = Root("Places", &places);
    CDBKeywordRec kw;
    kw.NAME = "k";
    ki->AddKeyword(0, &kw);
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    ci = conn.GetCategoryInterface();
    ki = conn.GetKeywordInterface();
    coli = conn.GetCollectionInterface();
    CDBCategoryRec rec;
    rec.ROOT_ID = root;
    rec.NAME = "x";
    CDBCategoryRootRec rootRec;
    CDBKeywordRec kwRec;
    CDBCollectionQueryRec rule;
    std::int64_t id = 0;
    const int calls[] = {
        ci->AddCategory(places, 0, &rec),
        ci->AddCategoryRoot(&rootRec, &id, true),
        ci->DeleteCategory(places, true),
        ci->MoveCategoryTree(places, root, 0),
        ci->CopyCategoryTree(places, root, 0, 0, &id),
        ci->AddAssetsToCategory(places, assets.data(), 1),
        ci->RemoveAssetsFromCategory(places, assets.data(), 1),
        ci->UncategorizeAssets(assets.data(), 1),
        ci->SetSortOrder(places, assets[0], 1),
        ci->MergeCategories(places, places),
        ki->AddKeyword(0, &kwRec),
        ki->MoveKeywordTree(kw.ID, 0),
        ki->DeleteKeyword(kw.ID, true),
        coli->AddCollectionQuery(1, &rule),
        coli->RemoveCollectionQueries(1),
    };
    for (int rc : calls) EXPECT_EQ(DB_READ_ONLY, rc);
    EXPECT_EQ((std::vector<std::string>{"Places"}), TreeNames(places));
}

}  // namespace
}  // namespace cat::test
