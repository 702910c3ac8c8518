// The catalog request interface. Every catalog operation of the program is
// one numbered request (request_slots.h); a catalog handle is bound to one
// protocol object, the implementation of this interface for its kind of
// catalog. The base answers 512 (not supported) for every request, so a
// protocol overrides only what it supports.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/api/db_activity_interface.h"
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_catalog_work.h"
#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_collection_interface.h"
#include "catalog/api/db_converter_base.h"
#include "catalog/api/db_face_recognition_interface.h"
#include "catalog/api/db_field_set_interface.h"
#include "catalog/api/db_file_type_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_import_interface.h"
#include "catalog/api/db_keyword_interface.h"
#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/api/db_query_interface.h"
#include "catalog/api/db_sync_device_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/connection/asset_database.h"
#include "catalog/search/db_search_criteria.h"
#include "catalog/request/db_request_records.h"
#include "catalog/request/request_slots.h"

namespace cat {

class CNotificationHandlers;

// Result codes of the request layer.
inline constexpr unsigned REQUEST_UNSUPPORTED = 512;   // not supported, or no handle
inline constexpr unsigned REQUEST_SUCCESS = 513;
inline constexpr unsigned REQUEST_BAD_DEDICATED = 613;  // and: a progressive job cannot be started or polled
inline constexpr unsigned REQUEST_NO_ENTRY = 614;       // and: out of memory
inline constexpr unsigned REQUEST_NO_ARRAY = 615;       // a result array could not be allocated
inline constexpr unsigned REQUEST_LIMIT_REACHED = 616;  // inside the pool only
inline constexpr unsigned REQUEST_NOT_DEDICATED = 617;
inline constexpr unsigned REQUEST_BUSY = 618;
inline constexpr unsigned REQUEST_SHUTTING_DOWN = 619;
inline constexpr unsigned REQUEST_MODE_ZERO = 620;
inline constexpr unsigned REQUEST_NO_CONVERTER_IDS = 621;
inline constexpr unsigned REQUEST_CATALOG_EXISTS = 622;

// The engine's success becomes the request layer's.
inline unsigned MapEngineCode(int code) {
    return code == DB_OK || code == static_cast<int>(REQUEST_SUCCESS) ? REQUEST_SUCCESS : static_cast<unsigned>(code);
}

using CDBFileAndImageTypeMap = std::map<std::int64_t, CDBAssetTable::FileAndImageType>;
using CDBBasicFileStatistics = CDBAssetTable::BasicFileStatistics;
using CDBCollectionQueryList = CollectionClass<CDBCollectionQueryRec>;
using CDBBackupAssetRecList = CollectionClass<CDBBackupAssetRec>;
using CDBOrphanAssetCheckRecList = CollectionClass<CDBOrphanAssetCheckRec>;
using CDBRestoreAssetRecList = CollectionClass<CDBRestoreAssetRec>;
using CDBPhotoDiscMap = std::map<std::int64_t, std::int64_t>;

// Call-backs of the progressive requests. Each takes the caller's user value
// first and the finished flag (1 on the last report) last; it answers 1 to
// ask for cancel. What it is handed (lists, arrays, maps) becomes its own.
using AssetListProc = int (*)(std::uint64_t user, const CDBRequestProgress* progress, CDBAssetList* batch,
                              int finished);
using MaintenanceTextProc = int (*)(std::uint64_t user, const CDBRequestProgress* progress,
                                    const std::string* message, int finished);
// The records arrive as an array the call-back releases with delete[].
template <class Rec>
using MaintenanceRecordsProc = int (*)(std::uint64_t user, const CDBRequestProgress* progress, Rec* records,
                                       std::int64_t count, int finished);
using ConversionListProc = int (*)(std::uint64_t user, const CDBRequestProgress* progress, std::string* texts,
                                   std::int64_t count, const std::string* message, int finished);
using PhotoDiscMapProc = int (*)(std::uint64_t user, const CDBRequestProgress* progress, CDBPhotoDiscMap* map,
                                 int finished);

#define TOLVEX_REQ_PARAMS(...) (CAssetDatabase * db __VA_OPT__(, ) __VA_ARGS__)
#define TOLVEX_REQ_ARGS(...) (db __VA_OPT__(, ) __VA_ARGS__)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class CProtocols {
public:
    virtual ~CProtocols() = default;

