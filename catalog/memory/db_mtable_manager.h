// The in-memory catalog: one process-wide manager of nine in-memory tables
// (field-set tables, field-set fields, file types, asset types, lookup
// lists and their items, asset-type links, folder roots, folders). It has no
// files; it starts empty and is filled with its defaults when the in-memory
// catalog is created.
#pragma once

#include <memory>
#include <shared_mutex>

#include "catalog/memory/db_mfield_set_field_table.h"
#include "catalog/memory/db_mfile_types.h"
#include "catalog/memory/db_mfolders.h"
#include "catalog/memory/db_mlookup_lists.h"

namespace cat {

class CDBMTableManager {
public:
    // A manager of its own, with empty tables (the process's catalog is the
    // one GetInstance gives).
    CDBMTableManager();
    virtual ~CDBMTableManager();
    CDBMTableManager(const CDBMTableManager&) = delete;
    CDBMTableManager& operator=(const CDBMTableManager&) = delete;

    // The process's manager, made at the first call.
    static std::shared_ptr<CDBMTableManager> GetInstance();

    // The table of each slot; a caller keeps its table alive while it uses it.
    virtual std::shared_ptr<CDBMFieldSetTableTable> GetFieldSetTableTable();
    virtual std::shared_ptr<CDBMFieldSetFieldTable> GetFieldSetFieldTable();
    virtual std::shared_ptr<CDBMFileTypeTable> GetFileTypeTable();
    virtual std::shared_ptr<CDBMAssetTypeTable> GetAssetTypeTable();
    virtual std::shared_ptr<CDBMLookupListTable> GetLookupListTable();
    virtual std::shared_ptr<CDBMLookupListItemTable> GetLookupListItemTable();
    virtual std::shared_ptr<CDBMJoinAssetTypeFileTypeTable> GetJoinAssetTypeFileTypeTable();
    virtual std::shared_ptr<CDBMFolderRootTable> GetFolderRootTable();
    virtual std::shared_ptr<CDBMFolderTable> GetFolderTable();
    // Adds the default types, field-set tables, built-in fields with their
    // lookup lists and the default lookup items (nothing is cleared: a second
    // run adds them again). 513 when all went in, else 613.
    virtual int InitializeTables();

    // Every table, in slot order, to the debugger output.
    void DumpTables();

private:
    template <class T>
    struct Slot {
        std::shared_ptr<T> Get() {
            std::shared_lock<std::shared_mutex> l(lock);
            return table;
        }
        void Set(std::shared_ptr<T> t) {
            std::unique_lock<std::shared_mutex> l(lock);
            table = std::move(t);
        }
        std::shared_mutex lock;
        std::shared_ptr<T> table;
    };

    Slot<CDBMFieldSetTableTable> fieldSetTables_;
    Slot<CDBMFieldSetFieldTable> fieldSetFields_;
    Slot<CDBMFileTypeTable> fileTypes_;
    Slot<CDBMAssetTypeTable> assetTypes_;
    Slot<CDBMLookupListTable> lookupLists_;
    Slot<CDBMLookupListItemTable> lookupListItems_;
    Slot<CDBMJoinAssetTypeFileTypeTable> joinAssetTypeFileTypes_;
    Slot<CDBMFolderRootTable> folderRoots_;
    Slot<CDBMFolderTable> folders_;
};

// The request layer's answers of InitializeTables.
inline constexpr int MEMORY_INIT_OK = 513;
inline constexpr int MEMORY_INIT_FAILED = 613;

}  // namespace cat
