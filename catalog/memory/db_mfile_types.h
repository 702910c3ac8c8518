// The in-memory catalog's file types, asset types and the links between
// them, with the filtered file-type list and the catalog's starting types.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/memory/db_mtable_base.h"

namespace cat {

class CDBMTableManager;

using CDBFileTypeList = CollectionClass<CDBFileTypeRec>;

// One link of a file type to an asset type. A type may be linked twice:
// each link is a record of its own.
class CDBMJoinAssetTypeFileTypeRec {
public:
    virtual ~CDBMJoinAssetTypeFileTypeRec() = default;
    std::int64_t ID = 0;
    std::int64_t ASST_TP_ID = 0;
    std::int64_t FILE_TP_ID = 0;
};
using CDBMJoinAssetTypeFileTypeList = CollectionClass<CDBMJoinAssetTypeFileTypeRec>;

class CDBMFileTypeTable
    : public CDBMMappedTable<std::int64_t, CDBFileTypeRec, CDBFileTypeList, &CDBFileTypeRec::FILE_TP_ID> {
public:
    CDBMFileTypeTable() : CDBMMappedTable("FileTypeTable") {}

    // The file types whose extension list matches "*filter*" (a star the
    // filter brings at either end is not doubled), letter case ignored; an
    // empty filter takes every type. A set stop byte ends the walk.
    int GetFileTypeList(const std::string& filter, CDBFileTypeList& list, const volatile std::uint8_t* stop);

protected:
    std::string DebugLine(const CDBFileTypeRec& rec) const override;
};

class CDBMAssetTypeTable
    : public CDBMMappedTable<std::int64_t, CDBAssetTypeRec, CDBAssetTypeList, &CDBAssetTypeRec::ASST_TP_ID> {
public:
    CDBMAssetTypeTable() : CDBMMappedTable("AssetTypeTable") {}

protected:
    std::string DebugLine(const CDBAssetTypeRec& rec) const override;
};

class CDBMJoinAssetTypeFileTypeTable
    : public CDBMMappedTable<std::int64_t, CDBMJoinAssetTypeFileTypeRec, CDBMJoinAssetTypeFileTypeList,
                             &CDBMJoinAssetTypeFileTypeRec::ID> {
public:
    // The file-type and asset-type tables are those of the manager.
    explicit CDBMJoinAssetTypeFileTypeTable(CDBMTableManager& manager)
        : CDBMMappedTable("JoinAssetTypeFileTypeTable"), manager_(manager) {}

    // Links the two types; 1017 (nothing added) when either is unknown.
    int AddFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId);
    // The file types linked to the asset type, in the order of the links,
    // keyed by file type id.
    int GetFileTypeListForAssetType(std::int64_t assetTypeId, CDBFileTypeList& list);
    // The starting types: an asset type holding the folder-entry file type,
    // and the general file type, linked to nothing.
    int InitDefaultTypes();

protected:
    std::string DebugLine(const CDBMJoinAssetTypeFileTypeRec& rec) const override;

private:
    CDBMTableManager& manager_;
};

}  // namespace cat
