// Categories and keywords at scale, the catalog beside SQLite on the same
// data and indexes, in one run: N assets (default 1,000,000) in folders of
// 100, 1,000 categories (10 roots of 100), each asset in 3 categories (3N
// assignments, 3N/1000 assets per category) and given 1 of 100 keywords.
//
// The work, done the same way on both sides:
//  - list one category's assets: id, folder, file type, name and sort order
//    of each, in the category's own order (join row's sort order, then its id);
//  - count the assets of every category of the tree (one figure per category);
//  - the assets of one keyword that are also in one category.
// SQLite has the same tables with the indexes the catalog's tags are:
// assets by id; joins by group, by asset, and by (group, asset).
//
//   TOLVEX_BENCH_ORGANISING_DIR     where the two catalogs live (default $TMPDIR/tolvex-bench-organising)
//   TOLVEX_BENCH_ORGANISING_ASSETS  asset count (default 1000000)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/common/bench_catalog.h"
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/connection/db_connection.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_keyword_tables.h"

namespace {

using namespace cat;
using namespace bench_catalog;

constexpr int kCategories = 1000;
constexpr int kKeywords = 100;

struct Setup {
    std::string dir;
    long assets = 1000000;
    std::vector<std::int64_t> categories, keywords;  // ids in both stores (the same)
};

// The categories of asset i (0-based): three neighbours, so every category
// holds the same number of assets.
int FirstCategory(long i) { return static_cast<int>((i * 37) % kCategories); }

// The asset indexes (0-based) of each category, in ascending order.
std::vector<std::vector<long>> Members(long assets) {
    std::vector<std::vector<long>> members(kCategories);
    for (long i = 0; i < assets; ++i)
        for (int d = 0; d < 3; ++d) members[static_cast<std::size_t>((FirstCategory(i) + d) % kCategories)].push_back(i);
    return members;
}

void BuildCatalog(Setup& s, const std::string& path) {
    CDBConnection c;
    const std::int64_t rootId = CreateCatalogWithRoot(c, path);
    CDBTableManager* tm = c.Core()->TableManager();
    c.StartOptimization(1 | 2 | 4);
    std::vector<std::int64_t> assetIds, folders;
    AddAssetsInRolls(c, rootId, s.assets, nullptr, assetIds, folders);
    for (int r = 0; r < kCategories / 100; ++r) {
        int created = 0;
        std::int64_t topCat = 0;
        tm->CategoryTable()->FindOrCreatePath("Root" + std::to_string(r), true, 0, created, topCat);
        s.categories.push_back(topCat);
        for (int k = 1; k < 100; ++k) {
            std::int64_t id = 0;
            tm->CategoryTable()->FindOrCreatePath("Root" + std::to_string(r) + "\\c" + std::to_string(k), true, 0,
                                                  created, id);
            s.categories.push_back(id);
        }
    }
    for (int k = 0; k < kKeywords; ++k) {
        int created = 0;
        std::int64_t id = 0;
        tm->KeywordTable()->FindOrCreatePath("kw" + std::to_string(k), true, created, id);
        s.keywords.push_back(id);
    }
    // Each category's assets in one call; each keyword's likewise.
    std::vector<std::vector<std::int64_t>> tagged(kKeywords);
    for (long i = 0; i < s.assets; ++i) tagged[static_cast<std::size_t>(i % kKeywords)].push_back(assetIds[static_cast<std::size_t>(i)]);
    const std::vector<std::vector<long>> members = Members(s.assets);
    for (int k = 0; k < kCategories; ++k) {
        std::vector<std::int64_t> ids;
        for (long i : members[static_cast<std::size_t>(k)]) ids.push_back(assetIds[static_cast<std::size_t>(i)]);
        if (tm->JoinCategoryAssetTable()->AddRecords(s.categories[static_cast<std::size_t>(k)], ids.data(),
                                                     static_cast<int>(ids.size())) != DB_OK)
            std::exit(1);
        if (k % 100 == 99) std::fprintf(stderr, "%d categories assigned\n", k + 1);
    }
    for (int k = 0; k < kKeywords; ++k)
        if (tm->JoinKeywordAssetTable()->AddRecords(s.keywords[static_cast<std::size_t>(k)], tagged[static_cast<std::size_t>(k)].data(),
                                                    static_cast<int>(tagged[static_cast<std::size_t>(k)].size())) != DB_OK)
            std::exit(1);
    c.EndOptimization();
    c.Disconnect();
}

void BuildSqlite(const Setup& s, const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    ExecOrDie(db, "PRAGMA journal_mode=WAL; BEGIN;");
    ExecOrDie(db, "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, folder_id INTEGER, file_tp_id INTEGER, name TEXT, "
             "sort_order INTEGER);"
             "CREATE TABLE cat_join(id INTEGER PRIMARY KEY, cat_id INTEGER, asset_id INTEGER, sort_order INTEGER);"
             "CREATE TABLE kw_join(id INTEGER PRIMARY KEY, kw_id INTEGER, asset_id INTEGER, sort_order INTEGER);");
    // The same ids as the catalog: folder entries take no asset ids there.
    sqlite3_stmt* a = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO asset VALUES(?,?,?,?,0)", -1, &a, nullptr);
    for (long i = 0; i < s.assets; ++i) {
        sqlite3_bind_int64(a, 1, i + 1);
        sqlite3_bind_int64(a, 2, i / 100 + 3);
        sqlite3_bind_int64(a, 3, 2);
        const std::string name = "IMG_" + std::to_string(i) + ".jpg";
        sqlite3_bind_text(a, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_finalize(a);
    sqlite3_stmt* j = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cat_join(cat_id, asset_id, sort_order) VALUES(?,?,0)", -1, &j, nullptr);
    const std::vector<std::vector<long>> members = Members(s.assets);
    for (int k = 0; k < kCategories; ++k)
        for (long i : members[static_cast<std::size_t>(k)]) {
            sqlite3_bind_int64(j, 1, s.categories[static_cast<std::size_t>(k)]);
            sqlite3_bind_int64(j, 2, i + 1);
            sqlite3_step(j);
            sqlite3_reset(j);
        }
    sqlite3_finalize(j);
    sqlite3_prepare_v2(db, "INSERT INTO kw_join(kw_id, asset_id, sort_order) VALUES(?,?,0)", -1, &j, nullptr);
    for (int k = 0; k < kKeywords; ++k)
        for (long i = k; i < s.assets; i += kKeywords) {
            sqlite3_bind_int64(j, 1, s.keywords[static_cast<std::size_t>(k)]);
            sqlite3_bind_int64(j, 2, i + 1);
            sqlite3_step(j);
            sqlite3_reset(j);
        }
    sqlite3_finalize(j);
    ExecOrDie(db, "CREATE INDEX cat_group ON cat_join(cat_id); CREATE INDEX cat_asset ON cat_join(asset_id);"
             "CREATE INDEX cat_pair ON cat_join(cat_id, asset_id);"
             "CREATE INDEX kw_group ON kw_join(kw_id); CREATE INDEX kw_asset ON kw_join(asset_id);"
             "CREATE INDEX kw_pair ON kw_join(kw_id, asset_id); COMMIT; ANALYZE;");
    sqlite3_close(db);
}

Setup& setup() {
    static Setup s = [] {
        Setup s;
        const char* dir = std::getenv("TOLVEX_BENCH_ORGANISING_DIR");
        const char* tmp = std::getenv("TMPDIR");
        s.dir = dir && *dir ? dir : std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvex-bench-organising";
        if (const char* n = std::getenv("TOLVEX_BENCH_ORGANISING_ASSETS")) s.assets = std::max(1000L, std::atol(n));
        const std::string marker = s.dir + "/built-" + std::to_string(s.assets);
        const std::string catalog = s.dir + "/catalog";
        if (!std::filesystem::exists(marker)) {
            std::filesystem::remove_all(s.dir);
            std::filesystem::create_directories(s.dir);
            const auto t0 = std::chrono::steady_clock::now();
            BuildCatalog(s, catalog);
            const auto t1 = std::chrono::steady_clock::now();
            BuildSqlite(s, s.dir + "/peer.sqlite");
            const auto t2 = std::chrono::steady_clock::now();
            std::fprintf(stderr, "built %ld assets, %ld assignments: catalog %.1f s, SQLite %.1f s\n", s.assets,
                         3 * s.assets + s.assets, std::chrono::duration<double>(t1 - t0).count(),
                         std::chrono::duration<double>(t2 - t1).count());
            FILE* m = std::fopen(marker.c_str(), "w");
            if (m) std::fclose(m);
        } else {
            // The ids of the trees, as the build made them.
            CDBConnection c;
            c.Connect(catalog, DB_MODE_SHARED);
            CDBTableManager* tm = c.Core()->TableManager();
            for (int r = 0; r < kCategories / 100; ++r) {
                int created = 0;
                std::int64_t id = 0;
                tm->CategoryTable()->FindOrCreatePath("Root" + std::to_string(r), false, 0, created, id);
                s.categories.push_back(id);
                for (int k = 1; k < 100; ++k) {
                    tm->CategoryTable()->FindOrCreatePath("Root" + std::to_string(r) + "\\c" + std::to_string(k), false,
                                                          0, created, id);
                    s.categories.push_back(id);
                }
            }
            for (int k = 0; k < kKeywords; ++k) {
                int created = 0;
                std::int64_t id = 0;
                tm->KeywordTable()->FindOrCreatePath("kw" + std::to_string(k), false, created, id);
                s.keywords.push_back(id);
            }
            c.Disconnect();
        }
        return s;
    }();
    return s;
}

// The catalog open shared (as the program opens it) or, for comparison,
// exclusively: then the index pages need no check against other writers.
struct Catalog {
    CDBConnection c;
    CDBTableManager* tm = nullptr;
    explicit Catalog(benchmark::State& state) {
        c.Connect(setup().dir + "/catalog", state.range(1) ? DB_MODE_EXCLUSIVE : DB_MODE_SHARED);
        tm = c.Core()->TableManager();
    }
};

struct Peer {
    sqlite3* db = nullptr;
    explicit Peer(benchmark::State&) {
        sqlite3_open_v2((setup().dir + "/peer.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Peer() { sqlite3_close(db); }
};

// Arguments of every case: (category index, catalog mode, warm). Warm: one
// connection for every iteration, after one untimed run; cold: a connection
// made for each iteration outside the timing, so what a first call after
// opening loads is in the figure.
// The work keeps what it found through a const value given to
// DoNotOptimize: the overload for a variable may leave it clobbered.
template <class Connection, class Work>
void Timed(benchmark::State& state, Work&& work) {
    const bool warm = state.range(2) != 0;
    auto conn = std::make_unique<Connection>(state);
    if (warm) work(*conn);
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            conn.reset();
            conn = std::make_unique<Connection>(state);
            state.ResumeTiming();
        }
        work(*conn);
    }
}

struct Row {
    std::int64_t id, folder, type;
    std::string name;
    int order;
};

std::int64_t Category(benchmark::State& state) { return setup().categories[static_cast<std::size_t>(state.range(0))]; }
// A keyword that shares assets with the category: asset i is in categories
// (37 i) mod 1000 + {0, 1, 2} and has keyword i mod 100 (37 * 973 = 1 mod 1000).
std::int64_t Keyword(benchmark::State& state) {
    const long first = (state.range(0) + kCategories - 1) % kCategories;
    return setup().keywords[static_cast<std::size_t>((first * 973 % kCategories) % kKeywords)];
}

void BM_ListCategory_Catalog(benchmark::State& state) {
    const std::int64_t cat = Category(state);
    std::size_t n = 0;
    Timed<Catalog>(state, [&](Catalog& o) {
        CDBAssetList list;
        if (o.tm->AssetTable()->GetAssetListByCategory(cat, 0, list) != DB_OK) state.SkipWithError("list failed");
        const std::size_t got = list.Count();
        benchmark::DoNotOptimize(got);
        n = got;
    });
    state.counters["assets"] = static_cast<double>(n);
}

void BM_ListCategory_SQLite(benchmark::State& state) {
    const std::int64_t cat = Category(state);
    std::size_t n = 0;
    Timed<Peer>(state, [&](Peer& p) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(p.db,
                           "SELECT a.asset_id, a.folder_id, a.file_tp_id, a.name, a.sort_order FROM cat_join j "
                           "JOIN asset a ON a.asset_id = j.asset_id WHERE j.cat_id = ? ORDER BY j.sort_order, j.id",
                           -1, &q, nullptr);
        std::vector<Row> rows;
        sqlite3_bind_int64(q, 1, cat);
        while (sqlite3_step(q) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1), sqlite3_column_int64(q, 2),
                            reinterpret_cast<const char*>(sqlite3_column_text(q, 3)), sqlite3_column_int(q, 4)});
        sqlite3_finalize(q);
        const std::size_t got = rows.size();
        benchmark::DoNotOptimize(got);
        n = got;
    });
    state.counters["assets"] = static_cast<double>(n);
}

void BM_CountPerCategory_Catalog(benchmark::State& state) {
    std::size_t n = 0;
    Timed<Catalog>(state, [&](Catalog& o) {
        std::map<std::int64_t, long> counts;
        if (o.tm->JoinCategoryAssetTable()->CountRowsPerGroup(counts) != DB_OK) state.SkipWithError("count failed");
        const std::size_t got = counts.size();
        benchmark::DoNotOptimize(got);
        n = got;
    });
    state.counters["categories"] = static_cast<double>(n);
}

void BM_CountPerCategory_SQLite(benchmark::State& state) {
    std::size_t n = 0;
    Timed<Peer>(state, [&](Peer& p) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(p.db, "SELECT cat_id, COUNT(*) FROM cat_join GROUP BY cat_id", -1, &q, nullptr);
        std::map<std::int64_t, long> counts;
        while (sqlite3_step(q) == SQLITE_ROW) counts[sqlite3_column_int64(q, 0)] = sqlite3_column_int(q, 1);
        sqlite3_finalize(q);
        const std::size_t got = counts.size();
        benchmark::DoNotOptimize(got);
        n = got;
    });
    state.counters["categories"] = static_cast<double>(n);
}

