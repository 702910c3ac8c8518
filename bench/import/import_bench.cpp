// Imports the metadata of 2,000 generated JPEGs into a catalog (each file
// opened as an image through the standard decoder, its own XMP, EXIF and
// IPTC fields converted and set on a new asset, the asset added to the
// catalog with its columns and user fields in one request for the folder),
// beside `exiftool -fast -j`
// over the same folder whose JSON is parsed and inserted into SQLite, one
// row per file with the same fields, in one transaction. Keywords are left
// out on both sides. The two run interleaved; the ratio ours / exiftool is
// printed at the end.
#include <sqlite3.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/jpeg_metadata_corpus.h"
#include "bench/common/peer_ratio.h"
#include "catalog/access/catalog_access.h"
#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/data_manager.h"
#include "catalog/request/db_protocols.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_import.h"
#include "plugins/image.h"
#include "plugins/plugin_manager.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::Corpus;
using bench_corpus::GetCorpus;
using bench_corpus::kFiles;

// The folder of the corpus as the catalog knows it.
class Folder : public IDirEntry {
public:
    Folder(std::int64_t id, std::string path) : id_(id), path_(std::move(path)) {}
    bool GetFolderID(std::int64_t& folderId, int) const override {
        folderId = id_;
        return true;
    }
    std::string GetFolderPath() const override { return path_; }

private:
    std::int64_t id_;
    std::string path_;
};

// A new catalog in a folder of its own, with the standard decoder loaded.
struct Catalog {
    fs::path root;
    std::unique_ptr<CDataManager> dm;
    CMetadataHandler* handler = nullptr;
    std::int64_t folderId = 0;

