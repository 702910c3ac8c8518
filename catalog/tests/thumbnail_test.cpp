// Thumbnail definitions and the thumbnail tables of each definition.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class ThumbnailTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        a1 = AddAsset(top, "a.jpg");
        a2 = AddAsset(top, "b.jpg");
        thumbs = conn.Core()->TableManager()->ThumbTable(1);
        ASSERT_NE(nullptr, thumbs);
    }
    CDBThumbnailRec Thumb(std::int64_t asset, int w, int h, const std::string& bytes = "JPEGDATA") {
        CDBThumbnailRec r;
        r.ASSET_ID = asset;
        r.WIDTH = w;
        r.HEIGHT = h;
        r.QUALITY = 70;
        r.SetData(bytes.data(), bytes.size());
        return r;
    }
    std::int64_t top = 0, a1 = 0, a2 = 0;
    CDBThumbTable* thumbs = nullptr;
};

TEST(ThumbnailRecData, SetDataReplacesAndFreeDataEmpties) {
    CDBThumbnailRec r;
    const char first[] = {'a', '\0', 'b'};
    r.SetData(first, sizeof first);
    EXPECT_EQ(3u, r.Length());
    EXPECT_EQ(std::string(first, 3), r.Image);
    r.SetData("xy", 2);  // the old block goes
    EXPECT_EQ("xy", r.Image);
    r.SetData("z", 0);
    EXPECT_EQ(0u, r.Length());
    r.SetData("pq", 2);
    r.SetData(nullptr, 5);
    EXPECT_EQ(0u, r.Length());
    r.SetData("pq", 2);
    r.FreeData();
    EXPECT_EQ(0u, r.Length());
}

TEST_F(ThumbnailTest, NewCatalogHasThreeDefinitionsEachWithAnEmptyTable) {
    CDBThumbDefnList defs;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->ThumbDefnTable()->GetRecordList(defs));
    ASSERT_EQ(3u, defs.Count());
    const int sizes[] = {240, 120, 48};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<std::int64_t>(i + 1), defs.Ids()[i]);
        EXPECT_EQ(sizes[i], defs.At(i)->WIDTH);
        EXPECT_EQ(sizes[i], defs.At(i)->HEIGHT);
        EXPECT_EQ(70, defs.At(i)->QUALITY);
        CDBThumbTable* t = conn.Core()->TableManager()->ThumbTable(defs.Ids()[i]);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(DB_OK, t->CheckEmpty());
        EXPECT_TRUE(fs::exists(catalogPath + "/Thumb" + std::to_string(i + 1) + ".dbf"));
    }
    // A new catalog's tables are made quietly: no "missing" warning.
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(std::string::npos, text.find("Thumbnail Table")) << text;
}

