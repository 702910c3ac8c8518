// What the catalog benches build the same way: a new catalog with one local
// root, assets in folders of 100 ("Photos/Roll<f>", "IMG_<i>.jpg", file type
// 2) added in one optimisation, and SQLite statements that end the program
// when they fail.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/connection/db_connection.h"

namespace bench_catalog {

inline void ExecOrDie(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        std::exit(1);
    }
}

// Creates the catalog with its root "/" (type "Local", disc "bench"); the
// root's id.
inline std::int64_t CreateCatalogWithRoot(cat::CDBConnection& c, const std::string& path) {
    if (c.CreateCatalog(path, true, true) != cat::DB_OK) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    cat::CDBFolderRootRec root;
    root.NAME = "/";
    root.ROOT_TYPE = "Local";
    root.DISC_ID = "bench";
    std::int64_t top = 0;
    c.GetFolderInterface()->AddFolderRoot(&root, &top);
    return root.FOLD_RT_ID;
}

// Adds `count` assets in folders of 100 under the root (each record filled
// further by `fill` with its number); their ids and folders in order.
inline void AddAssetsInRolls(cat::CDBConnection& c, std::int64_t rootId, long count,
                             const std::function<void(long, cat::CDBAssetRec&)>& fill,
                             std::vector<std::int64_t>& ids, std::vector<std::int64_t>& folders) {
    ids.reserve(static_cast<std::size_t>(count));
    folders.reserve(static_cast<std::size_t>(count));
    for (long f = 0; f * 100 < count; ++f) {
        std::int64_t folder = 0;
        c.GetFolderInterface()->GetFolderIDByPath(rootId, "Photos/Roll" + std::to_string(f), 1, &folder);
        for (long i = f * 100; i < std::min(count, f * 100 + 100); ++i) {
            cat::CDBAssetRec a;
            a.FOLDER_ID = folder;
            a.FILE_TP_ID = 2;
            a.NAME = "IMG_" + std::to_string(i) + ".jpg";
            if (fill) fill(i, a);
            if (c.GetAssetInterface()->AddAsset(&a) != cat::DB_OK) std::exit(1);
            ids.push_back(a.ASSET_ID);
            folders.push_back(folder);
        }
        if (f % 1000 == 999) std::fprintf(stderr, "%ld assets\n", (f + 1) * 100);
    }
}

// Runs the prepared insert once per asset, `bind` binding asset i's values.
inline void InsertRows(sqlite3* db, const char* sql, long count, const std::function<void(sqlite3_stmt*, long)>& bind) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (long i = 0; i < count; ++i) {
        bind(s, i);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

}  // namespace bench_catalog
