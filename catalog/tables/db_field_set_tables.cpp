#include "catalog/tables/db_field_set_tables.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

#include "platform/system/text.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace {
std::string trimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
}  // namespace

// ---------------------------------------------------------------- FieldSetTable

void CDBFieldSetTableTable::DescribeFields(xbase::Field4info& f) const { f.add("NAME", 'C', 240); }

void CDBFieldSetTableTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("NAME_TAG", "NAME", ".NOT. DELETED()", xbase::r4unique);
}

int CDBFieldSetTableTable::AddTable(CDBFieldSetTableRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // A handful of rows: compared case-blind and trimmed, one by one.
    const std::string want = trimBlanks(rec.NAME);
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (sys::EqualsNoCase(trimBlanks(GetFieldText("NAME")), want)) {
            rec.FS_TABL_ID = GetIDField("FS_TABL_ID");
            return DB_ALREADY_EXISTS;
        }
    }
    if (kit != 0 && kit != xbase::r4eof) return MapKitResult(kit);
    return AppendFilledRow(
        [&] {
            SetFieldText("NAME", want);
        },
        [&] {
            rec.FS_TABL_ID = GetIDField("FS_TABL_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBFieldSetTableTable::FindTableID(const std::string& name, std::int64_t& id) {
    id = 0;
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    std::string key = name;
    key.resize(240, ' ');
    const int kit = Seek(key);
    if ((rc = MapKitResult(kit)) != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    id = GetIDField("FS_TABL_ID");
    return DB_OK;
}

int CDBFieldSetTableTable::ListTables(CDBFieldSetTableList& list) {
    int rc = LockTable();
    if (rc != DB_OK) return rc;
    if ((rc = Select("ID_ND_TAG")) != DB_OK) return UnlockRecord(rc);
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        auto rec = std::make_unique<CDBFieldSetTableRec>();
        rec->FS_TABL_ID = GetIDField("FS_TABL_ID");
        rec->NAME = trimBlanks(GetFieldText("NAME"));
        rec->TS = GetTimeStampField("TS");
        const std::int64_t id = rec->FS_TABL_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return UnlockRecord(rc);
    }
    rc = (kit == 0 || kit == xbase::r4eof) ? DB_OK : MapKitResult(kit);
    return UnlockRecord(rc);
}

// ---------------------------------------------------------------- FieldSetField

void CDBFieldSetFieldTable::DescribeFields(xbase::Field4info& f) const {
    f.add("COL_NAME", 'C', 10);
    f.add("DISP_NAME", 'C', 100);
    f.add("DATA_TYPE", 'I', 10);
    f.add("LUL_ID", 'B', 8);
    f.add("REL_ID", 'B', 8);
    f.add("FS_TABL_ID", 'B', 8);
    for (const char* n : {"CLIENT_ID", "SIZE", "DECIMALS", "ATTRS"}) f.add(n, 'I', 10);
    f.add("IS_INDEXED", 'I', 4);
    f.add("IS_FULLTXT", 'I', 4);
}

void CDBFieldSetFieldTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("D_NAME_TAG", "DISP_NAME", ".NOT. DELETED()", xbase::r4unique);
    t.add("LL_ID_TAG", "LUL_ID");
    t.add("REL_ID_TAG", "REL_ID");
    t.add("FSC_ID_TAG", "CLIENT_ID", ".NOT. DELETED()");
}

void CDBFieldSetFieldTable::ReadField(CDBFieldSetFieldRec& rec) {
    rec.FLD_SET_ID = GetIDField("FLD_SET_ID");
    rec.LUL_ID = GetIDField("LUL_ID");
    rec.REL_ID = GetIDField("REL_ID");
    rec.FS_TABL_ID = GetIDField("FS_TABL_ID");
    rec.COL_NAME = GetFieldText("COL_NAME");
    rec.DISP_NAME = GetFieldText("DISP_NAME");
    rec.TS = GetTimeStampField("TS");
    rec.DATA_TYPE = GetIntField("DATA_TYPE");
    rec.CLIENT_ID = GetIntField("CLIENT_ID");
    rec.SIZE = GetIntField("SIZE");
    rec.DECIMALS = GetIntField("DECIMALS");
    rec.ATTRS = GetIntField("ATTRS");
    rec.IS_INDEXED = static_cast<unsigned char>(GetIntField("IS_INDEXED") & 0xFF);
    rec.IS_FULLTXT = static_cast<unsigned char>(GetIntField("IS_FULLTXT") & 0xFF);
}

int CDBFieldSetFieldTable::AddField(CDBFieldSetFieldRec& rec, bool generateName) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    SetFieldText("DISP_NAME", rec.DISP_NAME);
    SetIntField("CLIENT_ID", rec.CLIENT_ID);
    SetIntField("DATA_TYPE", rec.DATA_TYPE);
    SetIDField("LUL_ID", rec.LUL_ID);
    SetIDField("REL_ID", rec.REL_ID);
    SetIDField("FS_TABL_ID", rec.FS_TABL_ID);
    SetIntField("SIZE", rec.SIZE);
    SetIntField("DECIMALS", rec.DECIMALS);
    SetIntField("ATTRS", rec.ATTRS);
    // Flags travel as signed bytes: 255 is stored as -1.
    SetIntField("IS_INDEXED", static_cast<signed char>(rec.IS_INDEXED));
    SetIntField("IS_FULLTXT", static_cast<signed char>(rec.IS_FULLTXT));
    rc = MapKitResult(data_->append());
    if (rc != DB_OK) return UnlockRecord(rc);
    filled_ = false;
    rec.FLD_SET_ID = GetIDField("FLD_SET_ID");
    if (generateName) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "COL%05" PRId64, rec.FLD_SET_ID);
        rec.COL_NAME = buf;
    }
    if (!rec.COL_NAME.empty()) {
        if ((rc = LockRecord(data_->recNo())) == DB_OK) {
            SetFieldText("COL_NAME", rec.COL_NAME);
            rc = WriteRecord();
        }
    }
    rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBFieldSetFieldTable::refresh() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    struct stat st {};
    std::int64_t stamp = -1;
    if (::stat(FilePath(TableName(), "dbf").c_str(), &st) == 0)
        stamp = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const long count = data_->recCount();
    if (filled_ && count == filledCount_ && stamp == filledStamp_) return DB_OK;
    rows_.clear();
    byName_.clear();
    byId_.clear();
    filled_ = false;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        CDBFieldSetFieldRec rec;
        ReadField(rec);
        if (!byName_.emplace(rec.DISP_NAME, rows_.size()).second) return DB_DUPLICATE_KEY;
        byId_.emplace(rec.FLD_SET_ID, rows_.size());
        rows_.push_back(std::move(rec));
    }
    if (kit != 0 && kit != xbase::r4eof) return MapKitResult(kit);
    filled_ = true;
    filledCount_ = count;
    filledStamp_ = stamp;
    return DB_OK;
}

