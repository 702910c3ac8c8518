// What the converters of older catalogs share: keywords from paths, the
// legacy keyword list turned into keywords, field readings, the keyword
// splitter, and the item store of the oldest catalogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/api/db_converter_base.h"
#include "catalog/api/db_item_store.h"
#include "catalog/api/db_keyword_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class TestConverter : public CDBConverterBase {
public:
    using CDBConverterBase::CDBConverterBase;
    int Convert() override { return DB_OK; }
    int Prepare() override { return DB_OK; }
    void Finish() override {}
    void SetOldFolder(const std::string& folder) { oldFolder_ = folder; }
};

class ConverterSupportTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        converter = std::make_unique<TestConverter>(conn.Core(), "old", &ids, nullptr, nullptr);
    }
    std::size_t KeywordCount() {
        long n = 0;
        conn.Core()->TableManager()->KeywordTable()->GetRecordCount(false, n);
        return static_cast<std::size_t>(n);
    }
    CDBConverterIDs ids;
    std::unique_ptr<TestConverter> converter;
};

TEST_F(ConverterSupportTest, KeywordPathsNameKeywordsAndMakeTheMissingOnes) {
    EXPECT_TRUE(converter->KitReady());
    std::int64_t dogs = 0, again = 0, none = -1;
    ASSERT_EQ(DB_OK, converter->GetKeywordIDFromPath(" Animals |Dogs", dogs));
    EXPECT_EQ(2u, KeywordCount());
    ASSERT_EQ(DB_OK, converter->GetKeywordIDFromPath("Animals|Dogs", again));
    EXPECT_EQ(dogs, again);
    EXPECT_EQ(2u, KeywordCount());
    CDBKeywordRec rec;
    ASSERT_EQ(DB_OK, conn.GetKeywordInterface()->GetKeywordInfo(dogs, &rec));
    EXPECT_EQ("Dogs", rec.NAME);
    ASSERT_EQ(DB_OK, converter->GetKeywordIDFromPath("|||", none));
    EXPECT_EQ(0, none);
    std::int64_t odd = 0;
    ASSERT_EQ(DB_OK, converter->GetKeywordIDFromPath("a/b:c*d?\"<e>\\", odd));
    ASSERT_EQ(DB_OK, conn.GetKeywordInterface()->GetKeywordInfo(odd, &rec));
    EXPECT_EQ("a_b_c_d___e__", rec.NAME);
}

TEST_F(ConverterSupportTest, TheLegacyKeywordListBecomesKeywords) {
    CDBTableManager* tm = conn.Core()->TableManager();
    CDBLookupListRec list;
    ASSERT_EQ(DB_OK, tm->LookupListTable()->GetLookupListByName("Keyword", list));
    CDBFieldSetFieldRec field;
    ASSERT_EQ(DB_OK, tm->FieldSetFieldTable()->FindFieldByColumn(0, "KEYWORDS", field));
    const std::int64_t top = AddRoot();
    const std::int64_t a = AddAsset(top, "a.jpg"), b = AddAsset(top, "b.jpg");
    std::vector<std::int64_t> items;
    for (const char* value : {"Animals|Birds", "Plants"}) {
        CDBLookupListItemRec item;
        item.LUL_ID = list.LUL_ID;
        item.VALUE = value;
        ASSERT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(true, item, *tm->LookupListTable()));
        items.push_back(item.LLITEM_ID);
    }
    for (const auto& [asset, item] : {std::pair{a, items[0]}, std::pair{b, items[0]}, std::pair{b, items[1]}}) {
        CDBLookupValueItemRec v;
        v.FLD_SET_ID = field.FLD_SET_ID;
        v.ASSET_ID = asset;
        v.LLITEM_ID = item;
        ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->AddRecord(v));
    }
    ASSERT_EQ(DB_OK, converter->ConvertKeywordLookupList());
    CDBIDVector birds, plants;
    std::int64_t birdsId = 0, plantsId = 0;
    converter->GetKeywordIDFromPath("Animals|Birds", birdsId);
    converter->GetKeywordIDFromPath("Plants", plantsId);
    conn.GetKeywordInterface()->GetKeywordAssetIDs(birdsId, &birds);
    conn.GetKeywordInterface()->GetKeywordAssetIDs(plantsId, &plants);
    EXPECT_EQ((CDBIDVector{a, b}), birds);
    EXPECT_EQ((CDBIDVector{b}), plants);
    CDBLookupListItemList left;
    tm->LookupListItemTable()->GetItemList(list.LUL_ID, left);
    EXPECT_TRUE(left.Empty());
    CDBIDVector stored;
    tm->LookupValueItemTable()->GetAssetsOfListItem(items[0], stored);
    EXPECT_TRUE(stored.empty());
}

