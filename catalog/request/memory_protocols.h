// CMemoryProtocols: the request interface of the in-memory catalog, the
// process-wide tables of file and asset types, field sets, lookup lists,
// folder roots and folders that need no catalog on disk. It answers the
// requests those tables serve; every other request keeps the interface's
// 512.
#pragma once

#include "catalog/request/db_protocols.h"

namespace cat {

class CMemoryProtocols : public CProtocols {
public:
    ~CMemoryProtocols() override = default;

    unsigned CreateCatalog(CAssetDatabase* db) override;
    unsigned OpenExclusiveConnection(CAssetDatabase* db, CDBConnection** connection) override;
    unsigned StartOptimization(CAssetDatabase* db, int flags, CDBConnection** connection) override;
    unsigned CloseExclusiveConnection(CAssetDatabase* db) override;
    unsigned EndOptimization(CAssetDatabase* db) override;
    unsigned DeleteCatalog(CAssetDatabase* db) override;
    unsigned ReleaseIdleConnections(const std::string& path) override;
    void DumpState(CAssetDatabase* db) override;

    unsigned GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** out, std::int64_t* count) override;
    unsigned GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBClientFieldMap* map,
                                                std::vector<std::pair<int, std::int64_t>>* lists) override;
    unsigned GetFolderRootRec(CAssetDatabase* db, CDBFolderRootRec* record) override;
    unsigned GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** out, std::int64_t* count) override;
    unsigned GetFolderRootRecByDBPath(CAssetDatabase* db, const char* path, CDBFolderRootRec* record) override;
    unsigned AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record, std::int64_t* topFolderId) override;
    unsigned EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record) override;
    unsigned GetFolderInfo(CAssetDatabase* db, std::int64_t rootId, std::int64_t parentId, const char* name, int create,
                           int exclude, int* created, CDBFolderRec* record) override;
    unsigned AddFolder(CAssetDatabase* db, std::int64_t parentId, CDBFolderRec* record) override;
    unsigned EditFolder(CAssetDatabase* db, CDBFolderRec* record) override;
    unsigned GetFileTypeList(CAssetDatabase* db, const char* filter, CDBFileTypeRec** out,
                             std::int64_t* count) override;
    unsigned AddFileType(CAssetDatabase* db, CDBFileTypeRec* record) override;
    unsigned EditFileType(CAssetDatabase* db, CDBFileTypeRec* record) override;
    unsigned GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** out, std::int64_t* count) override;
    unsigned AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) override;
    unsigned EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) override;
    unsigned AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t fileTypeId, std::int64_t assetTypeId) override;
    unsigned GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId, CDBFileTypeRec** out,
                                         std::int64_t* count) override;
    unsigned GetLookupListList(CAssetDatabase* db, CDBLookupListRec** out, std::int64_t* count) override;
    unsigned AddLookupList(CAssetDatabase* db, CDBLookupListRec* record) override;
    unsigned EditLookupList(CAssetDatabase* db, CDBLookupListRec* record) override;
    unsigned GetLookupListItemList(CAssetDatabase* db, std::int64_t listId, CDBLookupListItemRec** out,
                                   std::int64_t* count) override;
    unsigned GetLookupListItemList(CAssetDatabase* db, std::int64_t listId, CDBLookupListItemList* list) override;
    unsigned GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId, CDBLookupListItemRec* record) override;
    unsigned AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record) override;
    unsigned EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record) override;
};

}  // namespace cat
