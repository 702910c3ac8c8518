#include "catalog/tables/db_asset_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_asset_columns.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_new_catalog_fields.h"
#include "catalog/tables/db_sub_table.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

using namespace asset_columns;

namespace {

constexpr int kNameKeyWidth = 240;

bool IsListKind(int kind) { return kind == FV_MULTI_LOOKUP || kind == FV_MULTI_STRING; }

// The tags that ride on a fixed column, added right after it.
struct ColumnTag {
    const char* column;
    const char* tag;
};

}  // namespace

std::mutex& CDBAssetTable::AppendLock() {
    static std::mutex m;
    return m;
}

// ---------------------------------------------------------------- schema

int CDBAssetTable::DescribeColumns(const std::vector<CDBFieldSetFieldRec>& rows, xbase::Field4info& fields,
                                   xbase::Tag4info* tags) {
    char buf[96];
    if (fields.add("NAME", 'C', 781) != 0) return DB_KIT_ERROR;
    if (tags) {
        std::snprintf(buf, sizeof buf, "LEFT(UPPER(%s), %d)", "NAME", kNameKeyWidth);
        tags->add("NAME_TAG", buf);
    }
    for (const CDBFieldSetFieldRec& row : rows) {
        if (row.FS_TABL_ID != 0) continue;
        const std::string& col = row.COL_NAME;
        int rc = DB_OK;
        // The tagged state is a 10-wide integer although its row is a flag.
        if (col == "TAGGED") rc = fields.add("TAGGED", 'I', 10) == 0 ? DB_OK : DB_KIT_ERROR;
        else rc = CDBSubTableBase::AddColumnFields(row, fields);
        if (rc != DB_OK) return rc;
        if (!tags) continue;
        if (col == "FOLDER_ID") tags->add("F_ID_TAG", "FOLDER_ID");
        else if (col == "FILE_TP_ID") tags->add("FTYPID_TAG", "FILE_TP_ID");
        if (row.IS_INDEXED == 1 && !IsListKind(row.DATA_TYPE)) tags->add(col.c_str(), col.c_str());
        if (col == "TAGGED") {
            std::snprintf(buf, sizeof buf, "%s>0 .AND. .NOT. DELETED()", "TAGGED");
            tags->add("TAGGEDTAG", "TAGGED", buf);
        } else if (col == "RSVDBOOL1") {
            tags->add("QUEUED_TAG", "RSVDBOOL1", ".NOT. DELETED()");
        } else if (col == "QELDBUPOFF") {
            tags->add("DBUPOFFTAG", "QELDBUPOFF", ".NOT. DELETED()");
        } else if (col == "HASQELDBSC") {
            tags->add("HASDBSCTAG", "HASQELDBSC", ".NOT. DELETED()");
        } else if (col == "QELONLINE") {
            std::snprintf(buf, sizeof buf, "%s = %d", "QELONLINE", 0);
            tags->add("ONLINE_TAG", "QELONLINE", buf);
        } else if (col == "FACEEBDPD") {
            tags->add("FACEEPTAG", "FACEEBDPD", ".NOT. DELETED()");
        }
    }
    return DB_OK;
}

