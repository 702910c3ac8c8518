#include "catalog/memory/db_mlookup_lists.h"

#include <unordered_map>

#include "catalog/engine/catalog_strings.h"
#include "catalog/engine/db_record_debug.h"
#include "catalog/memory/db_mtable_manager.h"
#include "catalog/tables/db_default_lookup_items.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_new_catalog_fields.h"

namespace cat {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(first, last - first + 1);
}

}  // namespace

// ---------------------------------------------------------------- lists

int CDBMLookupListTable::addList(const std::string& name, signed char keyHidden, signed char autoKey,
                                 std::int64_t& listId) {
    CDBLookupListRec rec = NamedLookupListRec(name, keyHidden, autoKey);
    const int rc = AddRecord(rec);
    if (rc == DB_OK) listId = rec.LUL_ID;
    return rc;
}

int CDBMLookupListTable::AddImageTypeList(std::int64_t& listId) { return addList("ImageType", -1, -1, listId); }
int CDBMLookupListTable::AddKeywordList(std::int64_t& listId) { return addList("Keyword", 1, 1, listId); }
int CDBMLookupListTable::AddMediaTypeList(std::int64_t& listId) { return addList("MediaType", -1, -1, listId); }

int CDBMLookupListTable::AddNamedLookupList(const std::string& name, std::int64_t& listId, bool autoKey) {
    return addList(name, 1, autoKey ? 1 : -1, listId);
}

int CDBMLookupListTable::AddRatingList(std::int64_t& listId) {
    int rc = addList("Rating", 1, -1, listId);
    if (rc != DB_OK) return rc;
    auto items = manager_.GetLookupListItemTable();
    if (!items) return DB_TABLE_MISSING;
    // No stars, then one to five.
    static const char* const kFallback[] = {"No rating", "1 star", "2 stars", "3 stars", "4 stars", "5 stars"};
    for (int i = 0; i < 6 && rc == DB_OK; ++i) {
        CDBLookupListItemRec item;
        item.LUL_ID = listId;
        item.KEY = std::to_string(i);
        item.VALUE = LoadCatalogString(41516 + static_cast<unsigned>(i));
        if (item.VALUE.empty()) item.VALUE = kFallback[i];
        rc = items->AddLookupListItem(false, item);
    }
    return rc;
}

std::string CDBMLookupListTable::DebugLine(const CDBLookupListRec& rec) const { return GetDebugString(rec); }

// ---------------------------------------------------------------- items

int CDBMLookupListItemTable::AddLookupListItem(bool autoKey, CDBLookupListItemRec& item) {
    if (!autoKey) item.KEY = Trimmed(item.KEY);
    std::int64_t id;
    {
        std::unique_lock<CDBMLookupListItemTable> l(*this);
        if (!autoKey)
            for (const auto& [existingId, stored] : value)
                if (stored->LUL_ID == item.LUL_ID && stored->KEY == item.KEY) return DB_ALREADY_EXISTS;
        id = insertLocked([&](std::int64_t newId) {
            auto stored = std::make_shared<CDBLookupListItemRec>(item);
            if (autoKey) stored->KEY = std::to_string(newId);
            return stored;
        });
    }
    item.LLITEM_ID = id;
    return DB_OK;
}

int CDBMLookupListItemTable::AddDefaultItems() {
    auto lists = manager_.GetLookupListTable();
    if (!lists) return DB_TABLE_MISSING;
    CDBLookupListList all;
    lists->GetRecordList(all, {});
    // Name to list; of two lists of one name, the lower id wins.
    std::unordered_map<std::string, const CDBLookupListRec*> byName;
    for (CDBLookupListRec* rec = all.First(); rec; rec = all.Next()) byName.emplace(rec->NAME, rec);
    LookupListItemSetList sets;
    BuildDefaultLookupItemSets(sets);
    int rc = DB_OK;
    for (std::size_t s = 0; s < sets.size() && rc == DB_OK; ++s) {
        auto it = byName.find(FieldDisplayName(sets[s]->listNameStringId));
        if (it == byName.end()) return DB_NOT_FOUND;
        const CDBLookupListRec& list = *it->second;
        for (std::size_t i = 0; i < sets[s]->items.size() && rc == DB_OK; ++i) {
            CDBLookupListItemRec item;
            item.LUL_ID = list.LUL_ID;
            item.KEY = sets[s]->items[i]->key;
            item.VALUE = LoadCatalogString(sets[s]->items[i]->valueStringId);
            rc = AddLookupListItem(list.IS_KEY_AT == 1, item);
        }
    }
    return rc;
}

std::string CDBMLookupListItemTable::DebugLine(const CDBLookupListItemRec& rec) const { return GetDebugString(rec); }

// ---------------------------------------------------------------- field-set tables

int CDBMFieldSetTableTable::InitDefaultTables() {
    int rc = DB_OK;
    for (const char* name : kMetadataSubTables) {
        CDBFieldSetTableRec rec;
        rec.NAME = name;
        if ((rc = AddRecord(rec)) != DB_OK) break;
    }
    return rc;
}

int CDBMFieldSetTableTable::GetTableIDByName(const std::string& name, std::int64_t& id) {
    std::shared_lock<CDBMFieldSetTableTable> l(*this);
    for (const auto& [tableId, rec] : value) {
        if (rec->NAME != name) continue;
        id = tableId;
        return DB_OK;
    }
    return DB_NOT_FOUND;
}

std::string CDBMFieldSetTableTable::DebugLine(const CDBFieldSetTableRec& rec) const { return GetDebugString(rec); }

}  // namespace cat
