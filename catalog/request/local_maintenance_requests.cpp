// The synchronous maintenance requests of the local protocol: backups and
// their records, restores, conversions of older catalogs, exports, imports,
// optimisation, orphans, upgrades. Each uses the catalog's exclusive
// connection in the form its request asks for.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Maintenance = CDBMaintenanceInterface;
constexpr auto kMaintenance = &CDBConnection::GetMaintenanceInterface;

}  // namespace

unsigned CLocalProtocols::BackupInit(CAssetDatabase* db, CDBConnection** connection) {
    NotificationDelivery delivery(handler_);
    if (connection) *connection = nullptr;
    const std::string path = db->GetPath();
    CDBConnection* own = nullptr;
    CDBConnection** field = db->DedicatedConnectionField();
    if (!field) field = &own;
    const bool obtained = db->DedicatedConnection() == nullptr;
    if (obtained) {
        const unsigned rc = pool_->ObtainExclusiveConnection(path, field, DB_MODE_EXCLUSIVE);
        if (rc != REQUEST_SUCCESS) return rc;
    }
    CDBConnection* exclusive = *field;
    CDBConnection* borrowed = nullptr;
    unsigned code = pool_->ObtainConnection(path, &borrowed, exclusive);
    if (!borrowed) {
        if (obtained) (void)pool_->ReleaseExclusiveConnection(path, exclusive);
        return code;
    }
    if (code == REQUEST_SUCCESS && borrowed->GetOpenMode() != DB_MODE_EXCLUSIVE) {
        code = static_cast<unsigned>(DB_NEEDS_EXCLUSIVE);
    } else if (code == REQUEST_SUCCESS) {
        if (obtained && connection) *connection = exclusive;
        Maintenance* m = borrowed->GetMaintenanceInterface();
        code = m ? static_cast<unsigned>(m->BackupInit()) : REQUEST_UNSUPPORTED;
    }
    if (code == static_cast<unsigned>(DB_KIT_ERROR)) (void)borrowed->Disconnect();
    pool_->ReturnConnection(borrowed);
    if (code == static_cast<unsigned>(DB_OK)) return REQUEST_SUCCESS;  // the connection stays for the backup
    if (obtained) {
        (void)pool_->ReleaseExclusiveConnection(path, exclusive);
        if (connection) *connection = nullptr;
    }
    return MapEngineCode(static_cast<int>(code));
}

unsigned CLocalProtocols::BackupUninit(CAssetDatabase* db, int release) {
    const unsigned code =
        runExclusive(db, Exclusive::Needs, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) { return m.BackupUninit(); });
    if (release && db->DedicatedConnection())
        (void)pool_->ReleaseExclusiveConnection(db->GetPath(), db->DedicatedConnection());
    return code;
}

unsigned CLocalProtocols::BackupCatalog(CAssetDatabase* db, std::int64_t unitId, const std::string* destination,
                                        int flag) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.BackupCatalog(unitId, TextOf(destination), flag, nullptr); });
}

unsigned CLocalProtocols::BackupCatalog(CAssetDatabase* db, const std::string* destination, int flags,
                                        std::int64_t value) {
    return runExclusive(db, Exclusive::Needs, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) {
        if (!(flags & 1)) return DB_BAD_ARGUMENT;
        return m.BackupCatalog(TextOf(destination), static_cast<std::uint16_t>(flags & 0xFFFF), value, nullptr);
    });
}

unsigned CLocalProtocols::ExportCatalog(CAssetDatabase* db, int kind, int option, std::uint16_t flags,
                                        const char* destination, const std::int64_t* assetIds, int count,
                                        const char* text1, const char* text2) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) {
        return m.ExportCatalog(kind, option, flags, TextOf(destination), assetIds, count, TextOf(text1), TextOf(text2),
                               nullptr);
    });
}

unsigned CLocalProtocols::BackupAddAssetBackupRecs(CAssetDatabase* db, const CDBBackupAssetRec* records, int count) {
    return runExclusive(db, Exclusive::Needs, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) {
        return m.BackupAddAssetBackupRecs(records, records && count > 0 ? count : 0);
    });
}

