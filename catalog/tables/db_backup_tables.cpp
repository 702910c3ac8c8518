#include "catalog/tables/db_backup_tables.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace cat {

namespace {

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

// The text after the last backslash (all of it when there is none), and
// the text up to and including it.
std::string AfterLastBackslash(const std::string& s) {
    const auto at = s.rfind('\\');
    return at == std::string::npos ? s : s.substr(at + 1);
}
std::string UpToLastBackslash(const std::string& s) {
    const auto at = s.rfind('\\');
    return at == std::string::npos ? std::string() : s.substr(0, at + 1);
}

}  // namespace

// ---------------------------------------------------------------- roots

void CDBBackupRootTable::DescribeFields(xbase::Field4info& f) const {
    f.add("BKR_NAME", 'M', 0);
    f.add("BKR_LOC", 'M', 0);
    f.add("BKR_TYPE", 'I', 4);
    f.add("BKR_FLDR", 'M', 0);
}

int CDBBackupRootTable::AddRecord(CBackupInfo& info) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = AppendFilledRow(
        [&] {
            SetMemoText("BKR_NAME", info.Name);
            SetIntField("BKR_TYPE", info.RootFlags);
            SetMemoText("BKR_FLDR", info.RootFolder);
            SetMemoText("BKR_LOC", UpToLastBackslash(info.BackupPath));
        },
        [&] { info.RootID = GetIDField("BKR_ID"); });
    return rc == DB_OK ? Flush() : rc;
}

int CDBBackupRootTable::GetRootInfo(CBackupInfo& info) {
    int found = 0;
    const int rc = FindID(info.RootID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    info.Name = GetMemoText("BKR_NAME");
    info.RootFlags = GetIntField("BKR_TYPE");
    info.RootFolder = GetMemoText("BKR_FLDR");
    info.BackupPath = GetMemoText("BKR_LOC");
    return DB_OK;
}

int CDBBackupRootTable::MergeFrom(CDBTableBase&, unsigned short, IProgress* progress) {
    return ReportImportProgress(progress);
}

// ---------------------------------------------------------------- units

void CDBBackupUnitTable::DescribeFields(xbase::Field4info& f) const {
    f.add("BKR_ID", 'B', 8);
    f.add("BKU_LOC", 'M', 0);
    f.add("BKU_DATE", '7', 8);
    f.add("BKU_TYPE", 'I', 4);
    f.add("BKU_LBL", 'M', 0);
    f.add("BKU_SRL", 'I', 4);
    f.add("BKU_SPAN", 'B', 8);
}

void CDBBackupUnitTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("ROOT_TAG", "BKR_ID", ".NOT. DELETED()");
    t.add("DATE_TAG", "BKU_DATE", ".NOT. DELETED()");
}

