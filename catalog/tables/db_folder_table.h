// "Folder": the folder tree of each folder root. A top folder is named "\"
// and has parent 0; names are unique among siblings regardless of case.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBAssetTable;
class CDBFolderRootTable;

// A folder and the folders below it, each before its children.
class CDBFolderTree : public CollectionClass<CDBFolderRec> {};

class CDBFolderTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Folder"; }
    const char* IDFieldName() const override { return "FOLDER_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    int AddTopFolder(std::int64_t rootId, std::int64_t& folderId);
    int AddFolder(std::int64_t parentId, CDBFolderRec& rec);
    // Appends the row as the record gives it, without checks (attribute bits 0).
    int AddRecordDirect(const CDBFolderRec& rec);
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
    int FindChildByName(std::int64_t parentId, const std::string& name, std::int64_t& id);
    int EditRecord(CDBFolderRec& rec);
    int GetRecord(CDBFolderRec& rec);
    int ReadRecord(CDBFolderRec& rec);
    int GetTopFolderID(std::int64_t rootId, std::int64_t& id);
    int GetChildList(std::int64_t parentId, CDBFolderList& list);
    int FindFolderIDsByName(const std::string& name, CDBIDVector& ids);
    // The folder's path below its root: the names from the top folder down,
    // each followed by '/'; empty for a top folder.
    int GetFolderPath(std::int64_t folderId, std::string& path);
    // Resolves a relative path below a root's top folder, creating the
    // missing folders when asked ("a/b/c", '/' or '\' separated).
    int GetFolderIDByPath(std::int64_t rootId, const std::string& path, bool create, std::int64_t& id);
    // The same with the whole contract: a text up to and including the first
    // '>' (the catalog form "<root path>/...") is dropped, as is a leading
    // drive component (one holding ':') or the server of a network path
    // ("//server/..." or "\\server\..."). Levels created below an excluded
    // folder, or with exclude set, are excluded too. With an asset table,
    // each new level first gets its folder-entry asset row in its parent
    // (taken back when the folder cannot be added). created is 1 when any
    // level was created. The folder-creation lock is taken at the first
    // level to create and held to the end of the walk.
    int GetFolderIDByPath(std::int64_t rootId, const std::string& path, bool create, bool exclude, int& created,
                          std::int64_t& id, CDBAssetTable* assets);
    // A full path: "<catalog root path>/folders..." resolved through the
    // root's catalog root path; "/mount/point/folders..." (or a network path
    // "//server/share/folders...") through the root whose name is the
    // longest leading part of it; else "<drive>:/folders..." through the
    // root named like the drive part. 1030 for an empty path, 1017 for an
    // unknown root.
    int GetFolderIDByFullPath(const std::string& fullPath, bool create, bool exclude, int& created, std::int64_t& id,
                              CDBAssetTable* assets);
    // The named child of the parent, added (under the creation lock) when
    // asked and missing.
    int GetOrAddChildFolder(std::int64_t rootId, std::int64_t parentId, const std::string& name, bool create,
                            bool exclude, int& created, std::int64_t& id);
    // The folder and every folder below it, each before its children and
    // the children in "PRID_TAG" order; 1017 when the folder is not there.
    // A failure below the folder empties ids.
    int GetSubtreeIDs(std::int64_t folderId, CDBIDVector& ids);
    int GetSubtreeIDSet(std::int64_t folderId, std::set<std::int64_t>& ids);
    // The live folders of every root of the type (exact); 1024 without the
    // FolderRoot table.
    int GetFolderIDsOfRootType(const std::string& rootType, std::set<std::int64_t>& ids);
    // True when the folder's root has the type "Local".
    bool IsFolderOnLocalRoot(std::int64_t id);
    // Appends the path (as GetFolderPath gives it) of every excluded folder
    // at or below the folder; the folders below an excluded one are not
    // visited, the others' children in "PRID_TAG" order. 1017 when the
    // folder is not there.
    int GetExclusionPaths(std::int64_t folderId, std::vector<std::string>& paths);
    // The records of the folder and every folder below it, in the order of
    // GetSubtreeIDs. A failure below the folder empties the tree.
    int GetFolderTree(std::int64_t folderId, CDBFolderTree& tree);
    // Flags the folder and everything below it as deleted; 1018 when it has
    // sub-folders and those are not allowed.
    int DeleteFolderTree(std::int64_t folderId, bool subfoldersAllowed);
    // Puts the folder under a new parent in a new root; its sub-folders
    // follow it into the new root. Refused with 1030 when the new parent is
    // the folder itself or lies below it, with 1017 when the new parent is
    // not a live folder, and with 1016 when the new parent already has a
    // child of the folder's name.
    int MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId);
    // True only for a live or deleted row of that id whose IS_EXCLUDE is 1.
    bool IsFolderExcluded(std::int64_t id);

    // ---- folder trees between catalogs ----
    // Writes Folder and FolderRoot tables into the target folder holding the
    // listed folders with every ancestor (ids kept) and their roots; 1017
    // for a folder or ancestor that is not there.
    int CopyFoldersForExport(const std::string& target, const CDBIDVector& folderIds, IProgress* progress);
    // Writes the FolderRoot and Folder tables of the backup being made into
    // the target folder: each asset's target location gives its root and
    // folders (new ids), whose folder entries go into the assets table
    // given; the backup's asset rows get their root and folder. 1024
    // without the backup's asset table, 1048 for a location that cannot be
    // split.
    int BuildBackupFolderTables(const std::string& target, int value, CDBAssetTable* assets, IProgress* progress);
    // A root, with its top folder, from a location's root part
    // "<name,disc id,type[,...]>" in the scratch tables given.
    int AddRootFromBackupLocation(const std::string& rootPart, std::int64_t& rootId, CDBFolderTable& folders,
                                  CDBFolderRootTable& roots);
    // Merges the folder trees of the roots the root merge mapped: each
    // folder is matched by name under its mapped parent (a top folder with
    // the root's top folder) or added; the other catalog's documents and
    // desktop folders (from its export information) map onto the paths
    // given here, made when missing.
    int MergeFolderTreeFrom(CDBFolderTable& other, unsigned short flags, const std::string* myDocuments,
                            const std::string* desktop, IProgress* progress);

    // Serialises look-up-then-create of folders across every connection of the process.
    static std::mutex& CreationLock();

private:
    // Every field of a row but its place in the tree, which only an add
    // sets: for its adds and its edit.
    void writeFields(const CDBFolderRec& rec);
    void writePlace(std::int64_t rootId, std::int64_t parentId);
};

}  // namespace cat
