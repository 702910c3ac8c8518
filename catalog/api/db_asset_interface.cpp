#include "catalog/api/db_asset_interface.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <type_traits>

#include "catalog/tables/db_asset_columns.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/api/db_field_set_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

int CDBAssetInterface::AddAsset(CDBAssetRec* rec) {
    int status = DB_OK;
    if (!rec || rec->NAME.empty()) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;  // a write on a read-only connection never reaches the table
    rec->FieldMask = AssetMask::ADD;
    status = Tables()->AssetTable()->AddRecord(*rec);
    if (status == DB_OK) core_->NotifyChange(DB_CHANGE_ALL, 1);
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
    if (status == DB_OK) core_->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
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
    CDBTableSet* tm = Tables();
    int status = DB_OK;
    // Each removal by asset id: an asset without rows there is no failure.
    auto removal = [&status](int rc) {
        if (status == DB_OK && rc != DB_NOT_FOUND) status = rc;
    };
    // Its thumbnails go first, also those left behind by an asset that is
    // gone already.
    for (CDBThumbTable* t : tm->ThumbTables())
        if (status == DB_OK && t->IsOpen()) removal(t->DeleteThumbnailsByAssetID(assetId));
    // Its assignments and faces (with the persons of its hand-drawn faces).
    if (status == DB_OK && tm->JoinCategoryAssetTable()->IsOpen())
        removal(tm->JoinCategoryAssetTable()->DeleteRowsOfAsset(assetId));
    if (status == DB_OK && tm->CollectionAssetTable()->IsOpen())
        removal(tm->CollectionAssetTable()->DeleteAssetRows(assetId));
    if (status == DB_OK && tm->JoinKeywordAssetTable()->IsOpen())
        removal(tm->JoinKeywordAssetTable()->DeleteRowsOfAsset(assetId));
    if (status == DB_OK && tm->FaceTable()->IsOpen()) removal(tm->FaceTable()->DeleteFacesOfAsset(assetId));
    CDBAssetRec rec;
    if (status == DB_OK) status = assets->GetAssetInfo(assetId, AssetMask::EXISTENCE, rec);
    // Its files on sync devices wait for their deletion there.
    if (status == DB_OK && tm->JoinSyncDeviceAssetTable()->IsOpen())
        removal(tm->JoinSyncDeviceAssetTable()->FlagDeletedForAsset(assetId));
    if (status == DB_OK) status = assets->DeleteAssetWithDependants(assetId, 0);
    if (status == DB_OK) core_->NotifyChange(DB_CHANGE_ALL, notify);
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
    if (status == DB_OK) core_->NotifyChange(DB_CHANGE_ALL, 1);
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
    if (count > 0) core_->NotifyChange(DB_CHANGE_ALL, 1);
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
    // The folder path and the removable flag derive from the folder id.
    if (mask & (AssetMask::FOLDER_PATH | AssetMask::REMOVABLE)) mask |= AssetMask::FOLDER_ID;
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
    core_->NotifyChange(DB_CHANGE_ALL, 1);
    return DB_OK;
}

namespace {
constexpr std::uint64_t kRatingMask = 1ull << 25;
}  // namespace

int CDBAssetInterface::GetRatingStatusList(const std::int64_t* ids, int count, std::map<int, int>* states) {
    if (!states || (!ids && count > 0)) return DB_BAD_ARGUMENT;
    int counts[6] = {};
    for (int i = 0; i < count; ++i) {
        CDBAssetRec rec;
        const int status = Tables()->AssetTable()->GetAssetInfo(ids[i], kRatingMask, rec);
        if (status != DB_OK) return status;
        if (rec.RATING >= 0 && rec.RATING <= 5) ++counts[rec.RATING];
    }
    for (int r = 0; r <= 5; ++r)
        if (counts[r] > 0) (*states)[r] = counts[r] == count ? 2 : 1;
    return DB_OK;
}

namespace {
// A field whose values live in one of the asset table's own columns: records
// carry those through the field mask, not as field values.
bool inFixedColumn(const CDBFieldSetFieldRec& f) {
    if (f.FS_TABL_ID != 0 || f.DATA_TYPE == 9 || f.DATA_TYPE == 11) return false;
    for (const auto& c : asset_columns::kColumns)
        if (f.COL_NAME == c.name) return true;
    return false;
}
}  // namespace

