// CDatabaseRequestManager: the one door through which every catalog request
// of the program passes. Each request function takes the catalog handle
// first and forwards the call to the protocol object the handle is bound to
// (512 for a null handle). The manager owns the three protocol objects and
// the asynchronous request manager; three free functions start, stop and
// close the layer's background machinery (asynchronous service, connection
// pool, query job manager).
#pragma once

#include <string>

#include "catalog/request/async_request_manager.h"
#include "catalog/request/local_protocols.h"
#include "catalog/request/memory_protocols.h"

namespace cat {

class CNotificationHandlers;

// Requests whose forwarder refuses some arguments before the protocol is
// asked: the asset list of offline edits needs its output list.
template <int Slot>
struct RequestGuard {
    template <class... A>
    static bool Allows(const A&...) {
        return true;
    }
};
template <>
struct RequestGuard<111> {
    template <class First, class... A>
    static bool Allows(const First& out, const A&...) {
        return out != nullptr;
    }
};

class CDatabaseRequestManager {
public:
    CDatabaseRequestManager();
    virtual ~CDatabaseRequestManager();
    CDatabaseRequestManager(const CDatabaseRequestManager&) = delete;
    CDatabaseRequestManager& operator=(const CDatabaseRequestManager&) = delete;

#define TOLVEX_FORWARD_REQUEST(slot, name, params, args)                                       \
    unsigned name TOLVEX_REQ_PARAMS params {                                                   \
        if (!db || !db->Protocol() || !RequestGuard<slot>::Allows args) return REQUEST_UNSUPPORTED; \
        return db->Protocol()->name TOLVEX_REQ_ARGS args;                                      \
    }
    TOLVEX_CATALOG_REQUESTS(TOLVEX_FORWARD_REQUEST)
#undef TOLVEX_FORWARD_REQUEST

    unsigned Reserved2(CAssetDatabase* db) { return db && db->Protocol() ? db->Protocol()->Reserved2(db) : 512; }
    unsigned Reserved266(CAssetDatabase* db) { return db && db->Protocol() ? db->Protocol()->Reserved266(db) : 512; }
    unsigned Reserved308(CAssetDatabase* db, std::string text) {
        return db && db->Protocol() ? db->Protocol()->Reserved308(db, std::move(text)) : 512;
    }
    unsigned Reserved309(CAssetDatabase* db, std::string text) {
        return db && db->Protocol() ? db->Protocol()->Reserved309(db, std::move(text)) : 512;
    }
    // Sent with the handle's catalog path alone.
    unsigned ReleaseIdleConnections(CAssetDatabase* db) {
        return db && db->Protocol() ? db->Protocol()->ReleaseIdleConnections(db->GetPath()) : 512;
    }
    void DumpState(CAssetDatabase* db) {
        if (db && db->Protocol()) db->Protocol()->DumpState(db);
    }

    // The progressive requests, run on a worker of the asynchronous manager;
    // the handle passes to the request when the answer is 513.
    unsigned AsyncGetAssetList(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                               const CDBSearchCriteria& criteria) {
        return async_.AsyncGetAssetList(db, proc, user, criteria);
    }
    unsigned AsyncFullTextSearch(CAssetDatabase* db, AssetListProc proc, std::uint64_t user, const std::string& text,
                                 int options, const std::int64_t* fieldIds, std::int64_t fieldCount,
                                 std::uint64_t further) {
        return async_.AsyncFullTextSearch(db, proc, user, text, options, fieldIds, fieldCount, further);
    }
    unsigned AsyncGetOrphanAssetCheckRecMap(CAssetDatabase* db, MaintenanceRecordsProc<CDBOrphanAssetCheckRec> proc,
                                            std::uint64_t user, const std::int64_t* ids, int count) {
        return async_.AsyncGetOrphanAssetCheckRecMap(db, proc, user, ids, count);
    }
    unsigned AsyncOptimizeDB(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int flags) {
        return async_.AsyncOptimizeDB(db, proc, user, flags);
    }
    unsigned AsyncExportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind, int option,
                                std::uint16_t flags, const std::string& destination, const std::int64_t* assetIds,
                                int count, const std::string& text1, const std::string& text2) {
        return async_.AsyncExportCatalog(db, proc, user, kind, option, flags, destination, assetIds, count, text1,
                                         text2);
    }
    unsigned AsyncImportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind,
                                const std::string& source, std::uint16_t value, int value2, int value3,
                                const std::string& text1, const std::string& text2, const CDBFolderRootMap* rootMap) {
        return async_.AsyncImportCatalog(db, proc, user, kind, source, value, value2, value3, text1, text2, rootMap);
    }
    unsigned AsyncBackupCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, std::int64_t unitId,
                                const std::string& destination, int flag) {
        return async_.AsyncBackupCatalog(db, proc, user, unitId, destination, flag);
    }
    unsigned AsyncConvertDatabase(CAssetDatabase* db, ConversionListProc proc, std::uint64_t user, int code,
                                  const std::string& folder, const std::string& second, const CDBConverterIDs* ids) {
        return async_.AsyncConvertDatabase(db, proc, user, code, folder, second, ids);
    }
    unsigned AsyncImportCatalogFromConnection(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                              std::uint16_t value, const std::string& sourcePath,
                                              CDBConnection* sourceConnection, const CDBFolderRootMap* rootMap) {
        return async_.AsyncImportCatalogFromConnection(db, proc, user, value, sourcePath, sourceConnection, rootMap);
    }
    unsigned AsyncOptimizeWordTable(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user) {
        return async_.AsyncOptimizeWordTable(db, proc, user);
    }

    // Stores the handler in the local protocol and starts the asynchronous
    // service: 1 on success.
    int Start(CNotificationHandlers* handler);
    int Stop();
    int Shutdown();

    CLocalProtocols& Local() { return local_; }
    CMemoryProtocols& Memory() { return memory_; }
    CRemoteProtocols& Remote() { return remote_; }
    CAsyncDatabaseRequestManager& Async() { return async_; }

private:
    CLocalProtocols local_;
    CMemoryProtocols memory_;
    CRemoteProtocols remote_;
    CAsyncDatabaseRequestManager async_;
};

// The program's one request manager; made at the first use (the catalog
// handles are bound through it from then on).
CDatabaseRequestManager& GetDatabaseRequestManager();

// The layer's background machinery: the asynchronous service, the pool
// (limit 10) with its timeout thread and the query job manager's timeout
// thread. Also raises the process's open-file limit for the pool's
// connections. 1 when all started, 0 at the first failure.
int StartCatalogRequestLayer(CNotificationHandlers* handler);
int StopCatalogRequestLayer();
int CloseCatalogRequestLayer();

// The open files the pool's connections may need at once, and raising the
// soft limit to at least that (false, with the reason, when it cannot be).
int RequiredOpenFileLimit();
bool EnsureOpenFileLimit(int required, std::string* reason);

}  // namespace cat
