// Folder paths: building a folder's path, resolving paths below a root and
// full paths (drive and catalog forms) with creation and exclusion, the
// folder-entry asset rows of created levels, and the two per-query caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_path_cache.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class FolderPathTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot("C:");
        folders = conn.GetFolderInterface();
        table = conn.Core()->TableManager()->FolderTable();
    }
    std::int64_t Resolve(const std::string& path, int create, int* created = nullptr, int exclude = 0) {
        int made = -1;
        std::int64_t id = -1;
        EXPECT_EQ(DB_OK, folders->GetFolderID(rootId, path, create, exclude, &made, &id)) << path;
        if (created) *created = made;
        return id;
    }
    std::string PathOf(std::int64_t id) {
        std::string path;
        EXPECT_EQ(DB_OK, folders->GetFolderPath(id, &path));
        return path;
    }
    signed char Excluded(std::int64_t id) {
        CDBFolderRec rec;
        rec.FOLDER_ID = id;
        EXPECT_EQ(DB_OK, folders->GetFolder(&rec));
        return rec.IS_EXCLUDE;
    }

    std::int64_t top = 0;
    CDBFolderInterface* folders = nullptr;
    CDBFolderTable* table = nullptr;
};

TEST_F(FolderPathTest, PathsBelowARootResolveInEveryFormAndCreateOnlyWhenAsked) {
    int created = -1;
    const std::int64_t y2020 = Resolve("C:\\Photos\\2020", 1, &created);
    EXPECT_EQ(1, created);
    EXPECT_EQ("Photos/2020/", PathOf(y2020));
    EXPECT_EQ("", PathOf(top));

    struct Case {
        const char* path;
        std::int64_t expected;  // 0: the top folder
    };
    const Case cases[] = {
        {"", 0},
        {"\\", 0},
        {"/", 0},
        {"C:", 0},
        {"Photos/2020", y2020},
        {"photos\\2020\\", y2020},            // names compare without regard to case
        {"C:\\Photos\\2020", y2020},          // the drive part is no level
        {"<Local\\disc-C:>\\Photos\\2020", y2020},  // nor the catalog root path
        {"\\\\server\\Photos\\2020", y2020},  // nor the server of a network path
        {"//server/Photos//2020", y2020},     // empty levels do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected ? c.expected : top, Resolve(c.path, 0, &created));
        EXPECT_EQ(0, created);
    }
    // A second creating call finds what the first made.
    EXPECT_EQ(y2020, Resolve("C:\\Photos\\2020", 1, &created));
    EXPECT_EQ(0, created);

    // A missing level without creation: 1017, id and created 0.
    std::int64_t id = -1;
    created = -1;
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderID(rootId, "Photos/2021", 0, 0, &created, &id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(0, created);
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderID(rootId + 50, "Photos", 1, 0, &created, &id));  // no such root

    // Appending form: the path is added to the caller's text; a failure empties it.
    std::string text = "prefix:";
    ASSERT_EQ(DB_OK, folders->GetFolderPath(y2020, &text));
    EXPECT_EQ("prefix:Photos/2020/", text);
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderPath(y2020 + 1000, &text));
    EXPECT_EQ("", text);
}

TEST_F(FolderPathTest, LevelsCreatedBelowAnExcludedFolderAreExcluded) {
    int created = 0;
    const std::int64_t priv = Resolve("Private", 1, &created, 1);
    EXPECT_EQ(1, Excluded(priv));
    const std::int64_t deep = Resolve("Private/a/b", 1, &created);
    EXPECT_EQ(1, created);
    EXPECT_EQ(1, Excluded(deep));
    EXPECT_EQ(1, Excluded(Resolve("Private/a", 0)));
    EXPECT_EQ(-1, Excluded(Resolve("Public/x", 1)));
    EXPECT_TRUE(table->IsFolderExcluded(priv));
    EXPECT_FALSE(table->IsFolderExcluded(top));
    EXPECT_FALSE(table->IsFolderExcluded(deep + 1000));
}

