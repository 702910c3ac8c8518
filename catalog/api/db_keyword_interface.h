// The catalog API for keywords: one tree of keywords without roots (the top
// keywords have parent 0) and the assets given each keyword.
#pragma once

#include <cstdint>
#include <map>

#include "catalog/api/db_tree_interface.h"
#include "catalog/tables/db_keyword_tables.h"

namespace cat {

class CDBKeywordInterface : public CDBTreeInterface {
public:
    using CDBTreeInterface::CDBTreeInterface;

    int AddKeyword(std::int64_t parentId, CDBKeywordRec* rec);
    int EditKeyword(CDBKeywordRec* rec);
    // 1018 for a keyword with children unless forced; the keyword, those
    // below it and all their assignments go.
    int DeleteKeyword(std::int64_t keywordId, bool force);
    int GetKeywordInfo(std::int64_t keywordId, CDBKeywordRec* rec);
    // Every top keyword, in tag order.
    int GetKeywordRootRecList(CDBTreeList* list);
    int GetKeywordTree(std::int64_t keywordId, int unused, CDBKeywordTree* tree);
    // A move to the keyword's own parent writes nothing; one under the
    // keyword itself or below it is refused (1030).
    int MoveKeywordTree(std::int64_t keywordId, std::int64_t newParentId);
    int CopyKeywordTree(std::int64_t sourceId, std::int64_t newParentId, std::int64_t* newId);

    // Every asset to every keyword, keywords in the outer loop.
    int AddAssetsToKeywords(const std::int64_t* keywordIds, int keywordCount, const std::int64_t* assetIds,
                            int assetCount);
    int AddAssetsToKeyword(std::int64_t keywordId, const std::int64_t* assetIds, int count);
    int RemoveAssetsFromKeyword(std::int64_t keywordId, const std::int64_t* assetIds, int count);
    int RemoveAssetsKeywords(const std::int64_t* assetIds, int count);
    int GetKeywordStatusList(std::int64_t ignored, int count, const std::int64_t* assetIds, CDBItemStatusMap* status);
    int MergeKeywords(std::int64_t sourceId, std::int64_t targetId);
    int GetKeywordAssetCounts(std::map<std::int64_t, long>* counts);
    int GetKeywordAssetIDs(std::int64_t keywordId, CDBIDVector* ids);

protected:
    CDBTreeTable* Tree() const override;
    CDBAssetJoinTable* Joins() const override;
};

}  // namespace cat
