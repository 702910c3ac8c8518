#include "catalog/api/db_thumbnail_interface.h"

#include <unordered_set>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

CDBThumbTable* CDBThumbnailInterface::table(std::int64_t defnId, int& status) const {
    CDBThumbTable* t = Tables()->ThumbTable(defnId);
    status = t && t->IsOpen() ? DB_OK : DB_BAD_ARGUMENT;
    return status == DB_OK ? t : nullptr;
}

int CDBThumbnailInterface::AddThumbnail(CDBThumbnailRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    int status;
    CDBThumbTable* t = table(rec->THM_DEF_ID, status);
    return t ? t->AddThumbnail(*rec) : status;
}

int CDBThumbnailInterface::AddThumbnailDirect(CDBThumbnailRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    int status;
    CDBThumbTable* t = table(rec->THM_DEF_ID, status);
    return t ? t->AppendThumbnail(*rec) : status;
}

int CDBThumbnailInterface::EditThumbnail(CDBThumbnailRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    int status;
    CDBThumbTable* t = table(rec->THM_DEF_ID, status);
    return t ? t->EditRecord(*rec) : status;
}

int CDBThumbnailInterface::SetThumbnailInfo(CDBThumbnailRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    int status;
    CDBThumbTable* t = table(rec->THM_DEF_ID, status);
    if (!t) return status;
    int has = 0;
    if ((status = t->HasThumbnail(rec->ASSET_ID, has)) != DB_OK) return status;
    if (!has) return t->AddThumbnail(*rec);
    rec->THUMB_ID = 0;  // the asset's live row, whatever id the caller held
    return t->UpdateRecord(*rec);
}

int CDBThumbnailInterface::DeleteThumbnail(std::int64_t defnId, std::int64_t thumbId) {
    if (ReadOnly()) return DB_READ_ONLY;
    int status;
    CDBThumbTable* t = table(defnId, status);
    return t ? t->DeleteRecordByID(thumbId) : status;
}

int CDBThumbnailInterface::DoesThumbnailExist(std::int64_t defnId, std::int64_t assetId, int* exists) {
    if (!exists) return DB_BAD_ARGUMENT;
    *exists = 0;
    int status;
    CDBThumbTable* t = table(defnId, status);
    return t ? t->HasThumbnail(assetId, *exists) : status;
}

int CDBThumbnailInterface::GetThumbnailInfo(std::int64_t defnId, std::int64_t assetId, CDBThumbnailRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    int status;
    CDBThumbTable* t = table(defnId, status);
    return t ? t->GetThumbnailByAssetID(assetId, *rec) : status;
}

int CDBThumbnailInterface::GetThumbnailInfo(std::int64_t defnId, std::int64_t folderId, const std::string& fileName,
                                            CDBThumbnailRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    std::int64_t assetId = 0;
    const int status = Tables()->AssetTable()->FindAssetID(folderId, fileName, assetId);
    if (status != DB_OK) return status;
    return GetThumbnailInfo(defnId, assetId, rec);
}

int CDBThumbnailInterface::GetThumbnailBatch(std::int64_t defnId, CDBThumbnailRec* recs, unsigned short count) {
    if (!recs) return DB_BAD_ARGUMENT;
    int status;
    CDBThumbTable* t = table(defnId, status);
    return t ? t->ReadThumbnails(recs, count) : status;
}

int CDBThumbnailInterface::GetThumbnailCount(long* count, int physical) {
    if (!count) return DB_BAD_ARGUMENT;
    *count = 0;
    for (CDBThumbTable* t : Tables()->ThumbTables()) {
        if (!t->IsOpen()) continue;
        xbase::Data4& d = *t->GetData4();
        if (physical) {
            const long n = d.recCount();
            if (n < 0) return t->MapKitResult(static_cast<int>(n));
            *count += n;
            continue;
        }
        int kit = d.select("AID_ND_TAG");
        if (kit == 0) kit = d.top();
        if (kit != 0 && kit != xbase::r4eof) return t->MapKitResult(kit);
        for (; kit == 0 && !d.eof(); kit = d.skip(1)) ++*count;
        if (kit != 0 && kit != xbase::r4eof) return t->MapKitResult(kit);
    }
    return DB_OK;
}

int CDBThumbnailInterface::GetThumbnailSizes(std::vector<CDBThumbnailSize>& sizes) {
    for (CDBThumbTable* t : Tables()->ThumbTables()) {
        if (!t->IsOpen()) continue;
        for (CDBThumbnailSize& s : sizes) {
            CDBThumbnailRec rec;
            const int rc = t->GetThumbnailByAssetID(s.AssetID, rec);
            if (rc == DB_NOT_FOUND) continue;
            if (rc != DB_OK) return rc;
            s.Total += t->GetIntField("SIZE");
        }
    }
    return DB_OK;
}

