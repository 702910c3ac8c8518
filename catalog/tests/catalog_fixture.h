// Shared helpers of the catalog tests: a private temporary home per test,
// with the roaming data folder and the temporary folder pointed inside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "catalog/api/db_asset_interface.h"
#include "platform/system/testing/temp_dir.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_query_interface.h"
#include "catalog/connection/db_connection.h"

namespace cat::test {

// The base folder as the process started: the tests point TMPDIR into their
// own folders, and a later test must not nest inside an earlier one's.
const std::string& BaseFolder();

// A fresh folder under BaseFolder(), removed afterwards.
class TempDir : public sys::testing::TempDir {
public:
    TempDir() : sys::testing::TempDir("catalog", BaseFolder()), path_(string()) {}
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a python3 script (written into dir) with one argument: its exit code,
// its output and errors in out.
int RunPeerScript(const TempDir& dir, const std::string& script, const std::string& arg, std::string& out);

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Creates the catalog in catalogPath and connects in the given mode.
    void CreateAndConnect(int mode = DB_MODE_SHARED);
    // Adds a local root (and its top folder); answers the top folder id.
    std::int64_t AddRoot(const std::string& name = "C:");
    // Adds an asset to a folder with the general file type; answers its id.
    std::int64_t AddAsset(std::int64_t folder, const std::string& name, int rating = 0);

    TempDir dir;
    std::string catalogPath;
    CDBConnection conn;
    std::int64_t rootId = 0;
};

}  // namespace cat::test
