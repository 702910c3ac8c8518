#include "catalog/tables/db_folder_root_table.h"

#include <strings.h>

#include <memory>

#include "catalog/tables/db_folder_table.h"

namespace cat {

std::string CDBFolderRootRec::GetDBRootPath() const {
    if (strcasecmp(ROOT_TYPE.c_str(), "Remote") == 0) {
        // "\\server\share" (or "//server/share") gives "Remote\server\share".
        return ROOT_TYPE + "\\" + (NAME.size() > 2 ? NAME.substr(2) : std::string());
    }
    return ROOT_TYPE + "\\" + DISC_ID;
}

static bool isRemovableType(const std::string& t) {
    for (const char* r : {"Removable", "CD/DVD", "PhotoDisc", "WPDStorageDrive"})
        if (strcasecmp(t.c_str(), r) == 0) return true;
    return false;
}

void CDBFolderRootTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 1040);
    f.add("DISC_ID", 'C', 255);
    f.add("ROOT_TYPE", 'C', 255);
    f.add("SYS_PATH", 'C', 1040);
    f.add("DB_RT_PATH", 'C', 600);
    f.add("VOL_NAME", 'C', 64);
    f.add("FS_TYPE", 'C', 32);
    f.add("PNP_ID", 'C', 255);
}

void CDBFolderRootTable::writeFields(const CDBFolderRootRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetFieldText("DISC_ID", rec.DISC_ID);
    SetFieldText("ROOT_TYPE", rec.ROOT_TYPE);
    SetFieldText("SYS_PATH", rec.SYS_PATH);
    SetFieldText("DB_RT_PATH", rec.GetDBRootPath());
    SetFieldText("VOL_NAME", rec.VOL_NAME);
    SetFieldText("FS_TYPE", rec.FS_TYPE);
    SetFieldText("PNP_ID", rec.PNP_ID);
}

void CDBFolderRootTable::readFields(CDBFolderRootRec& rec) {
    rec.FOLD_RT_ID = GetIDField("FOLD_RT_ID");
    rec.NAME = GetFieldText("NAME");
    rec.DISC_ID = GetFieldText("DISC_ID");
    rec.ROOT_TYPE = GetFieldText("ROOT_TYPE");
    rec.SYS_PATH = GetFieldText("SYS_PATH");
    rec.VOL_NAME = GetFieldText("VOL_NAME");
    rec.FS_TYPE = GetFieldText("FS_TYPE");
    rec.PNP_ID = GetFieldText("PNP_ID");
    rec.TS = GetTimeStampField("TS");
}

int CDBFolderRootTable::AddFolderRoot(CDBFolderTable* folders, CDBFolderRootRec* rec, std::int64_t* topFolderId) {
    if (!folders || !rec || !topFolderId) return DB_BAD_ARGUMENT;
    int rc = AddRecord(*rec);
    if (rc == DB_OK) rc = folders->AddTopFolder(rec->FOLD_RT_ID, *topFolderId);
    return rc;
}

int CDBFolderRootTable::AddRecord(CDBFolderRootRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    writeFields(rec);
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) {
        rec.FOLD_RT_ID = GetIDField("FOLD_RT_ID");
        rec.TS = GetTimeStampField("TS");
    }
    return UnlockRecord(rc);
}

int CDBFolderRootTable::EditRecord(CDBFolderRootRec& rec) {
    int found = 0;
    int rc = FindID(rec.FOLD_RT_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (CompareTimeStamp(rec.TS) != 0) return DB_STALE_RECORD;
    rc = LockRecord(data_->recNo());
    if (rc != DB_OK) return rc;
    // The row may have been written between the check and the lock.
    data_->go(data_->recNo());
    if (CompareTimeStamp(rec.TS) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    writeFields(rec);
    rc = WriteRecord();
    if (rc == DB_OK) rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBFolderRootTable::GetRecord(CDBFolderRootRec& rec) {
    int found = 0;
    const int rc = FindID(rec.FOLD_RT_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readFields(rec);
    return DB_OK;
}

int CDBFolderRootTable::GetRecordList(CDBFolderRootList& list, bool removableOnly) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        auto rec = std::make_unique<CDBFolderRootRec>();
        readFields(*rec);
        if (removableOnly && !isRemovableType(rec->ROOT_TYPE)) continue;
        const std::int64_t id = rec->FOLD_RT_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBFolderRootTable::GetRecordByDBRootPath(const std::string& path, CDBFolderRootRec& rec) {
    // Roots are few (one per drive or medium): a walk of the live rows.
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (strcasecmp(GetFieldText("DB_RT_PATH").c_str(), path.c_str()) == 0) {
            readFields(rec);
            return DB_OK;
        }
    }
    return DB_NOT_FOUND;
}

}  // namespace cat
