// A scratch table of 64-bit ids, made fresh for each use as a temporary
// table: operations put a set of ids into it, then test ids against it or
// join it to a real table through "TEMPID_TAG".
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBTempIDTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "TempID"; }
    const char* IDFieldName() const override { return "ID"; }
    // No id field, no time stamp, no id tags.
    unsigned CreateFlags() const override { return 0x0F; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // Creates the temporary table and keeps it open (a few tries).
    int CreateTable();
    // A temporary table is never opened from a file.
    int OpenTable(int) { return DB_NOT_IMPLEMENTED; }

    int AddIDs(const CDBIDVector& ids);
    int AddIDArray(const std::int64_t* ids, long count);
    int AddIDList(const std::vector<std::int64_t>& ids);
    int ContainsID(std::int64_t id, int& found, bool position);
    int RemoveID(std::int64_t id);
    int Clear();

private:
    int addOne(std::int64_t id);
};

}  // namespace cat
