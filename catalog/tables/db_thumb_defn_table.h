// "ThumbDefn": the sizes and quality of the stored thumbnails, one thumbnail
// table per row.
#pragma once

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBThumbDefnTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "ThumbDefn"; }
    const char* IDFieldName() const override { return "THM_DEF_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
    // The three default definitions: 240, 120 and 48 pixels square at quality 70.
    int Initialize() override;

    int AddRecord(CDBThumbDefnRec& rec);
    int GetRecordList(CDBThumbDefnList& list);
};

}  // namespace cat
