// The catalog's record of where things came from and went: import sources
// and the only-new check, sync devices and their links, backup roots, units
// and assets; the date-time range filter of the search; and the adding of
// these tables to a catalog made before they existed.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_date_time_filter.h"
#include "catalog/tables/db_import_tables.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class HistoryTest : public OrganisingTest {};

CDBTimestamp At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return JoinTimestamp(DateParts{y, mo, d, h, mi, s, ms});
}

TEST_F(HistoryTest, OnlyNewImportsAreThoseChangedOrUnseen) {
    CDBImportRootRec card;
    card.NAME = "Card";
    card.UID = "CARD-1";
    card.TYPE = "DEVICE";
    ASSERT_EQ(DB_OK, T()->ImportRootTable()->AddRecord(card));
    for (const auto& [uid, when] : {std::pair{"IMG_1", At(2024, 1, 1, 10)}, std::pair{"IMG_2", At(2024, 1, 2, 10)}}) {
        CDBImportRec rec;
        rec.IMR_ID = card.IMR_ID;
        rec.UID = uid;
        rec.FILE_NAME = std::string(uid) + ".JPG";
        rec.LAST_MODIFIED = when;
        ASSERT_EQ(DB_OK, T()->ImportTable()->AddRecord(rec));
    }
    struct Case {
        const char* uid;
        CDBTimestamp when;
        int imported;
    };
    const Case cases[] = {
        {"IMG_1", At(2024, 1, 1, 10), 1},               // the same to the millisecond
        {"IMG_1", At(2024, 1, 1, 10) + 9999, 1},        // below a millisecond later
        {"IMG_1", At(2023, 12, 31), 1},                 // older
        {"IMG_2", At(2024, 1, 2, 10, 0, 0, 1), 0},      // changed since
        {"img_1", At(2024, 1, 1, 10), 0},               // ids differ in case
        {"IMG_3", At(2024, 1, 1), 0},                   // never seen
    };
    std::vector<CDBImportCandidate> candidates;
    for (const Case& c : cases) candidates.push_back({c.when, c.uid, 0});
    ASSERT_EQ(DB_OK, T()->ImportTable()->InitImportOnlyNewState(card.IMR_ID, candidates));
    for (std::size_t i = 0; i < candidates.size(); ++i)
        EXPECT_EQ(cases[i].imported, candidates[i].Imported) << cases[i].uid << " " << i;
    // A source without history touches nothing.
    std::vector<CDBImportCandidate> one = {{At(2024, 1, 1, 10), "IMG_1", 0}};
    ASSERT_EQ(DB_OK, T()->ImportTable()->InitImportOnlyNewState(card.IMR_ID + 1, one));
    EXPECT_EQ(0, one[0].Imported);

    // A merge matches sources and files by id whatever the case; a matched
    // file takes the other's time even when matches are to be kept.
    CDBTableManager* o = Other();
    CDBImportRootRec theirCard = card;
    theirCard.UID = "card-1";
    ASSERT_EQ(DB_OK, o->ImportRootTable()->AddRecord(theirCard));
    CDBImportRec theirs;
    theirs.IMR_ID = theirCard.IMR_ID;
    theirs.UID = "img_1";
    theirs.LAST_MODIFIED = At(2024, 1, 1, 10);
    ASSERT_EQ(DB_OK, o->ImportTable()->AddRecord(theirs));
    theirs.UID = "IMG_9";
    ASSERT_EQ(DB_OK, o->ImportTable()->AddRecord(theirs));
    ASSERT_EQ(DB_OK, T()->ImportRootTable()->MergeFrom(*o->ImportRootTable(), 1, nullptr));
    EXPECT_EQ(card.IMR_ID, T()->ImportRootTable()->MappedID(theirCard.IMR_ID));
    ASSERT_EQ(DB_OK, T()->ImportTable()->MergeFrom(*o->ImportTable(), 1, nullptr));
    CDBImportList list;
    ASSERT_EQ(DB_OK, T()->ImportTable()->GetRecordList(card.IMR_ID, list));
    EXPECT_EQ(3u, list.Count());
}

