#include "catalog/tables/db_file_type_table.h"

namespace cat {

void CDBFileTypeTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 40);
    f.add("EXT_LIST", 'C', 200);
}

int CDBFileTypeTable::AddRecord(CDBFileTypeRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    SetFieldText("NAME", rec.NAME);
    SetFieldText("EXT_LIST", rec.EXT_LIST);
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) {
        rec.FILE_TP_ID = GetIDField("FILE_TP_ID");
        rec.TS = GetTimeStampField("TS");
    }
    return UnlockRecord(rc);
}

int CDBFileTypeTable::GetRecord(CDBFileTypeRec& rec) {
    int found = 0;
    const int rc = FindID(rec.FILE_TP_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    rec.NAME = GetFieldText("NAME");
    rec.EXT_LIST = GetFieldText("EXT_LIST");
    rec.TS = GetTimeStampField("TS");
    return DB_OK;
}

}  // namespace cat
