// The catalog API for categories: the category trees under their roots and
// the assets assigned to categories.
#pragma once

#include <cstdint>

#include "catalog/api/db_tree_interface.h"
#include "catalog/tables/db_category_tables.h"

namespace cat {

using CDBCategoryRootList = CollectionClass<CDBCategoryRootRec>;
using CDBJoinCategoryAssetList = CollectionClass<CDBJoinCategoryAssetRec>;

class CDBCategoryInterface : public CDBTreeInterface {
public:
    using CDBTreeInterface::CDBTreeInterface;

    // ---- the trees ----
    // 1030 when the record has no root. The record gets its id and parent.
    int AddCategory(std::int64_t parentId, std::int64_t ignored, CDBCategoryRec* rec);
    // The root, and with createTop its top category (of the root's name),
    // whose id goes to categoryId (0 without).
    int AddCategoryRoot(CDBCategoryRootRec* rec, std::int64_t* categoryId, bool createTop);
    // The root as given (catalog conversion): no mode check.
    int AddCategoryRootDirect(CDBCategoryRootRec* rec);
    int EditCategory(CDBCategoryRec* rec);
    // Rewrites the root's name and icon, then gives its top category the name.
    int EditCategoryRoot(CDBCategoryRootRec* rec);
    // 1018 for a category with children unless forced; the category, those
    // below it and all their assignments go (never the assets).
    int DeleteCategory(std::int64_t categoryId, bool force);
    // The root's top category with everything below it, then the root.
    int DeleteCategoryRoot(std::int64_t rootId);
    // Every row of the table, for good (catalog conversion): no mode check.
    int DeleteAllCategories();
    int DeleteAllCatRoots();
    int GetCategoryInfo(std::int64_t categoryId, CDBCategoryRec* rec);
    // The root's top category; 1017 when it has none.
    int GetCategoryIDByRootID(std::int64_t rootId, std::int64_t* categoryId);
    int GetCategoryRootList(CDBCategoryRootList* list);
    int GetCategoryTree(std::int64_t ignored, std::int64_t categoryId, int unused, CDBCategoryTree* tree);
    // Moves the category (with everything below it) under the new parent in
    // the new root. New root 0 makes it the top of a root of its own (the
    // new parent must then be 0 too); the top category of a root takes its
    // root away with it. A move under the category itself or below it is
    // refused (1030).
    int MoveCategoryTree(std::int64_t categoryId, std::int64_t newRootId, std::int64_t newParentId);
    // Copies the category and everything below it, each with its assets;
    // newId gets the copy of the category.
    int CopyCategoryTree(std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId,
                         std::int64_t ignored, std::int64_t* newId);

    // ---- assignments ----
    int AddAssetsToCategory(std::int64_t categoryId, const std::int64_t* assetIds, int count);
    // One row with the record's sort order; 1016 when the pair is there.
    int AddCategoryJoinRecord(CDBJoinCategoryAssetRec* rec);
    int RemoveAssetsFromCategory(std::int64_t categoryId, const std::int64_t* assetIds, int count);
    int UncategorizeAssets(const std::int64_t* assetIds, int count);
    int IsAssetCategorized(const std::int64_t* assetIds, int* flags, int count);
    int GetSortOrder(std::int64_t categoryId, std::int64_t assetId, int* order);
    int SetSortOrder(std::int64_t categoryId, std::int64_t assetId, int order);
    // Clears the list, then the rows of the category (and of every category
    // below it with includeSub).
    int GetCategoryAssetJoinList(std::int64_t categoryId, bool includeSub, int ignored, CDBJoinCategoryAssetList* list);
    int GetCategoryStatusList(std::int64_t ignored, int count, const std::int64_t* assetIds, CDBItemStatusMap* status);
    // The target gets every asset of the source; the source keeps them.
    int MergeCategories(std::int64_t sourceId, std::int64_t targetId);
    // The number of assets of each category that has any.
    int GetCategoryAssetCounts(std::map<std::int64_t, long>* counts);
    // The ids of the category's assets in ascending order.
    int GetCategoryAssetIDs(std::int64_t categoryId, CDBIDVector* ids);

protected:
    CDBTreeTable* Tree() const override;
    CDBAssetJoinTable* Joins() const override;
};

}  // namespace cat
