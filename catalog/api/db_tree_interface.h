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

    // ---- trees under roots (categories, collections) ----
    // The root, and with createTop its top item of the root's name (whose
    // id goes to topId, 0 without).
    template <class Roots, class RootRec>
    int addRoot(Roots& roots, RootRec* rec, std::int64_t RootRec::*idMember, std::int64_t* topId, bool createTop) {
        if (!rec) return DB_BAD_ARGUMENT;
        if (ReadOnly()) return DB_READ_ONLY;
        if (topId) *topId = 0;
        int rc = roots.AddRecord(*rec);
        if (rc != DB_OK || !createTop) return rc;
        CDBTreeRec top;
        top.ROOT_ID = (*rec).*idMember;
        top.NAME = rec->NAME;
        rc = Tree()->AddRecord(0, top, true);
        if (rc == DB_OK && topId) *topId = top.ID;
        return rc;
    }
    // The root's top item with everything below it, then the root.
    int deleteRoot(CDBTableBase& roots, std::int64_t rootId);
    // Moves the item under the new parent in the new root; new root 0 makes
    // it the top of a root of its own (the new parent must be 0 too), made
    // from its old root under its name. The top item of a root that leaves
    // it takes the root away.
    template <class Roots, class RootRec>
    int moveRootedTree(Roots& roots, std::int64_t RootRec::*idMember, std::int64_t id, std::int64_t newRootId,
                       std::int64_t newParentId) {
        if (ReadOnly()) return DB_READ_ONLY;
        CDBTreeRec rec;
        rec.ID = id;
        int rc = Tree()->GetRecord(rec);
        if (rc != DB_OK) return rc;
        if ((rc = checkMoveTarget(id, newParentId)) != DB_OK) return rc;
        const std::int64_t oldRootId = rec.ROOT_ID;
        if (newRootId == 0) {
            if (newParentId != 0) return DB_BAD_ARGUMENT;
            RootRec root;
            root.*idMember = oldRootId;
            if ((rc = roots.GetRecord(root)) != DB_OK) return rc;
            root.*idMember = 0;
            root.NAME = rec.NAME;
            if ((rc = roots.AddRecord(root)) != DB_OK) return rc;
            newRootId = root.*idMember;
        }
        if ((rc = Tree()->MoveTree(id, newRootId, newParentId)) != DB_OK) return rc;
        // A move within the root keeps it.
        if (rec.PRNT_ID == 0 && newRootId != oldRootId) rc = roots.DeleteRecordByID(oldRootId);
        return rc;
    }

private:
    // The ids of the selection, kept between status lists.
    std::unique_ptr<CDBTempIDTable> statusIds_;
};

}  // namespace cat
