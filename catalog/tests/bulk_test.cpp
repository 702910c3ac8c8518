// Whole-table operations: copies into another folder, refills keeping ids,
// imports from another catalog through the import hooks, and upkeep.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "catalog/engine/db_progress_texts.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/engine/query_result_queue.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

struct ScriptedProgress : IProgress {
    int Step(const std::string& text, int) override {
        texts.push_back(text);
        return goOn;
    }
    int goOn = 1;
    std::vector<std::string> texts;
};

class BulkTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        otherPath = dir.file("other");
        ASSERT_EQ(DB_OK, other.CreateCatalog(otherPath, true, false));
    }
    CDBTableManager* Mine() { return conn.Core()->TableManager(); }
    CDBTableManager* Theirs() { return other.Core()->TableManager(); }
    CDBThumbnailRec Thumb(std::int64_t asset, const std::string& bytes) {
        CDBThumbnailRec r;
        r.ASSET_ID = asset;
        r.WIDTH = 10;
        r.Image = bytes;
        return r;
    }
    std::int64_t top = 0;
    std::string otherPath;
    CDBConnection other;
};

TEST_F(BulkTest, CopyToWritesRecordsOrStructureAndHonoursCancel) {
    const std::string out = dir.file("export");
    fs::create_directories(out);
    CDBLookupListTable* lists = Mine()->LookupListTable();
    ScriptedProgress progress;
    ASSERT_EQ(DB_OK, lists->CopyTo(out, nullptr, &progress, false));
    ASSERT_EQ(1u, progress.texts.size());
    EXPECT_NE(std::string::npos, progress.texts[0].find("LookupList"));

    // The copy opens as a table of its own with the same rows and ids.
    CDBLookupListTable copy(conn.Core());
    ASSERT_EQ(DB_OK, copy.FixDBFIsFileAccessible((out + "/LookupList").c_str(), 0));
    CDBLookupListList a, b;
    ASSERT_EQ(DB_OK, lists->GetLookupListList(a));
    ASSERT_EQ(DB_OK, copy.GetLookupListList(b));
    ASSERT_EQ(a.Ids(), b.Ids());
    EXPECT_EQ(a.At(2)->NAME, b.At(2)->NAME);
    copy.Close();

    // With the empty flag only the structure travels, tags included.
    ASSERT_EQ(DB_OK, Mine()->LookupListItemTable()->CopyTo(out, "Items", nullptr, true));
    CDBLookupListItemTable items(conn.Core());
    ASSERT_EQ(DB_OK, items.FixDBFIsFileAccessible((out + "/Items").c_str(), 0));
    long count = -1;
    ASSERT_EQ(DB_OK, items.GetRecordCount(true, count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(DB_OK, items.Select("LL_ID_TAG"));
    items.Close();

    progress.goOn = 0;
    EXPECT_EQ(DB_CANCELLED, lists->CopyTo(out, "Cancelled", &progress, false));
    EXPECT_FALSE(fs::exists(out + "/Cancelled.dbf"));
}

TEST_F(BulkTest, CopyRecordsFromKeepsIdsAndContinuesNumberingAfterReopen) {
    const std::int64_t a1 = AddAsset(top, "a.jpg");
    CDBThumbTable* mine = Mine()->ThumbTable(1);
    for (const char* bytes : {"one", "two", "three"}) {
        CDBThumbnailRec r = Thumb(a1, bytes);
        ASSERT_EQ(DB_OK, mine->AppendThumbnail(r));
    }
    ASSERT_EQ(DB_OK, mine->DeleteThumbnailsByAssetID(a1));  // all three deleted...
    CDBThumbnailRec live = Thumb(a1, "live");
    ASSERT_EQ(DB_OK, mine->AddThumbnail(live));  // ...and one live row, id 4
    ASSERT_EQ(4, live.THUMB_ID);

    CDBThumbTable* theirs = Theirs()->ThumbTable(1);
    CDBThumbnailRec junk = Thumb(99, "junk");
    ASSERT_EQ(DB_OK, theirs->AddThumbnail(junk));
    CQueryResultQueue queue(6);
    ASSERT_EQ(DB_OK, theirs->CopyRecordsFrom(*mine, 3, &queue));
    void* payload = nullptr;
    int status = -1, step = -1;
    ASSERT_TRUE(queue.Pop(payload, status, step));
    EXPECT_EQ(3, step);
    delete static_cast<std::string*>(payload);

    long count = 0;
    ASSERT_EQ(DB_OK, theirs->GetRecordCount(true, count));
    EXPECT_EQ(1, count);  // the old row is gone, the deleted ones were not copied
    CDBThumbnailRec back;
    ASSERT_EQ(DB_OK, theirs->GetThumbnailByAssetID(a1, back));
    EXPECT_EQ(4, back.THUMB_ID);
    EXPECT_EQ("live", back.Image);
    EXPECT_EQ(live.TS, back.TS);

    theirs->Close();
    ASSERT_EQ(DB_OK, theirs->Open(1, 0));
    CDBThumbnailRec next = Thumb(a1 + 1, "next");
    ASSERT_EQ(DB_OK, theirs->AddThumbnail(next));
    EXPECT_EQ(5, next.THUMB_ID);
}

TEST_F(BulkTest, ImportTranslatesAssetsThroughTheMapAndKeepsMatchesWhenAsked) {
    // The other catalog's thumbnails of its assets 1, 2, 3 and 4.
    CDBThumbTable* source = Theirs()->ThumbTable(1);
    for (std::int64_t asset : {1, 2, 3, 4}) {
        CDBThumbnailRec r = Thumb(asset, "theirs" + std::to_string(asset));
        ASSERT_EQ(DB_OK, source->AddThumbnail(r));
    }
    // Here: their asset 1 is our a1 (which has a thumbnail), 2 is new to us
    // as a2, 3 was refused, 4 has no entry.
    const std::int64_t a1 = AddAsset(top, "a.jpg"), a2 = AddAsset(top, "b.jpg");
    CDBThumbTable* mine = Mine()->ThumbTable(1);
    CDBThumbnailRec own = Thumb(a1, "ours");
    ASSERT_EQ(DB_OK, mine->AddThumbnail(own));
    CDBAssetTable* assets = Mine()->AssetTable();
    assets->ImportIDMap = {{1, a1}, {2, a2}, {3, -1}};

    ASSERT_EQ(DB_OK, mine->ImportFrom(*source, DB_IMPORT_KEEP_MATCHES, nullptr));
    CDBThumbnailRec back;
    ASSERT_EQ(DB_OK, mine->GetThumbnailByAssetID(a1, back));
    EXPECT_EQ("ours", back.Image);  // kept, and still mapped
    EXPECT_EQ(own.THUMB_ID, mine->MappedID(1));
    ASSERT_EQ(DB_OK, mine->GetThumbnailByAssetID(a2, back));
    EXPECT_EQ("theirs2", back.Image);
    EXPECT_EQ(back.THUMB_ID, mine->MappedID(2));
    EXPECT_EQ(-1, mine->MappedID(3));
    ASSERT_EQ(DB_OK, mine->GetThumbnailByAssetID(0, back));  // unmapped asset: id 0
    EXPECT_EQ("theirs4", back.Image);

    // Without the keep bit a match is updated from the source.
    ScriptedProgress progress;
    ASSERT_EQ(DB_OK, mine->ImportFrom(*source, 0, &progress));
    ASSERT_EQ(DB_OK, mine->GetThumbnailByAssetID(a1, back));
    EXPECT_EQ("theirs1", back.Image);
    ASSERT_EQ(1u, progress.texts.size());
    EXPECT_NE(std::string::npos, progress.texts[0].find("records of Thumb1"));

    // An empty source leaves an empty map.
    ASSERT_EQ(DB_OK, mine->ImportFrom(*Theirs()->ThumbTable(2), 0, nullptr));
    EXPECT_TRUE(mine->ImportIDMap.empty());
}

// Tables whose import walks many records report with the records text; a
// name that only starts like a thumbnail table's does not.
TEST_F(BulkTest, ImportProgressTextDependsOnTheTableAndACancelStops) {
    CDBTableManager* m = Mine();
    struct Case {
        CDBTableBase* table;
        unsigned id;
    };
    const std::vector<Case> cases = {
        {m->AssetTable(), IDS_DB_PROGRESS_IMPORT_RECORDS},
        {m->FolderTable(), IDS_DB_PROGRESS_IMPORT_RECORDS},
        {m->LookupValueItemTable(), IDS_DB_PROGRESS_IMPORT_RECORDS},
        {m->ThumbTable(1), IDS_DB_PROGRESS_IMPORT_RECORDS},
        {m->ThumbDefnTable(), IDS_DB_PROGRESS_IMPORT},
        {m->FileTypeTable(), IDS_DB_PROGRESS_IMPORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->TableName());
        ScriptedProgress progress;
        EXPECT_EQ(DB_OK, c.table->ReportImportProgress(&progress));
        ASSERT_EQ(1u, progress.texts.size());
        EXPECT_EQ(TableProgressText(c.id, c.table->TableName()), progress.texts[0]);
    }
    EXPECT_EQ(DB_OK, m->FileTypeTable()->ReportImportProgress(nullptr));
    ScriptedProgress cancel;
    cancel.goOn = 0;
    m->FileTypeTable()->ImportIDMap = {{5, 6}};
    EXPECT_EQ(DB_CANCELLED, m->FileTypeTable()->ImportFrom(*Theirs()->FileTypeTable(), 0, &cancel));
    EXPECT_TRUE(m->FileTypeTable()->ImportIDMap.empty());
}

TEST_F(BulkTest, DeleteAllPackAndPound) {
    CDBLookupListItemTable* items = Mine()->LookupListItemTable();
    long count = 0;
    ASSERT_EQ(DB_OK, items->GetRecordCount(true, count));
    ASSERT_GT(count, 0);
    EXPECT_EQ(DB_OK, items->PoundTable("NOT_A_TAG"));
    EXPECT_EQ(DB_OK, items->PoundTable("LL_ID_TAG"));
    ASSERT_EQ(DB_OK, items->DeleteAll());
    ASSERT_EQ(DB_OK, items->GetRecordCount(true, count));
    EXPECT_EQ(0, count);

    CDBLookupListTable* lists = Mine()->LookupListTable();
    long before = 0;
    ASSERT_EQ(DB_OK, lists->GetRecordCount(true, before));
    ASSERT_EQ(DB_OK, lists->DeleteRecordByID(4));  // a metadata field's list
    ScriptedProgress progress;
    ASSERT_EQ(DB_OK, lists->Pack(7, &progress));
    ASSERT_EQ(DB_OK, lists->GetRecordCount(true, count));
    EXPECT_EQ(before - 1, count);
    EXPECT_EQ(0u, progress.texts.at(0).find("7,"));
    ASSERT_EQ(DB_OK, lists->Reindex(8, nullptr));
    ASSERT_EQ(DB_OK, lists->CompressMemo(9, nullptr));
    CDBLookupListRec rec;
    EXPECT_EQ(DB_OK, lists->GetLookupListByName("Rating", rec));
}

}  // namespace
}  // namespace cat::test
