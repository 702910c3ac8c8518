// A scratch copy of a table: a temporary table with another table's fields
// and tags, whose ids and time stamps are written as copied (they neither
// count nor stamp by themselves). Rows of the source are taken into it one
// by one, then the whole copy goes into a catalog folder under a table name.
// The export, backup and copy operations of the tables build their subsets
// this way.
#pragma once

#include <functional>
#include <string>

#include "catalog/engine/db_table_base.h"

namespace cat {

class CDBScratchTable : public CDBTableBase {
public:
    // Made at once from the open source's definitions; Status() tells
    // whether that worked.
    explicit CDBScratchTable(CDBTableBase& source);
    ~CDBScratchTable() override = default;
    const char* TableName() const override { return name_.c_str(); }
    const char* IDFieldName() const override { return idField_.c_str(); }
    void DescribeFields(xbase::Field4info&) const override {}

    int Status() const { return status_; }
    // Appends a copy of the source's current row; fix may change the new
    // row (this table's current row) before it is appended.
    int Take(const std::function<void()>& fix = {});
    // Copies the rows taken into the folder under the name and closes the
    // scratch table; an earlier failure is answered instead.
    int Finish(const std::string& folder, const std::string& name, IProgress* progress);

private:
    CDBTableBase& source_;
    std::string name_, idField_;
    int status_ = DB_OK;
};

}  // namespace cat
