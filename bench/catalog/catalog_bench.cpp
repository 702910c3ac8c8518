// Builds (once) a catalog of N assets in N/100 folders, then times opening it,
// listing one folder's assets, finding an asset by path and a name-prefix
// query, against SQLite holding the same rows with the same indexes, and
// prints the ratios ours / SQLite (bench/common/peer_ratio.h).
//
// The SQLite side is made from the catalog's own files: every table with
// every column and every row (a deleted flag column for the record mark), and
// an index for every tag (UPPER() keys as NOCASE, ".NOT. DELETED()" filters as
// partial indexes, the auto-increment id as the row id); WAL journal. Both
// sides answer in the same process with warm caches and fill the same result
// objects (asset records in the catalog's list, ids in its vector); their
// answers are checked to agree first.
//
//   TOLVEX_BENCH_CATALOG_DIR     where the catalog lives (default $TMPDIR/tolvex-bench-catalog);
//                                the SQLite copy is "<dir>.sqlite"
//   TOLVEX_BENCH_CATALOG_ASSETS  asset count (default 1000000)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/common/bench_catalog.h"
#include "bench/common/peer_ratio.h"
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_query_interface.h"
#include "catalog/connection/db_connection.h"
#include "catalog/engine/db_timestamp.h"
#include "platform/xbase/data4.h"

namespace {

using namespace cat;
using namespace bench_catalog;

struct Setup {
    std::string path;
    long assets = 1000000;
    long folders = 10000;
    std::int64_t rootId = 1;
};

void buildSqliteCopy(const Setup& s);

Setup& setup() {
    static Setup s = [] {
        Setup s;
        const char* dir = std::getenv("TOLVEX_BENCH_CATALOG_DIR");
        const char* tmp = std::getenv("TMPDIR");
        s.path = dir && *dir ? dir : std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvex-bench-catalog";
        if (const char* n = std::getenv("TOLVEX_BENCH_CATALOG_ASSETS")) s.assets = std::max(100L, std::atol(n));
        s.folders = std::max(1L, s.assets / 100);
        const std::string marker = s.path + "/built-" + std::to_string(s.assets);
        if (std::filesystem::exists(marker)) {
            buildSqliteCopy(s);
            return s;
        }
        std::filesystem::remove_all(s.path);
        const auto t0 = std::chrono::steady_clock::now();
        CDBConnection c;
        s.rootId = CreateCatalogWithRoot(c, s.path);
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
        std::filesystem::remove(s.path + ".sqlite");
        FILE* m = std::fopen(marker.c_str(), "w");
        if (m) std::fclose(m);
        buildSqliteCopy(s);
        return s;
    }();
    return s;
}

// ---------------------------------------------------------------- the SQLite copy

void sqlOrDie(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The field names an index expression reads, in order; `nocase` when it upper-cases.
std::vector<std::string> indexColumns(xbase::Data4& d, const std::string& expr, bool& nocase) {
    nocase = expr.find("UPPER(") != std::string::npos;
    std::vector<std::string> cols;
    std::string word;
    auto flush = [&] {
        if (!word.empty() && d.fieldNumber(word) > 0 && std::find(cols.begin(), cols.end(), word) == cols.end()) cols.push_back(word);
        word.clear();
    };
    for (char c : expr + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') word += c;
        else flush();
    }
    return cols;
}

// A tag filter as an SQL condition.
std::string filterSql(std::string f) {
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t p = 0; (p = f.find(from, p)) != std::string::npos; p += to.size()) f.replace(p, from.size(), to);
    };
    replaceAll(".NOT. DELETED()", "deleted = 0");
    replaceAll("DELETED()", "deleted = 1");
    replaceAll(".AND.", "AND");
    replaceAll(".OR.", "OR");
    return f;
}

