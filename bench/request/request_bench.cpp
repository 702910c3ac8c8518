// Reads and writes through the catalog gateway beside SQLite, in one
// interleaved run: N assets (default 100,000) in folders of 100.
//
// The work, the same on both sides, split evenly over 1 or 8 threads that
// share one catalog (the program's one gateway; one SQLite connection per
// thread, as SQLite wants):
//   reads:  every asset once, by id, with the record the program's lists
//           read (id, folder, file type, name, sort order, rating, dates);
//   writes: every asset's rating set once, by id, each write its own
//           transaction (the gateway writes each request at once; SQLite in
//           autocommit). SQLite in WAL mode with synchronous=NORMAL (a
//           commit is not synced until the checkpoint, as the catalog's
//           record log is synced on a flush, not on each write) and, as a
//           second peer, synchronous=FULL.
// Asset ids are visited in a scattered order (a stride prime to N).
//
//   TOLVEX_BENCH_REQUEST_DIR     where the two catalogs live (default $TMPDIR/tolvex-bench-request-<N>)
//   TOLVEX_BENCH_REQUEST_ASSETS  asset count (default 100000)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_catalog.h"
#include "bench/common/peer_ratio.h"
#include "catalog/access/catalog_access.h"
#include "catalog/connection/db_connection.h"
#include "catalog/request/request_manager.h"
#include "core/threads/thread_lib.h"

