// "Asset": one row per catalogued file, with its folder, file type, image
// facts, dates, captions, ratings and flags.
#pragma once

#include <mutex>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_table_base.h"

namespace cat {

class CDBAssetTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "Asset"; }
    const char* IDFieldName() const override { return "ASSET_ID"; }
    unsigned CreateFlags() const override { return DB_CREATE_MEMO_BLOCK_64 | DB_CREATE_MEMO_COMPRESS; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // Checks folder and file type (1057), refuses a duplicate name in the
    // folder (1016), stamps RECCREDATE and QELDBLMT, writes the masked columns
    // and gives the record its id and time stamp; the mask is cleared on success.
    int AddRecord(CDBAssetRec& rec);
    // Rewrites the masked columns of the row of the record's id; 1031 when the
    // row was written since the record was read.
    int EditRecord(CDBAssetRec& rec);
    int SetAssetFolder(std::int64_t assetId, std::int64_t folderId);
    int FindAssetID(std::int64_t folderId, const std::string& name, std::int64_t& id);
    // Seeks the id and reads the columns of the mask.
    int GetAssetInfo(std::int64_t id, std::uint64_t mask, CDBAssetRec& rec);
    void ReadAssetFields(CDBAssetRec& rec, std::uint64_t mask);
    // Id, folder, file type, name, sort order and time stamp of the current row.
    void ReadAssetSummary(CDBAssetRec& rec);
    int FindAssetsByNamePrefix(const std::string& text, CDBIDVector& ids);
    int GetAssetListByFolder(std::int64_t folderId, bool includeFolderEntries, CDBAssetList& list);
    int CountFolderAssets(std::int64_t folderId, long& count);
    int DeleteRecord(std::int64_t id) { return DeleteRecordByID(id); }

    // Taken by every append of any Asset table of the process.
    static std::mutex& AppendLock();

private:
    int checkReferences(const CDBAssetRec& rec);
    int writeMasked(const CDBAssetRec& rec, std::uint64_t mask);
};

}  // namespace cat