    explicit Catalog(const fs::path& pictures, int run) {
        root = pictures.parent_path() / ("tolvex-import-bench-catalog-" + std::to_string(run));
        fs::remove_all(root);
        fs::create_directories(root);
        CDataManagerCreation creation;
        creation.catalogPath = (root / "catalog").string();
        creation.catalogTag = cat::LoadLayerString(1);
        dm = std::make_unique<CDataManager>(creation);
        if (dm->ConnectCatalog() != 1) return;
        handler = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
        cat::CCatalogAccess* gate = dm->GetCatalogAccess();
        cat::CDBFolderRootRec rootRec;
        rootRec.NAME = "/";
        rootRec.ROOT_TYPE = "Local";
        std::int64_t top = 0;
        gate->AddFolderRoot(&rootRec, &top);
        gate->GetFolderID(rootRec.FOLD_RT_ID, pictures.string().substr(1), &folderId, 1, 0);
        gate->AddFileType("JPEG", "JPG");
    }
    ~Catalog() {
        dm.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void StartDecoders() {
    static bool started = false;
    if (started) return;
    started = true;
    const fs::path home = fs::temp_directory_path() / ("tolvex-import-bench-plugins-" + std::to_string(::getpid()));
    fs::create_directories(home / "registry");
    fs::create_directories(home / "program");
    fs::create_directories(home / "PlugIns");
    ::setenv("TOLVEX_REGISTRY_DIR", (home / "registry").c_str(), 1);
    ::setenv("TOLVEX_PROGRAM_DIR", (home / "program").c_str(), 1);
    std::error_code ec;
    fs::create_symlink(std::string(STANDARD_PLUGIN_DIR) + "/IDE_QELStd.apl", home / "PlugIns" / "IDE_QELStd.apl", ec);
    CreateDIBFactory();
    RegisterMetadataHandler();
    PlugInManagerParams params;
    params.productName = "Tolvex Import Bench";
    PlugInManager().InitPlugInManager(params, 1, 0);
    PlugInManager().EnableSilentQuarantine();
    PlugInManager().AddPlugInFolder((home / "PlugIns").string());
    PlugInManager().ScanPlugInFolders(-1);
}

void BM_ImportIntoCatalog(benchmark::State& state) {
    Corpus& c = GetCorpus();
    StartDecoders();
    static int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = std::make_unique<Catalog>(c.dir, ++run);
        if (!catalog->handler || !catalog->folderId) {
            state.SkipWithError("the catalog could not be made");
            return;
        }
        DirEntryRefCountPtr folder(new Folder(catalog->folderId, c.dir.string()));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        double reading = 0;
        // Each file's fields go into its asset's record; the folder's records
        // then reach the catalog in one request, as a folder scan writes them.
        std::vector<std::unique_ptr<CAsset>> assets;
        std::vector<cat::CDBAssetRec> records;
        records.reserve(c.files.size());
        for (const auto& f : c.files) {
            const auto r0 = std::chrono::steady_clock::now();
            auto asset = std::make_unique<CAsset>(f.filename().string(), folder, folder, catalog->dm.get(), false,
                                                  false, "");
            MetadataImportRequest r;
            r.image = std::make_shared<Image>(f.string(), 0);
            r.asset = asset.get();
            r.handler = catalog->handler;
            (void)ImportFileMetadata(r);
            reading += std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
            asset->EnsureFolderId();
            (void)asset->EnsureFileTypeId();
            CAssetRecord& rec = *asset->Record();
            rec.FieldMask = rec.m_changedFields & ~AssetBit::PATH;
            records.push_back(rec);
            assets.push_back(std::move(asset));
        }
        int notFound = 0;
        const unsigned answer = cat::GetDatabaseRequestManager().UpdateAssets(
            catalog->dm->GetCatalogAccess()->Handle(), records.data(), static_cast<int>(records.size()), &notFound, 1, 0);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (answer != cat::REQUEST_SUCCESS) state.SkipWithError("the files did not reach the catalog");
        state.SetIterationTime(s);
        state.counters["files_per_second"] = kFiles / s;
        state.counters["reading_share"] = reading / s;  // the rest is the catalog's writes
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportIntoCatalog)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::string Text(const Json::Value& v) { return v.isNull() ? std::string() : v.asString(); }

void BM_ExiftoolIntoSqlite(benchmark::State& state) {
    Corpus& c = GetCorpus();
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0) {
        state.SkipWithError("exiftool is not installed");
        return;
    }
    const std::string cmd = "exiftool -fast -j -q '" + c.dir.string() + "' 2>/dev/null";
    static int run = 0;
    for (auto _ : state) {
        const fs::path db = c.dir.parent_path() / ("tolvex-import-bench-peer-" + std::to_string(++run) + ".sqlite");
        const auto t0 = std::chrono::steady_clock::now();
        std::string json;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buffer[65536];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) json.append(buffer, n);
            ::pclose(p);
        }
        Json::Value files;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        reader->parse(json.data(), json.data() + json.size(), &files, &errors);
        sqlite3* sql = nullptr;
        sqlite3_open(db.c_str(), &sql);
        sqlite3_exec(sql,
                     "CREATE TABLE asset(id INTEGER PRIMARY KEY, name TEXT, rating INT, label TEXT, caption TEXT,"
                     " make TEXT, model TEXT, orientation TEXT, exposure TEXT, fnumber REAL, iso INT, taken TEXT,"
                     " owner TEXT, lens TEXT, latitude TEXT, latitude_ref TEXT)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(sql, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(sql, "INSERT INTO asset VALUES(NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        int stored = 0;
        for (const Json::Value& f : files) {
            const std::string texts[] = {Text(f["FileName"]),     Text(f["Label"]),        Text(f["Caption-Abstract"]),
                                         Text(f["Make"]),         Text(f["Model"]),        Text(f["Orientation"]),
                                         Text(f["ExposureTime"]), Text(f["DateTimeOriginal"]), Text(f["OwnerName"]),
                                         Text(f["LensType"]),     Text(f["GPSLatitude"]),  Text(f["GPSLatitudeRef"])};
            sqlite3_bind_text(insert, 1, texts[0].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, f["Rating"].isNumeric() ? f["Rating"].asInt() : 0);
            sqlite3_bind_text(insert, 3, texts[1].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, texts[2].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, texts[3].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, texts[4].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, texts[5].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 8, texts[6].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 9, f["FNumber"].isNumeric() ? f["FNumber"].asDouble() : 0.0);
            sqlite3_bind_int(insert, 10, f["ISO"].isNumeric() ? f["ISO"].asInt() : 0);
            sqlite3_bind_text(insert, 11, texts[7].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 12, texts[8].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 13, texts[9].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 14, texts[10].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 15, texts[11].c_str(), -1, SQLITE_TRANSIENT);
            stored += sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(sql, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(sql);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::error_code ec;
        fs::remove(db, ec);
        if (stored != kFiles) state.SkipWithError("exiftool did not list every file");
        state.SetIterationTime(s);
        state.counters["files_per_second"] = kFiles / s;
    }
}
BENCHMARK(BM_ExiftoolIntoSqlite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_peer::Main(argc, argv,
                            {{"BM_ImportIntoCatalog", "BM_ExiftoolIntoSqlite",
                              "the same 2,000 files' own XMP, EXIF and IPTC fields stored in a catalog or in SQLite; "
                              "exiftool -fast -j, process start included"}},
                            3);
}
