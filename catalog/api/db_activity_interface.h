// The catalog API for activities and the rows that record which assets an
// activity touched, and when.
#pragma once

#include <cstdint>

#include "catalog/api/db_interface_base.h"
#include "catalog/tables/db_activity_tables.h"

namespace cat {

class CDBActivityInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddActivity(CDBActivityRec* rec);
    int EditActivity(CDBActivityRec* rec);
    int GetActivityList(CDBActivityList* list);
    // Deletes the activity's rows (having none is no error), then the activity.
    int DeleteActivity(std::int64_t activityId);
    int AddJoinActivityAsset(CDBJoinActivityAssetRec* rec);
    int EditJoinActivityAsset(CDBJoinActivityAssetRec* rec);
    int DeleteJoinActivityAsset(std::int64_t rowId);
    // 1030 when either id is 0.
    int GetJoinActivityAssetCount(std::int64_t activityId, std::int64_t assetId, long* count);
    // Both ids: the pair's rows; one id: that activity's or asset's rows;
    // neither: every row.
    int GetJoinActivityAssetInfo(std::int64_t activityId, std::int64_t assetId, CDBJoinActivityAssetList* list);
    int GetJoinActivityAssetInfo(std::int64_t rowId, CDBJoinActivityAssetRec* rec);
    // Every live row grouped by calendar month; the id does not restrict it.
    int GetActivityDateCount(std::int64_t activityId, CDBDateCountList* list);
};

}  // namespace cat
