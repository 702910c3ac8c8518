// An asset's catalog for tests: a data manager with its metadata handler
// connected to a new catalog holding one folder, and the entries an asset
// asks for its folder.
#pragma once

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "catalog/request/db_protocols.h"
#include "core/containers/dir_entry.h"
#include "metadata/assets/metadata_handler.h"

#include <filesystem>

#include "plugins/plugin_manager.h"
#include "plugins/tests/plugin_test_env.h"

namespace cat::test {

// Loads the standard decoder from a plug-in folder under the given one;
// false when it is not built. The caller shuts the manager down.
inline bool StartStandardDecoder(const std::string& folder) {
    const std::string standard = std::string(STANDARD_PLUGIN_DIR) + "/IDE_QELStd.apl";
    if (!std::filesystem::exists(standard)) return false;
    plugtest::ProcessRegistryDir();
    const std::string plugins = folder + "/PlugIns";
    std::filesystem::create_directories(plugins);
    std::filesystem::create_symlink(standard, plugins + "/IDE_QELStd.apl");
    PlugInManagerParams params;
    params.productName = "Tolvex Test Product Name";
    PlugInManager().InitPlugInManager(params, 1, 0);
    PlugInManager().EnableSilentQuarantine();
    PlugInManager().AddPlugInFolder(plugins);
    PlugInManager().ScanPlugInFolders(-1);
    return true;
}

struct DecoderShutdown {
    ~DecoderShutdown() { PlugInManager().ShutdownPlugInManager(); }
};

// A parent folder entry that knows its catalog folder id.
class ParentFolder : public IDirEntry {
public:
    explicit ParentFolder(std::int64_t id, int driveType = 3) : id_(id), driveType_(driveType) {}
    bool GetFolderID(std::int64_t& folderId, int) const override {
        folderId = id_;
        return true;
    }
    int GetDriveType(int) const override { return driveType_; }

private:
    std::int64_t id_;
    int driveType_;
};

// A base entry that knows its folder path only.
class FolderOnly : public IDirEntry {
public:
    explicit FolderOnly(std::string folder) : folder_(std::move(folder)) {}
    std::string GetFolderPath() const override { return folder_; }

private:
    std::string folder_;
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

}  // namespace cat::test
