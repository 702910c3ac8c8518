// "Config": the catalog's format version, two further version pairs and the
// backup settings, one row.
#pragma once

#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBConfigTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Config"; }
    const char* IDFieldName() const override { return "CONF_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int Initialize() override;

    int AddRecord(CDBConfigRec& rec);
    // Reads the last row.
    int GetRecord(CDBConfigRec& rec);
    // 0 unreadable, 1 older than 1.18, 2 exactly 1.18, 3 newer.
    int CheckVersion();
    int GetVersionString(std::string& out);
};

}  // namespace cat
