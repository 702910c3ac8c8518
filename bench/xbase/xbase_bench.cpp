// The engine and SQLite side by side on the same data: a table shaped like the
// catalog's asset table (56 fields, 20 tags, the same rows and indexes on both
// sides). Rows: $XBASE_BENCH_ROWS (default 1,000,000). $XBASE_BENCH_DIR keeps
// the two tables between runs (made once); otherwise a temporary folder.
//
// The bulk append (when the tables are made) is timed once on each side; then
// the pairs run as interleaved repetitions and their ratios ours / SQLite are
// printed (bench/common/peer_ratio.h): rebuild all tags (REINDEX); one edited
// row made durable (our write + flush against an UPDATE commit, with SQLite's
// WAL at synchronous=FULL, which syncs the log at each commit as our flush
// syncs its record log, and at synchronous=NORMAL, which does not sync at
// commit); random id seeks; the ordered walk of the 240-byte name tag with
// field reads; an indexed query with about 1k hits; an unindexed query. After
// them, once each: reopening the table and the first seek after the open
// (ours only), and in a temporary folder a pack with 10% deleted.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common/peer_ratio.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4.h"
#include "platform/xbase/relate4.h"

namespace {

using namespace xbase;

long rows() {
    const char* e = std::getenv("XBASE_BENCH_ROWS");
    return e && std::atol(e) > 0 ? std::atol(e) : 1000000L;
}

bool keptDir() {
    const char* e = std::getenv("XBASE_BENCH_DIR");
    return e && *e;
}

std::string benchDir() {
    static std::string dir = [] {
        if (keptDir()) {
            std::string d = std::getenv("XBASE_BENCH_DIR");
            std::filesystem::create_directories(d);
            return d;
        }
        const char* t = std::getenv("TMPDIR");
        std::string d = std::string(t && *t ? t : "/tmp") + "/xbase-bench-XXXXXX";
        if (!::mkdtemp(d.data())) std::abort();
        return d;
    }();
    return dir;
}

// 56 fields: ID, TS, NAME (254), FOLDER_ID, 20 integers, 15 doubles, 12 short texts, 4 date-times, 1 memo.
struct Schema {
    std::vector<std::pair<std::string, char>> cols;
    Schema() {
        cols = {{"ID", 'B'}, {"TS", '7'}, {"NAME", 'C'}, {"FOLDER_ID", 'B'}};
        for (int i = 0; i < 20; ++i) cols.push_back({"I" + std::to_string(i), 'I'});
        for (int i = 0; i < 15; ++i) cols.push_back({"D" + std::to_string(i), 'B'});
        for (int i = 0; i < 12; ++i) cols.push_back({"S" + std::to_string(i), 'C'});
        for (int i = 0; i < 4; ++i) cols.push_back({"T" + std::to_string(i), 'T'});
        cols.push_back({"NOTE", 'M'});
    }
};

// 20 tags: ids (2), name, folder, 16 on integer, double and text fields.
std::vector<std::pair<std::string, std::string>> tagExprs() {
    std::vector<std::pair<std::string, std::string>> t = {
        {"ID_TAG", "ID"}, {"ID_ND_TAG", "ID"}, {"NAME", "LEFT(UPPER(NAME), 240)"}, {"FOLDER", "FOLDER_ID"}};
    for (int i = 0; i < 8; ++i) t.push_back({"I" + std::to_string(i), "I" + std::to_string(i)});
    for (int i = 0; i < 4; ++i) t.push_back({"D" + std::to_string(i), "D" + std::to_string(i)});
    for (int i = 0; i < 4; ++i) t.push_back({"S" + std::to_string(i), "UPPER(S" + std::to_string(i) + ")"});
    return t;
}

std::string nameOf(long i) {
    char b[64];
    std::snprintf(b, sizeof b, "IMG_%08ld_%05ld.jpg", (i * 2654435761L) % 100000000L, i % 99991);
    return b;
}

struct XbaseSide {
    Code4 code;
    Data4 d;
} xb;

sqlite3* db = nullptr;

void checkSql(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

double secondsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void bulkAppendXbase() {
    Schema s;
    Field4info fi;
    for (auto& [n, t] : s.cols) {
        const int len = t == 'C' ? (n == "NAME" ? 254 : 20) : 0;
        fi.add(n.c_str(), t, len, 0, n == "ID" ? r4autoIncrement : n == "TS" ? r4autoTimestamp : 0);
    }
    Tag4info ti;
    for (auto& [n, e] : tagExprs()) ti.add(n.c_str(), e.c_str(), n == "ID_ND_TAG" ? ".NOT. DELETED()" : nullptr, n.rfind("ID", 0) == 0 ? r4unique : 0);
    xb.code.safety = 0;
    if (xb.d.create(xb.code, (benchDir() + "/Asset").c_str(), fi, &ti) != 0) std::abort();
    std::vector<Field4> f;
    for (int i = 1; i <= xb.d.numFields(); ++i) f.emplace_back(xb.d, i);
    std::mt19937 rng(1);
    const long n = rows();
    for (long r = 0; r < n; ++r) {
        xb.d.appendStart();
        xb.d.blank();
        f[2].assign(nameOf(r).c_str());
        f[3].assignDouble(static_cast<double>(r % 1000));
        for (int i = 0; i < 20; ++i) f[static_cast<size_t>(4 + i)].assignLong(static_cast<long>(rng() % 100000));
        for (int i = 0; i < 15; ++i) f[static_cast<size_t>(24 + i)].assignDouble(rng() / 7.0);
        for (int i = 0; i < 12; ++i) f[static_cast<size_t>(39 + i)].assign(std::to_string(rng() % 5000).c_str());
        if (xb.d.append() != 0) std::abort();
    }
    if (xb.d.flush() != 0) std::abort();
}

void bulkAppendSqlite(const std::string& file) {
    std::filesystem::remove(file);
    checkSql(sqlite3_open(file.c_str(), &db));
    checkSql(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr));
    Schema s;
    std::string ddl = "CREATE TABLE Asset(";
    for (size_t i = 0; i < s.cols.size(); ++i) {
        const char t = s.cols[i].second;
        ddl += (i ? ", " : "") + s.cols[i].first + (s.cols[i].first == "ID" ? " INTEGER PRIMARY KEY" : t == 'I' ? " INTEGER" : t == 'B' ? " REAL" : " TEXT");
    }
    ddl += ", deleted INTEGER DEFAULT 0)";
    checkSql(sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr));
    for (auto& [n, e] : tagExprs()) {
        if (n == "ID_TAG") continue;  // the primary key
        std::string col = n == "ID_ND_TAG" ? "ID" : n == "NAME" ? "NAME COLLATE NOCASE" : n == "FOLDER" ? "FOLDER_ID" : (n[0] == 'S' ? n + " COLLATE NOCASE" : n);
        std::string where = n == "ID_ND_TAG" ? " WHERE deleted = 0" : "";
        checkSql(sqlite3_exec(db, ("CREATE INDEX ix_" + n + " ON Asset(" + col + ")" + where).c_str(), nullptr, nullptr, nullptr));
    }
    std::string ins = "INSERT INTO Asset(NAME, FOLDER_ID";
    for (int i = 0; i < 20; ++i) ins += ", I" + std::to_string(i);
    for (int i = 0; i < 15; ++i) ins += ", D" + std::to_string(i);
    for (int i = 0; i < 12; ++i) ins += ", S" + std::to_string(i);
    ins += ", TS) VALUES(?, ?";
    for (int i = 0; i < 47; ++i) ins += ", ?";
    ins += ", julianday('now'))";
    sqlite3_stmt* st;
    checkSql(sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr));
    checkSql(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    std::mt19937 rng(1);
    const long n = rows();
    for (long r = 0; r < n; ++r) {
        const std::string nm = nameOf(r);
        sqlite3_bind_text(st, 1, nm.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, static_cast<double>(r % 1000));
        int p = 3;
        for (int i = 0; i < 20; ++i) sqlite3_bind_int(st, p++, static_cast<int>(rng() % 100000));
        for (int i = 0; i < 15; ++i) sqlite3_bind_double(st, p++, rng() / 7.0);
        for (int i = 0; i < 12; ++i) { const std::string v = std::to_string(rng() % 5000); sqlite3_bind_text(st, p++, v.c_str(), -1, SQLITE_TRANSIENT); }
        checkSql(sqlite3_step(st));
        sqlite3_reset(st);
    }
    checkSql(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_finalize(st);
}

// Makes both tables (timing the bulk appends) or opens the kept ones.
void setupTables() {
    const std::string marker = benchDir() + "/built-" + std::to_string(rows());
    const std::string file = benchDir() + "/asset.sqlite";
    xb.code.accessMode = OPEN4DENY_RW;
    if (keptDir() && std::filesystem::exists(marker)) {
        if (xb.d.open(xb.code, (benchDir() + "/Asset").c_str()) != 0) std::abort();
        checkSql(sqlite3_open(file.c_str(), &db));
        checkSql(sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr));
        std::printf("using the tables in %s (%ld rows)\n", benchDir().c_str(), rows());
        return;
    }
    std::filesystem::remove(marker);
    const double ours = secondsOf(bulkAppendXbase);
    const double peer = secondsOf([&] { bulkAppendSqlite(file); });
    std::printf("bulk append of %ld rows (once each): ours %.1f s, SQLite %.1f s, %.2fx\n", rows(), ours, peer, ours / peer);
    if (keptDir()) std::fclose(std::fopen(marker.c_str(), "w"));
}

