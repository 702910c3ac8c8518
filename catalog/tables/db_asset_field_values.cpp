// Field values of assets: columns of the Asset row, of the metadata
// sub-tables and the lookup values of list fields.
#include <string>
#include <vector>

#include "catalog/engine/db_codes.h"
#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"

namespace cat {
namespace {

bool IsListKind(int kind) { return kind == FV_MULTI_LOOKUP || kind == FV_MULTI_STRING; }

}  // namespace

void CDBAssetTable::RegisterSubTable(std::int64_t fsTableId, CDBSubTableBase* table) {
    if (table) subTables_[fsTableId] = table;
    else subTables_.erase(fsTableId);
}

std::vector<CDBTableBase*> CDBAssetTable::CompanionTables() const {
    std::vector<CDBTableBase*> out;
    for (const auto& [id, t] : subTables_) out.push_back(t);
    return out;
}

CDBSubTableBase* CDBAssetTable::SubTable(std::int64_t fsTableId) const {
    auto it = subTables_.find(fsTableId);
    return it == subTables_.end() ? nullptr : it->second;
}

int CDBAssetTable::WriteFieldValues(CDBFieldValueRecMap& values, CDBIDVector& lookupFields, std::int64_t assetId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBFieldSetFieldTable* defs = TableManager()->FieldSetFieldTable();
    const long recNo = data_->recNo();
    for (std::size_t i = 0; i < values.Count(); ++i) {
        CDBFieldValueBase& v = *values.At(i);
        CDBFieldSetFieldRec def;
        if (int rc = defs->FindFieldByID(static_cast<std::int64_t>(v.GetFieldID()), def); rc != DB_OK) return rc;
        if (!v.IsModified() || def.FS_TABL_ID == -1) continue;
        if (def.FS_TABL_ID != 0) {
            if (CDBSubTableBase* sub = SubTable(def.FS_TABL_ID)) (void)sub->WriteFieldValue(assetId, v, lookupFields, def);
            // The sub-table's work may have moved this table (reference checks).
            if (data_->recNo() != recNo) data_->go(recNo);
            continue;
        }
        if (IsListKind(v.GetType())) {
            lookupFields.push_back(def.FLD_SET_ID);
        } else if (WriteValueToRow(*this, v, def.COL_NAME)) {
            v.ClearModified();
        }
        v.SetStored(1);
    }
    return DB_OK;
}

int CDBAssetTable::indexListItems(std::int64_t assetId, std::int64_t fieldId, const CDBIDVector& items) {
    CDBTableSet* tm = TableManager();
    for (std::int64_t item : items) {
        if (item == 0) continue;
        CDBLookupListItemRec rec;
        int rc = tm->LookupListItemTable()->GetItemInfo(item, rec);
        if (rc != DB_OK) return rc;
        std::vector<std::string> words;
        CreateFTSWordList(rec.VALUE, words);
        if ((rc = tm->FTSJoinTable()->AddJoinRecsByAssetID(assetId, words, fieldId, *tm->FTSWordTable())) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::AddLookupValues(std::int64_t assetId, const CDBIDVector& lookupFields, CDBFieldValueRecMap& values) {
    CDBTableSet* tm = TableManager();
    CDBLookupValueItemTable* rows = tm->LookupValueItemTable();
    int rc = DB_OK;
    for (std::int64_t fieldId : lookupFields) {
        CDBFieldValueBase* v = values.Find(fieldId);
        if (!v || !IsListKind(v->GetType())) continue;
        CDBFieldSetFieldRec def;
        if ((rc = tm->FieldSetFieldTable()->FindFieldByID(fieldId, def)) != DB_OK) break;
        CDBIDVector items;
        static_cast<CDBFieldValueMultiListBase*>(v)->GetIDs(items);
        for (std::int64_t item : items) {
            if (item == 0) continue;
            CDBLookupValueItemRec rec;
            rec.ASSET_ID = assetId;
            rec.FLD_SET_ID = fieldId;
            rec.LLITEM_ID = item;
            if ((rc = rows->AddRecord(rec)) != DB_OK) break;
        }
        if (rc == DB_OK && v->GetType() == FV_MULTI_STRING && def.IS_FULLTXT == 1)
            rc = indexListItems(assetId, fieldId, items);
        if (rc != DB_OK) break;
        v->ClearModified();
    }
    if (rc != DB_OK) (void)rows->DeleteRowsOfAsset(assetId);
    return rc;
}

int CDBAssetTable::ReplaceLookupValues(std::int64_t assetId, const CDBIDVector& lookupFields, CDBFieldValueRecMap& values) {
    CDBTableSet* tm = TableManager();
    for (std::int64_t fieldId : lookupFields) {
        CDBFieldValueBase* v = values.Find(fieldId);
        if (!v || !v->IsModified() || !IsListKind(v->GetType())) continue;
        CDBFieldSetFieldRec def;
        int rc = tm->FieldSetFieldTable()->FindFieldByID(fieldId, def);
        if (rc != DB_OK) return rc;
        CDBIDVector items;
        static_cast<CDBFieldValueMultiListBase*>(v)->GetIDs(items);
        rc = items.empty() ? tm->LookupValueItemTable()->DeleteAssetFieldValues(assetId, fieldId)
                           : tm->LookupValueItemTable()->SetAssetFieldValues(assetId, fieldId, items);
        if (rc == DB_OK && v->GetType() == FV_MULTI_STRING && def.IS_FULLTXT == 1) {
            rc = tm->FTSJoinTable()->RemoveJoinRecsByAssetID(assetId, CDBIDVector{fieldId});
            if (rc == DB_OK) rc = indexListItems(assetId, fieldId, items);
        }
        if (rc != DB_OK) return rc;
        v->ClearModified();
    }
    return DB_OK;
}

int CDBAssetTable::ReadFieldValues(CDBFieldValueRecMap& values, const CDBIDVector& fieldIds, std::int64_t assetId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBTableSet* tm = TableManager();
    int rc = DB_OK;
    for (std::int64_t fieldId : fieldIds) {
        CDBFieldSetFieldRec def;
        if ((rc = tm->FieldSetFieldTable()->FindFieldByID(fieldId, def)) != DB_OK) return rc;
        if (def.FS_TABL_ID == -1) continue;
        CDBFieldValueBase* v = values.Find(fieldId);
        if (!v) v = CreateFieldValue(def.DATA_TYPE, static_cast<std::uint64_t>(fieldId), values, true);
        if (!v) continue;
        if (def.FS_TABL_ID != 0) {
            if (CDBSubTableBase* sub = SubTable(def.FS_TABL_ID)) rc = sub->ReadFieldValue(assetId, *v, def);
            continue;
        }
        if (!ReadValueFromRow(*this, *v, def.COL_NAME) && IsListKind(v->GetType())) {
            CDBIDVector items;
            rc = tm->LookupValueItemTable()->GetAssetFieldItems(assetId, fieldId, items);
            if (rc == DB_OK) static_cast<CDBFieldValueMultiListBase*>(v)->SetIDs(items);
        }
        v->ClearModified();
        v->SetStored(1);
    }
    return rc;
}

int CDBAssetTable::SubTableHasRow(std::int64_t assetId, std::int64_t fsTableId) {
    CDBSubTableBase* sub = SubTable(fsTableId);
    return sub && sub->HasRow(assetId) ? 1 : 0;
}

}  // namespace cat
