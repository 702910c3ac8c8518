#include "catalog/api/db_folder_interface.h"

#include <strings.h>

#include <algorithm>

#include "catalog/api/db_asset_interface.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "platform/xbase/expr4.h"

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

int CDBFolderInterface::AddFolderRootDirect(CDBFolderRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderRootTable()->AddRecordDirect(*rec);
}

int CDBFolderInterface::AddFolderDirect(CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderTable()->AddRecordDirect(*rec);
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

template <class Match>
int CDBFolderInterface::findRoot(Match match, CDBFolderRootList& roots, CDBFolderRootRec*& found) {
    found = nullptr;
    // Roots are few (one per drive, medium or device): a walk of the live rows.
    const int status = Tables()->FolderRootTable()->GetRecordList(roots, false);
    if (status != DB_OK) return status;
    for (std::size_t i = 0; i < roots.Count() && !found; ++i)
        if (match(*roots.At(i))) found = roots.At(i);
    return DB_OK;
}

int CDBFolderInterface::GetLocalFolderRootRecs(CDBFolderRootList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    list->RemoveAll();
    CDBFolderRootList roots;
    const int status = Tables()->FolderRootTable()->GetRecordList(roots, false);
    if (status != DB_OK) return status;
    for (std::size_t i = 0; i < roots.Count(); ++i) {
        const CDBFolderRootRec& r = *roots.At(i);
        if (strcasecmp(r.ROOT_TYPE.c_str(), "Local") != 0) continue;
        if (const int rc = list->Add(r.FOLD_RT_ID, std::make_unique<CDBFolderRootRec>(r)); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBFolderInterface::DoesRootWithNameAndTypeExist(const std::string& name, const std::string& type, int* exists) {
    if (!exists || name.empty() || type.empty()) return DB_BAD_ARGUMENT;
    *exists = 0;
    const std::string wanted = xbase::upper4(name);
    CDBFolderRootList roots;
    CDBFolderRootRec* found = nullptr;
    const int status = findRoot(
        [&](const CDBFolderRootRec& r) { return r.ROOT_TYPE == type && xbase::upper4(r.NAME) == wanted; }, roots, found);
    if (status == DB_OK && found) *exists = 1;
    return status;
}

int CDBFolderInterface::GetPhotoDiscFolderRootRec(const std::string& name, CDBFolderRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    rec->FOLD_RT_ID = 0;
    const std::string wanted = xbase::upper4(name);
    CDBFolderRootList roots;
    CDBFolderRootRec* found = nullptr;
    const int status = findRoot(
        [&](const CDBFolderRootRec& r) { return r.ROOT_TYPE == "PhotoDisc" && xbase::upper4(r.NAME) == wanted; }, roots,
        found);
    if (status != DB_OK) return status;
    if (!found) return DB_NOT_FOUND;
    *rec = *found;
    return DB_OK;
}

int CDBFolderInterface::GetFolderRootRecByRootPath(const std::string& path, CDBFolderRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    CDBFolderRootList roots;
    CDBFolderRootRec* found = nullptr;
    const int status = findRoot(
        [&](const CDBFolderRootRec& r) { return strcasecmp(r.GetDBRootPath().c_str(), path.c_str()) == 0; }, roots, found);
    if (status == DB_OK && found) *rec = *found;
    return status;
}

int CDBFolderInterface::GetFolderRootRecByDiscID(const std::string& discId, CDBFolderRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    CDBFolderRootList roots;
    CDBFolderRootRec* found = nullptr;
    const int status = findRoot(
        [&](const CDBFolderRootRec& r) { return strcasecmp(r.DISC_ID.c_str(), discId.c_str()) == 0; }, roots, found);
    if (status == DB_OK && found) *rec = *found;
    return status;
}

int CDBFolderInterface::GetFolderRootRecByPnPID(const std::string& pnpId, CDBFolderRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    CDBFolderRootList roots;
    CDBFolderRootRec* found = nullptr;
    const int status = findRoot(
        [&](const CDBFolderRootRec& r) { return strcasecmp(r.PNP_ID.c_str(), pnpId.c_str()) == 0; }, roots, found);
    if (status == DB_OK && found) *rec = *found;
    return status;
}

int CDBFolderInterface::DeleteFolderRoot(std::int64_t rootId) {
    if (rootId < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    std::int64_t top = 0;
    int status = folders->GetTopFolderID(rootId, top);
    if (status != DB_OK) return status;
    long count = 0;
    if ((status = Tables()->AssetTable()->CountFolderAssets(top, count)) != DB_OK) return status;
    if (count > 0) return DB_IN_USE;
    if ((status = folders->DeleteFolderTree(top, false)) != DB_OK) return status;
    if ((status = Tables()->FolderRootTable()->DeleteRecordByID(rootId)) != DB_OK) {
        // A root that stays keeps its top folder.
        folders->RecallRecordByID(top);
        return status;
    }
    core_->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
    return DB_OK;
}

int CDBFolderInterface::GetTopFolderID(std::int64_t rootId, std::int64_t* id) {
    if (!id) return DB_BAD_ARGUMENT;
    return Tables()->FolderTable()->GetTopFolderID(rootId, *id);
}

int CDBFolderInterface::AddFolder(std::int64_t parentId, CDBFolderRec* rec) {
    if (!rec || parentId < 1 || rec->FOLD_RT_ID < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    int found = 0;
    int status = folders->FindID(parentId, found, false);
    if (status != DB_OK) return status;
    if (!found) return DB_NO_REFERENCED_ID;
    std::lock_guard<std::mutex> lock(CDBFolderTable::CreationLock());
    status = folders->AddFolder(parentId, *rec);
    if (status == DB_OK) core_->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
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

int CDBFolderInterface::GetFolderInfo(std::int64_t folderId, CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    rec->FOLDER_ID = folderId;
    return Tables()->FolderTable()->GetRecord(*rec);
}

int CDBFolderInterface::GetContainingFolderIDs(std::int64_t folderId, std::set<std::int64_t>* ids, int) {
    if (!ids) return DB_BAD_ARGUMENT;
    CDBIDVector tree;
    const int status = Tables()->FolderTable()->GetSubtreeIDs(folderId, tree);
    if (status == DB_OK) ids->insert(tree.begin(), tree.end());
    return status;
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
    std::string below;
    const int status = Tables()->FolderTable()->GetFolderPath(folderId, below);
    if (status == DB_OK) *path += below;
    else path->clear();
    return status;
}

int CDBFolderInterface::GetFolderTree(std::int64_t rootId, std::int64_t folderId, CDBFolderTree* tree) {
    if (!tree) return DB_BAD_ARGUMENT;
    CDBFolderTable* folders = Tables()->FolderTable();
    if (folderId < 1) {
        const int status = folders->GetTopFolderID(rootId, folderId);
        if (status != DB_OK) return status;
    }
    return folders->GetFolderTree(folderId, *tree);
}

int CDBFolderInterface::GetFolderID(std::int64_t rootId, std::int64_t parentId, const std::string& name, int create,
                                    int exclude, int* created, std::int64_t* id) {
    if (!id || !created) return DB_BAD_ARGUMENT;
    *created = 0;
    *id = 0;
    if (parentId == 0) {
        if (name != "\\") return DB_BAD_ARGUMENT;
        return Tables()->FolderTable()->GetTopFolderID(rootId, *id);
    }
    if (name.empty()) return DB_BAD_ARGUMENT;
    if (create && ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderTable()->GetOrAddChildFolder(rootId, parentId, name, create != 0, exclude != 0, *created, *id);
}

int CDBFolderInterface::GetFolderID(std::int64_t rootId, const std::string& path, int create, int exclude, int* created,
                                    std::int64_t* id) {
    if (!id || !created) return DB_BAD_ARGUMENT;
    *created = 0;
    *id = 0;
    if (create && ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderTable()->GetFolderIDByPath(rootId, path, create != 0, exclude != 0, *created, *id, nullptr);
}

int CDBFolderInterface::GetFolderIDByFullPath(const std::string& fullPath, int create, int exclude, int* created,
                                              std::int64_t* id) {
    if (!id || !created) return DB_BAD_ARGUMENT;
    *created = 0;
    *id = 0;
    if (create && ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderTable()->GetFolderIDByFullPath(fullPath, create != 0, exclude != 0, *created, *id,
                                                          Tables()->AssetTable());
}

int CDBFolderInterface::GetFolderInfo(std::int64_t rootId, std::int64_t parentId, const std::string& name, int create,
                                      int exclude, int* created, CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    std::int64_t id = 0;
    const int status = GetFolderID(rootId, parentId, name, create, exclude, created, &id);
    if (status != DB_OK) return status;
    rec->FOLDER_ID = id;
    return Tables()->FolderTable()->GetRecord(*rec);
}

int CDBFolderInterface::GetFolderInfo(std::int64_t rootId, const std::string& path, int create, int exclude, int* created,
                                      CDBFolderRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    std::int64_t id = 0;
    const int status = GetFolderID(rootId, path, create, exclude, created, &id);
    if (status != DB_OK) return status;
    rec->FOLDER_ID = id;
    return Tables()->FolderTable()->GetRecord(*rec);
}

int CDBFolderInterface::GetFolderIDByPath(std::int64_t rootId, const std::string& path, int create, std::int64_t* id) {
    if (!id) return DB_BAD_ARGUMENT;
    if (create && ReadOnly()) return DB_READ_ONLY;
    return Tables()->FolderTable()->GetFolderIDByPath(rootId, path, create != 0, *id);
}

int CDBFolderInterface::DeleteFolder(std::int64_t folderId, int force) {
    if (folderId < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    long count = 0;
    int status = Tables()->AssetTable()->CountFolderAssets(folderId, count);
    if (status != DB_OK) return status;
    if (count > 0 && !force) return DB_IN_USE;
    CDBFolderRec rec;
    rec.FOLDER_ID = folderId;
    if ((status = folders->GetRecord(rec)) != DB_OK) return status;
    CDBIDVector tree;
    if ((status = folders->GetSubtreeIDs(folderId, tree)) != DB_OK) return status;
    if ((status = folders->DeleteFolderTree(folderId, force != 0)) != DB_OK) return status;
    if (rec.PRNT_ID == 0) {
        // A root keeps its top folder: only what was in it goes.
        if ((status = folders->RecallRecordByID(folderId)) != DB_OK) return status;
        status = folders->GetRecord(rec);
    }
    // The folders are gone already; their assets go whatever one of these
    // removals answers.
    for (std::int64_t id : tree) core_->AssetInterface()->DeleteAssetsByFolderID(id);
    core_->NotifyChange(DB_CHANGE_FOLDER_CONTENTS, 1);
    return status;
}

int CDBFolderInterface::MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId,
                                       CDBFolderRec* rec) {
    if (folderId < 1 || newRootId < 1 || newParentId < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    int status;
    {
        std::lock_guard<std::mutex> lock(CDBFolderTable::CreationLock());
        status = folders->MoveFolderTree(folderId, newRootId, newParentId);
    }
    if (status == DB_OK && rec) {
        rec->FOLDER_ID = folderId;
        status = folders->GetRecord(*rec);
    }
    return status;
}

int CDBFolderInterface::RebindFolder(std::int64_t folderId, std::int64_t rootId, const std::string& path) {
    if (folderId < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    int status = folders->GetRecord(folder);
    if (status != DB_OK) return status;
    // Rebinding onto the folder's own place or below it would delete the
    // folder (or its contents) before moving it: refused before anything
    // is created.
    CDBIDVector own;
    if ((status = folders->GetSubtreeIDs(folderId, own)) != DB_OK) return status;
    int created = 0;
    std::int64_t target = 0;
    if ((status = folders->GetFolderIDByPath(rootId, path, false, false, created, target, nullptr)) == DB_OK &&
        std::find(own.begin(), own.end(), target) != own.end())
        return DB_BAD_ARGUMENT;
    if (status != DB_OK && status != DB_NOT_FOUND) return status;
    if (status == DB_NOT_FOUND &&
        (status = folders->GetFolderIDByPath(rootId, path, true, false, created, target, nullptr)) != DB_OK)
        return status;
    CDBFolderRec targetRec;
    targetRec.FOLDER_ID = target;
    if ((status = folders->GetRecord(targetRec)) != DB_OK) return status;
    if (targetRec.PRNT_ID == 0) return DB_BAD_ARGUMENT;  // a root's top folder cannot be replaced
    if ((status = DeleteFolder(target, 1)) != DB_OK) return status;
    if ((status = folders->GetRecord(folder)) != DB_OK) return status;
    folder.NAME = targetRec.NAME;
    if ((status = folders->EditRecord(folder)) != DB_OK) return status;
    return MoveFolderTree(folderId, rootId, targetRec.PRNT_ID, nullptr);
}


int CDBFolderInterface::SetFolderExclusionState(std::int64_t folderId, int exclude) {
    if (folderId < 1) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFolderTable* folders = Tables()->FolderTable();
    CDBAssetTable* assets = Tables()->AssetTable();
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    int status = folders->GetRecord(folder);
    if (status != DB_OK) return status;
    CDBIDVector tree;
    if ((status = folders->GetSubtreeIDs(folderId, tree)) != DB_OK) return status;
    if (exclude) {
        if (folder.PRNT_ID != 0) {
            // The folder's entry among its parent's assets: only its
            // "QELDBUPOFF" is written.
            std::int64_t entry = 0;
            if ((status = assets->FindAssetID(folder.PRNT_ID, folder.NAME, entry)) != DB_OK) return status;
            CDBAssetRec mark;
            mark.ASSET_ID = entry;
            mark.QELDBUPOFF = 255;
            mark.FieldMask = AssetMask::QELDBUPOFF;
            if ((status = assets->UpdateRecord(mark, false)) != DB_OK) return status;
        }
        // An excluded tree keeps no assets: those of the folders below go
        // with the folder's own.
        for (std::int64_t id : tree)
            if ((status = core_->AssetInterface()->DeleteAssetsByFolderID(id)) != DB_OK) return status;
    }
    for (std::int64_t id : tree) {
        CDBFolderRec rec;
        rec.FOLDER_ID = id;
        if ((status = folders->GetRecord(rec)) != DB_OK) return status;
        rec.IS_EXCLUDE = exclude ? 1 : -1;
        if ((status = folders->EditRecord(rec)) != DB_OK) return status;
    }
    core_->NotifyChange(DB_CHANGE_ALL, 1);
    return DB_OK;
}

int CDBFolderInterface::GetExclusionPaths(std::int64_t rootId, std::vector<std::string>* paths) {
    if (!paths || rootId < 1) return DB_BAD_ARGUMENT;
    CDBFolderRootRec root;
    root.FOLD_RT_ID = rootId;
    int status = Tables()->FolderRootTable()->GetRecord(root);
    if (status != DB_OK) return status;
    std::int64_t top = 0;
    if ((status = Tables()->FolderTable()->GetTopFolderID(rootId, top)) != DB_OK) return status;
    return Tables()->FolderTable()->GetExclusionPaths(top, *paths);
}

}  // namespace cat
