#include "catalog/tables/db_sync_device_tables.h"

#include <cstdio>
#include <memory>

#include "catalog/engine/db_progress_texts.h"
#include "catalog/tables/db_asset_table.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

// A merge loop that adds what it does not find and updates nothing: a found
// row is passed over (its other-catalog id maps to 0 when mapZeroOnMatch).
int AddOnlyMerge(CDBTableBase& self, CDBTableBase& other, unsigned short flags, IProgress* progress,
                 bool mapZeroOnMatch) {
    if (!self.IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (&other == &self) return DB_BAD_ARGUMENT;
    if (progress) (void)progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, self.TableName()), 1);
    self.ImportIDMap.clear();
    int rc = other.Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    xbase::Data4& o = *other.GetData4();
    int kit = o.top();
    for (; kit == 0 && !o.eof(); kit = o.skip(1)) {
        if (o.deleted()) continue;
        int ok = 1;
        if ((rc = self.CanImport(other, ok)) != DB_OK) return rc;
        if (!ok) continue;
        int found = 0;
        std::int64_t sourceId = 0, ownId = 0;
        rc = self.FindImportMatch(other, found, sourceId, ownId);
        if (rc == DB_OK && !found) rc = self.AddFromImport(other, ownId, flags);
        if (rc == DB_NOT_IMPLEMENTED) continue;
        if (rc != DB_OK) return rc;
        if (found && !mapZeroOnMatch) continue;
        self.NoteMerged(sourceId, found ? 0 : ownId);
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : other.MapKitResult(kit);
}

}  // namespace

// ---------------------------------------------------------------- devices

void CDBSyncDeviceTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 80);
    f.add("DEV_IDENT", 'C', 40);
    f.add("IS_PUSH", 'I', 4);
    f.add("IS_PULL", 'I', 4);
    f.add("LSYNC_INFO", 'C', 40);
    f.add("SYNC_RULES", 'X', 0);
    f.add("SYNC_RSIZE", 'I', 10);
}

void CDBSyncDeviceTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("SYD_IF_TAG", "DEV_IDENT"); }

void CDBSyncDeviceTable::ReadRecord(CDBSyncDeviceRec& rec) {
    rec.SYNCDEV_ID = GetIDField("SYNCDEV_ID");
    rec.NAME = GetFieldText("NAME");
    rec.DEV_IDENT = GetFieldText("DEV_IDENT");
    rec.IS_PUSH = static_cast<unsigned char>(GetIntField("IS_PUSH"));
    rec.IS_PULL = static_cast<unsigned char>(GetIntField("IS_PULL"));
    rec.LSYNC_INFO = GetFieldText("LSYNC_INFO");
    std::string rules = GetMemoText("SYNC_RULES");
    const int size = GetIntField("SYNC_RSIZE");
    if (size >= 0 && static_cast<std::size_t>(size) < rules.size()) rules.resize(static_cast<std::size_t>(size));
    rec.Rules = std::move(rules);
    rec.TS = GetTimeStampField("TS");
}

namespace {
void WriteDevice(CDBTableBase& t, const CDBSyncDeviceRec& rec) {
    t.SetFieldText("NAME", rec.NAME);
    t.SetFieldText("DEV_IDENT", rec.DEV_IDENT);
    t.SetSmallIntField("IS_PUSH", static_cast<signed char>(rec.IS_PUSH));
    t.SetSmallIntField("IS_PULL", static_cast<signed char>(rec.IS_PULL));
    t.SetFieldText("LSYNC_INFO", rec.LSYNC_INFO);
    t.SetIntField("SYNC_RSIZE", static_cast<int>(rec.Rules.size()));
    if (xbase::Field4memo* m = t.GetMemoField("SYNC_RULES")) m->assign(rec.Rules.data(), rec.Rules.size());
}
}  // namespace