int CDBThumbnailInterface::GetTotalThumbnailSize(const std::int64_t* ids, int count, double* total) {
    if (!total) return DB_BAD_ARGUMENT;
    *total = 0;
    if (count <= 0) return DB_OK;
    if (!ids) return DB_BAD_ARGUMENT;
    std::unordered_set<std::int64_t> seen;
    for (CDBThumbTable* t : Tables()->ThumbTables()) {
        if (!t->IsOpen()) continue;
        xbase::Data4& d = *t->GetData4();
        int rc = t->Select("AID_ND_TAG");
        if (rc != DB_OK) return rc;
        seen.clear();
        for (int i = 0; i < count; ++i) {
            if (!seen.insert(ids[i]).second) continue;
            int kit = d.seek(static_cast<double>(ids[i]));
            for (; kit == 0; kit = d.seekNext(static_cast<double>(ids[i]))) *total += t->GetIntField("SIZE");
            if (kit != xbase::r4after && kit != xbase::r4eof && (rc = t->MapKitResult(kit)) != DB_OK) return rc;
        }
    }
    return DB_OK;
}

int CDBThumbnailInterface::folderAssets(std::int64_t folderId, bool includeSubfolders, bool includeFolderEntries,
                                        CDBIDVector& ids) {
    // The folder and, when asked, every folder below it, through the parent tag.
    CDBIDVector folders{folderId};
    for (std::size_t i = 0; includeSubfolders && i < folders.size(); ++i) {
        CDBFolderList children;
        const int rc = Tables()->FolderTable()->GetChildList(folders[i], children);
        if (rc != DB_OK) return rc;
        for (std::int64_t id : children.Ids()) folders.push_back(id);
    }
    for (std::int64_t f : folders) {
        CDBAssetList list;
        const int rc = Tables()->AssetTable()->GetAssetListByFolder(f, includeFolderEntries, list);
        if (rc != DB_OK) return rc;
        for (std::int64_t id : list.Ids()) ids.push_back(id);
    }
    return DB_OK;
}

int CDBThumbnailInterface::DeleteThumbnailsInFolder(std::int64_t folderId, int includeSubfolders) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBIDVector ids;
    int status = folderAssets(folderId, includeSubfolders != 0, true, ids);
    if (status != DB_OK) return status;
    for (std::int64_t id : ids) {
        for (CDBThumbTable* t : Tables()->ThumbTables()) {
            if (!t->IsOpen()) continue;
            status = t->DeleteThumbnailsByAssetID(id);
            if (status == DB_NOT_FOUND) status = DB_OK;
            if (status != DB_OK) return status;
        }
    }
    return DB_OK;
}

int CDBThumbnailInterface::DoAnyThumbnailsExistInFolder(std::int64_t folderId, int* exists, int includeSubfolders) {
    if (!exists) return DB_BAD_ARGUMENT;
    *exists = 0;
    CDBIDVector ids;
    int status = folderAssets(folderId, includeSubfolders != 0, false, ids);
    if (status != DB_OK) return status;
    for (std::int64_t id : ids) {
        for (CDBThumbTable* t : Tables()->ThumbTables()) {
            if (!t->IsOpen()) continue;
            int has = 0;
            if ((status = t->HasThumbnail(id, has)) != DB_OK) return status;
            if (has) {
                *exists = 1;
                return DB_OK;
            }
        }
    }
    return DB_OK;
}

int CDBThumbnailInterface::GetThumbDefnList(CDBThumbDefnList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->ThumbDefnTable()->GetRecordList(*list);
}

}  // namespace cat

// ---------------------------------------------------------------- date information

namespace cat {

int CDBThumbnailInterface::AddDateInfo(CDBDateInfoRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->AddRecord(*rec);
}

int CDBThumbnailInterface::EditDateInfo(CDBDateInfoRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->EditRecord(*rec);
}

int CDBThumbnailInterface::UpdateDateInfoByDate(CDBDateInfoRec* rec, int create) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->UpdateDateInfoByDate(*rec, create != 0);
}

int CDBThumbnailInterface::UpdateDateInfoRecs(CDBDateInfoList* recs, int create) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!recs) return DB_BAD_ARGUMENT;
    for (std::size_t i = 0; i < recs->Count(); ++i)
        if (int rc = Tables()->DateInfoTable()->UpdateDateInfoByDate(*recs->At(i), create != 0); rc != DB_OK) return rc;
    return DB_OK;
}

int CDBThumbnailInterface::DeleteDateInfo(std::int64_t id) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->DateInfoTable()->DeleteRecordByID(id);
}

int CDBThumbnailInterface::DeleteDateInfoByDate(CDBTimestamp date) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->DateInfoTable()->DeleteDateInfoByDate(date);
}

int CDBThumbnailInterface::GetDateInfoByID(std::int64_t id, CDBDateInfoRec* rec, const CDBCalendarOptions& options) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->GetDateInfoByID(id, *rec, options);
}

int CDBThumbnailInterface::GetDateInfoByDate(CDBTimestamp date, CDBDateInfoRec* rec, const CDBCalendarOptions& options) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->GetDateInfoByDate(date, *rec, options);
}

int CDBThumbnailInterface::GetDateInfoList(CDBDateInfoList* list, const CDBCalendarOptions& options) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->GetDateInfoList(*list, options);
}

int CDBThumbnailInterface::GetDateInfoListByDate(CDBDateInfoRecMapByDate* map, const CDBCalendarOptions& options) {
    if (!map) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->GetDateInfoListByDate(*map, options);
}

int CDBThumbnailInterface::FillCalendarThumbnail(CDBDateInfoRec* rec, const CDBCalendarOptions& options) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->DateInfoTable()->FillCalendarThumbnail(*rec, options);
}

}  // namespace cat
