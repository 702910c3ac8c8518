// CCatalogAccess: the gateway through which the browser, its panes and
// dialogs, the asset objects, the trees, the sync and import code and the
// maintenance dialogs reach the catalog. Each method sends one request (a
// few for some) with the gateway's catalog handle through the request
// manager and turns the answer into a yes/no, an id or a filled record.
//
// The handle is a handle of the catalog on disk at the gateway's catalog
// path: what the program assigns (ratings, labels, categories, keywords,
// collections) is stored in the catalog and survives a restart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/access/i_data_manager.h"
#include "catalog/request/request_manager.h"
#include "common/pimage/bitmap/dib_ptr.h"
#include "core/containers/dir_entry.h"

namespace cat {

// The browse criteria of the catalog as the browser holds them: entries for
// folders, ids for the other groups (each object's catalog record id).
struct CCatalogBrowseCriteria {
    bool HasFileMask = false;
    std::string FileMask;
    const CDirRefTable* Folders = nullptr;
    CDBIDVector CategoryIDs, CollectionIDs, KeywordIDs, PersonIDs;
    std::vector<CDBDateRangeRec> DateRanges;
    std::int64_t DateFieldID = 0;
    std::vector<CDBQueryPhraseRec> Phrases;
    std::vector<CDBActivityQueryRec> Activities;
    std::vector<std::string> SearchStrings;
    CDBIDVector SearchFieldIDs;
    int KeywordNames = 0;
    unsigned Flags = 0;
};

// The asset types a date query of the calendar views keeps.
struct CAssetTypeFilter {
    int AllTypes = 0;
    int Archives = 0;
    int Folders = 0;
    int OwnDateField = 0;
    int Images = 0;
    int Media = 0;
};

// One face found by the detector, as the gateway stores it.
struct CDetectedFace {
    CRectRelative Detected, Display;
    double DetectedAngle = 0, DisplayAngle = 0;
    std::int64_t DescriptorID = 0;
    int Page = 0;
    unsigned char Manual = 0;
};

// Stored thumbnail forms (the record's quality field).
inline constexpr int kThumbnailPackedDIB = 0;
inline constexpr int kThumbnailPNG = -1;
inline constexpr int kThumbnailJPEGQuality = 90;

// The full path of a catalog asset from its folder path and file name: the
// folder loses one trailing separator (the root "/" keeps its own), then
// one '/' joins the name.
std::string AssetFullPath(std::string folderPath, const std::string& fileName);

class CCatalogAccess {
public:
    CCatalogAccess(IDataManager* dataManager, const std::string& catalogPath);
    ~CCatalogAccess();
    CCatalogAccess(const CCatalogAccess&) = delete;
    CCatalogAccess& operator=(const CCatalogAccess&) = delete;

    // Keeps its path and handle.
    int Reopen(std::string catalogPath);
    CAssetDatabase* Handle() const { return handle_.get(); }
    const std::string& CatalogPath() const { return path_; }
    std::int64_t GetImageAssetTypeID() const { return imageType_; }
    std::int64_t GetMediaAssetTypeID() const { return mediaType_; }
    std::int64_t GetArchiveAssetTypeID() const { return archiveType_; }
    std::int64_t GetFolderAssetTypeID() const { return folderType_; }
    std::int64_t GetDocumentAssetTypeID() const { return documentType_; }