TEST_F(ThumbnailTest, AddReadEditUpdateAndDelete) {
    std::string bytes(5000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    CDBThumbnailRec t1 = Thumb(a1, 240, 160, bytes);
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t1));
    EXPECT_GT(t1.THUMB_ID, 0);
    CDBThumbnailRec again = Thumb(a1, 10, 10);
    EXPECT_EQ(DB_ALREADY_EXISTS, thumbs->AddThumbnail(again));
    EXPECT_EQ(DB_IN_USE, thumbs->CheckEmpty());

    CDBThumbnailRec back;
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a1, back));
    EXPECT_EQ(bytes, back.Image);  // binary bytes, zeros included, come back unchanged
    EXPECT_EQ(240, back.WIDTH);
    EXPECT_EQ(1, back.THM_DEF_ID);
    EXPECT_EQ(DB_NOT_FOUND, thumbs->GetThumbnailByAssetID(a2, back));

    // Edits check the time stamp; the record an edit returns edits again.
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a1, back));
    CDBThumbnailRec stale = back;
    back.Image = "smaller";
    ASSERT_EQ(DB_OK, thumbs->EditRecord(back));
    back.CRC = 99;
    EXPECT_EQ(DB_OK, thumbs->EditRecord(back));
    EXPECT_EQ(DB_STALE_RECORD, thumbs->EditRecord(stale));
    CDBThumbnailRec gone = back;
    gone.ASSET_ID = 987654;
    EXPECT_EQ(DB_NO_REFERENCED_ID, thumbs->EditRecord(gone));

    // Update without an id picks the asset's live row and ignores the stamp.
    CDBThumbnailRec upd = Thumb(a1, 120, 80, "updated");
    ASSERT_EQ(DB_OK, thumbs->UpdateRecord(upd));
    EXPECT_EQ(t1.THUMB_ID, upd.THUMB_ID);
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a1, back));
    EXPECT_EQ("updated", back.Image);

    // Deleting the thumbnails of one asset leaves the next asset's alone, and
    // a deleted thumbnail makes room for a new one.
    CDBThumbnailRec t2 = Thumb(a2, 240, 240);
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t2));
    ASSERT_EQ(DB_OK, thumbs->AppendThumbnail(Thumb(a1, 1, 1)));  // a second live row
    ASSERT_EQ(DB_OK, thumbs->DeleteThumbnailsByAssetID(a1));
    int has = 1;
    ASSERT_EQ(DB_OK, thumbs->HasThumbnail(a1, has));
    EXPECT_EQ(0, has);
    ASSERT_EQ(DB_OK, thumbs->HasThumbnail(a2, has));
    EXPECT_EQ(1, has);
    EXPECT_EQ(DB_NOT_FOUND, thumbs->DeleteThumbnailsByAssetID(a1));
    CDBThumbnailRec fresh = Thumb(a1, 48, 48);
    EXPECT_EQ(DB_OK, thumbs->AddThumbnail(fresh));

    CDBThumbnailRec many[3] = {Thumb(a1, 0, 0, "x"), Thumb(a2, 0, 0, "x"), Thumb(424242, 0, 0, "stale bytes")};
    ASSERT_EQ(DB_OK, thumbs->ReadThumbnails(many, 3));
    EXPECT_EQ(48, many[0].WIDTH);
    EXPECT_EQ(240, many[1].WIDTH);
    EXPECT_TRUE(many[2].Image.empty());

    // Deleting the asset deletes its thumbnails.
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(a2, 0));
    ASSERT_EQ(DB_OK, thumbs->HasThumbnail(a2, has));
    EXPECT_EQ(0, has);
}

TEST_F(ThumbnailTest, SizeAndMatchChecks) {
    CDBThumbnailRec small = Thumb(a1, 160, 120);
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(small));
    struct SizeCase { unsigned rw, rh, sw, sh; int good; } sizes[] = {
        {0, 0, 3000, 2000, 1},
        {240, 240, 3000, 2000, 0},  // a larger one can be made
        {240, 240, 200, 150, 1},    // the source is no larger than the request
        {100, 100, 3000, 2000, 1},  // the stored one is large enough
    };
    for (const SizeCase& c : sizes) {
        int found = 0, good = -1, embedded = -1;
        ASSERT_EQ(DB_OK, thumbs->CheckThumbnailSize(a1, c.rw, c.rh, c.sw, c.sh, found, good, embedded));
        EXPECT_EQ(1, found);
        EXPECT_EQ(c.good, good) << c.rw << "x" << c.rh << " from " << c.sw << "x" << c.sh;
        EXPECT_EQ(0, embedded);
    }
    int found = 1, good = 1, embedded = 1;
    ASSERT_EQ(DB_OK, thumbs->CheckThumbnailSize(a2, 240, 240, 3000, 2000, found, good, embedded));
    EXPECT_EQ(0, found);

    CDBThumbnailRec scaled = Thumb(a1, 240, 160);
    scaled.CLR_TRFM = 3;
    ASSERT_EQ(DB_OK, thumbs->UpdateRecord(scaled));
    CDBThumbnailRec own = Thumb(a2, 200, 150);
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(own));
    struct MatchCase { std::int64_t asset; unsigned sw, sh; int t; int good; } matches[] = {
        {a1, 3000, 2000, 3, 1},
        {a1, 3000, 2000, 4, 0},  // another colour transform
        {a2, 200, 150, 0, 1},    // the source's own size fits the box
        {a2, 400, 300, 0, 0},    // scaled but touching neither side
    };
    for (const MatchCase& c : matches) {
        ASSERT_EQ(DB_OK, thumbs->CheckThumbnailMatch(c.asset, 240, 240, c.sw, c.sh, c.t, found, good, embedded));
        EXPECT_EQ(c.good, good) << c.asset << " " << c.sw << "x" << c.sh << " t" << c.t;
    }
}

