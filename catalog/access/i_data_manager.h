// IDataManager: what code below the data manager (the gateway, directory
// entries, virtual folders) asks of it. The data manager sits above the
// modules that use it; they reach it through this interface, so the build
// keeps no cycle.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "catalog/engine/db_records.h"
#include "core/containers/dir_entry.h"

// The state of one item of a folder, as a root's item table keeps it.
struct CFolderItemState {
    int state = 0;
    std::string path;
};

class IDataManager {
public:
    virtual ~IDataManager() = default;

    // Hands the item's state and path to the root that holds its folder.
    virtual void NotifyItemState(const CFolderItemState& item) = 0;
    // A handle for a path, without a parent hint; empty when nothing matches.
    virtual DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path) = 0;
    // The folder root tree's process-wide lock.
    virtual std::recursive_mutex& GetRootTreeLock() = 0;

    // The entry of a catalog asset record (its folder path filled).
    virtual DirEntryRefCountPtr GetDirEntryFromAssetRec(cat::CDBAssetRec& record, const DirEntryRefCountPtr& parent) = 0;
    // The colour profile cache's state (0 without a cache).
    virtual int GetColorProfileState() = 0;
    // The catalog field of a metadata tag, and the lookup list bound to one;
    // false when the metadata handler has none.
    virtual bool GetTagFieldSetFieldID(int tag, std::int64_t& fieldId) = 0;
    virtual bool GetTagLookupListID(int tag, std::int64_t& listId) = 0;
    // The catalog fields and asset columns of a field selection of the file
    // lists: field ids appended, mask bits added.
    virtual void GetFieldSelectionIDs(int selection, cat::CDBIDVector& fieldIds, std::uint64_t& mask) = 0;

    // A new handle for the entry's current path (empty for an empty entry).
    DirEntryRefCountPtr RefreshDirEntry(const DirEntryRefCountPtr& entry);
    // The same for every entry, in order (the table keeps no empty handle:
    // an entry that is gone leaves no slot).
    void RefreshDirEntries(const CDirRefTable& entries, CDirRefTable& refreshed);
};