TEST_F(HistoryTest, SyncLinksWaitForDeletionWhenTheirAssetGoes) {
    CDBSyncDeviceRec phone;
    phone.NAME = "Phone";
    phone.DEV_IDENT = "PHONE-42";
    phone.Rules = std::string("\x01\x00\x02", 3);
    ASSERT_EQ(DB_OK, T()->SyncDeviceTable()->AddRecord(phone));
    auto link = [&](std::int64_t asset, const std::string& path) {
        CDBJoinSyncDeviceAssetRec l;
        l.SYNCDEV_ID = phone.SYNCDEV_ID;
        l.ASSET_ID = asset;
        l.DEVFILEPTH = path;
        l.DEVFILEDTE = At(2024, 5, 1);
        return T()->JoinSyncDeviceAssetTable()->AddRecord(l);
    };
    ASSERT_EQ(DB_OK, link(assets[0], "/DCIM/a.jpg"));
    ASSERT_EQ(DB_OK, link(assets[1], "/DCIM/b.jpg"));
    EXPECT_EQ(DB_ALREADY_EXISTS, link(assets[0], "/DCIM/a2.jpg"));
    EXPECT_EQ(DB_OK, link(0, "/DCIM/x.jpg"));  // files without asset: no checks
    EXPECT_EQ(DB_OK, link(0, "/DCIM/y.jpg"));
    EXPECT_EQ(DB_NO_REFERENCED_ID, link(999999, "/DCIM/z.jpg"));

    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(assets[0], 0));
    CDBJoinSyncDeviceAssetList flagged;
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->GetJoinListBySyncDevice(phone.SYNCDEV_ID, true, flagged));
    ASSERT_EQ(1u, flagged.Count());
    EXPECT_EQ("/DCIM/a.jpg", flagged.At(0)->DEVFILEPTH);
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->DeleteFlaggedLinks(phone.SYNCDEV_ID));
    CDBJoinSyncDeviceAssetList all;
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->GetJoinListBySyncDevice(phone.SYNCDEV_ID, false, all));
    EXPECT_EQ(3u, all.Count());
    CDBSyncDeviceList devices;
    ASSERT_EQ(DB_OK, T()->SyncDeviceTable()->GetSyncDeviceList(devices));
    EXPECT_EQ(phone.Rules, devices.At(0)->Rules);

    // A device both catalogs know brings no link; a new one brings its own.
    CDBTableManager* o = Other();
    CDBSyncDeviceRec same = phone, fresh;
    same.DEV_IDENT = "phone-42";
    fresh.DEV_IDENT = "CAMERA";
    ASSERT_EQ(DB_OK, o->SyncDeviceTable()->AddRecord(same));
    ASSERT_EQ(DB_OK, o->SyncDeviceTable()->AddRecord(fresh));
    for (const auto& [dev, path] : {std::pair{same.SYNCDEV_ID, "/p.jpg"}, std::pair{fresh.SYNCDEV_ID, "/c.jpg"}}) {
        CDBJoinSyncDeviceAssetRec l;
        l.SYNCDEV_ID = dev;
        l.DEVFILEPTH = path;
        ASSERT_EQ(DB_OK, o->JoinSyncDeviceAssetTable()->AddRecord(l));
    }
    ASSERT_EQ(DB_OK, T()->SyncDeviceTable()->MergeFrom(*o->SyncDeviceTable(), 0, nullptr));
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->MergeFrom(*o->JoinSyncDeviceAssetTable(), 0, nullptr));
    devices.Clear();
    ASSERT_EQ(DB_OK, T()->SyncDeviceTable()->GetSyncDeviceList(devices));
    EXPECT_EQ(2u, devices.Count());
    EXPECT_EQ(0, T()->SyncDeviceTable()->MappedID(same.SYNCDEV_ID));
    const std::int64_t camera = T()->SyncDeviceTable()->MappedID(fresh.SYNCDEV_ID);
    CDBJoinSyncDeviceAssetList cameraLinks;
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->GetJoinListBySyncDevice(camera, false, cameraLinks));
    EXPECT_EQ(1u, cameraLinks.Count());
    all.Clear();
    ASSERT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->GetJoinListBySyncDevice(phone.SYNCDEV_ID, false, all));
    EXPECT_EQ(3u, all.Count());
    EXPECT_EQ(DB_OK, T()->JoinSyncDeviceAssetTable()->DeleteAllOfSyncDevice(phone.SYNCDEV_ID));
    EXPECT_EQ(DB_NOT_FOUND, T()->JoinSyncDeviceAssetTable()->DeleteAllOfSyncDevice(phone.SYNCDEV_ID));
}