// An export holds the live thumbnails of the listed assets (every live one
// for an empty list) with their ids, under the table's own name.
TEST_F(ThumbnailTest, ExportSelectedThumbnailsTakesTheListedLiveRows) {
    CDBThumbnailRec t1 = Thumb(a1, 240, 160, "one");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t1));
    CDBThumbnailRec gone = Thumb(a2, 240, 160, "gone");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(gone));
    ASSERT_EQ(DB_OK, thumbs->DeleteThumbnailsByAssetID(a2));
    CDBThumbnailRec t2 = Thumb(a2, 240, 160, "two");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t2));
    const std::int64_t a3 = AddAsset(top, "c.jpg");
    CDBThumbnailRec t3 = Thumb(a3, 240, 160, "three");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t3));

    struct Case {
        const char* name;
        CDBIDVector assets;
        std::vector<std::pair<std::int64_t, std::string>> rows;  // thumbnail id, bytes
    };
    const std::vector<Case> cases = {
        {"all", {}, {{t1.THUMB_ID, "one"}, {t2.THUMB_ID, "two"}, {t3.THUMB_ID, "three"}}},
        {"some", {a3, a2, 999999}, {{t2.THUMB_ID, "two"}, {t3.THUMB_ID, "three"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(c.name);
        fs::create_directories(out);
        ASSERT_EQ(DB_OK, thumbs->ExportSelectedThumbnails(out, c.assets, nullptr));
        ASSERT_TRUE(fs::exists(out + "/Thumb1.dbf"));
        CDBThumbTable copy(conn.Core());
        ASSERT_EQ(DB_OK, copy.OpenNamed(out + "/Thumb1"));
        long count = 0;
        ASSERT_EQ(DB_OK, copy.GetRecordCount(true, count));
        EXPECT_EQ(static_cast<long>(c.rows.size()), count);
        for (const auto& [id, bytes] : c.rows) {
            int found = 0;
            ASSERT_EQ(DB_OK, copy.FindID(id, found, true));
            ASSERT_EQ(1, found) << id;
            CDBThumbnailRec back;
            copy.ReadThumbnail(back);
            EXPECT_EQ(bytes, back.Image);
        }
        copy.Close();
    }
    // The source table is still whole and usable.
    CDBThumbnailRec back;
    EXPECT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a1, back));
}

// The export for another catalog takes the thumbnails of the mapped assets
// and gives each the asset's id over there.
TEST_F(ThumbnailTest, ExportThumbnailsRenumberedCarriesTheNewAssetIds) {
    CDBThumbnailRec t1 = Thumb(a1, 240, 160, "one");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t1));
    CDBThumbnailRec t2 = Thumb(a2, 240, 160, "two");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t2));
    const std::string out = dir.file("export");
    fs::create_directories(out);
    EXPECT_EQ(DB_NO_BACKUP_TABLE, thumbs->ExportThumbnailsRenumbered(out, nullptr, "", nullptr));
    EXPECT_FALSE(fs::exists(out + "/Thumb1.dbf"));

    const std::map<std::int64_t, std::int64_t> newIds = {{a2, 70}, {424242, 71}};
    ASSERT_EQ(DB_OK, thumbs->ExportThumbnailsRenumbered(out, &newIds, "Small", nullptr));
    CDBThumbTable copy(conn.Core());
    ASSERT_EQ(DB_OK, copy.OpenNamed(out + "/Small"));
    long count = 0;
    ASSERT_EQ(DB_OK, copy.GetRecordCount(true, count));
    EXPECT_EQ(1, count);
    CDBThumbnailRec back;
    ASSERT_EQ(DB_OK, copy.GetThumbnailByAssetID(70, back));
    EXPECT_EQ("two", back.Image);
    EXPECT_EQ(t2.THUMB_ID, back.THUMB_ID);
    copy.Close();
    // The source rows keep their own asset ids.
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a2, back));
    EXPECT_EQ("two", back.Image);
}

