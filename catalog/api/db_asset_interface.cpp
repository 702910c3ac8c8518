#include "catalog/api/db_asset_interface.h"

#include <memory>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_thumb_table.h"

namespace cat {

int CDBAssetInterface::AddAsset(CDBAssetRec* rec) {
    int status = DB_OK;
    if (!rec || rec->NAME.empty()) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;  // a write on a read-only connection never reaches the table
    rec->FieldMask = AssetMask::ADD;
    status = Tables()->AssetTable()->AddRecord(*rec);
    if (status == DB_OK) Tables()->NotifyChange(DB_CHANGE_ALL, 1);
    return status;
}

int CDBAssetInterface::AddAssetDirect(CDBAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->AssetTable()->AddRecordDirect(*rec);
}

int CDBAssetInterface::EditAsset(CDBAssetRec* rec) {
    if (!rec || rec->NAME.empty()) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    int found = 0;
    int status = Tables()->FileTypeTable()->FindID(rec->FILE_TP_ID, found, false);
    if (status != DB_OK) return status;
    if (!found) return DB_NO_SUCH_FOLDER_OR_TYPE;
    // A record without a mask rewrites every column it can hold.
    if (rec->FieldMask == 0) rec->FieldMask = AssetMask::ADD;
    // The table posts the notices of the dates it wrote.
    return Tables()->AssetTable()->EditRecord(*rec);
}

int CDBAssetInterface::SetAssetFolder(std::int64_t assetId, std::int64_t folderId) {
    if (assetId == 0 || folderId == 0) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    int found = 0;
    int status = Tables()->FolderTable()->FindID(folderId, found, false);
    if (status != DB_OK) return status;
    if (!found) return DB_NO_SUCH_FOLDER_OR_TYPE;
    status = Tables()->AssetTable()->SetAssetFolder(assetId, folderId);
    if (status == DB_OK) Tables()->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
    return status;
}

int CDBAssetInterface::DeleteAsset(std::int64_t assetId, int notify) {
    if (assetId == 0) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return DeleteAssetNoFolderCheck(assetId, 0, notify);
}

int CDBAssetInterface::DeleteAssetNoFolderCheck(std::int64_t assetId, int, int notify) {
    if (assetId == 0) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBAssetTable* assets = Tables()->AssetTable();
    CDBAssetRec rec;
    int status = assets->GetAssetInfo(assetId, AssetMask::EXISTENCE, rec);
    if (status == DB_OK) status = assets->DeleteAssetWithDependants(assetId, 0);
    // Its thumbnails go with it; an asset without any is no failure.
    for (CDBThumbTable* t : Tables()->ThumbTables()) {
        if (status != DB_OK || !t->IsOpen()) continue;
        const int rc = t->DeleteThumbnailsByAssetID(assetId);
        if (rc != DB_NOT_FOUND) status = rc;
    }
    if (status == DB_OK) Tables()->NotifyChange(DB_CHANGE_ALL, notify);
    return status;
}

int CDBAssetInterface::DeleteAssetsByFolderID(std::int64_t folderId) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBAssetList list;
    int status = Tables()->AssetTable()->GetAssetListByFolder(folderId, true, list);
    for (std::size_t i = 0; status == DB_OK && i < list.Count(); ++i)
        status = DeleteAssetNoFolderCheck(list.Ids()[i], 0, 1);
    return status;
}

int CDBAssetInterface::RecallAsset(std::int64_t assetId) {
    if (assetId == 0) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBAssetTable* assets = Tables()->AssetTable();
    xbase::Data4* d = assets->GetData4();
    if (!d) return DB_TABLE_NOT_OPEN;
    // Find the row (deleted ones included) to learn its folder and name.
    int status = assets->Select("ID_TAG");
    if (status != DB_OK) return status;
    const int kit = assets->SeekID(assetId);
    if ((status = assets->MapKitResult(kit)) != DB_OK) return status;
    if (kit != 0) return DB_NOT_FOUND;
    if (!d->deleted()) return DB_OK;
    const std::int64_t folder = assets->GetIDField("FOLDER_ID");
    const std::string name = assets->GetFieldText("NAME");
    std::int64_t other = 0;
    status = assets->FindAssetID(folder, name, other);
    if (status == DB_OK) return DB_ALREADY_EXISTS;
    if (status != DB_NOT_FOUND) return status;
    status = assets->RecallRecordByID(assetId);
    // The deletion dropped the asset's words: a recalled asset is found by them again.
    if (status == DB_OK) status = assets->IndexTexts(assetId);
    if (status == DB_OK) Tables()->NotifyChange(DB_CHANGE_ALL, 1);
    return status;
}