int CDBAssetInterface::InitFields(CDBFieldValueRecMap* map, const CDBIDVector& fieldIds) {
    if (!map) return DB_BAD_ARGUMENT;
    for (std::int64_t id : fieldIds) {
        CDBFieldSetFieldRec def;
        const int status = Tables()->FieldSetFieldTable()->FindFieldByID(id, def);
        if (status != DB_OK) return status;
        if (!map->Find(id)) CreateFieldValue(def.DATA_TYPE, static_cast<std::uint64_t>(id), *map, true);
    }
    return DB_OK;
}

int CDBAssetInterface::InitFields(CDBFieldValueRecMap* map, const std::int64_t* fieldIds, int count) {
    if (!map || !fieldIds || count <= 0) return DB_BAD_ARGUMENT;
    return InitFields(map, CDBIDVector(fieldIds, fieldIds + count));
}

int CDBAssetInterface::InitFields(CDBFieldValueRecMap* map, CDBIDVector* ids, const void*, int memos) {
    if (!map || !ids) return DB_BAD_ARGUMENT;
    CDBFieldSetFieldList fields;
    const int status = Tables()->FieldSetFieldTable()->ListFields(fields);
    if (status != DB_OK) return status;
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        const CDBFieldSetFieldRec& f = *fields.At(i);
        // Fields without storage hold nothing to read, and those of the
        // asset table's own columns come with the mask; the others keep their
        // values in added asset columns, field-set tables or list-item rows.
        if ((f.FS_TABL_ID == -1 && f.DATA_TYPE != 9 && f.DATA_TYPE != 11) || inFixedColumn(f)) continue;
        ids->push_back(f.FLD_SET_ID);
        if (!map->Find(f.FLD_SET_ID)) CreateFieldValue(f.DATA_TYPE, static_cast<std::uint64_t>(f.FLD_SET_ID), *map, memos != 0);
    }
    return DB_OK;
}

int CDBAssetInterface::GetAssetInfo(const std::int64_t* ids, int count, const void* selector, int memos,
                                    CDBAssetList* out) {
    if (!selector || !out || (!ids && count > 0)) return DB_BAD_ARGUMENT;
    CDBFolderPath paths(Tables());
    CDBIsFolderRemovable removable(Tables());
    for (int i = 0; i < count; ++i) {
        auto rec = std::make_unique<CDBAssetRec>();
        rec->FieldValues = std::make_shared<CDBFieldValueRecMap>();
        CDBIDVector fieldIds;
        int status = InitFields(rec->FieldValues.get(), &fieldIds, selector, memos);
        if (status != DB_OK) return status;
        // A row being written by another process can fail for a moment.
        int kitRetries = 5, missingRetries = 5;
        int pathStatus = DB_OK;
        for (;;) {
            std::uint64_t mask = AssetMask::DEFAULT_READ;
            status = readAsset(ids[i], mask, fieldIds, *rec, paths, removable, pathStatus);
            if (status == DB_KIT_ERROR && kitRetries-- > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } else if (status == DB_NOT_FOUND && missingRetries-- > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                break;
            }
        }
        if (status != DB_OK) return status;
        if ((status = out->Add(ids[i], std::move(rec))) != DB_OK) return status;
    }
    return DB_OK;
}

int CDBAssetInterface::GetScanInfo(CDBAssetRec* recs, int count, const CDBAssetTable::ScanRequest& request) {
    if (!recs || count <= 0) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetScanInfo(recs, count, request);
}

