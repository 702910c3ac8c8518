#include "catalog/request/async_request_manager.h"

#include <memory>

#include "core/threads/thread_lib.h"

namespace cat {

namespace {

// What the caller hands the worker: the kind, the handle and how to copy
// the arguments.
struct AsyncMessage {
    int kind;
    CAssetDatabase* db;
    std::function<std::function<void()>()> prepare;
};

constexpr std::uint32_t kThreadModelStaticPool = 3;
constexpr std::uint32_t kWorkers = 2;

std::string copyText(const std::string& s) { return s; }

// The rendezvous with the workers is between threads the thread library
// knows: a caller it does not know yet is made known for as long as it runs.
struct KnownThread {
    bool attached = ThreadLib_AttachCurrentThread() != 0;
    ~KnownThread() {
        if (attached) ThreadLib_ExitThread();
    }
};

}  // namespace

CAsyncDatabaseRequestManager::CAsyncDatabaseRequestManager()
    : Service("CAsynCAsyncDatabaseRequestManager", kThreadModelStaticPool, kWorkers) {}

CAsyncDatabaseRequestManager::~CAsyncDatabaseRequestManager() = default;

const char* CAsyncDatabaseRequestManager::ThreadNameOf(int kind) {
    switch (kind) {
        case MESSAGE_ASYNCGETASSETLIST: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCGETASSETLIST";
        case MESSAGE_ASYNCFULLTEXTSEARCH: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCFULLTEXTSEARCH";
        case MESSAGE_ASYNCGETORPHANASSETCHECKRECMAP:
            return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCGETORPHANASSETCHECKRECMAP";
        case MESSAGE_ASYNCOPTIMIZEDB: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCOPTIMIZEDB";
        case MESSAGE_ASYNCEXPORTCATALOG: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCEXPORTCATALOG";
        case MESSAGE_ASYNCIMPORTCATALOG: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCIMPORTCATALOG";
        case MESSAGE_ASYNCBACKUPCATALOG: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCBACKUPCATALOG";
        case MESSAGE_ASYNCCONVERTDATABASE: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCCONVERTDATABASE";
        case MESSAGE_ASYNCIMPORTCATALOGFROMCONNECTION:
            return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCIMPORTCATALOGFROMCONNECTION";
        case MESSAGE_ASYNCOPTIMIZEWORDTABLE: return "CAsyncDatabaseRequestManager::MESSAGE_ASYNCOPTIMIZEWORDTABLE";
        default: return "CAsyncDatabaseRequestManager::UNKNOWN";
    }
}

std::int32_t CAsyncDatabaseRequestManager::HandleRequest(std::uint32_t requesterId, std::int32_t argCount,
                                                         std::intptr_t* args) {
    const int kind = argCount > 0 ? static_cast<int>(args[0]) : 0;
    ThreadLib_SetThreadName(ThreadLib_GetCurrentThreadId(), ThreadNameOf(kind));
    auto* message = argCount > 1 ? reinterpret_cast<AsyncMessage*>(args[1]) : nullptr;
    if (!message || std::string(ThreadNameOf(kind)) == "CAsyncDatabaseRequestManager::UNKNOWN") {
        Answer(requesterId, 0);
        return 1;
    }
    // The copies are made before the caller runs on; from here the caller's
    // arguments are not used.
    std::function<void()> run = message->prepare();
    CAssetDatabase* db = message->db;
    Answer(requesterId, static_cast<std::int32_t>(REQUEST_SUCCESS));
    run();
    delete db;
    return 1;
}

unsigned CAsyncDatabaseRequestManager::send(int kind, CAssetDatabase* db, Prepare prepare) {
    if (!db) return REQUEST_UNSUPPORTED;
    thread_local KnownThread known;
    AsyncMessage message{kind, db, std::move(prepare)};
    std::intptr_t args[2] = {kind, reinterpret_cast<std::intptr_t>(&message)};
    const std::int32_t answer = Service::PostArgs(this, 2, args);
    return answer == static_cast<std::int32_t>(REQUEST_SUCCESS) ? REQUEST_SUCCESS : 0;
}

unsigned CAsyncDatabaseRequestManager::AsyncGetAssetList(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                                                         const CDBSearchCriteria& criteria) {
    return send(MESSAGE_ASYNCGETASSETLIST, db, [&]() -> std::function<void()> {
        auto query = std::make_shared<std::unique_ptr<CDBSearchCriteria>>(std::make_unique<CDBSearchCriteria>(criteria));
        return [db, proc, user, query]() {
            if (db->Protocol()) db->Protocol()->AsyncGetAssetList(db, proc, user, std::move(*query));
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncFullTextSearch(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                                                           const std::string& text, int options,
                                                           const std::int64_t* fieldIds, std::int64_t fieldCount,
                                                           std::uint64_t further) {
    return send(MESSAGE_ASYNCFULLTEXTSEARCH, db, [&]() -> std::function<void()> {
        auto search = std::make_shared<std::string>(copyText(text));
        auto ids = std::make_shared<std::vector<std::int64_t>>();
        if (fieldIds && fieldCount > 0) ids->assign(fieldIds, fieldIds + fieldCount);
        return [db, proc, user, search, options, ids, further]() {
            std::unique_ptr<std::int64_t[]> owned;
            if (!ids->empty()) {
                owned.reset(new std::int64_t[ids->size()]);
                std::copy(ids->begin(), ids->end(), owned.get());
            }
            if (db->Protocol())
                db->Protocol()->AsyncFullTextSearch(db, proc, user, std::make_unique<std::string>(*search), options,
                                                    std::move(owned), static_cast<std::int64_t>(ids->size()), further);
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncGetOrphanAssetCheckRecMap(
    CAssetDatabase* db, MaintenanceRecordsProc<CDBOrphanAssetCheckRec> proc, std::uint64_t user,
    const std::int64_t* ids, int count) {
    return send(MESSAGE_ASYNCGETORPHANASSETCHECKRECMAP, db, [&]() -> std::function<void()> {
        auto copied = std::make_shared<std::vector<std::int64_t>>();
        if (ids && count > 0) copied->assign(ids, ids + count);
        return [db, proc, user, copied]() {
            if (db->Protocol())
                db->Protocol()->GetOrphanAssetCheckRecMap(db, proc, user, copied->empty() ? nullptr : copied->data(),
                                                          static_cast<int>(copied->size()));
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncOptimizeDB(CAssetDatabase* db, MaintenanceTextProc proc,
                                                       std::uint64_t user, int flags) {
    return send(MESSAGE_ASYNCOPTIMIZEDB, db, [&]() -> std::function<void()> {
        return [db, proc, user, flags]() {
            if (db->Protocol()) db->Protocol()->OptimizeDB(db, proc, user, flags);
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncExportCatalog(CAssetDatabase* db, MaintenanceTextProc proc,
                                                          std::uint64_t user, int kind, int option,
                                                          std::uint16_t flags, const std::string& destination,
                                                          const std::int64_t* assetIds, int count,
                                                          const std::string& text1, const std::string& text2) {
    return send(MESSAGE_ASYNCEXPORTCATALOG, db, [&]() -> std::function<void()> {
        auto ids = std::make_shared<std::vector<std::int64_t>>();
        if (assetIds && count > 0) ids->assign(assetIds, assetIds + count);
        const std::string target = destination, a = text1, b = text2;
        return [=]() {
            std::unique_ptr<std::int64_t[]> owned;
            if (!ids->empty()) {
                owned.reset(new std::int64_t[ids->size()]);
                std::copy(ids->begin(), ids->end(), owned.get());
            }
            if (db->Protocol())
                db->Protocol()->ExportCatalog(db, proc, user, kind, option, flags, target.c_str(), std::move(owned),
                                              static_cast<int>(ids->size()), a.c_str(), b.c_str());
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncImportCatalog(CAssetDatabase* db, MaintenanceTextProc proc,
                                                          std::uint64_t user, int kind, const std::string& source,
                                                          std::uint16_t value, int value2, int value3,
                                                          const std::string& text1, const std::string& text2,
                                                          const CDBFolderRootMap* rootMap) {
    return send(MESSAGE_ASYNCIMPORTCATALOG, db, [&]() -> std::function<void()> {
        const std::string from = source, a = text1, b = text2;
        auto map = std::make_shared<CDBFolderRootMap>(rootMap ? *rootMap : CDBFolderRootMap());
        return [=]() {
            if (db->Protocol())
                db->Protocol()->ImportCatalog(db, proc, user, kind, from.c_str(), value, value2, value3, a.c_str(),
                                              b.c_str(), map.get());
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncBackupCatalog(CAssetDatabase* db, MaintenanceTextProc proc,
                                                          std::uint64_t user, std::int64_t unitId,
                                                          const std::string& destination, int flag) {
    return send(MESSAGE_ASYNCBACKUPCATALOG, db, [&]() -> std::function<void()> {
        const std::string target = destination;
        return [=]() {
            if (db->Protocol()) db->Protocol()->BackupCatalog(db, proc, user, unitId, &target, flag);
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncConvertDatabase(CAssetDatabase* db, ConversionListProc proc,
                                                            std::uint64_t user, int code, const std::string& folder,
                                                            const std::string& second, const CDBConverterIDs* ids) {
    return send(MESSAGE_ASYNCCONVERTDATABASE, db, [&]() -> std::function<void()> {
        const std::string from = folder, other = second;
        auto copied = ids ? std::make_shared<CDBConverterIDs>(*ids) : nullptr;
        return [=]() {
            if (db->Protocol()) db->Protocol()->ConvertDatabase(db, proc, user, code, &from, &other, copied.get());
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncImportCatalogFromConnection(
    CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, std::uint16_t value,
    const std::string& sourcePath, CDBConnection* sourceConnection, const CDBFolderRootMap* rootMap) {
    return send(MESSAGE_ASYNCIMPORTCATALOGFROMCONNECTION, db, [&]() -> std::function<void()> {
        const std::string source = sourcePath;
        auto map = std::make_shared<CDBFolderRootMap>(rootMap ? *rootMap : CDBFolderRootMap());
        return [=]() {
            if (db->Protocol())
                db->Protocol()->ImportCatalogFromConnection(db, proc, user, value, &source, sourceConnection, map.get());
        };
    });
}

unsigned CAsyncDatabaseRequestManager::AsyncOptimizeWordTable(CAssetDatabase* db, MaintenanceTextProc proc,
                                                              std::uint64_t user) {
    return send(MESSAGE_ASYNCOPTIMIZEWORDTABLE, db, [&]() -> std::function<void()> {
        return [db, proc, user]() {
            if (db->Protocol()) db->Protocol()->OptimizeWordTable(db, proc, user);
        };
    });
}

}  // namespace cat