int CDBBackupUnitTable::AddBackupUnit(std::int64_t existingUnitId, CBackupInfo& info) {
    CDBBackupRootTable* roots = TableManager() ? TableManager()->BackupRootTable() : nullptr;
    if (!roots || !IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::string file = AfterLastBackslash(info.BackupPath);
    if (file.size() < 2) return DB_BAD_BACKUP_LOCATION;
    int rc = DB_OK;
    if (existingUnitId > 0) {
        int found = 0;
        if ((rc = FindID(existingUnitId, found, true)) != DB_OK) return rc;
        if (!found) return DB_NOT_FOUND;
        info.RootID = GetIDField("BKR_ID");
    } else if ((rc = roots->AddRecord(info)) != DB_OK) {
        return rc;
    }
    info.Date = LocalTimestampNow();
    rc = AppendFilledRow(
        [&] {
            SetIDField("BKR_ID", info.RootID);
            SetIDField("BKU_SPAN", info.SpanID);
            SetIntField("BKU_SRL", info.SerialNumber);
            SetMemoText("BKU_LBL", info.Label);
            SetMemoText("BKU_LOC", file);
            (void)SetTimeStampField("BKU_DATE", info.Date);
        },
        [&] { info.UnitID = GetIDField("BKU_ID"); });
    return rc == DB_OK ? Flush() : rc;
}

int CDBBackupUnitTable::GetUnitIDsOfRoot(std::int64_t rootId, CDBIDVector* ids) {
    if (rootId < 1 || !ids) return DB_OS_ERROR;
    return VisitLiveRowsOfID("ROOT_TAG", rootId, [&] {
        ids->push_back(GetIDField("BKU_ID"));
        return true;
    });
}

int CDBBackupUnitTable::GetLastBackupDate(CDBTimestamp& date, const CBackupInfo* info) {
    date = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (info && info->RootID <= 0) return DB_NOT_FOUND;
    int rc = Select("DATE_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->bottom();
    for (; kit == 0 && !data_->bof() && !data_->eof(); kit = data_->skip(-1)) {
        if (info && (GetIDField("BKR_ID") != info->RootID || GetIDField("BKU_ID") == info->UnitID)) continue;
        date = GetTimeStampField("BKU_DATE");
        return DB_OK;
    }
    return kit == 0 || kit == xbase::r4eof || kit == xbase::r4bof ? DB_OK : MapKitResult(kit);
}

int CDBBackupUnitTable::GetBackupInfo(CBackupInfo& info) {
    CDBBackupRootTable* roots = TableManager() ? TableManager()->BackupRootTable() : nullptr;
    if (!roots) return DB_TABLE_NOT_OPEN;
    info.UnitID = GetIDField("BKU_ID");
    info.RootID = GetIDField("BKR_ID");
    info.SpanID = GetIDField("BKU_SPAN");
    info.SerialNumber = GetIntField("BKU_SRL");
    info.Label = GetMemoText("BKU_LBL");
    info.Date = GetTimeStampField("BKU_DATE");
    const std::string file = GetMemoText("BKU_LOC");
    const int rc = roots->GetRootInfo(info);
    info.BackupPath += file;
    return rc;
}

int CDBBackupUnitTable::GetBackupList(std::vector<CBackupInfo>& list) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    std::vector<long> rows;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) rows.push_back(data_->recNo());
    for (long r : rows) {
        data_->go(r);
        if ((rc = GetBackupInfo(list.emplace_back())) != DB_OK) return rc;
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBBackupUnitTable::MergeFrom(CDBTableBase&, unsigned short, IProgress* progress) {
    return ReportImportProgress(progress);
}

// ---------------------------------------------------------------- units' assets

void CDBJoinBackupAssetTable::DescribeFields(xbase::Field4info& f) const {
    f.add("BKU_ID", 'B', 8);
    f.add("ASSET_ID", 'B', 8);
    f.add("BKJ_LOC", 'M', 0);
}

void CDBJoinBackupAssetTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("BK_ID_TAG", "BKU_ID", ".NOT. DELETED()");
    t.add("ASS_ID_TAG", "ASSET_ID", ".NOT. DELETED()");
}

int CDBJoinBackupAssetTable::AddRecords(std::int64_t unitId, const std::vector<CBackupAsset>& assets) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = DB_OK;
    for (std::size_t i = 0; i < assets.size() && rc == DB_OK; ++i) {
        if (assets[i].ID <= 0) continue;
        rc = AppendFilledRow([&] {
            SetIDField("BKU_ID", unitId);
            SetIDField("ASSET_ID", assets[i].ID);
            SetMemoText("BKJ_LOC", assets[i].Path);
        });
    }
    return rc;
}

int CDBJoinBackupAssetTable::rowsOfUnits(const CDBIDVector& unitIds, std::vector<CBackupAsset>& rows,
                                         std::vector<std::int64_t>& units) {
    // Newest unit first: the units in descending id order, each unit's rows
    // in the order the tag gives them.
    std::vector<std::int64_t> ids = unitIds;
    std::sort(ids.rbegin(), ids.rend());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::int64_t unit : ids) {
        const int rc = VisitLiveRowsOfID("BK_ID_TAG", unit, [&] {
            CBackupAsset a;
            a.ID = GetIDField("ASSET_ID");
            a.Path = GetMemoText("BKJ_LOC");
            rows.push_back(a);
            units.push_back(unit);
            return true;
        });
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBJoinBackupAssetTable::GetBackupAssetIDs(const CDBIDVector& unitIds, std::map<std::int64_t, std::int64_t>& assets) {
    std::vector<CBackupAsset> rows;
    std::vector<std::int64_t> units;
    const int rc = rowsOfUnits(unitIds, rows, units);
    std::set<std::int64_t> withdrawn;
    for (const CBackupAsset& r : rows) {
        if (assets.count(r.ID)) continue;
        if (r.Path.empty()) withdrawn.insert(r.ID);
        else if (!withdrawn.count(r.ID)) assets[r.ID] = r.ID;
    }
    return rc;
}

int CDBJoinBackupAssetTable::GetRestoreAssets(const CDBIDVector& unitIds, std::vector<CBackupAsset>& out,
                                              std::map<std::int64_t, std::int64_t>& unitOfAsset) {
    std::vector<CBackupAsset> rows;
    std::vector<std::int64_t> units;
    const int rc = rowsOfUnits(unitIds, rows, units);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::int64_t& unit = unitOfAsset[rows[i].ID];
        if (unit > 0) continue;
        unit = units[i];
        if (!rows[i].Path.empty()) out.push_back(rows[i]);
    }
    return rc;
}

