// Keyword requests of the local protocol. The tree changes (add, edit,
// delete, move, copy, merge) leave their notifications queued for the next
// request that delivers.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Keywords = CDBKeywordInterface;
constexpr auto kKeywords = &CDBConnection::GetKeywordInterface;
constexpr bool kKeepQueued = false;

}  // namespace

unsigned CLocalProtocols::GetKeywordRootRecList(CAssetDatabase* db, CDBKeywordTree* list) {
    return run(db, kKeywords, [&](Keywords& k) { return k.GetKeywordRootRecList(list); });
}

unsigned CLocalProtocols::GetKeywordInfo(CAssetDatabase* db, std::int64_t id, CDBKeywordRec* record) {
    return run(db, kKeywords, [&](Keywords& k) { return k.GetKeywordInfo(id, record); });
}

unsigned CLocalProtocols::AddKeyword(CAssetDatabase* db, std::int64_t parentId, CDBKeywordRec* record) {
    return run(db, kKeywords, [&](Keywords& k) { return k.AddKeyword(parentId, record); }, kKeepQueued);
}

unsigned CLocalProtocols::EditKeyword(CAssetDatabase* db, CDBKeywordRec* record) {
    return run(db, kKeywords, [&](Keywords& k) { return k.EditKeyword(record); }, kKeepQueued);
}

unsigned CLocalProtocols::DeleteKeyword(CAssetDatabase* db, std::int64_t id, int force) {
    return run(db, kKeywords, [&](Keywords& k) { return k.DeleteKeyword(id, force != 0); }, kKeepQueued);
}

unsigned CLocalProtocols::GetKeywordTree(CAssetDatabase* db, std::int64_t id, int value, CDBKeywordTree* tree) {
    return run(db, kKeywords, [&](Keywords& k) { return k.GetKeywordTree(id, value, tree); });
}

unsigned CLocalProtocols::MoveKeywordTree(CAssetDatabase* db, std::int64_t id, std::int64_t newParentId) {
    return run(db, kKeywords, [&](Keywords& k) { return k.MoveKeywordTree(id, newParentId); }, kKeepQueued);
}

unsigned CLocalProtocols::CopyKeywordTree(CAssetDatabase* db, std::int64_t sourceId, std::int64_t newParentId,
                                          std::int64_t* newId) {
    return run(db, kKeywords, [&](Keywords& k) { return k.CopyKeywordTree(sourceId, newParentId, newId); },
               kKeepQueued);
}

unsigned CLocalProtocols::MergeKeywords(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId) {
    return run(db, kKeywords, [&](Keywords& k) { return k.MergeKeywords(sourceId, targetId); }, kKeepQueued);
}

unsigned CLocalProtocols::AddAssetsToKeyword(CAssetDatabase* db, std::int64_t id, const std::int64_t* assetIds,
                                             int count) {
    // Through the protocol's own request table, so a protocol that replaces
    // the many-keyword form changes this one too.
    const std::int64_t ids[1] = {id};
    return AddAssetsToKeywords(db, ids, 1, assetIds, count);
}

unsigned CLocalProtocols::AddAssetsToKeywords(CAssetDatabase* db, const std::int64_t* ids, int idCount,
                                              const std::int64_t* assetIds, int assetCount) {
    return run(db, kKeywords, [&](Keywords& k) { return k.AddAssetsToKeywords(ids, idCount, assetIds, assetCount); });
}

unsigned CLocalProtocols::RemoveAssetsFromKeyword(CAssetDatabase* db, std::int64_t id, const std::int64_t* assetIds,
                                                  int count) {
    return run(db, kKeywords, [&](Keywords& k) { return k.RemoveAssetsFromKeyword(id, assetIds, count); });
}

unsigned CLocalProtocols::RemoveAssetsKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count) {
    return run(db, kKeywords, [&](Keywords& k) { return k.RemoveAssetsKeywords(assetIds, count); });
}

unsigned CLocalProtocols::GetKeywordStatusList(CAssetDatabase* db, std::int64_t unused, const std::int64_t* assetIds,
                                               int count, StatusListEntry** out, std::int64_t* outCount) {
    CDBItemStatusMap map;
    const unsigned code =
        run(db, kKeywords, [&](Keywords& k) { return k.GetKeywordStatusList(unused, count, assetIds, &map); });
    if (code != REQUEST_SUCCESS) return code;
    return ToStatusArray(map, out, outCount);
}

}  // namespace cat
