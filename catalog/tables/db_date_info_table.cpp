#include "catalog/tables/db_date_info_table.h"

#include <algorithm>
#include <cstdio>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

std::string FileTimeToDateKey(CDBTimestamp t) {
    const DateParts p = SplitTimestamp(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", static_cast<unsigned>(p.year), static_cast<unsigned>(p.month),
                  static_cast<unsigned>(p.day));
    return buf;
}

CDBTimestamp DateKeyToFileTime(const std::string& key) {
    if (key.size() < 8) return 0;
    for (int i = 0; i < 8; ++i)
        if (key[i] < '0' || key[i] > '9') return 0;
    DateParts p;
    p.year = std::stoi(key.substr(0, 4));
    p.month = std::stoi(key.substr(4, 2));
    p.day = std::stoi(key.substr(6, 2));
    if (p.year == 0 && p.month == 0 && p.day == 0) return 0;
    return JoinTimestamp(p);
}

void CDBDateInfoTable::DescribeFields(xbase::Field4info& f) const {
    f.add("DATEINFDTE", 'D', 8);
    f.add("DESC", 'C', 255);
    f.add("ASSET_ID", 'B', 8);
}

void CDBDateInfoTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("DATE_TAG", "DATEINFDTE", ".NOT. DELETED()", xbase::r4unique);
    t.add("ASS_ID_TAG", "ASSET_ID");
}

void CDBDateInfoTable::writeFields(const CDBDateInfoRec& rec) {
    SetFieldText("DATEINFDTE", FileTimeToDateKey(rec.DATEINFDTE));
    SetFieldText("DESC", rec.DESC);
    SetIDField("ASSET_ID", rec.ASSET_ID);
}

void CDBDateInfoTable::readBackWritten(CDBDateInfoRec& rec) {
    rec.DATEINFOID = GetIDField("DATEINFOID");
    rec.TS = GetTimeStampField("TS");
    rec.Unsaved = 0;
}

int CDBDateInfoTable::appendRow(CDBDateInfoRec& rec) {
    return AppendFilledRow([&] { writeFields(rec); }, [&] { readBackWritten(rec); });
}

int CDBDateInfoTable::AddRecord(CDBDateInfoRec& rec) { return appendRow(rec); }

int CDBDateInfoTable::EditRecord(CDBDateInfoRec& rec) {
    return EditFilledRow(rec.DATEINFOID, rec.TS, [&] { writeFields(rec); }, [&] { readBackWritten(rec); });
}

int CDBDateInfoTable::UpdateDateInfoByDate(CDBDateInfoRec& rec, bool addIfMissing) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("DATE_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(FileTimeToDateKey(rec.DATEINFDTE));
    if (kit < 0) return MapKitResult(kit);
    if (kit != 0) return addIfMissing ? appendRow(rec) : DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->go(data_->recNo());
    WaitPastRowTimeStamp();
    // The day is the one sought: written again, it stays as it is.
    writeFields(rec);
    rc = WriteRecord();
    if (rc == DB_OK) readBackWritten(rec);
    return UnlockRecord(rc);
}

int CDBDateInfoTable::DeleteDateInfoByDate(CDBTimestamp date) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("DATE_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(FileTimeToDateKey(date));
    if (kit < 0) return MapKitResult(kit);
    if (kit != 0) return DB_NOT_FOUND;
    return DeleteRecordByID(GetIDField("DATEINFOID"));
}

int CDBDateInfoTable::readRow(CDBDateInfoRec& rec, const CDBCalendarOptions& options) {
    rec.DATEINFOID = GetIDField("DATEINFOID");
    rec.DATEINFDTE = DateKeyToFileTime(GetFieldText("DATEINFDTE"));
    rec.DESC = GetFieldText("DESC");
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.TS = GetTimeStampField("TS");
    rec.Unsaved = 0;
    return options.WithThumbnail ? FillCalendarThumbnail(rec, options) : DB_OK;
}

int CDBDateInfoTable::GetDateInfoByID(std::int64_t id, CDBDateInfoRec& rec, const CDBCalendarOptions& options) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    return readRow(rec, options);
}

int CDBDateInfoTable::GetDateInfoByDate(CDBTimestamp date, CDBDateInfoRec& rec, const CDBCalendarOptions& options) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = Select("DATE_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(FileTimeToDateKey(date));
    if (kit < 0) return MapKitResult(kit);
    if (kit != 0) return DB_NOT_FOUND;
    return readRow(rec, options);
}

namespace {
// Walks a tag from the top, reading each row into a new record that keyOf
// files under its key.
template <class KeyOf>
int walkInto(CDBDateInfoTable& t, xbase::Data4& data, const char* tag, CDBDateInfoList& out,
             const CDBCalendarOptions& options, KeyOf keyOf,
             int (CDBDateInfoTable::*read)(std::int64_t, CDBDateInfoRec&, const CDBCalendarOptions&)) {
    int rc = t.Select(tag);
    if (rc != DB_OK) return rc;
    // Ids first: a thumbnail read moves other tables, not this one, but the
    // record read seeks afresh by id so the walk never depends on it.
    std::vector<std::int64_t> ids;
    int kit = data.top();
    for (; kit == 0 && !data.eof(); kit = data.skip(1)) ids.push_back(t.GetIDField("DATEINFOID"));
    if (kit < 0) return t.MapKitResult(kit);
    for (std::int64_t id : ids) {
        auto rec = std::make_unique<CDBDateInfoRec>();
        if ((rc = (t.*read)(id, *rec, options)) != DB_OK) return rc;
        const std::int64_t key = keyOf(*rec);
        if (out.Add(key, std::move(rec)) != DB_OK) return DB_DUPLICATE_KEY;
    }
    return DB_OK;
}
}  // namespace

