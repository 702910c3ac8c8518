// Lookup lists and items, the full-text word index and the temporary id table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/engine/catalog_strings.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_temp_id_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class LookupListTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        lists = conn.Core()->TableManager()->LookupListTable();
        items = conn.Core()->TableManager()->LookupListItemTable();
    }
    std::int64_t ListNamed(const std::string& name) {
        CDBLookupListRec rec;
        EXPECT_EQ(DB_OK, lists->GetLookupListByName(name, rec)) << name;
        return rec.LUL_ID;
    }
    int AddItem(std::int64_t list, const std::string& key, const std::string& value, bool autoKey,
                CDBLookupListItemRec* out = nullptr) {
        CDBLookupListItemRec rec;
        rec.LUL_ID = list;
        rec.KEY = key;
        rec.VALUE = value;
        const int rc = items->AddRecord(autoKey, rec, *lists);
        if (out) *out = rec;
        return rc;
    }
    CDBLookupListTable* lists = nullptr;
    CDBLookupListItemTable* items = nullptr;
};

TEST_F(LookupListTest, NewCatalogHasTheBuiltInLists) {
    CDBLookupListRec rec;
    ASSERT_EQ(DB_OK, lists->GetLookupListByID(1, rec));
    EXPECT_EQ("ImageType", rec.NAME);
    EXPECT_EQ("ImageTypeKey", rec.KEY_NAME);
    EXPECT_EQ(-1, rec.IS_KEY_AT);
    ASSERT_EQ(DB_OK, lists->GetLookupListByName("Keyword", rec));
    EXPECT_EQ(1, rec.IS_KEY_AT);
    EXPECT_EQ(1, rec.IS_KEY_HD);

    CDBLookupListItemList ratings;
    ASSERT_EQ(DB_OK, items->GetItemList(ListNamed("Rating"), ratings));
    ASSERT_EQ(6u, ratings.Count());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(std::to_string(i), ratings.At(i)->KEY);

    CDBLookupListList all;
    ASSERT_EQ(DB_OK, lists->GetLookupListList(all));
    // The four built-in lists and one per lookup field of the metadata columns.
    EXPECT_EQ(48u, all.Count());
    EXPECT_EQ(DB_NOT_FOUND, lists->GetLookupListByName("Nope", rec));
    EXPECT_EQ(DB_NOT_FOUND, lists->GetLookupListByID(999, rec));
}

TEST_F(LookupListTest, KeysAreTrimmedUniquePerListAndAutomaticWhereAsked) {
    const std::int64_t rating = ListNamed("Rating");
    EXPECT_EQ(DB_ALREADY_EXISTS, AddItem(rating, "0", "again", false));
    // The same key in another list is fine; blanks around a key are dropped.
    std::int64_t mine = 0;
    ASSERT_EQ(DB_OK, lists->AddFieldLookupList("Orientation \"quoted\" 'too'", mine, false));
    CDBLookupListItemRec item;
    ASSERT_EQ(DB_OK, AddItem(mine, " 7 ", "Landscape", false, &item));
    EXPECT_EQ("7", item.KEY);
    ASSERT_EQ(DB_OK, AddItem(mine, "0", "Zero", false));
    EXPECT_EQ(DB_ALREADY_EXISTS, AddItem(mine, "7  ", "Other", false));
    EXPECT_EQ(mine, ListNamed("Orientation \"quoted\" 'too'"));

    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, items->GetItemIDByKey(mine, "7", id));
    EXPECT_EQ(item.LLITEM_ID, id);
    EXPECT_EQ(DB_NOT_FOUND, items->GetItemIDByKey(mine, "77", id));
    ASSERT_EQ(DB_OK, items->GetItemIDByValue(mine, "landscape", id));
    EXPECT_EQ(item.LLITEM_ID, id);
    EXPECT_EQ(DB_NOT_FOUND, items->GetItemIDByValue(rating, "landscape", id));

    // Keywords take their own id as key, whatever the caller gave, twice over.
    const std::int64_t keyword = ListNamed("Keyword");
    CDBLookupListItemRec k1, k2;
    ASSERT_EQ(DB_OK, AddItem(keyword, "ignored", "sea", true, &k1));
    ASSERT_EQ(DB_OK, AddItem(keyword, "ignored", "sky", true, &k2));
    EXPECT_EQ(std::to_string(k1.LLITEM_ID), k1.KEY);
    CDBLookupListItemRec back;
    ASSERT_EQ(DB_OK, items->GetItemInfo(k2.LLITEM_ID, back));
    EXPECT_EQ(std::to_string(k2.LLITEM_ID), back.KEY);
    EXPECT_EQ("sky", back.VALUE);

    EXPECT_EQ(DB_NO_REFERENCED_ID, AddItem(4242, "1", "orphan", false));
    CDBLookupListItemList none;
    ASSERT_EQ(DB_OK, items->GetItemList(4242, none));
    EXPECT_TRUE(none.Empty());
}

