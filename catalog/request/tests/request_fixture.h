// A catalog on disk in a private folder, reached through the request
// manager with a local handle, and a few rows every request test can use.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "catalog/request/request_manager.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {

class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOLVEX_ROAMINGAPPDATA_DIR", dir.file("data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        path = dir.file("catalog");
        db = std::make_unique<CLocalDatabase>(path);
    }
    void TearDown() override {
        // The pool keeps no connection of a removed folder.
        (void)rm().ReleaseIdleConnections(db.get());
    }
    CDatabaseRequestManager& rm() { return GetDatabaseRequestManager(); }

    // Creates the catalog, a local root with its top folder and three assets.
    void Populate() {
        ASSERT_EQ(REQUEST_SUCCESS, rm().CreateCatalog(db.get()));
        CDBFolderRootRec root;
        root.NAME = "C:";
        root.ROOT_TYPE = "Local";
        root.DISC_ID = "disc";
        ASSERT_EQ(REQUEST_SUCCESS, rm().AddFolderRoot(db.get(), &root, &top));
        rootId = root.FOLD_RT_ID;
        for (int i = 0; i < 3; ++i) assets[i] = AddAsset("a" + std::to_string(i) + ".jpg", i + 1);
    }
    std::int64_t AddAsset(const std::string& name, int rating = 0) {
        CDBAssetRec a;
        a.FOLDER_ID = top;
        a.FILE_TP_ID = 2;
        a.NAME = name;
        a.RATING = rating;
        EXPECT_EQ(REQUEST_SUCCESS, rm().AddAsset(db.get(), &a)) << name;
        return a.ASSET_ID;
    }

    TempDir dir;
    std::string path;
    std::unique_ptr<CLocalDatabase> db;
    std::int64_t rootId = 0, top = 0;
    std::int64_t assets[3] = {0, 0, 0};
};

}  // namespace cat::test
