#include "catalog/tables/db_folder_path_cache.h"

#include <strings.h>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"

namespace cat {

int CDBFolderPath::FillAssetFolderPath(CDBAssetRec& rec) {
    auto it = items_.find(rec.FOLDER_ID);
    if (it == items_.end()) {
        CDBFolderTable* folders = tables_ ? tables_->FolderTable() : nullptr;
        if (!folders || !folders->IsOpen()) return DB_TABLE_NOT_OPEN;
        CDBFolderRec folder;
        folder.FOLDER_ID = rec.FOLDER_ID;
        int rc = folders->GetRecord(folder);
        if (rc != DB_OK) return rc;
        auto item = std::make_unique<CDBFolderPathItem>();
        item->rootId = folder.FOLD_RT_ID;
        if ((rc = folders->GetFolderPath(rec.FOLDER_ID, item->path)) != DB_OK) return rc;
        it = items_.emplace(rec.FOLDER_ID, std::move(item)).first;
    }
    rec.FolderPath = it->second->path;
    rec.RootID = it->second->rootId;
    return DB_OK;
}

int CDBIsFolderRemovable::IsFolderRemovable(std::int64_t folderId, int& flag) {
    flag = 0;
    if (auto it = flags_.find(folderId); it != flags_.end()) {
        flag = it->second;
        return DB_OK;
    }
    CDBFolderTable* folders = tables_ ? tables_->FolderTable() : nullptr;
    CDBFolderRootTable* roots = tables_ ? tables_->FolderRootTable() : nullptr;
    if (!folders || !roots || !folders->IsOpen() || !roots->IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    int rc = folders->GetRecord(folder);
    if (rc != DB_OK) return rc;
    CDBFolderRootRec root;
    root.FOLD_RT_ID = folder.FOLD_RT_ID;
    if ((rc = roots->GetRecord(root)) != DB_OK) return rc;
    for (const char* type : {"Removable", "PhotoDisc", "CD/DVD", "WPDStorageDrive"})
        if (strcasecmp(root.ROOT_TYPE.c_str(), type) == 0) flag = 1;
    flags_[folderId] = static_cast<unsigned char>(flag);
    return DB_OK;
}

int CDBIsFolderRemovable::FillAssetRemovableFlag(CDBAssetRec& rec) {
    int flag = 0;
    const int rc = IsFolderRemovable(rec.FOLDER_ID, flag);
    if (rc != DB_OK) return rc;
    rec.IsRemovable = flag;
    rec.FieldMask |= AssetMask::REMOVABLE;
    return DB_OK;
}

}  // namespace cat
