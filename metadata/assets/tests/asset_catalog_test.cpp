// An asset against a real catalog: the record written back (added when
// missing, with the folder asked of the parent entry and the file type from
// the catalog's table) and fetched again by folder and name, a second asset
// of the same file finding the row, and an asset the catalog does not know.
#include "metadata/assets/asset.h"

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "catalog/request/db_protocols.h"
#include "metadata/assets/metadata_handler.h"

namespace cat::test {
namespace {

using namespace AssetBit;

// A parent folder entry that knows its catalog folder id.
class ParentFolder : public IDirEntry {
public:
    explicit ParentFolder(std::int64_t id) : id_(id) {}
    bool GetFolderID(std::int64_t& folderId, int) const override {
        folderId = id_;
        return true;
    }

private:
    std::int64_t id_;
};

class AssetCatalogTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        RegisterMetadataHandler();
        ASSERT_EQ(1, Make().ConnectCatalog());
        gate = dm->GetCatalogAccess();
        CDBFolderRootRec root;
        root.NAME = "/";
        root.ROOT_TYPE = "Local";
        std::int64_t top = 0;
        ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
        ASSERT_TRUE(gate->GetFolderID(root.FOLD_RT_ID, "Photos", &photos, 1, 0));
        parent = DirEntryRefCountPtr(new ParentFolder(photos));
        // No decoder plug-ins run here: the type the plug-ins would bring.
        jpeg = gate->AddFileType("JPEG", "JPG");
        ASSERT_NE(0, jpeg);
    }
    CCatalogAccess* gate = nullptr;
    std::int64_t photos = 0, jpeg = 0;
    DirEntryRefCountPtr parent;
};

TEST_F(AssetCatalogTest, WrittenRecordIsFetchedByFolderAndName) {
    sys::FindData found;
    found.name = "IMG_1.jpg";
    found.size = 4321;
    CAsset asset(found, parent, {}, dm.get(), false);
    asset.Record()->CAPTION = "Harbour";
    asset.Record()->RATING = 4;
    asset.Record()->SetChanged(Bit(22) | Bit(25));
    ASSERT_EQ(REQUEST_SUCCESS, asset.WriteBack(true, false))
        << asset.Record()->FOLDER_ID << " " << asset.Record()->FILE_TP_ID;
    EXPECT_EQ(0u, asset.Record()->m_changedFields);
    EXPECT_EQ(photos, asset.Record()->FOLDER_ID);
    EXPECT_EQ(jpeg, asset.Record()->FILE_TP_ID);  // found by the upper-cased extension

    // A second listing of the same file finds the row in the catalog.
    CAsset again(found, parent, {}, dm.get(), false);
    ASSERT_TRUE(again.GetCatalogField(Bit(22) | Bit(25), 19, FETCH_CACHED_CATALOG));
    EXPECT_EQ("Harbour", again.Record()->CAPTION);
    EXPECT_EQ(4, again.Record()->RATING);
    EXPECT_NE(0, again.Record()->ASSET_ID);
    EXPECT_EQ(4321, again.Record()->SIZE);  // its own find data is kept

    // Without a completed scan the catalog's size does not count in mode 1.
    EXPECT_FALSE(again.GetFileSystemField(SIZE, FETCH_CACHED_CATALOG));
}

TEST_F(AssetCatalogTest, UnknownAssetIsNotFound) {
    CAsset asset("nothing.jpg", parent, {}, dm.get(), false, false, "");
    EXPECT_FALSE(asset.GetCatalogField(Bit(22), 19, FETCH_CATALOG));
    EXPECT_EQ(2, asset.Record()->m_lookupStatus);
    EXPECT_EQ("", asset.Record()->CAPTION);
}

}  // namespace
}  // namespace cat::test
