#include "catalog/connection/db_connection.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "catalog/api/db_activity_interface.h"
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_collection_interface.h"
#include "catalog/api/db_keyword_interface.h"
#include "catalog/api/db_file_type_interface.h"
#include "catalog/api/db_sync_device_interface.h"
#include "catalog/api/db_import_interface.h"
#include "catalog/api/db_face_recognition_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/api/db_field_set_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/api/db_query_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/tables/db_config_table.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/knownfolders.h"

namespace cat {

namespace fs = std::filesystem;

namespace {
std::recursive_mutex gConnectLock;
int gOpenConnections = 0;
}  // namespace

std::filesystem::path DefaultCatalogPath() {
    return sys::GetKnownFolderPath(sys::FOLDERID_RoamingAppData) / "QEL Systems" / "Catalogs" / "110Rir";
}

CDBConnectionCore::CDBConnectionCore(CDBConnection* owner) : owner_(owner) {}

CDBConnectionCore::~CDBConnectionCore() { Disconnect(true); }

int CDBConnectionCore::SetPath(const std::string* path, bool create) {
    if (!path) return DB_OK;
    path_ = *path;
    if (path_.empty()) return DB_BAD_ARGUMENT;
    if (path_.back() != '/' && path_.back() != '\\') path_ += '/';
    std::error_code ec;
    std::string bare = path_;
    while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
    const fs::path p(bare);
    if (!fs::exists(p, ec)) {
        if (!create) return DB_NO_CATALOG;
        fs::create_directories(p, ec);
        return ec ? ReportWindowsError(ec.value()) : DB_OK;
    }
    return fs::is_directory(p, ec) ? DB_OK : DB_NOT_A_FOLDER;
}

int CDBConnectionCore::SetCode4Parms(int mode) {
    mode_ = mode;
    xbase::Code4& c = *code4_;
    c.dateFormat("YYYY/MM/DD");
    c.compatibility = 30;
    c.errOpen = 0;
    switch (mode) {
        case DB_MODE_SHARED:
        case DB_MODE_READONLY:
            c.accessMode = xbase::OPEN4DENY_NONE;
            c.readOnly = mode == DB_MODE_READONLY ? 1 : 0;
            c.lockAttempts = 3;
            c.lockEnforce = 1;
            c.optimize = mode == DB_MODE_READONLY ? xbase::OPT4ALL : xbase::OPT4OFF;
            c.optimizeWrite = xbase::OPT4OFF;
            c.memStartMax = mode == DB_MODE_READONLY ? 4194304 : 983040;
            break;
        case DB_MODE_EXCLUSIVE:
        case DB_MODE_FILES_ONLY:
            c.accessMode = xbase::OPEN4DENY_RW;
            c.lockAttempts = 1;
            c.lockEnforce = 0;
            c.optimize = xbase::OPT4EXCLUSIVE;
            c.optimizeWrite = xbase::OPT4EXCLUSIVE;
            c.memStartMax = 15728640;
            break;
        default:
            break;
    }
    return DB_OK;
}

int CDBConnectionCore::SetOptimization() {
    if (mode_ != DB_MODE_FILES_ONLY && code4_) code4_->optStart();
    return DB_OK;
}

int CDBConnectionCore::createKitAndManager() {
    code4_ = std::make_unique<xbase::Code4>();
    code4_->init();
    tables_ = std::make_unique<CDBTableManager>(this);
    return DB_OK;
}

int CDBConnectionCore::Connect(const std::string& path, int mode, bool createInterfaces) {
    std::lock_guard<std::recursive_mutex> lock(gConnectLock);
    if (code4_) Disconnect(true);
    const int rebuild = (gOpenConnections == 0 && mode != DB_MODE_READONLY) ? (ReadRebuildIndexes() != 0 ? 1 : 0) : 0;
    int rc = SetPath(&path, false);
    int configExists = 0;
    if (rc == DB_OK) {
        // Counted only once there is a kit context for Disconnect to count
        // down again: a refused path must not leave the count raised.
        ++gOpenConnections;
        createKitAndManager();
        SetCode4Parms(mode);
        tables_->ConfigExists(configExists);
    }
    if (mode != DB_MODE_FILES_ONLY) {
        if (rc != DB_OK) { Disconnect(true); return rc; }
        CDBConfigTable* config = tables_->ConfigTable();
        if (config->Open(rebuild) == DB_OK) {
            const int v = config->CheckVersion();
            if (v == 0) rc = CheckKitResult(code4_->errorCode != 0 ? code4_->errorCode : xbase::e4read);
            else if (v == 1) rc = DB_OLDER_VERSION;
            else if (v == 3) rc = DB_NEWER_VERSION;
            if (rc != DB_OK) { Disconnect(true); return rc; }
        }
        if (!configExists) { Disconnect(true); return DB_NO_CATALOG; }
        rc = tables_->OpenTables(rebuild);
        if (rc == DB_TABLE_HELD) rc = DB_CONNECT_IN_USE;
        if (rc != DB_OK) { Disconnect(true); return rc; }
        if (rebuild) WriteRebuildIndexes(0);
        SetOptimization();
    }
    if (rc != DB_OK) {
        Disconnect(true);
    } else if (createInterfaces) {
        rc = CreateInterfaces();
        if (rc != DB_OK) Disconnect(true);
    }
    return rc;
}

int CDBConnectionCore::CreateCatalog(const std::string& path, bool keepOpen, bool overwrite) {
    std::lock_guard<std::recursive_mutex> lock(gConnectLock);
    if (code4_) Disconnect(true);
    int rc = SetPath(&path, true);
    if (rc == DB_OK) {
        createKitAndManager();
        SetCode4Parms(DB_MODE_EXCLUSIVE);
        int exists = 0;
        tables_->ConfigExists(exists);
        if (exists && !overwrite) rc = DB_CATALOG_EXISTS;
        else rc = tables_->InitializeCatalog();
    }
    // A kit context made here is counted like an open connection, so that the
    // Disconnect that ends it (here, or the caller's after a kept-open
    // failure) leaves the count as it was; a refused path made none.
    if (code4_) ++gOpenConnections;
    if (!keepOpen) {
        Disconnect(true);
    } else if (rc == DB_OK) {
        SetOptimization();
        rc = CreateInterfaces();
    }
    return rc;
}

int CDBConnectionCore::DeleteTable(const std::string& folder, const char* table) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (const char* ext : {"dbf", "cdx", "fpt"}) {
        const fs::path f = dir + table + "." + ext;
        std::error_code ec;
        if (fs::exists(f, ec) && !fs::remove(f, ec)) return ReportWindowsError(ec.value());
    }
    return DB_OK;
}

