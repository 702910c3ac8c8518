#include "catalog/tables/db_thumb_defn_table.h"

namespace cat {

void CDBThumbDefnTable::DescribeFields(xbase::Field4info& f) const {
    for (const char* n : {"WIDTH", "HEIGHT", "QUALITY", "DIB_TYPE"}) f.add(n, 'I', 10);
}

int CDBThumbDefnTable::Initialize() {
    for (int size : {240, 120, 48}) {
        CDBThumbDefnRec rec;
        rec.WIDTH = rec.HEIGHT = size;
        rec.QUALITY = 70;
        if (int rc = AddRecord(rec); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBThumbDefnTable::AddRecord(CDBThumbDefnRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    SetIntField("WIDTH", rec.WIDTH);
    SetIntField("HEIGHT", rec.HEIGHT);
    SetIntField("QUALITY", rec.QUALITY);
    SetIntField("DIB_TYPE", rec.DIB_TYPE);
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) {
        rec.THM_DEF_ID = GetIDField("THM_DEF_ID");
        rec.TS = GetTimeStampField("TS");
    }
    return UnlockRecord(rc);
}

int CDBThumbDefnTable::GetRecordList(CDBThumbDefnList& list) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        auto rec = std::make_unique<CDBThumbDefnRec>();
        rec->THM_DEF_ID = GetIDField("THM_DEF_ID");
        rec->WIDTH = GetIntField("WIDTH");
        rec->HEIGHT = GetIntField("HEIGHT");
        rec->QUALITY = GetIntField("QUALITY");
        rec->DIB_TYPE = GetIntField("DIB_TYPE");
        rec->TS = GetTimeStampField("TS");
        const std::int64_t id = rec->THM_DEF_ID;
        if (list.Add(id, std::move(rec)) != DB_OK) return DB_DUPLICATE_KEY;
    }
    return MapKitResult(kit);
}

}  // namespace cat
