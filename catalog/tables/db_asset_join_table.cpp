#include "catalog/tables/db_asset_join_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "catalog/engine/db_scratch_table.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"

namespace cat {

namespace {

constexpr std::uint64_t kListMask = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME |
                                    AssetMask::SORT_ORDER | (1ull << 60);

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

// The asset id of a pair key: its last ten digits.
std::int64_t AssetOfPairKey(const std::string& key) {
    std::int64_t id = 0;
    for (std::size_t i = 10; i < 20 && i < key.size(); ++i) id = id * 10 + (key[i] - '0');
    return id;
}

}  // namespace

void CDBAssetJoinTable::DescribeFields(xbase::Field4info& f) const {
    f.add(GroupField(), 'B', 8);
    f.add("ASSET_ID", 'B', 8);
    f.add("SORT_ORDER", 'I', 4);
}

void CDBAssetJoinTable::DescribeIndexTags(xbase::Tag4info& t) const {
    const std::string pair = PairExpr10(GroupField(), "ASSET_ID");
    t.add(GroupTag(), GroupField(), ".NOT. DELETED()");
    t.add("ASS_ID_TAG", "ASSET_ID", ".NOT. DELETED()");
    t.add(PairTag(), pair.c_str(), ".NOT. DELETED()");
    t.add(DeletedPairTag(), pair.c_str(), "DELETED()");
}

void CDBAssetJoinTable::readRow(CDBJoinRow& row) {
    if (!fGroup_.name) fGroup_.name = GroupField();
    row.ID = GetIDField(fId_);
    row.ASSET_ID = GetIDField(fAssetId_);
    row.GROUP_ID = GetIDField(fGroup_);
    row.SORT_ORDER = GetIntField(fSortOrder_);
    row.TS = GetTimeStampField(fTs_);
}

int CDBAssetJoinTable::seekPair(const char* tag, std::int64_t groupId, std::int64_t assetId, bool& found) {
    found = false;
    int rc = Select(tag);
    if (rc != DB_OK) return rc;
    const int kit = Seek(PairKey10(groupId, assetId));
    if (kit == 0) found = true;
    else if (!WalkEnded(kit)) return MapKitResult(kit);
    return DB_OK;
}

int CDBAssetJoinTable::addPair(std::int64_t groupId, std::int64_t assetId, int sortOrder, std::int64_t* newId) {
    CDBTableSet* tm = TableManager();
    CDBTableBase* groups = GroupTable();
    if (!tm || !tm->AssetTable() || !groups) return DB_TABLE_NOT_OPEN;
    int rc = tm->AssetTable()->CheckReferencedID(assetId);
    if (rc == DB_OK) rc = groups->CheckReferencedID(groupId);
    if (rc != DB_OK) return rc;
    return AppendFilledRow(
        [&] {
            SetIDField(GroupField(), groupId);
            SetIDField("ASSET_ID", assetId);
            SetIntField("SORT_ORDER", sortOrder);
        },
        [&] {
            if (newId) *newId = GetIDField("ID");
        });
}

int CDBAssetJoinTable::AddRecords(const std::int64_t* groupIds, int groupCount, const std::int64_t* assetIds,
                                  int assetCount, bool notify) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if ((groupCount > 0 && !groupIds) || (assetCount > 0 && !assetIds)) return DB_BAD_ARGUMENT;
    int rc = DB_OK;
    for (int g = 0; g < groupCount && rc == DB_OK; ++g) {
        for (int a = 0; a < assetCount && rc == DB_OK; ++a) {
            bool found = false;
            if ((rc = seekPair(PairTag(), groupIds[g], assetIds[a], found)) != DB_OK || found) continue;
            rc = addPair(groupIds[g], assetIds[a], 0, nullptr);
        }
    }
    rc = UnlockRecord(rc);
    if (rc == DB_OK && notify) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::addRow(CDBJoinRow& row, bool notify) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    bool found = false;
    int rc = seekPair(PairTag(), row.GROUP_ID, row.ASSET_ID, found);
    if (rc != DB_OK) return rc;
    if (found) return DB_ALREADY_EXISTS;
    rc = UnlockRecord(addPair(row.GROUP_ID, row.ASSET_ID, row.SORT_ORDER, &row.ID));
    if (rc == DB_OK && notify) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::RemoveAssets(std::int64_t groupId, const std::int64_t* assetIds, int count) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (count > 0 && !assetIds) return DB_BAD_ARGUMENT;
    int rc = DB_OK;
    for (int i = 0; i < count; ++i) {
        bool found = false;
        rc = seekPair(PairTag(), groupId, assetIds[i], found);
        if (rc != DB_OK || !found) continue;
        if ((rc = LockRecord(data_->recNo())) != DB_OK) continue;
        data_->deleteRec();
        rc = WriteRecord();
    }
    rc = UnlockRecord(rc);
    if (rc == DB_OK) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::deleteRowsBy(const char* tag, std::int64_t id, bool unlockEach) {
    int rc = Select(tag);
    if (rc != DB_OK) return rc;
    int kit = SeekID(id);
    if (WalkEnded(kit)) return DB_NOT_FOUND;
    // Each deleted row leaves the tag: seeking the id again finds the next.
    for (; kit == 0 && rc == DB_OK; kit = SeekID(id)) {
        if ((rc = LockRecord(data_->recNo())) != DB_OK) break;
        data_->deleteRec();
        rc = WriteRecord();
        if (unlockEach) rc = UnlockRecord(rc);
    }
    if (rc == DB_OK && !WalkEnded(kit)) rc = MapKitResult(kit);
    return UnlockRecord(rc);
}

int CDBAssetJoinTable::RemoveAllOfAssets(const std::int64_t* assetIds, int count) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (count > 0 && !assetIds) return DB_BAD_ARGUMENT;
    int rc = DB_OK;
    for (int i = 0; i < count && rc == DB_OK; ++i) {
        rc = deleteRowsBy("ASS_ID_TAG", assetIds[i], false);
        if (rc == DB_NOT_FOUND) rc = DB_OK;
    }
    if (rc == DB_OK) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::DeleteRowsOfAsset(std::int64_t assetId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = deleteRowsBy("ASS_ID_TAG", assetId, false);
    if (rc == DB_OK) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::DeleteRowsOfGroup(std::int64_t groupId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = deleteRowsBy(GroupTag(), groupId, true);
    if (rc == DB_OK) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::GetSortOrder(std::int64_t groupId, std::int64_t assetId, int& order) {
    bool found = false;
    const int rc = seekPair(PairTag(), groupId, assetId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    order = GetIntField("SORT_ORDER");
    return DB_OK;
}

int CDBAssetJoinTable::SetSortOrder(std::int64_t groupId, std::int64_t assetId, int order) {
    bool found = false;
    int rc = seekPair(PairTag(), groupId, assetId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->go(data_->recNo());
    SetIntField("SORT_ORDER", order);
    rc = UnlockRecord(WriteRecord());
    if (rc == DB_OK) core_->NotifyChange(NoticeBit(), 1);
    return rc;
}

int CDBAssetJoinTable::walkGroupRows(std::int64_t groupId, const std::function<int(const CDBJoinRow&)>& take) {
    int rc = DB_OK;
    const int walked = VisitLiveRowsOfID(GroupTag(), groupId, [&] {
        CDBJoinRow row;
        readRow(row);
        rc = take(row);
        return rc == DB_OK;
    });
    return rc != DB_OK ? rc : walked;
}

int CDBAssetJoinTable::walkAssetRows(std::int64_t assetId, const std::function<int(const CDBJoinRow&)>& take) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    const int walked = VisitQueryRows(IDQuery("ASSET_ID", assetId), [&] {
        CDBJoinRow row;
        readRow(row);
        rc = take(row);
        return rc == DB_OK;
    });
    return rc != DB_OK ? rc : walked;
}

int CDBAssetJoinTable::GetGroupAssetIDs(std::int64_t groupId, CDBIDVector& ids) {
    return WalkTagKeys(PairTag(), PairKey10(groupId, 0).substr(0, 10), [&](const std::string& key, long) {
        ids.push_back(AssetOfPairKey(key));
        return true;
    });
}

int CDBAssetJoinTable::KeepAssetsOfGroup(std::int64_t groupId, CDBIDVector& ids) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tag = GetTag(PairTag());
    if (!tag.isValid()) return DB_NO_TAG;
    int rc = DB_OK;
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [&](std::int64_t asset) {
                                 const int kit = tag.seek(PairKey10(groupId, asset).c_str());
                                 if (kit != 0 && !WalkEnded(kit) && rc == DB_OK) rc = MapKitResult(kit);
                                 return kit != 0;
                             }),
              ids.end());
    return rc;
}

int CDBAssetJoinTable::GetGroupAssetOrder(std::int64_t groupId, std::vector<std::pair<int, std::int64_t>>& order) {
    // The group's live rows come from its pair keys (no step through the
    // group tag); each row is then read by its number with no tag selected.
    std::vector<long> recNos;
    int rc = WalkTagKeys(PairTag(), PairKey10(groupId, 0).substr(0, 10), [&](const std::string&, long recNo) {
        recNos.push_back(recNo);
        return true;
    });
    if (rc != DB_OK) return rc;
    if ((rc = Select(nullptr)) != DB_OK) return rc;
    std::sort(recNos.begin(), recNos.end());
    std::vector<std::pair<std::int64_t, std::pair<int, std::int64_t>>> rows;  // (row id, (sort order, asset))
    rows.reserve(recNos.size());
    for (long recNo : recNos) {
        const int kit = data_->go(recNo);
        if (kit != 0) return MapKitResult(kit);
        rows.push_back({GetIDField(fId_), {GetIntField(fSortOrder_), GetIDField(fAssetId_)}});
    }
    std::sort(rows.begin(), rows.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    for (const auto& r : rows) order.push_back(r.second);
    return DB_OK;
}

int CDBAssetJoinTable::GetAssetList(std::int64_t groupId, CDBAssetList& list) {
    CDBAssetTable* assets = TableManager() ? TableManager()->AssetTable() : nullptr;
    if (!assets) return DB_TABLE_NOT_OPEN;
    CDBIDVector ids;
    const int rc = GetGroupAssetIDs(groupId, ids);
    if (rc != DB_OK) return rc;
    for (std::int64_t id : ids) {
        auto rec = std::make_unique<CDBAssetRec>();
        (void)assets->GetAssetInfo(id, kListMask, {}, *rec, true);
        (void)list.Add(id, std::move(rec));
    }
    return DB_OK;
}

int CDBAssetJoinTable::CountRowsPerGroup(std::map<std::int64_t, long>& counts) {
    // The group tag's keys are short: one walk over them, the id decoded only
    // where the key changes.
    std::string last;
    long* slot = nullptr;
    return WalkTagKeys(GroupTag(), std::string(), [&](const std::string& key, long) {
        if (!slot || key != last) {
            last = key;
            slot = &counts[static_cast<std::int64_t>(NumberOfKey(key))];
        }
        ++*slot;
        return true;
    });
}

int CDBAssetJoinTable::IsAssetJoined(std::int64_t assetId, int& joined) {
    joined = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tag = GetTag("ASS_ID_TAG");
    if (!tag.isValid()) return DB_NO_TAG;
    const int kit = tag.seek(static_cast<double>(assetId));
    if (kit == 0) joined = 1;
    return WalkEnded(kit) || kit == 0 ? DB_OK : MapKitResult(kit);
}

int CDBAssetJoinTable::IsGroupUsed(std::int64_t groupId, int& used) {
    used = 0;
    (void)VisitLiveRowsOfID(GroupTag(), groupId, [&] {
        used = 1;
        return false;
    });
    return DB_OK;
}

// ---------------------------------------------------------------- merge

int CDBAssetJoinTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                       std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("ID");
    CDBTableBase* groups = GroupTable();
    CDBAssetTable* assets = TableManager() ? TableManager()->AssetTable() : nullptr;
    if (!groups || !assets) return DB_TABLE_NOT_OPEN;
    const std::int64_t group = groups->MappedID(source.GetIDField(GroupField()));
    const std::int64_t asset = assets->MappedID(source.GetIDField("ASSET_ID"));
    if (asset == -1) return DB_IMPORT_REFUSED;
    bool there = false;
    const int rc = seekPair(DeletedPairTag(), group, asset, there);
    if (rc != DB_OK) return rc;
    if (there) {
        found = 1;
        targetId = GetIDField("ID");
    }
    return DB_OK;
}

int CDBAssetJoinTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) {
    int rc = RecallRecordByID(targetId);
    if (rc != DB_OK) return rc;
    if ((rc = LockRowByID(targetId)) != DB_OK) return rc;
    SetIntField("SORT_ORDER", source.GetIntField("SORT_ORDER"));
    return UnlockRecord(WriteRecord());
}

int CDBAssetJoinTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBTableBase* groups = GroupTable();
    CDBAssetTable* assets = TableManager() ? TableManager()->AssetTable() : nullptr;
    if (!groups || !assets) return DB_TABLE_NOT_OPEN;
    const std::int64_t group = std::max<std::int64_t>(0, groups->MappedID(source.GetIDField(GroupField())));
    const std::int64_t asset = std::max<std::int64_t>(0, assets->MappedID(source.GetIDField("ASSET_ID")));
    const int rc = source.CopyRecordTo(*this, [&] {
        SetIDField(GroupField(), group);
        SetIDField("ASSET_ID", asset);
    });
    if (rc == DB_OK) targetId = GetIDField("ID");
    return rc;
}

// ---------------------------------------------------------------- copies

int CDBAssetJoinTable::CopyAssetRowsTo(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress) {
    return CopyRowsOfIDs("ASS_ID_TAG", assetIds, folder, TableName(), progress);
}

int CDBAssetJoinTable::CopyWholeTable(const std::string& folder, const std::string& alias, IProgress* progress) {
    return CopyTo(folder, alias.empty() ? TableName() : alias.c_str(), progress, false);
}

int CDBAssetJoinTable::CopyTableForBackup(const std::string& folder, unsigned, std::int64_t rootId,
                                          const std::string& alias, IProgress* progress) {
    CDBTableSet* tm = TableManager();
    CDBBackupAssetTable* backup = tm ? tm->BackupAssetTable() : nullptr;
    CDBTableBase* groups = GroupTable();
    if (!backup || !backup->IsOpen() || !groups || !groups->IsOpen()) return DB_NO_BACKUP_TABLE;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // The rows of the backed-up assets, each with the asset's new id.
    std::map<std::int64_t, std::int64_t> newIds;
    int rc = backup->GetNewAssetIDs(newIds);
    std::vector<std::pair<std::int64_t, std::pair<long, std::int64_t>>> rows;  // (row id, (record, new asset id))
    for (auto it = newIds.begin(); rc == DB_OK && it != newIds.end(); ++it)
        rc = VisitLiveRowsOfID("ASS_ID_TAG", it->first, [&] {
            rows.push_back({GetIDField("ID"), {data_->recNo(), it->second}});
            return true;
        });
    std::sort(rows.begin(), rows.end());
    CDBScratchTable scratch(*this);
    for (std::size_t i = 0; i < rows.size() && rc == DB_OK; ++i) {
        data_->go(rows[i].second.first);
        if (rootId != 0 && GroupRootField()) {
            const std::int64_t group = GetIDField(GroupField());
            int found = 0;
            if ((rc = groups->FindID(group, found, true)) != DB_OK) break;
            if (!found || groups->GetIDField(GroupRootField()) == rootId) continue;
        }
        const std::int64_t newAsset = rows[i].second.second;
        rc = scratch.Take([&] { scratch.SetIDField("ASSET_ID", newAsset); });
    }
    const int finished = scratch.Finish(folder, alias.empty() ? TableName() : alias, progress);
    return rc == DB_OK ? finished : rc;
}

}  // namespace cat
