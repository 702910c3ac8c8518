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
    return AppendFilledRow(
        [&] {
            SetIntField("WIDTH", rec.WIDTH);
            SetIntField("HEIGHT", rec.HEIGHT);
            SetIntField("QUALITY", rec.QUALITY);
            SetIntField("DIB_TYPE", rec.DIB_TYPE);
        },
        [&] {
            rec.THM_DEF_ID = GetIDField("THM_DEF_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBThumbDefnTable::GetRecordList(CDBThumbDefnList& list) {
    return ReadAllRowsInto<CDBThumbDefnRec>(list, [&](CDBThumbDefnRec& rec) {
        rec.THM_DEF_ID = GetIDField("THM_DEF_ID");
        rec.WIDTH = GetIntField("WIDTH");
        rec.HEIGHT = GetIntField("HEIGHT");
        rec.QUALITY = GetIntField("QUALITY");
        rec.DIB_TYPE = GetIntField("DIB_TYPE");
        rec.TS = GetTimeStampField("TS");
        return rec.THM_DEF_ID;
    });
}

}  // namespace cat
