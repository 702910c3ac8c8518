// The gateway's requests: one request (or a few) per method, the gateway's
// handle first; touching of assets whose catalog metadata changed; the
// records the gateway builds for its callers.
#include "catalog/access/catalog_access.h"

#include <algorithm>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/request/db_date_conversions.h"
#include "platform/system/eventlog.h"

namespace cat {

namespace {

constexpr bool ok(unsigned answer) { return answer == REQUEST_SUCCESS; }

// The error of a catalog lookup that the engine could not answer at all.
constexpr unsigned kLookupCrashed = 1513;

}  // namespace

CCatalogAccess::CCatalogAccess(IDataManager* dataManager, const std::string& catalogPath)
    : dataManager_(dataManager), handle_(std::make_unique<CLocalDatabase>(catalogPath)), path_(catalogPath) {}

CCatalogAccess::~CCatalogAccess() = default;

int CCatalogAccess::Reopen(std::string) { return 1; }

// ---- touching -------------------------------------------------------------------

bool CCatalogAccess::TouchAssets(const std::int64_t* ids, std::int64_t count) {
    CDBAssetRec change;
    change.MDDIRTY = 1;
    GetCurrentFileTime(change.QELDBLMT);
    change.FieldMask = AssetMask::MDDIRTY | AssetMask::QELDBLMT;
    return ok(rm().UpdateAssets(handle_.get(), ids, count, &change));
}

bool CCatalogAccess::touchGroup(CDBSearchCriteria criteria) {
    criteria.FetchMask = 0;
    CDBAssetList found;
    if (!ok(rm().GetAssetList(handle_.get(), &criteria, &found))) return false;
    if (found.Count() == 0) return true;
    std::vector<std::int64_t> ids(found.Ids().begin(), found.Ids().end());
    return TouchAssets(ids.data(), static_cast<std::int64_t>(ids.size()));
}

bool CCatalogAccess::TouchCategoryAssets(std::int64_t categoryId) {
    CDBSearchCriteria c;
    c.CategoryIDs.Add(categoryId);
    c.Flags = SearchFlag::CATEGORIES_BELOW;
    return touchGroup(std::move(c));
}

bool CCatalogAccess::TouchCollectionAssets(std::int64_t collectionId) {
    CDBSearchCriteria c;
    c.CollectionIDs.Add(collectionId);
    c.Flags = SearchFlag::CATEGORIES_BELOW;
    return touchGroup(std::move(c));
}

bool CCatalogAccess::TouchKeywordAssets(std::int64_t keywordId) {
    CDBSearchCriteria c;
    c.KeywordIDs.Add(keywordId);
    c.Flags = 0;
    return touchGroup(std::move(c));
}

// ---- assets ---------------------------------------------------------------------

bool CCatalogAccess::GetAssetInfo(CDBAssetList* records, std::uint64_t* mask, const CDBIDVector* fieldIds) {
    return ok(rm().GetAssetInfo(handle_.get(), records, mask, fieldIds));
}

bool CCatalogAccess::GetAssetInfo(const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount,
                                  std::uint64_t* mask, CDBAssetList* out) {
    return ok(rm().GetAssetInfo(handle_.get(), ids, count, fieldIds, fieldCount, mask, out));
}

bool CCatalogAccess::GetAssetInfo(std::int64_t id, const std::int64_t* fieldIds, int fieldCount, CDBAssetRec* record,
                                  std::uint64_t* mask) {
    return ok(rm().GetAssetInfo(handle_.get(), id, fieldIds, fieldCount, record, mask));
}

bool CCatalogAccess::EditAsset(std::int64_t assetId, std::string newName) {
    CDBAssetRec* found = nullptr;
    std::int64_t count = 0;
    const unsigned answer =
        rm().GetAssetInfo(handle_.get(), &assetId, 1, static_cast<const std::int64_t*>(nullptr), 0, 1, &found, &count);
    std::unique_ptr<CDBAssetRec[]> records(found);
    if (!ok(answer) || count < 1 || !records) return false;
    records[0].NAME = std::move(newName);
    records[0].FieldMask = AssetMask::NAME;
    // The rename's own answer: a refused rename is reported as such.
    return ok(rm().EditAsset(handle_.get(), &records[0]));
}

bool CCatalogAccess::DeleteAsset(std::int64_t id, int notify) { return ok(rm().DeleteAsset(handle_.get(), id, notify)); }

bool CCatalogAccess::SetAssetFolder(std::int64_t assetId, std::int64_t folderId) {
    return ok(rm().SetAssetFolder(handle_.get(), assetId, folderId));
}

bool CCatalogAccess::CopyAsset(std::int64_t* assetId, std::int64_t folderId, std::string name) {
    if (!assetId) return false;
    CDBAssetRec copy;
    if (!ok(rm().CopyAsset(handle_.get(), *assetId, folderId, name.c_str(), &copy))) return false;
    *assetId = copy.ASSET_ID;
    return true;
}

unsigned CCatalogAccess::UpdateAssets(CDBAssetRec* records, int addMissing, int replace) {
    int notFound = 0;
    return rm().UpdateAssets(handle_.get(), records, 1, &notFound, addMissing, replace);
}

bool CCatalogAccess::GetScanInfo(CDBAssetList* records, std::uint64_t mask, const CDBIDVector* fieldIds, int s1, int s2,
                                 int s3, int s4, int s5, int s6, int s7, int s8) {
    // The method's second, third and fourth options are the request's third,
    // fourth and second.
    return ok(rm().GetScanInfo(handle_.get(), records, mask, fieldIds, s1, s4, s2, s3, s5, s6, s7, s8));
}

bool CCatalogAccess::GetOfflineEditList(CDBAssetList* out, int selector, std::uint64_t* mask,
                                        const CDBIDVector* fieldIds) {
    return ok(rm().GetOfflineEditList(handle_.get(), out, selector, mask, fieldIds));
}

bool CCatalogAccess::GetAssetIDsForEmbedPending(int metadata, int faces, CDBIDVector* a, CDBIDVector* b,
                                                CDBIDVector* c) {
    return ok(rm().GetAssetIDsForEmbedPending(handle_.get(), metadata, faces, a, b, c));
}

void CCatalogAccess::GetAssetID(std::int64_t folderId, const std::string& fileName, std::int64_t* assetId, int* found) {
    const unsigned answer = rm().GetAssetID(handle_.get(), folderId, fileName.c_str(), assetId);
    if (found) *found = ok(answer) ? 1 : 0;
    if (answer == kLookupCrashed) {
        // Shown by the user interface on its own thread, whatever thread asked.
        const std::string text = "Database crash\nError code: COMErrUnknown\nCall: GetAssetID\nFilename: " + fileName + "\n";
        sys::DebugOutString(text);
        if (const auto& show = CatalogCallbacks().ShowMessageBox) show(nullptr, text, kMessageOk);
    }
}

unsigned CCatalogAccess::GetAssetIDList(CDBQueryAssetNameRec* records, int count, int addMissing) {
    return rm().GetAssetIDList(handle_.get(), records, count, addMissing);
}

bool CCatalogAccess::GetTaggedAssets(const CDBIDVector* fieldIds, std::uint64_t* mask, CDBAssetList* out) {
    return ok(rm().GetTaggedAssets(handle_.get(), fieldIds, mask, out));
}

bool CCatalogAccess::GetAutoCategoryItems(std::int64_t fieldId, std::vector<std::string>* items) {
    return ok(rm().GetAutoCategoryItems(handle_.get(), fieldId, items));
}

bool CCatalogAccess::GetMediaAssetCount(int* count) { return ok(rm().GetMediaAssetCount(handle_.get(), count)); }

bool CCatalogAccess::GetBasicFileStatistics(std::unique_ptr<CDBBasicFileStatistics>* stats, int value,
                                            const volatile unsigned char* cancel) {
    return ok(rm().GetBasicFileStatistics(handle_.get(), stats, value, cancel));
}

// ---- categories -----------------------------------------------------------------

bool CCatalogAccess::AddCategory(std::int64_t rootId, std::int64_t parentId, std::int64_t value, std::string name,
                                 std::int64_t* newId) {
    if (newId) *newId = 0;
    CDBCategoryRec rec;
    rec.NAME = std::move(name);
    rec.ROOT_ID = rootId;
    if (!ok(rm().AddCategory(handle_.get(), parentId, value, &rec))) return false;
    if (newId) *newId = rec.ID;
    return true;
}

bool CCatalogAccess::AddCategoryRoot(CDBCategoryRootRec* record, std::int64_t* categoryId, int createTop) {
    return ok(rm().AddCategoryRoot(handle_.get(), record, categoryId, createTop));
}

bool CCatalogAccess::EditCategory(CDBCategoryRec* record, int touch) {
    const bool done = ok(rm().EditCategory(handle_.get(), record));
    if (done && touch && record) (void)TouchCategoryAssets(record->ID);
    return done;
}

bool CCatalogAccess::EditCategoryRoot(CDBCategoryRootRec* record, int touch) {
    const bool done = ok(rm().EditCategoryRoot(handle_.get(), record));
    std::int64_t top = 0;
    if (done && touch && record && ok(rm().GetCategoryIDByRootID(handle_.get(), record->CAT_ROOTID, &top)))
        (void)TouchCategoryAssets(top);
    return done;
}

bool CCatalogAccess::DeleteCategory(std::int64_t id, int force) {
    (void)TouchCategoryAssets(id);
    return ok(rm().DeleteCategory(handle_.get(), id, force));
}

bool CCatalogAccess::DeleteCategoryRoot(std::int64_t rootId) {
    std::int64_t top = 0;
    if (ok(rm().GetCategoryIDByRootID(handle_.get(), rootId, &top))) (void)TouchCategoryAssets(top);
    return ok(rm().DeleteCategoryRoot(handle_.get(), rootId));
}

bool CCatalogAccess::GetCategoryIDByRootID(std::int64_t rootId, std::int64_t* categoryId) {
    return ok(rm().GetCategoryIDByRootID(handle_.get(), rootId, categoryId));
}

bool CCatalogAccess::GetCategoryInfo(std::int64_t id, CDBCategoryRec* record) {
    return ok(rm().GetCategoryInfo(handle_.get(), id, record));
}

bool CCatalogAccess::GetCategoryRootList(CDBCategoryRootRec** out, std::int64_t* count) {
    return ok(rm().GetCategoryRootList(handle_.get(), out, count));
}

bool CCatalogAccess::GetCategoryTree(std::int64_t unused, std::int64_t id, int value, CDBCategoryTree* tree) {
    return ok(rm().GetCategoryTree(handle_.get(), unused, id, value, tree));
}

bool CCatalogAccess::MoveCategoryTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId,
                                      std::int64_t value) {
    (void)TouchCategoryAssets(id);
    return ok(rm().MoveCategoryTree(handle_.get(), id, newRootId, newParentId, value));
}

