// The Asset table's part in the merge of another catalog: finding the
// matching asset, adding a new one and rewriting a matched one, with the
// folder, file type, image type and lookup item ids translated through the
// maps their tables' merges left.
#include <algorithm>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

// Every column but the membership flags, the folder path and the two flag
// reads that go with them.
constexpr std::uint64_t kMergeWrite = 0xffff9fff87ffffffull;
constexpr std::uint64_t kDevelopBits = (1ull << 33) | (1ull << 34) | (1ull << 35);
constexpr std::uint64_t kRppBit = 1ull << 34;
constexpr unsigned kMergeRescan = 4;
constexpr unsigned kMergeDropRawPreview = 8;

std::int64_t Mapped(const CDBTableBase* t, std::int64_t id) { return t ? std::max<std::int64_t>(0, t->MappedID(id)) : 0; }

}  // namespace

int CDBAssetTable::ImageTypeFromExtension(const std::string& fileName, std::int64_t& imageTypeId) {
    imageTypeId = 0;
    const std::int64_t code = ImageTypeOfName(fileName);
    if (code == 0) return DB_OK;
    CDBLookupListItemTable* items = TableManager() ? TableManager()->LookupListItemTable() : nullptr;
    if (!items) return DB_TABLE_NOT_OPEN;
    return items->GetItemIDByKey(1, std::to_string(code), imageTypeId);
}

int CDBAssetTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("ASSET_ID");
    CDBFolderTable* folders = TableManager()->FolderTable();
    const std::int64_t folder = Mapped(folders, source.GetIDField("FOLDER_ID"));
    std::int64_t id = 0;
    const int rc = FindAssetID(folder, source.GetFieldText("NAME"), id);
    if (rc == DB_NOT_FOUND) return folders && folder && folders->IsFolderExcluded(folder) ? DB_IMPORT_REFUSED : DB_OK;
    if (rc != DB_OK) return rc;
    found = 1;
    targetId = id;
    return DB_OK;
}

int CDBAssetTable::readIncoming(CDBAssetTable& source, CDBAssetRec& rec) {
    CDBTableSet* tm = TableManager();
    rec.FieldValues = std::make_shared<CDBFieldValueRecMap>();
    CDBIDVector fieldIds;
    int rc = initFields_ ? initFields_(*rec.FieldValues, fieldIds) : DB_OK;
    const std::int64_t sourceId = source.GetIDField("ASSET_ID");
    if (rc == DB_OK) rc = source.CheckAssetExists(sourceId);
    if (rc == DB_OK) rc = source.ReadAssetFields(rec, ~0ull);
    if (rc == DB_OK && !fieldIds.empty() && (rc = source.CheckAssetExists(sourceId)) == DB_OK)
        rc = source.ReadFieldValues(*rec.FieldValues, fieldIds, sourceId);
    if (rc != DB_OK) return rc;
    rec.FOLDER_ID = Mapped(tm->FolderTable(), rec.FOLDER_ID);
    rec.FILE_TP_ID = Mapped(tm->FileTypeTable(), rec.FILE_TP_ID);
    if (rec.IMAGE_TYPE != 0) rec.IMAGE_TYPE = Mapped(tm->LookupListItemTable(), rec.IMAGE_TYPE);
    else if ((rc = ImageTypeFromExtension(rec.NAME, rec.IMAGE_TYPE)) != DB_OK) return rc;
    // Lookup items of the field values through the items' map.
    CDBLookupListItemTable* items = tm->LookupListItemTable();
    auto mapItem = [&](std::uint64_t id) -> std::uint64_t {
        const auto v = static_cast<std::int64_t>(id);
        return v > 0 ? static_cast<std::uint64_t>(Mapped(items, v)) : 0;
    };
    for (std::size_t i = 0; i < rec.FieldValues->Count(); ++i) {
        CDBFieldValueBase* v = rec.FieldValues->At(i);
        if (v->GetStored() != 1) continue;
        if (v->GetType() == FV_SINGLE_LOOKUP) {
            auto* one = static_cast<CDBFieldValueSingleLookupList*>(v);
            one->SetValue(mapItem(one->GetValue()));
        } else if (v->GetType() == FV_MULTI_LOOKUP || v->GetType() == FV_MULTI_STRING) {
            auto* many = static_cast<CDBFieldValueMultiListBase*>(v);
            CDBIDVector ids;
            many->GetIDs(ids);
            for (std::int64_t& id : ids) id = static_cast<std::int64_t>(mapItem(static_cast<std::uint64_t>(id)));
            many->SetIDs(ids);
        } else {
            v->SetModified();
        }
    }
    return DB_OK;
}