TEST_F(LookupListTest, EditsCheckTheTimeStampAndListsInUseAreKept) {
    std::int64_t mine = 0;
    ASSERT_EQ(DB_OK, lists->AddFieldLookupList("Flash", mine, false));
    CDBLookupListItemRec item;
    ASSERT_EQ(DB_OK, AddItem(mine, "1", "Fired", false, &item));
    CDBLookupListItemRec stale = item;
    item.VALUE = "Flash fired";
    ASSERT_EQ(DB_OK, items->EditRecord(item));
    item.VALUE = "Fired!";
    EXPECT_EQ(DB_OK, items->EditRecord(item));  // the record returned by an edit edits again
    stale.VALUE = "lost";
    EXPECT_EQ(DB_STALE_RECORD, items->EditRecord(stale));
    CDBLookupListItemRec back;
    ASSERT_EQ(DB_OK, items->GetItemInfo(item.LLITEM_ID, back));
    EXPECT_EQ("Fired!", back.VALUE);

    CDBLookupListRec list;
    ASSERT_EQ(DB_OK, lists->GetLookupListByID(mine, list));
    CDBLookupListRec staleList = list;
    list.VALUE_NAME = "Shown";
    ASSERT_EQ(DB_OK, lists->EditRecord(list));
    EXPECT_EQ(DB_STALE_RECORD, lists->EditRecord(staleList));

    EXPECT_EQ(DB_IN_USE, items->CheckListUnused(mine));
    ASSERT_EQ(DB_OK, items->DeleteRecordByID(item.LLITEM_ID));
    EXPECT_EQ(DB_OK, items->CheckListUnused(mine));
}

TEST(FTSWordList, SplitsAtSeparatorsAndTrimsPunctuation) {
    struct Case { const char* text; std::vector<std::string> words; } cases[] = {
        {"Hello, world!  + (again) | a", {"Hello", "world", "again", "a"}},
        {" +|-- ... !!", {}},
        {"well-known $5 100% x|y+z", {"well-known", "$5", "100%", "x", "y", "z"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        CreateFTSWordList(c.text, words);
        EXPECT_EQ(c.words, words) << c.text;
    }
    EXPECT_EQ(std::string("sea") + std::string(37, ' '), FTSWordKey("SeA"));
    // The key is cut at byte 40 even inside a character.
    const std::string longWord = std::string(39, 'a') + "\xC3\xA9" + "tail";
    const std::string key = FTSWordKey(longWord);
    ASSERT_EQ(40u, key.size());
    EXPECT_EQ('\xC3', key.back());
}

class FTSTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        words = conn.Core()->TableManager()->FTSWordTable();
        joins = conn.Core()->TableManager()->FTSJoinTable();
    }
    CDBFTSSearchWordTable* words = nullptr;
    CDBJoinAssetFTSSearchWordTable* joins = nullptr;
};