TEST_F(ThumbnailTest, CompactKeepsOneLiveThumbnailPerExistingAsset) {
    CDBThumbnailRec t1 = Thumb(a1, 240, 240, "first");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t1));
    ASSERT_EQ(DB_OK, thumbs->AppendThumbnail(Thumb(a1, 1, 1, "second")));
    ASSERT_EQ(DB_OK, thumbs->AppendThumbnail(Thumb(777777, 1, 1, "orphan")));
    CDBThumbnailRec t2 = Thumb(a2, 240, 240, "two");
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t2));
    ASSERT_EQ(DB_OK, thumbs->DeleteThumbnailsByAssetID(a2));
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t2));

    ASSERT_EQ(DB_OK, thumbs->Compact());
    ASSERT_TRUE(thumbs->IsOpen());
    long count = 0;
    ASSERT_EQ(DB_OK, thumbs->GetRecordCount(true, count));
    EXPECT_EQ(2, count);
    CDBThumbnailRec back;
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a1, back));
    EXPECT_EQ("first", back.Image);
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailByAssetID(a2, back));
    EXPECT_EQ("two", back.Image);
    int has = 1;
    ASSERT_EQ(DB_OK, thumbs->HasThumbnail(777777, has));
    EXPECT_EQ(0, has);
    EXPECT_FALSE(fs::exists(catalogPath + "/TempThumb1.dbf"));
}

TEST_F(ThumbnailTest, MissingThumbnailTableIsRecreatedOtherTablesAreNot) {
    CDBThumbnailRec t1 = Thumb(a1, 240, 240);
    ASSERT_EQ(DB_OK, thumbs->AddThumbnail(t1));
    conn.Disconnect();
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(catalogPath + "/Thumb2" + ext);
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    CDBThumbTable* t2 = conn.Core()->TableManager()->ThumbTable(2);
    ASSERT_NE(nullptr, t2);
    EXPECT_EQ(DB_OK, t2->CheckEmpty());
    int has = 0;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->ThumbTable(1)->HasThumbnail(a1, has));
    EXPECT_EQ(1, has);
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(std::string::npos, text.find("Thumbnail Table Thumb2.dbf is missing; it has been recreated")) << text;
    conn.Disconnect();

    // Any other table missing fails the open and nothing is made in its place.
    for (const char* table : {"LookupList", "FTSWordTable"}) {
        const std::string dbf = catalogPath + "/" + table + ".dbf";
        const std::string keep = dbf + ".keep";
        fs::rename(dbf, keep);
        EXPECT_EQ(DB_TABLE_MISSING, conn.Connect(catalogPath, DB_MODE_SHARED)) << table;
        EXPECT_FALSE(fs::exists(dbf)) << table;
        conn.Disconnect();
        fs::rename(keep, dbf);
    }
    EXPECT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
}

// A thumbnail table beyond repair is made anew, empty, with a warning; the
// catalog opens.
TEST_F(ThumbnailTest, CorruptedThumbnailTableIsRecreatedWithAWarning) {
    CDBThumbnailRec t1 = Thumb(a1, 240, 240);
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->ThumbTable(3)->AddThumbnail(t1));
    conn.Disconnect();
    std::ofstream(catalogPath + "/Thumb3.dbf", std::ios::binary | std::ios::trunc) << std::string(3000, '\x07');
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    CDBThumbTable* t3 = conn.Core()->TableManager()->ThumbTable(3);
    ASSERT_NE(nullptr, t3);
    EXPECT_EQ(DB_OK, t3->CheckEmpty());
    CDBThumbnailRec again = Thumb(a1, 240, 240);
    EXPECT_EQ(DB_OK, t3->AddThumbnail(again));
    std::ifstream log(dir.file("DBErrors.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(std::string::npos,
              text.find("Thumbnail Table Thumb3.dbf is corrupted; it has been recreated as an empty table. All thumbnails in "
                        "this table have been lost."))
        << text;
}