bool CCatalogAccess::CopyCategoryTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId,
                                      std::int64_t value, std::int64_t* newId) {
    (void)TouchCategoryAssets(id);
    return ok(rm().CopyCategoryTree(handle_.get(), id, newRootId, newParentId, value, newId));
}

bool CCatalogAccess::MergeCategories(std::int64_t sourceId, std::int64_t targetId) {
    (void)TouchCategoryAssets(sourceId);
    return ok(rm().MergeCategories(handle_.get(), sourceId, targetId));
}

bool CCatalogAccess::AddAssetsToCategory(std::int64_t id, const std::int64_t* assetIds, int count, int noTouch) {
    if (!ok(rm().AddAssetsToCategory(handle_.get(), id, assetIds, count))) return false;
    if (!noTouch) (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::RemoveAssetsFromCategory(std::int64_t id, const std::int64_t* assetIds, int count) {
    if (!ok(rm().RemoveAssetsFromCategory(handle_.get(), id, assetIds, count))) return false;
    (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::UncategorizeAssets(const std::int64_t* assetIds, int count, int noTouch) {
    if (!ok(rm().UncategorizeAssets(handle_.get(), assetIds, count))) return false;
    if (!noTouch) (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::SetSortOrder(std::int64_t id, std::int64_t assetId, int order) {
    return ok(rm().SetSortOrder(handle_.get(), id, assetId, order));
}

bool CCatalogAccess::GetCategoryStatusList(std::int64_t unused, const std::int64_t* assetIds, int count,
                                           StatusListEntry** out, std::int64_t* outCount) {
    return ok(rm().GetCategoryStatusList(handle_.get(), unused, assetIds, count, out, outCount));
}

bool CCatalogAccess::GetCategoryAssetJoinList(std::int64_t id, int below, int value, CDBJoinCategoryAssetList* list) {
    return ok(rm().GetCategoryAssetJoinList(handle_.get(), id, below, value, list));
}

// ---- collections ----------------------------------------------------------------

bool CCatalogAccess::AddCollection(std::int64_t rootId, std::int64_t parentId, int value, std::string name,
                                   std::int64_t* newId, int iconId, int attributes) {
    if (newId) *newId = 0;
    CDBCollectionRec rec;
    rec.NAME = std::move(name);
    rec.ROOT_ID = rootId;
    rec.ICON_ID = iconId;
    rec.ATTRIBS |= attributes;
    if (!ok(rm().AddCollection(handle_.get(), parentId, value, &rec))) return false;
    if (newId) *newId = rec.ID;
    return true;
}

bool CCatalogAccess::AddCollectionRoot(CDBCollectionRootRec* record, std::int64_t* collectionId, int createTop) {
    return ok(rm().AddCollectionRoot(handle_.get(), record, collectionId, createTop));
}

bool CCatalogAccess::AddCollectionQuery(std::int64_t collectionId, int op, const std::string& field,
                                        const std::string& value, std::uint64_t first, std::uint64_t second,
                                        std::int64_t* newId) {
    CDBCollectionQueryRec rec;
    rec.COL_ID = collectionId;
    rec.Set(field, op, value, &first, &second);
    if (!ok(rm().AddCollectionQuery(handle_.get(), collectionId, &rec))) return false;
    if (newId) *newId = rec.ID;
    return true;
}

bool CCatalogAccess::EditCollection(CDBCollectionRec* record, int touch) {
    const bool done = ok(rm().EditCollection(handle_.get(), record));
    if (done && touch && record) (void)TouchCollectionAssets(record->ID);
    return done;
}

bool CCatalogAccess::EditCollectionRoot(CDBCollectionRootRec* record, int touch) {
    const bool done = ok(rm().EditCollectionRoot(handle_.get(), record));
    std::int64_t top = 0;
    if (done && touch && record && ok(rm().GetCollectionIDByRootID(handle_.get(), record->CLR_ROOTID, &top)))
        (void)TouchCollectionAssets(top);
    return done;
}

bool CCatalogAccess::DeleteCollection(std::int64_t id, int force) {
    (void)TouchCollectionAssets(id);
    return ok(rm().DeleteCollection(handle_.get(), id, force));
}

bool CCatalogAccess::DeleteCollectionRoot(std::int64_t rootId) {
    std::int64_t top = 0;
    if (ok(rm().GetCollectionIDByRootID(handle_.get(), rootId, &top))) (void)TouchCollectionAssets(top);
    return ok(rm().DeleteCollectionRoot(handle_.get(), rootId));
}

bool CCatalogAccess::GetCollectionIDByRootID(std::int64_t rootId, std::int64_t* collectionId) {
    return ok(rm().GetCollectionIDByRootID(handle_.get(), rootId, collectionId));
}

bool CCatalogAccess::GetCollectionInfo(std::int64_t id, CDBCollectionRec* record) {
    return ok(rm().GetCollectionInfo(handle_.get(), id, record));
}

bool CCatalogAccess::GetCollectionRootList(CDBCollectionRootRec** out, std::int64_t* count, std::int64_t* rowCount) {
    return ok(rm().GetCollectionRootList(handle_.get(), out, count, rowCount));
}

bool CCatalogAccess::GetCollectionTree(std::int64_t unused, std::int64_t id, int value, CDBCollectionTree* tree) {
    return ok(rm().GetCollectionTree(handle_.get(), unused, id, value, tree));
}

bool CCatalogAccess::GetCollectionQueryList(std::int64_t id, int below, CDBCollectionQueryList* list) {
    return ok(rm().GetCollectionQueryList(handle_.get(), id, below, list));
}

bool CCatalogAccess::GetCollectionAssetJoinList(std::int64_t id, int below, int value, CDBCollectionAssetList* list) {
    return ok(rm().GetCollectionAssetJoinList(handle_.get(), id, below, value, list));
}

bool CCatalogAccess::MoveCollectionTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId,
                                        std::int64_t value) {
    (void)TouchCollectionAssets(id);
    return ok(rm().MoveCollectionTree(handle_.get(), id, newRootId, newParentId, value));
}

bool CCatalogAccess::CopyCollectionTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId,
                                        std::int64_t value, std::int64_t* newId) {
    (void)TouchCollectionAssets(id);
    return ok(rm().CopyCollectionTree(handle_.get(), id, newRootId, newParentId, value, newId));
}

bool CCatalogAccess::MergeCollections(std::int64_t sourceId, std::int64_t targetId) {
    (void)TouchCollectionAssets(sourceId);
    return ok(rm().MergeCollections(handle_.get(), sourceId, targetId));
}

bool CCatalogAccess::AddAssetsToCollection(std::int64_t id, const std::int64_t* assetIds, int count, int noTouch) {
    if (!ok(rm().AddAssetsToCollection(handle_.get(), id, assetIds, count))) return false;
    if (!noTouch) (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::RemoveAssetsFromCollection(std::int64_t id, const std::int64_t* assetIds, int count) {
    if (!ok(rm().RemoveAssetsFromCollection(handle_.get(), id, assetIds, count))) return false;
    (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::UncollectionizeAssets(const std::int64_t* assetIds, int count, int noTouch) {
    if (!ok(rm().UncollectionizeAssets(handle_.get(), assetIds, count))) return false;
    if (!noTouch) (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::SetCollectionSortOrder(std::int64_t id, std::int64_t assetId, int order) {
    return ok(rm().SetCollectionSortOrder(handle_.get(), id, assetId, order));
}

bool CCatalogAccess::GetCollectionStatusList(std::int64_t unused, const std::int64_t* assetIds, int count,
                                             StatusListEntry** out, std::int64_t* outCount) {
    return ok(rm().GetCollectionStatusList(handle_.get(), unused, assetIds, count, out, outCount));
}

bool CCatalogAccess::RemoveCollectionQueries(std::int64_t id) {
    return ok(rm().RemoveCollectionQueries(handle_.get(), id));
}

// ---- keywords -------------------------------------------------------------------

bool CCatalogAccess::AddKeyword(std::int64_t parentId, std::string name, std::int64_t* newId) {
    if (newId) *newId = 0;
    CDBKeywordRec rec;
    rec.NAME = std::move(name);
    if (!ok(rm().AddKeyword(handle_.get(), parentId, &rec))) return false;
    if (newId) *newId = rec.ID;
    return true;
}

bool CCatalogAccess::EditKeyword(CDBKeywordRec* record, int touch) {
    const bool done = ok(rm().EditKeyword(handle_.get(), record));
    if (done && touch && record) (void)TouchKeywordAssets(record->ID);
    return done;
}

bool CCatalogAccess::DeleteKeyword(std::int64_t id, int force) {
    (void)TouchKeywordAssets(id);
    return ok(rm().DeleteKeyword(handle_.get(), id, force));
}

bool CCatalogAccess::GetKeywordInfo(std::int64_t id, CDBKeywordRec* record) {
    return ok(rm().GetKeywordInfo(handle_.get(), id, record));
}

bool CCatalogAccess::GetKeywordRootRecList(CDBKeywordTree* list) {
    return ok(rm().GetKeywordRootRecList(handle_.get(), list));
}

bool CCatalogAccess::GetKeywordTree(std::int64_t id, int value, CDBKeywordTree* tree) {
    return ok(rm().GetKeywordTree(handle_.get(), id, value, tree));
}

bool CCatalogAccess::MoveKeywordTree(std::int64_t id, std::int64_t newParentId) {
    (void)TouchKeywordAssets(id);
    return ok(rm().MoveKeywordTree(handle_.get(), id, newParentId));
}

bool CCatalogAccess::CopyKeywordTree(std::int64_t id, std::int64_t newParentId, std::int64_t* newId) {
    (void)TouchKeywordAssets(id);
    return ok(rm().CopyKeywordTree(handle_.get(), id, newParentId, newId));
}

bool CCatalogAccess::MergeKeywords(std::int64_t sourceId, std::int64_t targetId) {
    (void)TouchKeywordAssets(sourceId);
    return ok(rm().MergeKeywords(handle_.get(), sourceId, targetId));
}

bool CCatalogAccess::AddAssetsToKeywords(const std::int64_t* ids, int idCount, const std::int64_t* assetIds,
                                         int assetCount, int noTouch) {
    if (!ok(rm().AddAssetsToKeywords(handle_.get(), ids, idCount, assetIds, assetCount))) return false;
    if (!noTouch) (void)TouchAssets(assetIds, assetCount);
    return true;
}

bool CCatalogAccess::RemoveAssetsFromKeyword(std::int64_t id, const std::int64_t* assetIds, int count) {
    if (!ok(rm().RemoveAssetsFromKeyword(handle_.get(), id, assetIds, count))) return false;
    (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::RemoveAssetsKeywords(const std::int64_t* assetIds, int count, int noTouch) {
    if (!ok(rm().RemoveAssetsKeywords(handle_.get(), assetIds, count))) return false;
    if (!noTouch) (void)TouchAssets(assetIds, count);
    return true;
}

bool CCatalogAccess::GetKeywordStatusList(std::int64_t unused, const std::int64_t* assetIds, int count,
                                          StatusListEntry** out, std::int64_t* outCount) {
    return ok(rm().GetKeywordStatusList(handle_.get(), unused, assetIds, count, out, outCount));
}

// ---- folders and folder roots ---------------------------------------------------

unsigned CCatalogAccess::AddFolderRoot(CDBFolderRootRec* record, std::int64_t* topFolderId) {
    return rm().AddFolderRoot(handle_.get(), record, topFolderId);
}

unsigned CCatalogAccess::EditFolderRoot(CDBFolderRootRec* record) { return rm().EditFolderRoot(handle_.get(), record); }

bool CCatalogAccess::DeleteFolderRoot(std::int64_t rootId) { return ok(rm().DeleteFolderRoot(handle_.get(), rootId)); }

bool CCatalogAccess::DoesRootWithNameAndTypeExist(const std::string& name, const std::string& type, int* exists) {
    return ok(rm().DoesRootWithNameAndTypeExist(handle_.get(), name.c_str(), type.c_str(), exists));
}

bool CCatalogAccess::GetFolderRootRec(CDBFolderRootRec* record) {
    return ok(rm().GetFolderRootRec(handle_.get(), record));
}

bool CCatalogAccess::GetFolderRootList(CDBFolderRootRec** out, std::int64_t* count) {
    return ok(rm().GetFolderRootList(handle_.get(), out, count));
}

bool CCatalogAccess::GetFolderRootList(const std::string& rootType, std::vector<std::unique_ptr<CDBFolderRootRec>>& roots) {
    roots.clear();
    CDBFolderRootRec* all = nullptr;
    std::int64_t count = 0;
    const unsigned answer = rm().GetFolderRootList(handle_.get(), &all, &count);
    std::unique_ptr<CDBFolderRootRec[]> owned(all);
    if (!ok(answer)) return false;
    for (std::int64_t i = 0; i < count; ++i)
        if (owned[i].ROOT_TYPE == rootType) roots.push_back(std::make_unique<CDBFolderRootRec>(owned[i]));
    return true;
}

bool CCatalogAccess::GetFolderRootRecByDBPath(const std::string& path, CDBFolderRootRec* record) {
    return ok(rm().GetFolderRootRecByDBPath(handle_.get(), path.c_str(), record));
}

bool CCatalogAccess::GetFolderRootRecByDiscID(const std::string& discId, CDBFolderRootRec* record) {
    return ok(rm().GetFolderRootRecByDiscID(handle_.get(), discId.c_str(), record));
}

bool CCatalogAccess::GetFolderRootRecByPnPID(const std::string& pnpId, CDBFolderRootRec* record) {
    return ok(rm().GetFolderRootRecByPnPID(handle_.get(), pnpId.c_str(), record));
}

bool CCatalogAccess::GetPhotoDiscFolderRootRec(const std::string& name, CDBFolderRootRec* record) {
    return ok(rm().GetPhotoDiscFolderRootRec(handle_.get(), name.c_str(), record));
}

bool CCatalogAccess::GetFolderID(std::int64_t rootId, std::string path, std::int64_t* folderId, int create,
                                 int exclude) {
    int created = 0;
    return ok(rm().GetFolderID(handle_.get(), rootId, path.c_str(), create, exclude, &created, folderId));
}

bool CCatalogAccess::GetFolderInfo(std::int64_t rootId, std::string path, int create, int exclude,
                                   CDBFolderRec* record) {
    int created = 0;
    return ok(rm().GetFolderInfo(handle_.get(), rootId, path.c_str(), create, exclude, &created, record));
}

bool CCatalogAccess::GetFolderInfo(std::int64_t rootId, std::int64_t parentId, std::string name, int create,
                                   int exclude, CDBFolderRec* record) {
    int created = 0;
    return ok(rm().GetFolderInfo(handle_.get(), rootId, parentId, name.c_str(), create, exclude, &created, record));
}

bool CCatalogAccess::GetFolderInfo(std::int64_t folderId, CDBFolderRec* record) {
    if (folderId == 0) return false;
    return ok(rm().GetFolderInfo(handle_.get(), folderId, record));
}

bool CCatalogAccess::GetFolderPath(std::int64_t folderId, std::string* path) {
    std::string found;
    if (!ok(rm().GetFolderPath(handle_.get(), folderId, &found))) return false;
    if (path) *path = found;
    return true;
}

bool CCatalogAccess::EditFolder(CDBFolderRec* record) { return ok(rm().EditFolder(handle_.get(), record)); }

bool CCatalogAccess::EditFolder(std::int64_t folderId, const int* attributes) {
    CDBFolderRec rec;
    if (!ok(rm().GetFolderInfo(handle_.get(), folderId, &rec))) return false;
    if (attributes) rec.ATTRS = *attributes;
    return ok(rm().EditFolder(handle_.get(), &rec));
}

bool CCatalogAccess::EditFolder(std::int64_t folderId, const std::string& name) {
    CDBFolderRec rec;
    if (!ok(rm().GetFolderInfo(handle_.get(), folderId, &rec))) return false;
    rec.NAME = name;
    return ok(rm().EditFolder(handle_.get(), &rec));
}

bool CCatalogAccess::DeleteFolder(std::int64_t folderId, int force) {
    return ok(rm().DeleteFolder(handle_.get(), folderId, force));
}

bool CCatalogAccess::MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId) {
    return ok(rm().MoveFolderTree(handle_.get(), folderId, newRootId, newParentId));
}

bool CCatalogAccess::SetFolderExclusionState(std::int64_t folderId, int exclude) {
    return ok(rm().SetFolderExclusionState(handle_.get(), folderId, exclude));
}

bool CCatalogAccess::GetChildList(std::int64_t folderId, CDBFolderList* list) {
    return ok(rm().GetChildList(handle_.get(), folderId, list));
}

bool CCatalogAccess::GetExclusionPaths(std::int64_t rootId, std::vector<std::string>* paths) {
    return ok(rm().GetExclusionPaths(handle_.get(), rootId, paths));
}

bool CCatalogAccess::GetContainingFolderIDs(std::int64_t folderId, std::set<std::int64_t>* ids, int includeSelf) {
    return ok(rm().GetContainingFolderIDs(handle_.get(), folderId, ids, includeSelf));
}

// ---- lookup lists, field sets, date information ---------------------------------

bool CCatalogAccess::AddLookupListItem(CDBLookupListItemRec* record) {
    return ok(rm().AddLookupListItem(handle_.get(), record));
}

bool CCatalogAccess::EditLookupListItem(CDBLookupListItemRec* record) {
    return ok(rm().EditLookupListItem(handle_.get(), record));
}

bool CCatalogAccess::DeleteLookupListItem(std::int64_t itemId) {
    return ok(rm().DeleteLookupListItem(handle_.get(), itemId));
}

unsigned CCatalogAccess::GetLookupListItemInfo(std::int64_t itemId, CDBLookupListItemRec* record) {
    return rm().GetLookupListItemInfo(handle_.get(), itemId, record);
}

bool CCatalogAccess::GetLookupListItemList(std::int64_t listId, CDBLookupListItemRec** out, std::int64_t* count) {
    if (listId == 0) return true;
    CDBLookupListItemRec* items = nullptr;
    std::int64_t n = 0;
    if (!ok(rm().GetLookupListItemList(handle_.get(), listId, &items, &n))) return false;
    if (out) *out = items;
    else delete[] items;
    if (count) *count = n;
    return true;
}

bool CCatalogAccess::GetLookupListItemList(std::int64_t listId, CDBLookupListItemList* list) {
    return ok(rm().GetLookupListItemList(handle_.get(), listId, list));
}

void CCatalogAccess::GetFieldSetFieldList(CDBFieldSetFieldRec** out, std::int64_t* count) {
    if (ok(rm().GetFieldSetFieldList(handle_.get(), out, count))) return;
    if (out) {
        delete[] *out;
        *out = nullptr;
    }
    if (count) *count = 0;
}

unsigned CCatalogAccess::GetFieldSetFieldIDsOrderByClientID(CDBClientFieldMap* map,
                                                            std::vector<std::pair<int, std::int64_t>>* lists) {
    return rm().GetFieldSetFieldIDsOrderByClientID(handle_.get(), map, lists);
}

unsigned CCatalogAccess::UpdateClientID(CDBFieldSetFieldRec* record, int clientId) {
    return rm().UpdateClientID(handle_.get(), record, clientId);
}

bool CCatalogAccess::DeleteDateInfoByDate(const CDBTimestamp* date) {
    return ok(rm().DeleteDateInfoByDate(handle_.get(), date));
}

bool CCatalogAccess::FillCalendarThumbnail(CDBDateInfoRec* record, const CDBCalendarOptions* options) {
    return ok(rm().FillCalendarThumbnail(handle_.get(), record, options));
}

bool CCatalogAccess::GetDateInfoListByDate(CDBDateInfoRecMapByDate* map, const CDBCalendarOptions* options) {
    return ok(rm().GetDateInfoListByDate(handle_.get(), map, options));
}

bool CCatalogAccess::UpdateDateInfoByDate(CDBDateInfoRec* record, int create) {
    return ok(rm().UpdateDateInfoByDate(handle_.get(), record, create));
}

// ---- faces, sync devices, imports -----------------------------------------------

bool CCatalogAccess::AddFaces(std::vector<std::int64_t>& faceIds, std::int64_t assetId,
                              const std::vector<CDetectedFace>& faces) {
    std::vector<CDBFaceRec> records;
    records.reserve(faces.size());
    for (const CDetectedFace& f : faces) {
        CDBFaceRec r;
        r.ASSET_ID = assetId;
        r.DESC_ID = f.DescriptorID;
        r.PAGE_NUM = f.Page;
        r.AlgBox = f.Detected;
        r.DispBox = f.Display;
        r.AlgAngle = f.DetectedAngle;
        r.DispAngle = f.DisplayAngle;
        r.ISMANUAL = f.Manual;
        records.push_back(r);
    }
    if (!ok(rm().AddFaces(handle_.get(), &records))) return false;
    faceIds.reserve(faceIds.size() + records.size());
    for (const CDBFaceRec& r : records) faceIds.push_back(r.FACE_ID);
    return true;
}

bool CCatalogAccess::GetAssetFaceList(std::int64_t assetId, CDBFaceList* list) {
    return ok(rm().GetAssetFaceList(handle_.get(), assetId, list));
}

bool CCatalogAccess::FindPersonNameByDescriptorID(std::int64_t descriptorId, std::string* name, int* state,
                                                  double* distance) {
    return ok(rm().FindPersonNameByDescriptorID(handle_.get(), descriptorId, name, state, distance));
}

bool CCatalogAccess::FindPersonNameByManualFaceID(std::int64_t faceId, std::string* name) {
    return ok(rm().FindPersonNameByManualFaceID(handle_.get(), faceId, name));
}

bool CCatalogAccess::AddSyncDevice(CDBSyncDeviceRec* record) { return ok(rm().AddSyncDevice(handle_.get(), record)); }
bool CCatalogAccess::EditSyncDevice(CDBSyncDeviceRec* record) { return ok(rm().EditSyncDevice(handle_.get(), record)); }
bool CCatalogAccess::DeleteSyncDevice(std::int64_t id) { return ok(rm().DeleteSyncDevice(handle_.get(), id)); }
bool CCatalogAccess::GetSyncDeviceList(CDBSyncDeviceList* list) { return ok(rm().GetSyncDeviceList(handle_.get(), list)); }

bool CCatalogAccess::AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record) {
    return ok(rm().AddJoinSyncDeviceAsset(handle_.get(), record));
}

bool CCatalogAccess::DeleteJoinSyncDeviceAsset(std::int64_t id) {
    return ok(rm().DeleteJoinSyncDeviceAsset(handle_.get(), id));
}

bool CCatalogAccess::GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, int onlyDeleted,
                                                            CDBJoinSyncDeviceAssetList* list) {
    return ok(rm().GetJoinSyncDeviceAssetListBySyncDevice(handle_.get(), deviceId, onlyDeleted, list));
}

bool CCatalogAccess::AddImportRoot(CDBImportRootRec* record) { return ok(rm().AddImportRoot(handle_.get(), record)); }
bool CCatalogAccess::GetImportRootList(CDBImportRootList* list) { return ok(rm().GetImportRootList(handle_.get(), list)); }
bool CCatalogAccess::AddImportRec(CDBImportRec* record) { return ok(rm().AddImportRec(handle_.get(), record)); }

bool CCatalogAccess::InitImportOnlyNewState(std::int64_t rootId, std::vector<CDBImportCandidate>* candidates) {
    return ok(rm().InitImportOnlyNewState(handle_.get(), rootId, candidates));
}

// ---- backups and dedicated connections ------------------------------------------

CAssetDatabase* CCatalogAccess::backupHandle() const { return backupHandle_ ? backupHandle_.get() : handle_.get(); }

bool CCatalogAccess::BackupAddAssetBackupRecs(std::int64_t assetId, std::string path) {
    CDBBackupAssetRec record;
    record.AssetID = assetId;
    record.SourceLocation = std::move(path);
    return ok(rm().BackupAddAssetBackupRecs(backupHandle(), &record, 1));
}

bool CCatalogAccess::BackupCatalog(const std::string& path, std::int64_t value) {
    const unsigned answer = rm().BackupCatalog(backupHandle(), &path, 1, value);
    return ok(answer) || answer == static_cast<unsigned>(DB_NOTHING_TO_DO);
}

// A backup holds the catalog's exclusive connection from its start to its
// end; it lives in a handle of the backup's own, so the requests of other
// threads on the gateway's shared handle never run on it (they wait in the
// pool while the backup has the catalog).
bool CCatalogAccess::BackupInit() {
    auto own = std::make_unique<CLocalDatabase>(path_);
    CDBConnection* connection = nullptr;
    if (!ok(rm().BackupInit(own.get(), &connection))) return false;
    if (own->SetConnection(reinterpret_cast<std::uint64_t>(connection))) {
        backupHandle_ = std::move(own);
        return true;
    }
    (void)rm().BackupUninit(own.get(), 1);
    own->ClearConnection();
    return false;
}

bool CCatalogAccess::BackupUninit() {
    const unsigned answer = rm().BackupUninit(backupHandle(), 1);
    if (backupHandle_) backupHandle_.reset();
    else handle_->ClearConnection();
    return ok(answer);
}

bool CCatalogAccess::EndOptimization() {
    if (!ok(rm().EndOptimization(handle_.get()))) return false;
    handle_->SetConnection(0);
    return true;
}

bool CCatalogAccess::ReleaseIdleConnections() { return ok(rm().ReleaseIdleConnections(handle_.get())); }

}  // namespace cat
