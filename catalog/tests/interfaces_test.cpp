// The folder, asset and query interfaces over a real catalog.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class InterfacesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        folders = conn.GetFolderInterface();
        assets = conn.GetAssetInterface();
        query = conn.GetQueryInterface();
    }
    std::int64_t Folder(const std::string& path) {
        std::int64_t id = 0;
        EXPECT_EQ(DB_OK, folders->GetFolderIDByPath(rootId, path, 1, &id)) << path;
        return id;
    }
    std::int64_t top = 0;
    CDBFolderInterface* folders = nullptr;
    CDBAssetInterface* assets = nullptr;
    CDBQueryInterface* query = nullptr;
};

TEST_F(InterfacesTest, FolderTreeByPathAndName) {
    ASSERT_GT(top, 0);
    std::int64_t found = 0;
    ASSERT_EQ(DB_OK, folders->GetTopFolderID(rootId, &found));
    EXPECT_EQ(top, found);

    const std::int64_t deep = Folder("Pictures/2026/Summer");
    EXPECT_EQ(deep, Folder("pictures\\2026/SUMMER"));  // existing folders are found whatever the case and separator
    std::string path;
    ASSERT_EQ(DB_OK, folders->GetFolderPath(deep, &path));
    EXPECT_EQ("Pictures/2026/Summer/", path);
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderIDByPath(rootId, "Pictures/1999", 0, &found));

    CDBFolderRec rec;
    rec.FOLDER_ID = deep;
    ASSERT_EQ(DB_OK, folders->GetFolder(&rec));
    EXPECT_EQ("Summer", rec.NAME);
    EXPECT_EQ(rootId, rec.FOLD_RT_ID);
    EXPECT_EQ(-1, rec.IS_EXCLUDE);

    CDBFolderRec dup;
    dup.NAME = "SUMMER";
    dup.FOLD_RT_ID = rootId;
    EXPECT_EQ(DB_ALREADY_EXISTS, folders->AddFolder(rec.PRNT_ID, &dup));
    dup.NAME = "Winter";
    EXPECT_EQ(DB_NO_REFERENCED_ID, folders->AddFolder(987654, &dup));
    dup.FOLD_RT_ID = 0;
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->AddFolder(rec.PRNT_ID, &dup));

    CDBFolderList children;
    ASSERT_EQ(DB_OK, folders->GetChildFolders(top, &children));
    ASSERT_EQ(1u, children.Count());
    EXPECT_EQ("Pictures", children.At(0)->NAME);

    CDBIDVector ids;
    ASSERT_EQ(DB_OK, folders->FindFolderIDsByName("sum", &ids));
    EXPECT_EQ(CDBIDVector{deep}, ids);

    CDBFolderRootRec root;
    ASSERT_EQ(DB_OK, folders->GetFolderRootByDBRootPath("local\\disc-C:", &root));
    EXPECT_EQ(rootId, root.FOLD_RT_ID);
    CDBFolderRootRec remote;
    remote.NAME = "\\\\server\\share";
    remote.ROOT_TYPE = "Remote";
    EXPECT_EQ("Remote\\server\\share", remote.GetDBRootPath());
}

