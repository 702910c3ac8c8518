// The file-type, sync-device and import interfaces: joins of types, deletes
// that undo their joins, device links and the import history.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "catalog/api/db_file_type_interface.h"
#include "catalog/api/db_import_interface.h"
#include "catalog/api/db_sync_device_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class SmallInterfacesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        fti = conn.GetFileTypeInterface();
    }
    std::int64_t NewFileType(const std::string& name) {
        CDBFileTypeRec rec;
        rec.NAME = name;
        rec.EXT_LIST = name;
        EXPECT_EQ(DB_OK, fti->AddFileType(&rec));
        return rec.FILE_TP_ID;
    }
    std::int64_t NewAssetType(const std::string& name) {
        CDBAssetTypeRec rec;
        rec.NAME = name;
        EXPECT_EQ(DB_OK, fti->AddAssetType(&rec));
        return rec.ASST_TP_ID;
    }
    std::size_t JoinCount() {
        long n = 0;
        conn.Core()->TableManager()->JoinAssetTypeFileTypeTable()->GetRecordCount(false, n);
        return static_cast<std::size_t>(n);
    }
    CDBFileTypeInterface* fti = nullptr;
};

TEST_F(SmallInterfacesTest, FileTypesJoinOnceAndStayWhileUsed) {
    const std::int64_t raw = NewFileType("CR2"), video = NewFileType("MP4");
    const std::int64_t images = NewAssetType("Images");
    ASSERT_EQ(DB_OK, fti->AddFileTypeToAssetType(raw, images));
    ASSERT_EQ(DB_OK, fti->AddFileTypeToAssetType(raw, images));  // a second time: still one join
    ASSERT_EQ(DB_OK, fti->AddFileTypeToAssetType(video, images));
    EXPECT_EQ(DB_NOT_FOUND, fti->AddFileTypeToAssetType(99999, images));
    EXPECT_EQ(DB_NOT_FOUND, fti->AddFileTypeToAssetType(raw, 99999));
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, fti->GetFileTypeListForAssetType(images, &ids));
    EXPECT_EQ((CDBIDVector{raw, video}), ids);
    EXPECT_EQ(DB_OK, fti->RemoveFileTypeFromAssetType(images, raw));  // keeps the join
    ids.clear();
    fti->GetFileTypeListForAssetType(images, &ids);
    EXPECT_EQ(2u, ids.size());

    // A file type an asset uses stays, with its joins.
    const std::int64_t top = AddRoot();
    CDBAssetRec a;
    a.FOLDER_ID = top;
    a.FILE_TP_ID = raw;
    a.NAME = "x.cr2";
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a));
    ASSERT_EQ(DB_OK, fti->DeleteFileType(raw));
    CDBFileTypeList types;
    fti->GetFileTypeList(&types, "cr2");
    EXPECT_EQ(1u, types.Count());
    ASSERT_EQ(DB_OK, fti->DeleteFileType(video));
    ids.clear();
    fti->GetFileTypeListForAssetType(images, &ids);
    EXPECT_EQ((CDBIDVector{raw}), ids);

    ASSERT_EQ(DB_OK, fti->DeleteAssetType(images));
    ids.clear();
    fti->GetFileTypeListForAssetType(images, &ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(DB_NOT_FOUND, fti->DeleteAssetType(images));
}

TEST_F(SmallInterfacesTest, AFailedAssetTypeDeleteBringsItsJoinsBack) {
    const std::int64_t raw = NewFileType("CR2"), video = NewFileType("MP4");
    const std::int64_t images = NewAssetType("Images");
    fti->AddFileTypeToAssetType(raw, images);
    fti->AddFileTypeToAssetType(video, images);
    // The type's row is locked by another writer: the delete fails at its
    // last step and the joins deleted before come back.
    CDBConnection other;
    ASSERT_EQ(DB_OK, other.Connect(catalogPath, DB_MODE_SHARED));
    CDBAssetTypeTable* theirs = other.Core()->TableManager()->AssetTypeTable();
    int found = 0;
    ASSERT_EQ(DB_OK, theirs->FindID(images, found, true));
    ASSERT_EQ(DB_OK, theirs->LockRecord(theirs->GetData4()->recNo()));
    EXPECT_NE(DB_OK, fti->DeleteAssetType(images));
    theirs->UnlockRecord(DB_OK);
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, fti->GetFileTypeListForAssetType(images, &ids));
    EXPECT_EQ((CDBIDVector{raw, video}), ids);
}