TEST_F(FolderPathTest, ChildrenByNameAndTheTopFolderByItsName) {
    int created = -1;
    std::int64_t id = -1;
    ASSERT_EQ(DB_OK, folders->GetFolderID(rootId, 0, "\\", 0, 0, &created, &id));
    EXPECT_EQ(top, id);
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->GetFolderID(rootId, 0, "Photos", 1, 0, &created, &id));
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderID(rootId, top, "Photos", 0, 0, &created, &id));
    EXPECT_EQ(0, id);
    ASSERT_EQ(DB_OK, folders->GetFolderID(rootId, top, "Photos", 1, 1, &created, &id));
    EXPECT_EQ(1, created);
    EXPECT_EQ(1, Excluded(id));
    std::int64_t again = 0;
    ASSERT_EQ(DB_OK, folders->GetFolderID(rootId, top, "PHOTOS", 1, 0, &created, &again));
    EXPECT_EQ(0, created);
    EXPECT_EQ(id, again);

    CDBFolderRec rec;
    ASSERT_EQ(DB_OK, folders->GetFolderInfo(rootId, "Photos", 0, 0, &created, &rec));
    EXPECT_EQ(id, rec.FOLDER_ID);
    EXPECT_EQ("Photos", rec.NAME);
    EXPECT_EQ(top, rec.PRNT_ID);
}

TEST_F(FolderPathTest, FullPathsFindTheirRootByDriveOrCatalogRootPath) {
    int created = -1;
    std::int64_t made = 0;
    ASSERT_EQ(DB_OK, folders->GetFolderIDByFullPath("C:/New/Deep", 1, 0, &created, &made));
    EXPECT_EQ(1, created);
    EXPECT_EQ("New/Deep/", PathOf(made));
    // Each created level got its folder-entry asset row in its parent.
    CDBAssetTable* assets = conn.Core()->TableManager()->AssetTable();
    const std::int64_t newFolder = Resolve("New", 0);
    std::int64_t entry = 0;
    ASSERT_EQ(DB_OK, assets->FindAssetID(top, "New", entry));
    CDBAssetRec a;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(entry, AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID, a));
    EXPECT_EQ(1, a.FILE_TP_ID);
    EXPECT_EQ(DB_OK, assets->FindAssetID(newFolder, "Deep", entry));

    struct Case {
        const char* path;
        int answer;
    };
    const Case cases[] = {
        {"C:/New/Deep", DB_OK},
        {"c:\\New\\Deep\\", DB_OK},
        {"<Local\\disc-C:>/New/Deep", DB_OK},
        {"<LOCAL\\DISC-C:>\\New\\Deep", DB_OK},  // a medium is known by its catalog path, in any case
        {"", DB_BAD_ARGUMENT},
        {"Z:/New/Deep", DB_NOT_FOUND},
        {"<Removable\\none>/New", DB_NOT_FOUND},
        {"New/Deep", DB_NOT_FOUND},  // neither form: no root
        {"C:/New/Other", DB_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::int64_t id = -1;
        EXPECT_EQ(c.answer, folders->GetFolderIDByFullPath(c.path, 0, 0, &created, &id));
        EXPECT_EQ(c.answer == DB_OK ? made : 0, id);
    }
}