void CDBAssetTable::noteRescan(std::int64_t assetId, const CDBAssetRec& rec, unsigned mode) {
    CDBFolderTable* folders = TableManager()->FolderTable();
    if (!(mode & kMergeRescan) || rec.IMAGE_TYPE <= 0 || !folders || !folders->IsFolderOnLocalRoot(rec.FOLDER_ID)) return;
    if (!rescan_) rescan_ = std::make_unique<CDBIDVector>();
    rescan_->push_back(assetId);
}

int CDBAssetTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) {
    auto* theirs = dynamic_cast<CDBAssetTable*>(&source);
    if (!theirs) return DB_BAD_ARGUMENT;
    CDBAssetRec rec;
    int rc = readIncoming(*theirs, rec);
    if (rc != DB_OK) return rc;
    if (mode & kMergeDropRawPreview) {
        rec.RPPUSED = 255;
        rec.RAWDATE = 0;
    }
    rec.ASSET_ID = 0;
    rec.FieldMask = kMergeWrite;
    if ((rc = AddRecord(rec)) != DB_OK) return rc;
    targetId = rec.ASSET_ID;
    noteRescan(targetId, rec, mode);
    return DB_OK;
}

int CDBAssetTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) {
    auto* theirs = dynamic_cast<CDBAssetTable*>(&source);
    if (!theirs) return DB_BAD_ARGUMENT;
    CDBTableSet* tm = TableManager();
    // The asset's joins and faces here give way to those the merge brings.
    int rc = DB_OK;
    auto removed = [&rc](int r) {
        if (rc == DB_OK && r != DB_NOT_FOUND && r != DB_OK) rc = r;
    };
    if (tm->JoinCategoryAssetTable()) removed(tm->JoinCategoryAssetTable()->DeleteRowsOfAsset(targetId));
    if (tm->CollectionAssetTable()) removed(tm->CollectionAssetTable()->DeleteRowsOfAsset(targetId));
    if (tm->JoinKeywordAssetTable()) removed(tm->JoinKeywordAssetTable()->DeleteRowsOfAsset(targetId));
    if (tm->FaceTable()) removed(tm->FaceTable()->DeleteFacesOfAssetWithDescriptors(targetId));
    if (rc != DB_OK) return rc;
    CDBAssetRec rec;
    if ((rc = readIncoming(*theirs, rec)) != DB_OK) return rc;
    CDBAssetRec mine;
    if ((rc = CheckAssetExists(targetId)) != DB_OK || (rc = ReadAssetFields(mine, kRppBit)) != DB_OK) return rc;
    std::uint64_t mask = kMergeWrite & ~(AssetMask::FOLDER_ID | AssetMask::NAME);
    if (!sys::EqualsNoCase(mine.RPP, rec.RPP)) {
        rec.RPPUSED = 255;
        rec.RAWDATE = 0;
    } else {
        mask &= ~kDevelopBits;
    }
    const std::int64_t folder = rec.FOLDER_ID;
    rec.ASSET_ID = targetId;
    rec.FieldMask = mask;
    if ((rc = UpdateRecord(rec, false)) != DB_OK) return rc;
    // Into the mapped folder, as a move of the asset does it.
    CDBFolderTable* folders = tm->FolderTable();
    int moved = folders ? folders->CheckReferencedID(folder) : DB_TABLE_NOT_OPEN;
    if (moved == DB_OK) moved = LockRowByID(targetId);
    if (moved == DB_OK) {
        SetIDField("FOLDER_ID", folder);
        (void)UnlockRecord(WriteRecord());
    }
    rec.FOLDER_ID = folder;
    noteRescan(targetId, rec, mode);
    // A folder that is not there makes the merge pass the asset over.
    return moved;
}

}  // namespace cat
