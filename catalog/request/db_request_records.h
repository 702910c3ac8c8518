// Records that travel through the request layer beside the tables' own:
// status lists, progress reports, restore records, the name records of
// asset lookups, the unordered id set, and the operations of the folder-root
// list and the lookup-list item that callers of requests use.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/api/db_query_interface.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"

namespace cat {

// One element of a status list: a category, collection or keyword id and 1
// when some of the given assets carry it, 2 when all do. A plain record:
// status lists are allocated without constructors.
struct StatusListEntry {
    std::int64_t ID;
    std::int32_t Status;
};

// The report a progress call-back receives: the result (513 while running and
// on success, else the failure code), two fields always 0, and the percent.
struct CDBRequestProgress {
    std::uint32_t Result = 513;
    std::uint32_t Reserved1 = 0;
    std::uint32_t Reserved2 = 0;
    std::uint32_t Percent = 0;
};

// One asset to restore: an id and two texts.
struct CDBRestoreAssetRec {
    virtual ~CDBRestoreAssetRec() = default;
    std::int64_t ID = 0;
    std::string Text1, Text2;
};

// A (folder, file name) pair to resolve to an asset, added when asked.
using CDBQueryAssetNameRec = CDBAssetLookupItem;

// An unordered set of unique ids.
class CDBIDSet {
public:
    virtual ~CDBIDSet() = default;
    // True when inserted; an id already present stays as it is.
    bool Insert(std::int64_t id) { return ids_.insert(id).second; }
    bool Find(std::int64_t id) const { return ids_.count(id) != 0; }
    void Clear() {
        ids_.clear();
        ids_.rehash(8);
    }
    std::size_t Count() const { return ids_.size(); }

private:
    std::unordered_set<std::int64_t> ids_ = std::unordered_set<std::int64_t>(8);
};

// Adds the records in order under their root ids: false at the first id
// already present when the list does not replace (the rest not added).
bool AddFolderRoots(CDBFolderRootList& list, const CDBFolderRootRec* recs, int count);
// The first root, in list order, whose key (its catalog root path) equals the
// text in any letter case; null when none.
CDBFolderRootRec* FindFolderRootByKey(CDBFolderRootList& list, const std::string& key);
// Empties out, then appends every root of type "Local" (any letter case),
// as copies when copies is set, else the list's own records.
void GetLocalFolderRoots(CDBFolderRootList& list, std::vector<CDBFolderRootRec*>& out, bool copies);
// "LLItemID %4I64u, LLID %4I64u, TS %21s, Key %12s, Value %28s".
std::string LookupListItemDebugLine(const CDBLookupListItemRec& item);
// The order of lookup items in lists: by value, in any letter case.
bool LookupListItemBefore(const CDBLookupListItemRec& a, const CDBLookupListItemRec& b);

}  // namespace cat
