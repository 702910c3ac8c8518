#include "catalog/connection/db_table_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>

#include "catalog/engine/catalog_strings.h"
#include "catalog/connection/db_connection.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_import_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_new_catalog_fields.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_config_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/fs.h"

namespace cat {

CDBTableManager::CDBTableManager(CDBConnectionCore* core) : core_(core) {
    config_ = std::make_unique<CDBConfigTable>(core);
    folderRoot_ = std::make_unique<CDBFolderRootTable>(core);
    folder_ = std::make_unique<CDBFolderTable>(core);
    fileType_ = std::make_unique<CDBFileTypeTable>(core);
    assetType_ = std::make_unique<CDBAssetTypeTable>(core);
    joinAssetTypeFileType_ = std::make_unique<CDBJoinAssetTypeFileTypeTable>(core);
    asset_ = std::make_unique<CDBAssetTable>(core);
    thumbDefn_ = std::make_unique<CDBThumbDefnTable>(core);
    lookupValueItem_ = std::make_unique<CDBLookupValueItemTable>(core);
    fieldSetField_ = std::make_unique<CDBFieldSetFieldTable>(core);
    lookupList_ = std::make_unique<CDBLookupListTable>(core);
    lookupListItem_ = std::make_unique<CDBLookupListItemTable>(core);
    fieldSetTable_ = std::make_unique<CDBFieldSetTableTable>(core);
    ftsWord_ = std::make_unique<CDBFTSSearchWordTable>(core);
    ftsJoin_ = std::make_unique<CDBJoinAssetFTSSearchWordTable>(core);
    dateInfo_ = std::make_unique<CDBDateInfoTable>(core);
    activity_ = std::make_unique<CDBActivityTable>(core);
    joinActivity_ = std::make_unique<CDBJoinActivityAssetTable>(core);
    categoryRoot_ = std::make_unique<CDBCategoryRootTable>(core);
    category_ = std::make_unique<CDBCategoryTable>(core);
    joinCategory_ = std::make_unique<CDBJoinCategoryAssetTable>(core);
    keyword_ = std::make_unique<CDBKeywordTable>(core);
    joinKeyword_ = std::make_unique<CDBJoinKeywordAssetTable>(core);
    collectionRoot_ = std::make_unique<CDBCollectionRootTable>(core);
    collection_ = std::make_unique<CDBCollectionTable>(core);
    collectionAsset_ = std::make_unique<CDBCollectionAssetTable>(core);
    collectionQuery_ = std::make_unique<CDBCollectionQueryTable>(core);
    importRoot_ = std::make_unique<CDBImportRootTable>(core);
    import_ = std::make_unique<CDBImportTable>(core);
    person_ = std::make_unique<CDBPersonTable>(core);
    personThumb_ = std::make_unique<CDBPersonThumbTable>(core);
    face_ = std::make_unique<CDBFaceTable>(core);
    faceDescriptor_ = std::make_unique<CDBFaceDescriptorTable>(core);
    recognizedPerson_ = std::make_unique<CDBRecognizedPersonTable>(core);
    manualFacePerson_ = std::make_unique<CDBManualFacePersonTable>(core);
    syncDevice_ = std::make_unique<CDBSyncDeviceTable>(core);
    joinSyncDevice_ = std::make_unique<CDBJoinSyncDeviceAssetTable>(core);
    backupRoot_ = std::make_unique<CDBBackupRootTable>(core);
    backupUnit_ = std::make_unique<CDBBackupUnitTable>(core);
    joinBackup_ = std::make_unique<CDBJoinBackupAssetTable>(core);
    backupAsset_ = std::make_unique<CDBBackupAssetTable>(core);
    joinAssetTypeFileType_->SetSiblings(assetType_.get(), fileType_.get());
}

CDBTableManager::~CDBTableManager() = default;

int CDBTableManager::OpenSubTables() {
    if (!subTables_.empty()) {
        for (auto& [id, t] : subTables_) {
            t->Close();
            (void)t->Open(0);
        }
        return DB_OK;
    }
    if (!fieldSetTable_->IsOpen()) {
        if (int rc = fieldSetTable_->Open(0); rc != DB_OK) return rc;
    }
    CDBFieldSetTableList list;
    if (int rc = fieldSetTable_->ListTables(list); rc != DB_OK) return rc;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const CDBFieldSetTableRec& rec = *list.At(i);
        auto sub = std::make_unique<CDBSubTableBase>(core_, rec.NAME);
        (void)sub->Open(0);
        asset_->RegisterSubTable(rec.FS_TABL_ID, sub.get());
        subTables_[rec.FS_TABL_ID] = std::move(sub);
    }
    return DB_OK;
}

