#include "catalog/api/db_folder_interface.h"

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"

namespace cat {

int CDBFolderInterface::AddFolderRoot(CDBFolderRootRec* rec, std::int64_t* topFolderId) {
    if (!rec || !topFolderId) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderRootTable()->AddFolderRoot(Tables()->FolderTable(), rec, topFolderId);
}

int CDBFolderInterface::EditFolderRoot(CDBFolderRootRec* rec) {
    if (!rec || rec->FOLD_RT_ID < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderRootTable()->EditRecord(*rec);
}

int CDBFolderInterface::GetFolderRoot(CDBFolderRootRec* rec) {
    if (!rec || rec->FOLD_RT_ID < 1) return DB_BAD_ARGUMENT;
    return Tables()->FolderRootTable()->GetRecord(*rec);
}

int CDBFolderInterface::GetFolderRootRecs(CDBFolderRootList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->FolderRootTable()->GetRecordList(*list, false);
}

int CDBFolderInterface::GetFolderRootByDBRootPath(const std::string& path, CDBFolderRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FolderRootTable()->GetRecordByDBRootPath(path, *rec);
}

int CDBFolderInterface::GetTopFolderID(std::int64_t rootId, std::int64_t* id) {
    if (!id) return DB_BAD_ARGUMENT;
    return Tables()->FolderTable()->GetTopFolderID(rootId, *id);
}

int CDBFolderInterface::AddFolder(std::int64_t parentId, CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    int found = 0;
    int status = folders->FindID(parentId, found, false);
    if (status != DB_OK) return status;
    if (!found) return DB_NO_REFERENCED_ID;
    std::lock_guard<std::mutex> lock(CDBFolderTable::CreationLock());
    status = folders->AddFolder(parentId, *rec);
    if (status == DB_OK) Tables()->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
    return status;
}

int CDBFolderInterface::EditFolder(CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    // A rename must not give two siblings one name.
    CDBFolderRec cur;
    cur.FOLDER_ID = rec->FOLDER_ID;
    int status = folders->GetRecord(cur);
    if (status != DB_OK) return status;
    if (cur.PRNT_ID != 0 && !rec->NAME.empty()) {
        std::int64_t other = 0;
        status = folders->FindChildByName(cur.PRNT_ID, rec->NAME, other);
        if (status != DB_OK) return status;
        if (other && other != rec->FOLDER_ID) return DB_ALREADY_EXISTS;
    } else if (rec->NAME.empty()) {
        return DB_BAD_ARGUMENT;
    }
    status = folders->EditRecord(*rec);
    if (status == DB_OK) status = folders->GetRecord(*rec);
    return status;
}

int CDBFolderInterface::GetFolder(CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FolderTable()->GetRecord(*rec);
}

int CDBFolderInterface::GetChildFolders(std::int64_t parentId, CDBFolderList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->FolderTable()->GetChildList(parentId, *list);
}

int CDBFolderInterface::FindFolderIDsByName(const std::string& name, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    return Tables()->FolderTable()->FindFolderIDsByName(name, *ids);
}

int CDBFolderInterface::GetFolderPath(std::int64_t folderId, std::string* path) {
    if (!path) return DB_BAD_ARGUMENT;
    return Tables()->FolderTable()->GetFolderPath(folderId, *path);
}

int CDBFolderInterface::GetFolderIDByPath(std::int64_t rootId, const std::string& path, int create, std::int64_t* id) {
    if (!id) return DB_BAD_ARGUMENT;
    if (create && ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderTable()->GetFolderIDByPath(rootId, path, create != 0, *id);
}

int CDBFolderInterface::DeleteFolder(std::int64_t folderId) {
    if (folderId < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    CDBFolderList children;
    int status = folders->GetChildList(folderId, children);
    if (status != DB_OK) return status;
    if (!children.Empty()) return DB_IN_USE;
    long count = 0;
    if ((status = Tables()->AssetTable()->CountFolderAssets(folderId, count)) != DB_OK) return status;
    if (count > 0) return DB_IN_USE;
    status = folders->DeleteRecordByID(folderId);
    if (status == DB_OK) Tables()->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
    return status;
}

}  // namespace cat