TEST_F(InterfacesTest, FolderAndRootEditsCheckTheTimeStamp) {
    const std::int64_t id = Folder("Old");
    Folder("Taken");
    CDBFolderRec a, b;
    a.FOLDER_ID = b.FOLDER_ID = id;
    ASSERT_EQ(DB_OK, folders->GetFolder(&a));
    ASSERT_EQ(DB_OK, folders->GetFolder(&b));
    a.NAME = "New";
    a.IS_EXCLUDE = 1;
    ASSERT_EQ(DB_OK, folders->EditFolder(&a));
    EXPECT_EQ(1, a.IS_EXCLUDE);
    b.NAME = "Other";
    EXPECT_EQ(DB_STALE_RECORD, folders->EditFolder(&b));
    std::int64_t found = 0;
    ASSERT_EQ(DB_OK, folders->GetFolderIDByPath(rootId, "new", 0, &found));
    EXPECT_EQ(id, found);
    a.NAME = "TAKEN";
    EXPECT_EQ(DB_ALREADY_EXISTS, folders->EditFolder(&a));

    CDBFolderRootRec r1, r2;
    r1.FOLD_RT_ID = r2.FOLD_RT_ID = rootId;
    ASSERT_EQ(DB_OK, folders->GetFolderRoot(&r1));
    ASSERT_EQ(DB_OK, folders->GetFolderRoot(&r2));
    r1.VOL_NAME = "Data";
    ASSERT_EQ(DB_OK, folders->EditFolderRoot(&r1));
    EXPECT_EQ(DB_STALE_RECORD, folders->EditFolderRoot(&r2));
    CDBFolderRootList roots;
    ASSERT_EQ(DB_OK, folders->GetFolderRootRecs(&roots));
    ASSERT_EQ(1u, roots.Count());
    EXPECT_EQ("Data", roots.At(0)->VOL_NAME);
}

TEST_F(InterfacesTest, DeletingAFolderNeedsItEmpty) {
    const std::int64_t parent = Folder("A");
    const std::int64_t child = Folder("A/B");
    EXPECT_EQ(DB_IN_USE, folders->DeleteFolder(parent));
    const std::int64_t asset = AddAsset(child, "x.jpg");
    EXPECT_EQ(DB_IN_USE, folders->DeleteFolder(child));
    ASSERT_EQ(DB_OK, assets->DeleteAsset(asset, 1));
    EXPECT_EQ(DB_OK, folders->DeleteFolder(child));
    std::int64_t id = 0;
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderIDByPath(rootId, "A/B", 0, &id));
    EXPECT_EQ(DB_OK, folders->DeleteFolder(parent));
}

TEST_F(InterfacesTest, AssetsAddedAreReadBackByIdPathAndPrefix) {
    const std::int64_t f = Folder("Pictures/2026");
    CDBAssetRec a;
    a.FOLDER_ID = f;
    a.FILE_TP_ID = 2;
    a.NAME = "Beach.JPG";
    a.CAPTION = "Sunset";
    a.AUTHOR = "Ana";
    a.RATING = 5;
    a.SIZE = 1LL << 40;
    a.WIDTH = 4000;
    a.HEIGHT = 3000;
    a.FTMODIFIED = JoinTimestamp({2026, 7, 1, 18, 30, 5, 250});
    a.FieldMask = 0;  // the add writes every column of its mask anyway
    ASSERT_EQ(DB_OK, assets->AddAsset(&a));
    EXPECT_GT(a.ASSET_ID, 0);
    EXPECT_EQ(0u, a.FieldMask);
    EXPECT_NE(0u, a.TS);

    CDBAssetRec r;
    std::uint64_t mask = AssetMask::DEFAULT_READ | AssetMask::FOLDER_PATH | AssetMask::REMOVABLE;
    r.IsRemovable = -1;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(a.ASSET_ID, mask, &r));
    EXPECT_EQ("Beach.JPG", r.NAME);
    EXPECT_EQ("Sunset", r.CAPTION);
    EXPECT_EQ("Ana", r.AUTHOR);
    EXPECT_EQ(5, r.RATING);
    EXPECT_EQ(1LL << 40, r.SIZE);
    EXPECT_EQ(3000, r.HEIGHT);
    EXPECT_EQ(a.FTMODIFIED, r.FTMODIFIED);
    EXPECT_NE(0u, r.RECCREDATE);
    EXPECT_EQ(a.TS, r.TS);
    EXPECT_EQ("Pictures/2026/", r.FolderPath);
    EXPECT_EQ(rootId, r.RootID);
    EXPECT_EQ(0, r.IsRemovable);

    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, query->GetAssetIDByPath(rootId, "Pictures/2026/beach.jpg", &id));
    EXPECT_EQ(a.ASSET_ID, id);
    ASSERT_EQ(DB_OK, query->GetAssetID(f, "BEACH.jpg", &id));
    EXPECT_EQ(DB_NOT_FOUND, query->GetAssetIDByPath(rootId, "Pictures/2025/Beach.JPG", &id));
    EXPECT_EQ(DB_NOT_FOUND, query->GetAssetID(top, "Beach.JPG", &id));
    EXPECT_EQ(1, assets->AssetNameExists(f, "beach.jpg"));
    EXPECT_EQ(0, assets->AssetNameExists(top, "beach.jpg"));

    // The same name in another folder is another asset.
    const std::int64_t other = AddAsset(top, "beach.jpg");
    const std::int64_t b2 = AddAsset(f, "Beacon.png");
    AddAsset(f, "Lake.png");
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, query->FindAssetsByNamePrefix("bea", &ids));
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(b2, ids[2]);  // "BEACON" sorts after "BEACH"
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), other) != ids.end());
    ASSERT_EQ(DB_OK, query->FindAssetsByNamePrefix("zzz", &ids));
    EXPECT_TRUE(ids.empty());

    CDBAssetList list;
    ASSERT_EQ(DB_OK, query->GetAssetListByFolder(f, 0, &list));
    EXPECT_EQ(3u, list.Count());
    EXPECT_NE(nullptr, list.Find(a.ASSET_ID));
    EXPECT_EQ(nullptr, list.Find(other));

    // Reading many ids at once; an unknown id ends the read.
    CDBAssetList many;
    const std::int64_t idsIn[] = {a.ASSET_ID, other};
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(idsIn, 2, AssetMask::DEFAULT_READ, &many));
    EXPECT_EQ(2u, many.Count());
    const std::int64_t bad[] = {999999};
    EXPECT_EQ(DB_NOT_FOUND, assets->GetAssetInfo(bad, 1, AssetMask::DEFAULT_READ, &many));
}

