// A catalog search at scale beside SQLite, in one interleaved run: N assets
// (default 1,000,000) in folders of 100, rating (i * 7) mod 6, an EXIF date
// (37 i) mod 3650 days after 2010-01-01, and one of 100 keywords (i mod 100).
//
// The work, the same on both sides: the assets whose rating is at least 3,
// that have one keyword and whose date lies in one year, neither online nor
// remote, each read with its id, folder, file type, name and sort order
// (the search's default record). The catalog runs it as the program does
// (GetAssetList: one search over the Asset table, the keyword join and the
// date and rating tags); SQLite has the same tables with the indexes the
// catalog's tags are (asset by id, rating, date, folder, file type; joins by
// keyword, by asset and by the pair) and ANALYZE statistics. The keyword
// changes from one repetition to the next, the same on both sides.
//
//   TOLVEX_BENCH_SEARCH_DIR     where the two catalogs live (default $TMPDIR/tolvex-bench-search-<N>)
//   TOLVEX_BENCH_SEARCH_ASSETS  asset count (default 1000000)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_catalog.h"
#include "bench/common/peer_ratio.h"
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/connection/db_connection.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/search/db_asset_list_query.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_keyword_tables.h"

namespace {

using namespace cat;
using namespace bench_catalog;

constexpr int kKeywords = 100;

struct Setup {
    std::string dir;
    long assets = 1000000;
    std::vector<std::int64_t> keywords;
};

CDBTimestamp Day(long days) {
    DateParts p{2010, 1, 1, 12, 0, 0, 0};
    return JoinTimestamp(p) + static_cast<CDBTimestamp>(days) * 864000000000ULL;
}
int RatingOf(long i) { return static_cast<int>(i * 7 % 6); }
CDBTimestamp DateOf(long i) { return Day(i * 37 % 3650); }
// The year searched: 2015.
CDBTimestamp From() { return JoinTimestamp({2015, 1, 1, 0, 0, 0, 0}); }
CDBTimestamp To() { return JoinTimestamp({2015, 12, 31, 23, 59, 59, 0}); }

void Build(Setup& s, const std::string& path, const std::string& peer) {
    CDBConnection c;
    const std::int64_t root = CreateCatalogWithRoot(c, path);
    CDBTableManager* tm = c.Core()->TableManager();
    c.StartOptimization(1 | 2 | 4);
    std::vector<std::int64_t> ids, folders;
    AddAssetsInRolls(
        c, root, s.assets,
        [](long i, CDBAssetRec& a) {
            a.RATING = RatingOf(i);
            a.EXIFDATE = DateOf(i);
        },
        ids, folders);
    std::vector<std::vector<std::int64_t>> tagged(kKeywords);
    for (long i = 0; i < s.assets; ++i) tagged[static_cast<std::size_t>(i % kKeywords)].push_back(ids[static_cast<std::size_t>(i)]);
    for (int k = 0; k < kKeywords; ++k) {
        int created = 0;
        std::int64_t id = 0;
        tm->KeywordTable()->FindOrCreatePath("kw" + std::to_string(k), true, created, id);
        s.keywords.push_back(id);
        const auto& list = tagged[static_cast<std::size_t>(k)];
        if (tm->JoinKeywordAssetTable()->AddRecords(id, list.data(), static_cast<int>(list.size())) != DB_OK) std::exit(1);
    }
    c.EndOptimization();
    c.Disconnect();

    std::filesystem::remove(peer);
    sqlite3* db = nullptr;
    if (sqlite3_open(peer.c_str(), &db) != SQLITE_OK) std::exit(1);
    ExecOrDie(db, "PRAGMA journal_mode=WAL; BEGIN;"
             "CREATE TABLE asset(asset_id INTEGER PRIMARY KEY, folder_id INTEGER, file_tp_id INTEGER, name TEXT, "
             "sort_order INTEGER, rating INTEGER, exifdate INTEGER, qelonline INTEGER, isremote INTEGER);"
             "CREATE TABLE kw_join(id INTEGER PRIMARY KEY, kw_id INTEGER, asset_id INTEGER, sort_order INTEGER);");
    InsertRows(db, "INSERT INTO asset VALUES(?,?,2,?,0,?,?,0,0)", s.assets, [&](sqlite3_stmt* a, long i) {
        const std::string name = "IMG_" + std::to_string(i) + ".jpg";
        sqlite3_bind_int64(a, 1, ids[static_cast<std::size_t>(i)]);
        sqlite3_bind_int64(a, 2, folders[static_cast<std::size_t>(i)]);
        sqlite3_bind_text(a, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(a, 4, RatingOf(i));
        sqlite3_bind_int64(a, 5, static_cast<sqlite3_int64>(DateOf(i)));
    });
    sqlite3_stmt* j = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kw_join(kw_id, asset_id, sort_order) VALUES(?,?,0)", -1, &j, nullptr);
    for (int k = 0; k < kKeywords; ++k)
        for (std::int64_t id : tagged[static_cast<std::size_t>(k)]) {
            sqlite3_bind_int64(j, 1, s.keywords[static_cast<std::size_t>(k)]);
            sqlite3_bind_int64(j, 2, id);
            sqlite3_step(j);
            sqlite3_reset(j);
        }
    sqlite3_finalize(j);
    ExecOrDie(db, "CREATE INDEX a_rating ON asset(rating); CREATE INDEX a_date ON asset(exifdate);"
             "CREATE INDEX a_folder ON asset(folder_id); CREATE INDEX a_type ON asset(file_tp_id);"
             "CREATE INDEX kw_group ON kw_join(kw_id); CREATE INDEX kw_asset ON kw_join(asset_id);"
             "CREATE INDEX kw_pair ON kw_join(kw_id, asset_id); COMMIT; ANALYZE;");
    sqlite3_close(db);
}

Setup& setup() {
    static Setup s = [] {
        Setup s;
        const char* dir = std::getenv("TOLVEX_BENCH_SEARCH_DIR");
        const char* tmp = std::getenv("TMPDIR");
        if (const char* n = std::getenv("TOLVEX_BENCH_SEARCH_ASSETS")) s.assets = std::max(1000L, std::atol(n));
        s.dir = dir && *dir ? dir
                            : std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvex-bench-search-" + std::to_string(s.assets);
        const std::string marker = s.dir + "/built-" + std::to_string(s.assets);
        const std::string catalog = s.dir + "/catalog";
        if (!std::filesystem::exists(marker)) {
            std::filesystem::remove_all(s.dir);
            std::filesystem::create_directories(s.dir);
            const auto t0 = std::chrono::steady_clock::now();
            Build(s, catalog, s.dir + "/peer.sqlite");
            std::fprintf(stderr, "built %ld assets in %.1f s\n", s.assets,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            FILE* m = std::fopen(marker.c_str(), "w");
            if (m) std::fclose(m);
        } else {
            CDBConnection c;
            c.Connect(catalog, DB_MODE_SHARED);
            for (int k = 0; k < kKeywords; ++k) {
                int created = 0;
                std::int64_t id = 0;
                c.Core()->TableManager()->KeywordTable()->FindOrCreatePath("kw" + std::to_string(k), false, created, id);
                s.keywords.push_back(id);
            }
            c.Disconnect();
        }
        return s;
    }();
    return s;
}

struct Row {
    std::int64_t id, folder, type;
    std::string name;
    int order;
};

// The keyword of a repetition: the same sequence on both sides.
std::int64_t KeywordOf(long n) { return setup().keywords[static_cast<std::size_t>((n * 37 + 11) % kKeywords)]; }

// Argument: the catalog's open mode (0 shared, as the program opens it; 2
// exclusive).
void BM_Search_Catalog(benchmark::State& state) {
    CDBConnection c;
    if (c.Connect(setup().dir + "/catalog", static_cast<int>(state.range(0))) != DB_OK) state.SkipWithError("connect");
    CDBSearchCriteria criteria;
    criteria.Phrases.resize(1);
    criteria.Phrases[0].Field = "16";  // the rating
    criteria.Phrases[0].Operator = 6;
    criteria.Phrases[0].Value = "3";
    criteria.DateFieldID = 23;  // the EXIF date
    criteria.DateRanges = {CDBDateRangeRec(From(), To())};
    // The columns the SQLite side reads: id, folder, file type, name, sort order.
    criteria.FetchMask = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME | AssetMask::SORT_ORDER;
    long n = 0;
    std::size_t found = 0;
    auto once = [&] {
        criteria.KeywordIDs = {KeywordOf(n++)};
        CDBAssetList list;
        if (GetAssetList(*c.Core(), criteria, &list, nullptr) != DB_OK) state.SkipWithError("search failed");
        const std::size_t got = list.Count();
        benchmark::DoNotOptimize(got);
        found = got;
    };
    once();
    for (auto _ : state) once();
    state.counters["assets"] = static_cast<double>(found);
}

void BM_Search_SQLite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((setup().dir + "/peer.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long n = 0;
    std::size_t found = 0;
    auto once = [&] {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT asset_id, folder_id, file_tp_id, name, sort_order FROM asset WHERE rating >= 3 "
                           "AND exifdate >= ? AND exifdate <= ? AND qelonline = 0 AND isremote = 0 AND asset_id IN "
                           "(SELECT asset_id FROM kw_join WHERE kw_id = ?)",
                           -1, &q, nullptr);
        sqlite3_bind_int64(q, 1, static_cast<sqlite3_int64>(From()));
        sqlite3_bind_int64(q, 2, static_cast<sqlite3_int64>(To()));
        sqlite3_bind_int64(q, 3, KeywordOf(n++));
        std::vector<Row> rows;
        while (sqlite3_step(q) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1), sqlite3_column_int64(q, 2),
                            reinterpret_cast<const char*>(sqlite3_column_text(q, 3)), sqlite3_column_int(q, 4)});
        sqlite3_finalize(q);
        const std::size_t got = rows.size();
        benchmark::DoNotOptimize(got);
        found = got;
    };
    once();
    for (auto _ : state) once();
    sqlite3_close(db);
    state.counters["assets"] = static_cast<double>(found);
}

BENCHMARK(BM_Search_Catalog)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_SQLite)->Unit(benchmark::kMillisecond);

}  // namespace