int CDBTableManager::ConfigExists(int& exists) {
    exists = 0;
    if (config_->IsOpen()) { exists = 1; return DB_OK; }
    const int rc = config_->Open(0);
    if (rc != DB_TABLE_MISSING) exists = 1;
    if (rc == DB_OK) config_->Close();
    return DB_OK;
}

int CDBTableManager::CreateTables() {
    for (CDBTableBase* t : Tables()) {
        const int rc = t->Create();
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBTableManager::OpenAll(std::initializer_list<CDBTableBase*> tables, int rebuild) {
    for (CDBTableBase* t : tables) {
        const int rc = t->Open(rebuild);
        // A table a catalog made before it existed lacks stays closed where
        // it could not be added (a read-only open).
        if (rc == DB_TABLE_MISSING && core_->OpenMode() == DB_MODE_READONLY && addedTables_.count(t)) continue;
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

std::vector<CDBTableBase*> CDBTableManager::OrganisingTables() const {
    return {personThumb_.get(), person_.get(),          face_.get(),           recognizedPerson_.get(),
            manualFacePerson_.get(), faceDescriptor_.get(), category_.get(),   categoryRoot_.get(),
            collection_.get(),  collectionRoot_.get(),  collectionAsset_.get(), collectionQuery_.get(),
            keyword_.get(),     importRoot_.get(),      import_.get(),         joinCategory_.get(),
            joinKeyword_.get(), syncDevice_.get(),      joinSyncDevice_.get(), backupRoot_.get(),
            backupUnit_.get(),  joinBackup_.get()};
}

int CDBTableManager::AddMissingOrganisingTables() {
    // A catalog made before these tables existed has none of their files:
    // they are made, empty, on its first writable open. One that has some
    // of them has lost the others, and its open fails as for any lost table.
    addedTables_.clear();
    const std::vector<CDBTableBase*> tables = OrganisingTables();
    for (CDBTableBase* t : tables) {
        std::error_code ec;
        if (std::filesystem::exists(t->FilePath(t->TableName(), "dbf"), ec)) return DB_OK;
    }
    for (CDBTableBase* t : tables) addedTables_.insert(t);
    if (core_->OpenMode() == DB_MODE_READONLY || initializing_) return DB_OK;
    for (CDBTableBase* t : tables)
        if (const int rc = t->Create(); rc != DB_OK) return rc;
    core_->LogError(DB_OK, "Information",
                    "The catalog's tables of categories, keywords, collections, people, imports, sync devices and "
                    "backups were added.");
    return DB_OK;
}

int CDBTableManager::OpenTables(int rebuild) {
    if (int rc = AddMissingOrganisingTables(); rc != DB_OK) return rc;
    // Configuration and the organising tables first, then the folder tables,
    // the thumbnail tables, the joins and types, the lookup lists, the
    // calendar and activity tables, the assets, the backups and the word
    // index. A missing table fails the open, but for those that may be made
    // anew.
    if (int rc = OpenAll({config_.get(), personThumb_.get(), person_.get(), face_.get(), recognizedPerson_.get(),
                          manualFacePerson_.get(), faceDescriptor_.get(), category_.get(), categoryRoot_.get(),
                          collection_.get(), collectionRoot_.get(), collectionAsset_.get(), collectionQuery_.get(),
                          keyword_.get(), folder_.get(), folderRoot_.get(), import_.get(), importRoot_.get()},
                         rebuild);
        rc != DB_OK)
        return rc;
    if (int rc = OpenThumbnailTables(rebuild); rc != DB_OK) return rc;
    if (int rc = OpenAll({joinCategory_.get(), joinKeyword_.get(), syncDevice_.get(), joinSyncDevice_.get(),
                          fileType_.get()},
                         rebuild);
        rc != DB_OK)
        return rc;
    if (int rc = OpenAssetTypeTables(rebuild); rc != DB_OK) return rc;
    if (int rc = OpenAll({lookupValueItem_.get(), fieldSetField_.get(), lookupList_.get(), lookupListItem_.get(),
                          fieldSetTable_.get()},
                         rebuild);
        rc != DB_OK)
        return rc;
    bool recreated = false;
    if (int rc = OpenOrRecreate(*dateInfo_, rebuild, recreated); rc != DB_OK) return rc;
    bool newActivities = false;
    if (int rc = OpenOrRecreate(*activity_, rebuild, newActivities); rc != DB_OK) return rc;
    if (int rc = OpenOrRecreate(*joinActivity_, rebuild, recreated); rc != DB_OK) return rc;
    if (newActivities && !recreated && joinActivity_->IsOpen() && !initializing_) {
        // Rows of activities that no longer exist would point at new ones.
        if (int rc = joinActivity_->DeleteAll(); rc != DB_OK) return rc;
        core_->LogError(DB_TABLE_MISSING, "Warning",
                        "JoinActivityAsset Table JoinActivityAsset.dbf must be purged since Activity table was newly created.");
    }
    if (int rc = asset_->Open(rebuild); rc != DB_OK) return rc;
    // A sub-table that cannot be opened does not stop the catalog's opening.
    (void)OpenSubTables();
    return OpenAll({backupRoot_.get(), backupUnit_.get(), joinBackup_.get(), ftsJoin_.get(), ftsWord_.get()}, rebuild);
}

int CDBTableManager::OpenOrRecreate(CDBTableBase& table, int rebuild, bool& recreated) {
    recreated = false;
    int rc = table.Open(rebuild);
    if (rc != DB_TABLE_MISSING) return rc;
    // A read-only connection cannot make the file: the catalog opens without
    // that table, whose operations then answer that it is not open.
    if (core_->OpenMode() == DB_MODE_READONLY) return DB_OK;
    if ((rc = table.Create()) == DB_OK) rc = table.Open(0);
    if (rc != DB_OK) return rc;
    recreated = true;
    if (!initializing_)
        core_->LogError(DB_TABLE_MISSING, "Warning",
                        std::string(table.TableName()) + " Table " + table.TableName() +
                            ".dbf is missing; it has been recreated as an empty table. All data in this table has been lost.");
    return DB_OK;
}

int CDBTableManager::OpenAssetTypeTables(int rebuild) {
    bool newTypes = false, newJoins = false;
    if (int rc = OpenOrRecreate(*assetType_, rebuild, newTypes); rc != DB_OK) return rc;
    if (int rc = OpenOrRecreate(*joinAssetTypeFileType_, rebuild, newJoins); rc != DB_OK) return rc;
    if (initializing_ || !newTypes || !joinAssetTypeFileType_->IsOpen()) return DB_OK;
    if (!newJoins) {
        // Links to asset types that no longer exist would point at new ones.
        if (int rc = joinAssetTypeFileType_->DeleteAll(); rc != DB_OK) return rc;
        core_->LogError(DB_TABLE_MISSING, "Warning",
                        "JoinAssetTypeFileType Table JoinAssetTypeFileType.dbf must be purged since AssetType table was newly created.");
    }
    // The default asset type again, holding the folder-entry file type when
    // the catalog has it.
    CDBAssetTypeRec all;
    all.NAME = LoadCatalogString(40121);
    if (all.NAME.empty()) all.NAME = "All";
    all.DESCR = LoadCatalogString(40122);
    if (all.DESCR.empty()) all.DESCR = "All assets";
    if (int rc = assetType_->AddRecord(all); rc != DB_OK) return rc;
    CDBFileTypeRec folderType;
    folderType.FILE_TP_ID = 1;
    if (fileType_->GetRecord(folderType) != DB_OK) return DB_OK;
    return joinAssetTypeFileType_->AddRecordDirect(folderType.FILE_TP_ID, all.ASST_TP_ID);
}

int CDBTableManager::OpenThumbnailTables(int rebuild) {
    // The definitions' own table: its answer is not looked at, the read says it all.
    thumbDefn_->Open(rebuild);
    CDBThumbDefnList defs;
    int rc = thumbDefn_->GetRecordList(defs);
    if (rc == DB_OK && defs.Empty() && core_->OpenMode() != DB_MODE_READONLY) {
        rc = thumbDefn_->Initialize();
        if (rc == DB_OK) rc = thumbDefn_->GetRecordList(defs);
    }
    if (rc != DB_OK) return rc;
    for (std::int64_t id : defs.Ids()) {
        auto& slot = thumbs_[id];
        if (!slot) slot = std::make_unique<CDBThumbTable>(core_);
        slot->Close();
        rc = slot->Open(id, rebuild);
        if (rc == DB_TABLE_MISSING || rc == DB_TABLE_CORRUPT) {
            const bool missing = rc == DB_TABLE_MISSING;
            if (core_->OpenMode() == DB_MODE_READONLY) return rc;
            rc = slot->Create(id);
            if (rc == DB_OK) rc = slot->Open(id, 0);
            if (rc != DB_OK) return rc;
            if (initializing_) continue;
            const std::string file = CDBThumbTable::TableNameFor(id) + ".dbf";
            core_->LogError(DB_TABLE_MISSING, "Warning",
                            "Thumbnail Table " + file + (missing ? " is missing" : " is corrupted") +
                                "; it has been recreated as an empty table. All thumbnails in this table have been lost.");
        }
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBTableManager::InitializeCatalog() {
    if (!core_->Code4()) return DB_NOT_CONNECTED;
    // Every table file but the Asset table's: that one is made once, from
    // the field-set rows that describe its columns. Writing those rows needs
    // the field-set and lookup-list tables open; the rows come with their
    // lookup lists ("ImageType" comes first and so has id 1) and the
    // sub-table files, then the Asset table is created from them.
    int rc = DB_OK;
    for (CDBTableBase* t : Tables()) {
        if (t == asset_.get()) continue;
        if ((rc = t->Create()) != DB_OK) return rc;
    }
    for (CDBTableBase* t : std::initializer_list<CDBTableBase*>{fieldSetTable_.get(), fieldSetField_.get(),
                                                               lookupList_.get(), lookupListItem_.get()}) {
        if ((rc = t->Open(0)) != DB_OK) return rc;
    }
    rc = SetUpNewCatalogFieldSets(*this);
    // Then everything opens as in a normal session, the sub-tables with the
    // Asset table; the single-choice lists get their default items.
    initializing_ = true;
    if (rc == DB_OK) rc = OpenTables(0);
    initializing_ = false;
    if (rc == DB_OK) rc = config_->Initialize();
    // The default asset type, the folder-entry file type (id 1) linked to it
    // and the general file type (id 2).
    if (rc == DB_OK) rc = AddDefaultTypeRecords(*assetType_, *fileType_, *joinAssetTypeFileType_);
    if (rc == DB_OK) rc = lookupListItem_->AddDefaultRecords(*lookupList_);
    if (rc == DB_OK) rc = WriteVersionFile(nullptr);
    return rc;
}

int CDBTableManager::WriteVersionFile(const std::string* folder) {
    std::string dir = folder ? *folder : core_->Path();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::int32_t v[3] = {DB_MAJOR_VER, DB_MINOR_VER, DB_PATCH_VER};
    unsigned char bytes[12];
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>((static_cast<std::uint32_t>(v[i]) >> (8 * b)) & 0xFF);
    // Written through an atomic replace: a reader never sees half a file.
    sys::AtomicFile f;
    if (f.Open(dir + "ver.bin") && f.Write(bytes, sizeof bytes)) f.Commit(true);
    return DB_OK;
}

int CDBTableManager::CloseTables() {
    if (!core_->Code4()) return DB_NOT_CONNECTED;
    for (CDBTableBase* t : Tables()) t->Close();
    for (auto& [id, t] : subTables_) t->Close();
    for (auto& [id, t] : thumbs_) t->Close();
    return DB_OK;
}

// The tables of each optimisation group: bit 1 assets with their open
// metadata sub-tables, bit 2 folders, bit 4 categories, bit 8 collections.
static std::vector<CDBTableBase*> groupTables(const CDBTableManager& m, unsigned bit) {
    if (bit == 1) {
        std::vector<CDBTableBase*> out{m.AssetTable(), m.LookupValueItemTable(), m.FTSWordTable(), m.FTSJoinTable()};
        for (CDBSubTableBase* sub : m.SubTables())
            if (sub->IsOpen()) out.push_back(sub);
        return out;
    }
    if (bit == 2) return {m.FolderTable()};
    if (bit == 4) return {m.CategoryTable(), m.JoinCategoryAssetTable()};
    if (bit == 8) return {m.CollectionTable(), m.CollectionAssetTable()};
    return {};
}

int CDBTableManager::StartOptimization(unsigned flags) {
    const bool lock = !(flags & 0x100);
    int rc = DB_OK;
    // The first table that cannot be prepared ends the preparation: a later
    // group that succeeds must not hide it, or the window would open with a
    // table that is neither buffered nor locked.
    for (unsigned bit : {1u, 2u, 4u, 8u}) {
        if (!(flags & bit)) continue;
        for (CDBTableBase* t : groupTables(*this, bit)) {
            rc = t->BeginOptimize(lock);
            if (rc != DB_OK) return rc;
        }
    }
    return rc;
}

int CDBTableManager::EndOptimization(unsigned flags) {
    int rc = DB_OK;
    for (unsigned bit : {1u, 2u, 4u, 8u}) {
        if (!(flags & bit)) continue;
        for (CDBTableBase* t : groupTables(*this, bit))
            if (t->IsOptimized()) rc = t->EndOptimize();
    }
    return rc;
}

}  // namespace cat