unsigned CLocalProtocols::BackupGenerateBackupRecs(CAssetDatabase* db, const std::string*, int, std::int64_t,
                                                   CDBBackupAssetRec** out, std::int64_t* count) {
    *out = nullptr;
    *count = 0;
    CDBBackupAssetRecList list;
    const unsigned code = runExclusive(db, Exclusive::Needs, DB_MODE_EXCLUSIVE, kMaintenance,
                                       [&](Maintenance& m) { return m.BackupGenerateBackupRecs(); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CLocalProtocols::GetLastFullBackupInfo(CAssetDatabase* db, std::int64_t* out, std::int64_t) {
    if (out) *out = 0;
    return run(db, kMaintenance, [&](Maintenance& m) { return m.GetLastFullBackupInfo(); });
}

unsigned CLocalProtocols::GetLastIncrementalBackupInfo(CAssetDatabase* db, std::int64_t* out, std::int64_t) {
    if (out) *out = 0;
    return run(db, kMaintenance, [&](Maintenance& m) { return m.GetLastIncrementalBackupInfo(); });
}

unsigned CLocalProtocols::RestoreCatalog(CAssetDatabase* db, const std::string* folder) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.RestoreCatalog(TextOf(folder)); });
}

unsigned CLocalProtocols::RestoreCatalog(CAssetDatabase* db, const std::string*, int) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.RestoreCatalog(); });
}

unsigned CLocalProtocols::GetBackupSize(CAssetDatabase* db, CBackupInfo* info, double* catalogBytes,
                                        double* thumbnailBytes, double* assetBytes, double* assetCount) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) {
        std::int64_t n = 0;
        const int rc = m.GetBackupSize(info, catalogBytes, thumbnailBytes, assetBytes, &n);
        if (assetCount) *assetCount = static_cast<double>(n);
        return rc;
    });
}

unsigned CLocalProtocols::GetBackupList(CAssetDatabase* db, std::vector<CBackupInfo>* list) {
    return run(db, kMaintenance, [&](Maintenance& m) { return m.GetBackupList(list); });
}

unsigned CLocalProtocols::AddBackupUnit(CAssetDatabase* db, std::int64_t previousUnitId, CBackupInfo* info) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.AddBackupUnit(previousUnitId, info); });
}

unsigned CLocalProtocols::RemoveBackupUnit(CAssetDatabase* db, std::int64_t unitId) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.RemoveBackupUnit(unitId); });
}

unsigned CLocalProtocols::GetBackupAssets(CAssetDatabase* db, std::int64_t unitId, std::vector<CBackupAsset>* assets) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.GetBackupAssets(unitId, assets); });
}

unsigned CLocalProtocols::AddBackupAssetInfo(CAssetDatabase* db, std::int64_t unitId,
                                             const std::vector<CBackupAsset>* assets) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) {
        return assets ? m.AddBackupAssetInfo(unitId, *assets) : DB_BAD_ARGUMENT;
    });
}

unsigned CLocalProtocols::GetRestoreAssets(CAssetDatabase* db, const CDBIDVector* unitIds,
                                           std::vector<CBackupAsset>* assets) {
    return run(db, kMaintenance,
               [&](Maintenance& m) { return unitIds ? m.GetRestoreAssets(*unitIds, assets) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::AddBackupSpanDiscID(CAssetDatabase* db, std::int64_t unitId, std::int64_t spanId) {
    return runExclusive(db, Exclusive::Takes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.AddBackupSpanDiscID(unitId, spanId); });
}

unsigned CLocalProtocols::ConvertDatabase(CAssetDatabase* db, int code, CDBConverterIDs* ids, const std::string* folder) {
    return run(db, kMaintenance, [&](Maintenance& m) {
        return m.ConvertDatabase(code, TextOf(folder), std::string(), ids, nullptr, nullptr, true);
    });
}

unsigned CLocalProtocols::ConvertDatabase(CAssetDatabase* db, int code, const char* folder, const char* second,
                                          CDBConverterIDs* ids, std::string** out, std::int64_t* count) {
    *out = nullptr;
    *count = 0;
    if (!ids) return REQUEST_NO_CONVERTER_IDS;
    std::vector<std::string> texts;
    const unsigned answer = runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance,
                                         [&](Maintenance& m) {
                                             return m.ConvertDatabase(code, TextOf(folder), TextOf(second), ids,
                                                                      &texts, nullptr, false);
                                         });
    // The texts go to the caller whatever the conversion answered.
    const unsigned copied = ToPlainArray(texts, out, count, CopyRecord);
    if (copied == REQUEST_NO_ARRAY) *count = static_cast<std::int64_t>(texts.size());
    return copied == REQUEST_NO_ARRAY ? copied : answer;
}

unsigned CLocalProtocols::OptimizeDB(CAssetDatabase* db, int flags) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.OptimizeDB(static_cast<unsigned>(flags), nullptr); });
}