int CDBAssetInterface::UpdateAssets(CDBAssetRec* recs, int count, int* notFound, int, int addMissing, int replace) {
    if (!recs) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    if (notFound) *notFound = 0;
    CDBAssetTable* assets = Tables()->AssetTable();
    int status = DB_OK;
    for (int i = 0; i < count && status == DB_OK; ++i) {
        CDBAssetRec& r = recs[i];
        r.Status = 0;
        const int rc = assets->UpdateRecord(r, replace != 0);
        if (rc == DB_OK) continue;
        if (rc != DB_NOT_FOUND) { status = rc; break; }
        if (notFound) ++*notFound;
        r.FieldMask |= AssetMask::FOLDER_ID;
        if (!addMissing) { r.Status = ASSET_STATUS_NOT_IN_CATALOG; continue; }
        if (r.FOLDER_ID == 0 || r.FILE_TP_ID == 0 || r.NAME.empty()) {
            r.Status |= ASSET_STATUS_NOT_ADDED;
            status = DB_NOT_FOUND;
            break;
        }
        r.ASSET_ID = 0;
        status = assets->AddRecord(r);
        if (status == DB_OK) r.Status |= ASSET_STATUS_ADDED;
    }
    if (count > 0) Tables()->NotifyChange(DB_CHANGE_ALL, 1);
    return status;
}

int CDBAssetInterface::GetAssetInfo(std::int64_t assetId, std::uint64_t& mask, CDBAssetRec* rec) {
    return GetAssetInfo(assetId, mask, CDBIDVector{}, rec);
}

int CDBAssetInterface::GetAssetInfo(std::int64_t assetId, std::uint64_t& mask, const CDBIDVector& fieldIds,
                                    CDBAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    CDBFolderPath paths(Tables());
    CDBIsFolderRemovable removable(Tables());
    int pathStatus = DB_OK;
    return readAsset(assetId, mask, fieldIds, *rec, paths, removable, pathStatus);
}

int CDBAssetInterface::readAsset(std::int64_t assetId, std::uint64_t& mask, const CDBIDVector& fieldIds,
                                 CDBAssetRec& rec, CDBFolderPath& paths, CDBIsFolderRemovable& removable,
                                 int& pathStatus) {
    pathStatus = DB_OK;
    const int status = Tables()->AssetTable()->GetAssetInfo(assetId, mask, fieldIds, rec, true);
    if (status != DB_OK) return status;
    if (mask & AssetMask::FOLDER_PATH) pathStatus = paths.FillAssetFolderPath(rec);
    if (mask & AssetMask::REMOVABLE) (void)removable.FillAssetRemovableFlag(rec);
    return status;
}

int CDBAssetInterface::GetAssetInfo(CDBAssetList& recs, std::uint64_t mask) {
    CDBAssetTable* assets = Tables()->AssetTable();
    CDBFolderPath paths(Tables());
    CDBIsFolderRemovable removable(Tables());
    int status = DB_OK;
    for (std::size_t i = 0; i < recs.Count() && status == DB_OK; ++i) {
        CDBAssetRec* r = recs.At(i);
        r->Status = 0;
        std::int64_t id = r->ASSET_ID;
        int rc = id ? DB_OK : assets->FindAssetID(r->FOLDER_ID, r->NAME, id);
        std::uint64_t m = mask;
        int pathStatus = DB_OK;
        if (rc == DB_OK) rc = readAsset(id, m, {}, *r, paths, removable, pathStatus);
        if (rc == DB_NOT_FOUND) r->Status = ASSET_STATUS_NOT_IN_CATALOG;
        else status = rc;
        if (status == DB_OK) status = pathStatus;
    }
    return status;
}

int CDBAssetInterface::GetAssetInfo(const std::int64_t* ids, int count, std::uint64_t mask, CDBAssetList* out) {
    if (!out || (!ids && count > 0)) return DB_BAD_ARGUMENT;
    for (int i = 0; i < count; ++i) {
        auto rec = std::make_unique<CDBAssetRec>();
        std::uint64_t m = mask;
        int status = GetAssetInfo(ids[i], m, rec.get());
        if (status == DB_OK) status = out->Add(ids[i], std::move(rec));
        if (status != DB_OK) return status;
    }
    return DB_OK;
}

int CDBAssetInterface::GetAssetBasicInfo(const std::int64_t* ids, int count, const std::int64_t* fieldIds,
                                         int fieldCount, std::vector<CDBAssetBasicRec>* out) {
    if (!out || (!ids && count > 0) || (!fieldIds && fieldCount > 0)) return DB_BAD_ARGUMENT;
    std::vector<std::string> names;
    for (int i = 0; i < fieldCount; ++i) {
        if (fieldIds[i] == 0) {
            names.emplace_back();
            continue;
        }
        CDBFieldSetFieldRec def;
        const int rc = Tables()->FieldSetFieldTable()->FindFieldByID(fieldIds[i], def);
        if (rc != DB_OK) return rc;
        if (def.DATA_TYPE >= 7 && def.DATA_TYPE <= 11) return DB_BAD_ARGUMENT;
        names.push_back(def.COL_NAME);
    }
    CDBAssetTable* assets = Tables()->AssetTable();
    for (int i = 0; i < count; ++i) {
        CDBAssetBasicRec rec;
        const int rc = assets->GetAssetBasicInfo(ids[i], names, 0, 0, 0, rec);
        if (rc != DB_OK) return rc;
        out->push_back(std::move(rec));
    }
    return DB_OK;
}

int CDBAssetInterface::AssetNameExists(std::int64_t folderId, const std::string& name) {
    std::int64_t id = 0;
    return Tables()->AssetTable()->FindAssetID(folderId, name, id) == DB_OK ? 1 : 0;
}

int CDBAssetInterface::FireUpdateAssetsNotification() {
    Tables()->NotifyChange(DB_CHANGE_ALL, 1);
    return DB_OK;
}

}  // namespace cat