TEST_F(FTSTest, WordsAreStoredOnceAndJoinedPerAssetAndField) {
    ASSERT_EQ(DB_OK, joins->AddJoinRecsByAssetID(10, {"Sea", "sea", "Sky"}, FTS_FIELD_CAPTION, *words));
    ASSERT_EQ(DB_OK, joins->AddJoinRecsByAssetID(10, {"sea"}, FTS_FIELD_NOTES, *words));
    ASSERT_EQ(DB_OK, joins->AddJoinRecsByAssetID(11, {"SEA"}, FTS_FIELD_LABEL, *words));
    CDBIDVector all;
    ASSERT_EQ(DB_OK, words->GetAllWordIDs(all));
    EXPECT_EQ(2u, all.size());

    // Two words agreeing in their first 40 bytes are one word.
    const std::string base(40, 'w');
    ASSERT_EQ(DB_OK, joins->AddJoinRecsByAssetID(12, {base + "x", base + "y"}, FTS_FIELD_CAPTION, *words));
    ASSERT_EQ(DB_OK, words->GetAllWordIDs(all));
    EXPECT_EQ(3u, all.size());
    CDBFTSSearchWordRec dup;
    dup.FTSWORD = "SKY";
    EXPECT_EQ(DB_ALREADY_EXISTS, words->AddRecord(dup));

    CDBIDVector assets;
    ASSERT_EQ(DB_OK, joins->FindAssetsByWord("sEa", assets, *words));
    EXPECT_EQ((CDBIDVector{10, 11}), assets);
    ASSERT_EQ(DB_OK, joins->FindAssetsByWord("unknown", assets, *words));
    EXPECT_TRUE(assets.empty());

    std::int64_t sea = 0, sky = 0;
    ASSERT_EQ(DB_OK, words->GetSearchWordID("sea", sea));
    ASSERT_EQ(DB_OK, words->GetSearchWordID("sky", sky));
    EXPECT_EQ(DB_NOT_FOUND, words->GetSearchWordID("cloud", sea));
    ASSERT_EQ(DB_OK, words->GetSearchWordID("sea", sea));
    int exists = 0;
    ASSERT_EQ(DB_OK, joins->DoesJoinExist(10, sea, FTS_FIELD_NOTES, exists));
    EXPECT_EQ(1, exists);

    // Removing the caption words of asset 10 keeps its notes words.
    ASSERT_EQ(DB_OK, joins->RemoveJoinRecsByAssetID(10, {FTS_FIELD_CAPTION}));
    ASSERT_EQ(DB_OK, joins->DoesJoinExist(10, sea, FTS_FIELD_CAPTION, exists));
    EXPECT_EQ(0, exists);
    ASSERT_EQ(DB_OK, joins->DoesJoinExist(10, sea, FTS_FIELD_NOTES, exists));
    EXPECT_EQ(1, exists);

    // A word still used is kept; an unused one can be purged.
    EXPECT_EQ(DB_IN_USE, words->DeleteRecord(sea, *joins));
    EXPECT_EQ(DB_OK, words->DeleteRecord(sky, *joins));
    EXPECT_EQ(DB_NOT_FOUND, words->DeleteRecord(sky, *joins));
    ASSERT_EQ(DB_OK, joins->RemoveJoinRecsByAssetID(10, {}));
    ASSERT_EQ(DB_OK, joins->FindAssetsByWord("sea", assets, *words));
    EXPECT_EQ((CDBIDVector{11}), assets);
}

class TempIDTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
    }
};

TEST_F(TempIDTest, AddsEachIdOnceRemovesAndClears) {
    CDBTempIDTable ids(conn.Core());
    ASSERT_EQ(DB_OK, ids.CreateTable());
    EXPECT_EQ(DB_NOT_IMPLEMENTED, ids.OpenTable(0));
    ASSERT_EQ(DB_OK, ids.AddIDs({5, 7, 5}));
    long count = 0;
    ASSERT_EQ(DB_OK, ids.GetRecordCount(true, count));
    EXPECT_EQ(2, count);
    const std::int64_t more[] = {9, 7};
    ASSERT_EQ(DB_OK, ids.AddIDArray(more, 2));
    EXPECT_EQ(DB_OK, ids.AddIDArray(more, 0));

    int found = 0;
    ASSERT_EQ(DB_OK, ids.ContainsID(9, found, false));
    EXPECT_EQ(1, found);
    ASSERT_EQ(DB_OK, ids.RemoveID(7));
    ASSERT_EQ(DB_OK, ids.ContainsID(7, found, true));
    EXPECT_EQ(0, found);
    EXPECT_EQ(DB_NOT_FOUND, ids.RemoveID(7));
    ASSERT_EQ(DB_OK, ids.AddIDList({7}));  // a removed id can come back
    ASSERT_EQ(DB_OK, ids.ContainsID(7, found, false));
    EXPECT_EQ(1, found);

    ASSERT_EQ(DB_OK, ids.Clear());
    ASSERT_EQ(DB_OK, ids.GetRecordCount(true, count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(DB_OK, ids.Clear());
    ASSERT_EQ(DB_OK, ids.ContainsID(5, found, false));
    EXPECT_EQ(0, found);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class AssetWordsTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
    }
    CDBIDVector Find(const std::string& word) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, conn.GetQueryInterface()->FindAssetsByWord(word, &ids)) << word;
        return ids;
    }
    std::int64_t top = 0;
};

