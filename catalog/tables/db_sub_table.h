// Metadata sub-tables: tables that keep the values of one group of metadata
// fields, at most one row per asset keyed by "ASSET_ID". Their columns are
// those of the field-set fields whose "FS_TABL_ID" names the table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/engine/db_field_value.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// Create bits every sub-table has: "ASSET_ID" is copied from the asset, not
// counted by the kit, and the id tags are not unique.
inline constexpr unsigned DB_SUBTABLE_CREATE_BITS = DB_CREATE_ID_NO_AUTOINC | DB_CREATE_ID_NOT_UNIQUE;
// The flags the sub-tables of a new catalog are created with (memo block 64,
// memo compression); with the bits above they make 0x72.
inline constexpr unsigned DB_SUBTABLE_CREATE_FLAGS = 0x32;

// The current row's column(s) of a field value, by its kind (a rational
// uses the column and its "-N" and "-D" companions). False, with nothing
// done, for the list kinds 9 and 11 and for unknown kinds. A date-time out
// of the storable range is written, and left in the value, as zero.
bool ReadValueFromRow(CDBTableBase& table, CDBFieldValueBase& value, const std::string& column);
bool WriteValueToRow(CDBTableBase& table, CDBFieldValueBase& value, const std::string& column);

class CDBSubTableBase : public CDBCatalogTable {
public:
    CDBSubTableBase(CDBCatalogContext* core, std::string name) : CDBCatalogTable(core), name_(std::move(name)) {}
    const char* TableName() const override { return name_.c_str(); }
    const char* IDFieldName() const override { return "ASSET_ID"; }
    unsigned CreateFlags() const override { return DB_SUBTABLE_CREATE_FLAGS | DB_SUBTABLE_CREATE_BITS; }
    // The columns and tags of the table's fields in the field-set catalogue,
    // so that a missing or damaged table can be made anew from it.
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    using CDBTableBase::CreateTableFiles;
    // Creates the table from a given description, the sub-table bits added.
    int CreateTableFiles(const char* idField, xbase::Field4info* fields, xbase::Tag4info* tags, const char* name,
                         unsigned flags);
    // One tag per indexed field of this table's field set, named and keyed by
    // its column; 1017 (and no tag) when the field-set table does not know
    // this table's name.
    int GetIndexInfo(xbase::Tag4info& tags) const;
    int GetColumnInfo(xbase::Field4info& fields) const;

    // Reads the asset's value of the field. No row for the asset: 1013 with
    // the stored flag 2 and the value unchanged.
    int ReadFieldValue(std::int64_t assetId, CDBFieldValueBase& value, const CDBFieldSetFieldRec& field);
    // Writes the value into the asset's row, appending the row first when the
    // asset has none. List kinds (9, 11) are not written here: their field id
    // is added to lookupFields for the caller to store the items. A text of a
    // full-text field renews the asset's words of that field.
    int WriteFieldValue(std::int64_t assetId, CDBFieldValueBase& value, CDBIDVector& lookupFields,
                        const CDBFieldSetFieldRec& field);
    // True when a non-deleted row of the asset is there.
    bool HasRow(std::int64_t assetId);
    // A copy of the table's rows in the folder (the structure alone when it
    // has none).
    using CDBTableBase::CopyTo;
    int CopyTo(const std::string& folder, const char* fileName, IProgress* progress) {
        return CDBTableBase::CopyTo(folder, fileName, progress, false);
    }
    // Appends a copy of the current row to the target, under newAssetId
    // unless that is 0.
    int CopyRowTo(CDBSubTableBase& target, std::int64_t newAssetId);

    // Writes the rows of the listed assets (every live row when the list is
    // empty) into the folder as a table of this table's name, with the same
    // columns and tags. With an id map a row goes out under the asset's
    // mapped id (its own when the map has no entry); a row whose asset the
    // map marks as refused (a negative id) is left out.
    int ExportSelectedRows(const std::string& folder, const CDBIDVector& assetIds,
                           const std::map<std::int64_t, std::int64_t>* idMap, IProgress* progress);

    // Adds the columns of new field-set fields to the open table (exclusive
    // use) and the tags of the indexed ones. 1030 for an empty list, 1015
    // when the kit refuses the change (such as a record grown past its
    // limit); the table and the connection stay usable then.
    int AddColumns(const std::vector<CDBFieldSetFieldRec>& defs);

    // The kit field(s) of a field-set field: none for the list kinds 9 and 11
    // and for unknown kinds, three for a rational (value, "-N", "-D").
    static int AddColumnFields(const CDBFieldSetFieldRec& field, xbase::Field4info& fields);

private:
    int seekAsset(std::int64_t assetId, bool& found);
    std::string name_;
};

}  // namespace cat