    // ---- assets ----
    bool GetAssetInfo(CDBAssetList* records, std::uint64_t* mask, const CDBIDVector* fieldIds);
    bool GetAssetInfo(const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount,
                      std::uint64_t* mask, CDBAssetList* out);
    bool GetAssetInfo(std::int64_t id, const std::int64_t* fieldIds, int fieldCount, CDBAssetRec* record,
                      std::uint64_t* mask);
    // Renames an asset; the result is the rename's own.
    bool EditAsset(std::int64_t assetId, std::string newName);
    bool DeleteAsset(std::int64_t id, int notify);
    bool SetAssetFolder(std::int64_t assetId, std::int64_t folderId);
    // The asset id behind the pointer becomes the copy's.
    bool CopyAsset(std::int64_t* assetId, std::int64_t folderId, std::string name);
    unsigned UpdateAssets(CDBAssetRec* records, int addMissing, int replace);
    bool GetScanInfo(CDBAssetList* records, std::uint64_t mask, const CDBIDVector* fieldIds, int s1, int s2, int s3,
                     int s4, int s5, int s6, int s7, int s8);
    bool GetOfflineEditList(CDBAssetList* out, int selector, std::uint64_t* mask, const CDBIDVector* fieldIds);
    bool GetAssetIDsForEmbedPending(int metadata, int faces, CDBIDVector* a, CDBIDVector* b, CDBIDVector* c);
    // found is 1 when the folder has the asset.
    void GetAssetID(std::int64_t folderId, const std::string& fileName, std::int64_t* assetId, int* found);
    unsigned GetAssetIDList(CDBQueryAssetNameRec* records, int count, int addMissing);
    bool GetTaggedAssets(const CDBIDVector* fieldIds, std::uint64_t* mask, CDBAssetList* out);
    bool GetAutoCategoryItems(std::int64_t fieldId, std::vector<std::string>* items);
    bool GetMediaAssetCount(int* count);
    bool GetBasicFileStatistics(std::unique_ptr<CDBBasicFileStatistics>* stats, int value,
                                const volatile unsigned char* cancel);
    // Marks the assets' metadata as differing from their files.
    bool TouchAssets(const std::int64_t* ids, std::int64_t count);
    bool TouchCategoryAssets(std::int64_t categoryId);
    bool TouchCollectionAssets(std::int64_t collectionId);
    bool TouchKeywordAssets(std::int64_t keywordId);