TEST_F(AssetWordsTest, AssetTextsAreIndexedRenewedAndDroppedWithTheAsset) {
    CDBAssetInterface* assets = conn.GetAssetInterface();
    CDBAssetRec a;
    a.FOLDER_ID = top;
    a.FILE_TP_ID = 2;
    a.NAME = "beach.jpg";
    a.CAPTION = "Sunset over the Sea";
    a.NOTES = "tripod, sea breeze";
    a.LABEL = "Red";
    ASSERT_EQ(DB_OK, assets->AddAsset(&a));
    const std::int64_t other = AddAsset(top, "other.jpg");

    EXPECT_EQ((CDBIDVector{a.ASSET_ID}), Find("\"SEA!\""));
    EXPECT_EQ((CDBIDVector{a.ASSET_ID}), Find("red"));
    EXPECT_TRUE(Find("...").empty());

    // A new caption replaces the caption's words and keeps the notes' words.
    CDBAssetRec edit;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(a.ASSET_ID, mask, &edit));
    edit.CAPTION = "Morning fog";
    edit.FieldMask = 1ull << 22;
    ASSERT_EQ(DB_OK, assets->EditAsset(&edit));
    EXPECT_TRUE(Find("sunset").empty());
    EXPECT_EQ((CDBIDVector{a.ASSET_ID}), Find("fog"));
    EXPECT_EQ((CDBIDVector{a.ASSET_ID}), Find("sea"));

    ASSERT_EQ(DB_OK, assets->DeleteAsset(a.ASSET_ID, 0));
    EXPECT_TRUE(Find("fog").empty());
    ASSERT_EQ(DB_OK, assets->RecallAsset(a.ASSET_ID));
    EXPECT_EQ((CDBIDVector{a.ASSET_ID}), Find("fog"));
    EXPECT_NE(other, 0);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class FieldSetTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        tables = conn.Core()->TableManager()->FieldSetTableTable();
        fields = conn.Core()->TableManager()->FieldSetFieldTable();
    }
    CDBFieldSetFieldRec Field(const std::string& name, int client, std::int64_t list = 0) {
        CDBFieldSetFieldRec r;
        r.DISP_NAME = name;
        r.CLIENT_ID = client;
        r.LUL_ID = list;
        r.DATA_TYPE = FV_STRING;
        return r;
    }
    CDBFieldSetTableTable* tables = nullptr;
    CDBFieldSetFieldTable* fields = nullptr;
};

TEST_F(FieldSetTest, TableNamesAreUniqueCaseBlind) {
    CDBFieldSetTableRec exif;
    exif.NAME = "MakerExtra";
    ASSERT_EQ(DB_OK, tables->AddTable(exif));
    CDBFieldSetTableRec gps;
    gps.NAME = "TrackPoints";
    ASSERT_EQ(DB_OK, tables->AddTable(gps));
    CDBFieldSetTableRec again;
    again.NAME = "makerextra ";
    EXPECT_EQ(DB_ALREADY_EXISTS, tables->AddTable(again));
    EXPECT_EQ(exif.FS_TABL_ID, again.FS_TABL_ID);
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, tables->FindTableID("TrackPoints", id));
    EXPECT_EQ(gps.FS_TABL_ID, id);
    EXPECT_EQ(DB_NOT_FOUND, tables->FindTableID("Maker", id));  // not a prefix match
    CDBFieldSetTableList all;
    ASSERT_EQ(DB_OK, tables->ListTables(all));
    EXPECT_EQ(7u, all.Count());  // after the five metadata sub-tables of a new catalog
}