int CDBFieldSetFieldTable::FindFieldByName(const std::string& displayName, CDBFieldSetFieldRec& rec) {
    if (int rc = refresh(); rc != DB_OK) return rc;
    auto it = byName_.find(displayName);
    if (it == byName_.end()) return DB_NOT_FOUND;
    rec = rows_[it->second];
    return DB_OK;
}

int CDBFieldSetFieldTable::FindFieldByID(std::int64_t id, CDBFieldSetFieldRec& rec) {
    if (int rc = refresh(); rc != DB_OK) return rc;
    auto it = byId_.find(id);
    if (it == byId_.end()) return DB_NOT_FOUND;
    rec = rows_[it->second];
    return DB_OK;
}

int CDBFieldSetFieldTable::FindFieldByColumn(std::int64_t tableId, const std::string& column, CDBFieldSetFieldRec& rec) {
    if (int rc = refresh(); rc != DB_OK) return rc;
    for (const CDBFieldSetFieldRec& r : rows_) {
        if (r.FS_TABL_ID == tableId && r.COL_NAME == column) {
            rec = r;
            return DB_OK;
        }
    }
    return DB_NOT_FOUND;
}

int CDBFieldSetFieldTable::ListFields(CDBFieldSetFieldList& list) {
    if (int rc = refresh(); rc != DB_OK) return rc;
    for (const CDBFieldSetFieldRec& r : rows_)
        if (list.Add(r.FLD_SET_ID, std::make_unique<CDBFieldSetFieldRec>(r)) != DB_OK) return DB_DUPLICATE_KEY;
    return DB_OK;
}

int CDBFieldSetFieldTable::GetColumnNameByClientID(int clientId, std::string& name) {
    int rc = Select("FSC_ID_TAG");
    if (rc != DB_OK) return rc;
    if (clientId == 0) return DB_OK;
    // The tag is ordered by client number: seek it and walk its rows.
    int kit = SeekID(clientId);
    for (; kit == 0; kit = SeekNextID(clientId)) name = GetFieldText("COL_NAME");
    return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFieldSetFieldTable::GetClientFieldMaps(CDBClientFieldMap& map, std::vector<std::pair<int, std::int64_t>>& lists) {
    int rc = Select("FSC_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        const int client = GetIntField("CLIENT_ID");
        if (client == 0) continue;
        map.try_emplace(client, GetIDField("FLD_SET_ID"), GetIntField("DATA_TYPE"));
        if (const std::int64_t list = GetIDField("LUL_ID"); list != 0) lists.emplace_back(client, list);
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFieldSetFieldTable::setColumn(CDBFieldSetFieldRec& rec, const char* field, std::int64_t value) {
    int found = 0;
    int rc = FindID(rec.FLD_SET_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    SetIDField(field, value);
    rc = WriteRecord();
    filled_ = false;
    if (rc == DB_OK) rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBFieldSetFieldTable::SetClientID(CDBFieldSetFieldRec& rec, int clientId) {
    const int rc = setColumn(rec, "CLIENT_ID", clientId);
    if (rc == DB_OK) rec.CLIENT_ID = clientId;
    return rc;
}

int CDBFieldSetFieldTable::SetRelatedID(CDBFieldSetFieldRec& rec, std::int64_t relId) {
    const int rc = setColumn(rec, "REL_ID", relId);
    if (rc == DB_OK) rec.REL_ID = relId;
    return rc;
}

int CDBFieldSetFieldTable::DeleteRecord(std::int64_t id) {
    const int rc = DeleteRecordByID(id);
    filled_ = false;
    return rc;
}

int CDBFieldSetFieldTable::CheckListUnused(std::int64_t listId) {
    int rc = Select("LL_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(listId);
    for (; kit == 0; kit = SeekNextID(listId))
        if (!data_->deleted()) return DB_IN_USE;
    return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFieldSetFieldTable::AppendCopyOf(CDBTableBase& source, std::int64_t& newId) {
    filled_ = false;
    return AppendCopyOfCurrent(source, newId);
}

}  // namespace cat
