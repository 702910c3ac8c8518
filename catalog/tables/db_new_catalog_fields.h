// The metadata columns of a new catalog: the five sub-table names, the
// ordered field-set rows (Asset columns, sub-table columns and client fields
// without a column) with their lookup lists, and the sub-table files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/engine/db_records.h"

namespace cat {

class CDBTableSet;

// Names of the metadata sub-tables, in the order of their field-set table
// ids (1 to 5 in a new catalog).
inline constexpr const char* kMetadataSubTables[5] = {"AssetExif", "ExifImage", "ExifGPS", "AssetMedia", "AssetIPTC"};

// Number of field-set rows a new catalog gets.
inline constexpr int kNewCatalogFieldRows = 412;

// Writes the five FieldSetTable rows, the field-set rows in order (adding
// each row's lookup list just before it), then creates the five sub-table
// files. The FieldSetTable, FieldSetField and lookup tables must be open.
// The first failure ends the set-up with its code; what was made stays.
int SetUpNewCatalogFieldSets(CDBTableSet& tables);

// The field-set rows of the Asset table's own columns in a new catalog, in
// row order, with the ids they get there (for the column writer).
void NewCatalogAssetRows(std::vector<CDBFieldSetFieldRec>& rows);

// The display name of a field-set row's string id: the catalog's text of
// the id, or a stand-in naming the id when no text is known (display names
// must differ from each other).
std::string FieldDisplayName(std::uint32_t stringId);

}  // namespace cat
