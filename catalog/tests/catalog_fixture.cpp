#include "catalog/tests/catalog_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cat::test {

const std::string& BaseFolder() {
    static const std::string base = sys::testing::TestTempRoot().string();
    return base;
}

int RunPeerScript(const TempDir& dir, const std::string& script, const std::string& arg, std::string& out) {
    const std::string file = dir.file("peer.py");
    std::ofstream(file) << script;
    const std::string cmd = "/usr/bin/python3 '" + file + "' '" + arg + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    out.clear();
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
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
