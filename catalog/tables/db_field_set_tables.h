// "FieldSetTable" names the tables that carry metadata columns; "FieldSetField"
// holds one row per column with its kind, table, lookup list and client
// number, and keeps an in-memory copy of its rows for lookups.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBFieldSetTableTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "FieldSetTable"; }
    const char* IDFieldName() const override { return "FS_TABL_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1016 (with the existing id) when the name is there in any case.
    int AddTable(CDBFieldSetTableRec& rec);
    int FindTableID(const std::string& name, std::int64_t& id);
    int ListTables(CDBFieldSetTableList& list);
    // A refill from another table copies its rows: the names of the metadata
    // sub-tables must not be lost by a refill.
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
};

// Client number -> (field id, data kind).
using CDBClientFieldMap = std::map<int, std::pair<std::int64_t, int>>;

class CDBFieldSetFieldTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "FieldSetField"; }
    const char* IDFieldName() const override { return "FLD_SET_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1025 when a live field has the display name; with generateName the
    // column is called "COL" and the five-digit id.
    int AddField(CDBFieldSetFieldRec& rec, bool generateName);
    void ReadField(CDBFieldSetFieldRec& rec);
    int FindFieldByName(const std::string& displayName, CDBFieldSetFieldRec& rec);
    int FindFieldByID(std::int64_t id, CDBFieldSetFieldRec& rec);
    // The live field of a table's column (table 0: the Asset table); 1017
    // when none.
    int FindFieldByColumn(std::int64_t tableId, const std::string& column, CDBFieldSetFieldRec& rec);
    int ListFields(CDBFieldSetFieldList& list);
    // The column of the last live field (in client-number order) with the number.
    int GetColumnNameByClientID(int clientId, std::string& name);
    int GetClientFieldMaps(CDBClientFieldMap& map, std::vector<std::pair<int, std::int64_t>>& lists);
    int SetClientID(CDBFieldSetFieldRec& rec, int clientId);
    int SetRelatedID(CDBFieldSetFieldRec& rec, std::int64_t relId);
    int DeleteRecord(std::int64_t id);
    // 1018 while a live field names the lookup list.
    int CheckListUnused(std::int64_t listId);
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override;

private:
    // Refills the copy when the table changed since it was filled.
    int refresh();
    int setColumn(CDBFieldSetFieldRec& rec, const char* field, std::int64_t value);

    std::vector<CDBFieldSetFieldRec> rows_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::unordered_map<std::int64_t, std::size_t> byId_;
    // What the copy was filled from: record count and the data file's
    // modification time; filled_ false until filled or after our own writes.
    bool filled_ = false;
    long filledCount_ = -1;
    std::int64_t filledStamp_ = -1;
};

}  // namespace cat