unsigned CLocalProtocols::RemoveOrphans(CAssetDatabase* db, const std::int64_t* ids, int count,
                                        const std::int64_t* ids2, int count2) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.RemoveOrphans(ids, count, ids2, count2); });
}

unsigned CLocalProtocols::ImportCatalog(CAssetDatabase* db, int kind, const char* source, std::uint16_t value,
                                        int value2, int value3, const char* text1, const char* text2,
                                        const CDBFolderRootMap* rootMap) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance, [&](Maintenance& m) {
        static const CDBFolderRootMap kNoMap;
        return m.ImportCatalog(kind, TextOf(source), value, value2, value3, TextOf(text1), TextOf(text2),
                               rootMap ? *rootMap : kNoMap, nullptr);
    });
}

unsigned CLocalProtocols::GetImportLocalFolderRootList(CAssetDatabase* db, int kind, const char* path,
                                                       CDBFolderRootList* roots) {
    return runExclusive(db, Exclusive::ReusesOrTakes, -1, kMaintenance,
                        [&](Maintenance& m) { return m.GetImportLocalFolderRootList(kind, TextOf(path), roots); });
}

unsigned CLocalProtocols::GetLegacyLocalFolderRootList(CAssetDatabase* db, int code, const char* folder,
                                                       CDBFolderRootList* roots) {
    return runExclusive(db, Exclusive::ReusesOrTakes, -1, kMaintenance,
                        [&](Maintenance& m) { return m.GetConversionFolderRootList(code, TextOf(folder), roots); });
}

unsigned CLocalProtocols::ImportCatalogFromCD(CAssetDatabase* db, const char* path, const CDBFolderRootRec* discRoot,
                                              std::uint16_t value) {
    // An exclusive connection opened here stays with the request, not the
    // handle.
    NotificationDelivery delivery(handler_);
    const std::string catalog = db->GetPath();
    CDBConnection* exclusive = db->DedicatedConnection();
    const bool obtained = exclusive == nullptr;
    if (obtained) {
        const unsigned rc = pool_->ObtainExclusiveConnection(catalog, &exclusive, DB_MODE_EXCLUSIVE);
        if (rc != REQUEST_SUCCESS) return rc;
    }
    CDBConnection* borrowed = nullptr;
    unsigned code = pool_->ObtainConnection(catalog, &borrowed, exclusive);
    if (borrowed) {
        if (code == REQUEST_SUCCESS && borrowed->GetOpenMode() != DB_MODE_EXCLUSIVE) {
            code = static_cast<unsigned>(DB_NEEDS_EXCLUSIVE);
        } else if (code == REQUEST_SUCCESS) {
            Maintenance* m = borrowed->GetMaintenanceInterface();
            code = m ? static_cast<unsigned>(m->ImportCatalogFromCD(TextOf(path), discRoot, value, nullptr))
                     : REQUEST_UNSUPPORTED;
        }
        if (code == static_cast<unsigned>(DB_KIT_ERROR)) (void)borrowed->Disconnect();
        pool_->ReturnConnection(borrowed);
    }
    if (obtained) (void)pool_->ReleaseExclusiveConnection(catalog, exclusive);
    return MapEngineCode(static_cast<int>(code));
}

unsigned CLocalProtocols::RemoveFolderContents(CAssetDatabase* db, const std::int64_t* ids, int count) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_EXCLUSIVE, kMaintenance,
                        [&](Maintenance& m) { return m.RemoveFolderContents(ids, count); });
}

unsigned CLocalProtocols::UpgradeDatabase(CAssetDatabase* db) {
    return runExclusive(db, Exclusive::ReusesOrTakes, DB_MODE_FILES_ONLY, kMaintenance,
                        [&](Maintenance& m) { return m.UpgradeDatabase(); });
}

unsigned CLocalProtocols::RebindSpecialFolder(CAssetDatabase* db, const std::string* first, const std::string* second) {
    const std::string a = TextOf(first), b = TextOf(second);
    return run(db, kMaintenance, [&](Maintenance& m) { return m.RebindSpecialFolder(a, b); });
}

unsigned CLocalProtocols::ResetRipInfo(CAssetDatabase* db, int* value) {
    return run(db, kMaintenance, [&](Maintenance& m) { return m.ResetRipInfo(value); });
}

}  // namespace cat
