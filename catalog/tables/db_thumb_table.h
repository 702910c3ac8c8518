// The thumbnail tables: one table per thumbnail definition, "Thumb" followed
// by the definition id, holding the encoded thumbnail bytes of each asset.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBThumbTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return name_.c_str(); }
    const char* IDFieldName() const override { return "THUMB_ID"; }
    unsigned CreateFlags() const override { return flags_; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // A thumbnail table is only made and opened for a definition: the plain
    // forms answer 1042.
    int Create() { return DB_NOT_IMPLEMENTED; }
    int Open(int) { return DB_NOT_IMPLEMENTED; }
    int Create(std::int64_t defnId);
    int Open(std::int64_t defnId, int rebuild);
    // A table of its own under another name (the compaction's work table).
    int CreateNamed(const std::string& name, unsigned flags);
    int OpenNamed(const std::string& name);
    std::int64_t DefinitionID() const { return defnId_; }
    static std::string TableNameFor(std::int64_t defnId) { return "Thumb" + std::to_string(defnId); }

    // 1018 when the table holds any row (deleted ones included).
    int CheckEmpty();
    // 1016 when the asset already has a live thumbnail.
    int AddThumbnail(CDBThumbnailRec& rec);
    int AppendThumbnail(const CDBThumbnailRec& rec);
    // 1031 when the row was written since the record was read; 1057 when the asset is gone.
    int EditRecord(CDBThumbnailRec& rec);
    // Without the time-stamp check; a thumbnail id of 0 picks the asset's live row.
    int UpdateRecord(CDBThumbnailRec& rec);
    int DeleteThumbnailsByAssetID(std::int64_t assetId);
    int HasThumbnail(std::int64_t assetId, int& has);
    int GetThumbnailByAssetID(std::int64_t assetId, CDBThumbnailRec& rec);
    void ReadThumbnail(CDBThumbnailRec& rec);
    // Each record's asset is read; an asset without a thumbnail gets no bytes.
    int ReadThumbnails(CDBThumbnailRec* recs, unsigned short count);
    // Whether the stored thumbnail serves a request of rw x rh, or a larger
    // one could be made from the sw x sh source.
    int CheckThumbnailSize(std::int64_t assetId, unsigned rw, unsigned rh, unsigned sw, unsigned sh, int& found, int& good,
                           int& embedded);
    // Whether the stored thumbnail is the one a request for a box of rw x rh
    // with colour transform t would make.
    int CheckThumbnailMatch(std::int64_t assetId, unsigned rw, unsigned rh, unsigned sw, unsigned sh, int t, int& found,
                            int& good, int& embedded);
    // Writes a copy of this table into the folder, under this table's name,
    // holding the live thumbnails of the listed assets (of every asset when
    // the list is empty) with their thumbnail ids kept.
    int ExportSelectedThumbnails(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress);
    // The same for the assets of an exported catalog: the live thumbnails of
    // the assets the map names, each carrying the asset's id in the exported
    // catalog, written under the given file name (this table's when empty).
    // 1046 without a map of exported assets.
    int ExportThumbnailsRenumbered(const std::string& folder, const std::map<std::int64_t, std::int64_t>* newAssetIds,
                                   const std::string& fileName, IProgress* progress);
    // Rebuilds the table with one live thumbnail per existing asset, in
    // folder order, renumbered and without deleted rows.
    int Compact();

    // Import from another catalog's table: a thumbnail matches the live one
    // of the same asset, the asset id translated through the asset import map.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;

private:
    void writeColumns(const CDBThumbnailRec& rec);
    int seekAsset(std::int64_t assetId, bool position, int& kit);
    int rewrite(CDBThumbnailRec& rec, bool checkStamp, const char* caller);

    // Copies the rows, in id order, through copyRow into a scratch table
    // that keeps the copied ids, and writes that under the file name.
    int exportThroughScratch(const std::string& folder, const std::string& fileName, IProgress* progress,
                             const std::function<int(CDBThumbTable& copy)>& copyRow);

    std::string name_ = "Thumb0";
    std::int64_t defnId_ = 0;
    unsigned flags_ = 0;
};

}  // namespace cat
