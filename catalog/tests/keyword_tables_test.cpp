// Keywords: a forest without roots, keyword assignments of assets (every
// keyword times every asset), paths, moves, deletion with assignments, the
// exchange document and the merge of another catalog's keywords. What they
// share with categories is tested there.
#include <gtest/gtest.h>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

class KeywordTest : public OrganisingTest {
protected:
    CDBKeywordTable* Kws(CDBTableManager* m = nullptr) { return (m ? m : T())->KeywordTable(); }
    CDBJoinKeywordAssetTable* Joins(CDBTableManager* m = nullptr) { return (m ? m : T())->JoinKeywordAssetTable(); }
    std::int64_t Path(const std::string& path, CDBTableManager* m = nullptr) {
        int created = 0;
        std::int64_t id = 0;
        EXPECT_EQ(DB_OK, Kws(m)->FindOrCreatePath(path, true, created, id)) << path;
        return id;
    }
    CDBIDVector AssetsOf(std::int64_t keyword, CDBTableManager* m = nullptr) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, Joins(m)->GetGroupAssetIDs(keyword, ids));
        return ids;
    }
};

TEST_F(KeywordTest, PathsStartAtTheTopKeywords) {
    int created = -1;
    std::int64_t birds = 0;
    ASSERT_EQ(DB_OK, Kws()->FindOrCreatePath("Animals\\Birds", true, created, birds));
    EXPECT_EQ(1, created);
    std::int64_t again = 0;
    ASSERT_EQ(DB_OK, Kws()->FindOrCreatePath("ANIMALS\\birds", true, created, again));
    EXPECT_EQ(0, created);
    EXPECT_EQ(birds, again);
    std::int64_t partial = 0;
    ASSERT_EQ(DB_OK, Kws()->FindOrCreatePath("Animals\\Fish\\Birds", false, created, partial));
    EXPECT_EQ(birds, partial);  // the missing middle is passed over
    std::string path;
    ASSERT_EQ(DB_OK, Kws()->GetPath(birds, path));
    EXPECT_EQ("Animals\\Birds", path);

    CDBTreeList tops;
    ASSERT_EQ(DB_OK, Kws()->GetTopList(tops));
    EXPECT_EQ((std::vector<std::string>{"Animals"}), Names(tops));
    CDBTreeList none;
    ASSERT_EQ(DB_OK, Kws(Other())->GetTopList(none));
    EXPECT_TRUE(none.Empty());
}

TEST_F(KeywordTest, EveryKeywordGoesToEveryAssetOnce) {
    const std::int64_t kws[] = {Path("Sea"), Path("Sun")};
    Notices();
    ASSERT_EQ(DB_OK, Joins()->AddRecords(kws, 2, assets.data(), 3));
    EXPECT_EQ(0x80u, Notices());
    CDBJoinKeywordAssetTable::List rows;
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;  // in the order of the rows' ids
    for (std::int64_t a : {assets[0], assets[1], assets[2]}) ASSERT_EQ(DB_OK, Joins()->GetAssetJoinList(a, rows));
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> byId;
    for (std::size_t i = 0; i < rows.Count(); ++i) byId[rows.At(i)->ID] = {rows.At(i)->KW_ID, rows.At(i)->ASSET_ID};
    for (const auto& [id, p] : byId) pairs.push_back(p);
    const std::vector<std::pair<std::int64_t, std::int64_t>> keywordMajor = {
        {kws[0], assets[0]}, {kws[0], assets[1]}, {kws[0], assets[2]},
        {kws[1], assets[0]}, {kws[1], assets[1]}, {kws[1], assets[2]}};
    EXPECT_EQ(keywordMajor, pairs);
    ASSERT_EQ(DB_OK, Joins()->AddRecords(kws, 2, assets.data(), 3));
    EXPECT_EQ(3u, AssetsOf(kws[1]).size());

    // A missing keyword stops at its first asset; earlier keywords stay.
    const std::int64_t withMissing[] = {Path("Sky"), 99999};
    EXPECT_EQ(DB_NO_REFERENCED_ID, Joins()->AddRecords(withMissing, 2, assets.data() + 3, 2));
    EXPECT_EQ((CDBIDVector{assets[3], assets[4]}), AssetsOf(withMissing[0]));

    // The vector form without notify posts nothing.
    Notices();
    ASSERT_EQ(DB_OK, Joins()->AddRecords(kws[0], CDBIDVector{assets[5]}, false));
    EXPECT_EQ(0u, Notices());

    // Taking every keyword off an asset leaves its categories.
    CDBCategoryRec cat;
    cat.NAME = "Trips";
    cat.ROOT_ID = 1;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->AddRecord(0, cat, false));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat.ID, &assets[0], 1));
    ASSERT_EQ(DB_OK, Joins()->RemoveAllOfAssets(&assets[0], 1));
    CDBAssetRec rec;
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(assets[0], AssetMask::MEMBERSHIP, rec));
    EXPECT_EQ(0, rec.HasKeywords);
    EXPECT_EQ(1, rec.IsCategorized);
}

