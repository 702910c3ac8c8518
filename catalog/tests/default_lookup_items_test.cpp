// The compiled-in items of the single-choice metadata lists and their filling
// into a new catalog's lookup lists.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/engine/catalog_strings.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_default_lookup_items.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

TEST(DefaultLookupItemSets, ShapeKeysAndTexts) {
    LookupListItemSetList sets;
    BuildDefaultLookupItemSets(sets);
    ASSERT_EQ(37u, sets.size());
    std::size_t total = 0;
    std::set<std::uint32_t> listNames;
    for (const auto& set : sets) {
        EXPECT_TRUE(listNames.insert(set->listNameStringId).second) << set->listNameStringId;
        EXPECT_FALSE(LoadCatalogString(set->listNameStringId).empty()) << set->listNameStringId;
        std::set<std::string> keys;
        for (const auto& item : set->items) {
            EXPECT_TRUE(keys.insert(item->key).second) << set->listNameStringId << " key " << item->key;
            EXPECT_FALSE(LoadCatalogString(item->valueStringId).empty()) << item->valueStringId;
        }
        total += set->items.size();
    }
    EXPECT_EQ(181u, total);

    // Runs that break the consecutive ids, and the written order of keys.
    struct Probe {
        std::size_t set, item;
        const char* key;
        std::uint32_t value;
    } const probes[] = {
        {0, 0, "1", 40289},   {4, 7, "255", 40426}, {6, 0, "0", 40331},   {6, 20, "77", 40351},
        {6, 21, "79", 41635}, {6, 26, "95", 41640}, {7, 1, "2", 41589},   {7, 2, "65535", 40353},
        {34, 3, "FIN", 40439}, {34, 4, "EDU", 40440}, {35, 2, "b", 40455}, {36, 7, "7", 41630},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.set) + "/" + std::to_string(p.item));
        ASSERT_LT(p.item, sets[p.set]->items.size());
        EXPECT_STREQ(p.key, sets[p.set]->items[p.item]->key);
        EXPECT_EQ(p.value, sets[p.set]->items[p.item]->valueStringId);
    }
    EXPECT_EQ(27u, sets[6]->items.size());
    EXPECT_EQ(40049u, sets[6]->listNameStringId);

    // Built afresh and appended on each call.
    BuildDefaultLookupItemSets(sets);
    EXPECT_EQ(74u, sets.size());
}

// The built-in English texts are the ones the resource library holds.
TEST(DefaultLookupItemSets, BuiltInTextsMatchTheEnglishStringTable) {
    std::ifstream tsv(std::string(TOLVEX_SOURCE_DIR) + "/resources/strings/1033.tsv");
    ASSERT_TRUE(tsv.good());
    std::map<unsigned int, std::string> table;
    for (std::string line; std::getline(tsv, line);) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        table[static_cast<unsigned int>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    LookupListItemSetList sets;
    BuildDefaultLookupItemSets(sets);
    for (const auto& set : sets) {
        std::vector<std::uint32_t> ids{set->listNameStringId};
        for (const auto& item : set->items) ids.push_back(item->valueStringId);
        for (std::uint32_t id : ids) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(table.count(id));
            EXPECT_EQ(LoadCatalogString(id), table[id]);
        }
    }
}

class DefaultLookupItemsTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        lists = conn.Core()->TableManager()->LookupListTable();
        items = conn.Core()->TableManager()->LookupListItemTable();
        // A new catalog already has the lists with their items: start these
        // cases from a catalog without them.
        ASSERT_EQ(DB_OK, items->DeleteAll());
        LookupListItemSetList sets;
        BuildDefaultLookupItemSets(sets);
        for (const auto& set : sets) {
            CDBLookupListRec list;
            ASSERT_EQ(DB_OK, lists->GetLookupListByName(LoadCatalogString(set->listNameStringId), list));
            ASSERT_EQ(DB_OK, lists->DeleteRecordByID(list.LUL_ID));
        }
    }
    void TearDown() override { SetCatalogStringLoader(nullptr); }
    // Makes the lists the field set-up makes, leaving out the one named by skip.
    void AddFieldLists(std::uint32_t skip = 0) {
        LookupListItemSetList sets;
        BuildDefaultLookupItemSets(sets);
        for (const auto& set : sets) {
            if (set->listNameStringId == skip) continue;
            std::int64_t id = 0;
            ASSERT_EQ(DB_OK, lists->AddFieldLookupList(LoadCatalogString(set->listNameStringId), id, false));
        }
    }
    // Items of the list named by a string id; -1 when there is no such list.
    int ItemCount(std::uint32_t nameId, CDBLookupListItemList* out = nullptr) {
        CDBLookupListRec list;
        if (lists->GetLookupListByName(LoadCatalogString(nameId), list) != DB_OK) return -1;
        CDBLookupListItemList found;
        EXPECT_EQ(DB_OK, items->GetItemList(list.LUL_ID, found));
        const int n = static_cast<int>(found.Count());
        if (out) *out = std::move(found);
        return n;
    }
    int TotalItems() {
        CDBLookupListList all;
        EXPECT_EQ(DB_OK, lists->GetLookupListList(all));
        int total = 0;
        for (std::size_t i = 0; i < all.Count(); ++i) {
            CDBLookupListItemList found;
            EXPECT_EQ(DB_OK, items->GetItemList(all.At(i)->LUL_ID, found));
            total += static_cast<int>(found.Count());
        }
        return total;
    }
    CDBLookupListTable* lists = nullptr;
    CDBLookupListItemTable* items = nullptr;
};

TEST_F(DefaultLookupItemsTest, FillsEveryListOnceAndRefusesASecondFilling) {
    AddFieldLists();
    const int before = TotalItems();  // the rating items
    ASSERT_EQ(DB_OK, items->AddDefaultRecords(*lists));
    EXPECT_EQ(before + 181, TotalItems());

    CDBLookupListItemList flash;
    ASSERT_EQ(27, ItemCount(40049, &flash));
    EXPECT_EQ("0", flash.At(0)->KEY);
    EXPECT_EQ(LoadCatalogString(40331), flash.At(0)->VALUE);
    EXPECT_EQ("95", flash.At(26)->KEY);
    EXPECT_EQ(LoadCatalogString(41640), flash.At(26)->VALUE);

    CDBLookupListItemList colour;
    ASSERT_EQ(3, ItemCount(40057, &colour));
    EXPECT_EQ("Adobe RGB", colour.At(1)->VALUE);

    // Every key is already in its list: the first item is refused, nothing added.
    EXPECT_EQ(DB_ALREADY_EXISTS, items->AddDefaultRecords(*lists));
    EXPECT_EQ(before + 181, TotalItems());
}

TEST_F(DefaultLookupItemsTest, MissingListStopsTheFillingAndKeepsWhatWasAdded) {
    AddFieldLists(40088);
    EXPECT_EQ(DB_NOT_FOUND, items->AddDefaultRecords(*lists));
    EXPECT_EQ(-1, ItemCount(40088));
    EXPECT_EQ(4, ItemCount(40085));   // the 21st set, before the missing list
    EXPECT_EQ(8, ItemCount(40017));   // the first set
    EXPECT_EQ(0, ItemCount(40090));   // after it: not filled
    EXPECT_EQ(0, ItemCount(41617));
}

bool TaggedLoader(unsigned int id, std::string* out) {
    if (id == 40289 || id < 40000) return false;  // not known: falls back to the built-in text
    *out = "t" + std::to_string(id);
    return true;
}

TEST_F(DefaultLookupItemsTest, InstalledStringLookupNamesListsAndValues) {
    SetCatalogStringLoader(&TaggedLoader);
    EXPECT_EQ("t40017", LoadCatalogString(40017));
    EXPECT_EQ("Normal", LoadCatalogString(40289));
    EXPECT_EQ("", LoadCatalogString(1));  // known to neither
    AddFieldLists();
    ASSERT_EQ(DB_OK, items->AddDefaultRecords(*lists));
    CDBLookupListItemList orientation;
    ASSERT_EQ(8, ItemCount(40017, &orientation));
    EXPECT_EQ("Normal", orientation.At(0)->VALUE);
    EXPECT_EQ("t40290", orientation.At(1)->VALUE);
}

}  // namespace
}  // namespace cat::test
