// The catalog API for asset types, file types and the join between them.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/api/db_interface_base.h"
#include "catalog/tables/db_file_type_table.h"

namespace cat {

class CDBFileTypeInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddAssetType(CDBAssetTypeRec* rec);
    int AddFileType(CDBFileTypeRec* rec);
    // 1017 absent, 1031 when the row was written since the record was read.
    int EditAssetType(CDBAssetTypeRec* rec);
    int EditFileType(CDBFileTypeRec* rec);
    int GetAssetTypeList(CDBAssetTypeList* list);
    // The file types whose extension list matches the filter (all for an
    // empty one).
    int GetFileTypeList(CDBFileTypeList* list, const std::string& filter);
    int GetFileTypeListForAssetType(std::int64_t assetTypeId, CDBIDVector* ids);
    // 1017 when either type is absent; a join that is there already counts
    // as made.
    int AddFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId);
    // Keeps the join: answers 1013 (1060 on a read-only connection).
    int RemoveFileTypeFromAssetType(std::int64_t assetTypeId, std::int64_t fileTypeId);
    // The type with its joins; a failure brings the joins deleted so far back.
    int DeleteAssetType(std::int64_t assetTypeId);
    // As DeleteAssetType, but a file type that an asset uses stays (1013).
    int DeleteFileType(std::int64_t fileTypeId);
    // A join without checks (catalog conversion).
    int AppendFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId);
    // Every row, for good (catalog conversion): no mode check.
    int DeleteAllAssetTypes();
    int DeleteAllFileTypes();
    int DeleteAllFileTypeJoins();

private:
    // Deletes the joins of the ids, then the row of the id in the table;
    // on a failure the joins are recalled.
    int deleteWithJoins(const std::vector<std::int64_t>& joinIds, CDBTableBase& table, std::int64_t id);
};

}  // namespace cat