TEST_F(FolderPathTest, LinuxFullPathsFindTheRootMountedDeepestAboveThem) {
    struct Root {
        const char* name;
        const char* type;
    };
    std::map<std::string, std::int64_t> roots;
    for (const Root& r : {Root{"/", "Local"}, Root{"/media/card", "Removable"}, Root{"\\\\nas\\photos", "Remote"}}) {
        CDBFolderRootRec rec;
        rec.NAME = r.name;
        rec.ROOT_TYPE = r.type;
        rec.DISC_ID = std::string("id-") + r.type;
        std::int64_t rootTop = 0;
        ASSERT_EQ(DB_OK, folders->AddFolderRoot(&rec, &rootTop));
        roots[r.name] = rec.FOLD_RT_ID;
    }
    struct Case {
        const char* path;
        const char* root;
        const char* below;  // the folder's path below its root
    };
    const Case cases[] = {
        {"/media/card/DCIM/100", "/media/card", "DCIM/100/"},
        {"/media/cards/x", "/", "media/cards/x/"},  // a name is matched whole, not as a text prefix
        {"/home/me/Pictures/", "/", "home/me/Pictures/"},
        {"//nas/photos/2020", "\\\\nas\\photos", "2020/"},
        {"\\\\nas\\photos\\2021", "\\\\nas\\photos", "2021/"},
        {"/media/card", "/media/card", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int created = 0;
        std::int64_t id = 0;
        ASSERT_EQ(DB_OK, folders->GetFolderIDByFullPath(c.path, 1, 0, &created, &id));
        CDBFolderRec rec;
        rec.FOLDER_ID = id;
        ASSERT_EQ(DB_OK, folders->GetFolder(&rec));
        EXPECT_EQ(roots[c.root], rec.FOLD_RT_ID);
        EXPECT_EQ(c.below, PathOf(id));
    }
}

TEST_F(FolderPathTest, TwoConnectionsCreatingOnePathMakeEachLevelOnce) {
    CDBConnection second;
    ASSERT_EQ(DB_OK, second.Connect(catalogPath, DB_MODE_SHARED));
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    std::int64_t ids[2] = {0, 0};
    int answers[2] = {0, 0};
    auto run = [&](int i, CDBConnection& c) {
        {
            std::unique_lock<std::mutex> lock(m);
            ++ready;
            cv.notify_all();
            cv.wait(lock, [&] { return ready == 2; });
        }
        int created = 0;
        answers[i] = c.GetFolderInterface()->GetFolderID(rootId, "Shared/One/Two", 1, 0, &created, &ids[i]);
    };
    std::thread a(run, 0, std::ref(conn)), b(run, 1, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(DB_OK, answers[0]);
    EXPECT_EQ(DB_OK, answers[1]);
    EXPECT_EQ(ids[0], ids[1]);
    CDBIDVector named;
    ASSERT_EQ(DB_OK, folders->FindFolderIDsByName("Two", &named));
    EXPECT_EQ(1u, named.size());
    second.Disconnect();
}

TEST_F(FolderPathTest, CachesFillRecordsAndKeepWhatTheyFirstRead) {
    const std::int64_t photos = Resolve("Photos/2020", 1);
    CDBTableManager* tm = conn.Core()->TableManager();
    CDBFolderPath paths(tm);
    CDBAssetRec rec;
    rec.FOLDER_ID = photos;
    ASSERT_EQ(DB_OK, paths.FillAssetFolderPath(rec));
    EXPECT_EQ("Photos/2020/", rec.FolderPath);
    EXPECT_EQ(rootId, rec.RootID);

    // Renamed meanwhile: the cache answers what it read first.
    CDBFolderRec folder;
    folder.FOLDER_ID = photos;
    ASSERT_EQ(DB_OK, folders->GetFolder(&folder));
    folder.NAME = "2021";
    ASSERT_EQ(DB_OK, folders->EditFolder(&folder));
    CDBAssetRec again;
    again.FOLDER_ID = photos;
    ASSERT_EQ(DB_OK, paths.FillAssetFolderPath(again));
    EXPECT_EQ("Photos/2020/", again.FolderPath);
    EXPECT_EQ(rootId, again.RootID);
    CDBAssetRec missing;
    missing.FOLDER_ID = photos + 1000;
    EXPECT_EQ(DB_NOT_FOUND, paths.FillAssetFolderPath(missing));
    EXPECT_EQ(1u, paths.Size());

    // Removable roots by their type, in any case.
    struct Case {
        const char* type;
        int removable;
    };
    const Case cases[] = {{"cd/dvd", 1}, {"Removable", 1}, {"PHOTODISC", 1}, {"WPDStorageDrive", 1}, {"Local", 0}, {"Remote", 0}};
    CDBIsFolderRemovable removable(tm);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CDBFolderRootRec r;
        r.NAME = "R" + std::to_string(n);
        r.ROOT_TYPE = c.type;
        r.DISC_ID = "disc" + std::to_string(n++);
        std::int64_t rootTop = 0;
        ASSERT_EQ(DB_OK, folders->AddFolderRoot(&r, &rootTop));
        CDBAssetRec asset;
        asset.FOLDER_ID = rootTop;
        asset.IsRemovable = -1;
        ASSERT_EQ(DB_OK, removable.FillAssetRemovableFlag(asset));
        EXPECT_EQ(c.removable, asset.IsRemovable);
        EXPECT_NE(0u, asset.FieldMask & AssetMask::REMOVABLE);
    }
    int flag = -1;
    EXPECT_EQ(DB_NOT_FOUND, removable.IsFolderRemovable(photos + 1000, flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(std::size(cases), removable.Size());  // the failure was not remembered
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class FolderTreeTest : public FolderPathTest {
protected:
    std::int64_t Count(std::int64_t folder) {
        long n = -1;
        EXPECT_EQ(DB_OK, conn.Core()->TableManager()->AssetTable()->CountFolderAssets(folder, n));
        return n;
    }
    CDBFolderRec Get(std::int64_t id) {
        CDBFolderRec rec;
        rec.FOLDER_ID = id;
        EXPECT_EQ(DB_OK, folders->GetFolder(&rec));
        return rec;
    }
    bool Exists(std::int64_t id) {
        CDBFolderRec rec;
        rec.FOLDER_ID = id;
        return folders->GetFolder(&rec) == DB_OK;
    }
};

TEST_F(FolderTreeTest, DeletingAFolderTakesItsTreeAndAssetsOnlyWhenForced) {
    const std::int64_t a = Resolve("A", 1), b = Resolve("A/B", 1), c = Resolve("A/B/C", 1), d = Resolve("A/D", 1);
    CDBIDVector tree;
    ASSERT_EQ(DB_OK, table->GetSubtreeIDs(a, tree));
    EXPECT_EQ((CDBIDVector{a, b, c, d}), tree);  // each folder before its children
    CDBFolderTree records;
    ASSERT_EQ(DB_OK, folders->GetFolderTree(rootId, 0, &records));  // from the top folder
    EXPECT_EQ((CDBIDVector{top, a, b, c, d}), records.Ids());
    EXPECT_EQ("C", records.Find(c)->NAME);
    AddAsset(a, "in-a.jpg");
    AddAsset(c, "in-c.jpg");
    AddAsset(top, "in-top.jpg");

    struct Case {
        std::int64_t folder;
        int force;
        int answer;
    };
    const Case refused[] = {{a, 0, DB_IN_USE}, {b, 0, DB_IN_USE}, {c, 0, DB_IN_USE}, {top, 0, DB_IN_USE}, {a + 1000, 1, DB_NOT_FOUND}};
    for (const Case& r : refused) {
        SCOPED_TRACE(r.folder);
        EXPECT_EQ(r.answer, folders->DeleteFolder(r.folder, r.force));
    }
    for (std::int64_t id : {a, b, c, d}) EXPECT_TRUE(Exists(id));
    EXPECT_EQ(1, Count(c));

    ASSERT_EQ(DB_OK, folders->DeleteFolder(b, 1));
    EXPECT_FALSE(Exists(b));
    EXPECT_FALSE(Exists(c));
    EXPECT_EQ(0, Count(c));
    EXPECT_TRUE(Exists(d));
    EXPECT_EQ(1, Count(a));

    // A top folder is emptied but stays, so its root keeps a tree.
    ASSERT_EQ(DB_OK, folders->DeleteFolder(top, 1));
    EXPECT_TRUE(Exists(top));
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(d));
    EXPECT_EQ(0, Count(top));
    EXPECT_EQ(0, Count(a));
    EXPECT_EQ(top, Resolve("", 0));
}

TEST_F(FolderTreeTest, OnlyRemovingFolderContentsPostsANotice) {
    DrainUpdateNotifications();
    const std::int64_t a = Resolve("A", 1), b = Resolve("A/B", 1);
    EXPECT_TRUE(DrainUpdateNotifications().empty());  // folder rows post nothing of their own
    ASSERT_EQ(DB_OK, folders->DeleteFolder(b, 1));
    const auto posted = DrainUpdateNotifications();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(DB_CHANGE_FOLDER_CONTENTS, posted[0].flags);
    conn.Core()->SetSuppressNotifications(true);
    ASSERT_EQ(DB_OK, folders->DeleteFolder(a, 1));
    conn.Core()->SetSuppressNotifications(false);
    EXPECT_TRUE(DrainUpdateNotifications().empty());
}

TEST_F(FolderTreeTest, MovingATreeCarriesItsFoldersIntoTheNewRootAndRefusesLoops) {
    const std::int64_t a = Resolve("A", 1), b = Resolve("A/B", 1), c = Resolve("A/B/C", 1);
    const std::int64_t firstRoot = rootId;
    const std::int64_t otherTop = AddRoot("D:");
    const std::int64_t taken = Resolve("B", 1);  // a "B" already under D:'s top folder

    struct Case {
        std::int64_t folder, root, parent;
        int answer;
    };
    const Case refused[] = {
        {a, firstRoot, a, DB_BAD_ARGUMENT},        // under itself
        {a, firstRoot, c, DB_BAD_ARGUMENT},        // under its own descendant
        {b, rootId, otherTop, DB_ALREADY_EXISTS},  // the new parent has a "B"
        {b, rootId, c + 1000, DB_NOT_FOUND},       // no such parent
        {c + 1000, rootId, otherTop, DB_NOT_FOUND},
    };
    for (const Case& r : refused) {
        SCOPED_TRACE(testing::Message() << r.folder << " -> " << r.parent);
        EXPECT_EQ(r.answer, folders->MoveFolderTree(r.folder, r.root, r.parent, nullptr));
    }
    EXPECT_EQ(a, Get(b).PRNT_ID);
    EXPECT_EQ(firstRoot, Get(c).FOLD_RT_ID);

    CDBFolderRec moved;
    ASSERT_EQ(DB_OK, folders->MoveFolderTree(b, rootId, taken, &moved));
    EXPECT_EQ(taken, moved.PRNT_ID);
    EXPECT_EQ(rootId, moved.FOLD_RT_ID);
    EXPECT_EQ(rootId, Get(c).FOLD_RT_ID);  // the sub-folder followed
    EXPECT_EQ("B/B/C/", PathOf(c));
    EXPECT_EQ(c, Resolve("B/B/C", 0));
}

TEST_F(FolderTreeTest, RebindingReplacesTheFolderAtThePathWithTheCataloguedOne) {
    // Ours: Old (with an asset and a sub-folder) on C:; the files now live
    // at E:/New/Place, where the catalog already has a Place of its own.
    const std::int64_t old = Resolve("Old", 1), sub = Resolve("Old/Sub", 1);
    const std::int64_t kept = AddAsset(old, "kept.jpg");
    const std::int64_t cRoot = rootId;
    AddRoot("E:");
    const std::int64_t eRoot = rootId;
    const std::int64_t place = Resolve("New/Place", 1), newFolder = Resolve("New", 0);
    AddAsset(place, "stale.jpg");

    ASSERT_EQ(DB_OK, folders->RebindFolder(old, eRoot, "New/Place"));
    EXPECT_FALSE(Exists(place));  // the stale folder went with its asset
    const CDBFolderRec now = Get(old);
    EXPECT_EQ("Place", now.NAME);
    EXPECT_EQ(newFolder, now.PRNT_ID);
    EXPECT_EQ(eRoot, now.FOLD_RT_ID);
    EXPECT_EQ(eRoot, Get(sub).FOLD_RT_ID);
    EXPECT_EQ(old, Resolve("New/Place", 0));
    EXPECT_EQ(1, Count(old));
    CDBAssetRec a;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->AssetTable()->GetAssetInfo(kept, AssetMask::FOLDER_ID, a));
    EXPECT_EQ(old, a.FOLDER_ID);

    // A missing place is created first; the folder's own place or one below
    // it, and a root's top folder, are refused before anything changes.
    ASSERT_EQ(DB_OK, folders->RebindFolder(old, cRoot, "Back/Home"));
    EXPECT_EQ("Back/Home/", PathOf(old));
    rootId = cRoot;
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->RebindFolder(old, cRoot, "Back/Home"));
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->RebindFolder(old, cRoot, "Back/Home/Sub"));
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->RebindFolder(old, cRoot, ""));
    EXPECT_TRUE(Exists(sub));
    EXPECT_EQ(DB_NOT_FOUND, folders->RebindFolder(old + 1000, cRoot, "X"));
}

