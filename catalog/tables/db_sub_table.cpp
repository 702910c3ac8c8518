#include "catalog/tables/db_sub_table.h"

#include <algorithm>
#include <vector>

#include "catalog/engine/db_codes.h"
#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"

namespace cat {

bool ReadValueFromRow(CDBTableBase& t, CDBFieldValueBase& value, const std::string& column) {
    const char* col = column.c_str();
    switch (value.GetType()) {
        case FV_INTEGER: static_cast<CDBFieldValueInteger&>(value).SetValue(t.GetIntField(col)); break;
        case FV_ID:
            static_cast<CDBFieldValueID&>(value).SetValue(static_cast<std::uint64_t>(t.GetIDField(col)));
            break;
        case FV_SINGLE_LOOKUP:
            static_cast<CDBFieldValueSingleLookupList&>(value).SetValue(static_cast<std::uint64_t>(t.GetIDField(col)));
            break;
        case FV_DOUBLE: static_cast<CDBFieldValueDouble&>(value).SetValue(t.GetDoubleField(col)); break;
        case FV_BOOLEAN: static_cast<CDBFieldValueBoolean&>(value).SetValue(t.GetIntField(col) & 0xFF); break;
        case FV_DATETIME: static_cast<CDBFieldValueDateTime&>(value).SetValue(t.GetTimeStampField(col)); break;
        case FV_STRING: static_cast<CDBFieldValueString&>(value).SetValue(t.GetFieldText(col)); break;
        case FV_MEMO: static_cast<CDBFieldValueMemo&>(value).SetValue(t.GetMemoText(col)); break;
        case FV_BINARY_MEMO: {
            const std::string bytes = t.GetMemoText(col);
            static_cast<CDBFieldValueBinaryMemo&>(value).SetValue(bytes.data(), static_cast<int>(bytes.size()));
            break;
        }
        case FV_RATIONAL: {
            auto& r = static_cast<CDBFieldValueRational&>(value);
            r.SetNumerator(t.GetIntField((column + "-N").c_str()));
            r.SetDenominator(t.GetIntField((column + "-D").c_str()));  // a zero keeps the old one
            break;
        }
        default: return false;  // list kinds and unknown kinds have no column
    }
    return true;
}

bool WriteValueToRow(CDBTableBase& t, CDBFieldValueBase& value, const std::string& column) {
    const char* col = column.c_str();
    switch (value.GetType()) {
        case FV_INTEGER: t.SetIntField(col, static_cast<CDBFieldValueInteger&>(value).GetValue()); break;
        case FV_ID:
            t.SetIDField(col, static_cast<std::int64_t>(static_cast<CDBFieldValueID&>(value).GetValue()));
            break;
        case FV_SINGLE_LOOKUP:
            t.SetIDField(col, static_cast<std::int64_t>(static_cast<CDBFieldValueSingleLookupList&>(value).GetValue()));
            break;
        case FV_DOUBLE: t.SetDoubleField(col, static_cast<CDBFieldValueDouble&>(value).GetValue()); break;
        case FV_BOOLEAN: t.SetIntField(col, static_cast<CDBFieldValueBoolean&>(value).GetValue()); break;
        case FV_DATETIME: {
            auto& d = static_cast<CDBFieldValueDateTime&>(value);
            if (t.SetTimeStampField(col, d.GetValue()) == DB_BAD_DATETIME) {
                // Out of the storable range: kept as the zero date-time.
                d.SetValue(0);
                t.SetTimeStampField(col, 0);
            }
            break;
        }
        case FV_STRING: t.SetFieldText(col, static_cast<CDBFieldValueString&>(value).GetValue()); break;
        case FV_MEMO: t.SetMemoText(col, static_cast<CDBFieldValueMemo&>(value).GetValue()); break;
        case FV_BINARY_MEMO: t.SetMemoText(col, static_cast<CDBFieldValueBinaryMemo&>(value).GetValue()); break;
        case FV_RATIONAL: {
            const auto& r = static_cast<CDBFieldValueRational&>(value);
            t.SetDoubleField(col, r.GetValue());
            t.SetIntField((column + "-N").c_str(), r.GetNumerator());
            t.SetIntField((column + "-D").c_str(), r.GetDenominator());
            break;
        }
        default: return false;  // list kinds and unknown kinds have no column
    }
    return true;
}

int CDBSubTableBase::AddColumnFields(const CDBFieldSetFieldRec& field, xbase::Field4info& fields) {
    const char* col = field.COL_NAME.c_str();
    int kit = 0;
    switch (field.DATA_TYPE) {
        case FV_INTEGER: kit = fields.add(col, 'I', 10); break;
        case FV_ID:
        case FV_SINGLE_LOOKUP: kit = fields.add(col, 'B', 8); break;
        case FV_DOUBLE: kit = fields.add(col, 'B', 8, field.DECIMALS); break;
        case FV_BOOLEAN: kit = fields.add(col, 'I', 4); break;
        case FV_DATETIME: kit = fields.add(col, '7', 8); break;
        case FV_STRING: kit = fields.add(col, 'C', 2 * (field.SIZE > 0 ? field.SIZE : 1)); break;
        case FV_MEMO: kit = fields.add(col, 'M', 4); break;
        case FV_BINARY_MEMO: kit = fields.add(col, 'X', 4); break;
        case FV_RATIONAL:
            kit = fields.add(col, 'B', 8, 6);
            if (kit == 0) kit = fields.add((field.COL_NAME + "-N").c_str(), 'I', 10);
            if (kit == 0) kit = fields.add((field.COL_NAME + "-D").c_str(), 'I', 10);
            break;
        default: break;  // list kinds keep their items in the lookup-value table
    }
    return kit == 0 ? DB_OK : DB_KIT_ERROR;
}

int CDBSubTableBase::GetColumnInfo(xbase::Field4info& fields) const {
    CDBTableSet* tm = TableManager();
    if (!tm || !tm->FieldSetTableTable() || !tm->FieldSetFieldTable()) return DB_NOT_CONNECTED;
    std::int64_t tableId = 0;
    int rc = tm->FieldSetTableTable()->FindTableID(name_, tableId);
    if (rc != DB_OK) return rc;
    CDBFieldSetFieldList list;
    if ((rc = tm->FieldSetFieldTable()->ListFields(list)) != DB_OK) return rc;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const CDBFieldSetFieldRec& f = *list.At(i);
        if (f.FS_TABL_ID != tableId) continue;
        if ((rc = AddColumnFields(f, fields)) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBSubTableBase::GetIndexInfo(xbase::Tag4info& tags) const {
    CDBTableSet* tm = TableManager();
    if (!tm || !tm->FieldSetTableTable() || !tm->FieldSetFieldTable()) return DB_NOT_CONNECTED;
    CDBFieldSetFieldList list;
    int rc = tm->FieldSetFieldTable()->ListFields(list);
    if (rc != DB_OK) return rc;
    std::int64_t tableId = 0;
    if ((rc = tm->FieldSetTableTable()->FindTableID(name_, tableId)) != DB_OK) return rc;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const CDBFieldSetFieldRec& f = *list.At(i);
        if (f.FS_TABL_ID != tableId || f.IS_INDEXED != 1) continue;
        if (tags.add(f.COL_NAME.c_str(), f.COL_NAME.c_str(), nullptr, 0) != 0) return DB_KIT_ERROR;
    }
    return DB_OK;
}

void CDBSubTableBase::DescribeFields(xbase::Field4info& fields) const { (void)GetColumnInfo(fields); }

void CDBSubTableBase::DescribeIndexTags(xbase::Tag4info& tags) const { (void)GetIndexInfo(tags); }

int CDBSubTableBase::CreateTableFiles(const char* idField, xbase::Field4info* fields, xbase::Tag4info* tags,
                                      const char* name, unsigned flags) {
    return CreateFromInfo(idField, fields, tags, name, flags | DB_SUBTABLE_CREATE_BITS);
}

int CDBSubTableBase::seekAsset(std::int64_t assetId, bool& found) {
    found = false;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    const int kit = SeekID(assetId);
    if (kit == 0) {
        found = true;
        return DB_OK;
    }
    // Not there: the kit answers "after" or end of file, which are no failure.
    return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

bool CDBSubTableBase::HasRow(std::int64_t assetId) {
    bool found = false;
    return seekAsset(assetId, found) == DB_OK && found;
}

int CDBSubTableBase::ReadFieldValue(std::int64_t assetId, CDBFieldValueBase& value, const CDBFieldSetFieldRec& field) {
    bool found = false;
    int rc = seekAsset(assetId, found);
    if (rc != DB_OK) return rc;
    if (!found) {
        value.SetStored(2);
        return DB_OK;
    }
    if (!ReadValueFromRow(*this, value, field.COL_NAME)) {
        switch (value.GetType()) {
            case FV_MULTI_LOOKUP:
            case FV_MULTI_STRING: {
                CDBTableSet* tm = TableManager();
                CDBIDVector ids;
                rc = tm->LookupValueItemTable()->GetAssetFieldItems(assetId, field.FLD_SET_ID, ids);
                if (rc == DB_OK) static_cast<CDBFieldValueMultiListBase&>(value).SetIDs(ids);
                break;
            }
            default: break;
        }
    }
    value.ClearModified();
    value.SetStored(1);
    return rc;
}

int CDBSubTableBase::WriteFieldValue(std::int64_t assetId, CDBFieldValueBase& value, CDBIDVector& lookupFields,
                                     const CDBFieldSetFieldRec& field) {
    bool found = false;
    int rc = seekAsset(assetId, found);
    if (rc != DB_OK) return rc;
    if (!found) {
        if ((rc = MapKitResult(data_->appendStart())) != DB_OK) return rc;
        data_->blank();
        SetIDField("ASSET_ID", assetId);
        rc = MapKitResult(data_->append());
        rc = UnlockRecord(rc);
        if (rc != DB_OK) return rc;
    }
    const long recNo = data_->recNo();
    if ((rc = LockRecord(recNo)) != DB_OK) return rc;
    const bool written = WriteValueToRow(*this, value, field.COL_NAME);
    if (!written && (value.GetType() == FV_MULTI_LOOKUP || value.GetType() == FV_MULTI_STRING))
        lookupFields.push_back(field.FLD_SET_ID);
    if (written) {
        rc = WriteRecord();
        if (rc == DB_OK) value.ClearModified();
    }
    if (rc == DB_OK && field.IS_FULLTXT == 1 && (value.GetType() == FV_STRING || value.GetType() == FV_MEMO)) {
        CDBTableSet* tm = TableManager();
        const std::string& text = static_cast<CDBFieldValueTextBase&>(value).GetValue();
        rc = tm->FTSJoinTable()->RemoveJoinRecsByAssetID(assetId, CDBIDVector{field.FLD_SET_ID});
        if (rc == DB_OK && !text.empty()) {
            std::vector<std::string> words;
            CDBAssetTable::CreateFTSWordList(text, words);
            rc = tm->FTSJoinTable()->AddJoinRecsByAssetID(assetId, words, field.FLD_SET_ID, *tm->FTSWordTable());
        }
    }
    if (rc == DB_OK) value.SetStored(1);
    return UnlockRecord(rc);
}

int CDBSubTableBase::AddColumns(const std::vector<CDBFieldSetFieldRec>& defs) {
    if (defs.empty()) return DB_BAD_ARGUMENT;
    xbase::Field4info fields;
    std::vector<std::string> tagged;
    for (const CDBFieldSetFieldRec& f : defs) {
        if (int rc = AddColumnFields(f, fields); rc != DB_OK) return rc;
        if (f.IS_INDEXED == 1 && f.DATA_TYPE != FV_MULTI_LOOKUP && f.DATA_TYPE != FV_MULTI_STRING)
            tagged.push_back(f.COL_NAME);
    }
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (fields.numFields() == 0) return DB_OK;  // list kinds only: nothing in the row
    Unbind();
    int rc = DB_OK;
    if (data_->fieldsAdd(fields) != 0) {
        // Refused (a record past the kit's size limit, a clash of names): the
        // table is as it was; clear the kit's error so the connection goes on.
        GetCode4().errorSet(0);
        rc = DB_KIT_ERROR;
    } else if (!tagged.empty()) {
        xbase::Tag4info tags = data_->tagInfo();
        for (const std::string& name : tagged) tags.add(name.c_str(), name.c_str(), nullptr, 0);
        if (data_->indexCreate(tags) != 0) {
            GetCode4().errorSet(0);
            rc = DB_KIT_ERROR;
        }
    }
    const int bound = BindFields();
    return rc != DB_OK ? rc : bound;
}

int CDBSubTableBase::CopyRowTo(CDBSubTableBase& target, std::int64_t newAssetId) {
    if (!IsOpen() || !target.IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Data4& out = *target.GetData4();
    int rc = target.MapKitResult(out.appendStart());
    if (rc != DB_OK) return rc;
    out.blank();
    // Fields by name; the target may lack some of ours or have more.
    for (const auto& [name, field] : fields_) {
        if (xbase::Field4* t = target.GetField(name)) t->assignField(*field);
    }
    for (const auto& [name, memo] : memos_) {
        if (xbase::Field4memo* t = target.GetMemoField(name)) {
            const std::string bytes = memo->str();
            t->assign(bytes.data(), bytes.size());
        }
    }
    if (newAssetId != 0) target.SetIDField("ASSET_ID", newAssetId);
    rc = target.MapKitResult(out.append());
    return target.UnlockRecord(rc);
}

int CDBSubTableBase::ExportSelectedRows(const std::string& folder, const CDBIDVector& assetIds,
                                        const std::map<std::int64_t, std::int64_t>* idMap, IProgress* progress) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (folder.empty()) return DB_BAD_ARGUMENT;
    // The scratch copy has this table's columns and tags as they are, with a
    // plain "ASSET_ID" and "TS" so that the copied values stay.
    xbase::Field4info fields = data_->fieldInfo();
    for (auto& f : fields.items)
        if (f.nulls == xbase::r4autoIncrement || f.nulls == xbase::r4autoTimestamp) f.nulls = 0;
    xbase::Tag4info tags = data_->tagInfo();
    CDBSubTableBase copy(catalog_, name_);
    int rc = copy.CreateFromInfo("ASSET_ID", &fields, &tags, nullptr, 127);
    if (rc != DB_OK) {
        copy.Close();
        return rc;
    }
    auto copyCurrent = [&]() {
        std::int64_t newId = 0;
        if (idMap) {
            const auto it = idMap->find(GetIDField("ASSET_ID"));
            if (it != idMap->end()) newId = it->second;
            if (newId < 0) return DB_OK;
        }
        return CopyRowTo(copy, newId);
    };
    rc = Select("ID_ND_TAG");
    int kit = 0;
    if (rc == DB_OK && assetIds.empty()) {
        for (kit = data_->top(); kit == 0 && !data_->eof() && rc == DB_OK; kit = data_->skip(1)) rc = copyCurrent();
    } else if (rc == DB_OK) {
        // Each listed asset is sought in the id tag, in id order, so the
        // export costs the rows it takes and not a walk of the table.
        CDBIDVector ids = assetIds;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (std::int64_t id : ids) {
            for (kit = SeekID(id); kit == 0 && rc == DB_OK; kit = SeekNextID(id)) rc = copyCurrent();
            if (rc != DB_OK || kit < 0) break;
        }
    }
    if (rc == DB_OK && kit < 0) rc = MapKitResult(kit);
    if (rc == DB_OK) rc = copy.CopyTo(folder, TableName(), progress, false);
    const int closed = copy.Close();
    return rc == DB_OK ? closed : rc;
}

}  // namespace cat