TEST_F(KeywordTest, MovesAndDeletesWithAssignments) {
    const std::int64_t animals = Path("Animals");
    const std::int64_t birds = Path("Animals\\Birds");
    const std::int64_t owls = Path("Animals\\Birds\\Owls");
    const std::int64_t places = Path("Places");
    ASSERT_EQ(DB_OK, Joins()->AddRecords(owls, assets.data(), 2));
    ASSERT_EQ(DB_OK, Joins()->AddRecords(places, assets.data(), 1));

    Notices();
    ASSERT_EQ(DB_OK, Kws()->MoveTree(birds, animals));  // where it is already: nothing written
    EXPECT_EQ(0u, Notices());
    ASSERT_EQ(DB_OK, Kws()->MoveTree(birds, places));
    EXPECT_EQ(0x40u, Notices());
    std::string path;
    ASSERT_EQ(DB_OK, Kws()->GetPath(owls, path));
    EXPECT_EQ("Places\\Birds\\Owls", path);

    ASSERT_EQ(DB_OK, Kws()->DeleteRecord(birds));
    EXPECT_EQ(0xC0u, Notices());  // the keywords and their assignments
    EXPECT_TRUE(AssetsOf(owls).empty());
    EXPECT_EQ((CDBIDVector{assets[0]}), AssetsOf(places));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Kws()->GetTree(places, tree));
    EXPECT_EQ((std::vector<std::string>{"Places"}), Names(tree));
}

TEST_F(KeywordTest, ExchangeDocumentKeepsNestedHiddenKeywordsAndHonoursKeepFlag) {
    const std::int64_t hiddenTop = Path("Private");
    const std::int64_t nested = Path("Animals\\Secret");
    for (std::int64_t id : {hiddenTop, nested}) {
        CDBKeywordRec k;
        k.ID = id;
        ASSERT_EQ(DB_OK, Kws()->GetRecord(k));
        k.ATTRIBS = kTreeAttrNoExport;
        ASSERT_EQ(DB_OK, Kws()->EditRecord(k));
    }
    CXMLDocument doc;
    ASSERT_EQ(DB_OK, Kws()->ExportXml(doc));
    ASSERT_EQ(1u, doc.Keywords.size());
    EXPECT_EQ("Animals", doc.Keywords[0]->Name);
    ASSERT_EQ(1u, doc.Keywords[0]->Children.size());
    EXPECT_EQ("Secret", doc.Keywords[0]->Children[0]->Name);
    EXPECT_EQ(0, doc.Keywords[0]->Children[0]->Attributes);

    // Into another catalog, then again with flag 1: new ones are made,
    // existing ones are left as they are.
    CDBTableManager* o = Other();
    const std::int64_t theirAnimals = Path("Animals", o);
    ASSERT_EQ(DB_OK, Kws(o)->ImportXml(nullptr, doc, 0));
    doc.Keywords[0]->NewName = "Tiere";
    doc.Keywords[0]->AppendChild()->Name = "Cats";
    ASSERT_EQ(DB_OK, Kws(o)->ImportXml(nullptr, doc, 1));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Kws(o)->GetTree(theirAnimals, tree));
    EXPECT_EQ((std::vector<std::string>{"Animals", "Secret", "Cats"}), Names(tree));
    ASSERT_EQ(DB_OK, Kws(o)->ImportXml(nullptr, doc, 0));
    CDBKeywordRec renamed;
    renamed.ID = theirAnimals;
    ASSERT_EQ(DB_OK, Kws(o)->GetRecord(renamed));
    EXPECT_EQ("Tiere", renamed.NAME);
}

TEST_F(KeywordTest, MergeTakesUsedKeywordsOrAllWithFlag0x10) {
    CDBTableManager* o = Other();
    const std::int64_t theirBirds = Path("ANIMALS\\Birds", o);
    Path("Unused", o);
    const std::int64_t mine = Path("Animals");
    ASSERT_EQ(DB_OK, Joins(o)->AddRecords(theirBirds, otherAssets.data(), 1));

    ASSERT_EQ(DB_OK, Kws()->MergeFrom(*Kws(o), 0, nullptr));
    CDBTreeList tops;
    ASSERT_EQ(DB_OK, Kws()->GetTopList(tops));
    EXPECT_EQ((std::vector<std::string>{"Animals"}), Names(tops));
    CDBTreeList tree;
    ASSERT_EQ(DB_OK, Kws()->GetTree(mine, tree));
    EXPECT_EQ((std::vector<std::string>{"Animals", "Birds"}), Names(tree));
    EXPECT_EQ(tree.Ids()[1], Kws()->MappedID(theirBirds));

    ASSERT_EQ(DB_OK, Kws()->MergeFrom(*Kws(o), 0x10, nullptr));
    tops.Clear();
    ASSERT_EQ(DB_OK, Kws()->GetTopList(tops));
    EXPECT_EQ((std::vector<std::string>{"Animals", "Unused"}), Names(tops));
}

}  // namespace
}  // namespace cat::test
