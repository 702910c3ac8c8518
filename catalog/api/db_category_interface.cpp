#include "catalog/api/db_category_interface.h"

namespace cat {

CDBTreeTable* CDBCategoryInterface::Tree() const { return Tables()->CategoryTable(); }
CDBAssetJoinTable* CDBCategoryInterface::Joins() const { return Tables()->JoinCategoryAssetTable(); }

int CDBCategoryInterface::AddCategory(std::int64_t parentId, std::int64_t, CDBCategoryRec* rec) {
    if (!rec || rec->ROOT_ID <= 0) return DB_BAD_ARGUMENT;
    return addItem(parentId, rec);
}

int CDBCategoryInterface::AddCategoryRoot(CDBCategoryRootRec* rec, std::int64_t* categoryId, bool createTop) {
    return addRoot(*Tables()->CategoryRootTable(), rec, &CDBCategoryRootRec::CAT_ROOTID, categoryId, createTop);
}

int CDBCategoryInterface::AddCategoryRootDirect(CDBCategoryRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->CategoryRootTable()->AddRecord(*rec);
}

int CDBCategoryInterface::EditCategory(CDBCategoryRec* rec) { return editItem(rec); }

int CDBCategoryInterface::EditCategoryRoot(CDBCategoryRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    int rc = Tables()->CategoryRootTable()->EditRecord(*rec);
    if (rc != DB_OK) return rc;
    CDBCategoryRec top;
    if ((rc = Tables()->CategoryTable()->GetTopCategory(rec->CAT_ROOTID, top)) != DB_OK) return rc;
    top.NAME = rec->NAME;
    return Tables()->CategoryTable()->EditRecord(top);
}

int CDBCategoryInterface::DeleteCategory(std::int64_t categoryId, bool force) { return deleteItem(categoryId, force); }

int CDBCategoryInterface::DeleteCategoryRoot(std::int64_t rootId) {
    return deleteRoot(*Tables()->CategoryRootTable(), rootId);
}

int CDBCategoryInterface::DeleteAllCategories() { return Tables()->CategoryTable()->DeleteAll(); }
int CDBCategoryInterface::DeleteAllCatRoots() { return Tables()->CategoryRootTable()->DeleteAll(); }

int CDBCategoryInterface::GetCategoryInfo(std::int64_t categoryId, CDBCategoryRec* rec) {
    return getItem(categoryId, rec);
}

int CDBCategoryInterface::GetCategoryIDByRootID(std::int64_t rootId, std::int64_t* categoryId) {
    if (!categoryId) return DB_BAD_ARGUMENT;
    CDBCategoryRec top;
    const int rc = Tables()->CategoryTable()->GetTopCategory(rootId, top);
    if (rc == DB_OK) *categoryId = top.ID;
    return rc;
}

int CDBCategoryInterface::GetCategoryRootList(CDBCategoryRootList* list) {
    return Tables()->CategoryRootTable()->GetRecordList(list);
}

int CDBCategoryInterface::GetCategoryTree(std::int64_t, std::int64_t categoryId, int, CDBCategoryTree* tree) {
    return getTree(categoryId, tree);
}

int CDBCategoryInterface::MoveCategoryTree(std::int64_t categoryId, std::int64_t newRootId, std::int64_t newParentId) {
    return moveRootedTree(*Tables()->CategoryRootTable(), &CDBCategoryRootRec::CAT_ROOTID, categoryId, newRootId,
                          newParentId);
}

int CDBCategoryInterface::CopyCategoryTree(std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId,
                                           std::int64_t, std::int64_t* newId) {
    return copyTree(sourceId, newRootId, newParentId, newId);
}

int CDBCategoryInterface::AddAssetsToCategory(std::int64_t categoryId, const std::int64_t* assetIds, int count) {
    return addAssets(&categoryId, 1, assetIds, count);
}

int CDBCategoryInterface::AddCategoryJoinRecord(CDBJoinCategoryAssetRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->JoinCategoryAssetTable()->AddRecord(*rec, true);
}

int CDBCategoryInterface::RemoveAssetsFromCategory(std::int64_t categoryId, const std::int64_t* assetIds, int count) {
    return removeAssets(categoryId, assetIds, count);
}

int CDBCategoryInterface::UncategorizeAssets(const std::int64_t* assetIds, int count) {
    return removeAllOfAssets(assetIds, count);
}

int CDBCategoryInterface::IsAssetCategorized(const std::int64_t* assetIds, int* flags, int count) {
    return isAssigned(assetIds, flags, count);
}

int CDBCategoryInterface::GetSortOrder(std::int64_t categoryId, std::int64_t assetId, int* order) {
    return getSortOrder(categoryId, assetId, order);
}

int CDBCategoryInterface::SetSortOrder(std::int64_t categoryId, std::int64_t assetId, int order) {
    return setSortOrder(categoryId, assetId, order);
}

int CDBCategoryInterface::GetCategoryAssetJoinList(std::int64_t categoryId, bool includeSub, int,
                                                   CDBJoinCategoryAssetList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    list->Clear();
    return forEachJoinList(categoryId, includeSub, [&](std::int64_t id) {
        return Tables()->JoinCategoryAssetTable()->GetCategoryJoinList(id, *list);
    });
}

int CDBCategoryInterface::GetCategoryStatusList(std::int64_t, int count, const std::int64_t* assetIds,
                                                CDBItemStatusMap* status) {
    return statusList(count, assetIds, status);
}

int CDBCategoryInterface::MergeCategories(std::int64_t sourceId, std::int64_t targetId) {
    return mergeItems(sourceId, targetId);
}

int CDBCategoryInterface::GetCategoryAssetCounts(std::map<std::int64_t, long>* counts) { return itemAssetCounts(counts); }

int CDBCategoryInterface::GetCategoryAssetIDs(std::int64_t categoryId, CDBIDVector* ids) {
    return itemAssetIDs(categoryId, ids);
}

}  // namespace cat
