// Category requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Categories = CDBCategoryInterface;
constexpr auto kCategories = &CDBConnection::GetCategoryInterface;

}  // namespace

unsigned CLocalProtocols::GetCategoryRootList(CAssetDatabase* db, CDBCategoryRootRec** out, std::int64_t* count) {
    *out = nullptr;
    *count = 0;
    CDBCategoryRootList list;
    const unsigned code = run(db, kCategories, [&](Categories& c) { return c.GetCategoryRootList(&list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, [](CDBCategoryRootRec& to, const CDBCategoryRootRec& from) {
        to.CAT_ROOTID = from.CAT_ROOTID;
        to.NAME = from.NAME;
        to.ICON_ID = from.ICON_ID;
        to.TS = from.TS;
    });
}

unsigned CLocalProtocols::AddCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record, std::int64_t* categoryId,
                                          int createTop) {
    return run(db, kCategories, [&](Categories& c) { return c.AddCategoryRoot(record, categoryId, createTop != 0); });
}

unsigned CLocalProtocols::EditCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record) {
    return run(db, kCategories, [&](Categories& c) { return c.EditCategoryRoot(record); });
}

unsigned CLocalProtocols::DeleteCategoryRoot(CAssetDatabase* db, std::int64_t rootId) {
    return run(db, kCategories, [&](Categories& c) { return c.DeleteCategoryRoot(rootId); });
}

unsigned CLocalProtocols::GetCategoryIDByRootID(CAssetDatabase* db, std::int64_t rootId, std::int64_t* categoryId) {
    return run(db, kCategories, [&](Categories& c) { return c.GetCategoryIDByRootID(rootId, categoryId); });
}

unsigned CLocalProtocols::GetCategoryInfo(CAssetDatabase* db, std::int64_t id, CDBCategoryRec* record) {
    return run(db, kCategories, [&](Categories& c) { return c.GetCategoryInfo(id, record); });
}

unsigned CLocalProtocols::AddCategory(CAssetDatabase* db, std::int64_t parentId, std::int64_t unused,
                                      CDBCategoryRec* record) {
    return run(db, kCategories, [&](Categories& c) { return c.AddCategory(parentId, unused, record); });
}

unsigned CLocalProtocols::EditCategory(CAssetDatabase* db, CDBCategoryRec* record) {
    return run(db, kCategories, [&](Categories& c) { return c.EditCategory(record); });
}

unsigned CLocalProtocols::DeleteCategory(CAssetDatabase* db, std::int64_t id, int force) {
    return run(db, kCategories, [&](Categories& c) { return c.DeleteCategory(id, force != 0); });
}

unsigned CLocalProtocols::GetCategoryTree(CAssetDatabase* db, std::int64_t unused, std::int64_t id, int value,
                                          CDBCategoryTree* tree) {
    return run(db, kCategories, [&](Categories& c) { return c.GetCategoryTree(unused, id, value, tree); });
}

unsigned CLocalProtocols::MoveCategoryTree(CAssetDatabase* db, std::int64_t id, std::int64_t newRootId,
                                           std::int64_t newParentId, std::int64_t) {
    return run(db, kCategories, [&](Categories& c) { return c.MoveCategoryTree(id, newRootId, newParentId); });
}

unsigned CLocalProtocols::AddAssetsToCategory(CAssetDatabase* db, std::int64_t id, const std::int64_t* assetIds,
                                              int count) {
    return run(db, kCategories, [&](Categories& c) { return c.AddAssetsToCategory(id, assetIds, count); });
}

unsigned CLocalProtocols::RemoveAssetsFromCategory(CAssetDatabase* db, std::int64_t id, const std::int64_t* assetIds,
                                                   int count) {
    return run(db, kCategories, [&](Categories& c) { return c.RemoveAssetsFromCategory(id, assetIds, count); });
}

unsigned CLocalProtocols::GetSortOrder(CAssetDatabase* db, std::int64_t id, std::int64_t assetId, int* order) {
    return run(db, kCategories, [&](Categories& c) { return c.GetSortOrder(id, assetId, order); });
}

unsigned CLocalProtocols::SetSortOrder(CAssetDatabase* db, std::int64_t id, std::int64_t assetId, int order) {
    return run(db, kCategories, [&](Categories& c) { return c.SetSortOrder(id, assetId, order); });
}

unsigned CLocalProtocols::GetCategoryStatusList(CAssetDatabase* db, std::int64_t unused, const std::int64_t* assetIds,
                                                int count, StatusListEntry** out, std::int64_t* outCount) {
    CDBItemStatusMap map;
    const unsigned code =
        run(db, kCategories, [&](Categories& c) { return c.GetCategoryStatusList(unused, count, assetIds, &map); });
    if (code != REQUEST_SUCCESS) return code;
    return ToStatusArray(map, out, outCount);
}

unsigned CLocalProtocols::CopyCategoryTree(CAssetDatabase* db, std::int64_t sourceId, std::int64_t newRootId,
                                           std::int64_t newParentId, std::int64_t value, std::int64_t* newId) {
    return run(db, kCategories,
               [&](Categories& c) { return c.CopyCategoryTree(sourceId, newRootId, newParentId, value, newId); });
}

unsigned CLocalProtocols::MergeCategories(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId) {
    return run(db, kCategories, [&](Categories& c) {
        if (sourceId <= 0 || targetId <= 0) return DB_BAD_ARGUMENT;
        return c.MergeCategories(sourceId, targetId);
    });
}

unsigned CLocalProtocols::IsAssetCategorized(CAssetDatabase* db, const std::int64_t* assetIds, int* answers, int count) {
    return run(db, kCategories, [&](Categories& c) { return c.IsAssetCategorized(assetIds, answers, count); });
}

unsigned CLocalProtocols::UncategorizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count) {
    return run(db, kCategories, [&](Categories& c) { return c.UncategorizeAssets(assetIds, count); });
}

unsigned CLocalProtocols::GetCategoryAssetJoinList(CAssetDatabase* db, std::int64_t id, int below, int value,
                                                   CDBJoinCategoryAssetList* list) {
    return run(db, kCategories,
               [&](Categories& c) { return c.GetCategoryAssetJoinList(id, below != 0, value, list); });
}

}  // namespace cat