// ---------------------------------------------------------------- the operations

constexpr long kSeeks = 100000;

struct IdSeeks {
    std::mt19937 rng{3};
    double sum = 0;
    void ours() {
        xb.d.select("ID_TAG");
        Field4 folder(xb.d, "FOLDER_ID");
        for (long i = 0; i < kSeeks; ++i) {
            if (xb.d.seek(static_cast<double>(1 + rng() % static_cast<unsigned long>(rows()))) != 0) std::abort();
            sum += folder.getDouble();
        }
    }
    sqlite3_stmt* st = nullptr;
    std::mt19937 peerRng{3};
    void peer() {
        if (!st) checkSql(sqlite3_prepare_v2(db, "SELECT FOLDER_ID FROM Asset WHERE ID = ?", -1, &st, nullptr));
        for (long i = 0; i < kSeeks; ++i) {
            sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(1 + peerRng() % static_cast<unsigned long>(rows())));
            if (sqlite3_step(st) != SQLITE_ROW) std::abort();
            sum += sqlite3_column_double(st, 0);
            sqlite3_reset(st);
        }
    }
    ~IdSeeks() { sqlite3_finalize(st); }
};

long nameWalkOurs() {
    xb.d.select("NAME");
    Field4 name(xb.d, "NAME"), i0(xb.d, "I0");
    long n = 0, sum = 0;
    for (int rc = xb.d.top(); rc == 0; rc = xb.d.skip()) {
        sum += i0.getLong() + name.ptr()[4];
        ++n;
    }
    benchmark::DoNotOptimize(sum);
    return n;
}

