#include "catalog/request/memory_protocols.h"

#include <strings.h>

#include "catalog/memory/db_mtable_manager.h"
#include "catalog/request/catalog_notifications.h"
#include "catalog/request/local_protocols_impl.h"
#include "platform/system/text.h"

namespace cat {

namespace {

// The table request pattern: the manager and the table held for the
// request (1019 without a manager, 1055 without the table), one operation,
// 513 for its success.
template <class Table, class Call>
unsigned withTable(std::shared_ptr<Table> (CDBMTableManager::*getter)(), Call&& call) {
    const std::shared_ptr<CDBMTableManager> manager = CDBMTableManager::GetInstance();
    if (!manager) return static_cast<unsigned>(DB_NO_CATALOG);
    const std::shared_ptr<Table> table = ((*manager).*getter)();
    if (!table) return static_cast<unsigned>(DB_TABLE_MISSING);
    return MapEngineCode(call(*table, *manager));
}

}  // namespace

unsigned CMemoryProtocols::CreateCatalog(CAssetDatabase*) {
    const std::shared_ptr<CDBMTableManager> manager = CDBMTableManager::GetInstance();
    if (!manager) return static_cast<unsigned>(DB_NO_CATALOG);
    return static_cast<unsigned>(manager->InitializeTables());
}

unsigned CMemoryProtocols::OpenExclusiveConnection(CAssetDatabase*, CDBConnection** connection) {
    if (connection) *connection = nullptr;
    return REQUEST_SUCCESS;
}

unsigned CMemoryProtocols::StartOptimization(CAssetDatabase*, int, CDBConnection** connection) {
    if (connection) *connection = nullptr;
    return REQUEST_SUCCESS;
}

unsigned CMemoryProtocols::CloseExclusiveConnection(CAssetDatabase*) { return REQUEST_SUCCESS; }
unsigned CMemoryProtocols::EndOptimization(CAssetDatabase*) { return REQUEST_SUCCESS; }
unsigned CMemoryProtocols::DeleteCatalog(CAssetDatabase*) { return REQUEST_SUCCESS; }
unsigned CMemoryProtocols::ReleaseIdleConnections(const std::string&) { return REQUEST_SUCCESS; }

void CMemoryProtocols::DumpState(CAssetDatabase*) {
    if (const std::shared_ptr<CDBMTableManager> manager = CDBMTableManager::GetInstance()) manager->DumpTables();
}

unsigned CMemoryProtocols::GetFieldSetFieldList(CAssetDatabase*, CDBFieldSetFieldRec** out, std::int64_t* count) {
    CDBFieldSetFieldList list;
    const unsigned code = withTable(&CDBMTableManager::GetFieldSetFieldTable,
                                    [&](CDBMFieldSetFieldTable& t, CDBMTableManager&) { return t.GetRecordList(list, {}); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CMemoryProtocols::GetFieldSetFieldIDsOrderByClientID(CAssetDatabase*, CDBClientFieldMap* map,
                                                              std::vector<std::pair<int, std::int64_t>>* lists) {
    return withTable(&CDBMTableManager::GetFieldSetFieldTable, [&](CDBMFieldSetFieldTable& t, CDBMTableManager&) {
        if (!map) return DB_BAD_ARGUMENT;
        CDBClientLookupLists scratch;
        return t.GetClientIDMaps(*map, lists ? *lists : scratch);
    });
}

unsigned CMemoryProtocols::GetFolderRootRec(CAssetDatabase*, CDBFolderRootRec* record) {
    return withTable(&CDBMTableManager::GetFolderRootTable, [&](CDBMFolderRootTable& t, CDBMTableManager&) {
        return record ? t.GetRecord(record->FOLD_RT_ID, *record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::GetFolderRootList(CAssetDatabase*, CDBFolderRootRec** out, std::int64_t* count) {
    CDBFolderRootList list;
    const unsigned code = withTable(&CDBMTableManager::GetFolderRootTable,
                                    [&](CDBMFolderRootTable& t, CDBMTableManager&) { return t.GetRecordList(list, {}); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CMemoryProtocols::GetFolderRootRecByDBPath(CAssetDatabase*, const char* path, CDBFolderRootRec* record) {
    const std::string key = sys::UpperCase(TextOf(path));
    return withTable(&CDBMTableManager::GetFolderRootTable, [&](CDBMFolderRootTable& t, CDBMTableManager&) {
        if (!record) return DB_BAD_ARGUMENT;
        CDBFolderRootList found;
        const int rc = t.GetRecordList(found, [&](const CDBFolderRootRec* r, std::atomic<bool>& stop) {
            const bool match = sys::UpperCase(r->GetDBRootPath()) == key;
            if (match) stop = true;
            return match;
        });
        if (rc != DB_OK) return rc;
        if (const CDBFolderRootRec* r = found.At(0)) *record = *r;
        return DB_OK;
    });
}

unsigned CMemoryProtocols::AddFolderRoot(CAssetDatabase*, CDBFolderRootRec* record, std::int64_t* topFolderId) {
    return withTable(&CDBMTableManager::GetFolderRootTable, [&](CDBMFolderRootTable& t, CDBMTableManager& m) {
        if (!record || !topFolderId) return DB_BAD_ARGUMENT;
        const std::shared_ptr<CDBMFolderTable> folders = m.GetFolderTable();
        if (!folders) return DB_TABLE_MISSING;
        return t.AddFolderRoot(folders.get(), record, topFolderId);
    });
}

unsigned CMemoryProtocols::EditFolderRoot(CAssetDatabase*, CDBFolderRootRec* record) {
    return withTable(&CDBMTableManager::GetFolderRootTable, [&](CDBMFolderRootTable& t, CDBMTableManager&) {
        return record ? t.EditRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::GetFolderInfo(CAssetDatabase*, std::int64_t rootId, std::int64_t parentId, const char* name,
                                         int create, int exclude, int* created, CDBFolderRec* record) {
    return withTable(&CDBMTableManager::GetFolderTable, [&](CDBMFolderTable& t, CDBMTableManager&) {
        if (!record) return DB_BAD_ARGUMENT;
        int made = 0;
        const int rc = t.LookupFolder(rootId, parentId, TextOf(name), create != 0, exclude != 0, made, *record);
        if (created) *created = made;
        return rc;
    });
}

unsigned CMemoryProtocols::AddFolder(CAssetDatabase*, std::int64_t parentId, CDBFolderRec* record) {
    return withTable(&CDBMTableManager::GetFolderTable, [&](CDBMFolderTable& t, CDBMTableManager&) {
        return record ? t.AddFolder(parentId, *record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::EditFolder(CAssetDatabase*, CDBFolderRec* record) {
    return withTable(&CDBMTableManager::GetFolderTable, [&](CDBMFolderTable& t, CDBMTableManager&) {
        return record ? t.EditRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::GetFileTypeList(CAssetDatabase*, const char* filter, CDBFileTypeRec** out,
                                           std::int64_t* count) {
    CDBFileTypeList list;
    const unsigned code = withTable(&CDBMTableManager::GetFileTypeTable, [&](CDBMFileTypeTable& t, CDBMTableManager&) {
        return t.GetFileTypeList(TextOf(filter), list, nullptr);
    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CMemoryProtocols::AddFileType(CAssetDatabase*, CDBFileTypeRec* record) {
    return withTable(&CDBMTableManager::GetFileTypeTable, [&](CDBMFileTypeTable& t, CDBMTableManager&) {
        return record ? t.AddRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::EditFileType(CAssetDatabase*, CDBFileTypeRec* record) {
    return withTable(&CDBMTableManager::GetFileTypeTable, [&](CDBMFileTypeTable& t, CDBMTableManager&) {
        return record ? t.EditRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::GetAssetTypeList(CAssetDatabase*, CDBAssetTypeRec** out, std::int64_t* count) {
    CDBAssetTypeList list;
    const unsigned code = withTable(&CDBMTableManager::GetAssetTypeTable,
                                    [&](CDBMAssetTypeTable& t, CDBMTableManager&) { return t.GetRecordList(list, {}); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, [](CDBAssetTypeRec& to, const CDBAssetTypeRec& from) {
        to.ASST_TP_ID = from.ASST_TP_ID;
        to.NAME = from.NAME;
        to.DESCR = from.DESCR;
        to.TS = from.TS;
    });
}

unsigned CMemoryProtocols::AddAssetType(CAssetDatabase*, CDBAssetTypeRec* record) {
    return withTable(&CDBMTableManager::GetAssetTypeTable, [&](CDBMAssetTypeTable& t, CDBMTableManager&) {
        return record ? t.AddRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::EditAssetType(CAssetDatabase*, CDBAssetTypeRec* record) {
    return withTable(&CDBMTableManager::GetAssetTypeTable, [&](CDBMAssetTypeTable& t, CDBMTableManager&) {
        return record ? t.EditRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::AddFileTypeToAssetType(CAssetDatabase*, std::int64_t fileTypeId, std::int64_t assetTypeId) {
    return withTable(&CDBMTableManager::GetJoinAssetTypeFileTypeTable,
                     [&](CDBMJoinAssetTypeFileTypeTable& t, CDBMTableManager&) {
                         return t.AddFileTypeToAssetType(fileTypeId, assetTypeId);
                     });
}

unsigned CMemoryProtocols::GetFileTypeListForAssetType(CAssetDatabase*, std::int64_t assetTypeId, CDBFileTypeRec** out,
                                                       std::int64_t* count) {
    CDBFileTypeList list;
    const unsigned code = withTable(&CDBMTableManager::GetJoinAssetTypeFileTypeTable,
                                    [&](CDBMJoinAssetTypeFileTypeTable& t, CDBMTableManager&) {
                                        return t.GetFileTypeListForAssetType(assetTypeId, list);
                                    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CMemoryProtocols::GetLookupListList(CAssetDatabase*, CDBLookupListRec** out, std::int64_t* count) {
    CDBLookupListList list;
    const unsigned code = withTable(&CDBMTableManager::GetLookupListTable,
                                    [&](CDBMLookupListTable& t, CDBMTableManager&) { return t.GetRecordList(list, {}); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CMemoryProtocols::AddLookupList(CAssetDatabase*, CDBLookupListRec* record) {
    return withTable(&CDBMTableManager::GetLookupListTable, [&](CDBMLookupListTable& t, CDBMTableManager&) {
        return record ? t.AddRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::EditLookupList(CAssetDatabase*, CDBLookupListRec* record) {
    return withTable(&CDBMTableManager::GetLookupListTable, [&](CDBMLookupListTable& t, CDBMTableManager&) {
        return record ? t.EditRecord(*record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::GetLookupListItemList(CAssetDatabase*, std::int64_t listId, CDBLookupListItemRec** out,
                                                 std::int64_t* count) {
    CDBLookupListItemList list;
    const unsigned code =
        withTable(&CDBMTableManager::GetLookupListItemTable, [&](CDBMLookupListItemTable& t, CDBMTableManager&) {
            return t.GetRecordList(list, [&](const CDBLookupListItemRec* r, std::atomic<bool>&) { return r->LUL_ID == listId; });
        });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CMemoryProtocols::GetLookupListItemList(CAssetDatabase*, std::int64_t listId, CDBLookupListItemList* list) {
    return withTable(&CDBMTableManager::GetLookupListItemTable, [&](CDBMLookupListItemTable& t, CDBMTableManager&) {
        if (!list) return DB_BAD_ARGUMENT;
        return t.GetRecordList(*list, [&](const CDBLookupListItemRec* r, std::atomic<bool>&) { return r->LUL_ID == listId; });
    });
}

unsigned CMemoryProtocols::GetLookupListItemInfo(CAssetDatabase*, std::int64_t itemId, CDBLookupListItemRec* record) {
    return withTable(&CDBMTableManager::GetLookupListItemTable, [&](CDBMLookupListItemTable& t, CDBMTableManager&) {
        return record ? t.GetRecord(itemId, *record) : DB_BAD_ARGUMENT;
    });
}

unsigned CMemoryProtocols::AddLookupListItem(CAssetDatabase*, CDBLookupListItemRec* record) {
    return withTable(&CDBMTableManager::GetLookupListItemTable, [&](CDBMLookupListItemTable& t, CDBMTableManager& m) {
        if (!record) return DB_BAD_ARGUMENT;
        const std::shared_ptr<CDBMLookupListTable> lists = m.GetLookupListTable();
        if (!lists) return DB_TABLE_MISSING;
        CDBLookupListRec list;
        const int rc = lists->GetRecord(record->LUL_ID, list);
        if (rc != DB_OK) return rc;
        return t.AddLookupListItem(list.IS_KEY_AT == 1, *record);
    });
}

unsigned CMemoryProtocols::EditLookupListItem(CAssetDatabase*, CDBLookupListItemRec* record) {
    return withTable(&CDBMTableManager::GetLookupListItemTable, [&](CDBMLookupListItemTable& t, CDBMTableManager&) {
        return record ? t.EditRecord(*record) : DB_BAD_ARGUMENT;
    });
}

}  // namespace cat
