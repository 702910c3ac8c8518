// Collection requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Collections = CDBCollectionInterface;
constexpr auto kCollections = &CDBConnection::GetCollectionInterface;

}  // namespace

unsigned CLocalProtocols::GetCollectionRootList(CAssetDatabase* db, CDBCollectionRootRec** out, std::int64_t* count,
                                                std::int64_t* rowCount) {
    *out = nullptr;
    *count = 0;
    CDBCollectionRootList list;
    const unsigned code = run(db, kCollections, [&](Collections& c) {
        long rows = 0;
        const int rc = c.GetCollectionRootList(&list, &rows);
        if (rowCount) *rowCount = rows;
        return rc;
    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, [](CDBCollectionRootRec& to, const CDBCollectionRootRec& from) {
        to.CLR_ROOTID = from.CLR_ROOTID;
        to.NAME = from.NAME;
        to.TS = from.TS;
    });
}

unsigned CLocalProtocols::AddCollectionRoot(CAssetDatabase* db, CDBCollectionRootRec* record,
                                            std::int64_t* collectionId, int createTop) {
    return run(db, kCollections,
               [&](Collections& c) { return c.AddCollectionRoot(record, collectionId, createTop != 0); });
}

unsigned CLocalProtocols::EditCollectionRoot(CAssetDatabase* db, CDBCollectionRootRec* record) {
    return run(db, kCollections, [&](Collections& c) { return c.EditCollectionRoot(record); });
}

unsigned CLocalProtocols::DeleteCollectionRoot(CAssetDatabase* db, std::int64_t rootId) {
    return run(db, kCollections, [&](Collections& c) { return c.DeleteCollectionRoot(rootId); });
}

unsigned CLocalProtocols::GetCollectionIDByRootID(CAssetDatabase* db, std::int64_t rootId, std::int64_t* collectionId) {
    return run(db, kCollections, [&](Collections& c) { return c.GetCollectionIDByRootID(rootId, collectionId); });
}

unsigned CLocalProtocols::GetCollectionInfo(CAssetDatabase* db, std::int64_t id, CDBCollectionRec* record) {
    return run(db, kCollections, [&](Collections& c) { return c.GetCollectionInfo(id, record); });
}

unsigned CLocalProtocols::AddCollection(CAssetDatabase* db, std::int64_t parentId, int unused, CDBCollectionRec* record) {
    return run(db, kCollections, [&](Collections& c) { return c.AddCollection(parentId, unused, record); });
}

unsigned CLocalProtocols::EditCollection(CAssetDatabase* db, CDBCollectionRec* record) {
    return run(db, kCollections, [&](Collections& c) { return c.EditCollection(record); });
}

unsigned CLocalProtocols::DeleteCollection(CAssetDatabase* db, std::int64_t id, int force) {
    return run(db, kCollections, [&](Collections& c) { return c.DeleteCollection(id, force != 0); });
}

unsigned CLocalProtocols::GetCollectionTree(CAssetDatabase* db, std::int64_t unused, std::int64_t id, int value,
                                            CDBCollectionTree* tree) {
    return run(db, kCollections, [&](Collections& c) { return c.GetCollectionTree(unused, id, value, tree); });
}

unsigned CLocalProtocols::MoveCollectionTree(CAssetDatabase* db, std::int64_t id, std::int64_t newRootId,
                                             std::int64_t newParentId, std::int64_t) {
    return run(db, kCollections, [&](Collections& c) { return c.MoveCollectionTree(id, newRootId, newParentId); });
}

unsigned CLocalProtocols::AddAssetsToCollection(CAssetDatabase* db, std::int64_t id, const std::int64_t* assetIds,
                                                int count) {
    return run(db, kCollections, [&](Collections& c) { return c.AddAssetsToCollection(id, assetIds, count); });
}

unsigned CLocalProtocols::RemoveAssetsFromCollection(CAssetDatabase* db, std::int64_t id, const std::int64_t* assetIds,
                                                     int count) {
    return run(db, kCollections, [&](Collections& c) { return c.RemoveAssetsFromCollection(id, assetIds, count); });
}

unsigned CLocalProtocols::GetCollectionSortOrder(CAssetDatabase* db, std::int64_t id, std::int64_t assetId, int* order) {
    return run(db, kCollections, [&](Collections& c) { return c.GetCollectionSortOrder(id, assetId, order); });
}

unsigned CLocalProtocols::SetCollectionSortOrder(CAssetDatabase* db, std::int64_t id, std::int64_t assetId, int order) {
    return run(db, kCollections, [&](Collections& c) { return c.SetCollectionSortOrder(id, assetId, order); });
}

unsigned CLocalProtocols::GetCollectionStatusList(CAssetDatabase* db, std::int64_t unused,
                                                  const std::int64_t* assetIds, int count, StatusListEntry** out,
                                                  std::int64_t* outCount) {
    CDBItemStatusMap map;
    const unsigned code = run(
        db, kCollections, [&](Collections& c) { return c.GetCollectionStatusList(unused, count, assetIds, &map); });
    if (code != REQUEST_SUCCESS) return code;
    return ToStatusArray(map, out, outCount);
}

unsigned CLocalProtocols::CopyCollectionTree(CAssetDatabase* db, std::int64_t sourceId, std::int64_t newRootId,
                                             std::int64_t newParentId, std::int64_t value, std::int64_t* newId) {
    return run(db, kCollections,
               [&](Collections& c) { return c.CopyCollectionTree(sourceId, newRootId, newParentId, value, newId); });
}

unsigned CLocalProtocols::MergeCollections(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId) {
    return run(db, kCollections, [&](Collections& c) {
        if (sourceId <= 0 || targetId <= 0) return DB_BAD_ARGUMENT;
        return c.MergeCollections(sourceId, targetId);
    });
}

unsigned CLocalProtocols::IsAssetCollectionized(CAssetDatabase* db, const std::int64_t* assetIds, int* answers,
                                                int count) {
    return run(db, kCollections, [&](Collections& c) {
        if (!assetIds || !answers) return DB_BAD_ARGUMENT;
        return c.IsAssetCollectionized(assetIds, answers, count);
    });
}

unsigned CLocalProtocols::UncollectionizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count) {
    return run(db, kCollections, [&](Collections& c) { return c.UncollectionizeAssets(assetIds, count); });
}

