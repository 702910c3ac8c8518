#include "catalog/tests/catalog_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace cat::test {

const std::string& BaseFolder() {
    static const std::string base = sys::testing::TestTempRoot().string();
    return base;
}

void CatalogTest::SetUp() {
    // Each test program is its own process: the overrides stay private to it.
    ::setenv("TOLVEX_ROAMINGAPPDATA_DIR", dir.file("data").c_str(), 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    ::setenv("TOLVEX_REGISTRY_DIR", dir.file("registry").c_str(), 1);
    catalogPath = DefaultCatalogPath().string();
}

void CatalogTest::CreateAndConnect(int mode) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, mode));
}

std::int64_t CatalogTest::AddRoot(const std::string& name) {
    CDBFolderRootRec root;
    root.NAME = name;
    root.ROOT_TYPE = "Local";
    root.DISC_ID = "disc-" + name;
    std::int64_t top = 0;
    EXPECT_EQ(DB_OK, conn.GetFolderInterface()->AddFolderRoot(&root, &top));
    rootId = root.FOLD_RT_ID;
    return top;
}

std::int64_t CatalogTest::AddAsset(std::int64_t folder, const std::string& name, int rating) {
    CDBAssetRec a;
    a.FOLDER_ID = folder;
    a.FILE_TP_ID = 2;
    a.NAME = name;
    a.RATING = rating;
    EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a)) << name;
    return a.ASSET_ID;
}

}  // namespace cat::test
