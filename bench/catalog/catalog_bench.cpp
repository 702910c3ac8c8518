// Builds (once) a catalog of N assets in N/100 folders, then times opening it,
// listing one folder's assets, finding an asset by path and a name-prefix query.
//
//   TOLVEX_BENCH_CATALOG_DIR     where the catalog lives (default $TMPDIR/tolvex-bench-catalog)
//   TOLVEX_BENCH_CATALOG_ASSETS  asset count (default 1000000)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_query_interface.h"
#include "catalog/connection/db_connection.h"

namespace {

using namespace cat;

struct Setup {
    std::string path;
    long assets = 1000000;
    long folders = 10000;
    std::int64_t rootId = 1;
};

Setup& setup() {
    static Setup s = [] {
        Setup s;
        const char* dir = std::getenv("TOLVEX_BENCH_CATALOG_DIR");
        const char* tmp = std::getenv("TMPDIR");
        s.path = dir && *dir ? dir : std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvex-bench-catalog";
        if (const char* n = std::getenv("TOLVEX_BENCH_CATALOG_ASSETS")) s.assets = std::max(100L, std::atol(n));
        s.folders = std::max(1L, s.assets / 100);
        const std::string marker = s.path + "/built-" + std::to_string(s.assets);
        if (std::filesystem::exists(marker)) return s;
        std::filesystem::remove_all(s.path);
        const auto t0 = std::chrono::steady_clock::now();
        CDBConnection c;
        if (c.CreateCatalog(s.path, true, true) != DB_OK) { std::fprintf(stderr, "cannot create %s\n", s.path.c_str()); std::exit(1); }
        CDBFolderRootRec root;
        root.NAME = "/";
        root.ROOT_TYPE = "Local";
        root.DISC_ID = "bench";
        std::int64_t top = 0;
        c.GetFolderInterface()->AddFolderRoot(&root, &top);
        s.rootId = root.FOLD_RT_ID;
        const long perFolder = s.assets / s.folders;
        for (long f = 0; f < s.folders; ++f) {
            std::int64_t folder = 0;
            c.GetFolderInterface()->GetFolderIDByPath(s.rootId, "Photos/Roll" + std::to_string(f), 1, &folder);
            for (long i = 0; i < perFolder; ++i) {
                CDBAssetRec a;
                a.FOLDER_ID = folder;
                a.FILE_TP_ID = 2;
                a.NAME = "IMG_" + std::to_string(f) + "_" + std::to_string(i) + ".jpg";
                a.RATING = static_cast<int>(i % 6);
                a.SIZE = 4000000 + i;
                if (c.GetAssetInterface()->AddAsset(&a) != DB_OK) { std::fprintf(stderr, "add failed\n"); std::exit(1); }
            }
            if (f % 1000 == 999) std::fprintf(stderr, "%ld folders\n", f + 1);
        }
        c.Disconnect();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "built %ld assets in %ld folders in %.1f s\n", s.assets, s.folders, secs);
        FILE* m = std::fopen(marker.c_str(), "w");
        if (m) std::fclose(m);
        return s;
    }();
    return s;
}

void BM_OpenCatalog(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        CDBConnection c;
        if (c.Connect(s.path, DB_MODE_SHARED) != DB_OK) state.SkipWithError("connect failed");
        c.Disconnect();
    }
}

struct Open {
    CDBConnection c;
    Open() { c.Connect(setup().path, DB_MODE_SHARED); }
};

void BM_ListFolder(benchmark::State& state) {
    Setup& s = setup();
    Open o;
    std::int64_t folder = 0;
    o.c.GetFolderInterface()->GetFolderIDByPath(s.rootId, "Photos/Roll" + std::to_string(s.folders / 2), 0, &folder);
    for (auto _ : state) {
        CDBAssetList list;
        o.c.GetQueryInterface()->GetAssetListByFolder(folder, 0, &list);
        benchmark::DoNotOptimize(list.Count());
    }
}

void BM_AssetByPath(benchmark::State& state) {
    Setup& s = setup();
    Open o;
    long i = 0;
    for (auto _ : state) {
        const long f = (i * 7919) % s.folders;
        const std::string p = "Photos/Roll" + std::to_string(f) + "/IMG_" + std::to_string(f) + "_" + std::to_string(i % 100) + ".jpg";
        std::int64_t id = 0;
        if (o.c.GetQueryInterface()->GetAssetIDByPath(s.rootId, p, &id) != DB_OK) state.SkipWithError("not found");
        ++i;
    }
}

void BM_NamePrefix(benchmark::State& state) {
    Setup& s = setup();
    Open o;
    const std::string prefix = "img_" + std::to_string(s.folders / 3) + "_";
    for (auto _ : state) {
        CDBIDVector ids;
        o.c.GetQueryInterface()->FindAssetsByNamePrefix(prefix, &ids);
        benchmark::DoNotOptimize(ids.size());
    }
}

BENCHMARK(BM_OpenCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetByPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NamePrefix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
