// "LookupValueItem": the items that assets hold in multi-valued lookup fields,
// one row per asset, field and item.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_table_base.h"

namespace cat {

// The keywords field: the Asset table's column and the string id of its
// display name.
inline constexpr const char* KEYWORDS_COLUMN_NAME = "KEYWORDS";
inline constexpr unsigned KEYWORDS_FIELD_STRING_ID = 40154;

class CDBLookupValueItemTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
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

    // "%010I64d%010I64d" of asset and field, and the combined field/item key.
    static std::string AssetFieldKey(std::int64_t asset, std::int64_t field);
    static std::string CombinedKey(std::int64_t field, std::int64_t item);

private:
    // Deletes the live rows the tag walk from the seek key finds while keep() is false.
    template <class Pred>
    int deleteWhere(const char* tag, double key, Pred doomed);
};

}  // namespace cat
