#include "catalog/tables/db_table_set.h"

#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_import_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_config_table.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_thumb_table.h"

namespace cat {

CDBTableSet::CDBTableSet() = default;

CDBTableSet::~CDBTableSet() {
    // The Asset table only refers to its sub-tables: unregister before they go.
    if (asset_)
        for (auto& [id, t] : subTables_) asset_->RegisterSubTable(id, nullptr);
}

CDBSubTableBase* CDBTableSet::SubTable(std::int64_t fsTableId) const {
    auto it = subTables_.find(fsTableId);
    return it == subTables_.end() ? nullptr : it->second.get();
}

std::vector<CDBSubTableBase*> CDBTableSet::SubTables() const {
    std::vector<CDBSubTableBase*> out;
    for (const auto& [id, t] : subTables_) out.push_back(t.get());
    return out;
}

std::vector<CDBTableBase*> CDBTableSet::Tables() const {
    return {personThumb_.get(),    person_.get(),          face_.get(),         recognizedPerson_.get(),
            manualFacePerson_.get(), faceDescriptor_.get(), category_.get(),     categoryRoot_.get(),
            collection_.get(),     collectionRoot_.get(),  collectionAsset_.get(), collectionQuery_.get(),
            keyword_.get(),        folder_.get(),          folderRoot_.get(),   importRoot_.get(),
            import_.get(),         thumbDefn_.get(),       joinCategory_.get(), joinKeyword_.get(),
            fileType_.get(),       assetType_.get(),       joinAssetTypeFileType_.get(), lookupValueItem_.get(),
            fieldSetField_.get(),  lookupList_.get(),      lookupListItem_.get(), fieldSetTable_.get(),
            syncDevice_.get(),     joinSyncDevice_.get(),  dateInfo_.get(),     activity_.get(),
            joinActivity_.get(),   config_.get(),          asset_.get(),        backupRoot_.get(),
            backupUnit_.get(),     joinBackup_.get(),      ftsWord_.get(),      ftsJoin_.get()};
}

std::vector<CDBThumbTable*> CDBTableSet::ThumbTables() const {
    std::vector<CDBThumbTable*> out;
    for (const auto& [id, t] : thumbs_) out.push_back(t.get());
    return out;
}

CDBThumbTable* CDBTableSet::ThumbTable(std::int64_t defnId) const {
    auto it = thumbs_.find(defnId);
    return it == thumbs_.end() ? nullptr : it->second.get();
}

}  // namespace cat