long nameWalkPeer() {
    sqlite3_stmt* st;
    checkSql(sqlite3_prepare_v2(db, "SELECT NAME, I0 FROM Asset ORDER BY NAME COLLATE NOCASE", -1, &st, nullptr));
    long n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int(st, 1) + sqlite3_column_text(st, 0)[4];
        ++n;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return n;
}

// One record edited (a name and a number: keys of several tags) and made
// durable: only the index pages the changed keys reach are written.
struct EditAndFlush {
    // Seeded afresh each run: on kept tables, edits repeated from an earlier run
    // would change no key.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng{seed}, peerRng{seed};
    long edits = 0;
    std::uint64_t pagesBefore = cdxPageWrites();
    void ours() {
        xb.d.select(nullptr);
        const long r = 1 + static_cast<long>(rng() % static_cast<unsigned long>(xb.d.recCount()));
        if (xb.d.go(r) != 0) std::abort();
        Field4(xb.d, "NAME").assign(("edited " + std::to_string(rng())).c_str());
        Field4(xb.d, "I0").assignLong(static_cast<long>(rng() % 100000));
        if (xb.d.write() != 0 || xb.d.flush() != 0) std::abort();
        ++edits;
    }
    sqlite3_stmt* st = nullptr;
    void peer() {
        if (!st) checkSql(sqlite3_prepare_v2(db, "UPDATE Asset SET NAME = ?, I0 = ? WHERE ID = ?", -1, &st, nullptr));
        const long r = 1 + static_cast<long>(peerRng() % static_cast<unsigned long>(rows()));
        const std::string name = "edited " + std::to_string(peerRng());
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(peerRng() % 100000));
        sqlite3_bind_int64(st, 3, static_cast<sqlite3_int64>(r));
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        sqlite3_reset(st);
    }
    double pagesPerFlush() const { return edits ? static_cast<double>(cdxPageWrites() - pagesBefore) / static_cast<double>(edits) : 0.0; }
    ~EditAndFlush() { sqlite3_finalize(st); }
};

long queryOurs(const char* query) {
    xb.d.select(nullptr);
    Relate4set r(xb.d);
    r.querySet(query);
    long hits = 0;
    for (int rc = r.top(); rc == 0; rc = r.skip()) ++hits;
    return hits;
}