TEST_F(InterfacesTest, AddRefusals) {
    const std::int64_t f = Folder("P");
    AddAsset(f, "one.jpg");
    struct Case { std::int64_t folder, type; const char* name; int expect; };
    const Case cases[] = {
        {f, 2, "ONE.JPG", DB_ALREADY_EXISTS},  // names are unique per folder regardless of case
        {f, 2, "", DB_BAD_ARGUMENT},
        {4242, 2, "two.jpg", DB_NO_REFERENCED_ID},
        {f, 77, "two.jpg", DB_NO_REFERENCED_ID},
    };
    for (const Case& c : cases) {
        CDBAssetRec a;
        a.FOLDER_ID = c.folder;
        a.FILE_TP_ID = c.type;
        a.NAME = c.name;
        EXPECT_EQ(c.expect, assets->AddAsset(&a)) << c.name << " " << c.folder << " " << c.type;
        EXPECT_EQ(0, a.ASSET_ID);
    }
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->AddAsset(nullptr));
    // A date the table cannot hold is refused and leaves no row behind.
    CDBAssetRec late;
    late.FOLDER_ID = f;
    late.FILE_TP_ID = 2;
    late.NAME = "late.jpg";
    late.QELDATE = JoinTimestamp({3001, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(DB_BAD_DATETIME, assets->AddAsset(&late));
    std::int64_t id = 0;
    EXPECT_EQ(DB_NOT_FOUND, query->GetAssetID(f, "late.jpg", &id));
}

TEST_F(InterfacesTest, EditsAreRefusedWithAStaleTimeStamp) {
    const std::int64_t f = Folder("P");
    const std::int64_t id = AddAsset(f, "a.jpg", 1);
    CDBAssetRec first, second;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &first));
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &second));

    first.RATING = 3;
    first.FieldMask = 1ull << 25;
    ASSERT_EQ(DB_OK, assets->EditAsset(&first));
    EXPECT_NE(second.TS, first.TS);

    second.RATING = 2;
    second.FieldMask = 1ull << 25;
    EXPECT_EQ(DB_STALE_RECORD, assets->EditAsset(&second));
    CDBAssetRec now;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &now));
    EXPECT_EQ(3, now.RATING);

    // Re-read, then the edit goes through; the record carries the new stamp.
    now.CAPTION = "fresh";
    now.FieldMask = 1ull << 22;
    ASSERT_EQ(DB_OK, assets->EditAsset(&now));
    CDBAssetRec check;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &check));
    EXPECT_EQ("fresh", check.CAPTION);
    EXPECT_EQ(now.TS, check.TS);

    // Two edits within one millisecond still give different stamps.
    for (int i = 0; i < 20; ++i) {
        CDBAssetRec x, y;
        ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &x));
        y = x;
        x.RATING = i % 6;
        x.FieldMask = 1ull << 25;
        ASSERT_EQ(DB_OK, assets->EditAsset(&x));
        y.FieldMask = 1ull << 25;
        ASSERT_EQ(DB_STALE_RECORD, assets->EditAsset(&y)) << i;
    }
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &check));

    // A rename onto a sibling's name, an unknown file type, a gone asset.
    AddAsset(f, "b.jpg");
    check.NAME = "B.JPG";
    check.FieldMask = AssetMask::NAME;
    EXPECT_EQ(DB_ALREADY_EXISTS, assets->EditAsset(&check));
    check.NAME = "a.jpg";
    check.FILE_TP_ID = 99;
    EXPECT_EQ(DB_NO_SUCH_FOLDER_OR_TYPE, assets->EditAsset(&check));
    check.FILE_TP_ID = 2;
    check.ASSET_ID = 5555;
    EXPECT_EQ(DB_NOT_FOUND, assets->EditAsset(&check));
}

