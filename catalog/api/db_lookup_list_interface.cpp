#include "catalog/api/db_lookup_list_interface.h"

#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"

namespace cat {

int CDBLookupListInterface::AddLookupList(CDBLookupListRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->LookupListTable()->AddRecord(*rec);
}

int CDBLookupListInterface::EditLookupList(CDBLookupListRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->LookupListTable()->EditRecord(*rec);
}

int CDBLookupListInterface::DeleteLookupList(std::int64_t listId) {
    if (ReadOnly()) return DB_READ_ONLY;
    int rc = Tables()->LookupListItemTable()->CheckListUnused(listId);
    if (rc != DB_OK) return rc;
    if ((rc = Tables()->FieldSetFieldTable()->CheckListUnused(listId)) != DB_OK) return rc;
    return Tables()->LookupListTable()->DeleteRecordByID(listId);
}

int CDBLookupListInterface::GetLookupListList(CDBLookupListList* lists) {
    if (!lists) return DB_BAD_ARGUMENT;
    return Tables()->LookupListTable()->GetLookupListList(*lists);
}

int CDBLookupListInterface::AddLookupListItem(CDBLookupListItemRec* item) {
    if (!item) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBLookupListTable* lists = Tables()->LookupListTable();
    CDBLookupListRec list;
    const int rc = lists->GetLookupListByID(item->LUL_ID, list);
    if (rc != DB_OK) return rc;
    return Tables()->LookupListItemTable()->AddRecord(list.IS_KEY_AT == 1, *item, *lists);
}

int CDBLookupListInterface::AddLookupListItemRec(CDBLookupListItemRec* item) {
    // A null item is refused rather than read.
    if (!item) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->LookupListItemTable()->AddRecord(false, *item, *Tables()->LookupListTable());
}

int CDBLookupListInterface::EditLookupListItem(CDBLookupListItemRec* item) {
    if (!item) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->LookupListItemTable()->EditRecord(*item);
}

int CDBLookupListInterface::DeleteLookupListItem(std::int64_t itemId) {
    const int rc = Tables()->LookupValueItemTable()->DeleteListItemValues(itemId);
    if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    return Tables()->LookupListItemTable()->DeleteRecordByID(itemId);
}

int CDBLookupListInterface::DeleteAllLookupListItemsItems() { return Tables()->LookupListItemTable()->DeleteAll(); }

int CDBLookupListInterface::GetLookupListItemIDByKey(std::int64_t listId, const std::string& key, std::int64_t* itemId) {
    if (listId == 0 || !itemId) return DB_BAD_ARGUMENT;
    return Tables()->LookupListItemTable()->GetItemIDByKey(listId, key, *itemId);
}

int CDBLookupListInterface::GetLookupListItemInfo(std::int64_t itemId, CDBLookupListItemRec* item) {
    if (!item) return DB_BAD_ARGUMENT;
    return Tables()->LookupListItemTable()->GetItemInfo(itemId, *item);
}

int CDBLookupListInterface::GetLookupListItemList(std::int64_t listId, CDBLookupListItemList* items) {
    if (!items) return DB_BAD_ARGUMENT;
    return Tables()->LookupListItemTable()->GetItemList(listId, *items);
}

int CDBLookupListInterface::AddLookupValueItem(CDBLookupValueItemRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBLookupValueItemTable* values = Tables()->LookupValueItemTable();
    int found = 0;
    const int rc = values->HasValueItem(rec->ASSET_ID, rec->FLD_SET_ID, rec->LLITEM_ID, found);
    if (rc != DB_OK) return rc;
    if (found) return DB_OK;
    return values->AddRecord(*rec);
}

}  // namespace cat
