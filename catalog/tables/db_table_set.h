// The tables of one catalog as its tables see each other: the context a
// table reaches them through, the base of the catalog's tables, and the set
// that owns them. The connection layer's table manager makes every table of
// the set and opens and closes them in order; the tables only look each
// other up here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "catalog/engine/db_context.h"
#include "catalog/engine/db_table_base.h"

namespace cat {

class CDBConfigTable;
class CDBFolderRootTable;
class CDBFolderTable;
class CDBFileTypeTable;
class CDBAssetTypeTable;
class CDBJoinAssetTypeFileTypeTable;
class CDBAssetTable;
class CDBLookupListTable;
class CDBThumbDefnTable;
class CDBFieldSetTableTable;
class CDBFieldSetFieldTable;
class CDBLookupValueItemTable;
class CDBThumbTable;
class CDBLookupListItemTable;
class CDBFTSSearchWordTable;
class CDBJoinAssetFTSSearchWordTable;
class CDBDateInfoTable;
class CDBActivityTable;
class CDBJoinActivityAssetTable;
class CDBSubTableBase;
class CDBTableSet;

// The connection as the tables see it: its kit context and its tables.
class CDBCatalogContext : public CDBContext {
public:
    // The catalog's tables; null while the connection has none.
    virtual CDBTableSet* TableManager() const = 0;
};

// The base of the catalog's tables: a table of one connection, which finds
// the other tables of its catalog through it.
class CDBCatalogTable : public CDBTableBase {
public:
    explicit CDBCatalogTable(CDBCatalogContext* core) : CDBTableBase(core), catalog_(core) {}
    CDBCatalogContext* Catalog() const { return catalog_; }

protected:
    // The other tables of the catalog; null while the connection has none.
    CDBTableSet* TableManager() const { return catalog_ ? catalog_->TableManager() : nullptr; }

    CDBCatalogContext* catalog_;
};

class CDBTableSet {
public:
    CDBTableSet();
    virtual ~CDBTableSet();
    CDBTableSet(const CDBTableSet&) = delete;
    CDBTableSet& operator=(const CDBTableSet&) = delete;

    CDBConfigTable* ConfigTable() const { return config_.get(); }
    CDBFolderRootTable* FolderRootTable() const { return folderRoot_.get(); }
    CDBFolderTable* FolderTable() const { return folder_.get(); }
    CDBFileTypeTable* FileTypeTable() const { return fileType_.get(); }
    CDBAssetTypeTable* AssetTypeTable() const { return assetType_.get(); }
    CDBJoinAssetTypeFileTypeTable* JoinAssetTypeFileTypeTable() const { return joinAssetTypeFileType_.get(); }
    CDBAssetTable* AssetTable() const { return asset_.get(); }
    CDBThumbDefnTable* ThumbDefnTable() const { return thumbDefn_.get(); }
    // The thumbnail table of a definition, null when the catalog has none.
    CDBThumbTable* ThumbTable(std::int64_t defnId) const;
    std::vector<CDBThumbTable*> ThumbTables() const;
    // The metadata sub-table of a field-set table id, or null.
    CDBSubTableBase* SubTable(std::int64_t fsTableId) const;
    std::vector<CDBSubTableBase*> SubTables() const;
    CDBFieldSetTableTable* FieldSetTableTable() const { return fieldSetTable_.get(); }
    CDBFieldSetFieldTable* FieldSetFieldTable() const { return fieldSetField_.get(); }
    CDBLookupValueItemTable* LookupValueItemTable() const { return lookupValueItem_.get(); }
    CDBLookupListTable* LookupListTable() const { return lookupList_.get(); }
    CDBLookupListItemTable* LookupListItemTable() const { return lookupListItem_.get(); }
    CDBFTSSearchWordTable* FTSWordTable() const { return ftsWord_.get(); }
    CDBJoinAssetFTSSearchWordTable* FTSJoinTable() const { return ftsJoin_.get(); }
    CDBDateInfoTable* DateInfoTable() const { return dateInfo_.get(); }
    CDBActivityTable* ActivityTable() const { return activity_.get(); }
    CDBJoinActivityAssetTable* JoinActivityAssetTable() const { return joinActivity_.get(); }
    // The tables in creation order; copies and merges of whole catalogs walk
    // them in this order too, so a table always comes after the tables its
    // rows refer to (file and asset types before their join, lookup lists
    // before their items).
    std::vector<CDBTableBase*> Tables() const;

protected:
    std::unique_ptr<CDBConfigTable> config_;
    std::unique_ptr<CDBFolderRootTable> folderRoot_;
    std::unique_ptr<CDBFolderTable> folder_;
    std::unique_ptr<CDBFileTypeTable> fileType_;
    std::unique_ptr<CDBAssetTypeTable> assetType_;
    std::unique_ptr<CDBJoinAssetTypeFileTypeTable> joinAssetTypeFileType_;
    std::unique_ptr<CDBAssetTable> asset_;
    std::map<std::int64_t, std::unique_ptr<CDBSubTableBase>> subTables_;
    std::unique_ptr<CDBThumbDefnTable> thumbDefn_;
    std::map<std::int64_t, std::unique_ptr<CDBThumbTable>> thumbs_;
    std::unique_ptr<CDBLookupValueItemTable> lookupValueItem_;
    std::unique_ptr<CDBFieldSetFieldTable> fieldSetField_;
    std::unique_ptr<CDBLookupListTable> lookupList_;
    std::unique_ptr<CDBLookupListItemTable> lookupListItem_;
    std::unique_ptr<CDBFieldSetTableTable> fieldSetTable_;
    std::unique_ptr<CDBFTSSearchWordTable> ftsWord_;
    std::unique_ptr<CDBJoinAssetFTSSearchWordTable> ftsJoin_;
    std::unique_ptr<CDBDateInfoTable> dateInfo_;
    std::unique_ptr<CDBActivityTable> activity_;
    std::unique_ptr<CDBJoinActivityAssetTable> joinActivity_;
};

}  // namespace cat