TEST_F(InterfacesTest, StaleEditAcrossTwoConnections) {
    const std::int64_t id = AddAsset(Folder("P"), "a.jpg");
    CDBConnection other;
    ASSERT_EQ(DB_OK, other.Connect(catalogPath, DB_MODE_SHARED));
    CDBAssetRec mine, theirs;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &mine));
    ASSERT_EQ(DB_OK, other.GetAssetInterface()->GetAssetInfo(id, mask, &theirs));
    theirs.NOTES = "theirs";
    theirs.FieldMask = 1ull << 24;
    ASSERT_EQ(DB_OK, other.GetAssetInterface()->EditAsset(&theirs));
    mine.NOTES = "mine";
    mine.FieldMask = 1ull << 24;
    EXPECT_EQ(DB_STALE_RECORD, assets->EditAsset(&mine));
    CDBAssetRec seen;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &seen));
    EXPECT_EQ("theirs", seen.NOTES);
}

TEST_F(InterfacesTest, MoveDeleteAndRecall) {
    const std::int64_t f = Folder("P");
    const std::int64_t g = Folder("Q");
    const std::int64_t id = AddAsset(f, "a.jpg");
    EXPECT_EQ(DB_NO_SUCH_FOLDER_OR_TYPE, assets->SetAssetFolder(id, 8888));
    ASSERT_EQ(DB_OK, assets->SetAssetFolder(id, g));
    std::int64_t found = 0;
    ASSERT_EQ(DB_OK, query->GetAssetIDByPath(rootId, "Q/a.jpg", &found));
    EXPECT_EQ(DB_NOT_FOUND, query->GetAssetIDByPath(rootId, "P/a.jpg", &found));

    ASSERT_EQ(DB_OK, assets->DeleteAsset(id, 1));
    EXPECT_EQ(DB_NOT_FOUND, assets->DeleteAsset(id, 1));
    CDBAssetRec r;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    EXPECT_EQ(DB_NOT_FOUND, assets->GetAssetInfo(id, mask, &r));
    EXPECT_EQ(DB_NOT_FOUND, query->GetAssetIDByPath(rootId, "Q/a.jpg", &found));
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, query->FindAssetsByNamePrefix("a.jpg", &ids));
    EXPECT_TRUE(ids.empty());
    CDBAssetList list;
    ASSERT_EQ(DB_OK, query->GetAssetListByFolder(g, 1, &list));
    EXPECT_TRUE(list.Empty());

    // The name is free again while the asset is deleted.
    const std::int64_t again = AddAsset(g, "A.JPG");
    EXPECT_EQ(DB_ALREADY_EXISTS, assets->RecallAsset(id));
    ASSERT_EQ(DB_OK, assets->DeleteAsset(again, 1));
    ASSERT_EQ(DB_OK, assets->RecallAsset(id));
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &r));
    EXPECT_EQ("a.jpg", r.NAME);
    ASSERT_EQ(DB_OK, query->GetAssetIDByPath(rootId, "Q/a.jpg", &found));
    EXPECT_EQ(id, found);
    EXPECT_EQ(DB_NOT_FOUND, assets->RecallAsset(424242));
}

