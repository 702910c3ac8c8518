#include "catalog/memory/db_mfolders.h"

#include "catalog/engine/db_record_debug.h"
#include "platform/system/text.h"

namespace cat {

int CDBMFolderRootTable::AddFolderRoot(CDBMFolderTable* folders, CDBFolderRootRec* rec, std::int64_t* rootFolderId) {
    if (!folders || !rec || !rootFolderId) return DB_BAD_ARGUMENT;
    int rc = AddRecord(*rec);
    if (rc != DB_OK) return rc;
    std::int64_t folderId = 0;
    rc = folders->AddRootFolder(rec->FOLD_RT_ID, folderId);
    if (rc == DB_OK) *rootFolderId = folderId;
    return rc;
}

int CDBMFolderRootTable::GetFolderRootByName(const std::string& name, CDBFolderRootRec& rec) {
    std::shared_lock<CDBMFolderRootTable> l(*this);
    for (const auto& [id, root] : value) {
        if (!sys::EqualsNoCase(root->NAME, name)) continue;
        rec = *root;
        return DB_OK;
    }
    return DB_NOT_FOUND;
}

std::string CDBMFolderRootTable::DebugLine(const CDBFolderRootRec& rec) const { return GetDebugString(rec); }
std::string CDBMFolderTable::DebugLine(const CDBFolderRec& rec) const { return GetDebugString(rec); }

int CDBMFolderTable::AddRootFolder(std::int64_t rootId, std::int64_t& folderId) {
    CDBFolderRec rec;
    rec.FOLD_RT_ID = rootId;
    rec.PRNT_ID = 0;
    rec.NAME = "\\";
    rec.FOLDR_TYPE = 0;
    rec.ISSORTREV = 0;
    rec.IS_EXCLUDE = -1;
    rec.ATTRS = 0;
    rec.LASTSCANDT = rec.LAST_PLUS = 0;
    rec.ISGROUPREV = 0;
    const int rc = AddRecord(rec);
    if (rc == DB_OK) folderId = rec.FOLDER_ID;
    return rc;
}

int CDBMFolderTable::FindChildFolder(std::int64_t parentId, const std::string& name, std::int64_t& folderId) {
    std::shared_lock<CDBMFolderTable> l(*this);
    for (const auto& [id, folder] : value) {
        if (folder->PRNT_ID != parentId || !sys::EqualsNoCase(folder->NAME, name)) continue;
        folderId = id;
        return DB_OK;
    }
    return DB_NOT_FOUND;
}

int CDBMFolderTable::addFolderLocked(std::int64_t parentId, CDBFolderRec& rec) {
    if (parentId <= 0 || rec.FOLD_RT_ID <= 0) return DB_BAD_ARGUMENT;
    std::int64_t existing = 0;
    if (FindChildFolder(parentId, rec.NAME, existing) == DB_OK) return DB_ALREADY_EXISTS;
    CDBFolderRec copy = rec;
    copy.PRNT_ID = parentId;
    const int rc = AddRecord(copy);
    if (rc == DB_OK) {
        rec.PRNT_ID = parentId;
        rec.FOLDER_ID = copy.FOLDER_ID;
    }
    return rc;
}

int CDBMFolderTable::AddFolder(std::int64_t parentId, CDBFolderRec& rec) {
    std::lock_guard<std::mutex> g(additions_);
    return addFolderLocked(parentId, rec);
}

int CDBMFolderTable::GetOrAddChildFolder(std::int64_t rootId, std::int64_t parentId, const std::string& name,
                                         bool create, bool exclude, int& created, std::int64_t& folderId) {
    folderId = 0;
    created = 0;
    if (FindChildFolder(parentId, name, folderId) == DB_OK) return DB_OK;
    if (!create) {
        folderId = 0;
        return DB_NOT_FOUND;
    }
    std::lock_guard<std::mutex> g(additions_);
    // Another caller may have made the child meanwhile.
    if (FindChildFolder(parentId, name, folderId) == DB_OK) return DB_OK;
    CDBFolderRec rec;
    rec.FOLD_RT_ID = rootId;
    rec.NAME = name;
    rec.IS_EXCLUDE = exclude ? 1 : -1;
    const int rc = addFolderLocked(parentId, rec);
    if (rc == DB_OK) {
        folderId = rec.FOLDER_ID;
        created = 1;
    }
    return rc;
}

int CDBMFolderTable::LookupFolder(std::int64_t rootId, std::int64_t parentId, const std::string& name, bool create,
                                  bool exclude, int& created, CDBFolderRec& rec) {
    std::int64_t folderId = 0;
    int rc;
    if (parentId != 0) {
        rc = GetOrAddChildFolder(rootId, parentId, name, create, exclude, created, folderId);
    } else {
        if (name != "\\") return DB_BAD_ARGUMENT;
        created = 0;
        rc = DB_NOT_FOUND;
        std::shared_lock<CDBMFolderTable> l(*this);
        for (const auto& [id, folder] : value) {
            if (folder->FOLD_RT_ID != rootId) continue;
            folderId = id;
            rc = DB_OK;
            break;
        }
    }
    return rc == DB_OK ? GetRecord(folderId, rec) : rc;
}

}  // namespace cat
