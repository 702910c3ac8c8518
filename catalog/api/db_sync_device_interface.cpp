#include "catalog/api/db_sync_device_interface.h"

namespace cat {

int CDBSyncDeviceInterface::AddSyncDevice(CDBSyncDeviceRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->SyncDeviceTable()->AddRecord(*rec);
}

int CDBSyncDeviceInterface::EditSyncDevice(CDBSyncDeviceRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->SyncDeviceTable()->EditRecord(*rec);
}

int CDBSyncDeviceInterface::GetSyncDeviceList(CDBSyncDeviceList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->SyncDeviceTable()->GetSyncDeviceList(*list);
}

int CDBSyncDeviceInterface::DeleteSyncDevice(std::int64_t deviceId) {
    if (ReadOnly()) return DB_READ_ONLY;
    const int rc = Tables()->JoinSyncDeviceAssetTable()->DeleteAllOfSyncDevice(deviceId);
    if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    return Tables()->SyncDeviceTable()->DeleteRecordByID(deviceId);
}

int CDBSyncDeviceInterface::AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinSyncDeviceAssetTable()->AddRecord(*rec);
}

int CDBSyncDeviceInterface::EditJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinSyncDeviceAssetTable()->EditRecord(*rec);
}

int CDBSyncDeviceInterface::DeleteJoinSyncDeviceAsset(std::int64_t rowId) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinSyncDeviceAssetTable()->DeleteRecordByID(rowId);
}

int CDBSyncDeviceInterface::DeleteJoinRecsMarkedForDeletion(std::int64_t deviceId) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinSyncDeviceAssetTable()->DeleteFlaggedLinks(deviceId);
}

int CDBSyncDeviceInterface::GetJoinSyncDeviceAssetInfo(std::int64_t rowId, CDBJoinSyncDeviceAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->JoinSyncDeviceAssetTable()->GetRecordInfo(rowId, *rec);
}

int CDBSyncDeviceInterface::GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, bool onlyDeleted,
                                                                   CDBJoinSyncDeviceAssetList* list) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->JoinSyncDeviceAssetTable()->GetJoinListBySyncDevice(deviceId, onlyDeleted, *list);
}

}  // namespace cat