TEST_F(InterfacesTest, BatchUpdateCountsAndAddsMissingRecords) {
    const std::int64_t f = Folder("P");
    const std::int64_t id = AddAsset(f, "known.jpg");
    CDBAssetRec recs[3];
    recs[0].FOLDER_ID = f;
    recs[0].NAME = "known.jpg";  // found by folder and name
    recs[0].FILE_TP_ID = 2;
    recs[0].RATING = 4;
    recs[0].FieldMask = 1ull << 25;
    recs[1].FOLDER_ID = f;
    recs[1].NAME = "new.jpg";
    recs[1].FILE_TP_ID = 2;
    recs[2].FOLDER_ID = f;
    recs[2].NAME = "";
    int notFound = -1;
    EXPECT_EQ(DB_OK, assets->UpdateAssets(recs, 2, &notFound, 0, 0, 0));
    EXPECT_EQ(1, notFound);
    EXPECT_EQ(0, recs[0].Status);
    EXPECT_EQ(ASSET_STATUS_NOT_IN_CATALOG, recs[1].Status);
    CDBAssetRec r;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(id, mask, &r));
    EXPECT_EQ(4, r.RATING);

    recs[1].ASSET_ID = 0;
    EXPECT_EQ(DB_NOT_FOUND, assets->UpdateAssets(recs + 1, 2, &notFound, 0, 1, 0));
    EXPECT_EQ(ASSET_STATUS_ADDED, recs[1].Status);
    EXPECT_EQ(ASSET_STATUS_NOT_ADDED, recs[2].Status);
    EXPECT_GT(recs[1].ASSET_ID, 0);
}

TEST_F(InterfacesTest, ReadOnlyConnectionRefusesWrites) {
    const std::int64_t f = Folder("P");
    const std::int64_t id = AddAsset(f, "a.jpg");
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    CDBAssetRec r;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(id, mask, &r));
    const CDBAssetRec before = r;
    r.RATING = 5;
    r.FieldMask = 1ull << 25;
    EXPECT_EQ(DB_READ_ONLY, conn.GetAssetInterface()->EditAsset(&r));
    EXPECT_EQ(before.TS, r.TS);
    EXPECT_EQ(DB_READ_ONLY, conn.GetAssetInterface()->AddAsset(&r));
    EXPECT_EQ(DB_READ_ONLY, conn.GetAssetInterface()->DeleteAsset(id, 1));
    EXPECT_EQ(DB_READ_ONLY, conn.GetFolderInterface()->DeleteFolder(f));
    std::int64_t found = 0;
    EXPECT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetIDByPath(rootId, "P/a.jpg", &found));
}

TEST_F(InterfacesTest, CloseAndReopenKeepsEverything) {
    const std::int64_t f = Folder("Trip/Day 1");
    for (int i = 0; i < 50; ++i) AddAsset(f, "img" + std::to_string(i) + ".jpg", i % 6);
    conn.Disconnect();
    ASSERT_FALSE(conn.IsConnected());
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetIDByPath(rootId, "Trip/Day 1/img37.jpg", &id));
    CDBAssetRec r;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(id, mask, &r));
    EXPECT_EQ(1, r.RATING);
    CDBAssetList list;
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetListByFolder(f, 0, &list));
    EXPECT_EQ(50u, list.Count());
    // New ids continue after the old ones.
    const std::int64_t next = AddAsset(f, "late.jpg");
    EXPECT_GT(next, id);
}

}  // namespace
}  // namespace cat::test
