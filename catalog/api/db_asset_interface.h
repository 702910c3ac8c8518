// The catalog API for asset records: add, edit, move, delete and recall, and
// the reads that fill asset records by id or by folder and name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_folder_path_cache.h"

namespace cat {

class CDBAssetInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddAsset(CDBAssetRec* rec);
    // Appends the record as given, its id included, without checks (for
    // converters, which keep the ids of the catalog they read).
    int AddAssetDirect(CDBAssetRec* rec);
    int EditAsset(CDBAssetRec* rec);
    int SetAssetFolder(std::int64_t assetId, std::int64_t folderId);
    int DeleteAsset(std::int64_t assetId, int notify);
    int DeleteAssetNoFolderCheck(std::int64_t assetId, int ignored, int notify);
    int DeleteAssetsByFolderID(std::int64_t folderId);
    // Undeletes a deleted asset; 1016 when its folder has since got another
    // asset of the same name.
    int RecallAsset(std::int64_t assetId);
    // Each record is found by id, or by folder and name when its id is 0,
    // and its masked columns (never the folder) rewritten; with replace its
    // stored metadata is dropped first. Missing records are counted, and
    // with addMissing added.
    int UpdateAssets(CDBAssetRec* recs, int count, int* notFound, int ignored, int addMissing, int replace);
    // Single read: the columns of the mask; bit 30 also fills the folder
    // path and root id, bit 29 the removable-media flag (their failures are
    // not reported).
    int GetAssetInfo(std::int64_t assetId, std::uint64_t& mask, CDBAssetRec* rec);
    // The same, with the values of the field-set fields of the ids read into
    // the record's value map (made when the record has none).
    int GetAssetInfo(std::int64_t assetId, std::uint64_t& mask, const CDBIDVector& fieldIds, CDBAssetRec* rec);
    // List form: each record is found by id, or by folder and name when its
    // id is 0. One folder cache serves the call; a folder path that cannot be
    // filled ends it.
    int GetAssetInfo(CDBAssetList& recs, std::uint64_t mask);
    // Id-array form: one new record per id.
    int GetAssetInfo(const std::int64_t* ids, int count, std::uint64_t mask, CDBAssetList* out);
    // Compact records for browsing: the field ids name the extra columns in
    // their order (0 leaves one out; list, memo-binary and rational kinds
    // give 1030). The first failure ends the call, keeping what was read.
    int GetAssetBasicInfo(const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount,
                          std::vector<CDBAssetBasicRec>* out);
    int AssetNameExists(std::int64_t folderId, const std::string& name);
    int FireUpdateAssetsNotification();

private:
    // The read, then the derived values of the mask; pathStatus gets the
    // folder path's answer (1013 when not asked for).
    int readAsset(std::int64_t assetId, std::uint64_t& mask, const CDBIDVector& fieldIds, CDBAssetRec& rec,
                  CDBFolderPath& paths, CDBIsFolderRemovable& removable, int& pathStatus);
};

}  // namespace cat