long queryPeer(const char* sql) {
    sqlite3_stmt* st;
    checkSql(sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
    long hits = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++hits;
    sqlite3_finalize(st);
    return hits;
}

// ---------------------------------------------------------------- the pairs

void BM_Rebuild_Xbase(benchmark::State& state) {
    for (auto _ : state)
        if (xb.d.reindex() != 0) std::abort();
}

void BM_Rebuild_Sqlite(benchmark::State& state) {
    for (auto _ : state) checkSql(sqlite3_exec(db, "REINDEX Asset", nullptr, nullptr, nullptr));
}

EditAndFlush& edits() {
    static EditAndFlush e;
    return e;
}

void BM_EditFlush_Xbase(benchmark::State& state) {
    for (auto _ : state) edits().ours();
    state.counters["index_pages_per_flush"] = edits().pagesPerFlush();
}

void editCommitSqlite(benchmark::State& state, const char* sync) {
    checkSql(sqlite3_exec(db, (std::string("PRAGMA synchronous=") + sync).c_str(), nullptr, nullptr, nullptr));
    for (auto _ : state) edits().peer();
    checkSql(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
}
void BM_EditCommit_SqliteFull(benchmark::State& state) { editCommitSqlite(state, "FULL"); }
void BM_EditCommit_SqliteNormal(benchmark::State& state) { editCommitSqlite(state, "NORMAL"); }

IdSeeks& seeks() {
    static IdSeeks s;
    return s;
}
void BM_IdSeeks_Xbase(benchmark::State& state) {
    for (auto _ : state) seeks().ours();
}
void BM_IdSeeks_Sqlite(benchmark::State& state) {
    for (auto _ : state) seeks().peer();
}

void BM_NameWalk_Xbase(benchmark::State& state) {
    long n = 0;
    for (auto _ : state) n = nameWalkOurs();
    state.counters["rows"] = static_cast<double>(n);
}
void BM_NameWalk_Sqlite(benchmark::State& state) {
    long n = 0;
    for (auto _ : state) n = nameWalkPeer();
    state.counters["rows"] = static_cast<double>(n);
}

void BM_IndexedQuery_Xbase(benchmark::State& state) {
    long n = 0;
    for (auto _ : state) n = queryOurs("FOLDER_ID = 7 .AND. .NOT. DELETED()");
    state.counters["hits"] = static_cast<double>(n);
}
void BM_IndexedQuery_Sqlite(benchmark::State& state) {
    long n = 0;
    for (auto _ : state) n = queryPeer("SELECT ID FROM Asset WHERE FOLDER_ID = 7 AND deleted = 0");
    state.counters["hits"] = static_cast<double>(n);
}

void BM_UnindexedQuery_Xbase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(queryOurs("I15 < 100"));
}
void BM_UnindexedQuery_Sqlite(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(queryPeer("SELECT ID FROM Asset WHERE I15 < 100"));
}

// Pack changes the tables: after the others, once each, in a temporary folder only.
void BM_Pack10Percent_Xbase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        xb.d.select(nullptr);
        for (long r = 1; r <= xb.d.recCount(); r += 10) {
            xb.d.go(r);
            xb.d.deleteRec();
        }
        xb.d.flush();
        state.ResumeTiming();
        if (xb.d.pack() != 0) std::abort();
    }
}
void BM_Pack10Percent_Sqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        checkSql(sqlite3_exec(db, "UPDATE Asset SET deleted = 1 WHERE ID % 10 = 1", nullptr, nullptr, nullptr));
        state.ResumeTiming();
        checkSql(sqlite3_exec(db, "DELETE FROM Asset WHERE deleted = 1; VACUUM;", nullptr, nullptr, nullptr));
    }
}

// ---------------------------------------------------------------- ours only

// Close and open again: the open reads the index directory, not the tags.
void BM_Reopen_Xbase(benchmark::State& state) {
    std::uint64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (xb.d.close() != 0) std::abort();
        malloc_trim(0);  // the allocator's deferred work for the close, not the open
        const std::uint64_t before = cdxPageReads();
        state.ResumeTiming();
        if (xb.d.open(xb.code, (benchDir() + "/Asset").c_str()) != 0) std::abort();
        pages = cdxPageReads() - before;
    }
    state.counters["index_pages"] = static_cast<double>(pages);
}

// The first seek after the open reads the id tag.
void BM_FirstSeekAfterOpen_Xbase(benchmark::State& state) {
    std::uint64_t pages = 0;
    for (auto _ : state) {
        const std::uint64_t before = cdxPageReads();
        xb.d.select("ID_TAG");
        if (xb.d.seek(static_cast<double>(rows() / 2)) != 0) std::abort();
        pages = cdxPageReads() - before;
    }
    state.counters["index_pages"] = static_cast<double>(pages);
}

}  // namespace

