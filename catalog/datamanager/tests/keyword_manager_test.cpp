// The keyword manager: keyword changes told to every tree, keyword trees
// read per root, and removals applied to directory entries.
#include "catalog/datamanager/keyword_manager.h"

#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "catalog/datamanager/tests/fake_entry.h"

namespace cat::test {
namespace {

struct Heard {
    std::int32_t kind;
    CKeyword keyword;
    std::vector<std::int64_t> items;
    CKeywordTree* tree;
};

class Listener : public Observer {
public:
    std::int32_t Update(Observable*, UpdateType* hint) override {
        auto* h = static_cast<KeywordChangeHint*>(hint);
        heard.push_back({h->kind, h->keyword, h->items, h->tree});
        return 1;
    }
    std::vector<Heard> heard;
};

class KeywordManagerTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        ASSERT_EQ(1, Make().ConnectCatalog());
        km = dm->GetKeywordManager();
        ASSERT_NE(nullptr, km);
        gate = dm->GetCatalogAccess();
        km->Attach(&listener);
        CDBFolderRootRec root;
        root.NAME = "/";
        root.ROOT_TYPE = "Local";
        std::int64_t top = 0;
        ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
        for (int i = 0; i < 3; ++i) {
            CDBAssetRec rec;
            rec.FOLDER_ID = top;
            rec.FILE_TP_ID = 2;
            rec.NAME = "p" + std::to_string(i) + ".jpg";
            ASSERT_EQ(REQUEST_SUCCESS, GetDatabaseRequestManager().AddAsset(gate->Handle(), &rec));
            assets[i] = rec.ASSET_ID;
        }
    }
    void TearDown() override {
        if (km) km->Detach(&listener);
        DataManagerTest::TearDown();
    }
    std::int64_t Keyword(std::int64_t parent, const std::string& name) {
        std::int64_t id = 0;
        EXPECT_TRUE(gate->AddKeyword(parent, name, &id));
        return id;
    }
    std::vector<std::int64_t> KeywordsOf(std::int64_t asset) {
        StatusListEntry* list = nullptr;
        std::int64_t n = 0;
        EXPECT_TRUE(gate->GetKeywordStatusList(0, &asset, 1, &list, &n));
        std::unique_ptr<StatusListEntry[]> owned(list);
        std::vector<std::int64_t> ids;
        for (std::int64_t i = 0; i < n; ++i) ids.push_back(owned[i].ID);
        return ids;
    }

    CKeywordManager* km = nullptr;
    CCatalogAccess* gate = nullptr;
    Listener listener;
    std::int64_t assets[3] = {0, 0, 0};
    CKeywordTree* const tree = reinterpret_cast<CKeywordTree*>(0x10);
};

TEST_F(KeywordManagerTest, ChangesAreToldToEveryTree) {
    const std::int64_t birds = Keyword(0, "birds"), gull = Keyword(birds, "gull"), sea = Keyword(0, "sea");
    CDBKeywordRec rec;
    ASSERT_TRUE(gate->GetKeywordInfo(gull, &rec));
    rec.ATTRIBS = 4;
    ASSERT_TRUE(gate->EditKeyword(&rec, 0));

    // A copy: the new keyword's attributes cleared, its branch read.
    std::int64_t copy = 0;
    CDBKeywordTree branch;
    EXPECT_EQ(1, km->CopyKeyword(gull, sea, &copy, &branch, tree));
    ASSERT_NE(0, copy);
    ASSERT_TRUE(gate->GetKeywordInfo(copy, &rec));
    EXPECT_EQ(0, rec.ATTRIBS);
    EXPECT_EQ(1u, branch.Count());
    km->RenameKeyword(copy, "tern", nullptr);
    km->RenameKeyword(987654, "nobody", tree);  // told all the same, with an empty keyword
    EXPECT_TRUE(km->MoveKeyword(copy, birds, tree));
    EXPECT_FALSE(km->MoveKeyword(987654, birds, tree));
    km->DeleteKeyword(copy, 1, tree);
    km->DeleteKeyword(987654, 1, tree);  // refused: nothing told
    km->NotifyAssetKeywordsChanged({assets[0], assets[2]}, nullptr);

    ASSERT_EQ(6u, listener.heard.size());
    const Heard& copied = listener.heard[0];
    EXPECT_EQ(kKeywordCopied, copied.kind);
    EXPECT_EQ(copy, copied.keyword.id);
    EXPECT_EQ(sea, copied.keyword.parentId);
    EXPECT_EQ("gull", copied.keyword.name);
    EXPECT_EQ(tree, copied.tree);
    EXPECT_EQ(kKeywordEdited, listener.heard[1].kind);
    EXPECT_EQ("tern", listener.heard[1].keyword.name);
    EXPECT_EQ(nullptr, listener.heard[1].tree);
    EXPECT_EQ(kKeywordEdited, listener.heard[2].kind);
    EXPECT_EQ(0, listener.heard[2].keyword.id);
    EXPECT_EQ("", listener.heard[2].keyword.name);
    EXPECT_EQ(kKeywordMoved, listener.heard[3].kind);
    EXPECT_EQ(copy, listener.heard[3].keyword.id);
    EXPECT_EQ(birds, listener.heard[3].keyword.parentId);
    EXPECT_EQ(kKeywordDeleted, listener.heard[4].kind);
    EXPECT_EQ(copy, listener.heard[4].keyword.id);
    EXPECT_EQ(kAssetKeywordsChanged, listener.heard[5].kind);
    EXPECT_EQ((std::vector<std::int64_t>{assets[0], assets[2]}), listener.heard[5].items);
}