void BM_KeywordAndCategory_Catalog(benchmark::State& state) {
    const std::int64_t cat = Category(state), kw = Keyword(state);
    std::size_t n = 0;
    Timed<Catalog>(state, [&](Catalog& o) {
        // The category's assets (the smaller group) kept when they have the keyword.
        CDBIDVector both;
        if (o.tm->JoinCategoryAssetTable()->GetGroupAssetIDs(cat, both) != DB_OK ||
            o.tm->JoinKeywordAssetTable()->KeepAssetsOfGroup(kw, both) != DB_OK)
            state.SkipWithError("query failed");
        const std::size_t got = both.size();
        benchmark::DoNotOptimize(got);
        n = got;
    });
    state.counters["assets"] = static_cast<double>(n);
}

void BM_KeywordAndCategory_SQLite(benchmark::State& state) {
    const std::int64_t cat = Category(state), kw = Keyword(state);
    std::size_t n = 0;
    Timed<Peer>(state, [&](Peer& p) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(p.db,
                           "SELECT asset_id FROM kw_join WHERE kw_id = ? INTERSECT SELECT asset_id FROM cat_join "
                           "WHERE cat_id = ?",
                           -1, &q, nullptr);
        std::vector<std::int64_t> both;
        sqlite3_bind_int64(q, 1, kw);
        sqlite3_bind_int64(q, 2, cat);
        while (sqlite3_step(q) == SQLITE_ROW) both.push_back(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
        const std::size_t got = both.size();
        benchmark::DoNotOptimize(got);
        n = got;
    });
    state.counters["assets"] = static_cast<double>(n);
}

// Interleaved: each operation on the catalog (shared, exclusive), then on
// SQLite; cold, then warm.
BENCHMARK(BM_ListCategory_Catalog)->Args({517, 0, 0})->Args({517, 1, 0})->Args({517, 0, 1})->Args({517, 1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListCategory_SQLite)->Args({517, 0, 0})->Args({517, 0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountPerCategory_Catalog)->Args({0, 0, 0})->Args({0, 1, 0})->Args({0, 0, 1})->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPerCategory_SQLite)->Args({0, 0, 0})->Args({0, 0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordAndCategory_Catalog)->Args({517, 0, 0})->Args({517, 1, 0})->Args({517, 0, 1})->Args({517, 1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordAndCategory_SQLite)->Args({517, 0, 0})->Args({517, 0, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
