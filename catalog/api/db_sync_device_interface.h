// The catalog API for sync devices and the assets synchronised to them.
#pragma once

#include <cstdint>

#include "catalog/api/db_interface_base.h"
#include "catalog/tables/db_sync_device_tables.h"

namespace cat {

class CDBSyncDeviceInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddSyncDevice(CDBSyncDeviceRec* rec);
    int EditSyncDevice(CDBSyncDeviceRec* rec);
    int GetSyncDeviceList(CDBSyncDeviceList* list);
    // The device's links (having none is no error), then the device.
    int DeleteSyncDevice(std::int64_t deviceId);
    // The asset and the device must exist (1057).
    int AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* rec);
    // Rewrites the link found by its device and asset.
    int EditJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* rec);
    int DeleteJoinSyncDeviceAsset(std::int64_t rowId);
    int DeleteJoinRecsMarkedForDeletion(std::int64_t deviceId);
    int GetJoinSyncDeviceAssetInfo(std::int64_t rowId, CDBJoinSyncDeviceAssetRec* rec);
    // 1060 on a read-only connection, like the changes.
    int GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, bool onlyDeleted,
                                               CDBJoinSyncDeviceAssetList* list);
};

}  // namespace cat
