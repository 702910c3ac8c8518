// What a backup copies: the folders of a set's scope, the kinds of assets it
// takes, incremental units and the assets they drop; the record of units;
// the files of a unit and where a restore puts them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/api/db_file_type_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

CDBTimestamp Year(int year) {
    DateParts p;
    p.year = year;
    p.month = 1;
    p.day = 1;
    return JoinTimestamp(p);
}

class BackupSelectionTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        mi = conn.GetMaintenanceInterface();
        // The kinds: "Image" holds file type 2.
        CDBAssetTypeRec image;
        image.NAME = "Image";
        ASSERT_EQ(DB_OK, conn.GetFileTypeInterface()->AddAssetType(&image));
        ASSERT_EQ(DB_OK, conn.GetFileTypeInterface()->AddFileTypeToAssetType(2, image.ASST_TP_ID));
        photos = Root("/photos", "Local", "0A0B0C0D");
        drive = Root("C:", "Local", "00000000");
        int created = 0;
        ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderID(photosRoot, photos, "Trip", 1, 0, &created, &trip));
        a = Asset(trip, "a.jpg", Year(2019));
        b = Asset(trip, "b.jpg", Year(2019));
        c = Asset(photos, "c.jpg", Year(2019));
        d = Asset(drive, "d.jpg", Year(2019));
    }
    std::int64_t Root(const std::string& name, const char* type, const char* disc) {
        CDBFolderRootRec root;
        root.NAME = root.SYS_PATH = name;
        root.ROOT_TYPE = type;
        root.DISC_ID = disc;
        std::int64_t top = 0;
        EXPECT_EQ(DB_OK, conn.GetFolderInterface()->AddFolderRoot(&root, &top));
        if (name == "/photos") photosRoot = root.FOLD_RT_ID;
        return top;
    }
    std::int64_t Asset(std::int64_t folder, const std::string& name, CDBTimestamp modified) {
        CDBAssetRec rec;
        rec.FOLDER_ID = folder;
        rec.FILE_TP_ID = 2;
        rec.NAME = name;
        rec.FTMODIFIED = modified;
        EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&rec));
        return rec.ASSET_ID;
    }
    CDBIDVector Select(int flags, const std::string& folder, int* code = nullptr) {
        CBackupInfo info;
        info.RootFlags = flags;
        info.RootFolder = folder;
        CDBIDVector backup, drop;
        const int rc = mi->GetBackupAssetIDs(&info, 0, &backup, &drop);
        if (code) *code = rc;
        else EXPECT_EQ(DB_OK, rc) << folder;
        return backup;
    }

    CDBMaintenanceInterface* mi = nullptr;
    std::int64_t photos = 0, drive = 0, trip = 0, photosRoot = 0;
    std::int64_t a = 0, b = 0, c = 0, d = 0;
};

TEST_F(BackupSelectionTest, TheScopeAndTheKindsChooseTheAssets) {
    const int images = BackupFlags::IMAGES;
    struct Case {
        int flags;
        const char* folder;
        std::vector<int> expected;  // indexes into a, b, c, d
        int code;
    } cases[] = {
        {images | BackupFlags::ALL_LOCAL, "", {0, 1, 2, 3}, DB_OK},
        {images, "/photos/Trip/", {0, 1}, DB_OK},
        {images, "/photos", {0, 1, 2}, DB_OK},
        {images, "C:\\", {3}, DB_OK},
        {images, "C:\\Nowhere\\", {}, DB_NOT_FOUND},
        {images, "\\\\server", {}, DB_NOT_FOUND},  // the whole text names the root: there is none
        {images, "ab", {}, DB_NOTHING_TO_DO},
        {BackupFlags::MEDIA | BackupFlags::ALL_LOCAL, "", {}, DB_NOTHING_TO_DO},  // no such kind here
    };
    const std::int64_t ids[] = {a, b, c, d};
    for (const Case& cs : cases) {
        int code = 0;
        const CDBIDVector got = Select(cs.flags, cs.folder, &code);
        EXPECT_EQ(cs.code, code) << cs.folder;
        CDBIDVector expected;
        for (int i : cs.expected) expected.push_back(ids[i]);
        EXPECT_EQ(expected, got) << cs.folder;
    }
}

