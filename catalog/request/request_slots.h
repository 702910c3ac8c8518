// The numbered requests of the catalog request interface that answer a
// result code, one line each: slot number, name, parameters after the
// catalog handle, and the same parameters as arguments. The protocol base
// class, the request manager's forwarders and the tests are generated from
// this one table, so every request keeps its name, number and arguments in
// all of them. Requests with a call-back instead of a result, and the few
// that take no handle, are declared by hand in db_protocols.h.
//
// A name may serve several slots (overloads); the parameters tell them apart.
#pragma once

// R(slot, name, (parameters...), (arguments...))
#define TOLVEX_CATALOG_REQUESTS(R)                                                                                   \
    /* catalog and connection control */                                                                            \
    R(3, CreateCatalog, (), ())                                                                                      \
    R(4, OpenExclusiveConnection, (CDBConnection** connection), (connection))                                        \
    R(5, StartOptimization, (int flags, CDBConnection** connection), (flags, connection))                            \
    R(6, CloseExclusiveConnection, (), ())                                                                           \
    R(7, EndOptimization, (), ())                                                                                    \
    R(8, DeleteCatalog, (), ())                                                                                      \
    R(18, DeliverNotifications, (), ())                                                                              \
    R(310, HoldPooledConnection, (), ())                                                                             \
    R(311, DeliverNotifications, (void* unused), (unused))                                                           \
    R(312, PrimePooledConnection, (), ())                                                                            \
    R(313, DeliverNotifications, (std::intptr_t unused), (unused))                                                   \
    R(314, CreatePooledConnection, (), ())                                                                           \
    /* assets */                                                                                                     \
    R(10, GetAssetInfo, (CDBAssetList* records, std::uint64_t* mask, const CDBIDVector* fieldIds),                   \
      (records, mask, fieldIds))                                                                                     \
    R(11, GetAssetInfo,                                                                                              \
      (const std::int64_t* ids, int count, std::int64_t fieldSetId, int value, int unused, CDBAssetRec** out,       \
       std::int64_t* outCount),                                                                                      \
      (ids, count, fieldSetId, value, unused, out, outCount))                                                        \
    R(12, GetAssetInfo,                                                                                              \
      (const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount, int unused,                 \
       CDBAssetRec** out, std::int64_t* outCount),                                                                   \
      (ids, count, fieldIds, fieldCount, unused, out, outCount))                                                     \
    R(13, GetAssetInfo,                                                                                              \
      (const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount, std::uint64_t* mask,        \
       CDBAssetList* out),                                                                                           \
      (ids, count, fieldIds, fieldCount, mask, out))                                                                 \
    R(14, GetAssetInfo,                                                                                              \
      (std::int64_t id, const std::int64_t* fieldIds, int fieldCount, CDBAssetRec* record, std::uint64_t* mask),    \
      (id, fieldIds, fieldCount, record, mask))                                                                      \
    R(15, GetAssetBasicInfo,                                                                                         \
      (const std::int64_t* ids, int count, const std::int64_t* fieldIds, int fieldCount, CDBAssetBasicRec** out,     \
       std::int64_t* outCount),                                                                                      \
      (ids, count, fieldIds, fieldCount, out, outCount))                                                             \
    R(16, AddAsset, (CDBAssetRec* record), (record))                                                                 \
    R(17, EditAsset, (CDBAssetRec* record), (record))                                                                \
    R(19, UpdateAssets, (void* unused, const std::int64_t* ids, const int* orders, int count),                       \
      (unused, ids, orders, count))                                                                                  \
    R(20, UpdateAssets, (CDBAssetRec* records, int count, int* notFound, int addMissing, int replace),              \
      (records, count, notFound, addMissing, replace))                                                               \
    R(21, DeleteAsset, (std::int64_t id, int notify), (id, notify))                                                  \
    R(22, SetAssetFolder, (std::int64_t assetId, std::int64_t folderId), (assetId, folderId))                       \
    R(23, InitFields, (std::int64_t fieldSetId, int value, CDBFieldValueRecMap* map), (fieldSetId, value, map))      \
    R(24, InitFields, (const std::int64_t* fieldIds, int count, CDBFieldValueRecMap* map), (fieldIds, count, map))   \
    R(25, CopyAsset, (std::int64_t sourceId, std::int64_t folderId, const char* name, CDBAssetRec* record),         \
      (sourceId, folderId, name, record))                                                                            \
    R(26, UpdateAssets, (const std::int64_t* ids, std::int64_t count, CDBAssetRec* change), (ids, count, change))   \
    R(27, GetScanInfo,                                                                                               \
      (CDBAssetList* records, std::uint64_t mask, const CDBIDVector* fieldIds, int s1, int s2, int s3, int s4,      \
       int s5, int s6, int s7, int s8),                                                                              \
      (records, mask, fieldIds, s1, s2, s3, s4, s5, s6, s7, s8))                                                     \
    R(28, GetRatingStatusList, (const std::int64_t* ids, int count, std::map<int, int>* states), (ids, count, states)) \
    R(29, UpdateFileAndImageTypes, (const CDBFileAndImageTypeMap* changes), (changes))                              \
    R(111, GetOfflineEditList,                                                                                       \
      (CDBAssetList* out, int selector, std::uint64_t* mask, const CDBIDVector* fieldIds),                          \
      (out, selector, mask, fieldIds))                                                                               \
    R(112, GetAssetIDsForEmbedPending,                                                                               \
      (int metadata, int faces, CDBIDVector* a, CDBIDVector* b, CDBIDVector* c), (metadata, faces, a, b, c))         \
    R(206, SetImageTypeMap, (const std::map<std::string, std::int64_t>* map), (map))                                \
    /* queries */                                                                                                    \
    R(32, GetAssetList, (const CDBSearchCriteria* criteria, CDBAssetList* out), (criteria, out))                  \
    R(33, GetAssetID, (std::int64_t folderId, const char* name, std::int64_t* id), (folderId, name, id))             \
    R(34, GetDateCount,                                                                                              \
      (std::int64_t dateField, std::int64_t secondField, int secondValue, std::int64_t unused1, int unused2,       \
       CDBTimestamp start, CDBTimestamp end, int unit, const std::int64_t* assetTypes, int typeCount,               \
       CDBDateCountRec** out, int* outCount, int last),                                                              \
      (dateField, secondField, secondValue, unused1, unused2, start, end, unit, assetTypes, typeCount, out,         \
       outCount, last))                                                                                              \
    R(35, GetDateRange,                                                                                              \
      (std::int64_t dateField, std::int64_t secondField, int secondValue, std::int64_t unused1, int unused2,       \
       CDBTimestamp start, CDBTimestamp end, const std::int64_t* assetTypes, int typeCount, CDBTimestamp* first,    \
       CDBTimestamp* last),                                                                                          \
      (dateField, secondField, secondValue, unused1, unused2, start, end, assetTypes, typeCount, first, last))      \
    R(36, GetNextDate,                                                                                               \
      (std::int64_t dateField, std::int64_t secondField, int secondValue, std::int64_t unused1, int unused2,       \
       const std::int64_t* assetTypes, int typeCount, CDBTimestamp date, CDBTimestamp* next),                        \
      (dateField, secondField, secondValue, unused1, unused2, assetTypes, typeCount, date, next))                   \
    R(37, GetPreviousDate,                                                                                           \
      (std::int64_t dateField, std::int64_t secondField, int secondValue, std::int64_t unused1, int unused2,       \
       const std::int64_t* assetTypes, int typeCount, CDBTimestamp date, CDBTimestamp* previous),                    \
      (dateField, secondField, secondValue, unused1, unused2, assetTypes, typeCount, date, previous))               \
    R(38, GetAssetIDList, (CDBQueryAssetNameRec* records, int count, int addMissing), (records, count, addMissing))  \
    R(39, GetBrowseInfo,                                                                                             \
      (CDBQueryAssetNameRec* records, int count, const std::int64_t* fieldIds, int fieldCount, short addMissing,     \
       CDBAssetBasicRec** out, int* outCount),                                                                       \
      (records, count, fieldIds, fieldCount, addMissing, out, outCount))                                             \
    R(40, AreAssetsInCategories,                                                                                     \
      (const CDBIDVector* assetIds, std::vector<int>* answers, const CDBIDVector* ids, int flags),                  \
      (assetIds, answers, ids, flags))                                                                               \
    R(41, AreAssetsInKeywords,                                                                                       \
      (const CDBIDVector* assetIds, std::vector<int>* answers, const CDBIDVector* ids, int flags),                  \
      (assetIds, answers, ids, flags))                                                                               \
    R(42, AreAssetsInPersons,                                                                                        \
      (const CDBIDVector* assetIds, std::vector<int>* answers, const CDBIDVector* ids, int flags),                  \
      (assetIds, answers, ids, flags))                                                                               \
    R(43, GetTaggedAssets, (const CDBIDVector* fieldIds, std::uint64_t* mask, CDBAssetList* out),                   \
      (fieldIds, mask, out))                                                                                         \
    R(44, GetAutoCategoryItems, (std::int64_t fieldId, std::vector<std::string>* items), (fieldId, items))          \
    R(45, GetFolderAssetsByFlagFields, (std::int64_t folderId, int flags, CDBAssetList* out), (folderId, flags, out)) \
    R(46, GetMediaAssetCount, (int* count), (count))                                                                 \
    R(47, GetBasicFileStatistics,                                                                                    \
      (std::unique_ptr<CDBBasicFileStatistics>* stats, int value, const volatile unsigned char* cancel),            \
      (stats, value, cancel))                                                                                        \
    R(48, GetQueuedAssets, (std::vector<CDBAssetRec>* out, std::uint64_t* mask), (out, mask))                       \
    R(205, GetReScanVector, (std::unique_ptr<CDBIDVector>* out), (out))                                             \
    R(207, GetPhotoDiscVersion, (int* version, const std::string* folder), (version, folder))                       \
    /* field sets */                                                                                                 \
    R(49, GetFieldSetFieldList, (CDBFieldSetFieldRec** out, std::int64_t* count), (out, count))                      \
    R(50, GetFieldSetFieldIDsOrderByClientID,                                                                        \
      (CDBClientFieldMap* map, std::vector<std::pair<int, std::int64_t>>* lists), (map, lists))                     \
    R(51, GetFieldSetFieldInfo, (std::int64_t fieldId, CDBFieldSetFieldRec* record), (fieldId, record))              \
    R(52, DeleteFieldSetFields, (const std::int64_t* ids, int count), (ids, count))                                  \
    R(53, UpdateClientID, (CDBFieldSetFieldRec* record, int clientId), (record, clientId))                           \
    R(54, AddFieldSetFields,                                                                                         \
      (CDBFieldSetFieldRec* fields, int count, CDBFieldSetFieldPair* pairs, int pairCount),                          \
      (fields, count, pairs, pairCount))                                                                             \
    /* thumbnails and date information */                                                                           \
    R(55, GetThumbDefnList, (CDBThumbDefnRec** out, unsigned* count), (out, count))                                  \
    R(56, AddThumbDefn, (const CDBThumbDefnRec* definition), (definition))                                           \
    R(57, EditThumbDefn, (const CDBThumbDefnRec* definition), (definition))                                          \
    R(58, DeleteThumbDefn, (const CDBThumbDefnRec* definition), (definition))                                        \
    R(59, GetThumbnailInfo,                                                                                          \
      (std::int64_t definitionId, std::int64_t folderId, const char* fileName, CDBThumbnailRec* record),            \
      (definitionId, folderId, fileName, record))                                                                    \
    R(60, GetThumbnailInfo, (std::int64_t definitionId, std::int64_t assetId, CDBThumbnailRec* record),             \
      (definitionId, assetId, record))                                                                               \
    R(61, GetThumbnailInfo, (std::int64_t thumbnailId, CDBThumbnailRec* record), (thumbnailId, record))             \
    R(62, AddThumbnail, (CDBThumbnailRec* record), (record))                                                         \
    R(63, EditThumbnail, (CDBThumbnailRec* record), (record))                                                        \
    R(64, DeleteThumbnail, (std::int64_t definitionId, std::int64_t thumbnailId), (definitionId, thumbnailId))      \
    R(65, DoesThumbnailExist, (std::int64_t definitionId, std::int64_t assetId, int* exists),                        \
      (definitionId, assetId, exists))                                                                               \
    R(66, GetTotalThumbnailSize, (const std::int64_t* ids, int count, double* total), (ids, count, total))          \
    R(67, GetThumbnailBatch, (std::int64_t definitionId, CDBThumbnailRec* batch, unsigned count),                    \
      (definitionId, batch, count))                                                                                  \
    R(68, SetThumbnailInfo, (CDBThumbnailRec* record), (record))                                                     \
    R(69, DoAnyThumbnailsExistInFolder, (std::int64_t folderId, int* exists, int below), (folderId, exists, below))   \
    R(70, DeleteThumbnailsInFolder, (std::int64_t folderId, int below), (folderId, below))                           \
    R(71, GetThumbnailCount, (unsigned* count, int physical), (count, physical))                                     \
    R(72, GetThumbnailSizes, (std::vector<CDBThumbnailSize>* sizes), (sizes))                                       \
    R(73, GetDateInfoList, (CDBDateInfoList* list, const CDBCalendarOptions* options), (list, options))              \
    R(74, GetDateInfoListByDate, (CDBDateInfoRecMapByDate* map, const CDBCalendarOptions* options), (map, options))  \
    R(75, AddDateInfo, (CDBDateInfoRec* record), (record))                                                           \
    R(76, EditDateInfo, (CDBDateInfoRec* record), (record))                                                          \
    R(77, DeleteDateInfo, (std::int64_t id), (id))                                                                   \
    R(78, UpdateDateInfoByDate, (CDBDateInfoRec* record, int create), (record, create))                              \
    R(79, DeleteDateInfoByDate, (const CDBTimestamp* date), (date))                                                  \
    R(80, GetDateInfoByID, (std::int64_t id, CDBDateInfoRec* record, const CDBCalendarOptions* options),             \
      (id, record, options))                                                                                         \
    R(81, GetDateInfoByDate, (const CDBTimestamp* date, CDBDateInfoRec* record, const CDBCalendarOptions* options), \
      (date, record, options))                                                                                       \
    R(82, UpdateDateInfoRecs, (CDBDateInfoList* records, int create), (records, create))                            \
    R(83, FillCalendarThumbnail, (CDBDateInfoRec* record, const CDBCalendarOptions* options), (record, options))     \
    /* folder roots and folders */                                                                                   \
    R(84, GetFolderRootRec, (CDBFolderRootRec* record), (record))                                                    \
    R(85, GetFolderRootList, (CDBFolderRootRec** out, std::int64_t* count), (out, count))                            \
    R(86, GetFolderRootRecByDBPath, (const char* path, CDBFolderRootRec* record), (path, record))                    \
    R(87, GetFolderRootRecByDiscID, (const char* discId, CDBFolderRootRec* record), (discId, record))                \
    R(88, GetFolderRootRecByPnPID, (const char* pnpId, CDBFolderRootRec* record), (pnpId, record))                   \
    R(89, GetPhotoDiscFolderRootRec, (const char* name, CDBFolderRootRec* record), (name, record))                   \
    R(90, AddFolderRoot, (CDBFolderRootRec* record, std::int64_t* topFolderId), (record, topFolderId))              \
    R(91, EditFolderRoot, (CDBFolderRootRec* record), (record))                                                      \
    R(92, DoesRootWithNameAndTypeExist, (const char* name, const char* type, int* exists), (name, type, exists))     \
    R(93, DeleteFolderRoot, (std::int64_t rootId), (rootId))                                                         \
    R(94, GetLocalFolderRootRecs, (CDBFolderRootList* list), (list))                                                 \
    R(95, GetFolderID,                                                                                               \
      (std::int64_t rootId, const char* path, int create, int exclude, int* created, std::int64_t* folderId),       \
      (rootId, path, create, exclude, created, folderId))                                                            \
    R(96, GetFolderInfo,                                                                                             \
      (std::int64_t rootId, const char* path, int create, int exclude, int* created, CDBFolderRec* record),         \
      (rootId, path, create, exclude, created, record))                                                              \
    R(97, GetFolderInfo,                                                                                             \
      (std::int64_t rootId, std::int64_t parentId, const char* name, int create, int exclude, int* created,         \
       CDBFolderRec* record),                                                                                        \
      (rootId, parentId, name, create, exclude, created, record))                                                    \
    R(98, GetFolderInfo, (std::int64_t folderId, CDBFolderRec* record), (folderId, record))                          \
    R(99, GetFolderPath, (std::int64_t folderId, std::string* path), (folderId, path))                               \
    R(100, AddFolder, (std::int64_t parentId, CDBFolderRec* record), (parentId, record))                             \
    R(101, EditFolder, (CDBFolderRec* record), (record))                                                             \
    R(102, DeleteFolder, (std::int64_t folderId, int force), (folderId, force))                                      \
    R(103, GetFolderTree, (std::int64_t rootId, std::int64_t folderId, int value, CDBFolderTree* tree),             \
      (rootId, folderId, value, tree))                                                                               \
    R(104, MoveFolderTree, (std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId),               \
      (folderId, newRootId, newParentId))                                                                            \
    R(105, GetFolderID,                                                                                              \
      (std::int64_t rootId, std::int64_t parentId, const char* name, int create, int exclude, int* created,         \
       std::int64_t* folderId),                                                                                      \
      (rootId, parentId, name, create, exclude, created, folderId))                                                  \
    R(106, SetFolderExclusionState, (std::int64_t folderId, int exclude), (folderId, exclude))                      \
    R(107, GetChildList, (std::int64_t folderId, CDBFolderList* list), (folderId, list))                             \
    R(108, GetExclusionPaths, (std::int64_t rootId, std::vector<std::string>* paths), (rootId, paths))              \
    R(109, RebindFolder, (std::int64_t folderId, std::int64_t rootId, const char* path), (folderId, rootId, path))  \
    R(110, GetContainingFolderIDs, (std::int64_t folderId, std::set<std::int64_t>* ids, int includeSelf),           \
      (folderId, ids, includeSelf))                                                                                  \
    /* file types and asset types */                                                                                 \
    R(113, GetFileTypeList, (const char* filter, CDBFileTypeRec** out, std::int64_t* count), (filter, out, count))  \
    R(114, AddFileType, (CDBFileTypeRec* record), (record))                                                          \
    R(115, EditFileType, (CDBFileTypeRec* record), (record))                                                         \
    R(116, DeleteFileType, (std::int64_t id), (id))                                                                  \
    R(117, GetAssetTypeList, (CDBAssetTypeRec** out, std::int64_t* count), (out, count))                             \
    R(118, AddAssetType, (CDBAssetTypeRec* record), (record))                                                        \
    R(119, EditAssetType, (CDBAssetTypeRec* record), (record))                                                       \
    R(120, DeleteAssetType, (std::int64_t id), (id))                                                                 \
    R(121, AddFileTypeToAssetType, (std::int64_t fileTypeId, std::int64_t assetTypeId), (fileTypeId, assetTypeId))  \
    R(122, RemoveFileTypeFromAssetType, (std::int64_t assetTypeId, std::int64_t fileTypeId),                         \
      (assetTypeId, fileTypeId))                                                                                     \
    R(123, GetFileTypeListForAssetType, (std::int64_t assetTypeId, CDBFileTypeRec** out, std::int64_t* count),      \
      (assetTypeId, out, count))                                                                                     \
    /* categories */                                                                                                 \
    R(124, GetCategoryRootList, (CDBCategoryRootRec** out, std::int64_t* count), (out, count))                       \
    R(125, AddCategoryRoot, (CDBCategoryRootRec* record, std::int64_t* categoryId, int createTop),                   \
      (record, categoryId, createTop))                                                                               \
    R(126, EditCategoryRoot, (CDBCategoryRootRec* record), (record))                                                 \
    R(127, DeleteCategoryRoot, (std::int64_t rootId), (rootId))                                                      \
    R(128, GetCategoryIDByRootID, (std::int64_t rootId, std::int64_t* categoryId), (rootId, categoryId))            \
    R(129, GetCategoryInfo, (std::int64_t id, CDBCategoryRec* record), (id, record))                                 \
    R(130, AddCategory, (std::int64_t parentId, std::int64_t unused, CDBCategoryRec* record), (parentId, unused, record)) \
    R(131, EditCategory, (CDBCategoryRec* record), (record))                                                         \
    R(132, DeleteCategory, (std::int64_t id, int force), (id, force))                                                \
    R(133, GetCategoryTree, (std::int64_t unused, std::int64_t id, int value, CDBCategoryTree* tree),               \
      (unused, id, value, tree))                                                                                     \
    R(134, MoveCategoryTree, (std::int64_t id, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value), \
      (id, newRootId, newParentId, value))                                                                           \
    R(135, AddAssetsToCategory, (std::int64_t id, const std::int64_t* assetIds, int count), (id, assetIds, count))  \
    R(136, RemoveAssetsFromCategory, (std::int64_t id, const std::int64_t* assetIds, int count),                     \
      (id, assetIds, count))                                                                                         \
    R(137, GetSortOrder, (std::int64_t id, std::int64_t assetId, int* order), (id, assetId, order))                  \
    R(138, SetSortOrder, (std::int64_t id, std::int64_t assetId, int order), (id, assetId, order))                   \
    R(139, GetCategoryStatusList,                                                                                    \
      (std::int64_t unused, const std::int64_t* assetIds, int count, StatusListEntry** out, std::int64_t* outCount), \
      (unused, assetIds, count, out, outCount))                                                                      \
    R(140, CopyCategoryTree,                                                                                         \
      (std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value,                 \
       std::int64_t* newId),                                                                                         \
      (sourceId, newRootId, newParentId, value, newId))                                                              \
    R(141, MergeCategories, (std::int64_t sourceId, std::int64_t targetId), (sourceId, targetId))                    \
    R(142, IsAssetCategorized, (const std::int64_t* assetIds, int* answers, int count), (assetIds, answers, count))  \
    R(143, UncategorizeAssets, (const std::int64_t* assetIds, int count), (assetIds, count))                         \
    R(144, GetCategoryAssetJoinList, (std::int64_t id, int below, int value, CDBJoinCategoryAssetList* list),        \
      (id, below, value, list))                                                                                      \
    /* collections */                                                                                                \
    R(145, GetCollectionRootList, (CDBCollectionRootRec** out, std::int64_t* count, std::int64_t* rowCount),         \
      (out, count, rowCount))                                                                                        \
    R(146, AddCollectionRoot, (CDBCollectionRootRec* record, std::int64_t* collectionId, int createTop),             \
      (record, collectionId, createTop))                                                                             \
    R(147, EditCollectionRoot, (CDBCollectionRootRec* record), (record))                                             \
    R(148, DeleteCollectionRoot, (std::int64_t rootId), (rootId))                                                    \
    R(149, GetCollectionIDByRootID, (std::int64_t rootId, std::int64_t* collectionId), (rootId, collectionId))      \
    R(150, GetCollectionInfo, (std::int64_t id, CDBCollectionRec* record), (id, record))                             \
    R(151, AddCollection, (std::int64_t parentId, int unused, CDBCollectionRec* record), (parentId, unused, record))  \
    R(152, EditCollection, (CDBCollectionRec* record), (record))                                                     \
    R(153, DeleteCollection, (std::int64_t id, int force), (id, force))                                              \
    R(154, GetCollectionTree, (std::int64_t unused, std::int64_t id, int value, CDBCollectionTree* tree),            \
      (unused, id, value, tree))                                                                                     \
    R(155, MoveCollectionTree,                                                                                       \
      (std::int64_t id, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value),                       \
      (id, newRootId, newParentId, value))                                                                           \
    R(156, AddAssetsToCollection, (std::int64_t id, const std::int64_t* assetIds, int count), (id, assetIds, count)) \
    R(157, RemoveAssetsFromCollection, (std::int64_t id, const std::int64_t* assetIds, int count),                   \
      (id, assetIds, count))                                                                                         \
    R(158, GetCollectionSortOrder, (std::int64_t id, std::int64_t assetId, int* order), (id, assetId, order))        \
    R(159, SetCollectionSortOrder, (std::int64_t id, std::int64_t assetId, int order), (id, assetId, order))         \
    R(160, GetCollectionStatusList,                                                                                  \
      (std::int64_t unused, const std::int64_t* assetIds, int count, StatusListEntry** out, std::int64_t* outCount), \
      (unused, assetIds, count, out, outCount))                                                                      \
    R(161, CopyCollectionTree,                                                                                       \
      (std::int64_t sourceId, std::int64_t newRootId, std::int64_t newParentId, std::int64_t value,                 \
       std::int64_t* newId),                                                                                         \
      (sourceId, newRootId, newParentId, value, newId))                                                              \
    R(162, MergeCollections, (std::int64_t sourceId, std::int64_t targetId), (sourceId, targetId))                   \
    R(163, IsAssetCollectionized, (const std::int64_t* assetIds, int* answers, int count), (assetIds, answers, count)) \
    R(164, UncollectionizeAssets, (const std::int64_t* assetIds, int count), (assetIds, count))                      \
    R(165, GetCollectionAssetJoinList, (std::int64_t id, int below, int value, CDBCollectionAssetList* list),        \
      (id, below, value, list))                                                                                      \
    R(166, GetCollectionQueryList, (std::int64_t id, int below, CDBCollectionQueryList* list), (id, below, list))    \
    R(167, AddCollectionQuery, (std::int64_t id, CDBCollectionQueryRec* record), (id, record))                       \
    R(168, RemoveCollectionQueries, (std::int64_t id), (id))                                                         \
    R(316, GetCollectionQueryInfo, (std::int64_t queryId, CDBCollectionQueryRec* record), (queryId, record))         \
    /* keywords */                                                                                                   \
    R(169, GetKeywordRootRecList, (CDBKeywordTree* list), (list))                                                    \
    R(170, GetKeywordInfo, (std::int64_t id, CDBKeywordRec* record), (id, record))                                   \
    R(171, AddKeyword, (std::int64_t parentId, CDBKeywordRec* record), (parentId, record))                           \
    R(172, EditKeyword, (CDBKeywordRec* record), (record))                                                           \
    R(173, DeleteKeyword, (std::int64_t id, int force), (id, force))                                                 \
    R(174, GetKeywordTree, (std::int64_t id, int value, CDBKeywordTree* tree), (id, value, tree))                    \
    R(175, MoveKeywordTree, (std::int64_t id, std::int64_t newParentId), (id, newParentId))                          \
    R(176, CopyKeywordTree, (std::int64_t sourceId, std::int64_t newParentId, std::int64_t* newId),                  \
      (sourceId, newParentId, newId))                                                                                \
    R(177, MergeKeywords, (std::int64_t sourceId, std::int64_t targetId), (sourceId, targetId))                      \
    R(178, AddAssetsToKeyword, (std::int64_t id, const std::int64_t* assetIds, int count), (id, assetIds, count))    \
    R(179, AddAssetsToKeywords,                                                                                      \
      (const std::int64_t* ids, int idCount, const std::int64_t* assetIds, int assetCount),                          \
      (ids, idCount, assetIds, assetCount))                                                                          \
    R(180, RemoveAssetsFromKeyword, (std::int64_t id, const std::int64_t* assetIds, int count), (id, assetIds, count)) \
    R(181, RemoveAssetsKeywords, (const std::int64_t* assetIds, int count), (assetIds, count))                       \
    R(182, GetKeywordStatusList,                                                                                     \
      (std::int64_t unused, const std::int64_t* assetIds, int count, StatusListEntry** out, std::int64_t* outCount), \
      (unused, assetIds, count, out, outCount))                                                                      \
    /* lookup lists */                                                                                               \
    R(183, GetLookupListList, (CDBLookupListRec** out, std::int64_t* count), (out, count))                           \
    R(184, AddLookupList, (CDBLookupListRec* record), (record))                                                      \
    R(185, EditLookupList, (CDBLookupListRec* record), (record))                                                     \
    R(186, DeleteLookupList, (std::int64_t id), (id))                                                                \
    R(187, GetLookupListItemList, (std::int64_t listId, CDBLookupListItemRec** out, std::int64_t* count),            \
      (listId, out, count))                                                                                          \
    R(188, GetLookupListItemList, (std::int64_t listId, CDBLookupListItemList* list), (listId, list))                \
    R(189, GetLookupListItemInfo, (std::int64_t itemId, CDBLookupListItemRec* record), (itemId, record))             \
    R(190, AddLookupListItem, (CDBLookupListItemRec* record), (record))                                              \
    R(191, EditLookupListItem, (CDBLookupListItemRec* record), (record))                                             \
    R(192, DeleteLookupListItem, (std::int64_t itemId), (itemId))                                                    \
    /* maintenance, backup, restore, import and export */                                                            \
    R(208, ConvertDatabase, (int code, CDBConverterIDs* ids, const std::string* folder), (code, ids, folder))        \
    R(209, BackupInit, (CDBConnection** connection), (connection))                                                   \
    R(210, BackupUninit, (int release), (release))                                                                   \
    R(211, BackupCatalog, (std::int64_t unitId, const std::string* destination, int flag), (unitId, destination, flag)) \
    R(212, BackupCatalog, (const std::string* destination, int flags, std::int64_t value), (destination, flags, value)) \
    R(213, ExportCatalog,                                                                                            \
      (int kind, int option, std::uint16_t flags, const char* destination, const std::int64_t* assetIds, int count,  \
       const char* text1, const char* text2),                                                                        \
      (kind, option, flags, destination, assetIds, count, text1, text2))                                             \
    R(214, BackupAddAssetBackupRecs, (const CDBBackupAssetRec* records, int count), (records, count))                \
    R(215, BackupGenerateBackupRecs,                                                                                 \
      (const std::string* path, int value, std::int64_t value2, CDBBackupAssetRec** out, std::int64_t* count),      \
      (path, value, value2, out, count))                                                                             \
    R(216, GetLastFullBackupInfo, (std::int64_t* out, std::int64_t value), (out, value))                             \
    R(217, GetLastIncrementalBackupInfo, (std::int64_t* out, std::int64_t value), (out, value))                      \
    R(218, OptimizeDB, (int flags), (flags))                                                                         \
    R(219, RemoveOrphans, (const std::int64_t* ids, int count, const std::int64_t* ids2, int count2),               \
      (ids, count, ids2, count2))                                                                                    \
    R(220, RestoreCatalog, (const std::string* folder), (folder))                                                    \
    R(221, RestoreCatalog, (const std::string* source, int flag), (source, flag))                                    \
    R(222, ImportCatalog,                                                                                            \
      (int kind, const char* source, std::uint16_t value, int value2, int value3, const char* text1,                 \
       const char* text2, const CDBFolderRootMap* rootMap),                                                          \
      (kind, source, value, value2, value3, text1, text2, rootMap))                                                  \
    R(223, GetImportLocalFolderRootList, (int kind, const char* path, CDBFolderRootList* roots), (kind, path, roots)) \
    R(224, GetLegacyLocalFolderRootList, (int code, const char* folder, CDBFolderRootList* roots),                   \
      (code, folder, roots))                                                                                         \
    R(225, ConvertDatabase,                                                                                          \
      (int code, const char* folder, const char* second, CDBConverterIDs* ids, std::string** out,                   \
       std::int64_t* count),                                                                                         \
      (code, folder, second, ids, out, count))                                                                       \
    R(226, ImportCatalogFromCD, (const char* path, const CDBFolderRootRec* discRoot, std::uint16_t value),           \
      (path, discRoot, value))                                                                                       \
    R(227, RemoveFolderContents, (const std::int64_t* ids, int count), (ids, count))                                 \
    R(228, UpgradeDatabase, (), ())                                                                                  \
    R(229, GetBackupSize,                                                                                            \
      (CBackupInfo* info, double* catalogBytes, double* thumbnailBytes, double* assetBytes, double* assetCount),     \
      (info, catalogBytes, thumbnailBytes, assetBytes, assetCount))                                                  \
    R(230, GetBackupList, (std::vector<CBackupInfo>* list), (list))                                                  \
    R(231, AddBackupUnit, (std::int64_t previousUnitId, CBackupInfo* info), (previousUnitId, info))                  \
    R(232, RemoveBackupUnit, (std::int64_t unitId), (unitId))                                                        \
    R(233, GetBackupAssets, (std::int64_t unitId, std::vector<CBackupAsset>* assets), (unitId, assets))              \
    R(234, AddBackupAssetInfo, (std::int64_t unitId, const std::vector<CBackupAsset>* assets), (unitId, assets))     \
    R(235, GetRestoreAssets, (const CDBIDVector* unitIds, std::vector<CBackupAsset>* assets), (unitIds, assets))     \
    R(236, AddBackupSpanDiscID, (std::int64_t unitId, std::int64_t spanId), (unitId, spanId))                        \
    R(237, RebindSpecialFolder, (const std::string* first, const std::string* second), (first, second))             \
    R(238, ResetRipInfo, (int* value), (value))                                                                      \
    /* sync devices and import records */                                                                            \
    R(239, GetSyncDeviceList, (CDBSyncDeviceList* list), (list))                                                     \
    R(240, AddSyncDevice, (CDBSyncDeviceRec* record), (record))                                                      \
    R(241, EditSyncDevice, (CDBSyncDeviceRec* record), (record))                                                     \
    R(242, DeleteSyncDevice, (std::int64_t id), (id))                                                                \
    R(243, GetJoinSyncDeviceAssetListBySyncDevice,                                                                   \
      (std::int64_t deviceId, int onlyDeleted, CDBJoinSyncDeviceAssetList* list), (deviceId, onlyDeleted, list))     \
    R(244, GetJoinSyncDeviceAssetInfo, (std::int64_t id, CDBJoinSyncDeviceAssetRec* record), (id, record))           \
    R(245, AddJoinSyncDeviceAsset, (CDBJoinSyncDeviceAssetRec* record), (record))                                    \
    R(246, EditJoinSyncDeviceAsset, (CDBJoinSyncDeviceAssetRec* record), (record))                                   \
    R(247, DeleteJoinSyncDeviceAsset, (std::int64_t id), (id))                                                       \
    R(248, DeleteJoinRecsMarkedForDeletion, (std::int64_t deviceId), (deviceId))                                     \
    R(249, GetImportRootList, (CDBImportRootList* list), (list))                                                     \
    R(250, AddImportRoot, (CDBImportRootRec* record), (record))                                                      \
    R(251, GetImportRecordListFromRootID, (std::int64_t rootId, std::shared_ptr<CDBImportList> list),                \
      (rootId, std::move(list)))                                                                                     \
    R(252, AddImportRec, (CDBImportRec* record), (record))                                                           \
    R(253, InitImportOnlyNewState, (std::int64_t rootId, std::vector<CDBImportCandidate>* candidates),               \
      (rootId, candidates))                                                                                          \
    /* activities */                                                                                                 \
    R(254, GetActivityList, (CDBActivityList* list), (list))                                                         \
    R(255, AddActivity, (CDBActivityRec* record), (record))                                                          \
    R(256, EditActivity, (CDBActivityRec* record), (record))                                                         \
    R(257, DeleteActivity, (std::int64_t id), (id))                                                                  \
    R(258, GetJoinActivityAssetInfo, (std::int64_t activityId, std::int64_t assetId, CDBJoinActivityAssetList* list), \
      (activityId, assetId, list))                                                                                   \
    R(259, GetJoinActivityAssetInfo, (std::int64_t id, CDBJoinActivityAssetRec* record), (id, record))               \
    R(260, GetJoinActivityAssetCount, (std::int64_t activityId, std::int64_t assetId, std::uint64_t* count),         \
      (activityId, assetId, count))                                                                                  \
    R(261, AddJoinActivityAsset, (CDBJoinActivityAssetRec* record), (record))                                        \
    R(262, EditJoinActivityAsset, (CDBJoinActivityAssetRec* record), (record))                                       \
    R(263, DeleteJoinActivityAsset, (std::int64_t id), (id))                                                         \
    R(264, GetActivityDateCount, (std::int64_t id, CDBDateCountList* list), (id, list))                              \
    /* faces and persons */                                                                                          \
    R(265, FaceDetectionRemoveAll, (), ())                                                                           \
    R(267, AddFaces, (const CDBFaceLists* faces), (faces))                                                           \
    R(268, AddFaces, (std::vector<CDBFaceRec>* faces), (faces))                                                      \
    R(269, ReplaceFacesForAsset,                                                                                     \
      (std::int64_t assetId, const CDBManualFaceLists* manual, const CDBFaceLists* detected, CDBIDVector* freed),   \
      (assetId, manual, detected, freed))                                                                            \
    R(270, UpdateFaceDisplayBoundingBox, (std::int64_t faceId, const CRectRelative* box), (faceId, box))             \
    R(271, DeleteFace, (std::int64_t faceId, std::int64_t* descriptorId, int* unused), (faceId, descriptorId, unused)) \
    R(272, GetAssetFaceList, (std::int64_t assetId, CDBFaceList* list), (assetId, list))                             \
    R(273, GetAssetIDsByDescriptorID, (std::int64_t descriptorId, CDBIDVector* ids), (descriptorId, ids))            \
    R(274, AssignPersonToFaces,                                                                                      \
      (const std::vector<CDBDescriptorAssignment>* items, std::int64_t personId,                                    \
       std::vector<std::pair<std::int64_t, int>>* assigned),                                                         \
      (items, personId, assigned))                                                                                   \
    R(275, AssignPersonToFace, (std::int64_t descriptorId, std::int64_t personId, const double* distance, int isAuto), \
      (descriptorId, personId, distance, isAuto))                                                                    \
    R(276, UnassignPersonFromFace, (std::int64_t descriptorId), (descriptorId))                                      \
    R(277, UnassignPersonFromFaceIfAutoAssigned,                                                                     \
      (std::int64_t descriptorId, int includeState2, int* removed, int* existed, CDBRecognizedPersonRec* row),      \
      (descriptorId, includeState2, removed, existed, row))                                                          \
    R(278, UnassignAllAutoAssignedNames,                                                                             \
      (RecognizedPersonMap* removed, int includeState2, const volatile int* cancel), (removed, includeState2, cancel)) \
    R(279, SetIsAutoState, (std::int64_t descriptorId, int state), (descriptorId, state))                             \
    R(280, RenameAFace, (std::int64_t descriptorId, std::int64_t personId, const double* distance, int state),       \
      (descriptorId, personId, distance, state))                                                                     \
    R(281, AssignPersonToManualFace, (std::int64_t faceId, std::int64_t personId), (faceId, personId))               \
    R(282, RenameAManualFace, (std::int64_t faceId, std::int64_t personId), (faceId, personId))                      \
    R(283, UnassignPersonFromManualFace, (std::int64_t faceId), (faceId))                                            \
    R(284, FindPersonByManualFaceID, (std::int64_t faceId, std::int64_t* personId), (faceId, personId))              \
    R(285, FindPersonNameByManualFaceID, (std::int64_t faceId, std::string* name), (faceId, name))                   \
    R(286, FindPersonNameByDescriptorID,                                                                             \
      (std::int64_t descriptorId, std::string* name, int* state, double* distance), (descriptorId, name, state, distance)) \
    R(287, AddPerson, (CDBPersonRec* record), (record))                                                              \
    R(288, FindPersonByDescriptorID, (std::int64_t descriptorId, std::int64_t* personId), (descriptorId, personId))  \
    R(289, GetPersonList, (CDBPersonList* list), (list))                                                             \
    R(290, GetPersonDescriptorList, (CDBIDVector* personIds, CDBIDVector* descriptorIds), (personIds, descriptorIds)) \
    R(291, GetRecognizedPersonRec, (std::int64_t descriptorId, CDBRecognizedPersonRec* row), (descriptorId, row))    \
    R(292, GetPersonIDByName, (const char* name, std::int64_t* personId), (name, personId))                          \
    R(293, ReassignDescriptorsFromPersonToPerson,                                                                    \
      (std::int64_t from, std::int64_t to, std::vector<std::pair<std::int64_t, int>>* moved), (from, to, moved))      \
    R(294, ReassignManualFacesFromPersonToPerson, (std::int64_t from, std::int64_t to, CDBIDVector* moved),          \
      (from, to, moved))                                                                                             \
    R(295, GetAllRecognizedPersonRecords, (RecognizedPersonMap* rows), (rows))                                       \
    R(296, EditPerson, (CDBPersonRec* record), (record))                                                             \
    R(297, DeletePerson, (std::int64_t personId), (personId))                                                        \
    R(298, AddFaceDescriptor, (CDBFaceDescriptorRec* record), (record))                                              \
    R(299, GetFaceDescriptorList, (CDBFaceDescriptorList* list), (list))                                             \
    R(300, DeleteFaceDescriptor, (std::int64_t descriptorId), (descriptorId))                                        \
    R(301, SetPersonThumbnailInfo, (CDBPersonThumbRec* record), (record))                                            \
    R(302, GetPersonThumbnailInfo, (std::int64_t personId, CDBPersonThumbRec* record), (personId, record))           \
    R(303, DoesPersonThumbnailExist, (std::int64_t personId, int* exists), (personId, exists))                       \
    R(304, GetAllDescriptorIDs, (CDBIDVector* ids), (ids))                                                           \
    R(305, GetAssetIDsForFaceDescriptorIDs, (const CDBIDVector* descriptorIds, CDBIDVector* ids), (descriptorIds, ids)) \
    R(306, GetAssetIDsForFaceIDs, (const CDBIDVector* faceIds, CDBIDVector* ids), (faceIds, ids))                    \
    R(307, GetDescriptorInfo, (std::int64_t descriptorId, CDBFaceDescriptorRec* record), (descriptorId, record))
