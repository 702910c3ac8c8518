// The collection manager: the default smart collections of a catalog
// without collections, and the current collection kept marked.
#include "catalog/datamanager/collection_manager.h"

#include <map>

#include "catalog/datamanager/tests/data_manager_fixture.h"

namespace cat::test {
namespace {

class CollectionManagerTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        ASSERT_EQ(1, Make().ConnectCatalog());
        gate = dm->GetCatalogAccess();
        cm = dm->GetCollectionManager();
        ASSERT_NE(nullptr, cm);
    }
    std::int64_t FieldOfColumn(const std::string& column) {
        CDBFieldSetFieldRec* fields = nullptr;
        std::int64_t n = 0;
        gate->GetFieldSetFieldList(&fields, &n);
        std::unique_ptr<CDBFieldSetFieldRec[]> owned(fields);
        for (std::int64_t i = 0; i < n; ++i)
            if (owned[i].COL_NAME == column) return owned[i].FLD_SET_ID;
        return -1;
    }

    CCatalogAccess* gate = nullptr;
    CCollectionManager* cm = nullptr;
};

TEST_F(CollectionManagerTest, ACatalogWithoutCollectionsGetsTheSmartOnes) {
    // Two of the video formats are known to the catalog's image types.
    std::int64_t imageTypes = 0;
    ASSERT_TRUE(dm->GetTagLookupListID(49, imageTypes));
    std::map<std::string, std::int64_t> items;
    for (const char* format : {"MOV", "JPG", "AVI"}) {
        CDBLookupListItemRec item;
        item.LUL_ID = imageTypes;
        item.KEY = item.VALUE = format;
        ASSERT_TRUE(gate->AddLookupListItem(&item));
        items[format] = item.LLITEM_ID;
    }

    std::vector<std::unique_ptr<CDBCollectionTree>> trees;
    cm->GetCollectionTrees(trees);
    ASSERT_EQ(1u, trees.size());
    const CDBCollectionTree& tree = *trees[0];
    ASSERT_EQ(4u, tree.Count());
    const CDBCollectionRec* top = tree.At(0);
    EXPECT_EQ(LoadLayerString(18331), top->NAME);
    EXPECT_EQ(kCollectionDefaultRoot, top->ATTRIBS);
    EXPECT_EQ(18336, top->ICON_ID);

    struct Smart {
        unsigned name;
        std::string column;
        int op;
        int days;
        std::string value;
    };
    const Smart smart[] = {
        {18332, "FTMODIFIED", 13, 5, ""},
        {18372, "RECCREDATE", 13, 7, ""},
        {18333, "IMAGE_TYPE", 8, 0,
         std::to_string(items["AVI"]) + CDBQueryPhraseRec::kValueSeparator + std::to_string(items["MOV"])},
    };
    for (const Smart& s : smart) {
        SCOPED_TRACE(s.column);
        const CDBCollectionRec* found = nullptr;
        for (std::size_t i = 1; i < tree.Count(); ++i)
            if (tree.At(i)->NAME == LoadLayerString(s.name)) found = tree.At(i);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(top->ID, found->PRNT_ID);
        EXPECT_EQ(kCollectionSmart, found->ATTRIBS);
        EXPECT_EQ(18335, found->ICON_ID);
        CDBCollectionQueryList rules;
        ASSERT_TRUE(cm->GetCollectionQueryList(found->ID, &rules));
        ASSERT_EQ(1u, rules.Count());
        const CDBCollectionQueryRec& rule = *rules.At(0);
        EXPECT_EQ(std::to_string(FieldOfColumn(s.column)), rule.Field);
        EXPECT_EQ(s.op, rule.Operator);
        EXPECT_EQ(s.value, rule.Value);
        // The range runs from the same moment the given days before up to now.
        const std::uint64_t day = 864000000000ull;
        EXPECT_EQ(static_cast<std::uint64_t>(s.days) * day, rule.Value2 - rule.Value1);
    }

    // A catalog that has collections gets nothing more.
    trees.clear();
    cm->GetCollectionTrees(trees);
    EXPECT_EQ(1u, trees.size());
}

TEST_F(CollectionManagerTest, TheCurrentCollectionIsMarkedAlone) {
    std::int64_t first = 0, second = 0;
    ASSERT_TRUE(cm->CreateCollectionRoot("Trips", 0, &first, 0));
    ASSERT_TRUE(cm->CreateCollectionRoot("Birds", 0, &second, 0));
    auto attributes = [&](std::int64_t id) {
        CDBCollectionRec rec;
        EXPECT_TRUE(cm->GetCollectionInfo(id, &rec));
        return rec.ATTRIBS;
    };
    cm->SetCurrentCollection(first);
    EXPECT_EQ(kCollectionCurrent, attributes(first) & kCollectionCurrent);
    cm->SetCurrentCollection(second);
    EXPECT_EQ(0, attributes(first) & kCollectionCurrent);
    EXPECT_EQ(kCollectionCurrent, attributes(second) & kCollectionCurrent);
    EXPECT_EQ(second, cm->GetCurrentCollection());
}

}  // namespace
}  // namespace cat::test
