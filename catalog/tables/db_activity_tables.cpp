#include "catalog/tables/db_activity_tables.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

// ---------------------------------------------------------------- activities

void CDBActivityTable::DescribeFields(xbase::Field4info& f) const {
    f.add("ACT_TYPE", 'I', 10);
    f.add("DESCR", 'C', 40);
    f.add("ACT_PLUGIN", 'C', 255);
    f.add("ACT_INFO", 'M', 0);
}

void CDBActivityTable::writeFields(const CDBActivityRec& rec) {
    SetIntField("ACT_TYPE", rec.ACT_TYPE);
    SetFieldText("DESCR", rec.DESCR);
    SetFieldText("ACT_PLUGIN", rec.ACT_PLUGIN);
    SetMemoText("ACT_INFO", rec.ACT_INFO);
}

int CDBActivityTable::AddRecord(CDBActivityRec& rec) {
    return AppendFilledRow([&] { writeFields(rec); },
                           [&] {
                               rec.ACT_ID = GetIDField("ACT_ID");
                               rec.TS = GetTimeStampField("TS");
                           });
}

int CDBActivityTable::EditRecord(CDBActivityRec& rec) {
    return EditFilledRow(rec.ACT_ID, rec.TS, [&] { writeFields(rec); }, [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBActivityTable::GetActivityList(CDBActivityList& list) {
    return ReadAllRowsInto<CDBActivityRec>(list, [&](CDBActivityRec& rec) {
        rec.ACT_ID = GetIDField("ACT_ID");
        rec.ACT_TYPE = GetIntField("ACT_TYPE");
        rec.DESCR = GetFieldText("DESCR");
        rec.ACT_PLUGIN = GetFieldText("ACT_PLUGIN");
        rec.ACT_INFO = GetMemoText("ACT_INFO");
        rec.TS = GetTimeStampField("TS");
        return rec.ACT_ID;
    });
}

// ---------------------------------------------------------------- rows of assets

void CDBJoinActivityAssetTable::DescribeFields(xbase::Field4info& f) const {
    f.add("ACT_ID", 'B', 8);
    f.add("ASSET_ID", 'B', 8);
    f.add("ACT_DATE", '7', 8);
    f.add("ACT_INFO", 'M', 0);
}

void CDBJoinActivityAssetTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("ACT_ID_TAG", "ACT_ID");
    t.add("ASS_ID_TAG", "ASSET_ID");
    t.add("ACT_DT_TAG", "ACT_DATE", ".NOT. DELETED()");
    char expr[96];
    std::snprintf(expr, sizeof expr, "STRZERO(%s,17)+STRZERO(%s,17)", "ACT_ID", "ASSET_ID");
    t.add("AAJ_TAG", expr, ".NOT. DELETED()");
}

std::string CDBJoinActivityAssetTable::PairKey(std::int64_t activity, std::int64_t asset) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%017lld%017lld", static_cast<long long>(activity), static_cast<long long>(asset));
    return buf;
}

void CDBJoinActivityAssetTable::readRecord(CDBJoinActivityAssetRec& rec) {
    rec.ID = GetIDField("ID");
    rec.ACT_ID = GetIDField("ACT_ID");
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.ACT_INFO = GetMemoText("ACT_INFO");
    rec.ACT_DATE = GetTimeStampField("ACT_DATE");
    rec.TS = GetTimeStampField("TS");
}

int CDBJoinActivityAssetTable::writeFields(const CDBJoinActivityAssetRec& rec) {
    SetIDField("ACT_ID", rec.ACT_ID);
    SetIDField("ASSET_ID", rec.ASSET_ID);
    SetMemoText("ACT_INFO", rec.ACT_INFO);
    return SetTimeStampField("ACT_DATE", rec.ACT_DATE);
}

int CDBJoinActivityAssetTable::AddRecord(CDBJoinActivityAssetRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBTableSet* tm = TableManager();
    int rc = DB_OK;
    if (rec.ASSET_ID != 0 && (rc = tm->AssetTable()->CheckReferencedID(rec.ASSET_ID)) != DB_OK) return rc;
    if ((rc = tm->ActivityTable()->CheckReferencedID(rec.ACT_ID)) != DB_OK) return rc;
    // The date is checked before anything is appended: a bad one leaves no row.
    std::int32_t jd = 0, ms = 0;
    if (!TimestampToJulian(rec.ACT_DATE, jd, ms)) return DB_BAD_DATETIME;
    return AppendFilledRow(
        [&] {
            writeFields(rec);
        },
        [&] {
            rec.ID = GetIDField("ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBJoinActivityAssetTable::EditRecord(CDBJoinActivityAssetRec& rec) {
    std::int32_t jd = 0, ms = 0;
    if (!TimestampToJulian(rec.ACT_DATE, jd, ms)) return DB_BAD_DATETIME;
    int rc = LockRowByID(rec.ID);
    if (rc != DB_OK) return rc;
    writeFields(rec);
    rc = WriteRecord();
    if (rc == DB_OK) rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBJoinActivityAssetTable::GetRecordInfo(std::int64_t id, CDBJoinActivityAssetRec& rec) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readRecord(rec);
    return DB_OK;
}

int CDBJoinActivityAssetTable::listBy(const char* tag, std::int64_t id, CDBJoinActivityAssetList& list) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select(tag);
    if (rc != DB_OK) return rc;
    int kit = SeekID(id);
    for (; kit == 0; kit = SeekNextID(id)) {
        if (data_->deleted()) continue;  // these tags keep deleted rows
        auto rec = std::make_unique<CDBJoinActivityAssetRec>();
        readRecord(*rec);
        const std::int64_t rowId = rec->ID;
        if (list.Add(rowId, std::move(rec)) != DB_OK) return DB_DUPLICATE_KEY;
    }
    return kit < 0 ? MapKitResult(kit) : DB_OK;
}

int CDBJoinActivityAssetTable::GetListByActivity(std::int64_t activity, CDBJoinActivityAssetList& list) {
    return listBy("ACT_ID_TAG", activity, list);
}

int CDBJoinActivityAssetTable::GetListByAsset(std::int64_t asset, CDBJoinActivityAssetList& list) {
    return listBy("ASS_ID_TAG", asset, list);
}

int CDBJoinActivityAssetTable::GetListByPair(std::int64_t activity, std::int64_t asset, CDBJoinActivityAssetList& list) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("AAJ_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = PairKey(activity, asset);
    int kit = Seek(key);
    for (; kit == 0; kit = SeekNext(key)) {
        auto rec = std::make_unique<CDBJoinActivityAssetRec>();
        readRecord(*rec);
        const std::int64_t rowId = rec->ID;
        if (list.Add(rowId, std::move(rec)) != DB_OK) return DB_DUPLICATE_KEY;
    }
    return kit < 0 ? MapKitResult(kit) : DB_OK;
}

int CDBJoinActivityAssetTable::GetList(CDBJoinActivityAssetList& list) {
    return ReadAllRowsInto<CDBJoinActivityAssetRec>(list, [&](CDBJoinActivityAssetRec& rec) {
        readRecord(rec);
        return rec.ID;
    });
}

int CDBJoinActivityAssetTable::GetPairCount(std::int64_t activity, std::int64_t asset, long& count) {
    count = 0;
    if (activity == 0 || asset == 0) return DB_BAD_ARGUMENT;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("AAJ_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = PairKey(activity, asset);
    int kit = Seek(key);
    for (; kit == 0; kit = SeekNext(key)) ++count;
    return kit < 0 ? MapKitResult(kit) : DB_OK;
}

int CDBJoinActivityAssetTable::GetActivityDateCount(CDBDateCountList& list) {
    int rc = Select("ACT_DT_TAG");
    if (rc != DB_OK) return rc;
    std::unique_ptr<CDBDateCountRec> current;
    DateParts month;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        const CDBTimestamp date = GetTimeStampField("ACT_DATE");
        const DateParts p = SplitTimestamp(date);
        if (current && (p.year != month.year || p.month != month.month)) {
            const auto key = static_cast<std::int64_t>(current->Date);
            if (list.Add(key, std::move(current)) != DB_OK) return DB_DUPLICATE_KEY;
        }
        if (!current) {
            current = std::make_unique<CDBDateCountRec>();
            current->Date = date;
            month = p;
        }
        current->AssetIDs.push_back(GetIDField("ASSET_ID"));
    }
    if ((rc = MapKitResult(kit)) != DB_OK) return rc;
    if (current && !current->AssetIDs.empty()) {
        const auto key = static_cast<std::int64_t>(current->Date);
        if (list.Add(key, std::move(current)) != DB_OK) return DB_DUPLICATE_KEY;
    }
    return DB_OK;
}

int CDBJoinActivityAssetTable::deleteBy(const char* tag, std::int64_t id) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select(tag);
    if (rc != DB_OK) return rc;
    int kit = SeekID(id);
    if (kit < 0) return MapKitResult(kit);
    if (kit != 0) return DB_NOT_FOUND;
    for (; kit == 0; kit = SeekNextID(id)) {
        if (data_->deleted()) continue;
        if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
        data_->deleteRec();
        if ((rc = UnlockRecord(WriteRecord())) != DB_OK) return rc;
    }
    return kit < 0 ? MapKitResult(kit) : DB_OK;
}

int CDBJoinActivityAssetTable::DeleteActivityRows(std::int64_t activity) { return deleteBy("ACT_ID_TAG", activity); }
int CDBJoinActivityAssetTable::DeleteAssetRows(std::int64_t asset) { return deleteBy("ASS_ID_TAG", asset); }

}  // namespace cat