int CDBAssetInterface::CopyAsset(std::int64_t sourceId, std::int64_t folderId, const std::string& name,
                                 CDBAssetRec* rec) {
    if (sourceId == 0 || folderId == 0 || name.empty() || !rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    // The copy goes out without change notices; the flag is the
    // connection's and is given back on every way out.
    struct Quiet {
        CDBInterfaceContext* core;
        bool saved;
        ~Quiet() { core->SetSuppressNotifications(saved); }
    } quiet{core_, core_->SuppressNotifications()};
    core_->SetSuppressNotifications(true);

    CDBAssetTable* assets = Tables()->AssetTable();
    CDBFieldSetFieldList fields;
    int status = core_->FieldSetInterface()->GetFieldSetFieldList(&fields);
    if (status != DB_OK) return status;
    CDBIDVector fieldIds;
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        const CDBFieldSetFieldRec& f = *fields.At(i);
        if (f.FS_TABL_ID == -1 || inFixedColumn(f)) continue;
        // List values, added asset columns (fields added by the user) and the
        // field-set tables that hold a row of the source.
        const bool list = f.DATA_TYPE == 9 || f.DATA_TYPE == 11;
        if (list || f.FS_TABL_ID == 0 || assets->SubTableHasRow(sourceId, f.FS_TABL_ID)) fieldIds.push_back(f.FLD_SET_ID);
    }
    std::uint64_t mask = AssetMask::ADD;
    if ((status = GetAssetInfo(sourceId, mask, fieldIds, rec)) != DB_OK) return status;
    rec->ASSET_ID = 0;
    rec->SORT_ORDER = 0;
    rec->FOLDER_ID = folderId;
    rec->NAME = name;
    if (rec->FieldValues)
        for (std::size_t i = 0; i < rec->FieldValues->Count(); ++i) rec->FieldValues->At(i)->SetModified();
    rec->FieldMask = AssetMask::ADD;
    if ((status = assets->AddRecord(*rec)) != DB_OK) return status;

    // The copy takes the source's assignments (in their first place) and
    // its faces; a hand-drawn face keeps its person.
    CDBTableSet* tm = Tables();
    auto copyJoins = [&](auto* table) {
        if (!table->IsOpen()) return DB_OK;
        typename std::remove_pointer_t<decltype(table)>::List rows;
        int rc = table->GetAssetJoinList(sourceId, rows);
        for (std::size_t i = 0; rc == DB_OK && i < rows.Count(); ++i) {
            auto row = *rows.At(i);
            row.ID = 0;
            row.ASSET_ID = rec->ASSET_ID;
            row.SORT_ORDER = 0;
            rc = table->AddRecord(row, false);
        }
        return rc;
    };
    if ((status = copyJoins(tm->JoinCategoryAssetTable())) != DB_OK) return status;
    if ((status = copyJoins(tm->CollectionAssetTable())) != DB_OK) return status;
    if ((status = copyJoins(tm->JoinKeywordAssetTable())) != DB_OK) return status;
    if (tm->FaceTable()->IsOpen()) {
        CDBFaceList faces;
        if ((status = tm->FaceTable()->GetAssetFaceList(sourceId, faces)) != DB_OK) return status;
        for (std::size_t i = 0; i < faces.Count(); ++i) {
            CDBFaceRec face = *faces.At(i);
            const std::int64_t sourceFace = face.FACE_ID;
            face.FACE_ID = 0;
            face.ASSET_ID = rec->ASSET_ID;
            if ((status = tm->FaceTable()->AddRecord(face)) != DB_OK) return status;
            if (face.ISMANUAL != 1) continue;
            int found = 0;
            CDBManualFacePersonRec link;
            if ((status = tm->ManualFacePersonTable()->FindPersonByFaceID(sourceFace, found, link.PERSON_ID)) != DB_OK)
                return status;
            if (!found) continue;
            link.FACE_ID = face.FACE_ID;
            if ((status = tm->ManualFacePersonTable()->AddRecord(link)) != DB_OK) return status;
        }
    }

    CDBThumbnailInterface* thumbs = core_->ThumbnailInterface();
    CDBThumbDefnList defns;
    if ((status = thumbs->GetThumbDefnList(&defns)) != DB_OK) return status;
    for (std::size_t i = 0; i < defns.Count(); ++i) {
        CDBThumbnailRec thumb;
        status = thumbs->GetThumbnailInfo(defns.Ids()[i], sourceId, &thumb);
        if (status == DB_NOT_FOUND) continue;
        if (status != DB_OK) return status;
        thumb.THUMB_ID = 0;
        thumb.THM_DEF_ID = defns.Ids()[i];
        thumb.ASSET_ID = rec->ASSET_ID;
        if ((status = thumbs->AddThumbnail(&thumb)) != DB_OK) return status;
    }
    return DB_OK;
}