int CDBSyncDeviceTable::AddRecord(CDBSyncDeviceRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            WriteDevice(*this, rec);
            if (!counts) SetIDField("SYNCDEV_ID", rec.SYNCDEV_ID);
        },
        [&] {
            rec.SYNCDEV_ID = GetIDField("SYNCDEV_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBSyncDeviceTable::EditRecord(CDBSyncDeviceRec& rec) {
    return EditFilledRow(rec.SYNCDEV_ID, rec.TS, [&] { WriteDevice(*this, rec); },
                         [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBSyncDeviceTable::GetSyncDeviceList(CDBSyncDeviceList& list) {
    return ReadAllRowsInto<CDBSyncDeviceRec>(list, [&](CDBSyncDeviceRec& rec) {
        ReadRecord(rec);
        return rec.SYNCDEV_ID;
    });
}

int CDBSyncDeviceTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    return AddOnlyMerge(*this, other, flags, progress, true);
}

int CDBSyncDeviceTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                        std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("SYNCDEV_ID");
    const std::string query = "UPPER(DEV_IDENT) = PADR(" +
                              QuoteExpressionText(xbase::upper4(source.GetFieldText("DEV_IDENT"))) +
                              ", 80) .AND. .NOT. DELETED()";
    return VisitQueryRows(query, [&] {
        found = 1;
        targetId = GetIDField("SYNCDEV_ID");
        return false;
    });
}

// ---------------------------------------------------------------- links

void CDBJoinSyncDeviceAssetTable::DescribeFields(xbase::Field4info& f) const {
    f.add("SYNCDEV_ID", 'B', 8);
    f.add("ASSET_ID", 'B', 8);
    f.add("FOLDER_ID", 'B', 8);
    f.add("IS_DELETED", 'I', 4);
    f.add("DEVFILEPTH", 'M', 0);
    f.add("DEVFILEDTE", '7', 8);
}

void CDBJoinSyncDeviceAssetTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("SYD_ID_TAG", "SYNCDEV_ID");
    t.add("ASS_ID_TAG", "ASSET_ID");
    t.add("SAJ_TAG", "STRZERO(SYNCDEV_ID,17)+STRZERO(ASSET_ID,17)", ".NOT. DELETED()");
}

std::string CDBJoinSyncDeviceAssetTable::PairKey(std::int64_t deviceId, std::int64_t assetId) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%017lld%017lld", static_cast<long long>(deviceId), static_cast<long long>(assetId));
    return buf;
}

void CDBJoinSyncDeviceAssetTable::ReadRecord(CDBJoinSyncDeviceAssetRec& rec) {
    rec.ID = GetIDField("ID");
    rec.SYNCDEV_ID = GetIDField("SYNCDEV_ID");
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.IS_DELETED = static_cast<unsigned char>(GetIntField("IS_DELETED"));
    rec.DEVFILEPTH = GetMemoText("DEVFILEPTH");
    rec.DEVFILEDTE = GetTimeStampField("DEVFILEDTE");
    rec.TS = GetTimeStampField("TS");
}

