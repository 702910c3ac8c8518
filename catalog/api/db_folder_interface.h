// The catalog API for folder roots and folders.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"

namespace cat {

class CDBFolderInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    // Adds a root and its top folder.
    int AddFolderRoot(CDBFolderRootRec* rec, std::int64_t* topFolderId);
    int EditFolderRoot(CDBFolderRootRec* rec);
    int GetFolderRoot(CDBFolderRootRec* rec);
    int GetFolderRootRecs(CDBFolderRootList* list);
    int GetFolderRootByDBRootPath(const std::string& path, CDBFolderRootRec* rec);
    int GetTopFolderID(std::int64_t rootId, std::int64_t* id);
    int AddFolder(std::int64_t parentId, CDBFolderRec* rec);
    int EditFolder(CDBFolderRec* rec);
    int GetFolder(CDBFolderRec* rec);
    int GetChildFolders(std::int64_t parentId, CDBFolderList* list);
    int FindFolderIDsByName(const std::string& name, CDBIDVector* ids);
    int GetFolderPath(std::int64_t folderId, std::string* path);
    // A folder by its path below a root, created on demand.
    int GetFolderIDByPath(std::int64_t rootId, const std::string& path, int create, std::int64_t* id);
    // Deletes an empty folder: 1018 while it has sub-folders or assets.
    int DeleteFolder(std::int64_t folderId);
};

}  // namespace cat
