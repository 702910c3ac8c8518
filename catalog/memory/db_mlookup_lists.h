// The in-memory catalog's vocabularies: lookup lists, their items (a key
// and a shown value each) and the names of the field-set tables.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/memory/db_mtable_base.h"

namespace cat {

class CDBMTableManager;

class CDBMLookupListTable
    : public CDBMMappedTable<std::int64_t, CDBLookupListRec, CDBLookupListList, &CDBLookupListRec::LUL_ID> {
public:
    explicit CDBMLookupListTable(CDBMTableManager& manager) : CDBMMappedTable("LookupListTable"), manager_(manager) {}

    // The standard lists, named "ImageType", "Keyword", "MediaType" and
    // "Rating" (the last with its six items "0" to "5").
    int AddImageTypeList(std::int64_t& listId);
    int AddKeywordList(std::int64_t& listId);
    int AddMediaTypeList(std::int64_t& listId);
    int AddRatingList(std::int64_t& listId);
    // A list of that name with hidden keys, generated ones with autoKey.
    int AddNamedLookupList(const std::string& name, std::int64_t& listId, bool autoKey);

protected:
    std::string DebugLine(const CDBLookupListRec& rec) const override;

private:
    int addList(const std::string& name, signed char keyHidden, signed char autoKey, std::int64_t& listId);
    CDBMTableManager& manager_;
};

class CDBMLookupListItemTable
    : public CDBMMappedTable<std::int64_t, CDBLookupListItemRec, CDBLookupListItemList,
                             &CDBLookupListItemRec::LLITEM_ID> {
public:
    explicit CDBMLookupListItemTable(CDBMTableManager& manager)
        : CDBMMappedTable("LookupListItemTable"), manager_(manager) {}

    // Without autoKey the item's key is trimmed (in the caller's record) and
    // must be new in its list (1016); with it the stored item's key is its
    // new id in decimal and nothing is checked. The item gets its id.
    int AddLookupListItem(bool autoKey, CDBLookupListItemRec& item);
    // The built-in items of the single-choice lists, each into the list of
    // its name (1017 when a list is missing; the items added stay).
    int AddDefaultItems();

protected:
    std::string DebugLine(const CDBLookupListItemRec& rec) const override;

private:
    CDBMTableManager& manager_;
};

class CDBMFieldSetTableTable
    : public CDBMMappedTable<std::int64_t, CDBFieldSetTableRec, CDBFieldSetTableList,
                             &CDBFieldSetTableRec::FS_TABL_ID> {
public:
    CDBMFieldSetTableTable() : CDBMMappedTable("FieldSetTable") {}

    // "AssetExif", "ExifImage", "ExifGPS", "AssetMedia", "AssetIPTC", in
    // that order.
    int InitDefaultTables();
    // The first table of exactly that name (letter case counts).
    int GetTableIDByName(const std::string& name, std::int64_t& id);

protected:
    std::string DebugLine(const CDBFieldSetTableRec& rec) const override;
};

}  // namespace cat
