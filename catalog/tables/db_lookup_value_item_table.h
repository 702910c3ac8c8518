// "LookupValueItem": the items that assets hold in multi-valued lookup fields,
// one row per asset, field and item.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// The keywords field: the Asset table's column and the string id of its
// display name.
inline constexpr const char* KEYWORDS_COLUMN_NAME = "KEYWORDS";
inline constexpr unsigned KEYWORDS_FIELD_STRING_ID = 40154;

class CDBLookupValueItemTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "LookupValueItem"; }
    const char* IDFieldName() const override { return "LV_ITEM_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // The field, asset and item must exist (1057). No duplicate check.
    int AddRecord(CDBLookupValueItemRec& rec);
    int HasValueItem(std::int64_t asset, std::int64_t field, std::int64_t item, int& found);
    int HasAssetFieldValue(std::int64_t asset, std::int64_t field, int& found);
    int GetAssetFieldItems(std::int64_t asset, std::int64_t field, CDBIDVector& ids);
    int GetAssetsOfListItem(std::int64_t item, CDBIDVector& ids);
    int GetFieldValueRows(std::int64_t field, CDBIDVector& ids);
    // The asset's live rows for the field end up holding exactly the items,
    // rows reused in place where possible.
    int SetAssetFieldValues(std::int64_t asset, std::int64_t field, const CDBIDVector& items);
    int DeleteAssetFieldValues(std::int64_t asset, std::int64_t field);
    // Every live row of the asset but those of the keywords field.
    int DeleteValuesExceptKeywords(std::int64_t asset);
    // The field-set row of the keywords field: the Asset table's "KEYWORDS"
    // column, else the row named with the keywords text.
    int FindKeywordsField(CDBFieldSetFieldRec& keywords);
    int DeleteListItemValues(std::int64_t item);
    // Every live row of the asset.
    int DeleteRowsOfAsset(std::int64_t asset);

    // Copies of the table in another folder (under this table's name unless
    // one is given): the whole table; only the live rows of the given assets
    // (every live row for an empty list); or the live rows of the assets the
    // map names, each with its asset id replaced by the mapped one (1046
    // without a map).
    int CopyWholeTable(const std::string& folder, const char* name, IProgress* progress);
    int CopyRowsOfAssets(const std::string& folder, const CDBIDVector& assets, IProgress* progress);
    int CopyTableRemapped(const std::string& folder, const std::map<std::int64_t, std::int64_t>* newAssetIds,
                          const char* name, IProgress* progress);

    // "%010I64d%010I64d" of asset and field, and the combined field/item key.
    static std::string AssetFieldKey(std::int64_t asset, std::int64_t field);
    static std::string CombinedKey(std::int64_t field, std::int64_t item);

private:
    // The item of a row and the combined key it makes with the row's field,
    // for its add and its rewrite.
    void writeItem(std::int64_t field, std::int64_t item);
    // Copies the live rows that pick() accepts (giving the asset id to
    // store) into a temporary table and that into the folder.
    template <class Pick>
    int copyRows(const std::string& folder, const char* name, IProgress* progress, Pick pick);

    // Deletes the live rows the tag walk from the seek key finds while keep() is false.
    template <class Pred>
    int deleteWhere(const char* tag, double key, Pred doomed);
};

}  // namespace cat
