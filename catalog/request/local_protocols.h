// CLocalProtocols: the request interface for catalogs on disk. Every request
// runs on the caller's thread: it borrows a connection to the handle's
// catalog from the pool (the handle's dedicated connection when it holds
// one), calls one operation of one catalog interface, gives the connection
// back (closing it first after a database-kit error, so the pool does not
// keep it) and answers 513 for the engine's success or the code as it came.
// Queued catalog notifications are delivered on the caller's thread when
// the request ends. The progressive requests run their engine work as a
// job of the query job manager and report through their call-back.
#pragma once

#include <memory>
#include <string>

#include "catalog/request/db_protocols.h"

namespace cat {

class CConnectionManager;
class CDBConnection;

class CLocalProtocols : public CProtocols {
public:
    // Requests go to the given pool (the process's by default).
    explicit CLocalProtocols(CConnectionManager* pool = nullptr);
    ~CLocalProtocols() override;

    void SetNotificationHandler(CNotificationHandlers* handler) override { handler_ = handler; }
    CNotificationHandlers* NotificationHandler() const { return handler_; }
    unsigned ReleaseIdleConnections(const std::string& path) override;

#define TOLVEX_OVERRIDE_REQUEST(slot, name, params, args) unsigned name TOLVEX_REQ_PARAMS params override;
    TOLVEX_CATALOG_REQUESTS(TOLVEX_OVERRIDE_REQUEST)
#undef TOLVEX_OVERRIDE_REQUEST

    void AsyncGetAssetList(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                           std::unique_ptr<CDBSearchCriteria> query) override;
    void AsyncFullTextSearch(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                             std::unique_ptr<std::string> text, int options, std::unique_ptr<std::int64_t[]> fieldIds,
                             std::int64_t fieldCount, std::uint64_t further) override;
    void GetOrphanAssetCheckRecMap(CAssetDatabase* db, MaintenanceRecordsProc<CDBOrphanAssetCheckRec> proc,
                                   std::uint64_t user, const std::int64_t* ids, int count) override;
    void RestoreGenerateRestoreRecs(CAssetDatabase* db, MaintenanceRecordsProc<CDBRestoreAssetRec> proc,
                                    std::uint64_t user, const std::string* path, int value) override;
    void OptimizeDB(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int flags) override;
    void ExportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind, int option,
                       std::uint16_t flags, const char* destination, std::unique_ptr<std::int64_t[]> assetIds,
                       int count, const char* text1, const char* text2) override;
    void ImportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind, const char* source,
                       std::uint16_t value, int value2, int value3, const char* text1, const char* text2,
                       const CDBFolderRootMap* rootMap) override;
    void BackupCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, std::int64_t unitId,
                       const std::string* destination, int flag) override;
    void RestoreCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, const std::string* source,
                        int flag) override;
    void ConvertDatabase(CAssetDatabase* db, ConversionListProc proc, std::uint64_t user, int code,
                         const std::string* folder, const std::string* second, const CDBConverterIDs* ids) override;
    void ImportCatalogFromConnection(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                     std::uint16_t value, const std::string* sourcePath,
                                     CDBConnection* sourceConnection, const CDBFolderRootMap* rootMap) override;
    void BackupGenerateBackupRecs(CAssetDatabase* db, MaintenanceRecordsProc<CDBBackupAssetRec> proc,
                                  std::uint64_t user, const std::string* path, int value, std::int64_t value2) override;
    void ConvertPhotoDisc(CAssetDatabase* db, PhotoDiscMapProc proc, std::uint64_t user, const std::string* first,
                          const std::string* second, const std::string* third, const CDBConverterIDs* ids) override;
    void OptimizeWordTable(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user) override;

    // How a maintenance request uses the catalog's exclusive connection.
    enum class Exclusive {
        Plain,           // nothing beyond the common pattern
        Takes,           // obtains it into the handle and always releases it
        Needs,           // 617 without it in the handle; never releases it
        ReusesOrTakes,   // the handle's when set, else its own for the request
    };

    CConnectionManager& Pool() const { return *pool_; }

protected:
    // The common pattern on the borrowed connection itself.
    template <class Call>
    unsigned runOn(CAssetDatabase* db, Call&& call, bool deliver = true);
    // The common pattern: borrow, call, give back, map the code. deliver
    // clear leaves the queued notifications for a later request.
    template <class Interface, class Call>
    unsigned run(CAssetDatabase* db, Interface* (CDBConnection::*getter)() const, Call&& call, bool deliver = true);
    // The same inside a form of exclusive use; requiredMode is the open mode
    // the connection must have (-1: none checked).
    template <class Interface, class Call>
    unsigned runExclusive(CAssetDatabase* db, Exclusive form, int requiredMode, Interface* (CDBConnection::*getter)() const,
                          Call&& call);

private:
    CConnectionManager* pool_;
};

}  // namespace cat