// Both sides find the same assets (checked once before the timing).
bool SameAnswers() {
    CDBConnection c;
    c.Connect(setup().dir + "/catalog", DB_MODE_SHARED);
    CDBSearchCriteria criteria;
    criteria.Phrases.resize(1);
    criteria.Phrases[0].Field = "16";
    criteria.Phrases[0].Operator = 6;
    criteria.Phrases[0].Value = "3";
    criteria.DateFieldID = 23;
    criteria.DateRanges = {CDBDateRangeRec(From(), To())};
    criteria.KeywordIDs = {KeywordOf(0)};
    CDBAssetList list;
    GetAssetList(*c.Core(), criteria, &list, nullptr);
    std::vector<std::int64_t> ours = list.Ids(), theirs;
    sqlite3* db = nullptr;
    sqlite3_open_v2((setup().dir + "/peer.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT asset_id FROM asset WHERE rating >= 3 AND exifdate >= ? AND exifdate <= ? AND asset_id "
                       "IN (SELECT asset_id FROM kw_join WHERE kw_id = ?)",
                       -1, &q, nullptr);
    sqlite3_bind_int64(q, 1, static_cast<sqlite3_int64>(From()));
    sqlite3_bind_int64(q, 2, static_cast<sqlite3_int64>(To()));
    sqlite3_bind_int64(q, 3, KeywordOf(0));
    while (sqlite3_step(q) == SQLITE_ROW) theirs.push_back(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::fprintf(stderr, "one query: catalog %zu assets, SQLite %zu assets%s\n", ours.size(), theirs.size(),
                 ours == theirs ? ", the same" : ", DIFFERENT");
    return ours == theirs;
}

int main(int argc, char** argv) {
    setup();
    if (!SameAnswers()) return 1;
    const char* what = "rating >= 3, one keyword, one year of EXIF dates, not online or remote, on 1,000,000 "
                       "assets; each found asset read with id, folder, file type, name, sort order";
    return bench_peer::Main(argc, argv,
                            {{"BM_Search_Catalog/0", "BM_Search_SQLite", std::string("shared: ") + what},
                             {"BM_Search_Catalog/2", "BM_Search_SQLite", std::string("exclusive: ") + what}},
                            9);
}