TEST_F(HistoryTest, BackupUnitsRootsAndTheAssetsTheyHold) {
    CBackupInfo first;
    first.Name = "Disk";
    first.BackupPath = "\\\\nas\\backups\\catalog-1.qbk";
    ASSERT_EQ(DB_OK, T()->BackupUnitTable()->AddBackupUnit(0, first));
    CBackupInfo second;
    second.BackupPath = "\\\\nas\\backups\\catalog-2.qbk";
    ASSERT_EQ(DB_OK, T()->BackupUnitTable()->AddBackupUnit(first.UnitID, second));
    EXPECT_EQ(first.RootID, second.RootID);
    CBackupInfo tooShort;
    tooShort.BackupPath = "c:\\x";
    EXPECT_EQ(DB_BAD_BACKUP_LOCATION, T()->BackupUnitTable()->AddBackupUnit(0, tooShort));
    std::vector<CBackupInfo> list;
    ASSERT_EQ(DB_OK, T()->BackupUnitTable()->GetBackupList(list));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("\\\\nas\\backups\\catalog-1.qbk", list[0].BackupPath);
    CDBIDVector units;
    ASSERT_EQ(DB_OK, T()->BackupUnitTable()->GetUnitIDsOfRoot(first.RootID, &units));
    EXPECT_EQ((CDBIDVector{first.UnitID, second.UnitID}), units);
    EXPECT_EQ(DB_OS_ERROR, T()->BackupUnitTable()->GetUnitIDsOfRoot(0, &units));
    CDBTimestamp last = 0;
    ASSERT_EQ(DB_OK, T()->BackupUnitTable()->GetLastBackupDate(last, &second));
    EXPECT_EQ(first.Date, last);

    // The newer unit withdraws asset 0 and moves asset 1.
    auto held = [](std::int64_t asset, const char* where) {
        CBackupAsset a;
        a.ID = asset;
        a.Path = where;
        return a;
    };
    ASSERT_EQ(DB_OK, T()->JoinBackupAssetTable()->AddRecords(
                         first.UnitID, {held(assets[0], "a-old"), held(assets[1], "b-old"), held(assets[2], "c-old")}));
    ASSERT_EQ(DB_OK,
              T()->JoinBackupAssetTable()->AddRecords(second.UnitID, {held(assets[0], ""), held(assets[1], "b-new")}));
    std::map<std::int64_t, std::int64_t> ids;
    ASSERT_EQ(DB_OK, T()->JoinBackupAssetTable()->GetBackupAssetIDs(units, ids));
    EXPECT_EQ((std::map<std::int64_t, std::int64_t>{{assets[1], assets[1]}, {assets[2], assets[2]}}), ids);
    std::vector<CBackupAsset> restore;
    std::map<std::int64_t, std::int64_t> unitOf = {{assets[2], 77}};  // pinned by the caller
    ASSERT_EQ(DB_OK, T()->JoinBackupAssetTable()->GetRestoreAssets(units, restore, unitOf));
    ASSERT_EQ(1u, restore.size());
    EXPECT_EQ(assets[1], restore[0].ID);
    EXPECT_EQ("b-new", restore[0].Path);

    // The backup being made keeps one row per asset.
    CDBBackupAssetTable* backup = T()->BackupAssetTable();
    EXPECT_EQ(DB_NOT_IMPLEMENTED, backup->OpenTable(0));
    ASSERT_EQ(DB_OK, backup->CreateTable());
    CDBBackupAssetEntry entries[2];
    entries[0].AssetID = entries[1].AssetID = assets[0];
    entries[0].SourceLocation = "src";
    entries[1].SourceLocation = "again";
    ASSERT_EQ(DB_OK, backup->AddRecords(entries, 2));
    std::vector<CDBBackupAssetEntry> kept;
    ASSERT_EQ(DB_OK, backup->GetEntries(kept));
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ("src", kept[0].SourceLocation);
    backup->Close();
}

