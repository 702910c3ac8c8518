#include "catalog/memory/db_mtable_manager.h"

#include <mutex>

#include "catalog/engine/db_codes.h"

namespace cat {

CDBMTableManager::CDBMTableManager() {
    fieldSetTables_.Set(std::make_shared<CDBMFieldSetTableTable>());
    fieldSetFields_.Set(std::make_shared<CDBMFieldSetFieldTable>(*this));
    fileTypes_.Set(std::make_shared<CDBMFileTypeTable>());
    assetTypes_.Set(std::make_shared<CDBMAssetTypeTable>());
    lookupLists_.Set(std::make_shared<CDBMLookupListTable>(*this));
    lookupListItems_.Set(std::make_shared<CDBMLookupListItemTable>(*this));
    joinAssetTypeFileTypes_.Set(std::make_shared<CDBMJoinAssetTypeFileTypeTable>(*this));
    folderRoots_.Set(std::make_shared<CDBMFolderRootTable>());
    folders_.Set(std::make_shared<CDBMFolderTable>());
}

CDBMTableManager::~CDBMTableManager() = default;

std::shared_ptr<CDBMTableManager> CDBMTableManager::GetInstance() {
    static std::shared_ptr<CDBMTableManager> instance = std::make_shared<CDBMTableManager>();
    return instance;
}

std::shared_ptr<CDBMFieldSetTableTable> CDBMTableManager::GetFieldSetTableTable() { return fieldSetTables_.Get(); }
std::shared_ptr<CDBMFieldSetFieldTable> CDBMTableManager::GetFieldSetFieldTable() { return fieldSetFields_.Get(); }
std::shared_ptr<CDBMFileTypeTable> CDBMTableManager::GetFileTypeTable() { return fileTypes_.Get(); }
std::shared_ptr<CDBMAssetTypeTable> CDBMTableManager::GetAssetTypeTable() { return assetTypes_.Get(); }
std::shared_ptr<CDBMLookupListTable> CDBMTableManager::GetLookupListTable() { return lookupLists_.Get(); }
std::shared_ptr<CDBMLookupListItemTable> CDBMTableManager::GetLookupListItemTable() { return lookupListItems_.Get(); }
std::shared_ptr<CDBMJoinAssetTypeFileTypeTable> CDBMTableManager::GetJoinAssetTypeFileTypeTable() {
    return joinAssetTypeFileTypes_.Get();
}
std::shared_ptr<CDBMFolderRootTable> CDBMTableManager::GetFolderRootTable() { return folderRoots_.Get(); }
std::shared_ptr<CDBMFolderTable> CDBMTableManager::GetFolderTable() { return folders_.Get(); }

int CDBMTableManager::InitializeTables() {
    // Every table is asked for, even after a failure; the filling stops at it.
    int rc = DB_TABLE_MISSING;
    if (auto joins = GetJoinAssetTypeFileTypeTable()) rc = joins->InitDefaultTypes();
    if (auto sets = GetFieldSetTableTable(); !sets) rc = DB_TABLE_MISSING;
    else if (rc == DB_OK) rc = sets->InitDefaultTables();
    if (auto fields = GetFieldSetFieldTable(); !fields) rc = DB_TABLE_MISSING;
    else if (rc == DB_OK) rc = fields->AddBuiltinFields();
    if (auto items = GetLookupListItemTable(); !items) rc = DB_TABLE_MISSING;
    else if (rc == DB_OK) rc = items->AddDefaultItems();
    return rc == DB_OK ? MEMORY_INIT_OK : MEMORY_INIT_FAILED;
}

void CDBMTableManager::DumpTables() {
    auto dump = [](auto table) {
        if (table) table->DumpRecords();
        DumpLine("");
    };
    dump(GetFieldSetTableTable());
    dump(GetFieldSetFieldTable());
    dump(GetFileTypeTable());
    dump(GetAssetTypeTable());
    dump(GetLookupListTable());
    dump(GetLookupListItemTable());
    dump(GetJoinAssetTypeFileTypeTable());
    dump(GetFolderRootTable());
    dump(GetFolderTable());
}

}  // namespace cat