TEST_F(ThumbnailTest, InterfaceCountsSizesAndFolderWalks) {
    CDBThumbnailInterface* ti = conn.GetThumbnailInterface();
    std::int64_t sub = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "Sub", 1, &sub));
    const std::int64_t a3 = AddAsset(sub, "c.jpg");

    EXPECT_EQ(DB_BAD_ARGUMENT, ti->AddThumbnail(nullptr));
    CDBThumbnailRec unknown = Thumb(a1, 1, 1);
    unknown.THM_DEF_ID = 99;
    EXPECT_EQ(DB_BAD_ARGUMENT, ti->AddThumbnail(&unknown));
    EXPECT_EQ(DB_NOT_IMPLEMENTED, ti->DeleteThumbDefn(1));

    // a1: 100 bytes in table 1 and 10 in table 3; a3 (in the sub-folder): 50 in table 2.
    CDBThumbnailRec r1 = Thumb(a1, 240, 240, std::string(100, 'x'));
    r1.THM_DEF_ID = 1;
    ASSERT_EQ(DB_OK, ti->AddThumbnail(&r1));
    CDBThumbnailRec r3 = Thumb(a1, 48, 48, std::string(10, 'y'));
    r3.THM_DEF_ID = 3;
    ASSERT_EQ(DB_OK, ti->SetThumbnailInfo(&r3));
    r3.Image = std::string(20, 'z');  // the second set rewrites instead of adding
    ASSERT_EQ(DB_OK, ti->SetThumbnailInfo(&r3));
    CDBThumbnailRec r2 = Thumb(a3, 120, 120, std::string(50, 'w'));
    r2.THM_DEF_ID = 2;
    ASSERT_EQ(DB_OK, ti->AddThumbnail(&r2));
    ASSERT_EQ(DB_OK, ti->DeleteThumbnail(2, r2.THUMB_ID));
    ASSERT_EQ(DB_OK, ti->AddThumbnail(&r2));

    long count = 0;
    ASSERT_EQ(DB_OK, ti->GetThumbnailCount(&count, 0));
    EXPECT_EQ(3, count);
    ASSERT_EQ(DB_OK, ti->GetThumbnailCount(&count, 1));
    EXPECT_EQ(4, count);  // the deleted row counts physically

    const std::int64_t ids[] = {a1, a3, a1, a2};
    double total = -1;
    ASSERT_EQ(DB_OK, ti->GetTotalThumbnailSize(ids, 4, &total));
    EXPECT_EQ(170.0, total);
    ASSERT_EQ(DB_OK, ti->GetTotalThumbnailSize(ids, 0, &total));
    EXPECT_EQ(0.0, total);
    std::vector<CDBThumbnailSize> sizes{{a1, 1000.0}, {a2, 0.0}};
    ASSERT_EQ(DB_OK, ti->GetThumbnailSizes(sizes));
    EXPECT_EQ(1120.0, sizes[0].Total);
    EXPECT_EQ(0.0, sizes[1].Total);

    CDBThumbnailRec byName;
    ASSERT_EQ(DB_OK, ti->GetThumbnailInfo(2, sub, "C.JPG", &byName));
    EXPECT_EQ(a3, byName.ASSET_ID);

    int exists = 0;
    ASSERT_EQ(DB_OK, ti->DoAnyThumbnailsExistInFolder(sub, &exists, 0));
    EXPECT_EQ(1, exists);
    ASSERT_EQ(DB_OK, ti->DeleteThumbnailsInFolder(top, 0));
    ASSERT_EQ(DB_OK, ti->DoAnyThumbnailsExistInFolder(top, &exists, 0));
    EXPECT_EQ(0, exists);
    ASSERT_EQ(DB_OK, ti->DoAnyThumbnailsExistInFolder(top, &exists, 1));
    EXPECT_EQ(1, exists);  // the sub-folder's asset still has one
    ASSERT_EQ(DB_OK, ti->DeleteThumbnailsInFolder(top, 1));
    ASSERT_EQ(DB_OK, ti->GetThumbnailCount(&count, 0));
    EXPECT_EQ(0, count);
    EXPECT_EQ(DB_OK, ti->DeleteThumbnailsInFolder(top, 1));  // nothing left is no failure

    CDBThumbDefnList defs;
    ASSERT_EQ(DB_OK, ti->GetThumbDefnList(&defs));
    EXPECT_EQ(3u, defs.Count());
}

}  // namespace
}  // namespace cat::test
