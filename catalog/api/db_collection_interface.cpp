#include "catalog/api/db_collection_interface.h"

#include "catalog/api/db_smart_collection.h"

namespace cat {

CDBTreeTable* CDBCollectionInterface::Tree() const { return Tables()->CollectionTable(); }
CDBAssetJoinTable* CDBCollectionInterface::Joins() const { return Tables()->CollectionAssetTable(); }

int CDBCollectionInterface::AddCollection(std::int64_t parentId, std::int64_t, CDBCollectionRec* rec) {
    if (!rec || rec->ROOT_ID <= 0) return DB_BAD_ARGUMENT;
    return addItem(parentId, rec);
}

int CDBCollectionInterface::AddCollectionDirect(CDBCollectionRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->CollectionTable()->AddRecordDirect(*rec);
}

int CDBCollectionInterface::AddCollectionRoot(CDBCollectionRootRec* rec, std::int64_t* collectionId, bool createTop) {
    return addRoot(*Tables()->CollectionRootTable(), rec, &CDBCollectionRootRec::CLR_ROOTID, collectionId, createTop);
}

int CDBCollectionInterface::EditCollection(CDBCollectionRec* rec) { return editItem(rec); }

int CDBCollectionInterface::EditCollectionRoot(CDBCollectionRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBCollectionRec top;
    const int rc = Tables()->CollectionTable()->GetRootCollection(rec->CLR_ROOTID, top);
    if (rc != DB_OK) return rc;
    top.NAME = rec->NAME;
    return Tables()->CollectionTable()->EditRecord(top);
}

int CDBCollectionInterface::DeleteCollection(std::int64_t collectionId, bool force) {
    return deleteItem(collectionId, force);
}

int CDBCollectionInterface::DeleteCollectionRoot(std::int64_t rootId) {
    return deleteRoot(*Tables()->CollectionRootTable(), rootId);
}

int CDBCollectionInterface::GetCollectionInfo(std::int64_t collectionId, CDBCollectionRec* rec) {
    return getItem(collectionId, rec);
}

int CDBCollectionInterface::GetCollectionIDByRootID(std::int64_t rootId, std::int64_t* collectionId) {
    if (!collectionId) return DB_BAD_ARGUMENT;
    CDBCollectionRec top;
    const int rc = Tables()->CollectionTable()->GetRootCollection(rootId, top);
    if (rc == DB_OK) *collectionId = top.ID;
    return rc;
}

int CDBCollectionInterface::GetCollectionRootList(CDBCollectionRootList* list, long* count) {
    if (!list) return DB_BAD_ARGUMENT;
    if (count) *count = Tables()->CollectionRootTable()->GetFileRecordCount();
    return Tables()->CollectionRootTable()->GetRecordList(list);
}

int CDBCollectionInterface::GetCollectionTree(std::int64_t, std::int64_t collectionId, int, CDBCollectionTree* tree) {
    return getTree(collectionId, tree);
}

int CDBCollectionInterface::MoveCollectionTree(std::int64_t collectionId, std::int64_t newRootId,
                                               std::int64_t newParentId) {
    return moveRootedTree(*Tables()->CollectionRootTable(), &CDBCollectionRootRec::CLR_ROOTID, collectionId,
                          newRootId, newParentId);
}

int CDBCollectionInterface::CopyCollectionTree(std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId,
                                               std::int64_t, std::int64_t* newId) {
    CDBCollectionQueryTable* rules = Tables()->CollectionQueryTable();
    return copyTree(sourceId, newRootId, newParentId, newId, [&](const CDBTreeRec& original, const CDBTreeRec& copy) {
        CDBCollectionQueryList list;
        const int rc = rules->GetRuleList(original.ID, list);
        if (rc != DB_OK) return rc;
        // The rules follow the copy; one that cannot be added does not undo it.
        for (CDBCollectionQueryRec* rule = list.First(); rule; rule = list.Next()) {
            CDBCollectionQueryRec added;
            added.CopyPhrase(*rule);
            added.COL_ID = copy.ID;
            (void)rules->AddRecord(added, true);
        }
        return DB_OK;
    });
}

int CDBCollectionInterface::AddCollectionQuery(std::int64_t collectionId, CDBCollectionQueryRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    rec->COL_ID = collectionId;
    return Tables()->CollectionQueryTable()->AddRecord(*rec, true);
}

int CDBCollectionInterface::GetCollectionQueryInfo(std::int64_t rowId, CDBCollectionQueryRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    rec->ID = rowId;
    return Tables()->CollectionQueryTable()->GetRuleInfo(*rec);
}

int CDBCollectionInterface::GetCollectionQueryList(std::int64_t collectionId, bool includeSub,
                                                   CDBCollectionQueryList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    list->Clear();
    return forEachJoinList(collectionId, includeSub, [&](std::int64_t id) {
        return Tables()->CollectionQueryTable()->GetRuleList(id, *list);
    });
}

int CDBCollectionInterface::RemoveCollectionQueries(std::int64_t collectionId) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->CollectionQueryTable()->DeleteCollectionRules(collectionId);
}