int CDBAssetInterface::SetImageTypeMap(const std::map<std::string, std::int64_t>* map) {
    Tables()->AssetTable()->SetImageTypeMap(map);
    return DB_OK;
}

void CDBAssetInterface::ClearImageTypeMap() { Tables()->AssetTable()->ClearImageTypeMap(); }

int CDBAssetInterface::UpdateFileAndImageTypes(const std::map<std::int64_t, CDBAssetTable::FileAndImageType>& changes) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->AssetTable()->UpdateFileAndImageTypes(changes);
}

int CDBAssetInterface::ListAssetIDsByKey(const char* tag, std::int64_t key, CDBIDVector& ids) {
    CDBAssetTable* assets = Tables()->AssetTable();
    int status = assets->Select(tag);
    if (status != DB_OK) return status;
    xbase::Data4* d = assets->GetData4();
    int kit = assets->SeekID(key);
    for (; kit == 0; kit = assets->SeekNextID(key))
        if (!d->deleted()) ids.push_back(assets->GetIDField("ASSET_ID"));
    // Running past the last key of the value ends the list.
    if (kit == xbase::r4after || kit == xbase::r4eof) return DB_OK;
    status = assets->MapKitResult(kit);
    return status == DB_NOT_FOUND ? DB_OK : status;
}

int CDBAssetInterface::ReadAssets(const CDBIDVector& ids, std::uint64_t mask, const CDBIDVector& fieldIds,
                                  CDBAssetList& out) {
    CDBFolderPath paths(Tables());
    CDBIsFolderRemovable removable(Tables());
    for (std::int64_t id : ids) {
        auto rec = std::make_unique<CDBAssetRec>();
        std::uint64_t m = mask;
        int pathStatus = DB_OK;
        int status = readAsset(id, m, fieldIds, *rec, paths, removable, pathStatus);
        if (status == DB_OK) status = pathStatus;
        if (status == DB_OK) status = out.Add(id, std::move(rec));
        if (status != DB_OK) return status;
    }
    return DB_OK;
}

int CDBAssetInterface::GetAssetIDsForEmbedPending(int metadata, int faces, CDBIDVector* a, CDBIDVector* b,
                                                  CDBIDVector* c) {
    if (!metadata && !faces) return DB_OK;
    if ((metadata && !a) || (faces && !b) || (metadata && faces && !c)) return DB_BAD_ARGUMENT;
    CDBIDVector edited, withFaces;
    int status = metadata ? ListAssetIDsByKey("DBUPOFFTAG", 1, edited) : DB_OK;
    if (status == DB_OK && faces) status = ListAssetIDsByKey("FACEEPTAG", 1, withFaces);
    if (status != DB_OK) return status;
    std::sort(edited.begin(), edited.end());
    std::sort(withFaces.begin(), withFaces.end());
    if (!faces) {
        a->insert(a->end(), edited.begin(), edited.end());
    } else if (!metadata) {
        b->insert(b->end(), withFaces.begin(), withFaces.end());
    } else {
        std::set_difference(edited.begin(), edited.end(), withFaces.begin(), withFaces.end(), std::back_inserter(*a));
        std::set_difference(withFaces.begin(), withFaces.end(), edited.begin(), edited.end(), std::back_inserter(*b));
        std::set_intersection(edited.begin(), edited.end(), withFaces.begin(), withFaces.end(), std::back_inserter(*c));
    }
    return DB_OK;
}

int CDBAssetInterface::GetOfflineEditList(CDBAssetList* out, int pending, std::uint64_t mask,
                                          const CDBIDVector& fieldIds) {
    if (!out) return DB_BAD_ARGUMENT;
    CDBIDVector ids;
    const int status = ListAssetIDsByKey("DBUPOFFTAG", pending ? 1 : -1, ids);
    return status == DB_OK ? ReadAssets(ids, mask, fieldIds, *out) : status;
}

}  // namespace cat
