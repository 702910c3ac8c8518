// "Activity": the kinds of action recorded in the catalog; and
// "JoinActivityAsset": one row each time an activity touched an asset.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

struct CDBActivityRec {
    virtual ~CDBActivityRec() = default;
    std::int64_t ACT_ID = 0;
    int ACT_TYPE = 0;
    std::string DESCR;       // at most 40 bytes are stored
    std::string ACT_PLUGIN;
    std::string ACT_INFO;
    CDBTimestamp TS = 0;
};

struct CDBJoinActivityAssetRec {
    virtual ~CDBJoinActivityAssetRec() = default;
    std::int64_t ID = 0;
    std::int64_t ACT_ID = 0;
    std::int64_t ASSET_ID = 0;  // 0 allowed
    CDBTimestamp ACT_DATE = 0;
    std::string ACT_INFO;
    CDBTimestamp TS = 0;
};

// The assets touched in one calendar month, keyed by the first date seen in it.
struct CDBDateCountRec {
    CDBTimestamp Date = 0;
    CDBIDVector AssetIDs;  // an asset may appear more than once
};

using CDBActivityList = CollectionClass<CDBActivityRec>;
using CDBJoinActivityAssetList = CollectionClass<CDBJoinActivityAssetRec>;
using CDBDateCountList = CollectionClass<CDBDateCountRec>;

class CDBActivityTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Activity"; }
    const char* IDFieldName() const override { return "ACT_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    int AddRecord(CDBActivityRec& rec);
    // 1017 absent, 1031 when the row changed since it was read.
    int EditRecord(CDBActivityRec& rec);
    int GetActivityList(CDBActivityList& list);

private:
    // The fields of a row, for its add and its edit.
    void writeFields(const CDBActivityRec& rec);
};

class CDBJoinActivityAssetTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "JoinActivityAsset"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // The activity and a non-zero asset must exist (1057); 1053 for a date
    // out of range.
    int AddRecord(CDBJoinActivityAssetRec& rec);
    // Rewrites the row's ids, information and date; ids and stamp unchecked.
    int EditRecord(CDBJoinActivityAssetRec& rec);
    int GetRecordInfo(std::int64_t id, CDBJoinActivityAssetRec& rec);
    int GetListByActivity(std::int64_t activity, CDBJoinActivityAssetList& list);
    int GetListByAsset(std::int64_t asset, CDBJoinActivityAssetList& list);
    int GetListByPair(std::int64_t activity, std::int64_t asset, CDBJoinActivityAssetList& list);
    int GetList(CDBJoinActivityAssetList& list);
    // 1030 when either id is 0.
    int GetPairCount(std::int64_t activity, std::int64_t asset, long& count);
    // Live rows grouped by calendar month of their date, in date order.
    int GetActivityDateCount(CDBDateCountList& list);
    // Delete every live row of the activity / the asset; 1017 when there is none.
    int DeleteActivityRows(std::int64_t activity);
    int DeleteAssetRows(std::int64_t asset);

    // "%017lld%017lld" of activity and asset: the "AAJ_TAG" key of a pair.
    static std::string PairKey(std::int64_t activity, std::int64_t asset);

private:
    void readRecord(CDBJoinActivityAssetRec& rec);
    int writeFields(const CDBJoinActivityAssetRec& rec);
    int listBy(const char* tag, std::int64_t id, CDBJoinActivityAssetList& list);
    int deleteBy(const char* tag, std::int64_t id);
};

}  // namespace cat