    // 1: the receiver of catalog notifications (only the local protocol keeps one).
    virtual void SetNotificationHandler(CNotificationHandlers* handler) {}
    // 2 and 266: reserved; no protocol implements them.
    virtual unsigned Reserved2(CAssetDatabase* db) { return REQUEST_UNSUPPORTED; }
    virtual unsigned Reserved266(CAssetDatabase* db) { return REQUEST_UNSUPPORTED; }
    // 9: takes the catalog path alone.
    virtual unsigned ReleaseIdleConnections(const std::string& path) { return REQUEST_UNSUPPORTED; }

#define TOLVEX_DECLARE_REQUEST(slot, name, params, args) \
    virtual unsigned name TOLVEX_REQ_PARAMS params { return REQUEST_UNSUPPORTED; }
    TOLVEX_CATALOG_REQUESTS(TOLVEX_DECLARE_REQUEST)
#undef TOLVEX_DECLARE_REQUEST

    // The progressive requests report only through their call-back; the
    // base does nothing and never calls it. The request owns what it takes
    // by unique pointer.
    // 30, 31
    virtual void AsyncGetAssetList(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                                   std::unique_ptr<CDBSearchCriteria> query) {}
    virtual void AsyncFullTextSearch(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                                     std::unique_ptr<std::string> text, int options,
                                     std::unique_ptr<std::int64_t[]> fieldIds, std::int64_t fieldCount,
                                     std::uint64_t further) {}
    // 193 to 204
    virtual void GetOrphanAssetCheckRecMap(CAssetDatabase* db, MaintenanceRecordsProc<CDBOrphanAssetCheckRec> proc,
                                           std::uint64_t user, const std::int64_t* ids, int count) {}
    virtual void RestoreGenerateRestoreRecs(CAssetDatabase* db, MaintenanceRecordsProc<CDBRestoreAssetRec> proc,
                                            std::uint64_t user, const std::string* path, int value) {}
    virtual void OptimizeDB(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int flags) {}
    virtual void ExportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind, int option,
                               std::uint16_t flags, const char* destination, std::unique_ptr<std::int64_t[]> assetIds,
                               int count, const char* text1, const char* text2) {}
    virtual void ImportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind,
                               const char* source, std::uint16_t value, int value2, int value3, const char* text1,
                               const char* text2, const CDBFolderRootMap* rootMap) {}
    virtual void BackupCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                               std::int64_t unitId, const std::string* destination, int flag) {}
    virtual void RestoreCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                const std::string* source, int flag) {}
    virtual void ConvertDatabase(CAssetDatabase* db, ConversionListProc proc, std::uint64_t user, int code,
                                 const std::string* folder, const std::string* second, const CDBConverterIDs* ids) {}
    virtual void ImportCatalogFromConnection(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                             std::uint16_t value, const std::string* sourcePath,
                                             CDBConnection* sourceConnection, const CDBFolderRootMap* rootMap) {}
    virtual void BackupGenerateBackupRecs(CAssetDatabase* db, MaintenanceRecordsProc<CDBBackupAssetRec> proc,
                                          std::uint64_t user, const std::string* path, int value,
                                          std::int64_t value2) {}
    virtual void ConvertPhotoDisc(CAssetDatabase* db, PhotoDiscMapProc proc, std::uint64_t user,
                                  const std::string* first, const std::string* second, const std::string* third,
                                  const CDBConverterIDs* ids) {}
    virtual void OptimizeWordTable(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user) {}

    // 308, 309: reserved; every protocol answers 0.
    virtual unsigned Reserved308(CAssetDatabase* db, std::string text) { return 0; }
    virtual unsigned Reserved309(CAssetDatabase* db, std::string text) { return 0; }
    // 315: writes the protocol's state to the debugger output.
    virtual void DumpState(CAssetDatabase* db) {}

protected:
    CNotificationHandlers* handler_ = nullptr;
};

#pragma GCC diagnostic pop

// The empty remote protocol: every request answers 512.
class CRemoteProtocols : public CProtocols {
public:
    ~CRemoteProtocols() override = default;
};

}  // namespace cat
