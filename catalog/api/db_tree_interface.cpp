#include "catalog/api/db_tree_interface.h"

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/tables/db_temp_id_table.h"
#include "platform/xbase/relate4.h"

namespace cat {

CDBTreeInterface::CDBTreeInterface(CDBInterfaceContext* core) : CDBInterfaceBase(core) {}

CDBTreeInterface::~CDBTreeInterface() = default;

int CDBTreeInterface::addItem(std::int64_t parentId, CDBTreeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tree()->AddRecord(parentId, *rec, true);
}

int CDBTreeInterface::editItem(CDBTreeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tree()->EditRecord(*rec);
}

int CDBTreeInterface::getItem(std::int64_t id, CDBTreeRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    rec->ID = id;
    return Tree()->GetRecord(*rec);
}

int CDBTreeInterface::getTree(std::int64_t id, CDBTreeList* tree) {
    if (!tree) return DB_BAD_ARGUMENT;
    return Tree()->GetTree(id, *tree);
}

int CDBTreeInterface::deleteItem(std::int64_t id, bool force) {
    if (ReadOnly()) return DB_READ_ONLY;
    int has = 0;
    int rc = Tree()->HasChildren(id, has);
    if (rc != DB_OK) return rc;
    if (has && !force) return DB_IN_USE;
    return Tree()->DeleteRecord(id);
}

int CDBTreeInterface::checkMoveTarget(std::int64_t id, std::int64_t newParentId) {
    if (newParentId == 0) return DB_OK;
    // Walk up from the new parent: meeting the item means a cycle.
    CDBTreeRec node;
    for (std::int64_t at = newParentId; at != 0; at = node.PRNT_ID) {
        if (at == id) return DB_BAD_ARGUMENT;
        node.ID = at;
        if (const int rc = Tree()->GetRecord(node); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBTreeInterface::copyTree(std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId,
                               std::int64_t* newId,
                               const std::function<int(const CDBTreeRec&, const CDBTreeRec&)>& copied) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBTreeList tree;
    int rc = Tree()->GetTree(sourceId, tree);
    if (rc != DB_OK) return rc;
    std::map<std::int64_t, std::int64_t> newIds;
    newIds[tree.At(0)->PRNT_ID] = newParentId;
    for (std::size_t i = 0; i < tree.Count() && rc == DB_OK; ++i) {
        const CDBTreeRec& original = *tree.At(i);
        CDBTreeRec copy;
        copy.NAME = original.NAME;
        copy.ATTRIBS = original.ATTRIBS;
        copy.ICON_ID = original.ICON_ID;
        copy.ROOT_ID = newRootId;
        if ((rc = Tree()->AddRecord(newIds[original.PRNT_ID], copy, false)) != DB_OK) break;
        newIds[original.ID] = copy.ID;
        std::vector<std::pair<int, std::int64_t>> order;
        if ((rc = Joins()->GetGroupAssetOrder(original.ID, order)) != DB_OK) break;
        CDBIDVector assets;
        for (const auto& [sort, asset] : order) assets.push_back(asset);
        // The copy keeps its place even when some asset could not be assigned.
        if (!assets.empty()) (void)Joins()->AddRecords(copy.ID, assets, true);
        if (copied) rc = copied(original, copy);
    }
    if (newId) *newId = newIds.count(sourceId) ? newIds[sourceId] : 0;
    return rc;
}

int CDBTreeInterface::addAssets(const std::int64_t* itemIds, int itemCount, const std::int64_t* assetIds,
                                int assetCount) {
    if ((itemCount > 0 && !itemIds) || (assetCount > 0 && !assetIds)) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Joins()->AddRecords(itemIds, itemCount, assetIds, assetCount);
}

int CDBTreeInterface::removeAssets(std::int64_t itemId, const std::int64_t* assetIds, int count) {
    if (count > 0 && !assetIds) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Joins()->RemoveAssets(itemId, assetIds, count);
}

int CDBTreeInterface::removeAllOfAssets(const std::int64_t* assetIds, int count) {
    if (count > 0 && !assetIds) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Joins()->RemoveAllOfAssets(assetIds, count);
}

int CDBTreeInterface::isAssigned(const std::int64_t* assetIds, int* flags, int count) {
    if (!assetIds || !flags) return DB_BAD_ARGUMENT;
    for (int i = 0; i < count; ++i)
        if (const int rc = Joins()->IsAssetJoined(assetIds[i], flags[i]); rc != DB_OK) return rc;
    return DB_OK;
}

int CDBTreeInterface::getSortOrder(std::int64_t itemId, std::int64_t assetId, int* order) {
    if (!order) return DB_BAD_ARGUMENT;
    return Joins()->GetSortOrder(itemId, assetId, *order);
}

int CDBTreeInterface::setSortOrder(std::int64_t itemId, std::int64_t assetId, int order) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Joins()->SetSortOrder(itemId, assetId, order);
}

int CDBTreeInterface::forEachJoinList(std::int64_t itemId, bool includeSub, const std::function<int(std::int64_t)>& take) {
    CDBIDVector items{itemId};
    if (includeSub) {
        items.clear();
        if (const int rc = Tree()->GetSubtreeIDs(itemId, items); rc != DB_OK) return rc;
    }
    for (std::int64_t id : items)
        if (const int rc = take(id); rc != DB_OK) return rc;
    return DB_OK;
}

int CDBTreeInterface::statusList(int count, const std::int64_t* assetIds, CDBItemStatusMap* status) {
    if (!status || (count > 0 && !assetIds)) return DB_BAD_ARGUMENT;
    CDBAssetJoinTable* joins = Joins();
    if (!joins->IsOpen()) return DB_TABLE_NOT_OPEN;
    // The selection's table is made at the first call and emptied at the
    // next ones; each id goes in once.
    int rc = DB_OK;
    if (!statusIds_) {
        auto ids = std::make_unique<CDBTempIDTable>(core_);
        if ((rc = ids->CreateTable()) != DB_OK) return rc;
        statusIds_ = std::move(ids);
    } else if ((rc = statusIds_->Clear()) != DB_OK) {
        return rc;
    }
    if ((rc = statusIds_->AddIDArray(assetIds, count)) != DB_OK) return rc;
    // The selection joined to the assignments through the asset tag, one
    // row per assignment, sorted by item: each item's rows form one run,
    // whose length is the number of selected assets the item holds.
    xbase::Relate4set rel(*statusIds_->GetData4());
    xbase::Tag4 byAsset = joins->GetTag("ASS_ID_TAG");
    if (!byAsset.isValid()) return DB_NO_TAG;
    xbase::Relate4 slave = rel.createSlave(*joins->GetData4(), "TEMPID", byAsset);
    if (!slave.isValid()) return DB_KIT_ERROR;
    slave.type(xbase::relate4scan);
    slave.errorAction(xbase::relate4skipRec);
    const std::string sort = std::string(joins->GetData4()->alias()) + "->" + joins->GroupField();
    rel.sortSet(sort.c_str());
    std::int64_t current = 0;
    int run = 0;
    auto store = [&] {
        if (current != 0 && run > 0) (*status)[current] = run == count ? 2 : 1;
    };
    int kit = rel.top();
    for (; kit == 0; kit = rel.skip(1)) {
        if (joins->GetData4()->deleted()) continue;
        const std::int64_t item = joins->GetIDField(joins->GroupField());
        if (item == current) {
            if (item != 0) ++run;
            continue;
        }
        store();
        current = item;
        run = 1;
    }
    store();
    rel.free();
    return kit == xbase::r4eof ? DB_OK : joins->MapKitResult(kit);
}

int CDBTreeInterface::mergeItems(std::int64_t sourceId, std::int64_t targetId) {
    if (sourceId <= 0 || targetId <= 0) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    std::vector<std::pair<int, std::int64_t>> order;
    int rc = Joins()->GetGroupAssetOrder(sourceId, order);
    if (rc != DB_OK) return rc;
    CDBIDVector assets;
    for (const auto& [sort, asset] : order) assets.push_back(asset);
    return Joins()->AddRecords(targetId, assets, true);
}

int CDBTreeInterface::deleteRoot(CDBTableBase& roots, std::int64_t rootId) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBTreeRec top;
    int rc = Tree()->GetTopRecord(rootId, top);
    if (rc == DB_OK) rc = deleteItem(top.ID, true);
    if (rc == DB_OK) rc = roots.DeleteRecordByID(rootId);
    return rc;
}

int CDBTreeInterface::itemAssetCounts(std::map<std::int64_t, long>* counts) {
    if (!counts) return DB_BAD_ARGUMENT;
    return Joins()->CountRowsPerGroup(*counts);
}

int CDBTreeInterface::itemAssetIDs(std::int64_t itemId, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    return Joins()->GetGroupAssetIDs(itemId, *ids);
}

}  // namespace cat
