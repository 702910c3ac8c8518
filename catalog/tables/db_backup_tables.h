// The record of the catalog's backups: "BackupRoot" (a backup destination),
// "BackupUnit" (one backup run written there), "JoinBackupAsset" (which
// assets a unit holds and where), and the backup asset table, a temporary
// table that collects the assets of the backup being made with where they
// go and, once the copy is written, the ids they have there. None of these
// takes rows from another catalog.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/engine/db_backup_records.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// One asset chosen for the backup being made.
struct CDBBackupAssetEntry {
    std::int64_t AssetID = 0;
    std::string SourceLocation;
    // "<name,disc id,type[,...]>:\folders\file": where it goes in the backup.
    std::string TargetLocation;
    std::int64_t RootID = 0;
    std::int64_t FolderID = 0;
    std::int64_t NewAssetID = 0;
};

class CDBBackupRootTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "BackupRoot"; }
    const char* IDFieldName() const override { return "BKR_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;

    // A new root from the info (its location is the folder part of the
    // info's location); the info gets the root id.
    int AddRecord(CBackupInfo& info);
    // The root part of the info from the row of its root id (1017 absent).
    int GetRootInfo(CBackupInfo& info);
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
};

class CDBBackupUnitTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "BackupUnit"; }
    const char* IDFieldName() const override { return "BKU_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // A unit of the root of an existing unit (1017 when that is absent), or
    // of a new root; dated now (local time). 1048 for a location whose file
    // name part is shorter than two characters.
    int AddBackupUnit(std::int64_t existingUnitId, CBackupInfo& info);
    // 1014 for a root id below 1.
    int GetUnitIDsOfRoot(std::int64_t rootId, CDBIDVector* ids);
    // The newest unit's date; with an info, the newest other unit of its root.
    int GetLastBackupDate(CDBTimestamp& date, const CBackupInfo* info);
    // The unit of the current row with its root; the location becomes the
    // full path of the unit's file.
    int GetBackupInfo(CBackupInfo& info);
    // Every unit, in id order.
    int GetBackupList(std::vector<CBackupInfo>& list);
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
};

class CDBJoinBackupAssetTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "JoinBackupAsset"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // One row per asset (id above 0) of the list.
    int AddRecords(std::int64_t unitId, const std::vector<CBackupAsset>& assets);
    // The assets whose newest entry among the units has a location.
    int GetBackupAssetIDs(const CDBIDVector& unitIds, std::map<std::int64_t, std::int64_t>& assets);
    // Each asset once, with the location of the newest unit that lists it
    // (an asset the map pins to a unit already is passed over).
    int GetRestoreAssets(const CDBIDVector& unitIds, std::vector<CBackupAsset>& out,
                         std::map<std::int64_t, std::int64_t>& unitOfAsset);
    // Removes the unit's rows.
    int DeleteRowsOfUnit(std::int64_t unitId);
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;

private:
    // The rows of the units, newest unit first: (asset, location, unit).
    int rowsOfUnits(const CDBIDVector& unitIds, std::vector<CBackupAsset>& rows, std::vector<std::int64_t>& units);
};

class CDBBackupAssetTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "BackupAsset"; }
    const char* IDFieldName() const override { return "ASSET_ID"; }
    unsigned CreateFlags() const override { return 0x0F; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // Makes the temporary table (closing one that is open) and keeps it open.
    int CreateTable();
    // A temporary table is never opened from a file.
    int OpenTable(int) { return DB_NOT_IMPLEMENTED; }
    // One row per asset: a second entry of an asset is passed over.
    int AddRecords(const CDBBackupAssetEntry* entries, int count);
    // Every entry in "ASS_ID_TAG" order.
    int GetEntries(std::vector<CDBBackupAssetEntry>& entries);
    // The asset's row gets its folder in the backup, or its new id.
    int SetFolder(std::int64_t assetId, std::int64_t rootId, std::int64_t folderId);
    int SetNewAssetID(std::int64_t assetId, std::int64_t newId);
    // Asset id to its id in the backup, for the assets that have one.
    int GetNewAssetIDs(std::map<std::int64_t, std::int64_t>& ids);

private:
    void readRow(CDBBackupAssetEntry& e);
    int rewrite(std::int64_t assetId, const std::function<void()>& set);
};

}  // namespace cat
