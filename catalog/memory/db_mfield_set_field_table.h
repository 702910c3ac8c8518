// The in-memory catalog's field catalogue: one definition per metadata
// field (its client number, where its value is kept, its kind, its display
// name and its lookup list), filled with the built-in definitions when the
// in-memory catalog is made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalog/engine/db_records.h"
#include "catalog/memory/db_mtable_base.h"
#include "catalog/tables/db_field_set_tables.h"

namespace cat {

class CDBMTableManager;

// The pairs (client number, lookup list id) of the fields with a list.
using CDBClientLookupLists = std::vector<std::pair<int, std::int64_t>>;

class CDBMFieldSetFieldTable
    : public CDBMMappedTable<std::int64_t, CDBFieldSetFieldRec, CDBFieldSetFieldList,
                             &CDBFieldSetFieldRec::FLD_SET_ID> {
public:
    explicit CDBMFieldSetFieldTable(CDBMTableManager& manager)
        : CDBMMappedTable("FieldSetFieldTable"), manager_(manager) {}

    // As AddRecord; with makeName the stored field's column name becomes
    // "COL" and its new id in at least five digits (the caller's record
    // keeps its own).
    int AddField(CDBFieldSetFieldRec& rec, bool makeName);
    // Client number to (field id, kind) of the lowest-id field of each
    // number but 0, and one (client number, list) pair per field with a
    // lookup list, in id order.
    int GetClientIDMaps(CDBClientFieldMap& map, CDBClientLookupLists& lists);
    // Adds the built-in definitions with their lookup lists; the first
    // failing step ends it with its code (what was added stays).
    int AddBuiltinFields();

protected:
    std::string DebugLine(const CDBFieldSetFieldRec& rec) const override;

private:
    CDBMTableManager& manager_;
};

}  // namespace cat
