// Folder roots made for paths (typed by the volume they lie on), rebinding
// a moved folder, the orphan check in chunks, removing orphans and folder
// contents, and the assets of photo discs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class RootsAndOrphansTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // The volumes this test sees.
        const std::string mounts = dir.file("mountinfo");
        std::ofstream(mounts) << "22 1 8:1 / / rw - ext4 /dev/nonexistent-disk rw\n"
                                 "40 22 11:0 / /media/cdrom ro - iso9660 /dev/nonexistent-cd ro\n"
                                 "41 22 0:50 / /mnt/nas rw - nfs nas.local:/export/photos rw\n";
        ::setenv("TOLVEX_MOUNTINFO", mounts.c_str(), 1);
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        mi = conn.GetMaintenanceInterface();
    }
    void TearDown() override { ::unsetenv("TOLVEX_MOUNTINFO"); }
    CDBFolderRootRec Root(std::int64_t id) {
        CDBFolderRootRec r;
        r.FOLD_RT_ID = id;
        EXPECT_EQ(DB_OK, conn.Core()->TableManager()->FolderRootTable()->GetRecord(r));
        return r;
    }
    CDBMaintenanceInterface* mi = nullptr;
};

TEST_F(RootsAndOrphansTest, RootsForPathsAreTypedByTheirVolume) {
    struct Case {
        const char* path;
        const char* name;
        const char* type;
    } cases[] = {
        {"/home/user/Pictures/", "/home/user/Pictures", "Local"},
        {"/media/cdrom/", "/media/cdrom", "CD/DVD"},
        {"//server/share/dir", "//server", "Remote"},
        {"/mnt/nas/2020", "//nas.local", "Remote"},  // a mounted share stands for its server
    };
    for (const Case& c : cases) {
        std::int64_t id = 0;
        ASSERT_EQ(DB_OK, mi->AddFolderRoot(c.path, &id)) << c.path;
        const CDBFolderRootRec r = Root(id);
        EXPECT_EQ(c.name, r.NAME) << c.path;
        EXPECT_EQ(c.name, r.SYS_PATH) << c.path;
        EXPECT_EQ(c.type, r.ROOT_TYPE) << c.path;
        EXPECT_EQ(8u, r.DISC_ID.size()) << c.path;
    }
}

TEST_F(RootsAndOrphansTest, AMovedFolderIsReboundUnderItsNewPath) {
    std::int64_t rootId = 0;
    ASSERT_EQ(DB_OK, mi->AddFolderRoot("/home/user/Pictures", &rootId));
    std::int64_t top = 0, old = 0;
    int created = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderID(rootId, "Old/Trip", 1, 0, &created, &old));
    const std::int64_t asset = AddAsset(old, "t.jpg");
    (void)top;
    // An old path the catalog does not know changes nothing.
    EXPECT_EQ(DB_OK, mi->RebindSpecialFolder("/home/user/Pictures/Elsewhere", "/home/user/Pictures/Unknown"));
    ASSERT_EQ(DB_OK, mi->RebindSpecialFolder("/home/user/Pictures/New/Trip", "/home/user/Pictures/Old/Trip"));
    std::int64_t moved = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderID(rootId, "New/Trip", 0, 0, &created, &moved));
    CDBAssetRec rec;
    std::uint64_t mask = AssetMask::FOLDER_ID;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(asset, mask, &rec));
    EXPECT_EQ(moved, rec.FOLDER_ID);
    // A new path on a volume without a root gets one first.
    ASSERT_EQ(DB_OK, mi->RebindSpecialFolder("/media/cdrom/Trip", "/home/user/Pictures/New/Trip"));
    CDBFolderRootList roots;
    conn.GetFolderInterface()->GetFolderRootList(&roots);
    bool cd = false;
    for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next()) cd = cd || r->NAME == "/media/cdrom";
    EXPECT_TRUE(cd);
}

