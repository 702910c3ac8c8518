// "DateInfo": a description and a representative asset per calendar day, at
// most one live row per day, and the thumbnail that stands for a day.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

struct CDBDateInfoRec {
    std::int64_t DATEINFOID = 0;
    CDBTimestamp DATEINFDTE = 0;  // only the calendar day counts
    std::string DESC;
    std::int64_t ASSET_ID = 0;    // 0: none
    CDBTimestamp TS = 0;
    // Filled by reads with a thumbnail and by FillCalendarThumbnail; never stored.
    int NoThumbnail = 0;          // 1 while no thumbnail has been found for the day
    int Unsaved = 1;              // 1 until the record has been stored or read
    std::int64_t ThumbAssetID = 0;  // the day's asset that gave the thumbnail; 0 for the record's own
    int FromFirstTable = 0;       // 1: thumbnail definition 1's table, 0: definition 2's
    int ThumbWidth = 0, ThumbHeight = 0;
    std::string Thumbnail;        // encoded thumbnail bytes
};

using CDBDateInfoList = CollectionClass<CDBDateInfoRec>;
// The same records keyed by their day (the FILETIME of its midnight).
using CDBDateInfoRecMapByDate = CollectionClass<CDBDateInfoRec>;

// How reads fill the thumbnail part of a record.
struct CDBCalendarOptions {
    int WithThumbnail = 0;  // copy the thumbnail bytes
    int FallBack = 0;       // look among the day's assets when the own asset has none
    // The day query's arguments, passed through unchanged.
    std::int64_t DateFieldID = 0;
    std::vector<std::int64_t> AssetTypes;
    int AssetTypeSwitch = 0;
    std::int64_t FlagFieldID = 0;
    int FlagValue = 0;
};

// "CCYYMMDD" of the FILETIME's calendar day; "00000000" for 0.
std::string FileTimeToDateKey(CDBTimestamp t);
// The FILETIME of that day at midnight; 0 for "00000000", blank or bad text.
CDBTimestamp DateKeyToFileTime(const std::string& key);

class CDBDateInfoTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "DateInfo"; }
    const char* IDFieldName() const override { return "DATEINFOID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // 1025 when the day already has a live row. The asset is not checked.
    int AddRecord(CDBDateInfoRec& rec);
    // Rewrites day, description and asset of the row with the record's id;
    // 1017 absent, 1031 when the row changed since it was read.
    int EditRecord(CDBDateInfoRec& rec);
    // Rewrites description and asset of the day's row (last writer wins), or
    // adds one when addIfMissing is set (else 1017).
    int UpdateDateInfoByDate(CDBDateInfoRec& rec, bool addIfMissing);
    int DeleteDateInfoByDate(CDBTimestamp date);
    int GetDateInfoByID(std::int64_t id, CDBDateInfoRec& rec, const CDBCalendarOptions& options);
    int GetDateInfoByDate(CDBTimestamp date, CDBDateInfoRec& rec, const CDBCalendarOptions& options);
    int GetDateInfoList(CDBDateInfoList& list, const CDBCalendarOptions& options);
    int GetDateInfoListByDate(CDBDateInfoRecMapByDate& map, const CDBCalendarOptions& options);
    // The thumbnail of the record's own asset (definition 1's table, else
    // 2's); with the fall-back switch, of the first asset of the day that has
    // one (1038 while no day query is set).
    int FillCalendarThumbnail(CDBDateInfoRec& rec, const CDBCalendarOptions& options);
    // The assets of a calendar day in the day query's order, filtered by the
    // options' query arguments: the fall-back's candidates. The catalog's
    // connection sets it when it makes its interfaces (the query interface
    // answers it) and clears it when they go.
    using DayAssetQuery = std::function<int(const CDBCalendarOptions& options, CDBTimestamp day, CDBIDVector& ids)>;
    void SetDayAssetQuery(DayAssetQuery query) { dayAssets_ = std::move(query); }
    // Every row that names the asset loses it (the asset is being deleted).
    int ClearAssetReferences(std::int64_t asset);
    // Carries the other catalog's days over, in date order: a day present
    // here takes the other's description and asset, a new day is added. The
    // asset is translated through the Asset table's import map (run that
    // import first); an asset it does not hold becomes 0. Days only this
    // catalog has stay. The id map (ImportIDMap) is filled as usual.
    int MergeFrom(CDBDateInfoTable& other, IProgress* progress);

private:
    // The stored fields of a record, for its add and its edits.
    void writeFields(const CDBDateInfoRec& rec);
    // Id, stamp and saved state of the row just written.
    void readBackWritten(CDBDateInfoRec& rec);
    int appendRow(CDBDateInfoRec& rec);
    int readRow(CDBDateInfoRec& rec, const CDBCalendarOptions& options);

    DayAssetQuery dayAssets_;
};

}  // namespace cat