namespace {

// A table name read from the catalog may only name a file directly inside the
// catalog folder: no separators, no "." or "..", nothing empty.
bool isPlainTableName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Every table the catalog's own table manager knows of (main tables, metadata
// sub-tables, thumbnail tables).
void collectTableNames(CDBTableManager& tm, std::vector<std::string>& names) {
    for (CDBTableBase* t : tm.Tables())
        if (t) names.emplace_back(t->TableName());
    for (CDBSubTableBase* t : tm.SubTables())
        if (t) names.emplace_back(t->TableName());
    for (CDBThumbTable* t : tm.ThumbTables())
        if (t) names.emplace_back(t->TableName());
}

}  // namespace

int CDBConnectionCore::DeleteCatalog(const std::string* path) {
    if (mode_ != DB_MODE_EXCLUSIVE) return DB_NEEDS_EXCLUSIVE;
    std::string dir = path ? *path : path_;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const bool own = code4_ && fs::path(dir).lexically_normal() == fs::path(path_).lexically_normal();

    // The tables to delete: the fixed catalog tables, then every table the
    // catalog itself knows (read from the open connection, or from a private
    // exclusive one over the folder when it is not the one connected).
    std::vector<std::string> names = {
        "Asset", "Category", "CategoryRoot", "Keyword", "Folder", "FolderRoot", "FileType", "AssetType",
        "JoinAssetTypeFileType", "ThumbDefn", "JoinCategoryAsset", "JoinKeywordAsset", "LookupValueItem",
        "FieldSetField", "LookupList", "LookupListItem", "JoinFieldDefn", "FieldSetDefn", "JoinFieldSetFileType",
        "Config", "AssetExif", "AssetMedia", "BackupUnit", "BackupRoot", "ExifGPS", "ExifImage", "FieldSetTable",
        "JoinBackupAsset", "JoinSyncDeviceAsset", "SyncDevice", "AssetIPTC", "FTSWordTable",
        "JoinAssetFTSWordTable", "DateInfo", "Activity", "JoinActivityAsset"};
    if (own && tables_) collectTableNames(*tables_, names);
    if (code4_) Disconnect(true);
    if (!own) {
        CDBConnectionCore probe(nullptr);
        if (probe.Connect(dir, DB_MODE_EXCLUSIVE, false) == DB_OK && probe.tables_)
            collectTableNames(*probe.tables_, names);
        probe.Disconnect(true);
    }
    // Thumbnail tables whose definition is gone still belong to the catalog.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string stem = it->path().stem().string();
        if (stem.size() > 5 && stem.compare(0, 5, "Thumb") == 0 &&
            stem.find_first_not_of("0123456789", 5) == std::string::npos)
            names.push_back(stem);
    }

    int rc = DB_OK;
    std::set<std::string> done;
    for (const std::string& name : names) {
        if (!isPlainTableName(name) || !done.insert(name).second) continue;
        if ((rc = DeleteTable(dir, name.c_str())) != DB_OK) return rc;
    }
    for (const char* file : {"ver.bin", "Default.dbin"}) {
        const fs::path f = dir + file;
        if (fs::exists(f, ec) && !fs::remove(f, ec)) return ReportWindowsError(ec.value());
    }
    // The folder goes too once nothing else is in it; a user's own file keeps it.
    if (fs::is_directory(dir, ec) && fs::is_empty(dir, ec) && !ec) fs::remove(dir, ec);
    return rc;
}

