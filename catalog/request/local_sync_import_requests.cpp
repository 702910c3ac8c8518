// Sync-device, import-record and activity requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Sync = CDBSyncDeviceInterface;
using Imports = CDBImportInterface;
using Activities = CDBActivityInterface;
constexpr auto kSync = &CDBConnection::GetSyncDeviceInterface;
constexpr auto kImports = &CDBConnection::GetImportInterface;
constexpr auto kActivities = &CDBConnection::GetActivityInterface;

}  // namespace

unsigned CLocalProtocols::GetSyncDeviceList(CAssetDatabase* db, CDBSyncDeviceList* list) {
    return run(db, kSync, [&](Sync& s) { return s.GetSyncDeviceList(list); });
}

unsigned CLocalProtocols::AddSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record) {
    return run(db, kSync, [&](Sync& s) { return s.AddSyncDevice(record); });
}

unsigned CLocalProtocols::EditSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record) {
    return run(db, kSync, [&](Sync& s) { return s.EditSyncDevice(record); });
}

unsigned CLocalProtocols::DeleteSyncDevice(CAssetDatabase* db, std::int64_t id) {
    return run(db, kSync, [&](Sync& s) { return s.DeleteSyncDevice(id); });
}

unsigned CLocalProtocols::GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase* db, std::int64_t deviceId,
                                                                 int onlyDeleted, CDBJoinSyncDeviceAssetList* list) {
    return run(db, kSync,
               [&](Sync& s) { return s.GetJoinSyncDeviceAssetListBySyncDevice(deviceId, onlyDeleted != 0, list); });
}

unsigned CLocalProtocols::GetJoinSyncDeviceAssetInfo(CAssetDatabase* db, std::int64_t id,
                                                     CDBJoinSyncDeviceAssetRec* record) {
    return run(db, kSync, [&](Sync& s) { return s.GetJoinSyncDeviceAssetInfo(id, record); });
}

unsigned CLocalProtocols::AddJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record) {
    return run(db, kSync, [&](Sync& s) { return s.AddJoinSyncDeviceAsset(record); });
}

unsigned CLocalProtocols::EditJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record) {
    return run(db, kSync, [&](Sync& s) { return s.EditJoinSyncDeviceAsset(record); });
}

unsigned CLocalProtocols::DeleteJoinSyncDeviceAsset(CAssetDatabase* db, std::int64_t id) {
    return run(db, kSync, [&](Sync& s) { return s.DeleteJoinSyncDeviceAsset(id); });
}

unsigned CLocalProtocols::DeleteJoinRecsMarkedForDeletion(CAssetDatabase* db, std::int64_t deviceId) {
    return run(db, kSync, [&](Sync& s) { return s.DeleteJoinRecsMarkedForDeletion(deviceId); });
}

unsigned CLocalProtocols::GetImportRootList(CAssetDatabase* db, CDBImportRootList* list) {
    return run(db, kImports, [&](Imports& i) { return i.GetImportRootList(list); });
}

unsigned CLocalProtocols::AddImportRoot(CAssetDatabase* db, CDBImportRootRec* record) {
    return run(db, kImports, [&](Imports& i) { return i.AddImportRoot(record); });
}

unsigned CLocalProtocols::GetImportRecordListFromRootID(CAssetDatabase* db, std::int64_t rootId,
                                                        std::shared_ptr<CDBImportList> list) {
    // The request's own reference goes on every path, when it returns.
    const std::shared_ptr<CDBImportList> held = std::move(list);
    return run(db, kImports, [&](Imports& i) { return i.GetImportRecordListFromRootID(rootId, held); });
}

unsigned CLocalProtocols::AddImportRec(CAssetDatabase* db, CDBImportRec* record) {
    return run(db, kImports, [&](Imports& i) { return i.AddImportRec(record); });
}

unsigned CLocalProtocols::InitImportOnlyNewState(CAssetDatabase* db, std::int64_t rootId,
                                                 std::vector<CDBImportCandidate>* candidates) {
    return run(db, kImports, [&](Imports& i) { return i.InitImportOnlyNewState(rootId, candidates); });
}

unsigned CLocalProtocols::GetActivityList(CAssetDatabase* db, CDBActivityList* list) {
    return run(db, kActivities, [&](Activities& a) { return a.GetActivityList(list); });
}

unsigned CLocalProtocols::AddActivity(CAssetDatabase* db, CDBActivityRec* record) {
    return run(db, kActivities, [&](Activities& a) { return a.AddActivity(record); });
}

unsigned CLocalProtocols::EditActivity(CAssetDatabase* db, CDBActivityRec* record) {
    return run(db, kActivities, [&](Activities& a) { return a.EditActivity(record); });
}

unsigned CLocalProtocols::DeleteActivity(CAssetDatabase* db, std::int64_t id) {
    return run(db, kActivities, [&](Activities& a) { return a.DeleteActivity(id); });
}

unsigned CLocalProtocols::GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                                   CDBJoinActivityAssetList* list) {
    return run(db, kActivities, [&](Activities& a) { return a.GetJoinActivityAssetInfo(activityId, assetId, list); });
}

unsigned CLocalProtocols::GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t id,
                                                   CDBJoinActivityAssetRec* record) {
    return run(db, kActivities, [&](Activities& a) { return a.GetJoinActivityAssetInfo(id, record); });
}

unsigned CLocalProtocols::GetJoinActivityAssetCount(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                                    std::uint64_t* count) {
    return run(db, kActivities, [&](Activities& a) {
        long n = 0;
        const int rc = a.GetJoinActivityAssetCount(activityId, assetId, &n);
        if (rc == DB_OK && count) *count = static_cast<std::uint64_t>(n);
        return rc;
    });
}

unsigned CLocalProtocols::AddJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record) {
    return run(db, kActivities, [&](Activities& a) { return a.AddJoinActivityAsset(record); });
}

unsigned CLocalProtocols::EditJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record) {
    return run(db, kActivities, [&](Activities& a) { return a.EditJoinActivityAsset(record); });
}

unsigned CLocalProtocols::DeleteJoinActivityAsset(CAssetDatabase* db, std::int64_t id) {
    return run(db, kActivities, [&](Activities& a) { return a.DeleteJoinActivityAsset(id); });
}

unsigned CLocalProtocols::GetActivityDateCount(CAssetDatabase* db, std::int64_t id, CDBDateCountList* list) {
    return run(db, kActivities, [&](Activities& a) { return a.GetActivityDateCount(id, list); });
}

}  // namespace cat