TEST_F(ConverterSupportTest, OldFieldsAreReadAndCopiedByTheirType) {
    // An old table in the converter's folder.
    const std::string folder = dir.file("old") + "/";
    std::filesystem::create_directories(folder);
    {
        xbase::Code4 code;
        xbase::Field4info fields;
        fields.add("FLAG", 'C', 1);
        fields.add("LOGIC", 'I', 4);
        fields.add("WHEN", 'T', 8);
        fields.add("TEXT", 'C', 10);
        xbase::Data4 old;
        ASSERT_EQ(0, old.create(code, (folder + "OLD").c_str(), fields));
        for (const char* flag : {"T", "F", "x"}) {
            old.appendStart();
            old.blank();
            xbase::Field4(old, "FLAG").assign(flag);
            xbase::Field4(old, "LOGIC").assignLong(flag[0] == 'T' ? 1 : flag[0] == 'F' ? -1 : 7);
            // 1 January 2000 (day 2451545) at 01:02:03.004.
            xbase::Field4(old, "WHEN").assignDateTime(2451545, flag[0] == 'T' ? 3723004 : 0);
            xbase::Field4(old, "TEXT").assign("caf\xE9");  // Windows-1252
            old.append();
        }
        old.close();
    }
    converter->SetOldFolder(folder);
    std::unique_ptr<xbase::Data4> old;
    EXPECT_EQ(DB_NOT_FOUND, converter->OpenOldTable("MISSING.dbf", old));
    ASSERT_EQ(DB_OK, converter->OpenOldTable("OLD.dbf", old));
    struct Expected {
        int logical, logicalText, hour, minute, second, msec;
    } expected[] = {{1, 1, 1, 2, 3, 4}, {-1, -1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    int row = 0;
    for (int kit = old->top(); kit == 0 && !old->eof(); kit = old->skip(1), ++row) {
        xbase::Field4 flag(*old, "FLAG"), logic(*old, "LOGIC"), when(*old, "WHEN");
        EXPECT_EQ(expected[row].logicalText, CDBConverterBase::ReadLogicalText(flag));
        EXPECT_EQ(expected[row].logical, CDBConverterBase::ReadLogical(logic));
        sys::SYSTEMTIME t{};
        CDBConverterBase::ReadDateTime(t, when);
        EXPECT_EQ(2000, t.wYear);
        EXPECT_EQ(1, t.wMonth);
        EXPECT_EQ(1, t.wDay);
        EXPECT_EQ(0, t.wDayOfWeek);
        EXPECT_EQ(expected[row].hour, t.wHour);
        EXPECT_EQ(expected[row].minute, t.wMinute);
        EXPECT_EQ(expected[row].second, t.wSecond);
        EXPECT_EQ(expected[row].msec, t.wMilliseconds);
    }
    EXPECT_EQ("caf\xC3\xA9", LegacyTextToUtf8("caf\xE9"));
    EXPECT_EQ("caf\xC3\xA9", LegacyTextToUtf8("caf\xC3\xA9"));  // UTF-8 already
    EXPECT_EQ("\xE2\x82\xAC", LegacyTextToUtf8("\x80"));
}

TEST(KeywordParser, SplitsAtBlanksTabsAndLineEnds) {
    CKeywordParser p("red  green\tblue\r\n");
    p.Parse();
    std::vector<std::string> tokens;
    for (const char* t = p.GetFirst(); t; t = p.GetNext()) tokens.emplace_back(t);
    EXPECT_EQ((std::vector<std::string>{"red", "green", "blue"}), tokens);
    EXPECT_EQ(nullptr, p.GetNext());
    CKeywordParser empty(" \t ");
    empty.Parse();
    EXPECT_EQ(nullptr, empty.GetFirst());
}

class ItemStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        path = dir.file("legacy.cat");
        ASSERT_EQ(sys::S_OK, IDBServer::CreateStoreFile(path));
    }
    TempDir dir;
    std::string path;
};

