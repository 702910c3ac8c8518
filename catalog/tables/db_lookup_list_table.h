// "LookupList" and "LookupListItem": the lists of choices that metadata fields
// take their values from, and the items of each list (a key that is matched
// and stored, and a display value).
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// A lookup list of the name, its key and value named "<name>Key" and
// "<name>Value".
CDBLookupListRec NamedLookupListRec(const std::string& name, signed char keyHidden, signed char autoKey);

class CDBLookupListItemTable;

class CDBLookupListTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "LookupList"; }
    const char* IDFieldName() const override { return "LUL_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    int AddRecord(CDBLookupListRec& rec);
    int EditRecord(CDBLookupListRec& rec);
    int GetLookupListByID(std::int64_t id, CDBLookupListRec& rec);
    // The first non-deleted list of that exact name.
    int GetLookupListByName(const std::string& name, CDBLookupListRec& rec);
    int GetLookupListList(CDBLookupListList& lists);

    // Built-in lists; each opens the table when it is closed.
    int AddImageTypeList(std::int64_t& id);
    int AddKeywordList(std::int64_t& id);
    int AddMediaTypeList(std::int64_t& id);
    // The "Rating" list with its six items "0" to "5" in the item table.
    int AddRatingList(std::int64_t& id, CDBLookupListItemTable& items);
    int AddFieldLookupList(const std::string& name, std::int64_t& id, bool autoKey);

    // Merge: a list of another catalog matches the first live list of the
    // same name (the whole name, trailing blanks aside); a match takes the
    // other list's captions and flags, its name stays.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override { return AppendCopyOfCurrent(source, targetId); }

private:
    int addBuiltIn(const std::string& name, signed char keyHidden, signed char autoKey, std::int64_t& id);
    void readRecord(CDBLookupListRec& rec);
    // The fields of a row, for its add and its edit.
    void writeFields(const CDBLookupListRec& rec);
};

class CDBLookupListItemTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "LookupListItem"; }
    const char* IDFieldName() const override { return "LLITEM_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // With autoKey the item's key becomes the decimal text of its own id;
    // otherwise the key is trimmed and must be new within its list (1016).
    // The list must exist (1057).
    int AddRecord(bool autoKey, CDBLookupListItemRec& rec, CDBLookupListTable& lists);
    int EditRecord(CDBLookupListItemRec& rec);
    int GetItemInfo(std::int64_t id, CDBLookupListItemRec& rec);
    int GetItemIDByKey(std::int64_t listId, const std::string& key, std::int64_t& id);
    // Case-blind match on the display value.
    int GetItemIDByValue(std::int64_t listId, const std::string& value, std::int64_t& id);
    int GetItemList(std::int64_t listId, CDBLookupListItemList& items);
    // 1018 while a non-deleted item names the list, else 1013.
    int CheckListUnused(std::int64_t listId);
    // Adds the compiled-in items of the single-choice metadata lists to the
    // lists of the same display names, stopping at the first failure (1017
    // when a list is missing; the items added before it stay).
    int AddDefaultRecords(CDBLookupListTable& lists);

    // Merge (after the lists): an item matches the live item of the mapped
    // list with the same value, letter case ignored; a matched item stays as
    // it is. An added item takes the mapped list id (0 when its list was not
    // mapped).
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int UpdateFromImport(CDBTableBase&, std::int64_t, unsigned) override { return DB_OK; }

private:
    std::int64_t mappedList(CDBTableBase& source);
    void readRecord(CDBLookupListItemRec& rec);
    // The fields of a row but its list, which only an add sets: for its add
    // and its edit. Without the key, the row's key stays as it is.
    void writeFields(const CDBLookupListItemRec& rec, bool withKey);
    // Walks the non-deleted items of one list through the list-id tag; the
    // visitor answers true to stop. The table stays on the item it stopped at.
    template <class Visit>
    int walkList(std::int64_t listId, Visit visit);
};

}  // namespace cat
