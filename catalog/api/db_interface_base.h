// The base of the catalog interfaces: what they see of their connection
// (its kit context, its tables and its other interfaces) and the common
// guards of every method.
#pragma once

#include "catalog/engine/db_codes.h"
#include "catalog/tables/db_table_set.h"


namespace cat {

class CDBAssetInterface;
class CDBFolderInterface;
class CDBQueryInterface;
class CDBThumbnailInterface;
class CDBFieldSetInterface;
class CDBLookupListInterface;
class CDBActivityInterface;
class CDBCategoryInterface;
class CDBCollectionInterface;
class CDBKeywordInterface;
class CDBFileTypeInterface;
class CDBSyncDeviceInterface;
class CDBImportInterface;
class CDBFaceRecognitionInterface;
class CDBMaintenanceInterface;
class IDBCatalogWork;

// The connection as its interfaces see it. Each interface is null while the
// connection has not made them.
class CDBInterfaceContext : public CDBCatalogContext {
public:
    virtual CDBAssetInterface* AssetInterface() const = 0;
    virtual CDBFolderInterface* FolderInterface() const = 0;
    virtual CDBQueryInterface* QueryInterface() const = 0;
    virtual CDBThumbnailInterface* ThumbnailInterface() const = 0;
    virtual CDBFieldSetInterface* FieldSetInterface() const = 0;
    virtual CDBLookupListInterface* LookupListInterface() const = 0;
    virtual CDBActivityInterface* ActivityInterface() const = 0;
    virtual CDBCategoryInterface* CategoryInterface() const = 0;
    virtual CDBCollectionInterface* CollectionInterface() const = 0;
    virtual CDBKeywordInterface* KeywordInterface() const = 0;
    virtual CDBFileTypeInterface* FileTypeInterface() const = 0;
    virtual CDBSyncDeviceInterface* SyncDeviceInterface() const = 0;
    virtual CDBImportInterface* ImportInterface() const = 0;
    virtual CDBFaceRecognitionInterface* FaceRecognitionInterface() const = 0;
    virtual CDBMaintenanceInterface* MaintenanceInterface() const = 0;
    // The whole-catalog work of the table manager; null while not connected.
    virtual IDBCatalogWork* CatalogWork() const = 0;
};

class CDBInterfaceBase {
public:
    explicit CDBInterfaceBase(CDBInterfaceContext* core) : core_(core) {}
    virtual ~CDBInterfaceBase() = default;

    // Kinds of tables for DisableAutoIncrement.
    enum TableKind : int {
        TK_ASSET = 0, TK_CATEGORY, TK_CATEGORY_ROOT, TK_FOLDER, TK_FOLDER_ROOT, TK_FILE_TYPE, TK_LOOKUP_LIST_ITEM,
        TK_ASSET_TYPE, TK_DATE_INFO, TK_KEYWORD, TK_COLLECTION, TK_COLLECTION_ROOT, TK_COLLECTION_QUERY, TK_COLLECTION_ASSET,
    };
    // Records appended afterwards to that table keep the ids written into
    // them, until it is opened again. 1013 always, for unknown kinds too.
    int DisableAutoIncrement(int tableKind);

protected:
    bool ReadOnly() const { return core_->OpenMode() == DB_MODE_READONLY; }
    CDBTableSet* Tables() const { return core_->TableManager(); }
    CDBInterfaceContext* core_;
};

}  // namespace cat
