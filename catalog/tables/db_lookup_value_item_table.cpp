#include "catalog/tables/db_lookup_value_item_table.h"

#include <cinttypes>
#include <cstdio>
#include <set>

#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace {
bool endOfWalk(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }
}  // namespace

void CDBLookupValueItemTable::DescribeFields(xbase::Field4info& f) const {
    f.add("FLD_SET_ID", 'B', 8);
    f.add("ASSET_ID", 'B', 8);
    f.add("LLITEM_ID", 'B', 8);
    f.add("FSF_LLI_CB", 'C', 38);
}

void CDBLookupValueItemTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("FSF_ID_TAG", "FLD_SET_ID");
    t.add("ASS_ID_TAG", "ASSET_ID");
    t.add("LLI_ID_TAG", "LLITEM_ID");
    t.add("AFSFID_TAG", "STRZERO(ASSET_ID, 10) + STRZERO(FLD_SET_ID, 10)", ".NOT. DELETED()");
    t.add("AID_ND_TAG", "ASSET_ID", ".NOT. DELETED()");
    t.add("LLIT_ND_TG", "LLITEM_ID", ".NOT. DELETED()");
    t.add("FSF_LLI_TG", "FSF_LLI_CB");
}

std::string CDBLookupValueItemTable::AssetFieldKey(std::int64_t asset, std::int64_t field) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%010" PRId64 "%010" PRId64, asset, field);
    return buf;
}

std::string CDBLookupValueItemTable::CombinedKey(std::int64_t field, std::int64_t item) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%017" PRId64 "%017" PRId64, field, item);
    return buf;
}

void CDBLookupValueItemTable::writeItem(std::int64_t field, std::int64_t item) {
    SetIDField("LLITEM_ID", item);
    SetFieldText("FSF_LLI_CB", CombinedKey(field, item));
}

