// The in-memory catalog's folder roots and folders: a root comes with its
// own folder (parent 0, named "\"); every other folder hangs under a parent
// and its name is unique, letter case ignored, among that parent's children.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/memory/db_mtable_base.h"

namespace cat {

class CDBMFolderTable;

class CDBMFolderRootTable
    : public CDBMMappedTable<std::int64_t, CDBFolderRootRec, CDBFolderRootList, &CDBFolderRootRec::FOLD_RT_ID> {
public:
    CDBMFolderRootTable() : CDBMMappedTable("FolderRootTable") {}

    // Adds the root, then its own folder in the folder table (whose id goes
    // to rootFolderId). 1030 when an argument is missing.
    int AddFolderRoot(CDBMFolderTable* folders, CDBFolderRootRec* rec, std::int64_t* rootFolderId);
    // The first root, in id order, of that name (letter case ignored).
    int GetFolderRootByName(const std::string& name, CDBFolderRootRec& rec);

protected:
    std::string DebugLine(const CDBFolderRootRec& rec) const override;
};

class CDBMFolderTable
    : public CDBMMappedTable<std::int64_t, CDBFolderRec, CDBFolderList, &CDBFolderRec::FOLDER_ID> {
public:
    CDBMFolderTable() : CDBMMappedTable("FolderTable") {}

    // The root's own folder: parent 0, name "\", not excluded.
    int AddRootFolder(std::int64_t rootId, std::int64_t& folderId);
    // The first child of the parent of that name (letter case ignored);
    // 1017 leaves folderId as it was.
    int FindChildFolder(std::int64_t parentId, const std::string& name, std::int64_t& folderId);
    // Adds the folder under the parent: 1030 when the parent or the
    // record's root is not above 0, 1016 when the parent has a child of
    // that name. The record gets its id and parent only on success.
    int AddFolder(std::int64_t parentId, CDBFolderRec& rec);
    // The child of that name, added (excluded with exclude) when missing
    // and create is set; created tells which.
    int GetOrAddChildFolder(std::int64_t rootId, std::int64_t parentId, const std::string& name, bool create,
                            bool exclude, int& created, std::int64_t& folderId);
    // As GetOrAddChildFolder into a record; with parent 0 the name must be
    // "\" (else 1030) and the answer is the root's own folder.
    int LookupFolder(std::int64_t rootId, std::int64_t parentId, const std::string& name, bool create, bool exclude,
                     int& created, CDBFolderRec& rec);

protected:
    std::string DebugLine(const CDBFolderRec& rec) const override;

private:
    // Under additions_: the duplicate check and the addition.
    int addFolderLocked(std::int64_t parentId, CDBFolderRec& rec);

    // Serialises the additions, so one child of a name is made only once.
    std::mutex additions_;
};

}  // namespace cat
