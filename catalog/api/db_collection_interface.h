// The catalog API for collections: the collection trees under their roots,
// the assets collected into them, and the rules of smart collections.
#pragma once

#include <cstdint>
#include <map>

#include "catalog/api/db_tree_interface.h"
#include "catalog/tables/db_collection_tables.h"

namespace cat {

using CDBCollectionRootList = CollectionClass<CDBCollectionRootRec>;
using CDBCollectionAssetList = CollectionClass<CDBCollectionAssetRec>;

class CDBCollectionInterface : public CDBTreeInterface {
public:
    using CDBTreeInterface::CDBTreeInterface;

    // ---- the trees ----
    // 1030 when the record has no root.
    int AddCollection(std::int64_t parentId, std::int64_t ignored, CDBCollectionRec* rec);
    // The collection as given, ids and parent included (catalog conversion):
    // no mode check, no notification.
    int AddCollectionDirect(CDBCollectionRec* rec);
    int AddCollectionRoot(CDBCollectionRootRec* rec, std::int64_t* collectionId, bool createTop);
    int EditCollection(CDBCollectionRec* rec);
    // Gives the root's top collection the record's name; the root's own row
    // keeps its name.
    int EditCollectionRoot(CDBCollectionRootRec* rec);
    // As for categories; the rules of every deleted collection go too.
    int DeleteCollection(std::int64_t collectionId, bool force);
    int DeleteCollectionRoot(std::int64_t rootId);
    int GetCollectionInfo(std::int64_t collectionId, CDBCollectionRec* rec);
    int GetCollectionIDByRootID(std::int64_t rootId, std::int64_t* collectionId);
    // Every root in id order; count gets the root table's row count,
    // deleted rows included.
    int GetCollectionRootList(CDBCollectionRootList* list, long* count);
    int GetCollectionTree(std::int64_t ignored, std::int64_t collectionId, int unused, CDBCollectionTree* tree);
    int MoveCollectionTree(std::int64_t collectionId, std::int64_t newRootId, std::int64_t newParentId);
    // As for categories; each copy also takes its original's rules.
    int CopyCollectionTree(std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId,
                           std::int64_t ignored, std::int64_t* newId);

    // ---- smart collections ----
    // The collection must exist (1057); the rule gets its id and stamp.
    int AddCollectionQuery(std::int64_t collectionId, CDBCollectionQueryRec* rec);
    int GetCollectionQueryInfo(std::int64_t rowId, CDBCollectionQueryRec* rec);
    // Clears the list, then the collection's rules and, with includeSub,
    // those of every collection below it.
    int GetCollectionQueryList(std::int64_t collectionId, bool includeSub, CDBCollectionQueryList* list);
    // 1017 when the collection has no rule.
    int RemoveCollectionQueries(std::int64_t collectionId);
    // The ids, ascending, of the live assets that meet every rule of the
    // collection (none for a collection without rules).
    int GetSmartCollectionAssetIDs(std::int64_t collectionId, CDBIDVector* ids);

    // ---- assignments ----
    int AddAssetsToCollection(std::int64_t collectionId, const std::int64_t* assetIds, int count);
    int RemoveAssetsFromCollection(std::int64_t collectionId, const std::int64_t* assetIds, int count);
    int UncollectionizeAssets(const std::int64_t* assetIds, int count);
    int IsAssetCollectionized(const std::int64_t* assetIds, int* flags, int count);
    int GetCollectionSortOrder(std::int64_t collectionId, std::int64_t assetId, int* order);
    int SetCollectionSortOrder(std::int64_t collectionId, std::int64_t assetId, int order);
    int GetCollectionAssetJoinList(std::int64_t collectionId, bool includeSub, int ignored,
                                   CDBCollectionAssetList* list);
    int GetCollectionStatusList(std::int64_t ignored, int count, const std::int64_t* assetIds,
                                CDBItemStatusMap* status);
    int MergeCollections(std::int64_t sourceId, std::int64_t targetId);
    int GetCollectionAssetCounts(std::map<std::int64_t, long>* counts);
    int GetCollectionAssetIDs(std::int64_t collectionId, CDBIDVector* ids);

protected:
    CDBTreeTable* Tree() const override;
    CDBAssetJoinTable* Joins() const override;
};

}  // namespace cat