TEST_F(KeywordManagerTest, OneTreePerRootKeyword) {
    std::vector<std::unique_ptr<CDBKeywordTree>> trees;
    km->LoadKeywordTrees(trees);
    EXPECT_TRUE(trees.empty());

    const std::int64_t birds = Keyword(0, "birds");
    Keyword(birds, "gull");
    Keyword(birds, "tern");
    Keyword(0, "sea");
    km->LoadKeywordTrees(trees);
    ASSERT_EQ(2u, trees.size());
    std::vector<std::size_t> sizes{trees[0]->Count(), trees[1]->Count()};
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ((std::vector<std::size_t>{1, 3}), sizes);
}

TEST_F(KeywordManagerTest, OnlyEntriesThatCountAreAskedAbout) {
    std::int64_t words[3];
    for (int i = 0; i < 3; ++i) {
        words[i] = Keyword(0, "w" + std::to_string(i));
        ASSERT_TRUE(gate->AddAssetsToKeywords(&words[i], 1, &assets[i], 1, 1));
    }
    CDirRefTable entries;
    entries.Add(FakeEntry::Make(assets[0]));
    entries.Add(FakeEntry::Make(assets[1], {}, true));  // withheld
    entries.Add(FakeEntry::Make(assets[2]));
    StatusListEntry* list = nullptr;
    std::int64_t n = -1;
    km->GetKeywordStatusList(entries, &list, &n);
    std::unique_ptr<StatusListEntry[]> owned(list);
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 0; i < n; ++i) ids.push_back(owned[i].ID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<std::int64_t>{words[0], words[2]}), ids);

    // Entries without an asset are not asked about at all.
    CDirRefTable none;
    none.Add(FakeEntry::Make(0));
    list = reinterpret_cast<StatusListEntry*>(0x1);
    km->GetKeywordStatusList(none, &list, &n);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, n);
}

TEST_F(KeywordManagerTest, RemovalsKeepTheEntriesInStep) {
    const std::int64_t word = Keyword(0, "harbour");
    ASSERT_TRUE(gate->AddAssetsToKeywords(&word, 1, assets, 3, 1));
    CDirRefTable entries;
    for (int i = 0; i < 2; ++i) entries.Add(FakeEntry::Make(assets[i]));

    km->RemoveAssetsFromKeyword(word, entries);
    for (const DirEntryRefCountPtr& e : entries) {
        FakeEntry& f = FakeEntry::Of(e);
        EXPECT_EQ(0u, f.record.FieldMask & kAssetKeywordsLoaded);
        EXPECT_EQ(0, f.locks);
        EXPECT_EQ(1, f.reloads);
        EXPECT_EQ(1, f.dirty);
    }
    EXPECT_TRUE(KeywordsOf(assets[0]).empty());
    EXPECT_EQ(std::vector<std::int64_t>{word}, KeywordsOf(assets[2]));

    // None of these counts: nothing is sent, the records are marked all the same.
    CDirRefTable idle;
    idle.Add(FakeEntry::Make(assets[2], {}, true));
    idle.Add(FakeEntry::Make(0));
    km->RemoveAssetsKeywords(idle, 1);
    EXPECT_EQ(std::vector<std::int64_t>{word}, KeywordsOf(assets[2]));
    for (const DirEntryRefCountPtr& e : idle) {
        EXPECT_EQ(0u, FakeEntry::Of(e).record.FieldMask & kAssetKeywordsLoaded);
        EXPECT_EQ(0, FakeEntry::Of(e).clears);
    }

    CDirRefTable counted;
    counted.Add(FakeEntry::Make(assets[2]));
    km->RemoveAssetsKeywords(counted, 1);
    EXPECT_TRUE(KeywordsOf(assets[2]).empty());
    EXPECT_EQ(1, FakeEntry::Of(counted.GetAt(0)).clears);
}

}  // namespace
}  // namespace cat::test