int CDBLookupValueItemTable::AddRecord(CDBLookupValueItemRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBTableSet* tm = TableManager();
    int rc = tm->FieldSetFieldTable()->CheckReferencedID(rec.FLD_SET_ID);
    if (rc == DB_OK) rc = tm->AssetTable()->CheckReferencedID(rec.ASSET_ID);
    if (rc == DB_OK) rc = tm->LookupListItemTable()->CheckReferencedID(rec.LLITEM_ID);
    if (rc != DB_OK) return rc;
    return AppendFilledRow(
        [&] {
            SetIDField("FLD_SET_ID", rec.FLD_SET_ID);
            SetIDField("ASSET_ID", rec.ASSET_ID);
            writeItem(rec.FLD_SET_ID, rec.LLITEM_ID);
        },
        [&] {
            rec.LV_ITEM_ID = GetIDField("LV_ITEM_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBLookupValueItemTable::HasValueItem(std::int64_t asset, std::int64_t field, std::int64_t item, int& found) {
    found = 0;
    // The asset's rows of the field through their tag, then the item among them.
    int rc = Select("AFSFID_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = AssetFieldKey(asset, field);
    int kit = Seek(key);
    for (; kit == 0; kit = SeekNext(key)) {
        if (GetIDField("LLITEM_ID") == item) {
            found = 1;
            return DB_OK;
        }
    }
    return endOfWalk(kit) ? DB_OK : MapKitResult(kit);
}

int CDBLookupValueItemTable::HasAssetFieldValue(std::int64_t asset, std::int64_t field, int& found) {
    found = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tag(*data_, "AFSFID_TAG");
    const int kit = tag.isValid() ? tag.seek(AssetFieldKey(asset, field).c_str()) : xbase::r4noTag;
    const int rc = MapKitResult(kit);
    if (rc == DB_OK && kit == 0) found = 1;
    return rc;
}

int CDBLookupValueItemTable::GetAssetFieldItems(std::int64_t asset, std::int64_t field, CDBIDVector& ids) {
    int rc = Select("AFSFID_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = AssetFieldKey(asset, field);
    int kit = Seek(key);
    for (; kit == 0; kit = SeekNext(key)) ids.push_back(GetIDField("LLITEM_ID"));
    return endOfWalk(kit) ? DB_OK : MapKitResult(kit);
}

int CDBLookupValueItemTable::GetAssetsOfListItem(std::int64_t item, CDBIDVector& ids) {
    int rc = Select("LLIT_ND_TG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(item);
    for (; kit == 0; kit = SeekNextID(item)) ids.push_back(GetIDField("ASSET_ID"));
    return endOfWalk(kit) ? DB_OK : MapKitResult(kit);
}

int CDBLookupValueItemTable::GetFieldValueRows(std::int64_t field, CDBIDVector& ids) {
    int rc = Select("FSF_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(field);
    for (; kit == 0; kit = SeekNextID(field))
        if (!data_->deleted()) ids.push_back(GetIDField("LV_ITEM_ID"));
    return endOfWalk(kit) ? DB_OK : MapKitResult(kit);
}

int CDBLookupValueItemTable::SetAssetFieldValues(std::int64_t asset, std::int64_t field, const CDBIDVector& items) {
    if (items.empty()) return DB_OK;
    int rc = Select("AFSFID_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = AssetFieldKey(asset, field);
    // The rows are found first: rewriting a row's item does not move it in
    // this tag, but deleting one takes it out.
    std::vector<long> rows;
    int kit = Seek(key);
    for (; kit == 0; kit = SeekNext(key)) rows.push_back(data_->recNo());
    if (!endOfWalk(kit)) return MapKitResult(kit);
    std::size_t next = 0;
    for (long row : rows) {
        if ((rc = LockRecord(row)) != DB_OK) return UnlockRecord(rc);
        data_->go(row);
        if (next < items.size()) {
            writeItem(GetIDField("FLD_SET_ID"), items[next]);
            ++next;
        } else {
            data_->deleteRec();
        }
        if ((rc = WriteRecord()) != DB_OK) return UnlockRecord(rc);
    }
    if ((rc = UnlockRecord(DB_OK)) != DB_OK) return rc;
    for (; next < items.size(); ++next) {
        CDBLookupValueItemRec rec;
        rec.ASSET_ID = asset;
        rec.FLD_SET_ID = field;
        rec.LLITEM_ID = items[next];
        if ((rc = AddRecord(rec)) != DB_OK) return rc;
    }
    return DB_OK;
}

template <class Pred>
int CDBLookupValueItemTable::deleteWhere(const char* tag, double key, Pred doomed) {
    int rc = Select(tag);
    if (rc != DB_OK) return rc;
    std::vector<long> rows;
    int kit = data_->seek(key);
    for (; kit == 0; kit = data_->seekNext(key))
        if (!data_->deleted() && doomed()) rows.push_back(data_->recNo());
    if (!endOfWalk(kit)) return MapKitResult(kit);
    for (long row : rows) {
        if ((rc = LockRecord(row)) != DB_OK) return UnlockRecord(rc);
        data_->go(row);
        data_->deleteRec();
        if ((rc = WriteRecord()) != DB_OK) return UnlockRecord(rc);
    }
    return UnlockRecord(DB_OK);
}

int CDBLookupValueItemTable::DeleteAssetFieldValues(std::int64_t asset, std::int64_t field) {
    return deleteWhere("AID_ND_TAG", static_cast<double>(asset), [&] { return GetIDField("FLD_SET_ID") == field; });
}

int CDBLookupValueItemTable::FindKeywordsField(CDBFieldSetFieldRec& keywords) {
    CDBFieldSetFieldTable* fields = TableManager()->FieldSetFieldTable();
    if (!fields) return DB_NOT_CONNECTED;
    // The Asset table's own keyword column is the field; its display name is
    // a text of the user interface (the language the catalog was made in),
    // so it is only the way in for a catalog without that column row.
    const int rc = fields->FindFieldByColumn(0, KEYWORDS_COLUMN_NAME, keywords);
    if (rc != DB_NOT_FOUND) return rc;
    return fields->FindFieldByName(LoadCatalogString(KEYWORDS_FIELD_STRING_ID), keywords);
}

int CDBLookupValueItemTable::DeleteValuesExceptKeywords(std::int64_t asset) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBFieldSetFieldRec keywords;
    const int rc = FindKeywordsField(keywords);
    if (rc != DB_OK) return rc;
    return deleteWhere("AID_ND_TAG", static_cast<double>(asset),
                       [&] { return GetIDField("FLD_SET_ID") != keywords.FLD_SET_ID; });
}

int CDBLookupValueItemTable::DeleteListItemValues(std::int64_t item) {
    return deleteWhere("LLIT_ND_TG", static_cast<double>(item), [] { return true; });
}

int CDBLookupValueItemTable::DeleteRowsOfAsset(std::int64_t asset) {
    return deleteWhere("AID_ND_TAG", static_cast<double>(asset), [] { return true; });
}

int CDBLookupValueItemTable::CopyWholeTable(const std::string& folder, const char* name, IProgress* progress) {
    return CopyTo(folder, name, progress, false);
}

template <class Pick>
int CDBLookupValueItemTable::copyRows(const std::string& folder, const char* name, IProgress* progress, Pick pick) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // The copy keeps the row ids: its id field does not count by itself.
    CDBLookupValueItemTable copy(catalog_);
    int rc = copy.CreateTableFiles(nullptr, DB_CREATE_ID_NO_AUTOINC);
    if (rc != DB_OK) return rc;
    if ((rc = Select("ID_ND_TAG")) != DB_OK) return rc;
    int kit = data_->top();
    for (; rc == DB_OK && kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        std::int64_t asset = GetIDField("ASSET_ID");
        if (!pick(asset)) continue;
        std::int64_t id = 0;
        if ((rc = copy.AppendCopyOfCurrent(*this, id)) != DB_OK) break;
        if (asset != GetIDField("ASSET_ID")) {
            if ((rc = copy.LockRecord(copy.GetData4()->recNo())) != DB_OK) break;
            copy.SetIDField("ASSET_ID", asset);
            rc = copy.UnlockRecord(copy.WriteRecord());
        }
    }
    if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = MapKitResult(kit);
    if (rc == DB_OK) rc = copy.CopyTo(folder, name && *name ? name : TableName(), progress, false);
    const int closed = copy.Close();
    return rc == DB_OK ? closed : rc;
}

int CDBLookupValueItemTable::CopyRowsOfAssets(const std::string& folder, const CDBIDVector& assets, IProgress* progress) {
    const std::set<std::int64_t> wanted(assets.begin(), assets.end());
    return copyRows(folder, nullptr, progress, [&](std::int64_t& asset) { return wanted.empty() || wanted.count(asset) != 0; });
}

int CDBLookupValueItemTable::CopyTableRemapped(const std::string& folder, const std::map<std::int64_t, std::int64_t>* newAssetIds,
                                               const char* name, IProgress* progress) {
    if (!newAssetIds) return DB_NO_BACKUP_TABLE;
    return copyRows(folder, name, progress, [&](std::int64_t& asset) {
        auto it = newAssetIds->find(asset);
        if (it == newAssetIds->end()) return false;
        asset = it->second;
        return true;
    });
}

}  // namespace cat
