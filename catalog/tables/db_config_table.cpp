#include "catalog/tables/db_config_table.h"

#include <cstdio>

namespace cat {

void CDBConfigTable::DescribeFields(xbase::Field4info& f) const {
    for (const char* n : {"MAJOR_VER", "MINOR_VER", "PATCH_VER", "ATTRS"}) f.add(n, 'I', 10);
    f.add("BKUP_N_DT", '7', 8);
    for (const char* n : {"BKUP_N_DYS", "BKUP_I_CNT", "FD_MAJ_VER", "FD_MIN_VER", "FR_MAJ_VER", "FR_MIN_VER"}) f.add(n, 'I', 10);
}

int CDBConfigTable::Initialize() {
    CDBConfigRec rec;
    rec.MAJOR_VER = DB_MAJOR_VER;
    rec.MINOR_VER = DB_MINOR_VER;
    rec.PATCH_VER = DB_PATCH_VER;
    rec.BKUP_N_DT = TimestampNow();
    rec.BKUP_N_DYS = 120;
    rec.FD_MAJ_VER = 1;
    rec.FR_MAJ_VER = 1;
    return AddRecord(rec);
}

int CDBConfigTable::AddRecord(CDBConfigRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Data4& d = *data_;
    int rc = MapKitResult(d.appendStart());
    if (rc != DB_OK) return rc;
    d.blank();
    SetIntField("MAJOR_VER", rec.MAJOR_VER);
    SetIntField("MINOR_VER", rec.MINOR_VER);
    SetIntField("PATCH_VER", rec.PATCH_VER);
    SetIntField("ATTRS", rec.ATTRS);
    SetTimeStampField("BKUP_N_DT", rec.BKUP_N_DT);
    SetIntField("BKUP_N_DYS", rec.BKUP_N_DYS);
    SetIntField("BKUP_I_CNT", rec.BKUP_I_CNT);
    SetIntField("FD_MAJ_VER", rec.FD_MAJ_VER);
    SetIntField("FD_MIN_VER", rec.FD_MIN_VER);
    SetIntField("FR_MAJ_VER", rec.FR_MAJ_VER);
    SetIntField("FR_MIN_VER", rec.FR_MIN_VER);
    rc = MapKitResult(d.append());
    if (rc == DB_OK) {
        rec.CONF_ID = GetIDField("CONF_ID");
        rec.TS = GetTimeStampField("TS");
    }
    return UnlockRecord(rc);
}

int CDBConfigTable::GetRecord(CDBConfigRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Data4& d = *data_;
    int kit = d.select(nullptr);
    if (kit == 0) kit = d.bottom();
    if (kit != 0 || d.eof()) return kit < 0 ? MapKitResult(kit) : DB_NOT_FOUND;
    rec.CONF_ID = GetIDField("CONF_ID");
    rec.MAJOR_VER = GetIntField("MAJOR_VER");
    rec.MINOR_VER = GetIntField("MINOR_VER");
    rec.PATCH_VER = GetIntField("PATCH_VER");
    rec.ATTRS = GetIntField("ATTRS");
    rec.BKUP_N_DT = GetTimeStampField("BKUP_N_DT");
    rec.BKUP_N_DYS = GetIntField("BKUP_N_DYS");
    rec.BKUP_I_CNT = GetIntField("BKUP_I_CNT");
    rec.FD_MAJ_VER = GetIntField("FD_MAJ_VER");
    rec.FD_MIN_VER = GetIntField("FD_MIN_VER");
    rec.FR_MAJ_VER = GetIntField("FR_MAJ_VER");
    rec.FR_MIN_VER = GetIntField("FR_MIN_VER");
    rec.TS = GetTimeStampField("TS");
    return DB_OK;
}

int CDBConfigTable::CheckVersion() {
    CDBConfigRec rec;
    if (GetRecord(rec) != DB_OK) return 0;
    if (rec.MAJOR_VER < DB_MAJOR_VER || (rec.MAJOR_VER == DB_MAJOR_VER && rec.MINOR_VER < DB_MINOR_VER)) return 1;
    if (rec.MAJOR_VER == DB_MAJOR_VER && rec.MINOR_VER == DB_MINOR_VER) return 2;
    return 3;
}

int CDBConfigTable::GetVersionString(std::string& out) {
    CDBConfigRec rec;
    const int rc = GetRecord(rec);
    if (rc == DB_OK) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%d.%d.%d", rec.MAJOR_VER, rec.MINOR_VER, rec.PATCH_VER);
        out = buf;
    }
    return rc;
}

}  // namespace cat