    // ---- categories ----
    bool AddCategory(std::int64_t rootId, std::int64_t parentId, std::int64_t value, std::string name,
                     std::int64_t* newId);
    bool AddCategoryRoot(CDBCategoryRootRec* record, std::int64_t* categoryId, int createTop);
    bool EditCategory(CDBCategoryRec* record, int touch);
    bool EditCategoryRoot(CDBCategoryRootRec* record, int touch);
    bool DeleteCategory(std::int64_t id, int force);
    bool DeleteCategoryRoot(std::int64_t rootId);
    bool GetCategoryIDByRootID(std::int64_t rootId, std::int64_t* categoryId);
    bool GetCategoryInfo(std::int64_t id, CDBCategoryRec* record);
    bool GetCategoryRootList(CDBCategoryRootRec** out, std::int64_t* count);
    bool GetCategoryTree(std::int64_t unused, std::int64_t id, int value, CDBCategoryTree* tree);
    bool MoveCategoryTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value);
    bool CopyCategoryTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value,
                          std::int64_t* newId);
    bool MergeCategories(std::int64_t sourceId, std::int64_t targetId);
    bool AddAssetsToCategory(std::int64_t id, const std::int64_t* assetIds, int count, int noTouch);
    bool RemoveAssetsFromCategory(std::int64_t id, const std::int64_t* assetIds, int count);
    bool UncategorizeAssets(const std::int64_t* assetIds, int count, int noTouch);
    bool SetSortOrder(std::int64_t id, std::int64_t assetId, int order);
    bool GetCategoryStatusList(std::int64_t unused, const std::int64_t* assetIds, int count, StatusListEntry** out,
                               std::int64_t* outCount);
    bool GetCategoryAssetJoinList(std::int64_t id, int below, int value, CDBJoinCategoryAssetList* list);

    // ---- collections ----
    bool AddCollection(std::int64_t rootId, std::int64_t parentId, int value, std::string name, std::int64_t* newId,
                       int iconId, int attributes);
    bool AddCollectionRoot(CDBCollectionRootRec* record, std::int64_t* collectionId, int createTop);
    bool AddCollectionQuery(std::int64_t collectionId, int op, const std::string& field, const std::string& value,
                            std::uint64_t first, std::uint64_t second, std::int64_t* newId);
    bool EditCollection(CDBCollectionRec* record, int touch);
    bool EditCollectionRoot(CDBCollectionRootRec* record, int touch);
    bool DeleteCollection(std::int64_t id, int force);
    bool DeleteCollectionRoot(std::int64_t rootId);
    bool GetCollectionIDByRootID(std::int64_t rootId, std::int64_t* collectionId);
    bool GetCollectionInfo(std::int64_t id, CDBCollectionRec* record);
    bool GetCollectionRootList(CDBCollectionRootRec** out, std::int64_t* count, std::int64_t* rowCount);
    bool GetCollectionTree(std::int64_t unused, std::int64_t id, int value, CDBCollectionTree* tree);
    bool GetCollectionQueryList(std::int64_t id, int below, CDBCollectionQueryList* list);
    bool GetCollectionAssetJoinList(std::int64_t id, int below, int value, CDBCollectionAssetList* list);
    bool MoveCollectionTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value);
    bool CopyCollectionTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value,
                            std::int64_t* newId);
    bool MergeCollections(std::int64_t sourceId, std::int64_t targetId);
    bool AddAssetsToCollection(std::int64_t id, const std::int64_t* assetIds, int count, int noTouch);
    bool RemoveAssetsFromCollection(std::int64_t id, const std::int64_t* assetIds, int count);
    bool UncollectionizeAssets(const std::int64_t* assetIds, int count, int noTouch);
    bool SetCollectionSortOrder(std::int64_t id, std::int64_t assetId, int order);
    bool GetCollectionStatusList(std::int64_t unused, const std::int64_t* assetIds, int count, StatusListEntry** out,
                                 std::int64_t* outCount);
    bool RemoveCollectionQueries(std::int64_t id);

    // ---- keywords ----
    bool AddKeyword(std::int64_t parentId, std::string name, std::int64_t* newId);
    bool EditKeyword(CDBKeywordRec* record, int touch);
    bool DeleteKeyword(std::int64_t id, int force);
    bool GetKeywordInfo(std::int64_t id, CDBKeywordRec* record);
    bool GetKeywordRootRecList(CDBKeywordTree* list);
    bool GetKeywordTree(std::int64_t id, int value, CDBKeywordTree* tree);
    bool MoveKeywordTree(std::int64_t id, std::int64_t newParentId);
    bool CopyKeywordTree(std::int64_t id, std::int64_t newParentId, std::int64_t* newId);
    bool MergeKeywords(std::int64_t sourceId, std::int64_t targetId);
    bool AddAssetsToKeywords(const std::int64_t* ids, int idCount, const std::int64_t* assetIds, int assetCount,
                             int noTouch);
    bool RemoveAssetsFromKeyword(std::int64_t id, const std::int64_t* assetIds, int count);
    bool RemoveAssetsKeywords(const std::int64_t* assetIds, int count, int noTouch);
    bool GetKeywordStatusList(std::int64_t unused, const std::int64_t* assetIds, int count, StatusListEntry** out,
                              std::int64_t* outCount);

    // ---- folders and folder roots ----
    unsigned AddFolderRoot(CDBFolderRootRec* record, std::int64_t* topFolderId);
    unsigned EditFolderRoot(CDBFolderRootRec* record);
    // Relabels a disc root found by its label: 1 on success.
    int EditFolderRoot(const std::string& label, const std::string& newLabel);
    bool DeleteFolderRoot(std::int64_t rootId);
    bool DoesRootWithNameAndTypeExist(const std::string& name, const std::string& type, int* exists);
    bool GetFolderRootRec(CDBFolderRootRec* record);
    bool GetFolderRootList(CDBFolderRootRec** out, std::int64_t* count);
    // The roots of one type (exact text) into the caller's table.
    bool GetFolderRootList(const std::string& rootType, std::vector<std::unique_ptr<CDBFolderRootRec>>& roots);
    bool GetFolderRootRecByDBPath(const std::string& path, CDBFolderRootRec* record);
    bool GetFolderRootRecByDiscID(const std::string& discId, CDBFolderRootRec* record);
    bool GetFolderRootRecByPnPID(const std::string& pnpId, CDBFolderRootRec* record);
    bool GetPhotoDiscFolderRootRec(const std::string& name, CDBFolderRootRec* record);
    bool GetFolderID(std::int64_t rootId, std::string path, std::int64_t* folderId, int create, int exclude);
    bool GetFolderInfo(std::int64_t rootId, std::string path, int create, int exclude, CDBFolderRec* record);
    bool GetFolderInfo(std::int64_t rootId, std::int64_t parentId, std::string name, int create, int exclude,
                       CDBFolderRec* record);
    bool GetFolderInfo(std::int64_t folderId, CDBFolderRec* record);
    bool GetFolderPath(std::int64_t folderId, std::string* path);
    bool EditFolder(CDBFolderRec* record);
    bool EditFolder(std::int64_t folderId, const int* attributes);
    bool EditFolder(std::int64_t folderId, const std::string& name);
    bool DeleteFolder(std::int64_t folderId, int force);
    bool MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId);
    bool SetFolderExclusionState(std::int64_t folderId, int exclude);
    bool GetChildList(std::int64_t folderId, CDBFolderList* list);
    bool GetExclusionPaths(std::int64_t rootId, std::vector<std::string>* paths);
    bool GetContainingFolderIDs(std::int64_t folderId, std::set<std::int64_t>* ids, int includeSelf);

    // ---- file types, lookup lists, field sets ----
    // The new file type's id (0 when refused).
    std::int64_t AddFileType(const std::string& name, const std::string& extensions);
    std::int64_t GetFileTypeIDByExtension(const std::string& extension);
    bool AddLookupListItem(CDBLookupListItemRec* record);
    bool EditLookupListItem(CDBLookupListItemRec* record);
    bool DeleteLookupListItem(std::int64_t itemId);
    unsigned GetLookupListItemInfo(std::int64_t itemId, CDBLookupListItemRec* record);
    bool GetLookupListItemList(std::int64_t listId, CDBLookupListItemRec** out, std::int64_t* count);
    bool GetLookupListItemList(std::int64_t listId, CDBLookupListItemList* list);
    void GetFieldSetFieldList(CDBFieldSetFieldRec** out, std::int64_t* count);
    unsigned GetFieldSetFieldIDsOrderByClientID(CDBClientFieldMap* map, std::vector<std::pair<int, std::int64_t>>* lists);
    unsigned UpdateClientID(CDBFieldSetFieldRec* record, int clientId);

    // ---- date information and dates ----
    bool DeleteDateInfoByDate(const CDBTimestamp* date);
    bool FillCalendarThumbnail(CDBDateInfoRec* record, const CDBCalendarOptions* options);
    bool GetDateInfoListByDate(CDBDateInfoRecMapByDate* map, const CDBCalendarOptions* options);
    bool UpdateDateInfoByDate(CDBDateInfoRec* record, int create);
    bool GetDateCount(std::int64_t value, const CDBTimestamp* first, const CDBTimestamp* second, int unit,
                      int imagesAndMedia, CDBDateCountRec** out, int* count, const CAssetTypeFilter& filter, int last);
    bool GetDateRange(std::int64_t value, int imagesAndMedia, const CDBTimestamp* first, const CDBTimestamp* second,
                      CDBTimestamp* earliest, CDBTimestamp* latest, const CAssetTypeFilter& filter);
    bool GetNextDate(std::int64_t value, int imagesAndMedia, const CDBTimestamp* date, CDBTimestamp* next,
                     const CAssetTypeFilter& filter);
    bool GetPreviousDate(std::int64_t value, int imagesAndMedia, const CDBTimestamp* date, CDBTimestamp* previous,
                         const CAssetTypeFilter& filter);

    // ---- browse queries ----
    bool GetAssetEntries(const CCatalogBrowseCriteria& criteria, const std::int64_t* fetchFieldIds, int fetchCount,
                         std::uint64_t fetchMask, CDirRefTable& out);
    bool GetAssetCount(const CCatalogBrowseCriteria& criteria, std::int64_t* count);
    bool GetAssetListAsync(AssetListProc proc, std::uint64_t context, const CCatalogBrowseCriteria& criteria,
                           const std::int64_t* fetchFieldIds, int fetchCount, std::uint64_t fetchMask);
    bool FullTextSearchAsync(AssetListProc proc, std::uint64_t context, std::string text, int option,
                             const std::int64_t* fieldIds, int count, std::uint64_t further);
    bool GetFolderAssets(std::int64_t folderId, int selection, CDBAssetList* out);
    bool AreAssetsInCategories(const CDirRefTable& entries, const CDBIDVector& ids, std::vector<int>* answers,
                               int option);
    bool AreAssetsInKeywords(const CDirRefTable& entries, const CDBIDVector& ids, std::vector<int>* answers,
                             int option);
    bool AreAssetsInPersons(const CDirRefTable& entries, const CDBIDVector& ids, std::vector<int>* answers,
                            int option);

    // ---- thumbnails ----
    bool EncodeThumbnail(const CDIBPtr& image, std::vector<unsigned char>& bytes, int mode);
    int DecodeThumbnail(const unsigned char* data, std::size_t length, CDIBPtr& image, int mode);
    void SetThumbnailInfo(std::int64_t assetId, int unused, const CDIBPtr& first, unsigned char embedded,
                          const CDIBPtr& second, const CDIBPtr& third);
    // Definition 3 when large is set, else definition 2.
    void SetThumbnailInfo(std::int64_t assetId, const CDIBPtr& image, unsigned char embedded, bool large);
    void GetThumbnailInfo(std::int64_t assetId, CDIBPtr& image, int definitionId);
    void GetThumbnailInfo(std::int64_t folderId, const std::string& fileName, CDIBPtr& image, int second);
    void GetFittedThumbnail(DirEntryRefCountPtr entry, int width, int height, CDIBPtr& image);
    bool DeleteAssetThumbnails(std::int64_t assetId);
    void DoesThumbnailExist(std::int64_t assetId, int* exists);
    bool GetThumbnailSizes(std::vector<CDBThumbnailSize>* sizes);

    // ---- asset types and file types from the plug-ins ----
    // imageTypeList: the metadata handler's lookup list of image types.
    void InitDefaultAssetTypes(std::int64_t imageTypeList);
    void FillFormatLookupList(std::int64_t listId, std::string unused);

    // ---- disc catalogs ----
    bool ImportCatalogFromCD(std::string folder, const std::string& displayText, const std::string& discId,
                             const std::string& volumeName);
    static void DeleteFolderFiles(const std::string& folder);

    // ---- faces, sync devices, imports, backups, connections ----
    // The new faces' ids are appended to faceIds.
    bool AddFaces(std::vector<std::int64_t>& faceIds, std::int64_t assetId, const std::vector<CDetectedFace>& faces);
    bool GetAssetFaceList(std::int64_t assetId, CDBFaceList* list);
    bool FindPersonNameByDescriptorID(std::int64_t descriptorId, std::string* name, int* state, double* distance);
    bool FindPersonNameByManualFaceID(std::int64_t faceId, std::string* name);
    bool AddSyncDevice(CDBSyncDeviceRec* record);
    bool EditSyncDevice(CDBSyncDeviceRec* record);
    bool DeleteSyncDevice(std::int64_t id);
    bool GetSyncDeviceList(CDBSyncDeviceList* list);
    bool AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record);
    bool DeleteJoinSyncDeviceAsset(std::int64_t id);
    bool GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, int onlyDeleted, CDBJoinSyncDeviceAssetList* list);
    bool AddImportRoot(CDBImportRootRec* record);
    bool GetImportRootList(CDBImportRootList* list);
    bool AddImportRec(CDBImportRec* record);
    bool InitImportOnlyNewState(std::int64_t rootId, std::vector<CDBImportCandidate>* candidates);
    bool BackupAddAssetBackupRecs(std::int64_t assetId, std::string path);
    bool BackupCatalog(const std::string& path, std::int64_t value);
    // A backup runs on a connection of its own, held by the handle between
    // the two.
    bool BackupInit();
    bool BackupUninit();
    bool EndOptimization();
    bool ReleaseIdleConnections();

private:
    // Asset ids of directory entries (0 for an empty handle).
    static CDBIDVector assetIdsOf(const CDirRefTable& entries);
    // The browse criteria in the search's form.
    CDBSearchCriteria flatten(const CCatalogBrowseCriteria& criteria) const;
    // The asset types a date query keeps; false when it does not run.
    bool dateTypes(int imagesAndMedia, const CAssetTypeFilter& filter, std::vector<std::int64_t>& types,
                   std::int64_t& dateField) const;
    bool touchGroup(CDBSearchCriteria criteria);
    CDatabaseRequestManager& rm() const { return GetDatabaseRequestManager(); }
    // The handle of a running backup, else the shared one.
    CAssetDatabase* backupHandle() const;

    IDataManager* dataManager_;  // not owned
    std::unique_ptr<CAssetDatabase> handle_;
    std::unique_ptr<CAssetDatabase> backupHandle_;  // between BackupInit and BackupUninit
    std::string path_;
    std::int64_t imageType_ = 0, mediaType_ = 0, archiveType_ = 0, folderType_ = 0, documentType_ = 0;
};

}  // namespace cat
