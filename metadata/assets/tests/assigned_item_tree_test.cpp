// Names of assigned items: ancestors made once and kept unassigned unless
// assigned themselves, the list text, keyword paths and the XML form, a
// record that cannot be read, and what a file's metadata hands to the
// user interface.
#include "metadata/assets/assigned_item_tree.h"

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"

namespace cat::test {
namespace {

class AssignedItemTreeTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        ASSERT_EQ(1, Make().ConnectCatalog());
        CCatalogAccess* gate = dm->GetCatalogAccess();
        ASSERT_TRUE(gate->AddKeyword(0, "People", &people));
        ASSERT_TRUE(gate->AddKeyword(people, "Family & Friends", &family));
        ASSERT_TRUE(gate->AddKeyword(0, "Places", &places));
    }
    std::int64_t people = 0, family = 0, places = 0;
};

AssignedItemId id(std::int64_t v) { return {static_cast<std::uint64_t>(v), 0}; }

TEST_F(AssignedItemTreeTest, RendersAssignedItemsWithTheirHierarchy) {
    struct Case {
        std::vector<std::int64_t> ids;
        const char* list;
        std::vector<std::string> paths;
        const char* xml;
    };
    const std::string familyXml = "<Category Assigned=\"1\">Family &amp; Friends</Category>";
    const Case cases[] = {
        {{}, "", {}, ""},
        {{family, places},
         "People:Family & Friends,Places",
         {"People|Family & Friends", "Places"},
         "<Categories><Category Assigned=\"0\">People<Category Assigned=\"1\">Family &amp; Friends</Category>"
         "</Category><Category Assigned=\"1\">Places</Category></Categories>"},
        // A child, then its parent: the parent's node becomes assigned.
        {{family, people},
         "People,People:Family & Friends",
         {"People", "People|Family & Friends"},
         "<Categories><Category Assigned=\"1\">People<Category Assigned=\"1\">Family &amp; Friends</Category>"
         "</Category></Categories>"},
        // The same id twice: one node.
        {{places, places}, "Places", {"Places"}, "<Categories><Category Assigned=\"1\">Places</Category></Categories>"},
    };
    for (const Case& c : cases) {
        std::vector<AssignedItemId> ids;
        for (std::int64_t v : c.ids) ids.push_back(id(v));
        AssignedItemTree tree(dm.get());
        ASSERT_EQ(1, tree.BuildKeywords(ids.data(), ids.size()));
        std::string list, xml;
        std::vector<std::string> paths;
        tree.GetPathList(list);
        tree.GetKeywordPaths(paths);
        ASSERT_EQ(1, tree.GetCategoriesXml(xml));
        EXPECT_EQ(c.list, list);
        EXPECT_EQ(c.paths, paths);
        EXPECT_EQ(c.xml, xml);
    }
}

TEST_F(AssignedItemTreeTest, UnreadableRecordStopsTheBuildKeepingWhatCameBefore) {
    const AssignedItemId ids[] = {id(places), id(987654), id(family)};
    AssignedItemTree tree(dm.get());
    EXPECT_EQ(0, tree.BuildKeywords(ids, 3));
    std::string list, xml;
    tree.GetPathList(list);
    EXPECT_EQ("Places", list);
    ASSERT_EQ(1, tree.GetCollectionsXml(xml));
    EXPECT_EQ("<Collections><Collection Assigned=\"1\">Places</Collection></Collections>", xml);
}

// An entry that belongs to a catalog.
class CatalogEntry : public IDirEntry {
public:
    explicit CatalogEntry(CDataManager* dm) : dm_(dm) {}
    CDataManager* GetDataManager() const override { return dm_; }

private:
    CDataManager* dm_;
};

TEST_F(AssignedItemTreeTest, FileValuesReachTheUserInterfaceOnlyForCatalogEntries) {
    std::vector<std::string> seen;
    CCatalogCallbacks cb = CatalogCallbacks();
    cb.ApplyCategoryMetadata = [&](const DirEntryRefCountPtr&, const std::string& text) { seen.push_back(text); };
    cb.ApplyKeywordMetadata = [&](const DirEntryRefCountPtr&, const void* keywords) {
        for (const std::string& k : *static_cast<const std::vector<std::string>*>(keywords)) seen.push_back(k);
    };
    SetCatalogCallbacks(cb);
    const DirEntryRefCountPtr inCatalog(new CatalogEntry(dm.get()));
    const DirEntryRefCountPtr loose(new CatalogEntry(nullptr));
    ApplyCategoriesFromFile(inCatalog, "<Categories/>");
    ApplyKeywordsFromFile(inCatalog, {"a", "b"});
    ApplyCategoriesFromFile(loose, "<Categories>x</Categories>");
    ApplyCollectionsFromFile(inCatalog, "<Collections/>");  // no call-back installed
    EXPECT_EQ((std::vector<std::string>{"<Categories/>", "a", "b"}), seen);
}

}  // namespace
}  // namespace cat::test