TEST_F(FieldSetTest, FieldsAreFoundByNameIdAndClientNumber) {
    CDBFieldSetFieldRec a = Field("Lens", 9100);
    a.IS_INDEXED = 255;
    a.IS_FULLTXT = 1;
    ASSERT_EQ(DB_OK, fields->AddField(a, true));
    char expect[16];
    std::snprintf(expect, sizeof expect, "COL%05lld", static_cast<long long>(a.FLD_SET_ID));
    EXPECT_EQ(expect, a.COL_NAME);
    CDBFieldSetFieldRec dup = Field("Lens", 7);
    EXPECT_EQ(DB_DUPLICATE_KEY, fields->AddField(dup, true));

    CDBFieldSetFieldRec back;
    ASSERT_EQ(DB_OK, fields->FindFieldByID(a.FLD_SET_ID, back));
    EXPECT_EQ(a.COL_NAME, back.COL_NAME);
    EXPECT_EQ(255, back.IS_INDEXED);
    EXPECT_EQ(1, back.IS_FULLTXT);
    EXPECT_EQ(DB_NOT_FOUND, fields->FindFieldByName("Aperture", back));

    // The same client number twice: the later row in client order wins the
    // column name, the first wins the map.
    CDBFieldSetFieldRec b = Field("Lens model", 9100, 9999);
    b.COL_NAME = "LENSMODEL";
    ASSERT_EQ(DB_OK, fields->AddField(b, false));
    std::string col;
    ASSERT_EQ(DB_OK, fields->GetColumnNameByClientID(9100, col));
    EXPECT_EQ("LENSMODEL", col);
    CDBClientFieldMap map;
    std::vector<std::pair<int, std::int64_t>> lists;
    ASSERT_EQ(DB_OK, fields->GetClientFieldMaps(map, lists));
    EXPECT_EQ(a.FLD_SET_ID, map.at(9100).first);
    EXPECT_EQ(1, std::count(lists.begin(), lists.end(), std::pair<int, std::int64_t>{9100, 9999}));

    // Another connection's add is seen at the next read through the copy.
    ASSERT_EQ(DB_OK, fields->FindFieldByName("Lens", back));
    CDBConnection second;
    ASSERT_EQ(DB_OK, second.Connect(catalogPath, DB_MODE_SHARED));
    CDBFieldSetFieldRec c = Field("Shutter", 0);
    ASSERT_EQ(DB_OK, second.Core()->TableManager()->FieldSetFieldTable()->AddField(c, true));
    ASSERT_EQ(DB_OK, fields->FindFieldByName("Shutter", back));
    EXPECT_EQ(c.FLD_SET_ID, back.FLD_SET_ID);

    ASSERT_EQ(DB_OK, fields->SetClientID(back, 9200));
    ASSERT_EQ(DB_OK, fields->GetColumnNameByClientID(9200, col));
    EXPECT_EQ(c.COL_NAME, col);

    // A lookup list named by a field stays; so does one named by an item.
    CDBFieldSetFieldList all;
    ASSERT_EQ(DB_OK, fields->ListFields(all));
    EXPECT_EQ(415u, all.Count());  // the 412 rows of a new catalog and three here
    EXPECT_EQ(DB_IN_USE, fields->CheckListUnused(9999));
    ASSERT_EQ(DB_OK, fields->DeleteRecord(b.FLD_SET_ID));
    EXPECT_EQ(DB_OK, fields->CheckListUnused(9999));
    EXPECT_EQ(DB_NOT_FOUND, fields->FindFieldByID(b.FLD_SET_ID, back));
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class LookupValueTest : public LookupListTest {
protected:
    void SetUp() override {
        LookupListTest::SetUp();
        values = conn.Core()->TableManager()->LookupValueItemTable();
        const std::int64_t top = AddRoot();
        asset = AddAsset(top, "a.jpg");
        other = AddAsset(top, "b.jpg");
        CDBFieldSetFieldTable* fields = conn.Core()->TableManager()->FieldSetFieldTable();
        // The catalog's own keywords field and a second multi-valued field.
        CDBFieldSetFieldRec kw;
        ASSERT_EQ(DB_OK, values->FindKeywordsField(kw));
        keywords = kw.FLD_SET_ID;
        CDBFieldSetFieldRec f;
        f.DISP_NAME = "Genre";
        f.DATA_TYPE = FV_MULTI_STRING;
        f.FS_TABL_ID = -1;
        ASSERT_EQ(DB_OK, fields->AddField(f, true));
        genre = f.FLD_SET_ID;
        const std::int64_t list = ListNamed("Keyword");
        for (int i = 0; i < 6; ++i) {
            CDBLookupListItemRec item;
            ASSERT_EQ(DB_OK, AddItem(list, "", "word" + std::to_string(i), true, &item));
            items.push_back(item.LLITEM_ID);
        }
    }
    CDBIDVector Items(std::int64_t a, std::int64_t field) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, values->GetAssetFieldItems(a, field, ids));
        return ids;
    }
    CDBLookupValueItemTable* values = nullptr;
    std::int64_t asset = 0, other = 0, keywords = 0, genre = 0;
    CDBIDVector items;
};

