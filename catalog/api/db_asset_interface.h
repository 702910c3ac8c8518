// The catalog API for asset records: add, edit, move, delete and recall, and
// the reads that fill asset records by id or by folder and name.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"

namespace cat {

class CDBAssetInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddAsset(CDBAssetRec* rec);
    int EditAsset(CDBAssetRec* rec);
    int SetAssetFolder(std::int64_t assetId, std::int64_t folderId);
    int DeleteAsset(std::int64_t assetId, int notify);
    int DeleteAssetNoFolderCheck(std::int64_t assetId, int ignored, int notify);
    int DeleteAssetsByFolderID(std::int64_t folderId);
    // Undeletes a deleted asset; 1016 when its folder has since got another
    // asset of the same name.
    int RecallAsset(std::int64_t assetId);
    int UpdateAssets(CDBAssetRec* recs, int count, int* notFound, int ignored, int addMissing, int replace);
    // Single read: the columns of the mask (bit 30 also fills the folder path).
    int GetAssetInfo(std::int64_t assetId, std::uint64_t& mask, CDBAssetRec* rec);
    // List form: each record is found by id, or by folder and name when its id is 0.
    int GetAssetInfo(CDBAssetList& recs, std::uint64_t mask);
    // Id-array form: one new record per id.
    int GetAssetInfo(const std::int64_t* ids, int count, std::uint64_t mask, CDBAssetList* out);
    int AssetNameExists(std::int64_t folderId, const std::string& name);
    int FireUpdateAssetsNotification();
};

}  // namespace cat
