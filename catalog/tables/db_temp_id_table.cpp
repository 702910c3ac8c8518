#include "catalog/tables/db_temp_id_table.h"

#include "platform/xbase/xbase_codes.h"

namespace cat {

void CDBTempIDTable::DescribeFields(xbase::Field4info& f) const { f.add("TEMPID", 'B', 8); }

// The tag leaves removed ids out: a relation joined through it must not let
// the row of a removed id through while the row waits in the file for Clear.
void CDBTempIDTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("TEMPID_TAG", "TEMPID", ".NOT. DELETED()"); }

int CDBTempIDTable::CreateTable() {
    int rc = DB_OK;
    for (int attempt = 0; attempt < 10; ++attempt) {
        rc = CreateTableFiles(nullptr, CreateFlags());
        if (rc == DB_OK) break;
    }
    return rc;
}

int CDBTempIDTable::ContainsID(std::int64_t id, int& found, bool position) {
    found = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // A removed id stays in the file (and in the tag) until Clear: rows marked
    // deleted are passed over. Without the position flag the table is put
    // back on the row it was on.
    const long before = data_->recNo();
    int kit = data_->select("TEMPID_TAG");
    if (kit == 0) kit = data_->seek(static_cast<double>(id));
    while (kit == 0 && data_->deleted()) kit = data_->seekNext(static_cast<double>(id));
    const int rc = MapKitResult(kit);
    if (rc == DB_OK && kit == 0) found = 1;
    if (!position && before > 0 && before <= data_->recCount()) data_->go(before);
    return rc;
}

int CDBTempIDTable::addOne(std::int64_t id) {
    int found = 0;
    int rc = ContainsID(id, found, false);
    if (rc != DB_OK || found) return rc;
    return AppendFilledRow([&] {
        SetIDField("TEMPID", id);
    });
}

int CDBTempIDTable::AddIDs(const CDBIDVector& ids) {
    for (std::int64_t id : ids)
        if (int rc = addOne(id); rc != DB_OK) return rc;
    return DB_OK;
}

int CDBTempIDTable::AddIDArray(const std::int64_t* ids, long count) {
    if (count < 1 || !ids) return DB_OK;
    for (long i = 0; i < count; ++i)
        if (int rc = addOne(ids[i]); rc != DB_OK) return rc;
    return DB_OK;
}

int CDBTempIDTable::AddIDList(const std::vector<std::int64_t>& ids) { return AddIDs(ids); }

int CDBTempIDTable::RemoveID(std::int64_t id) {
    int found = 0;
    int rc = ContainsID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    data_->deleteRec();
    return WriteRecord();
}

int CDBTempIDTable::Clear() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = MapKitResult(data_->zap(1, 1000000000L));
    if (rc != DB_OK) return rc;
    return MapKitResult(data_->pack());
}

}  // namespace cat
