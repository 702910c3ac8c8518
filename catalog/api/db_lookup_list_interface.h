// The catalog API for lookup lists, their items and the stored values of
// lookup-list fields.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"

namespace cat {

class CDBLookupListInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddLookupList(CDBLookupListRec* rec);
    // Rewrites the names and flags; 1031 when the row changed since it was read.
    int EditLookupList(CDBLookupListRec* rec);
    // 1018 while the list has items or a field-set field uses it.
    int DeleteLookupList(std::int64_t listId);
    int GetLookupListList(CDBLookupListList* lists);

    // The list must exist (1017); its auto-key flag decides whether the key
    // is generated or checked for duplicates (1016).
    int AddLookupListItem(CDBLookupListItemRec* item);
    // Adds the item as given, keys never generated (catalog conversion).
    int AddLookupListItemRec(CDBLookupListItemRec* item);
    int EditLookupListItem(CDBLookupListItemRec* item);
    // Removes the stored values that use the item, then the item.
    int DeleteLookupListItem(std::int64_t itemId);
    int DeleteAllLookupListItemsItems();
    int GetLookupListItemIDByKey(std::int64_t listId, const std::string& key, std::int64_t* itemId);
    int GetLookupListItemInfo(std::int64_t itemId, CDBLookupListItemRec* item);
    int GetLookupListItemList(std::int64_t listId, CDBLookupListItemList* items);

    // Adds the value row unless the same asset, field and item already has
    // one (then 1013 without adding).
    int AddLookupValueItem(CDBLookupValueItemRec* rec);
};

}  // namespace cat