int CDBDateInfoTable::GetDateInfoList(CDBDateInfoList& list, const CDBCalendarOptions& options) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    return walkInto(*this, *data_, "ID_ND_TAG", list, options, [](const CDBDateInfoRec& r) { return r.DATEINFOID; },
                    &CDBDateInfoTable::GetDateInfoByID);
}

int CDBDateInfoTable::GetDateInfoListByDate(CDBDateInfoRecMapByDate& map, const CDBCalendarOptions& options) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    return walkInto(*this, *data_, "DATE_TAG", map, options,
                    [](const CDBDateInfoRec& r) { return static_cast<std::int64_t>(r.DATEINFDTE); },
                    &CDBDateInfoTable::GetDateInfoByID);
}

int CDBDateInfoTable::FillCalendarThumbnail(CDBDateInfoRec& rec, const CDBCalendarOptions& options) {
    rec.NoThumbnail = 1;
    rec.ThumbWidth = rec.ThumbHeight = 0;
    rec.Thumbnail.clear();
    CDBTableSet* tm = TableManager();
    CDBThumbTable* tables[2] = {tm->ThumbTable(1), tm->ThumbTable(2)};
    if (!tables[0] || !tables[1]) return DB_TABLE_NOT_OPEN;
    if (rec.ASSET_ID != 0) {
        for (int i = 0; i < 2 && rec.NoThumbnail; ++i) {
            CDBThumbnailRec thumb;
            const int rc = tables[i]->GetThumbnailByAssetID(rec.ASSET_ID, thumb);
            if (rc == DB_NOT_FOUND) continue;
            if (rc != DB_OK) return rc;
            rec.ThumbAssetID = 0;
            rec.FromFirstTable = i == 0 ? 1 : 0;
            rec.ThumbWidth = thumb.WIDTH;
            rec.ThumbHeight = thumb.HEIGHT;
            rec.Thumbnail = std::move(thumb.Image);
            rec.NoThumbnail = 0;
        }
    }
    if (!rec.NoThumbnail || !options.FallBack) return DB_OK;
    // Look among the day's assets, in the query's order, for the first one
    // with a thumbnail.
    if (!dayAssets_) return DB_NO_INTERFACE;
    CDBIDVector ids;
    int result = dayAssets_(options, rec.DATEINFDTE, ids);
    for (std::size_t k = 0; k < ids.size() && result == DB_OK && rec.NoThumbnail; ++k) {
        for (int i = 0; i < 2 && rec.NoThumbnail; ++i) {
            if (options.WithThumbnail) {
                CDBThumbnailRec thumb;
                const int rc = tables[i]->GetThumbnailByAssetID(ids[k], thumb);
                if (rc == DB_NOT_FOUND) continue;
                if (rc != DB_OK) return rc;
                rec.FromFirstTable = i == 0 ? 1 : 0;
                rec.ThumbWidth = thumb.WIDTH;
                rec.ThumbHeight = thumb.HEIGHT;
                rec.Thumbnail = std::move(thumb.Image);
            } else {
                int has = 0;
                const int rc = tables[i]->HasThumbnail(ids[k], has);
                if (rc != DB_OK) return rc;
                if (!has) continue;
            }
            rec.ThumbAssetID = ids[k];
            rec.NoThumbnail = 0;
        }
    }
    return result;
}

int CDBDateInfoTable::ClearAssetReferences(std::int64_t asset) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (asset == 0) return DB_OK;  // rows without an asset stay as they are
    int rc = Select("ASS_ID_TAG");
    if (rc != DB_OK) return rc;
    // Each cleared row leaves the asset's key, so the next seek finds the next one.
    for (int kit = SeekID(asset); kit != xbase::r4after && kit != xbase::r4eof; kit = SeekID(asset)) {
        if (kit < 0) return MapKitResult(kit);
        if (kit != 0) break;
        if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
        SetIDField("ASSET_ID", 0);
        if ((rc = UnlockRecord(WriteRecord())) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBDateInfoTable::MergeFrom(CDBDateInfoTable& other, IProgress* progress) {
    if (!IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    ReportImportProgress(progress);  // announced only: this merge is not cancelled there
    ImportIDMap.clear();
    CDBAssetTable* assets = TableManager()->AssetTable();
    int rc = other.Select("DATE_TAG");
    if (rc != DB_OK) return rc;
    xbase::Data4& o = *other.data_;
    const CDBCalendarOptions plain;
    int kit = o.top();
    for (; kit == 0 && !o.eof(); kit = o.skip(1)) {
        int accept = 1;
        if ((rc = CanImport(other, accept)) != DB_OK) return rc;
        if (!accept) continue;
        CDBDateInfoRec rec;
        other.readRow(rec, plain);
        const std::int64_t otherId = rec.DATEINFOID;
        if (rec.ASSET_ID != 0) rec.ASSET_ID = assets ? std::max<std::int64_t>(0, assets->MappedID(rec.ASSET_ID)) : 0;
        if ((rc = UpdateDateInfoByDate(rec, true)) != DB_OK) return rc;
        std::int64_t& entry = ImportIDMap[otherId];
        if (entry <= 0) entry = rec.DATEINFOID;
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : other.MapKitResult(kit);
}

}  // namespace cat