int CDBJoinSyncDeviceAssetTable::AddRecord(CDBJoinSyncDeviceAssetRec& rec) {
    CDBTableSet* tm = TableManager();
    if (!tm || !tm->AssetTable() || !tm->SyncDeviceTable() || !IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = DB_OK;
    if (rec.ASSET_ID != 0) {
        if ((rc = Select("SAJ_TAG")) != DB_OK) return rc;
        const int kit = Seek(PairKey(rec.SYNCDEV_ID, rec.ASSET_ID));
        if (kit == 0) return DB_ALREADY_EXISTS;
        if (!WalkEnded(kit)) return MapKitResult(kit);
        if ((rc = tm->AssetTable()->CheckReferencedID(rec.ASSET_ID)) != DB_OK) return rc;
    }
    if ((rc = tm->SyncDeviceTable()->CheckReferencedID(rec.SYNCDEV_ID)) != DB_OK) return rc;
    std::int32_t jd = 0, ms = 0;
    if (!TimestampToJulian(rec.DEVFILEDTE, jd, ms)) return DB_BAD_DATETIME;
    return AppendFilledRow(
        [&] {
            SetIDField("SYNCDEV_ID", rec.SYNCDEV_ID);
            SetIDField("ASSET_ID", rec.ASSET_ID);
            SetSmallIntField("IS_DELETED", static_cast<signed char>(rec.IS_DELETED));
            SetMemoText("DEVFILEPTH", rec.DEVFILEPTH);
            (void)SetTimeStampField("DEVFILEDTE", rec.DEVFILEDTE);
        },
        [&] { rec.ID = GetIDField("ID"); });
}

int CDBJoinSyncDeviceAssetTable::EditRecord(const CDBJoinSyncDeviceAssetRec& rec) {
    int rc = Select("SAJ_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(PairKey(rec.SYNCDEV_ID, rec.ASSET_ID));
    if (kit != 0) return WalkEnded(kit) ? DB_NOT_FOUND : MapKitResult(kit);
    // A date the kit cannot hold changes nothing of the link.
    std::int32_t jd = 0, ms = 0;
    if (!TimestampToJulian(rec.DEVFILEDTE, jd, ms)) return DB_BAD_DATETIME;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->go(data_->recNo());
    SetSmallIntField("IS_DELETED", static_cast<signed char>(rec.IS_DELETED));
    SetMemoText("DEVFILEPTH", rec.DEVFILEPTH);
    (void)SetTimeStampField("DEVFILEDTE", rec.DEVFILEDTE);
    return UnlockRecord(WriteRecord());
}

int CDBJoinSyncDeviceAssetTable::GetRecordInfo(std::int64_t id, CDBJoinSyncDeviceAssetRec& rec) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadRecord(rec);
    return DB_OK;
}

// Visits the live rows of the id in a tag that keeps deleted rows.
template <class Visit>
int CDBJoinSyncDeviceAssetTable::visitRowsOf(const char* tag, std::int64_t id, Visit&& visit) {
    int rc = Select(tag);
    if (rc != DB_OK) return rc;
    int kit = SeekID(id);
    for (; kit == 0; kit = SeekNextID(id)) {
        if (data_->deleted()) continue;
        if ((rc = visit()) != DB_OK) return rc;
    }
    return WalkEnded(kit) ? DB_OK : MapKitResult(kit);
}

int CDBJoinSyncDeviceAssetTable::GetJoinListBySyncDevice(std::int64_t deviceId, bool onlyFlagged,
                                                          CDBJoinSyncDeviceAssetList& list) {
    return visitRowsOf("SYD_ID_TAG", deviceId, [&] {
        if (onlyFlagged && GetIntField("IS_DELETED") != 1) return DB_OK;
        auto rec = std::make_unique<CDBJoinSyncDeviceAssetRec>();
        ReadRecord(*rec);
        const std::int64_t id = rec->ID;
        return list.Add(id, std::move(rec));
    });
}

int CDBJoinSyncDeviceAssetTable::FlagDeletedForAsset(std::int64_t assetId) {
    return visitRowsOf("ASS_ID_TAG", assetId, [&] {
        // A link that cannot be locked now keeps its state.
        if (LockRecord(data_->recNo()) != DB_OK) return DB_OK;
        data_->go(data_->recNo());
        SetIntField("IS_DELETED", 1);
        return UnlockRecord(WriteRecord());
    });
}

int CDBJoinSyncDeviceAssetTable::DeleteFlaggedLinks(std::int64_t deviceId) {
    return visitRowsOf("SYD_ID_TAG", deviceId, [&] {
        if (GetIntField("IS_DELETED") != 1) return DB_OK;
        int rc = LockRecord(data_->recNo());
        if (rc != DB_OK) return rc;
        data_->deleteRec();
        return UnlockRecord(WriteRecord());
    });
}

int CDBJoinSyncDeviceAssetTable::DeleteAllOfSyncDevice(std::int64_t deviceId) {
    bool any = false;
    const int rc = visitRowsOf("SYD_ID_TAG", deviceId, [&] {
        any = true;
        int r = LockRecord(data_->recNo());
        if (r != DB_OK) return r;
        data_->deleteRec();
        return UnlockRecord(WriteRecord());
    });
    return rc == DB_OK && !any ? DB_NOT_FOUND : rc;
}

int CDBJoinSyncDeviceAssetTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    return AddOnlyMerge(*this, other, flags, progress, false);
}

int CDBJoinSyncDeviceAssetTable::CanImport(CDBTableBase& source, int& ok) {
    CDBSyncDeviceTable* devices = TableManager() ? TableManager()->SyncDeviceTable() : nullptr;
    if (!devices) return DB_TABLE_NOT_OPEN;
    ok = devices->MappedID(source.GetIDField("SYNCDEV_ID")) != 0 ? 1 : 0;
    return DB_OK;
}

int CDBJoinSyncDeviceAssetTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                                 std::int64_t& targetId) {
    found = 0;
    targetId = 0;
    sourceId = source.GetIDField("ID");
    CDBSyncDeviceTable* devices = TableManager()->SyncDeviceTable();
    const std::int64_t device = devices->MappedID(source.GetIDField("SYNCDEV_ID"));
    const std::string path = xbase::upper4(source.GetMemoText("DEVFILEPTH"));
    // The device narrows the rows through its tag; the path is compared here.
    const int rc = visitRowsOf("SYD_ID_TAG", device, [&] {
        if (xbase::upper4(GetMemoText("DEVFILEPTH")) != path) return DB_OK;
        found = 1;
        targetId = GetIDField("ID");
        return DB_NOT_FOUND;  // ends the walk at the match
    });
    return found ? DB_OK : rc;
}

int CDBJoinSyncDeviceAssetTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBTableSet* tm = TableManager();
    auto* theirs = dynamic_cast<CDBJoinSyncDeviceAssetTable*>(&source);
    if (!theirs) return DB_BAD_ARGUMENT;
    CDBJoinSyncDeviceAssetRec rec;
    theirs->ReadRecord(rec);
    rec.ASSET_ID = std::max<std::int64_t>(0, tm->AssetTable()->MappedID(rec.ASSET_ID));
    rec.SYNCDEV_ID = tm->SyncDeviceTable()->MappedID(rec.SYNCDEV_ID);
    (void)AddRecord(rec);
    targetId = GetIDField("ID");
    return DB_OK;
}

}  // namespace cat
