// The catalog API for field-set fields: the user-defined metadata fields of a
// catalog. Adding and deleting fields changes the asset table's structure and
// needs a connection opened exclusively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_field_set_tables.h"

namespace cat {

// Two fields that belong together (a date and its flag, say); they name each
// other through their related ids.
struct CDBFieldSetFieldPair {
    std::int64_t user = 0;  // the caller's own, not read
    CDBFieldSetFieldRec* main = nullptr;
    CDBFieldSetFieldRec* companion = nullptr;  // may be null
};

class CDBFieldSetInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddFieldSetFields(CDBFieldSetFieldRec* fields, int count, CDBFieldSetFieldPair* pairs, int pairCount);
    int DeleteFieldSetFields(const std::int64_t* ids, int count);
    int GetFieldSetFieldInfo(std::int64_t id, CDBFieldSetFieldRec* rec);
    int GetFieldSetFieldInfo(const std::string& name, CDBFieldSetFieldRec* rec);
    int GetFieldSetFieldList(CDBFieldSetFieldList* list);
    int GetFieldSetFieldIDsOrderByClientID(CDBClientFieldMap* map, std::vector<std::pair<int, std::int64_t>>* lists);
    int UpdateClientID(CDBFieldSetFieldRec* rec, int clientId);
};

}  // namespace cat
