// Asset and file types derived from the installed plug-ins: asset types the
// catalog has in any letter case are kept, file types of the older
// "<extensions> Files" naming are taken over by the format that reads them
// (and a second one merged into the first, its assets moved), a format whose
// name is already a file type adds nothing for a decoder but is still an
// archive's, and each new image format gets its item in the image-type list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "catalog/access/catalog_access.h"
#include "catalog/engine/db_codes.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/plugins/abi/plugin_abi.h"
#include "plugins/plugin_manager.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class DefaultTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOLVEX_ROAMINGAPPDATA_DIR", dir.file("data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        ::setenv("TOLVEX_REGISTRY_DIR", dir.file("registry").c_str(), 1);
        fs::create_directories(dir.file("program"));
        ::setenv("TOLVEX_PROGRAM_DIR", dir.file("program").c_str(), 1);
        const std::string plugins = dir.file("PlugIns");
        fs::create_directories(plugins);
        for (const auto& [folder, file] : std::vector<std::pair<std::string, std::string>>{
                 {"all", "ID_TestWide.apl"}, {"all", "ID_TestNarrow.apl"}, {"kinds", "AM_TestW.apl"}})
            fs::create_symlink(std::string(TEST_PLUGIN_DIR) + "/" + folder + "/" + file, plugins + "/" + file);
        PlugInManagerParams params;
        params.productName = "Tolvex Test Product Name";
        PlugInManager().InitPlugInManager(params, 1, 0);
        PlugInManager().EnableSilentQuarantine();
        PlugInManager().AddPlugInFolder(plugins);
        PlugInManager().ScanPlugInFolders(-1);

        gate = std::make_unique<CCatalogAccess>(nullptr, dir.file("catalog"));
        ASSERT_EQ(REQUEST_SUCCESS, rm().CreateCatalog(gate->Handle()));
    }
    void TearDown() override {
        (void)gate->ReleaseIdleConnections();
        gate.reset();
        PlugInManager().ShutdownPlugInManager();
    }
    static CDatabaseRequestManager& rm() { return GetDatabaseRequestManager(); }
    std::int64_t addAssetType(const std::string& name) {
        CDBAssetTypeRec t;
        t.NAME = name;
        EXPECT_EQ(REQUEST_SUCCESS, rm().AddAssetType(gate->Handle(), &t));
        return t.ASST_TP_ID;
    }
    std::int64_t addFileType(const std::string& name, const std::string& extensions) {
        const std::int64_t id = gate->AddFileType(name, extensions);
        EXPECT_GT(id, 0);
        return id;
    }
    // File types by id: name and extensions.
    std::map<std::int64_t, std::pair<std::string, std::string>> fileTypes() {
        CDBFileTypeRec* all = nullptr;
        std::int64_t n = 0;
        EXPECT_EQ(REQUEST_SUCCESS, rm().GetFileTypeList(gate->Handle(), "", &all, &n));
        std::unique_ptr<CDBFileTypeRec[]> owned(all);
        std::map<std::int64_t, std::pair<std::string, std::string>> out;
        for (std::int64_t i = 0; i < n; ++i) out[owned[i].FILE_TP_ID] = {owned[i].NAME, owned[i].EXT_LIST};
        return out;
    }
    std::vector<std::int64_t> fileTypesOf(std::int64_t assetType) {
        CDBFileTypeRec* all = nullptr;
        std::int64_t n = 0;
        (void)rm().GetFileTypeListForAssetType(gate->Handle(), assetType, &all, &n);
        std::unique_ptr<CDBFileTypeRec[]> owned(all);
        std::vector<std::int64_t> ids;
        for (std::int64_t i = 0; i < n; ++i) ids.push_back(owned[i].FILE_TP_ID);
        return ids;
    }

    TempDir dir;
    std::unique_ptr<CCatalogAccess> gate;
};