namespace {

using namespace cat;
using namespace bench_catalog;

struct Setup {
    std::string dir;
    long assets = 100000;
    std::vector<std::int64_t> ids;  // in visiting order
    std::unique_ptr<CCatalogAccess> gateway;
};

CDBTimestamp DateOf(long i) { return JoinTimestamp({2010, 1, 1, 12, 0, 0, 0}) + (i * 37 % 3650) * 864000000000ULL; }

void Build(Setup& s, const std::string& path, const std::string& peer) {
    CDBConnection c;
    const std::int64_t root = CreateCatalogWithRoot(c, path);
    c.StartOptimization(1 | 2 | 4);
    std::vector<std::int64_t> ids, folders;
    AddAssetsInRolls(
        c, root, s.assets,
        [](long i, CDBAssetRec& a) {
            a.RATING = static_cast<int>(i % 6);
            a.EXIFDATE = DateOf(i);
        },
        ids, folders);
    c.EndOptimization();
    c.Disconnect();

    std::filesystem::remove(peer);
    sqlite3* db = nullptr;
    if (sqlite3_open(peer.c_str(), &db) != SQLITE_OK) std::exit(1);
    ExecOrDie(db, "PRAGMA journal_mode=WAL; BEGIN;"
                  "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, folder_id INTEGER, file_tp_id INTEGER, name TEXT, "
                  "sort_order INTEGER, rating INTEGER, exifdate INTEGER, dbaddate INTEGER, dblmt INTEGER);");
    InsertRows(db, "INSERT INTO asset VALUES(?,?,2,?,0,?,?,0,0)", s.assets, [&](sqlite3_stmt* a, long i) {
        const std::string name = "IMG_" + std::to_string(i) + ".jpg";
        sqlite3_bind_int64(a, 1, ids[static_cast<std::size_t>(i)]);
        sqlite3_bind_int64(a, 2, folders[static_cast<std::size_t>(i)]);
        sqlite3_bind_text(a, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(a, 4, static_cast<int>(i % 6));
        sqlite3_bind_int64(a, 5, static_cast<sqlite3_int64>(DateOf(i)));
    });
    ExecOrDie(db, "CREATE INDEX a_folder ON asset(folder_id); CREATE INDEX a_rating ON asset(rating); COMMIT; ANALYZE;");
    sqlite3_close(db);
}

Setup& setup() {
    static Setup s = [] {
        Setup s;
        const char* dir = std::getenv("TOLVEX_BENCH_REQUEST_DIR");
        const char* tmp = std::getenv("TMPDIR");
        if (const char* n = std::getenv("TOLVEX_BENCH_REQUEST_ASSETS")) s.assets = std::max(1000L, std::atol(n));
        s.dir = dir && *dir ? dir
                            : std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvex-bench-request-" + std::to_string(s.assets);
        const std::string marker = s.dir + "/built-" + std::to_string(s.assets);
        if (!std::filesystem::exists(marker)) {
            std::filesystem::remove_all(s.dir);
            std::filesystem::create_directories(s.dir);
            const auto t0 = std::chrono::steady_clock::now();
            Build(s, s.dir + "/catalog", s.dir + "/peer.sqlite");
            std::fprintf(stderr, "built %ld assets in %.1f s\n", s.assets,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            if (FILE* m = std::fopen(marker.c_str(), "w")) std::fclose(m);
        }
        // The ids as the catalog holds them, in a scattered order.
        CDBConnection c;
        if (c.Connect(s.dir + "/catalog", DB_MODE_SHARED) != DB_OK) std::exit(1);
        std::vector<std::int64_t> ids;
        {
            sqlite3* db = nullptr;
            sqlite3_open_v2((s.dir + "/peer.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, "SELECT asset_id FROM asset ORDER BY asset_id", -1, &q, nullptr);
            while (sqlite3_step(q) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(q, 0));
            sqlite3_finalize(q);
            sqlite3_close(db);
        }
        c.Disconnect();
        const std::size_t n = ids.size();
        std::size_t stride = 7919;
        while (std::gcd(stride, n) != 1) ++stride;
        for (std::size_t k = 0, at = 0; k < n; ++k, at = (at + stride) % n) s.ids.push_back(ids[at]);
        s.gateway = std::make_unique<CCatalogAccess>(nullptr, s.dir + "/catalog");
        return s;
    }();
    return s;
}

// Runs work(thread, from, to) on the benchmark's argument of threads, each
// on its share of the ids; false when one of them failed.
template <typename Work>
bool OnThreads(const benchmark::State& state, Work work) {
    const std::size_t n = setup().ids.size(), threads = static_cast<std::size_t>(state.range(0));
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            if (!work(t, n * t / threads, n * (t + 1) / threads)) ok = false;
        });
    for (std::thread& th : pool) th.join();
    return ok.load();
}

// The rating's bit of the asset field mask.
constexpr std::uint64_t kRating = 1ull << 25;
constexpr std::uint64_t kReadMask = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME |
                                    AssetMask::SORT_ORDER | kRating | AssetMask::EXIFDATE;

void BM_Read_Gateway(benchmark::State& state) {
    CCatalogAccess& gate = *setup().gateway;
    for (auto _ : state) {
        const bool ok = OnThreads(state, [&](std::size_t, std::size_t from, std::size_t to) {
            long sum = 0;
            for (std::size_t k = from; k < to; ++k) {
                CDBAssetRec rec;
                std::uint64_t mask = kReadMask;
                if (!gate.GetAssetInfo(setup().ids[k], nullptr, 0, &rec, &mask)) return false;
                sum += rec.RATING + static_cast<long>(rec.NAME.size());
            }
            benchmark::DoNotOptimize(sum);
            return true;
        });
        if (!ok) state.SkipWithError("read failed");
    }
}

// One SQLite connection per thread with its prepared statement, opened
// before the timing.
struct Peer {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    Peer(const char* synchronous, const char* sql) {
        sqlite3_open_v2((setup().dir + "/peer.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_busy_timeout(db, 60000);
        ExecOrDie(db, std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + synchronous);
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    }
    ~Peer() {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

std::vector<std::unique_ptr<Peer>> Peers(const benchmark::State& state, const char* synchronous, const char* sql) {
    std::vector<std::unique_ptr<Peer>> peers;
    for (long t = 0; t < state.range(0); ++t) peers.push_back(std::make_unique<Peer>(synchronous, sql));
    return peers;
}

void BM_Read_SQLite(benchmark::State& state) {
    auto peers = Peers(state, "NORMAL",
                       "SELECT asset_id, folder_id, file_tp_id, name, sort_order, rating, exifdate FROM asset "
                       "WHERE asset_id = ?");
    for (auto _ : state) {
        const bool ok = OnThreads(state, [&](std::size_t t, std::size_t from, std::size_t to) {
            sqlite3_stmt* q = peers[t]->statement;
            long sum = 0;
            for (std::size_t k = from; k < to; ++k) {
                sqlite3_bind_int64(q, 1, setup().ids[k]);
                if (sqlite3_step(q) != SQLITE_ROW) return false;
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(q, 3));
                sum += sqlite3_column_int(q, 5) + static_cast<long>(name.size());
                sqlite3_reset(q);
            }
            benchmark::DoNotOptimize(sum);
            return true;
        });
        if (!ok) state.SkipWithError("read failed");
    }
}

// Each repetition writes ratings the previous one did not leave.
std::atomic<int> g_round{0};

void BM_Write_Gateway(benchmark::State& state) {
    CCatalogAccess& gate = *setup().gateway;
    for (auto _ : state) {
        const int round = g_round.fetch_add(1);
        const bool ok = OnThreads(state, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                CDBAssetRec change;
                change.ASSET_ID = setup().ids[k];
                change.RATING = static_cast<int>((k + static_cast<std::size_t>(round)) % 6);
                change.FieldMask = kRating;
                if (gate.UpdateAssets(&change, 0, 0) != REQUEST_SUCCESS) return false;
            }
            return true;
        });
        if (!ok) state.SkipWithError("write failed");
    }
}

void WriteSQLite(benchmark::State& state, const char* synchronous) {
    auto peers = Peers(state, synchronous, "UPDATE asset SET rating = ? WHERE asset_id = ?");
    for (auto _ : state) {
        const int round = g_round.fetch_add(1);
        const bool ok = OnThreads(state, [&](std::size_t t, std::size_t from, std::size_t to) {
            sqlite3_stmt* u = peers[t]->statement;
            for (std::size_t k = from; k < to; ++k) {
                sqlite3_bind_int(u, 1, static_cast<int>((k + static_cast<std::size_t>(round)) % 6));
                sqlite3_bind_int64(u, 2, setup().ids[k]);
                if (sqlite3_step(u) != SQLITE_DONE) return false;
                sqlite3_reset(u);
            }
            return true;
        });
        if (!ok) state.SkipWithError("write failed");
    }
}

void BM_Write_SQLite(benchmark::State& state) { WriteSQLite(state, "NORMAL"); }
void BM_Write_SQLiteFull(benchmark::State& state) { WriteSQLite(state, "FULL"); }

#define TOLVEX_REQUEST_BENCH(fn) \
    BENCHMARK(fn)->Arg(1)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)
TOLVEX_REQUEST_BENCH(BM_Read_Gateway);
TOLVEX_REQUEST_BENCH(BM_Read_SQLite);
TOLVEX_REQUEST_BENCH(BM_Write_Gateway);
TOLVEX_REQUEST_BENCH(BM_Write_SQLite);
TOLVEX_REQUEST_BENCH(BM_Write_SQLiteFull);

}  // namespace

int main(int argc, char** argv) {
    if (!StartThreadLibrary(1033)) return 1;
    setup();
    const std::string n = std::to_string(setup().ids.size());
    const std::string reads = n + " asset reads by id (id, folder, file type, name, sort order, rating, EXIF date)";
    const std::string writes = n + " rating writes by id, each its own transaction";
    const int rc = bench_peer::Main(
        argc, argv,
        {{"BM_Read_Gateway/1", "BM_Read_SQLite/1",
          "1 thread: " + reads},
         {"BM_Read_Gateway/8", "BM_Read_SQLite/8",
          "8 threads: " + reads},
         {"BM_Write_Gateway/1", "BM_Write_SQLite/1",
          "1 thread, SQLite synchronous=NORMAL: " + writes},
         {"BM_Write_Gateway/8", "BM_Write_SQLite/8",
          "8 threads, SQLite synchronous=NORMAL: " + writes},
         {"BM_Write_Gateway/1", "BM_Write_SQLiteFull/1",
          "1 thread, SQLite synchronous=FULL: " + writes},
         {"BM_Write_Gateway/8", "BM_Write_SQLiteFull/8",
          "8 threads, SQLite synchronous=FULL: " + writes}},
        5);
    setup().gateway.reset();
    StopThreadLibrary();
    return rc;
}