TEST_F(LookupValueTest, SetReusesRowsAndDeletesTheRest) {
    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, keywords, {items[0], items[1]}));
    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(other, keywords, {items[0]}));
    long before = 0;
    ASSERT_EQ(DB_OK, values->GetRecordCount(true, before));
    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, keywords, {items[2], items[3], items[4]}));
    long after = 0;
    ASSERT_EQ(DB_OK, values->GetRecordCount(true, after));
    EXPECT_EQ(before + 1, after);  // two rows reused, one added
    CDBIDVector got = Items(asset, keywords);
    std::sort(got.begin(), got.end());
    EXPECT_EQ((CDBIDVector{items[2], items[3], items[4]}), got);
    // The combined key follows the new item.
    ASSERT_EQ(DB_OK, values->Select("FSF_LLI_TG"));
    EXPECT_EQ(0, values->Seek(CDBLookupValueItemTable::CombinedKey(keywords, items[3])));
    EXPECT_NE(0, values->Seek(CDBLookupValueItemTable::CombinedKey(keywords, items[1]) + "    "));

    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, keywords, {items[5]}));
    EXPECT_EQ((CDBIDVector{items[5]}), Items(asset, keywords));
    EXPECT_EQ((CDBIDVector{items[0]}), Items(other, keywords));
    int found = 0;
    ASSERT_EQ(DB_OK, values->HasValueItem(asset, keywords, items[5], found));
    EXPECT_EQ(1, found);
    ASSERT_EQ(DB_OK, values->HasValueItem(asset, keywords, items[2], found));
    EXPECT_EQ(0, found);

    ASSERT_EQ(DB_OK, values->DeleteAssetFieldValues(asset, keywords));
    ASSERT_EQ(DB_OK, values->HasAssetFieldValue(asset, keywords, found));
    EXPECT_EQ(0, found);
    EXPECT_EQ(std::string(16, '0') + "3" + std::string(15, '0') + "42", CDBLookupValueItemTable::CombinedKey(3, 42));
}

// The keywords field is the Asset table's keyword column, named with the
// keywords text when the catalog was made; clearing an asset's values keeps
// its keywords and touches no other asset, whatever language the user
// interface speaks now.
TEST_F(LookupValueTest, DeleteValuesExceptKeywordsKeepsOnlyTheKeywords) {
    CDBFieldSetFieldRec kw;
    ASSERT_EQ(DB_OK, values->FindKeywordsField(kw));
    EXPECT_EQ("KEYWORDS", kw.COL_NAME);
    EXPECT_EQ(0, kw.FS_TABL_ID);
    EXPECT_EQ("Keywords", kw.DISP_NAME);
    CDBFieldSetFieldRec byName;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->FieldSetFieldTable()->FindFieldByName("Keywords", byName));
    EXPECT_EQ(kw.FLD_SET_ID, byName.FLD_SET_ID);

    struct Case {
        const char* name;
        CatalogStringLoader loader;
    } const cases[] = {
        {"built-in texts", nullptr},
        {"another language",
         [](unsigned int id, std::string* out) {
             *out = id == KEYWORDS_FIELD_STRING_ID ? "Stichwörter" : "";
             return id == KEYWORDS_FIELD_STRING_ID;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCatalogStringLoader(c.loader);
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, keywords, {items[0], items[1]}));
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, genre, {items[2], items[3], items[2]}));
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(other, genre, {items[4]}));
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(other, keywords, {items[5]}));

        const int rc = values->DeleteValuesExceptKeywords(asset);
        SetCatalogStringLoader(nullptr);
        ASSERT_EQ(DB_OK, rc);
        EXPECT_EQ((CDBIDVector{items[0], items[1]}), Items(asset, keywords));
        EXPECT_TRUE(Items(asset, genre).empty());
        EXPECT_EQ(CDBIDVector{items[4]}, Items(other, genre));
        EXPECT_EQ(CDBIDVector{items[5]}, Items(other, keywords));
        // Nothing left to delete is no failure.
        EXPECT_EQ(DB_OK, values->DeleteValuesExceptKeywords(asset));
        EXPECT_EQ((CDBIDVector{items[0], items[1]}), Items(asset, keywords));
        ASSERT_EQ(DB_OK, values->DeleteRowsOfAsset(asset));
        ASSERT_EQ(DB_OK, values->DeleteRowsOfAsset(other));
    }
}

