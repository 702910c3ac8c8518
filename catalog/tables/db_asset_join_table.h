// What the three tables that put assets into groups have in common (assets
// in categories, assets with keywords, assets in collections): one row per
// (group, asset) pair with the asset's place in the group's own order, found
// through a tag on the group, a tag on the asset and a tag on the pair (live
// rows, and deleted ones, which a merge recalls). At most one live row per
// pair: the adds skip or refuse a pair that is there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// One join row as the typed tables below read and write it. GROUP_ID is the
// category, keyword or collection id.
struct CDBJoinRow {
    std::int64_t ID = 0;
    std::int64_t ASSET_ID = 0;
    std::int64_t GROUP_ID = 0;
    int SORT_ORDER = 0;
    CDBTimestamp TS = 0;
};

class CDBAssetJoinTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // Assigns every asset of the list to every group of the list, group by
    // group: a pair that exists counts as done; a missing asset or group
    // answers 1057 and ends the run (the rows added before stay). With
    // notify the change notice is posted once, at the end.
    int AddRecords(const std::int64_t* groupIds, int groupCount, const std::int64_t* assetIds, int assetCount,
                   bool notify = true);
    int AddRecords(std::int64_t groupId, const std::int64_t* assetIds, int count) {
        return AddRecords(&groupId, 1, assetIds, count);
    }
    int AddRecords(std::int64_t groupId, const CDBIDVector& assetIds, bool notify) {
        return AddRecords(&groupId, 1, assetIds.data(), static_cast<int>(assetIds.size()), notify);
    }

    // Removes the assets from the group; a pair that is not there is no
    // error. Every asset is tried: the answer is that of the last.
    int RemoveAssets(std::int64_t groupId, const std::int64_t* assetIds, int count);
    // Removes every row of each asset; stops at the first failure.
    int RemoveAllOfAssets(const std::int64_t* assetIds, int count);
    // Every row of one asset, or of one group: 1017 when there is none.
    int DeleteRowsOfAsset(std::int64_t assetId);
    int DeleteRowsOfGroup(std::int64_t groupId);
    // The asset's place in the group: 1017 for a pair that is not there.
    int GetSortOrder(std::int64_t groupId, std::int64_t assetId, int& order);
    int SetSortOrder(std::int64_t groupId, std::int64_t assetId, int order);
    // The assets of a group, read with the id, folder, file type, name,
    // sort order and reserved text, keyed by asset id.
    int GetAssetList(std::int64_t groupId, CDBAssetList& list);
    // The ids of the group's assets in ascending order, read from the pair
    // tag's keys alone.
    int GetGroupAssetIDs(std::int64_t groupId, CDBIDVector& ids);
    // Keeps those of the ids that the group holds (each looked up by its
    // pair key, without moving the table): with the assets of a smaller
    // group, the assets of both.
    int KeepAssetsOfGroup(std::int64_t groupId, CDBIDVector& ids);
    // The group's (sort order, asset id) pairs in the group's own order:
    // by sort order, then in the order the rows were added.
    int GetGroupAssetOrder(std::int64_t groupId, std::vector<std::pair<int, std::int64_t>>& order);
    // The number of live rows of each group that has any.
    int CountRowsPerGroup(std::map<std::int64_t, long>& counts);
    // 1 when the asset has a live row (1039 without the asset tag).
    int IsAssetJoined(std::int64_t assetId, int& joined);
    // 1 when the group has a live row; always 1013.
    int IsGroupUsed(std::int64_t groupId, int& used);

    // Merge: a source row is matched with a deleted row of the same mapped
    // pair, which is recalled and takes the source's sort order; otherwise
    // a copy is added with the mapped ids. A row of an asset the asset merge
    // refused answers 1062.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // The rows of the listed assets (every live row for an empty list) into
    // the folder, ids kept.
    int CopyAssetRowsTo(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress);
    int CopyWholeTable(const std::string& folder, const std::string& alias, IProgress* progress);
    // The rows of the assets of the backup being made, with their new asset
    // ids; with a root id, the rows of groups in that root are left out.
    // 1046 without the backup's asset table or the group table.
    int CopyTableForBackup(const std::string& folder, unsigned flags, std::int64_t rootId, const std::string& alias,
                           IProgress* progress);

    // Names of the group column and of the tags.
    virtual const char* GroupField() const = 0;
    virtual const char* GroupTag() const = 0;
    virtual const char* PairTag() const = 0;
    virtual const char* DeletedPairTag() const = 0;

protected:
    // One row with the row's sort order: 1016 when the pair exists. The row
    // gets its id.
    int addRow(CDBJoinRow& row, bool notify);
    // The live rows of a group (tag order) or of an asset, each handed to take.
    int walkGroupRows(std::int64_t groupId, const std::function<int(const CDBJoinRow&)>& take);
    int walkAssetRows(std::int64_t assetId, const std::function<int(const CDBJoinRow&)>& take);
    virtual unsigned NoticeBit() const = 0;
    // The table of the groups (referenced ids, merge id map) and, for a
    // rooted tree, the field of its root id.
    virtual CDBTableBase* GroupTable() const = 0;
    virtual const char* GroupRootField() const { return nullptr; }

private:
    void readRow(CDBJoinRow& row);
    int addPair(std::int64_t groupId, std::int64_t assetId, int sortOrder, std::int64_t* newId);
    int deleteRowsBy(const char* tag, std::int64_t id, bool unlockEach);
    int seekPair(const char* tag, std::int64_t groupId, std::int64_t assetId, bool& found);

    // The row's fields, looked up once per open (the group column's name is
    // the typed table's, taken at the first read).
    FieldRef fId_{"ID"}, fAssetId_{"ASSET_ID"}, fGroup_{nullptr}, fSortOrder_{"SORT_ORDER"}, fTs_{"TS"};
};

// A join table over its record class (the group id member named by
// GroupMember).
template <class Rec, std::int64_t Rec::*GroupMember>
class CDBAssetJoinTableOf : public CDBAssetJoinTable {
public:
    using CDBAssetJoinTable::CDBAssetJoinTable;
    using List = CollectionClass<Rec>;

    // One row with the record's sort order: 1016 when the pair exists. The
    // record gets its id.
    int AddRecord(Rec& rec, bool notify) {
        CDBJoinRow row{rec.ID, rec.ASSET_ID, rec.*GroupMember, rec.SORT_ORDER, rec.TS};
        const int rc = addRow(row, notify);
        if (rc == DB_OK) rec.ID = row.ID;
        return rc;
    }
    // The live rows of a group (tag order) or of an asset, keyed by row id.
    int GetGroupJoinList(std::int64_t groupId, List& list) { return walkGroupRows(groupId, adder(list)); }
    int GetAssetJoinList(std::int64_t assetId, List& list) { return walkAssetRows(assetId, adder(list)); }

private:
    static std::function<int(const CDBJoinRow&)> adder(List& list) {
        return [&list](const CDBJoinRow& row) {
            auto rec = std::make_unique<Rec>();
            rec->ID = row.ID;
            rec->ASSET_ID = row.ASSET_ID;
            (*rec).*GroupMember = row.GROUP_ID;
            rec->SORT_ORDER = row.SORT_ORDER;
            rec->TS = row.TS;
            return list.Add(row.ID, std::move(rec));
        };
    }
};

}  // namespace cat