void copyTable(sqlite3* db, const std::string& dbfPath) {
    xbase::Code4 code;
    code.readOnly = 1;
    xbase::Data4 d;
    if (d.open(code, dbfPath.c_str()) != 0) { std::fprintf(stderr, "cannot open %s\n", dbfPath.c_str()); std::exit(1); }
    const std::string table = d.alias();
    std::string idField;
    std::string ddl = "CREATE TABLE \"" + table + "\"(", ins = "INSERT INTO \"" + table + "\" VALUES(";
    for (int i = 0; i < d.numFields(); ++i) {
        const xbase::FieldDesc& f = d.fieldDesc(i);
        const bool id = f.attribute == xbase::r4autoIncrement;
        if (id) idField = f.name;
        const char* type = id ? " INTEGER PRIMARY KEY"
                           : std::strchr("CW", f.type) ? " TEXT"
                           : std::strchr("MX", f.type) ? " BLOB"
                           : std::strchr("BNF", f.type) && f.dec > 0 ? " REAL"
                                                                      : " INTEGER";
        ddl += (i ? ", \"" : "\"") + f.name + "\"" + type;
        ins += i ? ", ?" : "?";
    }
    ddl += ", deleted INTEGER NOT NULL DEFAULT 0)";
    ins += ", ?)";
    ExecOrDie(db, ddl);
    sqlite3_stmt* st = nullptr;
    sqlOrDie(db, sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr));
    std::vector<xbase::Field4> fields;
    for (int i = 1; i <= d.numFields(); ++i) fields.emplace_back(d, i);
    for (int rc = d.top(); rc == 0; rc = d.skip()) {
        for (int i = 0; i < d.numFields(); ++i) {
            xbase::Field4& f = fields[static_cast<size_t>(i)];
            const xbase::FieldDesc& fd = d.fieldDesc(i);
            switch (fd.type) {
                case 'C': {
                    std::string v = f.str();
                    v.erase(v.find_last_not_of(' ') + 1);
                    sqlite3_bind_text(st, i + 1, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                    break;
                }
                case 'W': sqlite3_bind_blob(st, i + 1, f.ptr(), f.len(), SQLITE_TRANSIENT); break;
                case 'M':
                case 'X': {
                    const std::string v = xbase::Field4memo(f).str();
                    if (v.empty()) sqlite3_bind_null(st, i + 1);
                    else sqlite3_bind_blob(st, i + 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                    break;
                }
                case 'T':
                case '7': {
                    std::int32_t jd = 0, ms = 0;
                    f.getDateTime(jd, ms);
                    sqlite3_bind_int64(st, i + 1, static_cast<sqlite3_int64>(TimestampFromJulian(jd, ms)));
                    break;
                }
                default:
                    if (std::strchr("BNF", fd.type) && fd.dec > 0) sqlite3_bind_double(st, i + 1, f.getDouble());
                    else sqlite3_bind_int64(st, i + 1, std::llround(f.getDouble()));
            }
        }
        sqlite3_bind_int(st, d.numFields() + 1, d.deleted());
        sqlOrDie(db, sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    for (int t = 0; t < d.numTags(); ++t) {
        xbase::Tag4 tag = d.tag(t);
        bool nocase = false;
        const std::vector<std::string> cols = indexColumns(d, tag.expr(), nocase);
        const std::string filter = tag.filter();
        if (cols.empty() || (cols.size() == 1 && cols[0] == idField && filter.empty())) continue;  // the row id
        std::string sql = "CREATE INDEX \"ix_" + table + "_" + tag.alias() + "\" ON \"" + table + "\"(";
        for (size_t i = 0; i < cols.size(); ++i) {
            const char type = d.fieldDesc(d.fieldNumber(cols[i]) - 1).type;
            sql += (i ? ", \"" : "\"") + cols[i] + "\"" + (nocase && (type == 'C' || type == 'W') ? " COLLATE NOCASE" : "");
        }
        sql += ")";
        if (!filter.empty()) sql += " WHERE " + filterSql(filter);
        ExecOrDie(db, sql);
    }
}

std::string sqlitePath() { return setup().path + ".sqlite"; }

void buildSqliteCopy(const Setup& s) {
    const std::string file = s.path + ".sqlite";
    if (std::filesystem::exists(file)) return;
    sqlite3* db = nullptr;
    sqlOrDie(db, sqlite3_open(file.c_str(), &db));
    ExecOrDie(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN");
    std::vector<std::string> tables;
    for (const auto& e : std::filesystem::directory_iterator(s.path))
        if (e.path().extension() == ".dbf") tables.push_back(e.path().string());
    std::sort(tables.begin(), tables.end());
    for (const std::string& t : tables) copyTable(db, t);
    ExecOrDie(db, "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    std::fprintf(stderr, "copied %zu tables to %s\n", tables.size(), file.c_str());
}

// A connection ready for the queries below (the schema read, the statements made).
struct SqlCatalog {
    sqlite3* db = nullptr;
    sqlite3_stmt *folderList = nullptr, *topFolder = nullptr, *childFolder = nullptr, *assetByName = nullptr, *namePrefix = nullptr;
    SqlCatalog() {
        sqlOrDie(db, sqlite3_open_v2(sqlitePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
        auto prepare = [&](const char* sql, sqlite3_stmt** st) { sqlOrDie(db, sqlite3_prepare_v2(db, sql, -1, st, nullptr)); };
        prepare("SELECT ASSET_ID, FOLDER_ID, FILE_TP_ID, NAME, SORT_ORDER, TS FROM Asset "
                "WHERE FOLDER_ID = ?1 AND deleted = 0 AND FILE_TP_ID != 1", &folderList);
        prepare("SELECT FOLDER_ID FROM Folder WHERE FOLD_RT_ID = ?1 AND PRNT_ID = 0 AND deleted = 0", &topFolder);
        prepare("SELECT FOLDER_ID, IS_EXCLUDE FROM Folder WHERE NAME = ?1 COLLATE NOCASE AND PRNT_ID = ?2 AND deleted = 0", &childFolder);
        prepare("SELECT ASSET_ID FROM Asset WHERE NAME = ?1 COLLATE NOCASE AND FOLDER_ID = ?2 AND deleted = 0", &assetByName);
        prepare("SELECT ASSET_ID FROM Asset WHERE NAME >= ?1 COLLATE NOCASE AND NAME < ?2 COLLATE NOCASE "
                "AND deleted = 0 AND QELONLINE != 1 AND ISREMOTE != 1", &namePrefix);
    }
    ~SqlCatalog() {
        for (sqlite3_stmt* st : {folderList, topFolder, childFolder, assetByName, namePrefix}) sqlite3_finalize(st);
        sqlite3_close(db);
    }

    void listFolder(std::int64_t folder, CDBAssetList& list) {
        sqlite3_bind_int64(folderList, 1, folder);
        while (sqlite3_step(folderList) == SQLITE_ROW) {
            auto rec = std::make_unique<CDBAssetRec>();
            rec->ASSET_ID = sqlite3_column_int64(folderList, 0);
            rec->FOLDER_ID = sqlite3_column_int64(folderList, 1);
            rec->FILE_TP_ID = sqlite3_column_int64(folderList, 2);
            rec->NAME = reinterpret_cast<const char*>(sqlite3_column_text(folderList, 3));
            rec->SORT_ORDER = sqlite3_column_int(folderList, 4);
            rec->TS = static_cast<CDBTimestamp>(sqlite3_column_int64(folderList, 5));
            const std::int64_t id = rec->ASSET_ID;
            list.Add(id, std::move(rec));
        }
        sqlite3_reset(folderList);
    }

    // The folder levels below the root's top folder, then the asset by name in the last.
    bool assetByPath(std::int64_t root, const std::string& path, std::int64_t& id) {
        std::int64_t folder = 0;
        sqlite3_bind_int64(topFolder, 1, root);
        const bool top = sqlite3_step(topFolder) == SQLITE_ROW;
        if (top) folder = sqlite3_column_int64(topFolder, 0);
        sqlite3_reset(topFolder);
        if (!top) return false;
        size_t p = 0;
        for (size_t slash; (slash = path.find('/', p)) != std::string::npos; p = slash + 1) {
            sqlite3_bind_text(childFolder, 1, path.data() + p, static_cast<int>(slash - p), SQLITE_STATIC);
            sqlite3_bind_int64(childFolder, 2, folder);
            const bool found = sqlite3_step(childFolder) == SQLITE_ROW;
            if (found) folder = sqlite3_column_int64(childFolder, 0);
            sqlite3_reset(childFolder);
            if (!found) return false;
        }
        sqlite3_bind_text(assetByName, 1, path.data() + p, static_cast<int>(path.size() - p), SQLITE_STATIC);
        sqlite3_bind_int64(assetByName, 2, folder);
        const bool found = sqlite3_step(assetByName) == SQLITE_ROW;
        if (found) id = sqlite3_column_int64(assetByName, 0);
        sqlite3_reset(assetByName);
        return found;
    }

    void byNamePrefix(const std::string& prefix, CDBIDVector& ids) {
        ids.clear();
        std::string above = prefix;
        above.back() = static_cast<char>(above.back() + 1);
        sqlite3_bind_text(namePrefix, 1, prefix.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(namePrefix, 2, above.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(namePrefix) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(namePrefix, 0));
        sqlite3_reset(namePrefix);
    }
};

// ---------------------------------------------------------------- the work, on both sides

struct Open {
    CDBConnection c;
    Open() { c.Connect(setup().path, DB_MODE_SHARED); }
};

std::int64_t middleFolder(CDBConnection& c) {
    Setup& s = setup();
    std::int64_t folder = 0;
    c.GetFolderInterface()->GetFolderIDByPath(s.rootId, "Photos/Roll" + std::to_string(s.folders / 2), 0, &folder);
    return folder;
}

std::string pathOf(long i) {
    const long f = (i * 7919) % setup().folders;
    return "Photos/Roll" + std::to_string(f) + "/IMG_" + std::to_string(f) + "_" + std::to_string(i % 100) + ".jpg";
}

// Length without trailing blanks, eight bytes at a time (a wide name field is
// mostly blanks).
size_t blankTrimmedLength(const char* p, size_t n) {
    static const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n >= 8 && std::memcmp(p + n - 8, blanks, 8) == 0) n -= 8;
    while (n > 0 && p[n - 1] == ' ') --n;
    return n;
}

std::string prefixText() { return "img_" + std::to_string(setup().folders / 3) + "_"; }

// ---------------------------------------------------------------- ours and SQLite, pair by pair

void BM_OpenCatalog(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        CDBConnection c;
        if (c.Connect(s.path, DB_MODE_SHARED) != DB_OK) state.SkipWithError("connect failed");
        c.Disconnect();
    }
}

void BM_OpenCatalog_Sqlite(benchmark::State& state) {
    for (auto _ : state) {
        SqlCatalog c;
        benchmark::DoNotOptimize(c.db);
    }
}

void BM_ListFolder(benchmark::State& state) {
    Open o;
    const std::int64_t folder = middleFolder(o.c);
    for (auto _ : state) {
        CDBAssetList list;
        o.c.GetQueryInterface()->GetAssetListByFolder(folder, 0, &list);
        benchmark::DoNotOptimize(list.Count());
    }
}

void BM_ListFolder_Sqlite(benchmark::State& state) {
    Open o;
    SqlCatalog q;
    const std::int64_t folder = middleFolder(o.c);
    for (auto _ : state) {
        CDBAssetList list;
        q.listFolder(folder, list);
        benchmark::DoNotOptimize(list.Count());
    }
}

// The same listing straight from the engine, fields read through handles
// found once: what the catalog's row reading costs on top of the engine.
void BM_ListFolder_EngineOnly(benchmark::State& state) {
    Setup& s = setup();
    std::int64_t folder = 0;
    {
        Open o;
        folder = middleFolder(o.c);
    }
    xbase::Code4 code;
    xbase::Data4 assets;
    code.readOnly = 1;
    if (assets.open(code, (s.path + "/Asset").c_str()) != 0) {
        state.SkipWithError("cannot open the asset table");
        return;
    }
    xbase::Field4 fId(assets, "ASSET_ID"), fFolder(assets, "FOLDER_ID"), fType(assets, "FILE_TP_ID"), fName(assets, "NAME"),
        fSort(assets, "SORT_ORDER"), fTs(assets, "TS");
    for (auto _ : state) {
        CDBAssetList list;
        assets.select("F_ID_TAG");
        for (int rc = assets.seek(static_cast<double>(folder)); rc == 0; rc = assets.seekNext(static_cast<double>(folder))) {
            if (assets.deleted() || std::llround(fType.getDouble()) == 1) continue;
            auto rec = std::make_unique<CDBAssetRec>();
            rec->ASSET_ID = std::llround(fId.getDouble());
            rec->FOLDER_ID = std::llround(fFolder.getDouble());
            rec->FILE_TP_ID = std::llround(fType.getDouble());
            rec->NAME.assign(fName.ptr(), blankTrimmedLength(fName.ptr(), static_cast<size_t>(fName.len())));
            rec->SORT_ORDER = static_cast<int>(fSort.getLong());
            std::int32_t jd = 0, ms = 0;
            fTs.getDateTime(jd, ms);
            rec->TS = TimestampFromJulian(jd, ms);
            const std::int64_t id = rec->ASSET_ID;
            list.Add(id, std::move(rec));
        }
        benchmark::DoNotOptimize(list.Count());
    }
}

void BM_AssetByPath(benchmark::State& state) {
    Setup& s = setup();
    Open o;
    long i = 0;
    for (auto _ : state) {
        std::int64_t id = 0;
        if (o.c.GetQueryInterface()->GetAssetIDByPath(s.rootId, pathOf(i), &id) != DB_OK) state.SkipWithError("not found");
        ++i;
    }
}

void BM_AssetByPath_Sqlite(benchmark::State& state) {
    Setup& s = setup();
    SqlCatalog q;
    long i = 0;
    for (auto _ : state) {
        std::int64_t id = 0;
        if (!q.assetByPath(s.rootId, pathOf(i), id)) state.SkipWithError("not found");
        ++i;
    }
}

void BM_NamePrefix(benchmark::State& state) {
    Open o;
    const std::string prefix = prefixText();
    for (auto _ : state) {
        CDBIDVector ids;
        o.c.GetQueryInterface()->FindAssetsByNamePrefix(prefix, &ids);
        benchmark::DoNotOptimize(ids.size());
    }
}

void BM_NamePrefix_Sqlite(benchmark::State& state) {
    SqlCatalog q;
    const std::string prefix = prefixText();
    for (auto _ : state) {
        CDBIDVector ids;
        q.byNamePrefix(prefix, ids);
        benchmark::DoNotOptimize(ids.size());
    }
}

BENCHMARK(BM_OpenCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCatalog_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListFolder_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListFolder_EngineOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetByPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetByPath_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NamePrefix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NamePrefix_Sqlite)->Unit(benchmark::kMicrosecond);

// Both sides answer the same questions: checked before anything is timed.
void checkSameAnswers() {
    Setup& s = setup();
    Open o;
    SqlCatalog q;
    const std::int64_t folder = middleFolder(o.c);
    const std::string prefix = prefixText();
    CDBAssetList a, b;
    o.c.GetQueryInterface()->GetAssetListByFolder(folder, 0, &a);
    q.listFolder(folder, b);
    CDBIDVector x, y;
    o.c.GetQueryInterface()->FindAssetsByNamePrefix(prefix, &x);
    q.byNamePrefix(prefix, y);
    std::int64_t i1 = 0, i2 = 0;
    o.c.GetQueryInterface()->GetAssetIDByPath(s.rootId, pathOf(12345), &i1);
    q.assetByPath(s.rootId, pathOf(12345), i2);
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    if (a.Count() != b.Count() || x != y || i1 != i2 || i1 == 0) {
        std::fprintf(stderr, "the two sides disagree: folder %zu/%zu, prefix %zu/%zu, path %lld/%lld\n", a.Count(), b.Count(),
                     x.size(), y.size(), static_cast<long long>(i1), static_cast<long long>(i2));
        std::exit(1);
    }
    std::printf("same answers: %zu assets in the folder, %zu names with the prefix\n", a.Count(), x.size());
}

}  // namespace

int main(int argc, char** argv) {
    checkSameAnswers();
    const char* same = "same rows and indexes (NOCASE, deleted filters as partial indexes), WAL, same process, warm";
    return bench_peer::Main(argc, argv,
                            {{"BM_OpenCatalog", "BM_OpenCatalog_Sqlite", "connect + disconnect vs open + schema + statements + close"},
                             {"BM_ListFolder", "BM_ListFolder_Sqlite", std::string("one folder's 100 assets into the list; ") + same},
                             {"BM_ListFolder_EngineOnly", "BM_ListFolder_Sqlite", "the same listing read straight from the engine"},
                             {"BM_AssetByPath", "BM_AssetByPath_Sqlite", std::string("folder levels, then the name; ") + same},
                             {"BM_NamePrefix", "BM_NamePrefix_Sqlite", std::string("100 hits; ") + same}});
}
