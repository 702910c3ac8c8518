#include "catalog/api/db_file_type_interface.h"

#include "catalog/tables/db_asset_table.h"

namespace cat {

int CDBFileTypeInterface::AddAssetType(CDBAssetTypeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->AssetTypeTable()->AddRecord(*rec);
}

int CDBFileTypeInterface::AddFileType(CDBFileTypeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FileTypeTable()->AddRecord(*rec);
}

int CDBFileTypeInterface::EditAssetType(CDBAssetTypeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->AssetTypeTable()->EditRecord(*rec);
}

int CDBFileTypeInterface::EditFileType(CDBFileTypeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FileTypeTable()->EditRecord(*rec);
}

int CDBFileTypeInterface::GetAssetTypeList(CDBAssetTypeList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->AssetTypeTable()->GetRecordList(*list);
}

int CDBFileTypeInterface::GetFileTypeList(CDBFileTypeList* list, const std::string& filter) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->FileTypeTable()->GetRecordList(&filter, *list, nullptr);
}

int CDBFileTypeInterface::GetFileTypeListForAssetType(std::int64_t assetTypeId, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    CDBFileTypeList types;
    const int rc = Tables()->JoinAssetTypeFileTypeTable()->GetFileTypesOfAssetType(assetTypeId, types);
    if (rc == DB_OK) ids->insert(ids->end(), types.Ids().begin(), types.Ids().end());
    return rc;
}

int CDBFileTypeInterface::AddFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId) {
    if (ReadOnly()) return DB_READ_ONLY;
    int found = 0;
    if (Tables()->FileTypeTable()->FindID(fileTypeId, found, false) != DB_OK || !found) return DB_NOT_FOUND;
    if (Tables()->AssetTypeTable()->FindID(assetTypeId, found, false) != DB_OK || !found) return DB_NOT_FOUND;
    std::int64_t joinId = 0;
    const int rc = Tables()->JoinAssetTypeFileTypeTable()->AddRecord(fileTypeId, assetTypeId, joinId);
    return rc == DB_ALREADY_EXISTS ? DB_OK : rc;
}

int CDBFileTypeInterface::RemoveFileTypeFromAssetType(std::int64_t, std::int64_t) {
    return ReadOnly() ? DB_READ_ONLY : DB_OK;
}

int CDBFileTypeInterface::deleteWithJoins(const std::vector<std::int64_t>& joinIds, CDBTableBase& table,
                                          std::int64_t id) {
    CDBJoinAssetTypeFileTypeTable* joins = Tables()->JoinAssetTypeFileTypeTable();
    int rc = DB_OK;
    for (std::size_t i = 0; i < joinIds.size() && rc == DB_OK; ++i) rc = joins->DeleteRecordByID(joinIds[i]);
    if (rc == DB_OK) rc = table.DeleteRecordByID(id);
    if (rc != DB_OK)
        for (std::int64_t join : joinIds) (void)joins->RecallRecordByID(join);
    return rc;
}

int CDBFileTypeInterface::DeleteAssetType(std::int64_t assetTypeId) {
    if (ReadOnly()) return DB_READ_ONLY;
    std::vector<std::int64_t> joins;
    const int rc = Tables()->JoinAssetTypeFileTypeTable()->GetJoinIDsOfAssetType(assetTypeId, joins);
    if (rc != DB_OK) return rc;
    return deleteWithJoins(joins, *Tables()->AssetTypeTable(), assetTypeId);
}

int CDBFileTypeInterface::DeleteFileType(std::int64_t fileTypeId) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBAssetList users;
    int rc = Tables()->AssetTable()->GetAssetListByFileType(fileTypeId, users);
    if (rc != DB_OK) return rc;
    if (!users.Empty()) return DB_OK;
    std::vector<std::int64_t> joins;
    if ((rc = Tables()->JoinAssetTypeFileTypeTable()->GetJoinIDsOfFileType(fileTypeId, joins)) != DB_OK) return rc;
    return deleteWithJoins(joins, *Tables()->FileTypeTable(), fileTypeId);
}

int CDBFileTypeInterface::AppendFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinAssetTypeFileTypeTable()->AddRecordDirect(fileTypeId, assetTypeId);
}

int CDBFileTypeInterface::DeleteAllAssetTypes() { return Tables()->AssetTypeTable()->DeleteAll(); }
int CDBFileTypeInterface::DeleteAllFileTypes() { return Tables()->FileTypeTable()->DeleteAll(); }
int CDBFileTypeInterface::DeleteAllFileTypeJoins() { return Tables()->JoinAssetTypeFileTypeTable()->DeleteAll(); }

}  // namespace cat