TEST_F(RootsAndOrphansTest, TheOrphanCheckGoesOutInChunksOfFifty) {
    const std::int64_t top = AddRoot("/photos");
    std::int64_t sub = 0;
    int created = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderID(rootId, top, "Sub", 1, 0, &created, &sub));
    for (int i = 0; i < 119; ++i) AddAsset(top, "p" + std::to_string(i) + ".jpg");
    AddAsset(sub, "deep.jpg");
    CQueryResultQueue queue(0);
    std::vector<std::pair<std::size_t, int>> chunks;  // (records, percent)
    int last = 0;
    std::thread requester([&] {
        for (;;) {
            void* payload = nullptr;
            int status = 0, percent = 0;
            if (!queue.Pop(payload, status, percent)) break;
            auto* chunk = static_cast<CDBOrphanChunkPayload*>(payload);
            chunks.push_back({chunk ? chunk->Records.Count() : 0, percent});
            if (chunk) {
                for (CDBOrphanAssetCheckRec* r = chunk->Records.First(); r; r = chunk->Records.Next())
                    if (r->FullPath == "Sub/deep.jpg") last = 1;
            }
            delete chunk;
            if (status != QUERY_IN_PROGRESS) break;
        }
    });
    const std::int64_t roots[] = {rootId};
    ASSERT_EQ(DB_OK, mi->GetOrphanAssetCheckRecMap(roots, 1, nullptr, &queue));
    requester.join();
    EXPECT_EQ((std::vector<std::pair<std::size_t, int>>{{50, 41}, {50, 83}, {20, 100}}), chunks);
    EXPECT_EQ(1, last);
    CDBOrphanAssetCheckRecList all;
    ASSERT_EQ(DB_OK, mi->GetOrphanAssetCheckRecMap(roots, 1, &all, nullptr));
    EXPECT_EQ(120u, all.Count());
    EXPECT_EQ(DB_BAD_ARGUMENT, mi->GetOrphanAssetCheckRecMap(roots, 1, nullptr, nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, mi->GetOrphanAssetCheckRecMap(nullptr, 0, &all, nullptr));
}

TEST_F(RootsAndOrphansTest, OrphansAndFolderContentsGo) {
    const std::int64_t top = AddRoot("/photos");
    std::int64_t sub = 0;
    int created = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderID(rootId, top, "Sub", 1, 0, &created, &sub));
    const std::int64_t file = AddAsset(top, "gone.jpg");
    const std::int64_t inSub = AddAsset(sub, "in-sub.jpg");
    // The asset that stands for the folder Sub in its parent.
    CDBAssetRec entry;
    entry.FOLDER_ID = top;
    entry.FILE_TP_ID = 1;
    entry.NAME = "Sub";
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&entry));
    const std::int64_t subEntry = entry.ASSET_ID;
    const std::int64_t files[] = {file, 987654};  // an unknown asset is no failure
    ASSERT_EQ(DB_OK, mi->RemoveFolderContents(&subEntry, 1));
    CDBAssetRec rec;
    std::uint64_t mask = AssetMask::NAME;
    EXPECT_EQ(DB_NOT_FOUND, conn.GetAssetInterface()->GetAssetInfo(inSub, mask, &rec));
    ASSERT_EQ(DB_OK, mi->RemoveOrphans(&subEntry, 1, files, 2));
    EXPECT_EQ(DB_NOT_FOUND, conn.GetAssetInterface()->GetAssetInfo(file, mask, &rec));
    EXPECT_EQ(DB_NOT_FOUND, conn.GetAssetInterface()->GetAssetInfo(subEntry, mask, &rec));
    CDBFolderRec folder;
    folder.FOLDER_ID = sub;
    EXPECT_EQ(DB_NOT_FOUND, conn.Core()->TableManager()->FolderTable()->GetRecord(folder));
}

TEST_F(RootsAndOrphansTest, PhotoDiscAssetsAreThoseOfPhotoDiscRoots) {
    AddAsset(AddRoot("/photos"), "local.jpg");
    CDBFolderRootRec disc;
    disc.NAME = "CD 1";
    disc.ROOT_TYPE = "PhotoDisc";
    std::int64_t discTop = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->AddFolderRoot(&disc, &discTop));
    const std::int64_t onDisc = AddAsset(discTop, "disc.jpg");
    std::map<std::int64_t, std::int64_t> assets;
    ASSERT_EQ(DB_OK, mi->GetPhotoDiscAssetIDs(&assets));
    EXPECT_EQ((std::map<std::int64_t, std::int64_t>{{onDisc, onDisc}}), assets);
}

}  // namespace
}  // namespace cat::test
