// Date walks over the Asset table's date tags, the bulk row updates of file
// types and face-scan flags, the image type map and the optimisation start.
#include <algorithm>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_sub_table.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

template <class F>
int CDBAssetTable::rewriteRow(long recNo, F&& set) {
    int rc = LockRecord(recNo);
    if (rc != DB_OK) return rc;
    // Read the row again under the lock.
    rc = MapKitResult(data_->go(recNo));
    if (rc != DB_OK) return UnlockRecord(rc);
    WaitPastRowTimeStamp();
    rc = set();
    if (rc == DB_OK) rc = WriteRecord();
    return UnlockRecord(rc);
}

int CDBAssetTable::SeekDateTag(CDBTimestamp date, const std::string& dateField) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (dateField.empty()) return DB_BAD_ARGUMENT;
    int rc = Select(dateField.c_str());
    if (rc != DB_OK) return rc;
    if (date == 0) {
        const int kit = data_->top();
        if (kit == xbase::r4eof || data_->eof()) return DB_NOT_FOUND;
        return MapKitResult(kit);
    }
    std::string key;
    if (!FormatTimestamp(date, key)) return DB_BAD_DATETIME;
    const int kit = Seek(key);
    if (kit == xbase::r4success || kit == xbase::r4after) return DB_OK;
    if (kit == xbase::r4eof) return DB_NOT_FOUND;
    return MapKitResult(kit);
}

int CDBAssetTable::SkipToDatedAsset(const std::string& dateField, const std::string& flagField, int flagOn,
                                    int direction, const std::function<bool(std::int64_t)>& fileTypeFilter) {
    if (!IsOpen() || dateField.empty()) return DB_OK;
    const long step = direction > 0 ? 1 : -1;
    while (!data_->eof() && !data_->bof()) {
        const std::int64_t fileType = GetIDField("FILE_TP_ID");
        const bool fits = !data_->deleted() && fileType != 1 && GetTimeStampField(dateField.c_str()) != 0 &&
                          !TestFlagField(flagField, flagOn) && GetIntField("QELONLINE") != 1 &&
                          GetIntField("ISREMOTE") != 1 && (!fileTypeFilter || fileTypeFilter(fileType));
        if (fits) break;
        if (data_->skip(step) != xbase::r4success) break;
    }
    return DB_OK;
}

int CDBAssetTable::UpdateFileAndImageTypes(const std::map<std::int64_t, FileAndImageType>& changes) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("FTYPID_TAG");
    if (rc != DB_OK) return rc;
    // The rows of each old file type are gathered first: a changed file type
    // moves the row within the tag being walked.
    std::vector<std::pair<long, const FileAndImageType*>> rows;
    for (const auto& [oldId, entry] : changes) {
        int kit = SeekID(oldId);
        for (; kit == xbase::r4success; kit = SeekNextID(oldId)) rows.emplace_back(data_->recNo(), &entry);
        if (kit != xbase::r4after && kit != xbase::r4eof) return MapKitResult(kit);
    }
    for (const auto& row : rows) {
        const FileAndImageType* entry = row.second;
        rc = rewriteRow(row.first, [&] {
            SetDoubleField("IMAGE_TYPE", static_cast<double>(entry->ImageType));
            if (GetIDField("FILE_TP_ID") != entry->FileTypeId)
                SetDoubleField("FILE_TP_ID", static_cast<double>(entry->FileTypeId));
            return DB_OK;
        });
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::SetFaceEmbedPending(const std::vector<std::int64_t>& assetIds, int value) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = DB_OK;
    for (std::int64_t id : assetIds) {
        int found = 0;
        const int seek = FindID(id, found, true);
        if (seek != DB_OK) {
            rc = seek;
            continue;
        }
        if (!found || data_->deleted()) continue;
        rc = rewriteRow(data_->recNo(), [&] {
            SetIntField("FACEEBDPD", value);
            return DB_OK;
        });
    }
    return rc;
}

int CDBAssetTable::ResetFaceScanState() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    std::vector<long> rows;
    for (int kit = data_->top(); kit == xbase::r4success && !data_->eof(); kit = data_->skip(1))
        rows.push_back(data_->recNo());
    for (long recNo : rows) {
        rc = rewriteRow(recNo, [&] {
            SetIntField("RSVDBOOL1", 0);
            return SetTimeStampField("LMTFACESCN", 0);
        });
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::ClearFaceEmbedPending() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("FACEEPTAG");
    if (rc != DB_OK) return rc;
    // Gathered first: clearing the flag moves the row out of the key.
    std::vector<long> rows;
    int kit = SeekID(1);
    for (; kit == xbase::r4success; kit = SeekNextID(1)) rows.push_back(data_->recNo());
    if (kit != xbase::r4after && kit != xbase::r4eof) return MapKitResult(kit);
    rc = DB_OK;
    for (long recNo : rows)
        rc = rewriteRow(recNo, [&] {
            SetIntField("FACEEBDPD", 0);
            return DB_OK;
        });
    return rc;
}

int CDBAssetTable::SetImageTypeMap(const std::map<std::string, std::int64_t>* map) {
    imageTypes_ = map;
    return DB_OK;
}

std::int64_t CDBAssetTable::ImageTypeOfName(const std::string& fileName) const {
    if (!imageTypes_) return 0;
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot + 1 == fileName.size()) return 0;
    const auto it = imageTypes_->find(xbase::upper4(fileName.substr(dot + 1)));
    return it == imageTypes_->end() ? 0 : it->second;
}

int CDBAssetTable::StartOptimization(bool lockAll) {
    for (const auto& [id, sub] : subTables_) {
        if (!sub || !sub->IsOpen()) continue;
        const int rc = sub->BeginOptimize(lockAll);
        if (rc != DB_OK) return rc;
    }
    return BeginOptimize(lockAll);
}

}  // namespace cat