int CDBConnectionCore::CopyTable(const std::string& sourceFolder, const char* table, bool optional) {
    if (!table || !isPlainTableName(table) || sourceFolder.empty() || path_.empty()) return DB_BAD_ARGUMENT;
    std::string from = sourceFolder;
    if (from.back() != '/' && from.back() != '\\') from += '/';
    for (const char* ext : {"dbf", "cdx", "fpt"}) {
        const fs::path src = from + table + "." + ext;
        const fs::path dst = path_ + table + "." + ext;
        std::error_code ec;
        if (!fs::exists(src, ec)) {
            if (std::strcmp(ext, "dbf") == 0) return optional ? DB_OK : DB_NOT_FOUND;
            if (std::strcmp(ext, "cdx") == 0) return DB_NOT_FOUND;
            continue;
        }
        // A read-only destination is made writable first; the copy lands
        // beside it and replaces it in one step.
        if (fs::exists(dst, ec))
            fs::permissions(dst, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::path tmp = dst;
        tmp += ".copying";
        if (!fs::copy_file(src, tmp, fs::copy_options::overwrite_existing, ec)) {
            fs::remove(tmp, ec);
            return ReportWindowsError(ec ? ec.value() : EIO);
        }
        fs::rename(tmp, dst, ec);
        if (ec) {
            const int err = ec.value();
            fs::remove(tmp, ec);
            return ReportWindowsError(err);
        }
    }
    return DB_OK;
}

int CDBConnectionCore::Disconnect(bool releaseInterfaces) {
    if (!code4_) return DB_OK;
    std::lock_guard<std::recursive_mutex> lock(gConnectLock);
    if (releaseInterfaces) releaseAllInterfaces();
    tables_.reset();
    code4_->optSuspend();
    code4_->closeAll();
    code4_->initUndo();
    code4_.reset();
    optimizing_ = false;
    optFlags_ = 0;
    if (gOpenConnections > 0) --gOpenConnections;
    return DB_OK;
}

int CDBConnectionCore::StartOptimization(unsigned flags) {
    if (mode_ == DB_MODE_READONLY || mode_ == DB_MODE_EXCLUSIVE) return DB_OK;
    if (!code4_) return DB_NOT_CONNECTED;
    if (optimizing_) return DB_OPTIMIZING;
    if (!(flags & 7)) return DB_BAD_ARGUMENT;
    optFlags_ = flags;
    int rc = tables_->StartOptimization(flags);
    if (rc == DB_OK) GatherNotifications();
    // Every queued whole-table lock is taken at once, or none.
    if (rc == DB_OK) {
        const int kit = code4_->lock();
        if (kit == xbase::r4locked) rc = DB_LOCKED;
        else if (kit != 0) rc = CheckKitResult(kit);
    }
    if (rc == DB_OK) {
        optimizing_ = true;
    } else {
        code4_->lockClear();
        EndGathering(tables_->EndOptimization(flags) == DB_OK);
        optFlags_ = 0;
    }
    return rc;
}

int CDBConnectionCore::EndOptimization() {
    if (mode_ != DB_MODE_READONLY && mode_ != DB_MODE_EXCLUSIVE && optimizing_) {
        // The buffered writes reach the files before the whole-table locks go,
        // so no other writer works on a table with changes still in memory.
        optimizing_ = false;
        EndGathering(tables_->EndOptimization(optFlags_) == DB_OK);
        if (!(optFlags_ & 0x100) && code4_) code4_->unlock();
        optFlags_ = 0;
    }
    return DB_OK;
}

int CDBConnectionCore::CreateInterfaces() {
    folder_ = std::make_unique<CDBFolderInterface>(this);
    asset_ = std::make_unique<CDBAssetInterface>(this);
    query_ = std::make_unique<CDBQueryInterface>(this);
    thumbnail_ = std::make_unique<CDBThumbnailInterface>(this);
    fieldSet_ = std::make_unique<CDBFieldSetInterface>(this);
    lookupList_ = std::make_unique<CDBLookupListInterface>(this);
    activity_ = std::make_unique<CDBActivityInterface>(this);
    category_ = std::make_unique<CDBCategoryInterface>(this);
    collection_ = std::make_unique<CDBCollectionInterface>(this);
    keyword_ = std::make_unique<CDBKeywordInterface>(this);
    fileType_ = std::make_unique<CDBFileTypeInterface>(this);
    syncDevice_ = std::make_unique<CDBSyncDeviceInterface>(this);
    import_ = std::make_unique<CDBImportInterface>(this);
    faceRecognition_ = std::make_unique<CDBFaceRecognitionInterface>(this);
    maintenance_ = std::make_unique<CDBMaintenanceInterface>(this);
    // The calendar's thumbnail fall-back looks for a day's assets through
    // the query interface.
    if (CDBDateInfoTable* days = tables_ ? tables_->DateInfoTable() : nullptr) {
        days->SetDayAssetQuery([query = query_.get()](const CDBCalendarOptions& o, CDBTimestamp day, CDBIDVector& ids) {
            return query->GetAssetsOnDate(o.DateFieldID, o.FlagFieldID, o.FlagValue, day, o.AssetTypes.data(),
                                          static_cast<int>(o.AssetTypes.size()), &ids);
        });
    }
    // The asset merge reads every field of an incoming asset: the asset
    // interface says which those are.
    if (CDBAssetTable* assets = tables_ ? tables_->AssetTable() : nullptr) {
        assets->SetFieldInitializer([asset = asset_.get()](CDBFieldValueRecMap& values, CDBIDVector& ids) {
            return asset->InitFields(&values, &ids, nullptr, 1);
        });
    }
    return DB_OK;
}

void CDBConnectionCore::releaseAllInterfaces() {
    if (CDBDateInfoTable* days = tables_ ? tables_->DateInfoTable() : nullptr) days->SetDayAssetQuery(nullptr);
    if (CDBAssetTable* assets = tables_ ? tables_->AssetTable() : nullptr) assets->SetFieldInitializer(nullptr);
    asset_.reset();
    folder_.reset();
    query_.reset();
    thumbnail_.reset();
    fieldSet_.reset();
    lookupList_.reset();
    activity_.reset();
    category_.reset();
    collection_.reset();
    keyword_.reset();
    fileType_.reset();
    syncDevice_.reset();
    import_.reset();
    faceRecognition_.reset();
    maintenance_.reset();
}

CDBConnection::CDBConnection() : core_(std::make_unique<CDBConnectionCore>(this)) {}
CDBConnection::~CDBConnection() { core_->Disconnect(true); }

}  // namespace cat