int CDBCollectionInterface::GetSmartCollectionAssetIDs(std::int64_t collectionId, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    CDBCollectionQueryList rules;
    int rc = Tables()->CollectionQueryTable()->GetRuleList(collectionId, rules);
    if (rc != DB_OK || rules.Empty()) return rc;
    CDBSmartCollectionQuery query(*Tables());
    for (CDBCollectionQueryRec* rule = rules.First(); rule && rc == DB_OK; rule = rules.Next())
        rc = query.AddRule(*rule);
    return rc == DB_OK ? query.Run(*ids) : rc;
}

int CDBCollectionInterface::AddAssetsToCollection(std::int64_t collectionId, const std::int64_t* assetIds, int count) {
    return addAssets(&collectionId, 1, assetIds, count);
}

int CDBCollectionInterface::RemoveAssetsFromCollection(std::int64_t collectionId, const std::int64_t* assetIds,
                                                       int count) {
    return removeAssets(collectionId, assetIds, count);
}

int CDBCollectionInterface::UncollectionizeAssets(const std::int64_t* assetIds, int count) {
    return removeAllOfAssets(assetIds, count);
}

int CDBCollectionInterface::IsAssetCollectionized(const std::int64_t* assetIds, int* flags, int count) {
    return isAssigned(assetIds, flags, count);
}

int CDBCollectionInterface::GetCollectionSortOrder(std::int64_t collectionId, std::int64_t assetId, int* order) {
    return getSortOrder(collectionId, assetId, order);
}

int CDBCollectionInterface::SetCollectionSortOrder(std::int64_t collectionId, std::int64_t assetId, int order) {
    return setSortOrder(collectionId, assetId, order);
}

int CDBCollectionInterface::GetCollectionAssetJoinList(std::int64_t collectionId, bool includeSub, int,
                                                       CDBCollectionAssetList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    list->Clear();
    return forEachJoinList(collectionId, includeSub, [&](std::int64_t id) {
        return Tables()->CollectionAssetTable()->GetJoinList(id, *list);
    });
}

int CDBCollectionInterface::GetCollectionStatusList(std::int64_t, int count, const std::int64_t* assetIds,
                                                    CDBItemStatusMap* status) {
    return statusList(count, assetIds, status);
}

int CDBCollectionInterface::MergeCollections(std::int64_t sourceId, std::int64_t targetId) {
    return mergeItems(sourceId, targetId);
}

int CDBCollectionInterface::GetCollectionAssetCounts(std::map<std::int64_t, long>* counts) {
    return itemAssetCounts(counts);
}

int CDBCollectionInterface::GetCollectionAssetIDs(std::int64_t collectionId, CDBIDVector* ids) {
    return itemAssetIDs(collectionId, ids);
}

}  // namespace cat
