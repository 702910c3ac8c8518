#include "catalog/api/db_keyword_interface.h"

namespace cat {

CDBTreeTable* CDBKeywordInterface::Tree() const { return Tables()->KeywordTable(); }
CDBAssetJoinTable* CDBKeywordInterface::Joins() const { return Tables()->JoinKeywordAssetTable(); }

int CDBKeywordInterface::AddKeyword(std::int64_t parentId, CDBKeywordRec* rec) { return addItem(parentId, rec); }
int CDBKeywordInterface::EditKeyword(CDBKeywordRec* rec) { return editItem(rec); }
int CDBKeywordInterface::DeleteKeyword(std::int64_t keywordId, bool force) { return deleteItem(keywordId, force); }
int CDBKeywordInterface::GetKeywordInfo(std::int64_t keywordId, CDBKeywordRec* rec) { return getItem(keywordId, rec); }

int CDBKeywordInterface::GetKeywordRootRecList(CDBTreeList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->KeywordTable()->GetTopList(*list);
}

int CDBKeywordInterface::GetKeywordTree(std::int64_t keywordId, int, CDBKeywordTree* tree) {
    return getTree(keywordId, tree);
}

int CDBKeywordInterface::MoveKeywordTree(std::int64_t keywordId, std::int64_t newParentId) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (const int rc = checkMoveTarget(keywordId, newParentId); rc != DB_OK) return rc;
    return Tables()->KeywordTable()->MoveTree(keywordId, newParentId);
}

int CDBKeywordInterface::CopyKeywordTree(std::int64_t sourceId, std::int64_t newParentId, std::int64_t* newId) {
    return copyTree(sourceId, 0, newParentId, newId);
}

int CDBKeywordInterface::AddAssetsToKeywords(const std::int64_t* keywordIds, int keywordCount,
                                             const std::int64_t* assetIds, int assetCount) {
    return addAssets(keywordIds, keywordCount, assetIds, assetCount);
}

int CDBKeywordInterface::AddAssetsToKeyword(std::int64_t keywordId, const std::int64_t* assetIds, int count) {
    return addAssets(&keywordId, 1, assetIds, count);
}

int CDBKeywordInterface::RemoveAssetsFromKeyword(std::int64_t keywordId, const std::int64_t* assetIds, int count) {
    return removeAssets(keywordId, assetIds, count);
}

int CDBKeywordInterface::RemoveAssetsKeywords(const std::int64_t* assetIds, int count) {
    return removeAllOfAssets(assetIds, count);
}

int CDBKeywordInterface::GetKeywordStatusList(std::int64_t, int count, const std::int64_t* assetIds,
                                              CDBItemStatusMap* status) {
    return statusList(count, assetIds, status);
}

int CDBKeywordInterface::MergeKeywords(std::int64_t sourceId, std::int64_t targetId) {
    return mergeItems(sourceId, targetId);
}

int CDBKeywordInterface::GetKeywordAssetCounts(std::map<std::int64_t, long>* counts) { return itemAssetCounts(counts); }

int CDBKeywordInterface::GetKeywordAssetIDs(std::int64_t keywordId, CDBIDVector* ids) {
    return itemAssetIDs(keywordId, ids);
}

}  // namespace cat
