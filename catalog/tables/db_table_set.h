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
class CDBCategoryRootTable;
class CDBCategoryTable;
class CDBJoinCategoryAssetTable;
class CDBKeywordTable;
class CDBJoinKeywordAssetTable;
class CDBCollectionRootTable;
class CDBCollectionTable;
class CDBCollectionAssetTable;
class CDBCollectionQueryTable;
class CDBImportRootTable;
class CDBImportTable;
class CDBPersonTable;
class CDBPersonThumbTable;
class CDBFaceTable;
class CDBFaceDescriptorTable;
class CDBRecognizedPersonTable;
class CDBManualFacePersonTable;
class CDBSyncDeviceTable;
class CDBJoinSyncDeviceAssetTable;
class CDBBackupRootTable;
class CDBBackupUnitTable;
class CDBJoinBackupAssetTable;
class CDBBackupAssetTable;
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
    // The tables of the catalog a table belongs to (another catalog's, in a
    // merge); null for a table of no catalog.
    static CDBTableSet* TablesOf(CDBTableBase& table) {
        auto* t = dynamic_cast<CDBCatalogTable*>(&table);
        return t ? t->TableManager() : nullptr;
    }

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
    CDBCategoryRootTable* CategoryRootTable() const { return categoryRoot_.get(); }
    CDBCategoryTable* CategoryTable() const { return category_.get(); }
    CDBJoinCategoryAssetTable* JoinCategoryAssetTable() const { return joinCategory_.get(); }
    CDBKeywordTable* KeywordTable() const { return keyword_.get(); }
    CDBJoinKeywordAssetTable* JoinKeywordAssetTable() const { return joinKeyword_.get(); }
    CDBCollectionRootTable* CollectionRootTable() const { return collectionRoot_.get(); }
    CDBCollectionTable* CollectionTable() const { return collection_.get(); }
    CDBCollectionAssetTable* CollectionAssetTable() const { return collectionAsset_.get(); }
    CDBCollectionQueryTable* CollectionQueryTable() const { return collectionQuery_.get(); }
    CDBImportRootTable* ImportRootTable() const { return importRoot_.get(); }
    CDBImportTable* ImportTable() const { return import_.get(); }
    CDBPersonTable* PersonTable() const { return person_.get(); }
    CDBPersonThumbTable* PersonThumbTable() const { return personThumb_.get(); }
    CDBFaceTable* FaceTable() const { return face_.get(); }
    CDBFaceDescriptorTable* FaceDescriptorTable() const { return faceDescriptor_.get(); }
    CDBRecognizedPersonTable* RecognizedPersonTable() const { return recognizedPerson_.get(); }
    CDBManualFacePersonTable* ManualFacePersonTable() const { return manualFacePerson_.get(); }
    CDBSyncDeviceTable* SyncDeviceTable() const { return syncDevice_.get(); }
    CDBJoinSyncDeviceAssetTable* JoinSyncDeviceAssetTable() const { return joinSyncDevice_.get(); }
    CDBBackupRootTable* BackupRootTable() const { return backupRoot_.get(); }
    CDBBackupUnitTable* BackupUnitTable() const { return backupUnit_.get(); }
    CDBJoinBackupAssetTable* JoinBackupAssetTable() const { return joinBackup_.get(); }
    // The table of the backup being made: a temporary table, open only
    // while a backup is prepared (null when none is).
    CDBBackupAssetTable* BackupAssetTable() const { return backupAsset_.get(); }
    // The tables of the catalog's files in creation order. A new catalog's
    // "Asset" is made from its field-set rows, so FieldSetField and
    // FieldSetTable come before it.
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
    std::unique_ptr<CDBCategoryRootTable> categoryRoot_;
    std::unique_ptr<CDBCategoryTable> category_;
    std::unique_ptr<CDBJoinCategoryAssetTable> joinCategory_;
    std::unique_ptr<CDBKeywordTable> keyword_;
    std::unique_ptr<CDBJoinKeywordAssetTable> joinKeyword_;
    std::unique_ptr<CDBCollectionRootTable> collectionRoot_;
    std::unique_ptr<CDBCollectionTable> collection_;
    std::unique_ptr<CDBCollectionAssetTable> collectionAsset_;
    std::unique_ptr<CDBCollectionQueryTable> collectionQuery_;
    std::unique_ptr<CDBImportRootTable> importRoot_;
    std::unique_ptr<CDBImportTable> import_;
    std::unique_ptr<CDBPersonTable> person_;
    std::unique_ptr<CDBPersonThumbTable> personThumb_;
    std::unique_ptr<CDBFaceTable> face_;
    std::unique_ptr<CDBFaceDescriptorTable> faceDescriptor_;
    std::unique_ptr<CDBRecognizedPersonTable> recognizedPerson_;
    std::unique_ptr<CDBManualFacePersonTable> manualFacePerson_;
    std::unique_ptr<CDBSyncDeviceTable> syncDevice_;
    std::unique_ptr<CDBJoinSyncDeviceAssetTable> joinSyncDevice_;
    std::unique_ptr<CDBBackupRootTable> backupRoot_;
    std::unique_ptr<CDBBackupUnitTable> backupUnit_;
    std::unique_ptr<CDBJoinBackupAssetTable> joinBackup_;
    std::unique_ptr<CDBBackupAssetTable> backupAsset_;
};

}  // namespace cat