TEST_F(BackupSelectionTest, IncrementalUnitsTakeWhatChangedAndDropWhatLeft) {
    CBackupInfo set;
    set.Name = "Weekly";
    set.RootFlags = BackupFlags::IMAGES;
    set.RootFolder = "/photos";
    set.BackupPath = "/backups\\full";
    CDBIDVector backup, drop;
    // No unit yet: an incremental selection cannot be made.
    EXPECT_EQ(DB_OS_ERROR, mi->GetBackupAssetIDs(&set, Year(2021), &backup, &drop));
    ASSERT_EQ(DB_OK, mi->AddBackupUnit(0, &set));
    EXPECT_GT(set.RootID, 0);
    EXPECT_NE(0u, set.Date);
    std::vector<CBackupAsset> held;
    for (std::int64_t id : {a, b, c}) {
        CBackupAsset entry;
        entry.ID = id;
        entry.Path = "held-" + std::to_string(id);
        held.push_back(entry);
    }
    ASSERT_EQ(DB_OK, mi->AddBackupAssetInfo(set.UnitID, held));

    // Since the full unit: a changed, c left the scope, e is new.
    CDBAssetRec changed;
    std::uint64_t mask = AssetMask::FTMODIFIED | AssetMask::FOLDER_ID | AssetMask::NAME | AssetMask::FILE_TP_ID;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(a, mask, &changed));
    changed.FTMODIFIED = Year(2022);
    changed.FieldMask = AssetMask::FTMODIFIED;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->EditAsset(&changed));
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(c, 1));
    const std::int64_t e = Asset(trip, "e.jpg", Year(2019));
    ASSERT_EQ(DB_OK, mi->GetBackupAssetIDs(&set, Year(2021), &backup, &drop));
    EXPECT_EQ((CDBIDVector{a, e}), backup);
    EXPECT_EQ((CDBIDVector{c}), drop);

    // The unit's files since the full unit was made (now): the new asset
    // with its path, then the drop without one.
    CBackupInfo next = set;
    next.BackupPath = "/backups\\incr";
    ASSERT_EQ(DB_OK, mi->AddBackupUnit(set.UnitID, &next));
    EXPECT_EQ(set.RootID, next.RootID);
    std::vector<CBackupAsset> files;
    ASSERT_EQ(DB_OK, mi->GetBackupAssets(next.UnitID, &files));
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(e, files[0].ID);
    EXPECT_EQ("/photos/Trip/e.jpg", files[0].Path);
    EXPECT_EQ(c, files[1].ID);
    EXPECT_TRUE(files[1].Path.empty());

    CBackupInfo tooShort;
    tooShort.BackupPath = "/x\\y";
    EXPECT_EQ(DB_BAD_BACKUP_LOCATION, mi->AddBackupUnit(0, &tooShort));

    // Removing the earlier unit keeps the set; the last one takes it along.
    std::vector<CBackupInfo> units;
    ASSERT_EQ(DB_OK, mi->RemoveBackupUnit(set.UnitID));
    ASSERT_EQ(DB_OK, mi->GetBackupList(&units));
    ASSERT_EQ(1u, units.size());
    EXPECT_EQ("Weekly", units[0].Name);
    EXPECT_EQ("/backups\\incr", units[0].BackupPath);
    ASSERT_EQ(DB_OK, mi->RemoveBackupUnit(next.UnitID));
    EXPECT_EQ(DB_NOT_FOUND, mi->RemoveBackupUnit(next.UnitID));
    CBackupInfo root;
    root.RootID = set.RootID;
    EXPECT_EQ(DB_NOT_FOUND, conn.Core()->TableManager()->BackupRootTable()->GetRootInfo(root));
}

TEST_F(BackupSelectionTest, RestoresGoBackToTheirAssetsUnlessTheirDiscIsGone) {
    CBackupInfo set;
    set.RootFlags = BackupFlags::IMAGES;
    set.RootFolder = "/photos";
    set.BackupPath = "/backups\\full";
    ASSERT_EQ(DB_OK, mi->AddBackupUnit(0, &set));
    std::vector<CBackupAsset> held(2);
    held[0].ID = a;
    held[0].Path = "in-backup/a.jpg";
    held[1].ID = d;
    held[1].Path = "in-backup/d.jpg";
    ASSERT_EQ(DB_OK, mi->AddBackupAssetInfo(set.UnitID, held));
    std::vector<CBackupAsset> restore;
    ASSERT_EQ(DB_OK, mi->GetRestoreAssets({set.UnitID}, &restore));
    ASSERT_EQ(2u, restore.size());
    for (const CBackupAsset& r : restore) {
        EXPECT_EQ(set.UnitID, r.ID);
        // Neither root's disc is mounted here: there is nowhere to put them.
        EXPECT_TRUE(r.TargetPath.empty()) << r.Path;
    }
    EXPECT_EQ("in-backup/a.jpg", restore[0].Path);
}

TEST_F(BackupSelectionTest, TheSizeOfABackupCountsCatalogThumbnailAndAssetBytes) {
    CBackupInfo set;
    set.RootFlags = BackupFlags::IMAGES | BackupFlags::ALL_THUMBNAILS;
    set.RootFolder = "/photos";
    double catalogBytes = 0, thumbBytes = 0, assetBytes = 0;
    std::int64_t count = 0;
    ASSERT_EQ(DB_OK, mi->GetBackupSize(&set, &catalogBytes, &thumbBytes, &assetBytes, &count));
    EXPECT_EQ(3, count);
    EXPECT_GT(catalogBytes, 0);
    EXPECT_GT(thumbBytes, 0);
    set.RootFlags = BackupFlags::CATALOG_ONLY;
    ASSERT_EQ(DB_OK, mi->GetBackupSize(&set, &catalogBytes, &thumbBytes, &assetBytes, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, thumbBytes);
    EXPECT_GT(catalogBytes, 0);
}

}  // namespace
}  // namespace cat::test