TEST_F(DefaultTypesTest, TheInstalledFormatsBecomeTheCatalogsTypes) {
    ASSERT_EQ(2u, PlugInManager().GetDecoders().size());
    const std::int64_t image = addAssetType("image"), media = addAssetType("MEDIA");
    const std::int64_t tst = addFileType("tst Files", "tst");
    const std::int64_t xtst = addFileType("xtst Files", "xtst");    // matched second: merged into tst
    const std::int64_t other = addFileType("tst Stuff", "tst");     // not of the older naming
    const std::int64_t archive = addFileType("Test archive", "x");  // the archive format's name
    const std::int64_t narrow = addFileType("Test format (narrow)", "old");  // the narrow decoder's
    CDBLookupListRec list;
    list.NAME = "Image types";
    ASSERT_EQ(REQUEST_SUCCESS, rm().AddLookupList(gate->Handle(), &list));
    CDBFolderRootRec root;
    root.NAME = "/";
    root.ROOT_TYPE = "Local";
    std::int64_t top = 0;
    ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
    CDBAssetRec asset;
    asset.FOLDER_ID = top;
    asset.FILE_TP_ID = xtst;
    asset.NAME = "old.xtst";
    ASSERT_EQ(REQUEST_SUCCESS, rm().AddAsset(gate->Handle(), &asset));

    gate->InitDefaultAssetTypes(list.LUL_ID);

    // Asset types: the two found in another letter case, two made, no folder type.
    EXPECT_EQ(image, gate->GetImageAssetTypeID());
    EXPECT_EQ(media, gate->GetMediaAssetTypeID());
    EXPECT_GT(gate->GetArchiveAssetTypeID(), 0);
    EXPECT_GT(gate->GetDocumentAssetTypeID(), 0);
    EXPECT_EQ(0, gate->GetFolderAssetTypeID());
    CDBAssetTypeRec* types = nullptr;
    std::int64_t typeCount = 0;
    ASSERT_EQ(REQUEST_SUCCESS, rm().GetAssetTypeList(gate->Handle(), &types, &typeCount));
    std::unique_ptr<CDBAssetTypeRec[]> ownedTypes(types);
    std::map<std::string, std::string> described;
    for (std::int64_t i = 0; i < typeCount; ++i) described[ownedTypes[i].NAME] = ownedTypes[i].DESCR;
    EXPECT_EQ("Archive Assets", described["Archive"]);
    EXPECT_EQ("Document Assets", described["Document"]);

    // File types: the older "tst Files" took the format's name and
    // extensions, "xtst Files" was merged and deleted, the narrow decoder's
    // format (a file type of that name exists) added nothing, the others stayed.
    const auto after = fileTypes();
    EXPECT_EQ((std::pair<std::string, std::string>{"Test format", "tst"}), after.at(tst));
    EXPECT_EQ(0u, after.count(xtst));
    EXPECT_EQ((std::pair<std::string, std::string>{"tst Stuff", "tst"}), after.at(other));
    EXPECT_EQ((std::pair<std::string, std::string>{"Test format (narrow)", "old"}), after.at(narrow));
    EXPECT_EQ(6u, after.size());  // with the catalog's own "Folder" and "File"
    int named = 0;
    for (const auto& [id, t] : after) named += t.first == "Test format" ? 1 : 0;
    EXPECT_EQ(1, named);
    EXPECT_EQ((std::vector<std::int64_t>{tst}), fileTypesOf(image));
    EXPECT_EQ((std::vector<std::int64_t>{archive}), fileTypesOf(gate->GetArchiveAssetTypeID()));

    // One image-type item, keyed by the format id; the merged type's asset
    // now has the surviving file type and that image type.
    CDBLookupListItemRec* items = nullptr;
    std::int64_t itemCount = 0;
    ASSERT_TRUE(gate->GetLookupListItemList(list.LUL_ID, &items, &itemCount));
    std::unique_ptr<CDBLookupListItemRec[]> ownedItems(items);
    ASSERT_EQ(1, itemCount);
    EXPECT_EQ(std::to_string(apl::FourCC("TST")), ownedItems[0].KEY);
    EXPECT_EQ("Test format", ownedItems[0].VALUE);
    CDBAssetRec moved;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_TRUE(gate->GetAssetInfo(asset.ASSET_ID, nullptr, 0, &moved, &mask));
    EXPECT_EQ(tst, moved.FILE_TP_ID);
    EXPECT_EQ(ownedItems[0].LLITEM_ID, moved.IMAGE_TYPE);

    EXPECT_EQ(tst, gate->GetFileTypeIDByExtension("tst"));
    EXPECT_EQ(0, gate->GetFileTypeIDByExtension("none"));
}

}  // namespace
}  // namespace cat::test