int CDBJoinBackupAssetTable::DeleteRowsOfUnit(std::int64_t unitId) {
    int rc = Select("BK_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(unitId);
    for (; kit == 0 && rc == DB_OK; kit = SeekID(unitId)) {
        if ((rc = LockRecord(data_->recNo())) != DB_OK) break;
        data_->deleteRec();
        rc = WriteRecord();
    }
    if (rc == DB_OK && !WalkEnded(kit)) rc = MapKitResult(kit);
    return UnlockRecord(rc);
}

int CDBJoinBackupAssetTable::MergeFrom(CDBTableBase&, unsigned short, IProgress* progress) {
    return ReportImportProgress(progress);
}

// ---------------------------------------------------------------- the backup being made

void CDBBackupAssetTable::DescribeFields(xbase::Field4info& f) const {
    f.add("ASSET_ID", 'B', 8);
    f.add("TARGET_LOC", 'C', 1040);
    f.add("SOURCE_LOC", 'C', 1040);
    f.add("FOLDER_ID", 'B', 8);
    f.add("FOLD_RT_ID", 'B', 8);
    f.add("NWASSET_ID", 'B', 8);
}

void CDBBackupAssetTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("ASS_ID_TAG", "ASSET_ID"); }

int CDBBackupAssetTable::CreateTable() {
    Close();
    return CreateTableFiles(nullptr, CreateFlags());
}

int CDBBackupAssetTable::AddRecords(const CDBBackupAssetEntry* entries, int count) {
    if (!IsOpen()) return DB_NO_BACKUP_TABLE;
    if (count > 0 && !entries) return DB_BAD_ARGUMENT;
    int rc = DB_OK;
    for (int i = 0; i < count && rc == DB_OK; ++i) {
        xbase::Tag4 tag = GetTag("ASS_ID_TAG");
        if (!tag.isValid()) return DB_NO_TAG;
        const int kit = tag.seek(static_cast<double>(entries[i].AssetID));
        if (kit == 0) continue;
        if (!WalkEnded(kit)) return MapKitResult(kit);
        const CDBBackupAssetEntry& e = entries[i];
        rc = AppendFilledRow([&] {
            SetIDField("ASSET_ID", e.AssetID);
            SetFieldText("TARGET_LOC", e.TargetLocation);
            SetFieldText("SOURCE_LOC", e.SourceLocation);
            SetIDField("FOLDER_ID", e.FolderID);
            SetIDField("FOLD_RT_ID", e.RootID);
            SetIDField("NWASSET_ID", e.NewAssetID);
        });
    }
    return rc;
}

void CDBBackupAssetTable::readRow(CDBBackupAssetEntry& e) {
    e.AssetID = GetIDField("ASSET_ID");
    e.TargetLocation = GetFieldText("TARGET_LOC");
    e.SourceLocation = GetFieldText("SOURCE_LOC");
    e.FolderID = GetIDField("FOLDER_ID");
    e.RootID = GetIDField("FOLD_RT_ID");
    e.NewAssetID = GetIDField("NWASSET_ID");
}

int CDBBackupAssetTable::GetEntries(std::vector<CDBBackupAssetEntry>& entries) {
    int rc = Select("ASS_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1))
        if (!data_->deleted()) readRow(entries.emplace_back());
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBBackupAssetTable::rewrite(std::int64_t assetId, const std::function<void()>& set) {
    int rc = Select("ASS_ID_TAG");
    if (rc != DB_OK) return rc;
    const int kit = SeekID(assetId);
    if (kit != 0) return WalkEnded(kit) ? DB_NOT_FOUND : MapKitResult(kit);
    set();
    return WriteRecord();
}

int CDBBackupAssetTable::SetFolder(std::int64_t assetId, std::int64_t rootId, std::int64_t folderId) {
    return rewrite(assetId, [&] {
        SetIDField("FOLD_RT_ID", rootId);
        SetIDField("FOLDER_ID", folderId);
    });
}

int CDBBackupAssetTable::SetNewAssetID(std::int64_t assetId, std::int64_t newId) {
    return rewrite(assetId, [&] { SetIDField("NWASSET_ID", newId); });
}

int CDBBackupAssetTable::GetNewAssetIDs(std::map<std::int64_t, std::int64_t>& ids) {
    std::vector<CDBBackupAssetEntry> entries;
    const int rc = GetEntries(entries);
    for (const CDBBackupAssetEntry& e : entries)
        if (e.NewAssetID > 0) ids[e.AssetID] = e.NewAssetID;
    return rc;
}

}  // namespace cat