int CDBAssetTable::readAssetRows(std::vector<CDBFieldSetFieldRec>& rows) const {
    rows.clear();
    CDBTableSet* tm = TableManager();
    CDBFieldSetFieldTable* defs = tm ? tm->FieldSetFieldTable() : nullptr;
    if (!defs) return DB_NOT_CONNECTED;
    if (!defs->IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBFieldSetFieldList list;
    const int rc = defs->ListFields(list);
    if (rc != DB_OK) return rc;
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (list.At(i)->FS_TABL_ID == 0) rows.push_back(*list.At(i));
    std::sort(rows.begin(), rows.end(),
              [](const CDBFieldSetFieldRec& a, const CDBFieldSetFieldRec& b) { return a.FLD_SET_ID < b.FLD_SET_ID; });
    return DB_OK;
}

void CDBAssetTable::DescribeFields(xbase::Field4info& fields) const {
    std::vector<CDBFieldSetFieldRec> rows;
    // A catalog without the rows yet (being made, or made before they were
    // written) has the built-in columns of a new catalog.
    if (readAssetRows(rows) != DB_OK || rows.empty()) NewCatalogAssetRows(rows);
    (void)DescribeColumns(rows, fields, nullptr);
}

void CDBAssetTable::DescribeIndexTags(xbase::Tag4info& tags) const {
    std::string id;
    unsigned flags = 0;
    (void)GetIndexInfo(tags, id, flags);
}

int CDBAssetTable::GetIndexInfo(xbase::Tag4info& tags, std::string& idFieldName, unsigned& flags) const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "LEFT(UPPER(%s), %d)", "NAME", kNameKeyWidth);
    tags.add("NAME_TAG", buf);
    tags.add("F_ID_TAG", "FOLDER_ID");
    tags.add("FTYPID_TAG", "FILE_TP_ID");
    std::snprintf(buf, sizeof buf, "%s>0 .AND. .NOT. DELETED()", "TAGGED");
    tags.add("TAGGEDTAG", "TAGGED", buf);
    std::snprintf(buf, sizeof buf, "%s = %d", "QELONLINE", 0);
    tags.add("ONLINE_TAG", "QELONLINE", buf);
    std::vector<CDBFieldSetFieldRec> rows;
    const int rc = readAssetRows(rows);
    // Without readable rows the base columns still get their tags, so that a
    // rebuilt index keeps serving the date walks.
    if (rc != DB_OK || rows.empty()) NewCatalogAssetRows(rows);
    for (const CDBFieldSetFieldRec& row : rows)
        if (row.FS_TABL_ID == 0 && row.IS_INDEXED == 1 && !IsListKind(row.DATA_TYPE))
            tags.add(row.COL_NAME.c_str(), row.COL_NAME.c_str());
    tags.add("DBUPOFFTAG", "QELDBUPOFF", ".NOT. DELETED()");
    tags.add("HASDBSCTAG", "HASQELDBSC", ".NOT. DELETED()");
    tags.add("QUEUED_TAG", "RSVDBOOL1", ".NOT. DELETED()");
    tags.add("FACEEPTAG", "FACEEBDPD", ".NOT. DELETED()");
    idFieldName = "ASSET_ID";
    flags = 0;
    return rc;
}

int CDBAssetTable::CreateFromFieldSets(const char* path, unsigned flags) {
    std::vector<CDBFieldSetFieldRec> rows;
    int rc = readAssetRows(rows);
    if (rc != DB_OK) return rc;
    if (rows.empty()) return DB_NOT_FOUND;
    xbase::Field4info fields;
    xbase::Tag4info tags;
    if ((rc = DescribeColumns(rows, fields, &tags)) != DB_OK) return rc;
    return CreateFromInfo("ASSET_ID", &fields, &tags, path, flags);
}

// ---------------------------------------------------------------- writes

void CDBAssetTable::writeMasked(const CDBAssetRec& rec, std::uint64_t mask) {
    for (const Column& c : kColumns) {
        if (!(mask & c.mask())) continue;
        switch (c.kind) {
            case Kind::Id: SetIDField(c.name, rec.*std::get<IdMember>(c.member)); break;
            case Kind::Size: SetDoubleField(c.name, static_cast<double>(rec.*std::get<IdMember>(c.member))); break;
            case Kind::Int: SetIntField(c.name, rec.*std::get<IntMember>(c.member)); break;
            case Kind::Flag:
                SetIntField(c.name, static_cast<signed char>(rec.*std::get<IntMember>(c.member) & 0xFF));
                break;
            case Kind::Tagged: SetIntField(c.name, rec.*std::get<IntMember>(c.member) == 1 ? 1 : 0); break;
            // Out-of-range dates are refused before anything is written.
            case Kind::Time: (void)SetTimeStampField(c.name, rec.*std::get<TimeMember>(c.member)); break;
            case Kind::Text: SetFieldText(c.name, rec.*std::get<TextMember>(c.member)); break;
            case Kind::Memo: SetMemoText(c.name, rec.*std::get<TextMember>(c.member)); break;
        }
    }
}

