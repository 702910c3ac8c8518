// Scratch tables of the search and the converters: pairs of (field id,
// lookup-list item id) per lookup-list condition of a search, with the map
// that decides whether an asset met every condition; and pairs of (asset id,
// path) for finding the asset of a file path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// Temporary tables: no id field, no "TS", no id tags.
inline constexpr unsigned DB_TEMP_CREATE_FLAGS = 0x0F;

class CDBTempLVITable : public CDBCatalogTable {
public:
    // Match mode bit: every item of the table must be found for the asset.
    static constexpr unsigned MATCH_ALL = 0x1;

    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "TempLVI"; }
    const char* IDFieldName() const override { return "FLD_SET_ID"; }
    unsigned CreateFlags() const override { return DB_TEMP_CREATE_FLAGS; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // Makes the table as a temporary one and keeps it open.
    int CreateTemp() { return CreateTableFiles(nullptr, CreateFlags()); }
    // Temporary tables are never opened from a file.
    int OpenTable(int) { return DB_NOT_IMPLEMENTED; }
    // Adds the pair once: a pair that is there already answers 1013.
    int AddPair(std::int64_t fieldId, std::int64_t itemId);
    // The text of a pair in the key of "FSFLLVITAG".
    static std::string PairKey(std::int64_t fieldId, std::int64_t itemId);

    int matchCount = 0;
    unsigned matchMode = 0;
};

// The tables of one search, one per lookup-list condition, owned here.
class CDBTempLVITableMap : public CollectionClass<CDBTempLVITable> {
public:
    // Adds the table under the key (number of tables + 1): 1, or 0 when that
    // key is taken (the table is then dropped).
    int AddNext(std::unique_ptr<CDBTempLVITable> table);
    void ResetMatches();
    // Every table whose current row names an item counts one match.
    void CountMatches();
    // 1 when every table is satisfied: a match-all table once its count
    // reaches its number of rows, any other once it has a match.
    int AllMatched();
};

class CDBTempPathAssetIDTable : public CDBCatalogTable {
public:
    // Width of the stored path in bytes of UTF-8; longer paths are cut.
    static constexpr int kPathWidth = 240;

    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "TempPathAsset"; }
    const char* IDFieldName() const override { return "ASSET_ID"; }
    unsigned CreateFlags() const override { return DB_TEMP_CREATE_FLAGS; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    int CreateTemp() { return CreateTableFiles(nullptr, CreateFlags()); }
    int OpenTable(int) { return DB_NOT_IMPLEMENTED; }
    int AddPath(std::int64_t assetId, const std::string& path);
    // Exact, case-sensitive match; 1017 for a path that is not there or was
    // stored cut.
    int FindAssetIDByPath(const std::string& path, std::int64_t& assetId);
};

}  // namespace cat
