#include "catalog/api/db_field_set_interface.h"

#include <map>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"

namespace cat {

namespace {
constexpr int kStringKind = 5;
constexpr int kDateTimeKind = 4;
}  // namespace

int CDBFieldSetInterface::AddFieldSetFields(CDBFieldSetFieldRec* fields, int count, CDBFieldSetFieldPair* pairs,
                                            int pairCount) {
    if (core_->OpenMode() != DB_MODE_EXCLUSIVE) return DB_NEEDS_EXCLUSIVE;
    if (!fields && !pairs) return DB_BAD_ARGUMENT;
    CDBFieldSetFieldTable* table = Tables()->FieldSetFieldTable();
    std::map<std::int64_t, CDBFieldSetFieldRec> work;
    std::vector<std::int64_t> order;
    auto keep = [&](const CDBFieldSetFieldRec& r) {
        if (!work.emplace(r.FLD_SET_ID, r).second) return DB_DUPLICATE_KEY;
        order.push_back(r.FLD_SET_ID);
        return DB_OK;
    };
    int status = DB_OK;
    for (int i = 0; fields && status == DB_OK && i < count; ++i) {
        CDBFieldSetFieldRec& f = fields[i];
        if (f.DATA_TYPE == kStringKind && ((f.IS_INDEXED == 1 && f.SIZE > 120) || (f.IS_INDEXED == 255 && f.SIZE > 127))) {
            status = DB_FIELD_TOO_LONG;
            break;
        }
        status = table->AddField(f, true);
        if (status == DB_OK) status = keep(f);
    }
    for (int i = 0; pairs && status == DB_OK && i < pairCount; ++i) {
        CDBFieldSetFieldRec* main = pairs[i].main;
        CDBFieldSetFieldRec* comp = pairs[i].companion;
        if (!main) { status = DB_BAD_ARGUMENT; break; }
        if ((status = table->AddField(*main, true)) != DB_OK) break;
        if (comp) {
            comp->REL_ID = main->FLD_SET_ID;
            if ((status = table->AddField(*comp, true)) != DB_OK) {
                table->DeleteRecord(main->FLD_SET_ID);
                break;
            }
            if ((status = table->SetRelatedID(*main, comp->FLD_SET_ID)) != DB_OK) {
                // Neither is in the work collection yet: both go here.
                table->DeleteRecord(comp->FLD_SET_ID);
                table->DeleteRecord(main->FLD_SET_ID);
                break;
            }
            if ((status = keep(*comp)) != DB_OK) break;
        }
        status = keep(*main);
    }
    if (status == DB_OK) {
        std::vector<CDBFieldSetFieldRec> added;
        for (std::int64_t id : order) added.push_back(work[id]);
        status = Tables()->AssetTable()->AddFieldColumns(added);
        if (status == DB_OK) status = Tables()->AssetTable()->Reindex();
    }
    if (status != DB_OK) {
        // Nothing of a failed call stays: every field it added goes again.
        for (std::int64_t id : order) {
            table->DeleteRecord(id);
            if (work[id].REL_ID) table->DeleteRecord(work[id].REL_ID);
        }
    }
    return status;
}

int CDBFieldSetInterface::DeleteFieldSetFields(const std::int64_t* ids, int count) {
    if (core_->OpenMode() != DB_MODE_EXCLUSIVE) return DB_NEEDS_EXCLUSIVE;
    if (!ids && count > 0) return DB_BAD_ARGUMENT;
    CDBFieldSetFieldTable* table = Tables()->FieldSetFieldTable();
    CDBLookupValueItemTable* values = Tables()->LookupValueItemTable();
    struct Done { CDBFieldSetFieldRec field; CDBIDVector valueRows; std::vector<std::int64_t> records; };
    std::vector<Done> work;
    int status = DB_OK;
    for (int i = 0; i < count && status == DB_OK; ++i) {
        Done d;
        if ((status = table->FindFieldByID(ids[i], d.field)) != DB_OK) break;
        status = values->GetFieldValueRows(d.field.FLD_SET_ID, d.valueRows);
        for (std::size_t k = 0; status == DB_OK && k < d.valueRows.size(); ++k) status = values->DeleteRecordByID(d.valueRows[k]);
        const bool dateTime = d.field.DATA_TYPE == kDateTimeKind;
        if (status == DB_OK && (dateTime || d.field.REL_ID == 0)) {
            status = table->DeleteRecord(d.field.FLD_SET_ID);
            if (status == DB_OK) d.records.push_back(d.field.FLD_SET_ID);
            if (status == DB_OK && dateTime && d.field.REL_ID) {
                status = table->DeleteRecord(d.field.REL_ID);
                if (status == DB_OK) d.records.push_back(d.field.REL_ID);
            }
        }
        work.push_back(std::move(d));
    }
    if (status != DB_OK) {
        // Deleted rows stay in the files until packed: recalled, all is back.
        for (const Done& d : work) {
            for (std::int64_t row : d.valueRows) values->RecallRecordByID(row);
            for (std::int64_t id : d.records) table->RecallRecordByID(id);
        }
        return status;
    }
    // The columns stay in the asset table: they hold no live field any more
    // and go with the next restructuring of the table.
    return DB_OK;
}

int CDBFieldSetInterface::GetFieldSetFieldInfo(std::int64_t id, CDBFieldSetFieldRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FieldSetFieldTable()->FindFieldByID(id, *rec);
}

int CDBFieldSetInterface::GetFieldSetFieldInfo(const std::string& name, CDBFieldSetFieldRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FieldSetFieldTable()->FindFieldByName(name, *rec);
}

int CDBFieldSetInterface::GetFieldSetFieldList(CDBFieldSetFieldList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->FieldSetFieldTable()->ListFields(*list);
}

int CDBFieldSetInterface::GetFieldSetFieldIDsOrderByClientID(CDBClientFieldMap* map,
                                                              std::vector<std::pair<int, std::int64_t>>* lists) {
    if (!map) return DB_BAD_ARGUMENT;
    std::vector<std::pair<int, std::int64_t>> scratch;
    return Tables()->FieldSetFieldTable()->GetClientFieldMaps(*map, lists ? *lists : scratch);
}

int CDBFieldSetInterface::UpdateClientID(CDBFieldSetFieldRec* rec, int clientId) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FieldSetFieldTable()->SetClientID(*rec, clientId);
}

}  // namespace cat