TEST_F(ItemStoreTest, FoldersLoadTheirItemsByNameIgnoringCase) {
    std::int64_t drive = -1;
    {
        IDBServer store;
        ASSERT_EQ(sys::S_OK, store.Open(path));
        IDBFolderEntry* local = store.GetRootEntry(10);
        ASSERT_NE(nullptr, local);
        EXPECT_EQ("Local", local->Name);
        const int localIndex = static_cast<int>(local - &store.GetFolderTable()->front());
        drive = store.AddEntry(localIndex, "C", 20);
        ASSERT_GE(drive, 0);
        // Enough entries to grow the folder table past its first capacity.
        for (int i = 0; i < 120; ++i) ASSERT_GE(store.AddEntry(static_cast<int>(drive), "d" + std::to_string(i), 20), 0);
        IDBItemFields f;
        f.Flags = 0x2 | 0x20;
        f.K = 11;
        f.O = 22;
        f.C = 5;
        std::string photo[5] = {"Photo.JPG", "two", "", "four", "cats dogs"};
        std::string other[5] = {"other.png", "", "", "", ""};
        ASSERT_EQ(sys::S_OK, store.WriteItemList(static_cast<int>(drive), 77, {MakeItemRecord(f, photo), MakeItemRecord({}, other)}));
        ASSERT_EQ(sys::S_OK, store.Close());
    }
    IDBServer store;
    ASSERT_EQ(sys::S_OK, store.Open(path));
    IDBFolderEntry* entry = store.FindEntryByPath("local/c");
    ASSERT_NE(nullptr, entry);
    std::string entryPath;
    ASSERT_EQ(sys::S_OK, store.GetEntryPath(entry, entryPath));
    EXPECT_EQ("Local\\C", entryPath);
    EXPECT_NE(nullptr, store.FindEntryByPath("Local\\C\\d119"));
    IDBFolder* folder = store.GetFolder(entry);
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(2, folder->Count());
    EXPECT_EQ(77u, folder->Value());
    IDBItem* photo = folder->FindItem("photo.jpg");
    ASSERT_NE(nullptr, photo);
    EXPECT_EQ(11u, photo->Fields.K);
    EXPECT_EQ(22u, photo->Fields.O);
    EXPECT_EQ(0u, photo->Fields.M);
    EXPECT_EQ("cats dogs", photo->Texts[4]);
    EXPECT_EQ(folder, store.GetFolder(entry));  // loaded once
    IDBItemFields fields;
    std::string texts[5];
    ASSERT_EQ(sys::S_OK, folder->AddOrGetItem("NEW.jpg", &fields, texts));
    EXPECT_EQ(3, folder->Count());
    EXPECT_TRUE(folder->Changed());
    EXPECT_EQ(1, store.RegisteredItems());
    ASSERT_EQ(sys::S_OK, folder->AddOrGetItem("new.JPG", &fields, texts));
    EXPECT_EQ(3, folder->Count());
    EXPECT_EQ(IDBFolder::Bucket("new.jpg"), IDBFolder::Bucket("NEW.JPG"));
    EXPECT_EQ(0, IDBFolder::Bucket(""));
    EXPECT_EQ(sys::E_FAIL, store.GetEntryPath(nullptr, entryPath));
}

TEST_F(ItemStoreTest, AShortItemRecordEndsTheLoad) {
    IDBServer store;
    ASSERT_EQ(sys::S_OK, store.Open(path));
    const int local = static_cast<int>(store.GetRootEntry(10) - &store.GetFolderTable()->front());
    const int drive = store.AddEntry(local, "C", 20);
    std::string texts[5] = {"a.jpg", "", "", "", ""};
    std::string record = MakeItemRecord({}, texts);
    std::string shortRecord = record.substr(0, 75);
    shortRecord[0] = 75;  // claims 75 bytes
    ASSERT_EQ(sys::S_OK, store.WriteItemList(drive, 0, {shortRecord}));
    EXPECT_EQ(nullptr, store.GetFolder(store.GetEntry(drive)));
    EXPECT_EQ(sys::E_FAIL, IDBServer().Open(dir.file("nothing-here.cat")));
}

}  // namespace
}  // namespace cat::test
