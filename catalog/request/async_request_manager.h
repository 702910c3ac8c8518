// CAsyncDatabaseRequestManager: runs whole progressive requests (their
// driving loop and the caller's call-back) on one of its two worker threads.
// The caller blocks only until a worker has copied the request's arguments;
// from then on the request owns the copies and the catalog handle, which it
// deletes at the end. At most two run at once; a third caller waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalog/request/db_protocols.h"
#include "core/service/service.h"

namespace cat {

// Message kinds of the asynchronous request manager.
inline constexpr int MESSAGE_ASYNCGETASSETLIST = 102;
inline constexpr int MESSAGE_ASYNCFULLTEXTSEARCH = 103;
inline constexpr int MESSAGE_ASYNCGETORPHANASSETCHECKRECMAP = 104;
inline constexpr int MESSAGE_ASYNCRESTOREGENERATERESTORERECS = 105;
inline constexpr int MESSAGE_ASYNCOPTIMIZEDB = 106;
inline constexpr int MESSAGE_ASYNCEXPORTCATALOG = 107;
inline constexpr int MESSAGE_ASYNCIMPORTCATALOG = 108;
inline constexpr int MESSAGE_ASYNCBACKUPCATALOG = 109;
inline constexpr int MESSAGE_ASYNCRESTORECATALOG = 110;
inline constexpr int MESSAGE_ASYNCCONVERTDATABASE = 111;
inline constexpr int MESSAGE_ASYNCIMPORTCATALOGFROMCONNECTION = 112;
inline constexpr int MESSAGE_ASYNCBACKUPGENERATEBACKUPRECS = 113;
inline constexpr int MESSAGE_ASYNCCONVERTPHOTODISC = 114;
inline constexpr int MESSAGE_ASYNCOPTIMIZEWORDTABLE = 115;

class CAsyncDatabaseRequestManager : public Service {
public:
    CAsyncDatabaseRequestManager();
    ~CAsyncDatabaseRequestManager() override;

    // Each answers 512 for a null handle, 513 once a worker has taken the
    // request (the handle then belongs to it), 0 when the service does not
    // take it (the handle stays with the caller).
    unsigned AsyncGetAssetList(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                               const CDBSearchCriteria& criteria);
    unsigned AsyncFullTextSearch(CAssetDatabase* db, AssetListProc proc, std::uint64_t user, const std::string& text,
                                 int options, const std::int64_t* fieldIds, std::int64_t fieldCount,
                                 std::uint64_t further);
    unsigned AsyncGetOrphanAssetCheckRecMap(CAssetDatabase* db, MaintenanceRecordsProc<CDBOrphanAssetCheckRec> proc,
                                            std::uint64_t user, const std::int64_t* ids, int count);
    unsigned AsyncOptimizeDB(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int flags);
    unsigned AsyncExportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind, int option,
                                std::uint16_t flags, const std::string& destination, const std::int64_t* assetIds,
                                int count, const std::string& text1, const std::string& text2);
    unsigned AsyncImportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind,
                                const std::string& source, std::uint16_t value, int value2, int value3,
                                const std::string& text1, const std::string& text2, const CDBFolderRootMap* rootMap);
    unsigned AsyncBackupCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, std::int64_t unitId,
                                const std::string& destination, int flag);
    unsigned AsyncConvertDatabase(CAssetDatabase* db, ConversionListProc proc, std::uint64_t user, int code,
                                  const std::string& folder, const std::string& second, const CDBConverterIDs* ids);
    unsigned AsyncImportCatalogFromConnection(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                              std::uint16_t value, const std::string& sourcePath,
                                              CDBConnection* sourceConnection, const CDBFolderRootMap* rootMap);
    unsigned AsyncOptimizeWordTable(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user);

    // The worker's thread name for a message kind.
    static const char* ThreadNameOf(int kind);

protected:
    std::int32_t HandleRequest(std::uint32_t requesterId, std::int32_t argCount, std::intptr_t* args) override;

private:
    // Runs on the worker: copies the caller's arguments and answers what the
    // request then runs.
    using Prepare = std::function<std::function<void()>()>;
    unsigned send(int kind, CAssetDatabase* db, Prepare prepare);
};

}  // namespace cat
