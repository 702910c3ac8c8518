#include "catalog/api/db_activity_interface.h"

namespace cat {

int CDBActivityInterface::AddActivity(CDBActivityRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->ActivityTable()->AddRecord(*rec);
}

int CDBActivityInterface::EditActivity(CDBActivityRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->ActivityTable()->EditRecord(*rec);
}

int CDBActivityInterface::GetActivityList(CDBActivityList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->ActivityTable()->GetActivityList(*list);
}

int CDBActivityInterface::DeleteActivity(std::int64_t activityId) {
    if (ReadOnly()) return DB_READ_ONLY;
    const int rc = Tables()->JoinActivityAssetTable()->DeleteActivityRows(activityId);
    if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    return Tables()->ActivityTable()->DeleteRecordByID(activityId);
}

int CDBActivityInterface::AddJoinActivityAsset(CDBJoinActivityAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinActivityAssetTable()->AddRecord(*rec);
}

int CDBActivityInterface::EditJoinActivityAsset(CDBJoinActivityAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinActivityAssetTable()->EditRecord(*rec);
}

int CDBActivityInterface::DeleteJoinActivityAsset(std::int64_t rowId) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinActivityAssetTable()->DeleteRecordByID(rowId);
}

int CDBActivityInterface::GetJoinActivityAssetCount(std::int64_t activityId, std::int64_t assetId, long* count) {
    if (!count) return DB_BAD_ARGUMENT;
    return Tables()->JoinActivityAssetTable()->GetPairCount(activityId, assetId, *count);
}

int CDBActivityInterface::GetJoinActivityAssetInfo(std::int64_t activityId, std::int64_t assetId,
                                                   CDBJoinActivityAssetList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    CDBJoinActivityAssetTable* rows = Tables()->JoinActivityAssetTable();
    if (activityId && assetId) return rows->GetListByPair(activityId, assetId, *list);
    if (activityId) return rows->GetListByActivity(activityId, *list);
    if (assetId) return rows->GetListByAsset(assetId, *list);
    return rows->GetList(*list);
}

int CDBActivityInterface::GetJoinActivityAssetInfo(std::int64_t rowId, CDBJoinActivityAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->JoinActivityAssetTable()->GetRecordInfo(rowId, *rec);
}

int CDBActivityInterface::GetActivityDateCount(std::int64_t activityId, CDBDateCountList* list) {
    (void)activityId;
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->JoinActivityAssetTable()->GetActivityDateCount(*list);
}

}  // namespace cat