unsigned CLocalProtocols::GetCollectionAssetJoinList(CAssetDatabase* db, std::int64_t id, int below, int value,
                                                     CDBCollectionAssetList* list) {
    return run(db, kCollections,
               [&](Collections& c) { return c.GetCollectionAssetJoinList(id, below != 0, value, list); });
}

unsigned CLocalProtocols::GetCollectionQueryList(CAssetDatabase* db, std::int64_t id, int below,
                                                 CDBCollectionQueryList* list) {
    return run(db, kCollections, [&](Collections& c) { return c.GetCollectionQueryList(id, below != 0, list); });
}

unsigned CLocalProtocols::AddCollectionQuery(CAssetDatabase* db, std::int64_t id, CDBCollectionQueryRec* record) {
    return run(db, kCollections, [&](Collections& c) { return c.AddCollectionQuery(id, record); });
}

unsigned CLocalProtocols::RemoveCollectionQueries(CAssetDatabase* db, std::int64_t id) {
    return run(db, kCollections, [&](Collections& c) { return c.RemoveCollectionQueries(id); });
}

unsigned CLocalProtocols::GetCollectionQueryInfo(CAssetDatabase* db, std::int64_t queryId, CDBCollectionQueryRec* record) {
    return run(db, kCollections, [&](Collections& c) { return c.GetCollectionQueryInfo(queryId, record); });
}

}  // namespace cat
