// The catalog API for asset records: add, edit, move, delete and recall, and
// the reads that fill asset records by id or by folder and name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_path_cache.h"

namespace cat {

class CDBAssetInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddAsset(CDBAssetRec* rec);
    // Appends the record as given, its id included, without checks (for
    // converters, which keep the ids of the catalog they read).
    int AddAssetDirect(CDBAssetRec* rec);
    // Copies an asset into a folder under a new name, with its field-set
    // values and its thumbnails; rec receives the copy. No change notice is
    // sent for the copy. What was added before a failure stays.
    int CopyAsset(std::int64_t sourceId, std::int64_t folderId, const std::string& name, CDBAssetRec* rec);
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
    // All-fields form: each id with the default read mask and every stored
    // field-set value (memo kinds only with memos set). A read that meets a
    // kit failure or a missing row is tried up to five more times.
    int GetAssetInfo(const std::int64_t* ids, int count, const void* selector, int memos, CDBAssetList* out);
    // Empty typed values in the map for the listed field ids; values the map
    // holds already stay.
    int InitFields(CDBFieldValueRecMap* map, const CDBIDVector& fieldIds);
    int InitFields(CDBFieldValueRecMap* map, const std::int64_t* fieldIds, int count);
    // Every field that stores values (in an asset column, a field-set table
    // or as list items): its id appended to ids and, when the map has none,
    // an empty value (memo kinds only with memos set).
    int InitFields(CDBFieldValueRecMap* map, CDBIDVector* ids, const void* selector, int memos);
    // Assets whose changes wait to be written into their files: with only
    // metadata, those with metadata edits (A); with only faces, those with
    // faces (B); with both, each asset once: metadata only in A, faces only
    // in B, both in C. In id order.
    int GetAssetIDsForEmbedPending(int metadata, int faces, CDBIDVector* a, CDBIDVector* b, CDBIDVector* c);
    // Assets whose metadata edits are pending (pending set) or not (clear),
    // read with the mask and field ids.
    int GetOfflineEditList(CDBAssetList* out, int pending, std::uint64_t mask, const CDBIDVector& fieldIds);
    // The live assets whose key in the asset table's tag is the value, in
    // the tag's order.
    int ListAssetIDsByKey(const char* tag, std::int64_t key, CDBIDVector& ids);
    // Reads each id into a new record of the list (folder path and removable
    // flag when the mask asks); the first failure ends it.
    int ReadAssets(const CDBIDVector& ids, std::uint64_t mask, const CDBIDVector& fieldIds, CDBAssetList& out);
    // Borrowed until ClearImageTypeMap; always 1013.
    int SetImageTypeMap(const std::map<std::string, std::int64_t>* map);
    void ClearImageTypeMap();
    int UpdateFileAndImageTypes(const std::map<std::int64_t, CDBAssetTable::FileAndImageType>& changes);
    // Compact records for browsing: the field ids name the extra columns in
    // their order (0 leaves one out; list, memo-binary and rational kinds
    // give 1030). The first failure ends the call, keeping what was read.
    int GetAssetBasicInfo(const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount,
                          std::vector<CDBAssetBasicRec>* out);
    // Which ratings (0 to 5) occur among the assets: 2 when every listed
    // asset has it, else 1. 1017 when an id is not in the catalog.
    int GetRatingStatusList(const std::int64_t* ids, int count, std::map<int, int>* states);
    // The scan state of each record (found by folder and name), by the Asset
    // table's rules; 1030 without records.
    int GetScanInfo(CDBAssetRec* recs, int count, const CDBAssetTable::ScanRequest& request);
    int AssetNameExists(std::int64_t folderId, const std::string& name);
    int FireUpdateAssetsNotification();

private:
    // The read, then the derived values of the mask; pathStatus gets the
    // folder path's answer (1013 when not asked for).
    int readAsset(std::int64_t assetId, std::uint64_t& mask, const CDBIDVector& fieldIds, CDBAssetRec& rec,
                  CDBFolderPath& paths, CDBIsFolderRemovable& removable, int& pathStatus);
};

}  // namespace cat
