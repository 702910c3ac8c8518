// What the category, collection and keyword interfaces share: the upkeep of
// a tree of named items (add, edit, move, copy, delete with the assignments
// below) and the assignment of assets to its items (add, remove, sort order,
// join lists, merges and the status list of a selection of assets).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "catalog/api/db_interface_base.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_tree_tables.h"

namespace cat {

class CDBTempIDTable;

// Item id to 2 when the item holds every asset of a selection, 1 when it
// holds some; an item that holds none has no entry.
using CDBItemStatusMap = std::map<std::int64_t, int>;

class CDBTreeInterface : public CDBInterfaceBase {
public:
    explicit CDBTreeInterface(CDBInterfaceContext* core);
    ~CDBTreeInterface() override;

protected:
    virtual CDBTreeTable* Tree() const = 0;
    virtual CDBAssetJoinTable* Joins() const = 0;

    // ---- the tree ----
    int addItem(std::int64_t parentId, CDBTreeRec* rec);
    int editItem(CDBTreeRec* rec);
    int getItem(std::int64_t id, CDBTreeRec* rec);
    int getTree(std::int64_t id, CDBTreeList* tree);
    // 1018 when the item has children and force is clear; else the item,
    // everything below it and all their assignments go.
    int deleteItem(std::int64_t id, bool force);
    // 1030 when the new parent is the item or lies below it.
    int checkMoveTarget(std::int64_t id, std::int64_t newParentId);
    // Copies the item and everything below it under the new parent (and
    // root), each copy with the assets of its original; copied, when given,
    // runs for each (original, copy) pair after its assets are assigned and
    // may end the copy with a failure.
    int copyTree(std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId, std::int64_t* newId,
                 const std::function<int(const CDBTreeRec& original, const CDBTreeRec& copy)>& copied = {});

    // ---- assignments ----
    int addAssets(const std::int64_t* itemIds, int itemCount, const std::int64_t* assetIds, int assetCount);
    int removeAssets(std::int64_t itemId, const std::int64_t* assetIds, int count);
    int removeAllOfAssets(const std::int64_t* assetIds, int count);
    int isAssigned(const std::int64_t* assetIds, int* flags, int count);
    int getSortOrder(std::int64_t itemId, std::int64_t assetId, int* order);
    int setSortOrder(std::int64_t itemId, std::int64_t assetId, int order);
    // The item's join rows and, with includeSub, those of every item below
    // it, handed to take; the list is the caller's to clear.
    int forEachJoinList(std::int64_t itemId, bool includeSub, const std::function<int(std::int64_t)>& take);
    int statusList(int count, const std::int64_t* assetIds, CDBItemStatusMap* status);
    // Assigns to the target every asset the source holds.
    int mergeItems(std::int64_t sourceId, std::int64_t targetId);
    // The number of assets of each item that has any, read from the pair
    // tag's keys.
    int itemAssetCounts(std::map<std::int64_t, long>* counts);
    // The ids of the item's assets in ascending order.
    int itemAssetIDs(std::int64_t itemId, CDBIDVector* ids);

private:
    // The ids of the selection, kept between status lists.
    std::unique_ptr<CDBTempIDTable> statusIds_;
};

}  // namespace cat