// The open table names its index tags in the order the index holds them
// (by name); a tag is found by its exact name, or once more without
// surrounding blanks.
TEST_F(LookupValueTest, TagNamesAreCollectedWhenTheTableOpens) {
    const std::vector<std::string> want{"AFSFID_TAG", "AID_ND_TAG", "ASS_ID_TAG", "FSF_ID_TAG",
                                        "FSF_LLI_TG", "LLIT_ND_TG", "LLI_ID_TAG"};
    std::vector<std::string> own;
    for (const std::string& n : values->TagNames())
        if (n != "ID_TAG" && n != "ID_ND_TAG") own.push_back(n);  // the id tags every table has
    EXPECT_EQ(want, own);
    struct Case {
        const char* name;
        bool found;
    } const cases[] = {{"AFSFID_TAG", true}, {" AFSFID_TAG\t", true}, {"afsfid_tag", false}, {"NO_TAG", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xbase::Tag4 tag = values->GetTag(c.name);
        EXPECT_EQ(c.found, tag.isValid());
        if (c.found) {
            EXPECT_STREQ(".NOT. DELETED()", tag.filter());
        }
    }
    values->Close();
    EXPECT_TRUE(values->TagNames().empty());
    EXPECT_FALSE(values->GetTag("AFSFID_TAG").isValid());
}

TEST_F(LookupValueTest, ReferencesAreCheckedAndDeletionsFollowTheirOwner) {
    CDBLookupValueItemRec bad;
    bad.ASSET_ID = asset;
    bad.FLD_SET_ID = keywords;
    bad.LLITEM_ID = 999999;
    EXPECT_EQ(DB_NO_REFERENCED_ID, values->AddRecord(bad));
    bad.LLITEM_ID = items[0];
    bad.ASSET_ID = 999999;
    EXPECT_EQ(DB_NO_REFERENCED_ID, values->AddRecord(bad));
    long count = -1;
    ASSERT_EQ(DB_OK, values->GetRecordCount(true, count));
    EXPECT_EQ(0, count);

    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, keywords, {items[0]}));
    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(asset, genre, {items[1], items[0]}));
    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(other, genre, {items[0]}));
    CDBIDVector assets;
    ASSERT_EQ(DB_OK, values->GetAssetsOfListItem(items[0], assets));
    EXPECT_EQ(3u, assets.size());

    ASSERT_EQ(DB_OK, values->DeleteValuesExceptKeywords(asset));
    EXPECT_EQ((CDBIDVector{items[0]}), Items(asset, keywords));
    EXPECT_TRUE(Items(asset, genre).empty());

    ASSERT_EQ(DB_OK, values->DeleteListItemValues(items[0]));
    EXPECT_TRUE(Items(asset, keywords).empty());
    EXPECT_TRUE(Items(other, genre).empty());

    // Deleting an asset takes its values along.
    ASSERT_EQ(DB_OK, values->SetAssetFieldValues(other, genre, {items[3]}));
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(other, 0));
    EXPECT_TRUE(Items(other, genre).empty());
    CDBIDVector rows;
    ASSERT_EQ(DB_OK, values->GetFieldValueRows(genre, rows));
    EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace cat::test
