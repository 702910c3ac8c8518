// Conversion of older catalogs, the version upgrade, exports, imports and
// merges of other catalogs, and the upkeep passes.
#include <tuple>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/engine/db_progress.h"
#include "catalog/engine/db_progress_texts.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_config_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "platform/system/eventlog.h"

namespace cat {

namespace {

// Kinds of old catalogs that have a converter at all.
bool KindHasConverter(int kind) { return kind >= 1 && kind <= 39 && kind != 29 && kind != 33; }

// The change notice of a whole-catalog change.
constexpr unsigned kWholeCatalog = 0xFFF;

}  // namespace

int CDBMaintenanceInterface::ConvertDatabase(int kind, const std::string& source, const std::string& second,
                                             CDBConverterIDs* ids, std::vector<std::string>* messages,
                                             CQueryResultQueue* queue, bool skipDiscCheck) {
    int refused = DB_OK;
    if ((kind == 1 && source.empty()) || (kind == 2 && (source.empty() || second.empty())) ||
        (kind >= 3 && kind <= 8 && !ids))
        refused = DB_BAD_ARGUMENT;
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    if (refused == DB_OK && !skipDiscCheck && kind > 2 && work()->IsPhotoDiscCatalog(source)) refused = DB_PHOTO_DISC_CATALOG;
    int rc = refused;
    if (refused != DB_OK) {
        post(queue, refused);
    } else {
        std::vector<std::string> made;
        std::vector<std::string>* list = queue ? &made : messages;
        CDBConverterRequest request;
        request.Kind = kind;
        request.Core = core_;
        request.Source = source;
        request.Second = second;
        request.IDs = ids;
        request.Messages = list;
        request.Queue = queue;
        std::unique_ptr<CDBConverterBase> converter = KindHasConverter(kind) ? MakeConverter(request) : nullptr;
        if (!converter) {
            if (KindHasConverter(kind))
                sys::DebugOut("CDBMaintenanceInterface::ConvertDatabase: skipped, the converter of catalog kind %d is "
                              "not part of this catalog engine\n",
                              kind);
            rc = DB_NO_CATALOG;
            post(queue, rc);
        } else {
            rc = converter->Prepare();
            if (rc == DB_OK) rc = converter->Convert();
            converter->Finish();
        }
        if (rc != DB_OK && list) list->clear();
    }
    if (rc != DB_OK && messages && !queue) messages->clear();
    if (rc == DB_OK) core_->NotifyChange(kWholeCatalog, 1);
    return rc;
}

int CDBMaintenanceInterface::GetConversionFolderRootList(int kind, const std::string& path, CDBFolderRootList* roots) {
    if (!path.empty() && !exclusive()) return DB_NEEDS_EXCLUSIVE;
    if (!roots || !KindHasConverter(kind)) return DB_BAD_ARGUMENT;
    CDBConverterRequest request;
    request.Kind = kind;
    request.ForListing = true;
    request.Core = core_;
    request.Source = path;
    std::unique_ptr<CDBConverterBase> converter = MakeConverter(request);
    if (!converter) {
        sys::DebugOut("CDBMaintenanceInterface::GetConversionFolderRootList: skipped, the reader of catalog kind %d is "
                      "not part of this catalog engine\n",
                      kind);
        return DB_BAD_ARGUMENT;
    }
    return converter->GetFolderRootList(*roots);
}

int CDBMaintenanceInterface::ConvertPhotoDisc(const std::string* first, const std::string* second,
                                              std::map<std::int64_t, std::int64_t>* map, const std::string* path,
                                              CDBConverterIDs* ids, CQueryResultQueue* queue) {
    if (first && second && map && path && ids && !exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBConverterRequest request;
    request.Kind = 1;
    request.Core = core_;
    request.Source = path ? *path : std::string();
    request.IDs = ids;
    request.Queue = queue;
    std::unique_ptr<CDBConverterBase> converter = MakeConverter(request);
    if (!converter) {
        sys::DebugOut("CDBMaintenanceInterface::ConvertPhotoDisc: skipped, the photo-disc converter is not part of "
                      "this catalog engine\n");
        return DB_NO_CATALOG;
    }
    int rc = converter->Prepare();
    if (rc == DB_OK) rc = converter->Convert();
    converter->Finish();
    if (rc == DB_OK) core_->NotifyChange(kWholeCatalog, 1);
    return rc;
}

int CDBMaintenanceInterface::UpgradeDatabase() {
    if (core_->OpenMode() != DB_MODE_FILES_ONLY) return DB_NOT_UPGRADE_MODE;
    CDBConfigTable* config = Tables()->ConfigTable();
    int rc = config->Open(0);
    CDBConfigRec rec;
    if (rc == DB_OK) rc = config->GetRecord(rec);
    config->Close();
    if (rc != DB_OK) return rc;
    const auto version = std::make_tuple(rec.MAJOR_VER, rec.MINOR_VER, rec.PATCH_VER);
    const auto current = std::make_tuple(DB_MAJOR_VER, DB_MINOR_VER, DB_PATCH_VER);
    if (version > current) return DB_NEWER_VERSION;
    if (rec.MAJOR_VER == DB_MAJOR_VER && rec.MINOR_VER == DB_MINOR_VER && rec.PATCH_VER < 0) return DB_OS_ERROR;
    return work()->WriteVersionFile(nullptr);
}

int CDBMaintenanceInterface::ExportCatalog(int kind, int value, unsigned flags, const std::string& target,
                                           const std::int64_t* assetIds, int count, const std::string& documents,
                                           const std::string& desktop, CQueryResultQueue* queue) {
    if (target.empty()) return DB_BAD_ARGUMENT;
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBProgress progress(queue, false);
    int rc = DB_BAD_ARGUMENT;
    if (kind == 0) {
        const CDBIDVector ids = assetIds && count > 0 ? CDBIDVector(assetIds, assetIds + count) : CDBIDVector();
        rc = work()->ExportToXML(static_cast<unsigned>(value), flags, target, ids, documents, desktop, &progress);
    } else if (kind == 1) {
        rc = work()->ExportTables(static_cast<unsigned>(value), target, assetIds, count, documents, desktop, &progress);
    }
    if (rc == DB_OK && progress.Cancelled()) rc = DB_CANCELLED;
    post(queue, rc);
    return rc;
}

int CDBMaintenanceInterface::ImportCatalog(int kind, const std::string& source, int value1, int value2, int value3,
                                           const std::string& documents, const std::string& desktop,
                                           const CDBFolderRootMap& rootMap, CQueryResultQueue* queue) {
    if (ReadOnly()) return DB_READ_ONLY;
    // The merge goes into a copy that replaces the catalog's files: no other
    // connection may hold them.
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBProgress progress(queue, false);
    int rc = DB_BAD_ARGUMENT;
    if (kind == 0) {
        rc = work()->RunOnCopy([&](IDBCatalogWork& copy) {
            return copy.ImportFromXML(source, static_cast<unsigned>(value1), value2, value3, documents, desktop, rootMap,
                                      &progress);
        });
    } else if (kind == 1) {
        rc = work()->RunOnCopy([&](IDBCatalogWork& copy) {
            return copy.ImportFromFolder(source, static_cast<unsigned short>(value1), nullptr, documents, desktop,
                                         &rootMap, false, &progress);
        });
    }
    post(queue, rc);
    if (rc == DB_OK) core_->NotifyChange(kWholeCatalog, 1);
    return rc;
}

int CDBMaintenanceInterface::ImportCatalogFromCD(const std::string& folder, const CDBFolderRootRec* discRoot, int value,
                                                 CQueryResultQueue* queue) {
    if (!discRoot) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBProgress progress(queue, false);
    const int rc = work()->RunOnCopy([&](IDBCatalogWork& copy) {
        return copy.ImportFromFolder(folder, static_cast<unsigned short>(value), discRoot, "", "", nullptr, true, &progress);
    });
    post(queue, rc);
    if (rc == DB_OK) core_->NotifyChange(kWholeCatalog, 1);
    return rc;
}

int CDBMaintenanceInterface::ImportCatalogFromConnection(CDBInterfaceContext* other, std::uint16_t value,
                                                         const CDBFolderRootMap* rootMap, CQueryResultQueue* queue) {
    if (!other) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBProgress progress(queue, false);
    const int rc = work()->RunOnCopy([&](IDBCatalogWork& copy) {
        return copy.ImportFromConnection(*other, value, nullptr, "", "", rootMap, &progress);
    });
    post(queue, rc);
    if (rc == DB_OK) core_->NotifyChange(kWholeCatalog, 1);
    return rc;
}

int CDBMaintenanceInterface::GetImportLocalFolderRootList(int kind, const std::string& path, CDBFolderRootList* roots) {
    if (!roots) return DB_BAD_ARGUMENT;
    if (kind == 0) return work()->GetFolderRootsFromXML(path, *roots);
    if (kind == 1) return work()->GetFolderRootsFromCatalog(path, *roots);
    return DB_BAD_ARGUMENT;
}

int CDBMaintenanceInterface::OptimizeDB(unsigned flags, CQueryResultQueue* queue) {
    CDBProgress progress(queue);
    int rc = DB_OK;
    if ((flags & kOptimizeMemos) && !(flags & kOptimizePack)) rc = DB_BAD_ARGUMENT;
    else if (!exclusive()) rc = DB_NEEDS_EXCLUSIVE;
    if (rc == DB_OK && (flags & kOptimizePack)) rc = work()->PackTables(1, &progress);
    if (rc == DB_OK && (flags & kOptimizeMemos)) {
        rc = work()->CompressMemos(2, &progress);
        if (rc == DB_OK) rc = work()->CompactThumbnailTables(3, &progress);
    }
    if (rc == DB_OK) {
        if ((flags & kOptimizeReindex) && !(flags & kOptimizePack)) rc = work()->ReindexTables(4, &progress);
        else if (!progress.SetStepText("4," + StepText(IDS_DB_STEP_DONE))) rc = DB_CANCELLED;
    }
    if (rc != DB_OK && queue) progress.Fail(rc);
    return rc;
}

int CDBMaintenanceInterface::RemoveUnusedSearchWords(CQueryResultQueue* queue) {
    CDBTableSet* t = Tables();
    CDBIDVector words;
    int rc = t->FTSWordTable()->GetAllWordIDs(words);
    if (rc != DB_OK) return rc;
    if (words.empty()) {
        post(queue, DB_OK);
        return DB_OK;
    }
    CDBProgress progress(queue);
    progress.SetRange(0, static_cast<int>(words.size() / 10));
    progress.SetStepText(StepText(IDS_DB_STEP_REMOVE_UNUSED_WORDS));
    for (std::size_t i = 0; i < words.size() && rc == DB_OK; ++i) {
        int used = 0;
        if ((rc = t->FTSJoinTable()->IsWordUsed(words[i], used)) != DB_OK) break;
        if (!used) rc = t->FTSWordTable()->DeleteRecord(words[i], *t->FTSJoinTable());
        if ((i + 1) % 10 == 0) progress.Advance(1);
    }
    if (rc != DB_OK) progress.Fail(rc);
    return rc;
}

int CDBMaintenanceInterface::ResetRipInfo(int* count) {
    if (!count) return DB_BAD_ARGUMENT;
    *count = 0;
    long reset = 0;
    const int rc = Tables()->AssetTable()->ResetRipInfo(reset);
    *count = static_cast<int>(reset);
    return rc;
}

int CDBMaintenanceInterface::SetImageTypeMap(const std::map<std::string, std::int64_t>* map) {
    if (CDBAssetInterface* assets = core_->AssetInterface()) (void)assets->SetImageTypeMap(map);
    return DB_OK;
}

}  // namespace cat