// Excluding a folder takes its tree out of the catalog's assets and marks
// every folder of it; including it again changes only the marks.
TEST_F(FolderPathTest, ExclusionMarksTheTreeRemovesItsAssetsAndIsListed) {
    // Made through full paths, so each level has its entry in its parent.
    for (const char* path : {"C:/Photos/2020/Summer", "C:/Docs"}) {
        int created = 0;
        std::int64_t id = 0;
        ASSERT_EQ(DB_OK, folders->GetFolderIDByFullPath(path, 1, 0, &created, &id)) << path;
    }
    const std::int64_t photos = Resolve("Photos", 0);
    const std::int64_t y2020 = Resolve("Photos/2020", 0);
    const std::int64_t summer = Resolve("Photos/2020/Summer", 0);
    const std::int64_t docs = Resolve("Docs", 0);
    CDBAssetTable* assets = conn.Core()->TableManager()->AssetTable();
    const std::int64_t inYear = AddAsset(y2020, "a.jpg");
    const std::int64_t inSummer = AddAsset(summer, "b.jpg");
    const std::int64_t inPhotos = AddAsset(photos, "c.jpg");
    auto exists = [&](std::int64_t folder, const char* name) {
        std::int64_t id = 0;
        return assets->FindAssetID(folder, name, id) == DB_OK;
    };

    ASSERT_EQ(DB_OK, folders->SetFolderExclusionState(y2020, 1));
    EXPECT_EQ(1, Excluded(y2020));
    EXPECT_EQ(1, Excluded(summer));
    EXPECT_NE(1, Excluded(photos));
    EXPECT_FALSE(exists(y2020, "a.jpg")) << inYear;
    EXPECT_FALSE(exists(summer, "b.jpg")) << inSummer;
    EXPECT_TRUE(exists(photos, "c.jpg")) << inPhotos;
    // The folder's entry in its parent carries the mark.
    std::int64_t entry = 0;
    ASSERT_EQ(DB_OK, assets->FindAssetID(photos, "2020", entry));
    CDBAssetRec rec;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(entry, AssetMask::QELDBUPOFF, rec));
    EXPECT_EQ(255, rec.QELDBUPOFF & 0xFF);

    ASSERT_EQ(DB_OK, folders->SetFolderExclusionState(docs, 1));
    std::vector<std::string> paths;
    ASSERT_EQ(DB_OK, folders->GetExclusionPaths(rootId, &paths));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ((std::vector<std::string>{"Docs/", "Photos/2020/"}), paths);  // Summer is inside 2020

    // Taken back in: the marks go, nothing else changes.
    const std::int64_t again = AddAsset(photos, "d.jpg");
    ASSERT_EQ(DB_OK, folders->SetFolderExclusionState(y2020, 0));
    EXPECT_EQ(-1, Excluded(y2020));
    EXPECT_EQ(-1, Excluded(summer));
    EXPECT_TRUE(exists(photos, "d.jpg")) << again;
    paths.clear();
    ASSERT_EQ(DB_OK, folders->GetExclusionPaths(rootId, &paths));
    EXPECT_EQ(std::vector<std::string>{"Docs/"}, paths);

    // A folder without its entry in the parent is refused and left as it was.
    CDBFolderRec bare;
    bare.NAME = "Bare";
    bare.FOLD_RT_ID = rootId;
    ASSERT_EQ(DB_OK, folders->AddFolder(photos, &bare));
    ASSERT_FALSE(exists(photos, "Bare"));
    const std::int64_t kept = AddAsset(bare.FOLDER_ID, "e.jpg");
    EXPECT_EQ(DB_NOT_FOUND, folders->SetFolderExclusionState(bare.FOLDER_ID, 1));
    EXPECT_NE(1, Excluded(bare.FOLDER_ID));
    EXPECT_TRUE(exists(bare.FOLDER_ID, "e.jpg")) << kept;

    // A top folder has no entry to mark; its whole root is excluded.
    ASSERT_EQ(DB_OK, folders->SetFolderExclusionState(top, 1));
    paths.clear();
    ASSERT_EQ(DB_OK, folders->GetExclusionPaths(rootId, &paths));
    EXPECT_EQ(std::vector<std::string>{""}, paths);

    EXPECT_EQ(DB_BAD_ARGUMENT, folders->SetFolderExclusionState(0, 1));
    EXPECT_EQ(DB_NOT_FOUND, folders->SetFolderExclusionState(summer + 1000, 1));
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->GetExclusionPaths(rootId, nullptr));
    EXPECT_EQ(DB_NOT_FOUND, folders->GetExclusionPaths(rootId + 1000, &paths));
}

}  // namespace
}  // namespace cat::test