TEST_F(SmallInterfacesTest, SyncDevicesKeepTheirLinksUntilDeleted) {
    CDBSyncDeviceInterface* sdi = conn.GetSyncDeviceInterface();
    CDBSyncDeviceRec phone;
    phone.NAME = "Phone";
    ASSERT_EQ(DB_OK, sdi->AddSyncDevice(&phone));
    const std::int64_t top = AddRoot();
    const std::int64_t asset = AddAsset(top, "p.jpg");
    CDBJoinSyncDeviceAssetRec link;
    link.SYNCDEV_ID = phone.SYNCDEV_ID;
    link.ASSET_ID = 424242;
    EXPECT_EQ(DB_NO_REFERENCED_ID, sdi->AddJoinSyncDeviceAsset(&link));
    link.ASSET_ID = asset;
    link.DEVFILEPTH = "/DCIM/p.jpg";
    ASSERT_EQ(DB_OK, sdi->AddJoinSyncDeviceAsset(&link));
    link.IS_DELETED = 1;
    ASSERT_EQ(DB_OK, sdi->EditJoinSyncDeviceAsset(&link));
    CDBJoinSyncDeviceAssetList flagged;
    ASSERT_EQ(DB_OK, sdi->GetJoinSyncDeviceAssetListBySyncDevice(phone.SYNCDEV_ID, true, &flagged));
    EXPECT_EQ(1u, flagged.Count());
    ASSERT_EQ(DB_OK, sdi->DeleteJoinRecsMarkedForDeletion(phone.SYNCDEV_ID));
    CDBJoinSyncDeviceAssetRec back;
    EXPECT_EQ(DB_NOT_FOUND, sdi->GetJoinSyncDeviceAssetInfo(link.ID, &back));
    ASSERT_EQ(DB_OK, sdi->DeleteSyncDevice(phone.SYNCDEV_ID));  // no links left: no error
    EXPECT_EQ(DB_NOT_FOUND, sdi->DeleteSyncDevice(phone.SYNCDEV_ID));
    CDBSyncDeviceList devices;
    ASSERT_EQ(DB_OK, sdi->GetSyncDeviceList(&devices));
    EXPECT_TRUE(devices.Empty());
}

TEST_F(SmallInterfacesTest, TheImportHistoryTellsWhatIsNew) {
    CDBImportInterface* ii = conn.GetImportInterface();
    CDBImportRootRec card;
    card.NAME = "Card";
    card.UID = "card-1";
    ASSERT_EQ(DB_OK, ii->AddImportRoot(&card));
    CDBImportRec seen;
    seen.IMR_ID = card.IMR_ID;
    seen.UID = "IMG_1.JPG";
    seen.LAST_MODIFIED = 1000 * 10000ull;
    ASSERT_EQ(DB_OK, ii->AddImportRec(&seen));
    auto list = std::make_shared<CDBImportList>();
    ASSERT_EQ(DB_OK, ii->GetImportRecordListFromRootID(card.IMR_ID, list));
    EXPECT_EQ(1u, list->Count());
    EXPECT_EQ(DB_BAD_ARGUMENT, ii->GetImportRecordListFromRootID(card.IMR_ID, nullptr));
    std::vector<CDBImportCandidate> candidates(2);
    candidates[0].UID = "IMG_1.JPG";
    candidates[0].LastModified = seen.LAST_MODIFIED;
    candidates[1].UID = "IMG_2.JPG";
    ASSERT_EQ(DB_OK, ii->InitImportOnlyNewState(card.IMR_ID, &candidates));
    EXPECT_EQ(1, candidates[0].Imported);
    EXPECT_EQ(0, candidates[1].Imported);
    EXPECT_EQ(DB_BAD_ARGUMENT, ii->InitImportOnlyNewState(-1, &candidates));
}

TEST_F(SmallInterfacesTest, AReadOnlyConnectionRefusesChanges) {
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_READONLY));
    fti = conn.GetFileTypeInterface();
    CDBFileTypeRec ft;
    CDBAssetTypeRec at;
    CDBSyncDeviceRec dev;
    CDBImportRootRec root;
    CDBJoinSyncDeviceAssetList links;
    const int calls[] = {
        fti->AddFileType(&ft),
        fti->AddAssetType(&at),
        fti->AddFileTypeToAssetType(1, 1),
        fti->RemoveFileTypeFromAssetType(1, 1),
        fti->DeleteFileType(1),
        conn.GetSyncDeviceInterface()->AddSyncDevice(&dev),
        conn.GetSyncDeviceInterface()->DeleteSyncDevice(1),
        conn.GetSyncDeviceInterface()->GetJoinSyncDeviceAssetListBySyncDevice(1, false, &links),
        conn.GetImportInterface()->AddImportRoot(&root),
    };
    for (int rc : calls) EXPECT_EQ(DB_READ_ONLY, rc);
    EXPECT_EQ(DB_BAD_ARGUMENT, fti->AddFileType(nullptr));
}

}  // namespace
}  // namespace cat::test