int main(int argc, char** argv) {
    setupTables();
    auto once = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->Unit(benchmark::kMillisecond); };
    auto micro = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
    once(benchmark::RegisterBenchmark("BM_Rebuild_Xbase", BM_Rebuild_Xbase));
    once(benchmark::RegisterBenchmark("BM_Rebuild_Sqlite", BM_Rebuild_Sqlite));
    micro(benchmark::RegisterBenchmark("BM_EditFlush_Xbase", BM_EditFlush_Xbase)->Iterations(50));
    micro(benchmark::RegisterBenchmark("BM_EditCommit_SqliteFull", BM_EditCommit_SqliteFull)->Iterations(50));
    micro(benchmark::RegisterBenchmark("BM_EditCommit_SqliteNormal", BM_EditCommit_SqliteNormal)->Iterations(50));
    once(benchmark::RegisterBenchmark("BM_IdSeeks_Xbase", BM_IdSeeks_Xbase));
    once(benchmark::RegisterBenchmark("BM_IdSeeks_Sqlite", BM_IdSeeks_Sqlite));
    once(benchmark::RegisterBenchmark("BM_NameWalk_Xbase", BM_NameWalk_Xbase));
    once(benchmark::RegisterBenchmark("BM_NameWalk_Sqlite", BM_NameWalk_Sqlite));
    micro(benchmark::RegisterBenchmark("BM_IndexedQuery_Xbase", BM_IndexedQuery_Xbase));
    micro(benchmark::RegisterBenchmark("BM_IndexedQuery_Sqlite", BM_IndexedQuery_Sqlite));
    once(benchmark::RegisterBenchmark("BM_UnindexedQuery_Xbase", BM_UnindexedQuery_Xbase));
    once(benchmark::RegisterBenchmark("BM_UnindexedQuery_Sqlite", BM_UnindexedQuery_Sqlite));
    std::vector<std::string> then = {"BM_Reopen_Xbase", "BM_FirstSeekAfterOpen_Xbase"};
    once(benchmark::RegisterBenchmark("BM_Reopen_Xbase", BM_Reopen_Xbase)->Repetitions(1));
    once(benchmark::RegisterBenchmark("BM_FirstSeekAfterOpen_Xbase", BM_FirstSeekAfterOpen_Xbase)->Repetitions(1));
    if (!keptDir()) {
        once(benchmark::RegisterBenchmark("BM_Pack10Percent_Xbase", BM_Pack10Percent_Xbase)->Repetitions(1));
        once(benchmark::RegisterBenchmark("BM_Pack10Percent_Sqlite", BM_Pack10Percent_Sqlite)->Repetitions(1));
        then.push_back("BM_Pack10Percent_Xbase");
        then.push_back("BM_Pack10Percent_Sqlite");
    }
    const std::string rows = std::to_string(::rows()) + " rows, 56 fields, 20 tags, the same rows and indexes on both sides";
    const int rc = bench_peer::Main(
        argc, argv,
        {{"BM_Rebuild_Xbase", "BM_Rebuild_Sqlite", "every tag rebuilt vs REINDEX; " + rows},
         {"BM_EditFlush_Xbase", "BM_EditCommit_SqliteFull",
          "a name and a number changed, made durable: our flush syncs the record log (the table open exclusively); "
          "SQLite WAL synchronous=FULL syncs the WAL at each commit"},
         {"BM_EditFlush_Xbase", "BM_EditCommit_SqliteNormal", "the same against synchronous=NORMAL, which does not sync at commit"},
         {"BM_IdSeeks_Xbase", "BM_IdSeeks_Sqlite", "100k random ids, a field read each"},
         {"BM_NameWalk_Xbase", "BM_NameWalk_Sqlite", "every row in the 240-byte name order, two fields read"},
         {"BM_IndexedQuery_Xbase", "BM_IndexedQuery_Sqlite", "about 1k hits through the folder tag / index"},
         {"BM_UnindexedQuery_Xbase", "BM_UnindexedQuery_Sqlite", "a scan of every row"},
         {"BM_Pack10Percent_Xbase", "BM_Pack10Percent_Sqlite", "10% deleted, then pack vs DELETE + VACUUM (once each)"}},
        5, then);
    xb.d.close();
    if (db) sqlite3_close(db);
    if (!keptDir()) {
        std::error_code ec;
        std::filesystem::remove_all(benchDir(), ec);
    }
    return rc;
}
