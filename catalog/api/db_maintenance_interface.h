// The catalog API for keeping a catalog: the record of backups and the
// selection of what a backup copies or a restore brings back, copies of the
// catalog for backups and its restore, folder roots and orphans, exports,
// imports and merges of other catalogs, conversion of older catalogs and
// the upkeep passes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/api/db_catalog_work.h"
#include "catalog/api/db_converter_base.h"
#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_backup_records.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/query_result_queue.h"
#include "catalog/tables/db_backup_tables.h"

namespace cat {

using CDBBackupAssetRec = CDBBackupAssetEntry;
using CDBOrphanAssetCheckRecList = CollectionClass<CDBOrphanAssetCheckRec>;
// One chunk of orphan check records on a result queue (payload kind 0).
struct CDBOrphanChunkPayload : CQueryPayload {
    CDBOrphanAssetCheckRecList Records;
};

// Optimisation steps (OptimizeDB flags).
inline constexpr unsigned kOptimizeReindex = 0x1;
inline constexpr unsigned kOptimizePack = 0x2;
inline constexpr unsigned kOptimizeMemos = 0x4;

class CDBMaintenanceInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    // ---- the record of backups ----
    // A unit joining the set of the previous unit, or (previous 0) a new set
    // made from the info; the info gets the set, the unit and the date.
    int AddBackupUnit(std::int64_t previousUnitId, CBackupInfo* info);
    int AddBackupAssetInfo(std::int64_t unitId, const std::vector<CBackupAsset>& assets);
    int AddBackupSpanDiscID(std::int64_t unitId, std::int64_t spanId);
    int GetBackupList(std::vector<CBackupInfo>* list);
    // The unit and its asset rows; its set too when no unit is left in it.
    int RemoveBackupUnit(std::int64_t unitId);
    // What a backup of the set copies: the assets of its scope and kinds
    // (since 0: all; else those changed since, or not held by an earlier
    // unit), and those an earlier unit held that are no longer selected.
    int GetBackupAssetIDs(CBackupInfo* info, CDBTimestamp since, CDBIDVector* backup, CDBIDVector* drop);
    // The unit's files: each selected asset with its full path, then each
    // dropped asset without a path.
    int GetBackupAssets(std::int64_t unitId, std::vector<CBackupAsset>* assets);
    int GetBackupSize(CBackupInfo* info, double* catalogBytes, double* thumbnailBytes, double* assetBytes,
                      std::int64_t* assetCount);
    // For each asset of the entries (newest unit first), its unit and where
    // the file goes back to now, on the volume of its root's disc.
    int GetRestoreAssets(const CDBIDVector& unitIds, std::vector<CBackupAsset>* assets);
    int BackupGenerateBackupRecs();
    int GetLastFullBackupInfo();
    int GetLastIncrementalBackupInfo();
    int RestoreGenerateRestoreRecs();

    // ---- copies of the catalog and its restore ----
    int BackupInit();
    int BackupUninit();
    int BackupAddAssetBackupRecs(const CDBBackupAssetRec* recs, int count);
    // The catalog of the selected assets into the target folder.
    int BackupCatalog(const std::string& target, std::uint16_t flags, std::int64_t value, CQueryResultQueue* queue);
    // The catalog's files for a unit into the target folder (the thumbnail
    // tables as its set says); a failure removes every file copied.
    int BackupCatalog(std::int64_t unitId, const std::string& target, int noThumbnails, CQueryResultQueue* queue);
    // The restored catalog folder takes the place of this catalog's.
    int RestoreCatalog(const std::string& restoredFolder);
    int RestoreCatalog();

    // ---- folder roots and orphans ----
    int AddFolderRoot(const std::string& path, std::int64_t* rootId);
    int RebindSpecialFolder(const std::string& newPath, const std::string& oldPath);
    int GetOrphanAssetCheckRecMap(const std::int64_t* rootIds, int count, CDBOrphanAssetCheckRecList* records,
                                  CQueryResultQueue* queue);
    int RemoveOrphans(const std::int64_t* folderAssets, int folderCount, const std::int64_t* fileAssets, int fileCount);
    int RemoveFolderContents(const std::int64_t* folderAssets, int count);
    int GetPhotoDiscAssetIDs(std::map<std::int64_t, std::int64_t>* assets);

    // ---- conversion, exchange and upkeep ----
    int ConvertDatabase(int kind, const std::string& source, const std::string& second, CDBConverterIDs* ids,
                        std::vector<std::string>* messages, CQueryResultQueue* queue, bool skipDiscCheck);
    int GetConversionFolderRootList(int kind, const std::string& path, CDBFolderRootList* roots);
    int ConvertPhotoDisc(const std::string* first, const std::string* second, std::map<std::int64_t, std::int64_t>* map,
                         const std::string* path, CDBConverterIDs* ids, CQueryResultQueue* queue);
    int UpgradeDatabase();
    // Kind 0: an exchange document of the assets; kind 1: a catalog folder.
    int ExportCatalog(int kind, int value, unsigned flags, const std::string& target, const std::int64_t* assetIds,
                      int count, const std::string& documents, const std::string& desktop, CQueryResultQueue* queue);
    // Kind 0: an exchange document; kind 1: a catalog folder. The merge runs
    // on a copy of the catalog that takes its place only when it succeeded.
    int ImportCatalog(int kind, const std::string& source, int value1, int value2, int value3,
                      const std::string& documents, const std::string& desktop, const CDBFolderRootMap& rootMap,
                      CQueryResultQueue* queue);
    int ImportCatalogFromCD(const std::string& folder, const CDBFolderRootRec* discRoot, int value,
                            CQueryResultQueue* queue);
    int ImportCatalogFromConnection(CDBInterfaceContext* other, std::uint16_t value, const CDBFolderRootMap* rootMap,
                                    CQueryResultQueue* queue);
    // Kind 0: the local roots of an exchange document; kind 1: of a catalog folder.
    int GetImportLocalFolderRootList(int kind, const std::string& path, CDBFolderRootList* roots);
    int OptimizeDB(unsigned flags, CQueryResultQueue* queue);
    int RemoveUnusedSearchWords(CQueryResultQueue* queue);
    int ResetRipInfo(int* count);
    int SetImageTypeMap(const std::map<std::string, std::int64_t>* map);

private:
    bool exclusive() const { return core_->OpenMode() == DB_MODE_EXCLUSIVE; }
    IDBCatalogWork* work() const { return core_->CatalogWork(); }
    // The date of the newest other unit of the info's set (0 for none).
    CDBTimestamp previousUnitDate(const CBackupInfo& info);
    // The folder path of an asset's folder ("<root name>\<folders>"), from
    // the cache or the folder and root tables; empty when it cannot be made
    // or the root has no name.
    std::string folderPathOf(std::int64_t folderId, const CDBFolderRootList& roots,
                             std::map<std::int64_t, std::string>& cache);
    int findFolderIDByPath(const std::string& path, std::int64_t& folderId);
    // The folder an asset that stands for a folder stands for (the child of
    // the asset's folder of the asset's name); 1017 when either is missing.
    int folderOfEntry(std::int64_t entryAssetId, std::int64_t& folderId);
    // Sizes of the catalog's files, the thumbnail tables' apart.
    int catalogFileSizes(double& catalogBytes, double& thumbnailBytes, std::vector<std::string>* files,
                         std::vector<std::string>* thumbnailFiles);
    static void post(CQueryResultQueue* queue, int code);
};

}  // namespace cat
