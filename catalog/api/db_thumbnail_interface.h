// The catalog API for thumbnails: store, read, check and delete the
// thumbnails of assets in the table of each thumbnail definition, and read
// the definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_date_info_table.h"

namespace cat {

class CDBThumbTable;

// One entry of a size list: an asset and a running total of bytes.
struct CDBThumbnailSize {
    std::int64_t AssetID = 0;
    double Total = 0;
};

class CDBThumbnailInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddThumbnail(CDBThumbnailRec* rec);
    int AddThumbnailDirect(CDBThumbnailRec* rec);
    int EditThumbnail(CDBThumbnailRec* rec);
    // Rewrites the asset's thumbnail when it has one, else adds it.
    int SetThumbnailInfo(CDBThumbnailRec* rec);
    int DeleteThumbnail(std::int64_t defnId, std::int64_t thumbId);
    int DoesThumbnailExist(std::int64_t defnId, std::int64_t assetId, int* exists);
    int GetThumbnailInfo(std::int64_t defnId, std::int64_t assetId, CDBThumbnailRec* rec);
    int GetThumbnailInfo(std::int64_t defnId, std::int64_t folderId, const std::string& fileName, CDBThumbnailRec* rec);
    // A form kept for callers of the older interface: always 1042.
    int GetThumbnailInfo(const void*, const void*) { return DB_NOT_IMPLEMENTED; }
    int GetThumbnailBatch(std::int64_t defnId, CDBThumbnailRec* recs, unsigned short count);
    // Over every thumbnail table: with physical, every row (deleted ones
    // included); without, the live thumbnails.
    int GetThumbnailCount(long* count, int physical);
    // Adds the stored sizes of each listed asset's thumbnails to its total.
    int GetThumbnailSizes(std::vector<CDBThumbnailSize>& sizes);
    // Sum of the stored sizes of the thumbnails of the given assets (each id once).
    int GetTotalThumbnailSize(const std::int64_t* ids, int count, double* total);
    int DeleteThumbnailsInFolder(std::int64_t folderId, int includeSubfolders);
    int DoAnyThumbnailsExistInFolder(std::int64_t folderId, int* exists, int includeSubfolders);
    int AddThumbDefn(const CDBThumbDefnRec*) { return DB_NOT_IMPLEMENTED; }
    int EditThumbDefn(const CDBThumbDefnRec*) { return DB_NOT_IMPLEMENTED; }
    int DeleteThumbDefn(std::int64_t) { return DB_NOT_IMPLEMENTED; }
    int GetThumbDefnList(CDBThumbDefnList* list);

    // Date information: one description and representative asset per day.
    int AddDateInfo(CDBDateInfoRec* rec);
    int EditDateInfo(CDBDateInfoRec* rec);
    int UpdateDateInfoByDate(CDBDateInfoRec* rec, int create);
    // Each record in list order; stops at the first failure.
    int UpdateDateInfoRecs(CDBDateInfoList* recs, int create);
    int DeleteDateInfo(std::int64_t id);
    int DeleteDateInfoByDate(CDBTimestamp date);
    int GetDateInfoByID(std::int64_t id, CDBDateInfoRec* rec, const CDBCalendarOptions& options);
    int GetDateInfoByDate(CDBTimestamp date, CDBDateInfoRec* rec, const CDBCalendarOptions& options);
    int GetDateInfoList(CDBDateInfoList* list, const CDBCalendarOptions& options);
    int GetDateInfoListByDate(CDBDateInfoRecMapByDate* map, const CDBCalendarOptions& options);
    int FillCalendarThumbnail(CDBDateInfoRec* rec, const CDBCalendarOptions& options);

private:
    // The table of a definition; null (and 1030) for an unknown definition.
    CDBThumbTable* table(std::int64_t defnId, int& status) const;
    // The live assets of the folder (and the folders below it, when asked).
    int folderAssets(std::int64_t folderId, bool includeSubfolders, bool includeFolderEntries, CDBIDVector& ids);
};

}  // namespace cat
