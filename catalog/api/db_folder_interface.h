// The catalog API for folder roots and folders.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_folder_table.h"

namespace cat {

class CDBFolderInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    // Adds a root and its top folder.
    int AddFolderRoot(CDBFolderRootRec* rec, std::int64_t* topFolderId);
    int EditFolderRoot(CDBFolderRootRec* rec);
    // Appends a root row with the record's values and no top folder (for the
    // version converters).
    int AddFolderRootDirect(CDBFolderRootRec* rec);
    int GetFolderRoot(CDBFolderRootRec* rec);
    int GetFolderRootRecs(CDBFolderRootList* list);
    int GetFolderRootByDBRootPath(const std::string& path, CDBFolderRootRec* rec);
    int GetFolderRootRec(CDBFolderRootRec* rec) { return GetFolderRoot(rec); }
    // Every root, in root-id order.
    int GetFolderRootList(CDBFolderRootList* list) { return GetFolderRootRecs(list); }
    // Empties the list, then copies every root of type "Local" (any letter
    // case) into it, in root-id order.
    int GetLocalFolderRootRecs(CDBFolderRootList* list);
    // exists = 1 when a live root has that name (compared in upper case) and
    // exactly that type; 1030 for an empty name or type.
    int DoesRootWithNameAndTypeExist(const std::string& name, const std::string& type, int* exists);
    // The live root of type "PhotoDisc" with that name (compared in upper
    // case); the record's id is cleared first; 1017 when there is none.
    int GetPhotoDiscFolderRootRec(const std::string& name, CDBFolderRootRec* rec);
    // The first root, in root-id order, whose catalog root path, disc id or
    // plug-and-play id equals the text (any letter case). 1013 also when
    // none matches: the record is then left as given, so an id of 0 tells
    // the caller that nothing matched.
    int GetFolderRootRecByRootPath(const std::string& path, CDBFolderRootRec* rec);
    int GetFolderRootRecByDiscID(const std::string& discId, CDBFolderRootRec* rec);
    int GetFolderRootRecByPnPID(const std::string& pnpId, CDBFolderRootRec* rec);
    // Deletes a root whose top folder is empty: 1018 while the top folder
    // holds assets or sub-folders, 1017 when the root has no top folder.
    int DeleteFolderRoot(std::int64_t rootId);
    int GetTopFolderID(std::int64_t rootId, std::int64_t* id);
    int AddFolder(std::int64_t parentId, CDBFolderRec* rec);
    int EditFolder(CDBFolderRec* rec);
    // Appends a folder row with the record's root and parent and attributes
    // 0 (for the version converters).
    int AddFolderDirect(CDBFolderRec* rec);
    int GetFolder(CDBFolderRec* rec);
    // The row with that id; 1017 when absent.
    int GetFolderInfo(std::int64_t folderId, CDBFolderRec* rec);
    int GetChildFolders(std::int64_t parentId, CDBFolderList* list);
    int GetChildList(std::int64_t parentId, CDBFolderList* list) { return GetChildFolders(parentId, list); }
    // Inserts the folder's id and the ids of every folder below it (the
    // flag, which would add the folder's own id, changes nothing).
    int GetContainingFolderIDs(std::int64_t folderId, std::set<std::int64_t>* ids, int includeSelf);
    int FindFolderIDsByName(const std::string& name, CDBIDVector* ids);
    // Appends the folder's path below its root; on failure the text is emptied.
    int GetFolderPath(std::int64_t folderId, std::string* path);
    // The folder and everything below it; with no folder (0) the tree of
    // the root's top folder.
    int GetFolderTree(std::int64_t rootId, std::int64_t folderId, CDBFolderTree* tree);
    // A folder by its path below a root, created on demand.
    int GetFolderIDByPath(std::int64_t rootId, const std::string& path, int create, std::int64_t* id);
    // A folder by name in a parent, created on demand; without a parent
    // (0) only the name "\" is taken, for the root's top folder (1030 for
    // any other name).
    int GetFolderID(std::int64_t rootId, std::int64_t parentId, const std::string& name, int create, int exclude,
                    int* created, std::int64_t* id);
    // A folder by its path below a root, created on demand; created levels
    // are excluded when exclude is set or a folder above them is.
    int GetFolderID(std::int64_t rootId, const std::string& path, int create, int exclude, int* created,
                    std::int64_t* id);
    // A folder by full path ("<catalog root path>/..." or "<drive>:/..."),
    // each created level getting its folder-entry asset row.
    int GetFolderIDByFullPath(const std::string& fullPath, int create, int exclude, int* created, std::int64_t* id);
    // As the GetFolderID forms, then the folder's row.
    int GetFolderInfo(std::int64_t rootId, std::int64_t parentId, const std::string& name, int create, int exclude,
                      int* created, CDBFolderRec* rec);
    int GetFolderInfo(std::int64_t rootId, const std::string& path, int create, int exclude, int* created,
                      CDBFolderRec* rec);
    // Deletes an empty folder: 1018 while it has sub-folders or assets.
    int DeleteFolder(std::int64_t folderId) { return DeleteFolder(folderId, 0); }
    // Without force, 1018 for a folder holding assets or sub-folders; with
    // force the folder, everything below it and their assets go. A top
    // folder is emptied but kept, so its root keeps its tree.
    int DeleteFolder(std::int64_t folderId, int force);
    // Moves the folder under another parent in the given root (its
    // sub-folders follow) and reads it back into rec when given.
    int MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId, CDBFolderRec* rec);
    // Moves a catalogued folder, with everything in it, to the place the
    // path names in the root: a folder catalogued there (created when
    // missing) is replaced by it, taking its name and parent. 1030 when the
    // path leads to the folder itself or below it.
    int RebindFolder(std::int64_t folderId, std::int64_t rootId, const std::string& path);
    // Excludes the folder and everything below it (exclude non-zero) or
    // takes them back in. Excluding marks the folder's entry among its
    // parent's assets (1017 when a folder below the top has none, and then
    // nothing changes) and removes the assets of the folder and of every
    // folder below it; then each folder of the tree gets the state (1, or
    // 255 stored as -1). Everything that changed is announced.
    int SetFolderExclusionState(std::int64_t folderId, int exclude);
    // Appends the path of every excluded folder of the root, the folders
    // below an excluded one left out; 1017 for a root that is not there.
    int GetExclusionPaths(std::int64_t rootId, std::vector<std::string>* paths);

private:
    // The first root, in root-id order, for which match is true; status
    // 1013 and null when none.
    template <class Match>
    int findRoot(Match match, CDBFolderRootList& roots, CDBFolderRootRec*& found);
};

}  // namespace cat