TEST_F(HistoryTest, DateTimeRangesBecomeFilterExpressions) {
    struct Case {
        CDBTimestamp lower, upper;
        const char* expect;
    };
    const CDBTimestamp a = At(2020, 3, 5, 8, 9, 10, 11), b = At(2021, 12, 31, 23, 59, 59, 999);
    const Case cases[] = {
        {a, 0, "ACT_DATE >= DATETIME( 2020, 3, 5, 8, 9, 10, 11)"},
        {a, b, "(ACT_DATE >= DATETIME( 2020, 3, 5, 8, 9, 10, 11) .AND. ACT_DATE <= DATETIME( 2021, 12, 31, 23, 59, 59, 999))"},
        {0, b, "(ACT_DATE > DATETIME( 1000, 1, 1, 0, 0, 0, 0) .AND. ACT_DATE <= DATETIME( 2021, 12, 31, 23, 59, 59, 999))"},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        std::string out = "left over";
        FormatDateTimeRangeFilter("ACT_DATE", c.lower, c.upper, out, 1);
        EXPECT_EQ(c.expect, out);
    }
    // Local times are turned into UTC first.
    ::setenv("TZ", "UTC-2", 1);
    ::tzset();
    std::string out;
    FormatDateTimeRangeFilter("RECCREDATE", a, 0, out, 0);
    EXPECT_EQ("RECCREDATE >= DATETIME( 2020, 3, 5, 6, 9, 10, 11)", out);
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(HistoryTest, OlderCatalogsGetTheTablesAtTheirFirstWritableOpen) {
    // A catalog made before these tables existed: none of their files.
    std::vector<std::string> names;
    for (CDBTableBase* t : T()->OrganisingTables()) names.push_back(t->TableName());
    conn.Disconnect();
    auto drop = [&](const std::string& name) {
        for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(catalogPath + "/" + name + ext);
    };
    for (const std::string& n : names) drop(n);

    // Read-only: it opens as it is, those tables closed and not made.
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    EXPECT_FALSE(T()->CategoryTable()->IsOpen());
    EXPECT_FALSE(fs::exists(catalogPath + "/Category.dbf"));
    CDBAssetList list;
    EXPECT_EQ(DB_TABLE_NOT_OPEN, T()->AssetTable()->GetAssetListByCategory(1, 0, list));
    conn.Disconnect();

    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    for (CDBTableBase* t : T()->OrganisingTables()) EXPECT_TRUE(t->IsOpen()) << t->TableName();
    CDBAssetRec rec;
    std::uint64_t mask = AssetMask::NAME;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(assets[0], mask, &rec));
    EXPECT_EQ("img0.jpg", rec.NAME);
    CDBCategoryRec cat;
    cat.NAME = "New";
    cat.ROOT_ID = 1;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->AddRecord(0, cat, false));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(cat.ID, &assets[0], 1));
    conn.Disconnect();

    // One of them lost on its own is a lost table: the open fails.
    drop("Keyword");
    EXPECT_EQ(DB_TABLE_MISSING, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_FALSE(fs::exists(catalogPath + "/Keyword.dbf"));
}

}  // namespace
}  // namespace cat::test