int CDBAssetTable::checkReferences(const CDBAssetRec& rec) {
    CDBTableSet* tm = TableManager();
    int rc = tm->FolderTable()->CheckReferencedID(rec.FOLDER_ID);
    if (rc == DB_OK) rc = tm->FileTypeTable()->CheckReferencedID(rec.FILE_TP_ID);
    return rc;
}

// Dates are checked before anything is written, so a refused add or edit
// leaves no half-written row behind.
static int checkDates(const CDBAssetRec& rec, std::uint64_t mask) {
    for (const Column& c : kColumns) {
        if (c.kind != Kind::Time || !(mask & c.mask())) continue;
        std::int32_t jd, ms;
        if (!TimestampToJulian(rec.*std::get<TimeMember>(c.member), jd, ms)) return DB_BAD_DATETIME;
    }
    return DB_OK;
}

void CDBAssetTable::postNotice(std::uint64_t written) {
    const unsigned bits = NoticeBits(written);
    if (bits != 0) core_->NotifyChange(bits, 1);
}

int CDBAssetTable::AddRecord(CDBAssetRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (rec.NAME.empty()) return DB_BAD_ARGUMENT;
    int rc = checkReferences(rec);
    if (rc != DB_OK) return rc;
    // Held from the duplicate check on: two connections of the process cannot
    // both find a name free and add it twice.
    std::lock_guard<std::mutex> lock(AppendLock());
    std::int64_t existing = 0;
    rc = FindAssetID(rec.FOLDER_ID, rec.NAME, existing);
    if (rc == DB_OK) return DB_ALREADY_EXISTS;
    if (rc != DB_NOT_FOUND) return rc;
    std::uint64_t mask = rec.FieldMask;
    const std::uint64_t keys = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME;
    if ((mask & keys) != keys && rec.FOLDER_ID > 0 && rec.FILE_TP_ID > 0) {
        mask |= keys;
        rec.ASSET_ID = 0;
    }
    const std::uint64_t written = mask & kWritable;
    if ((rc = checkDates(rec, written)) != DB_OK) return rc;
    rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    if (!CountsIDs()) SetIDField("ASSET_ID", rec.ASSET_ID);
    const CDBTimestamp now = TimestampNow();
    rec.RECCREDATE = now;
    rec.QELDBLMT = now;
    SetTimeStampField("RECCREDATE", now);
    SetTimeStampField("QELDBLMT", now);
    writeMasked(rec, written);
    rc = MapKitResult(data_->append());
    if (rc != DB_OK) return UnlockRecord(rc);
    rec.ASSET_ID = GetIDField("ASSET_ID");
    CDBIDVector lookupFields;
    if (rec.FieldValues) {
        rc = WriteFieldValues(*rec.FieldValues, lookupFields, rec.ASSET_ID);
        if (rc == DB_OK && data_->changed()) rc = WriteRecord();
    }
    rec.TS = GetTimeStampField("TS");
    rc = UnlockRecord(rc);
    if (rc != DB_OK) return rc;
    if (!lookupFields.empty()) {
        rc = AddLookupValues(rec.ASSET_ID, lookupFields, *rec.FieldValues);
        if (rc != DB_OK) {
            (void)DeleteAssetWithDependants(rec.ASSET_ID, 1);
            return rc;
        }
    }
    postNotice(written);
    rec.FieldMask = 0;
    // The texts are indexed whether or not their bits were set.
    return indexTexts(rec, kTextBits, false);
}

