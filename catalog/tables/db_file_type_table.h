// "FileType": file types with their extension lists.
#pragma once

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_table_base.h"

namespace cat {

class CDBFileTypeTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "FileType"; }
    const char* IDFieldName() const override { return "FILE_TP_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    int AddRecord(CDBFileTypeRec& rec);
    int GetRecord(CDBFileTypeRec& rec);
};

}  // namespace cat
