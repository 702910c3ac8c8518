// Devices the catalog synchronises with: "SyncDevice" keeps each device with
// its name, identification, push and pull switches, last-sync text and sync
// rules; "JoinSyncDeviceAsset" ties catalog assets to files on a device,
// with a flag that sets a link aside for deletion when its asset leaves the
// catalog. No change notices.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

struct CDBSyncDeviceRec {
    std::int64_t SYNCDEV_ID = 0;
    std::string NAME, DEV_IDENT, LSYNC_INFO;
    unsigned char IS_PUSH = 255, IS_PULL = 255;  // 1 yes, 255 no
    CDBTimestamp TS = 0;
    std::string Rules;  // its length is the stored "SYNC_RSIZE"
};
using CDBSyncDeviceList = CollectionClass<CDBSyncDeviceRec>;

struct CDBJoinSyncDeviceAssetRec {
    std::int64_t ID = 0;
    std::int64_t SYNCDEV_ID = 0;
    std::int64_t ASSET_ID = 0;  // 0: a file without asset
    unsigned char IS_DELETED = 255;  // 1: the asset left the catalog
    std::string DEVFILEPTH;
    CDBTimestamp DEVFILEDTE = 0;
    CDBTimestamp TS = 0;
};
using CDBJoinSyncDeviceAssetList = CollectionClass<CDBJoinSyncDeviceAssetRec>;

class CDBSyncDeviceTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "SyncDevice"; }
    const char* IDFieldName() const override { return "SYNCDEV_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    int AddRecord(CDBSyncDeviceRec& rec);
    // 1031 for a stale record.
    int EditRecord(CDBSyncDeviceRec& rec);
    void ReadRecord(CDBSyncDeviceRec& rec);
    // Added to the list (not emptied first); 1025 when it refuses one.
    int GetSyncDeviceList(CDBSyncDeviceList& list);

    // A device present in both catalogs (same identification, letter case
    // ignored) is not added again and maps to 0, which keeps its links out.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override {
        return AppendCopyOf(source, targetId);
    }
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
};

class CDBJoinSyncDeviceAssetTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "JoinSyncDeviceAsset"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // A link of an asset (not 0) refuses a second live link of the pair
    // (1016) and needs the asset (1057); every link needs its device; 1053
    // for a device date out of range (nothing appended).
    int AddRecord(CDBJoinSyncDeviceAssetRec& rec);
    // The link of the record's device and asset: deleted flag, path and date.
    int EditRecord(const CDBJoinSyncDeviceAssetRec& rec);
    void ReadRecord(CDBJoinSyncDeviceAssetRec& rec);
    int GetRecordInfo(std::int64_t id, CDBJoinSyncDeviceAssetRec& rec);
    // The device's live links; with onlyFlagged those waiting for deletion.
    int GetJoinListBySyncDevice(std::int64_t deviceId, bool onlyFlagged, CDBJoinSyncDeviceAssetList& list);
    // The asset leaves the catalog: its links wait for deletion.
    int FlagDeletedForAsset(std::int64_t assetId);
    int DeleteFlaggedLinks(std::int64_t deviceId);
    // 1017 when the device has no link.
    int DeleteAllOfSyncDevice(std::int64_t deviceId);

    // Links come only with devices that were new to this catalog; a link of
    // the same path (letter case ignored) on the mapped device is skipped.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    int CanImport(CDBTableBase& source, int& ok) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    static std::string PairKey(std::int64_t deviceId, std::int64_t assetId);

private:
    template <class Visit>
    int visitRowsOf(const char* tag, std::int64_t id, Visit&& visit);
};

}  // namespace cat
