// Merging the lookup lists and their items of another catalog, and names
// and keys that hold quotes.
#include <gtest/gtest.h>

#include <string>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class LookupListMergeTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        ASSERT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
        myLists = conn.Core()->TableManager()->LookupListTable();
        myItems = conn.Core()->TableManager()->LookupListItemTable();
        theirLists = other.Core()->TableManager()->LookupListTable();
        theirItems = other.Core()->TableManager()->LookupListItemTable();
    }
    std::int64_t List(CDBLookupListTable* t, const std::string& name, signed char autoKey = -1) {
        CDBLookupListRec r;
        r.NAME = name;
        r.KEY_NAME = name + " keys";
        r.IS_KEY_AT = autoKey;
        EXPECT_EQ(DB_OK, t->AddRecord(r));
        return r.LUL_ID;
    }
    std::int64_t Item(CDBLookupListItemTable* items, CDBLookupListTable* lists, std::int64_t list, const std::string& key,
                      const std::string& value) {
        CDBLookupListItemRec r;
        r.LUL_ID = list;
        r.KEY = key;
        r.VALUE = value;
        EXPECT_EQ(DB_OK, items->AddRecord(false, r, *lists)) << key;
        return r.LLITEM_ID;
    }
    CDBConnection other;
    CDBLookupListTable *myLists = nullptr, *theirLists = nullptr;
    CDBLookupListItemTable *myItems = nullptr, *theirItems = nullptr;
};

TEST_F(LookupListMergeTest, ListsMatchByWholeNameAndItemsByValueWithinTheMappedList) {
    const std::int64_t mine = List(myLists, "Moods");
    Item(myItems, myLists, mine, "h", "HAPPY");
    const std::int64_t theirs = List(theirLists, "Moods", 1);
    const std::int64_t prefix = List(theirLists, "Mood");  // not the same list as "Moods"
    const std::int64_t happy = Item(theirItems, theirLists, theirs, "x", "happy");
    const std::int64_t sad = Item(theirItems, theirLists, theirs, "s", "Sad");
    const std::int64_t calm = Item(theirItems, theirLists, prefix, "c", "Calm");

    ASSERT_EQ(DB_OK, myLists->ImportFrom(*theirLists, 0, nullptr));
    EXPECT_EQ(mine, myLists->MappedID(theirs));
    const std::int64_t added = myLists->MappedID(prefix);
    EXPECT_GT(added, mine);
    CDBLookupListRec rec;
    ASSERT_EQ(DB_OK, myLists->GetLookupListByID(mine, rec));
    EXPECT_EQ(1, rec.IS_KEY_AT);  // the matched list takes the other's flags
    EXPECT_EQ("Moods keys", rec.KEY_NAME);
    ASSERT_EQ(DB_OK, myLists->GetLookupListByID(added, rec));
    EXPECT_EQ("Mood", rec.NAME);

    ASSERT_EQ(DB_OK, myItems->ImportFrom(*theirItems, 0, nullptr));
    CDBLookupListItemRec item;
    ASSERT_EQ(DB_OK, myItems->GetItemInfo(myItems->MappedID(happy), item));
    EXPECT_EQ("h", item.KEY);  // matched by value: the own item stays
    ASSERT_EQ(DB_OK, myItems->GetItemInfo(myItems->MappedID(sad), item));
    EXPECT_EQ(mine, item.LUL_ID);
    EXPECT_EQ("s", item.KEY);
    ASSERT_EQ(DB_OK, myItems->GetItemInfo(myItems->MappedID(calm), item));
    EXPECT_EQ(added, item.LUL_ID);
}

TEST_F(LookupListMergeTest, ItemsOfAnUnmappedListGetListZero) {
    const std::int64_t theirs = List(theirLists, "Only there");
    const std::int64_t item = Item(theirItems, theirLists, theirs, "k", "v");
    myLists->ImportIDMap.clear();
    ASSERT_EQ(DB_OK, myItems->ImportFrom(*theirItems, 0, nullptr));
    CDBLookupListItemRec rec;
    ASSERT_EQ(DB_OK, myItems->GetItemInfo(myItems->MappedID(item), rec));
    EXPECT_EQ(0, rec.LUL_ID);
    EXPECT_EQ("v", rec.VALUE);
}

TEST_F(LookupListMergeTest, QuotesInNamesKeysAndValuesAreStoredAndFound) {
    const std::string name = "Say \"cheese\" it's";
    const std::int64_t list = List(myLists, name);
    CDBLookupListRec rec;
    ASSERT_EQ(DB_OK, myLists->GetLookupListByName(name, rec));
    EXPECT_EQ(list, rec.LUL_ID);
    const std::int64_t item = Item(myItems, myLists, list, "a\"b'c", "O'Neil \"quoted\"");
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, myItems->GetItemIDByKey(list, "a\"b'c", id));
    EXPECT_EQ(item, id);
    ASSERT_EQ(DB_OK, myItems->GetItemIDByValue(list, "o'neil \"QUOTED\"", id));
    EXPECT_EQ(item, id);
    CDBLookupListItemRec dup;
    dup.LUL_ID = list;
    dup.KEY = " a\"b'c ";
    EXPECT_EQ(DB_ALREADY_EXISTS, myItems->AddRecord(false, dup, *myLists));
}

}  // namespace
}  // namespace cat::test