int CDBAssetTable::AddRecordDirect(CDBAssetRec& rec) {
    return AppendFilledRow([&] {
        const CDBTimestamp now = TimestampNow();
        rec.RECCREDATE = now;
        rec.QELDBLMT = now;
        SetIDField("ASSET_ID", rec.ASSET_ID);
        SetTimeStampField("RECCREDATE", now);
        // A date the table cannot hold is left blank; the row still goes in.
        writeMasked(rec, kDirect);
    });
}

int CDBAssetTable::EditRecord(CDBAssetRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::uint64_t mask = rec.FieldMask & kEditable;
    int found = 0;
    int rc = FindID(rec.ASSET_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    const long recNo = data_->recNo();
    CDBTableSet* tm = TableManager();
    if (rec.FieldMask & AssetMask::FOLDER_ID) rc = tm->FolderTable()->CheckReferencedID(rec.FOLDER_ID);
    if (rc == DB_OK && (rec.FieldMask & AssetMask::FILE_TP_ID)) rc = tm->FileTypeTable()->CheckReferencedID(rec.FILE_TP_ID);
    if (rc == DB_OK) rc = checkDates(rec, mask);
    if (rc != DB_OK) return rc;
    if ((rc = LockRecord(recNo)) != DB_OK) return rc;
    // Read the row again under the lock: another writer may have come between.
    data_->go(recNo);
    if (CompareTimeStamp(rec.TS) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    // A rename or a move must not make two assets of one name in one folder.
    if (mask & (AssetMask::NAME | AssetMask::FOLDER_ID)) {
        const std::int64_t folder = (mask & AssetMask::FOLDER_ID) ? rec.FOLDER_ID : GetIDField("FOLDER_ID");
        const std::string name = (mask & AssetMask::NAME) ? rec.NAME : GetFieldText("NAME");
        std::int64_t other = 0;
        rc = FindAssetID(folder, name, other);
        if (rc == DB_OK && other != rec.ASSET_ID) return UnlockRecord(DB_ALREADY_EXISTS);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return UnlockRecord(rc);
        data_->go(recNo);
    }
    writeMasked(rec, mask);
    CDBIDVector lookupFields;
    rc = DB_OK;
    if (rec.FieldValues) rc = WriteFieldValues(*rec.FieldValues, lookupFields, rec.ASSET_ID);
    if (rc == DB_OK) rc = WriteRecord();
    if (rc == DB_OK) {
        rec.FOLDER_ID = GetIDField("FOLDER_ID");
        rec.TS = GetTimeStampField("TS");
    }
    rc = UnlockRecord(rc);
    if (rc != DB_OK) return rc;
    if (!lookupFields.empty() && (rc = ReplaceLookupValues(rec.ASSET_ID, lookupFields, *rec.FieldValues)) != DB_OK)
        return rc;
    rec.FieldMask = 0;
    postNotice(mask);
    return (mask & kTextBits) ? indexTexts(rec, mask & kTextBits, true) : DB_OK;
}

int CDBAssetTable::clearMetadata(std::int64_t assetId) {
    for (const auto& [id, sub] : subTables_) {
        if (!sub || !sub->IsOpen()) continue;
        const int rc = sub->DeleteRecordByID(assetId);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;  // an asset without a row there is no failure
    }
    CDBTableSet* tm = TableManager();
    CDBLookupValueItemTable* values = tm->LookupValueItemTable();
    if (!values || !values->IsOpen()) return DB_OK;
    // The list values of every field but the keywords go.
    return values->DeleteValuesExceptKeywords(assetId);
}

int CDBAssetTable::UpdateRecord(CDBAssetRec& rec, bool clearMetadataFirst) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = DB_OK;
    if (rec.ASSET_ID != 0) {
        int found = 0;
        if ((rc = FindID(rec.ASSET_ID, found, true)) != DB_OK) return rc;
        if (!found) return DB_NOT_FOUND;
    } else if ((rc = FindAssetID(rec.FOLDER_ID, rec.NAME, rec.ASSET_ID)) != DB_OK) {
        return rc;
    }
    const long recNo = data_->recNo();
    // The folder is never written here: moving is SetAssetFolder's.
    std::uint64_t mask = rec.FieldMask & kWritable & ~AssetMask::FOLDER_ID;
    if (clearMetadataFirst) rc = clearMetadata(rec.ASSET_ID);
    if (rc == DB_OK && (rec.FieldMask & AssetMask::FILE_TP_ID))
        rc = TableManager()->FileTypeTable()->CheckReferencedID(rec.FILE_TP_ID);
    if (rc == DB_OK) rc = checkDates(rec, mask);
    // A rename must not make two assets of one name in one folder.
    if (rc == DB_OK && (mask & AssetMask::NAME)) {
        data_->go(recNo);
        const std::int64_t folder = GetIDField("FOLDER_ID");
        std::int64_t other = 0;
        rc = FindAssetID(folder, rec.NAME, other);
        if (rc == DB_OK) rc = other == rec.ASSET_ID ? DB_OK : DB_ALREADY_EXISTS;
        else if (rc == DB_NOT_FOUND) rc = DB_OK;
    }
    if (rc != DB_OK) return rc;
    if ((rc = LockRecord(recNo)) != DB_OK) return rc;
    data_->go(recNo);
    WaitPastRowTimeStamp();
    if (clearMetadataFirst) SetTimeStampField("EXIFDATE", 0);
    writeMasked(rec, mask);
    CDBIDVector lookupFields;
    if (rec.FieldValues) rc = WriteFieldValues(*rec.FieldValues, lookupFields, rec.ASSET_ID);
    if (rc == DB_OK) rc = WriteRecord();
    rc = UnlockRecord(rc);
    if (rc != DB_OK) return rc;
    if (!lookupFields.empty() && (rc = ReplaceLookupValues(rec.ASSET_ID, lookupFields, *rec.FieldValues)) != DB_OK)
        return rc;
    rec.FieldMask = 0;
    postNotice(mask | (clearMetadataFirst ? AssetMask::EXIFDATE : 0));
    return (mask & kTextBits) ? indexTexts(rec, mask & kTextBits, true) : DB_OK;
}

int CDBAssetTable::SetAssetFolder(std::int64_t assetId, std::int64_t folderId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int found = 0;
    int rc = FindID(assetId, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    const long recNo = data_->recNo();
    if ((rc = TableManager()->FolderTable()->CheckReferencedID(folderId)) != DB_OK) return rc;
    // The target folder must not hold another asset of the name.
    std::int64_t other = 0;
    rc = FindAssetID(folderId, GetFieldText("NAME"), other);
    if (rc == DB_OK && other != assetId) return DB_ALREADY_EXISTS;
    if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    if ((rc = LockRecord(recNo)) != DB_OK) return rc;
    data_->go(recNo);
    WaitPastRowTimeStamp();
    SetIDField("FOLDER_ID", folderId);
    return UnlockRecord(WriteRecord());
}

int CDBAssetTable::DeleteAssetWithDependants(std::int64_t assetId, int notify) {
    int rc = DeleteSubTableRows(assetId);
    if (rc == DB_OK) rc = DeleteRecord(assetId);
    if (rc == DB_OK && notify) core_->NotifyChange(DB_CHANGE_ALL, 1);
    return rc;
}

int CDBAssetTable::indexTexts(const CDBAssetRec& rec, std::uint64_t mask, bool replace) {
    CDBTableSet* tm = TableManager();
    CDBJoinAssetFTSSearchWordTable* joins = tm->FTSJoinTable();
    CDBFTSSearchWordTable* words = tm->FTSWordTable();
    if (!joins || !words || !joins->IsOpen() || !words->IsOpen()) return DB_OK;
    const struct { std::uint64_t bit; std::int64_t field; const std::string* text; } texts[] = {
        {AssetMask::CAPTION, FTS_FIELD_CAPTION, &rec.CAPTION},
        {AssetMask::AUTHOR, FTS_FIELD_AUTHOR, &rec.AUTHOR},
        {AssetMask::NOTES, FTS_FIELD_NOTES, &rec.NOTES},
        {AssetMask::LABEL, FTS_FIELD_LABEL, &rec.LABEL},
    };
    if (replace) {
        CDBIDVector fields;
        for (const auto& t : texts)
            if (mask & t.bit) fields.push_back(t.field);
        // A stale join only over-reports a word; the new words still go in.
        joins->RemoveJoinRecsByAssetID(rec.ASSET_ID, fields);
    }
    for (const auto& t : texts) {
        if (!(mask & t.bit) || t.text->empty()) continue;
        std::vector<std::string> list;
        CreateFTSWordList(*t.text, list);
        if (int rc = joins->AddJoinRecsByAssetID(rec.ASSET_ID, list, t.field, *words); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::IndexTexts(std::int64_t assetId) {
    CDBAssetRec rec;
    const int rc = GetAssetInfo(assetId, kTextBits, rec);
    if (rc != DB_OK) return rc;
    return indexTexts(rec, kTextBits, true);
}

void CDBAssetTable::CreateFTSWordList(const std::string& text, std::vector<std::string>& words) {
    cat::CreateFTSWordList(text, words);
}

int CDBAssetTable::DeleteRecord(std::int64_t id) {
    int rc = DeleteRecordByID(id);
    if (rc != DB_OK) return rc;
    CDBJoinAssetFTSSearchWordTable* joins = TableManager()->FTSJoinTable();
    if (joins && joins->IsOpen()) rc = joins->RemoveJoinRecsByAssetID(id, {});
    CDBLookupValueItemTable* values = TableManager()->LookupValueItemTable();
    if (rc == DB_OK && values && values->IsOpen()) rc = values->DeleteRowsOfAsset(id);
    CDBDateInfoTable* days = TableManager()->DateInfoTable();
    if (rc == DB_OK && days && days->IsOpen()) rc = days->ClearAssetReferences(id);
    CDBJoinActivityAssetTable* acts = TableManager()->JoinActivityAssetTable();
    if (rc == DB_OK && acts && acts->IsOpen()) {
        rc = acts->DeleteAssetRows(id);
        if (rc == DB_NOT_FOUND) rc = DB_OK;  // the asset took part in no activity
    }
    return rc;
}

int CDBAssetTable::AddFieldColumns(const std::vector<CDBFieldSetFieldRec>& fields) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Field4info add;
    std::vector<std::string> tagged;
    for (const CDBFieldSetFieldRec& f : fields) {
        if (f.FS_TABL_ID != 0) continue;  // a sub-table's column, or none
        if (int rc = CDBSubTableBase::AddColumnFields(f, add); rc != DB_OK) return rc;
        if (f.IS_INDEXED == 1 && !IsListKind(f.DATA_TYPE)) tagged.push_back(f.COL_NAME);
    }
    if (add.numFields() == 0) return DB_OK;
    Unbind();
    int rc = DB_OK;
    if (data_->fieldsAdd(add) != 0) {
        // Refused (a record past the kit's size limit, a clash of names): the
        // table is as it was and the connection goes on.
        GetCode4().errorSet(0);
        rc = DB_KIT_ERROR;
    } else if (!tagged.empty()) {
        // An indexed column gets a tag of its own name, as a rebuilt index would.
        xbase::Tag4info tags = data_->tagInfo();
        for (const std::string& name : tagged) tags.add(name.c_str(), name.c_str());
        if (data_->indexCreate(tags) != 0) {
            GetCode4().errorSet(0);
            rc = DB_KIT_ERROR;
        }
    }
    const int bound = BindFields();
    return rc != DB_OK ? rc : bound;
}

}  // namespace cat
