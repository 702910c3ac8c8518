// "Asset": one row per catalogued file, with its folder, file type, image
// facts, dates, captions, ratings and flags.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/engine/db_field_value.h"
#include "catalog/engine/db_records.h"
#include "catalog/engine/db_xml_document.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBSubTableBase;

// The join tables an asset can take part in.
enum AssetJoinKind : int { ASSET_JOIN_CATEGORY = 0, ASSET_JOIN_COLLECTION = 1, ASSET_JOIN_KEYWORD = 2 };

// One extra column of a basic asset record whose presence of a value is
// asked for: its field-set kind, its column name and its field-set id.
struct CDBBasicInfoField {
    int Kind = 0;
    std::string ColName;
    std::int64_t FieldId = 0;
};

class CDBAssetTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Asset"; }
    const char* IDFieldName() const override { return "ASSET_ID"; }
    unsigned CreateFlags() const override { return DB_CREATE_MEMO_BLOCK_64 | DB_CREATE_MEMO_COMPRESS; }
    // The columns and tags: from the field-set rows of the Asset table when
    // the catalog has them, else the built-in columns of a new catalog.
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    // The tags an index rebuild makes: the fixed tags, one per indexed
    // field-set column of this table, then the flag tags. A failure to read
    // the field-set rows is answered after the other tags were added.
    int GetIndexInfo(xbase::Tag4info& tags, std::string& idFieldName, unsigned& flags) const;
    // The table's fields and, when tags is given, its tags in creation order,
    // from its field-set rows (in id order) through the column writer.
    static int DescribeColumns(const std::vector<CDBFieldSetFieldRec>& rows, xbase::Field4info& fields,
                               xbase::Tag4info* tags);
    // Creates the table files at the path from the field-set rows of this
    // table (the FieldSetField table must be open). This object's own table
    // is closed first and the new files are left closed.
    int CreateFromFieldSets(const char* path, unsigned flags);
    // An empty copy of the table's files at the path (no extension), its
    // fields and tags as they are; unlike an empty copy, "ASSET_ID" keeps
    // counting and "TS" keeps stamping, so rows appended there get new ids.
    // The copy is left closed.
    int CreateEmptyCopyKeepingIds(const std::string& path, bool closeAfter) {
        return CopyStructureKeepingIds(path, closeAfter);
    }
    // Appends a copy of the source's current row (every column, the id and
    // the time stamp included), as a refill of the table from another copy
    // of it needs.
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // ---- record writes, driven by the record's changed-fields mask ----
    // Checks folder and file type (1057), refuses a duplicate name in the
    // folder (1016), stamps RECCREDATE and QELDBLMT, writes the masked columns
    // and the field values, gives the record its id and time stamp, stores
    // its lookup values and its words; the mask is cleared on success.
    int AddRecord(CDBAssetRec& rec);
    // Appends the record as it is, its id included (when the id is not
    // counted by the table), without checks, values, words or notices.
    int AddRecordDirect(CDBAssetRec& rec);
    // Rewrites the editable masked columns of the row of the record's id;
    // 1031 when the row was written since the record was read.
    int EditRecord(CDBAssetRec& rec);
    // Rewrites every masked column but the folder, found by id or, for id 0,
    // by folder and name; with clearMetadata the asset's stored metadata is
    // dropped first. No time-stamp check.
    int UpdateRecord(CDBAssetRec& rec, bool clearMetadata);
    int SetAssetFolder(std::int64_t assetId, std::int64_t folderId);
    // Removes the asset with its sub-table rows, lookup values, words and
    // joins; with notify the whole-catalog change notice is posted.
    int DeleteAssetWithDependants(std::int64_t assetId, int notify);

    // ---- lookups and lists ----
    // 1013 with the id of the asset of that name (any case) in the folder;
    // 1017 with id untouched when there is none.
    int FindAssetID(std::int64_t folderId, const std::string& name, std::int64_t& id);
    // Seeks the id and reads the columns of the mask.
    int GetAssetInfo(std::int64_t id, std::uint64_t mask, CDBAssetRec& rec);
    // With check the id is sought first (1017 when absent); otherwise the
    // asset's row must be current. Field ids also read those field values
    // into the record's value map (made when it has none).
    int GetAssetInfo(std::int64_t id, std::uint64_t mask, const CDBIDVector& fieldIds, CDBAssetRec& rec, bool check);
    // Reads the current row into the record as the mask selects; answers the
    // code of a failed membership test.
    int ReadAssetFields(CDBAssetRec& rec, std::uint64_t mask);
    // Id, folder, file type, name, sort order and time stamp of the current row.
    void ReadAssetSummary(CDBAssetRec& rec);
    // The basic record of an asset: the summary, then the eleven named
    // columns (a number, two date-times, a memo, seven integers; an empty
    // name skips one), the membership flags asked for, and whether any of the
    // fields holds a value.
    int GetAssetBasicInfo(std::int64_t id, const std::vector<std::string>& names, int categories, int collections,
                          int keywords, CDBAssetBasicRec& rec);
    int ReadAssetBasicInfo(CDBAssetBasicRec& rec, const std::vector<std::string>& names,
                           const std::vector<CDBBasicInfoField>& fields, int categories, int collections, int keywords);
    int FindAssetsByNamePrefix(const std::string& text, CDBIDVector& ids);
    int GetAssetListByFolder(std::int64_t folderId, bool includeFolderEntries, CDBAssetList& list);
    // The assets of a category or a collection in the group's own order
    // (sort order, then the order of assignment); 1024 while the join table
    // is not open. The search form takes the group with the groups below it
    // (each asset once, in id order).
    int GetAssetListByCategory(std::int64_t categoryId, int search, CDBAssetList& list);
    int GetAssetListByCollection(std::int64_t collectionId, int search, CDBAssetList& list);
    int CountFolderAssets(std::int64_t folderId, long& count);
    // 1013 with the row made current, or 1017.
    int CheckAssetExists(std::int64_t id);
    // Live, local assets in the folders of that name, folder by folder.
    int FindAssetsInFoldersNamed(const std::string& text, CDBIDVector& ids);
    int GetAssetListByFileType(std::int64_t fileTypeId, CDBAssetList& list);
    // True when the name is given and the current row's one-byte flag in it is
    // 1 while the switch is set, or is not 1 while the switch is clear.
    bool TestFlagField(const std::string& field, int on);
    // Deletes the row, the asset's full-text joins and its lookup values.
    int DeleteRecord(std::int64_t id);
    // Adds the columns of field-set fields that live in this table (kinds
    // 9 and 11 have none; a rational has three) and the tags of the indexed
    // ones. Needs the table exclusively.
    int AddFieldColumns(const std::vector<CDBFieldSetFieldRec>& fields);
    // Indexes the words of the asset's caption, author, notes and label anew.
    int IndexTexts(std::int64_t assetId);
    // Splits a text into full-text words (see the word index).
    static void CreateFTSWordList(const std::string& text, std::vector<std::string>& words);

    // ---- field values (metadata columns described in FieldSetField) ----
    // The metadata sub-table holding the columns of a field-set table id;
    // not owned. Null unregisters.
    void RegisterSubTable(std::int64_t fsTableId, CDBSubTableBase* table);
    CDBSubTableBase* SubTable(std::int64_t fsTableId) const;
    // The registered metadata sub-tables.
    std::vector<CDBTableBase*> CompanionTables() const override;
    // Writes the changed values into the current (locked) row and into the
    // asset's sub-table rows; list kinds are only collected in lookupFields
    // for AddLookupValues or ReplaceLookupValues. Fields without a column are
    // skipped; an unknown field ends the walk with its code.
    int WriteFieldValues(CDBFieldValueRecMap& values, CDBIDVector& lookupFields, std::int64_t assetId);
    // After an add: one LookupValueItem row per item, and the words of the
    // items of full-text string lists. A failure removes every lookup value
    // of the asset.
    int AddLookupValues(std::int64_t assetId, const CDBIDVector& lookupFields, CDBFieldValueRecMap& values);
    // After an edit: the changed list values replace the stored ones (and
    // their words); nothing is undone on failure.
    int ReplaceLookupValues(std::int64_t assetId, const CDBIDVector& lookupFields, CDBFieldValueRecMap& values);
    // Reads the fields into the map (values are made for fields the map
    // lacks); the asset's row must be the current row.
    int ReadFieldValues(CDBFieldValueRecMap& values, const CDBIDVector& fieldIds, std::int64_t assetId);
    // 1 when the sub-table of the id has a live row for the asset, else 0.
    int SubTableHasRow(std::int64_t assetId, std::int64_t fsTableId);

    // ---- date walks, bulk row updates and the image type map ----
    // Selects the date tag of the field and goes to the first key at or after
    // the date (the first row for a zero date); 1017 past the last key, 1053
    // for a date that cannot be written.
    int SeekDateTag(CDBTimestamp date, const std::string& dateField);
    // From the current row, walks the selected tag (forward for a direction
    // above 0, else backward) to the first live, local, non-folder row with a
    // date in the field, whose flag test is false and, when a file type
    // filter is given, whose file type passes it. Stops where it is at the end
    // or on a kit error; always 1013.
    int SkipToDatedAsset(const std::string& dateField, const std::string& flagField, int flagOn, int direction,
                         const std::function<bool(std::int64_t fileTypeId)>& fileTypeFilter = {});
    struct FileAndImageType {
        std::int64_t FileTypeId = 0;
        std::int64_t ImageType = 0;
    };
    // Old file type id to its new file type and image type: every asset of
    // an old file type gets the entry's image type, and its new file type when
    // that differs. The first failure ends the walk.
    int UpdateFileAndImageTypes(const std::map<std::int64_t, FileAndImageType>& changes);
    // FACEEBDPD := value on the live assets of the list; goes on past a failed
    // row and answers the last row's result.
    int SetFaceEmbedPending(const std::vector<std::int64_t>& assetIds, int value);
    // RSVDBOOL1 := 0 and LMTFACESCN := zero on every row; stops at the first failure.
    int ResetFaceScanState();
    // FACEEBDPD := 0 on every live row where it is 1.
    int ClearFaceEmbedPending();
    // File extension (upper case, no dot) to image type code; not owned.
    int SetImageTypeMap(const std::map<std::string, std::int64_t>* map);
    void ClearImageTypeMap() { imageTypes_ = nullptr; }
    // The image type of a file name through the map; 0 without a map or entry.
    std::int64_t ImageTypeOfName(const std::string& fileName) const;
    // Optimisation on the registered sub-tables in ascending id order (the
    // first failure is answered), then on this table.
    int StartOptimization(bool lockAll);

    // ---- status queries, statistics and clean-ups ----
    // Scan state of each record (status bits below) for the scanner: a file
    // is to be scanned again when its date differs from the last scan's, a
    // scan it asks for was not made, a thumbnail it asks for is missing or
    // does not fit, or the thumbnail's rotation is not the asked one. The
    // first failing look-up ends the walk.
    struct ScanRequest {
        std::uint64_t Mask = 0;
        CDBIDVector FieldIds;
        bool Thumbnails = false, FirstThumbnail = false, ExifScan = false, CatalogScan = false, AutoRotate = false;
        unsigned Width = 0, Height = 0;
        int ColourTransform = 0;
    };
    static constexpr std::uint16_t kScanAgain = 0x1, kScanNotInCatalog = 0x2, kScanNoKey = 0x4,
                                   kScanSecondNoFit = 0x10, kScanFirstTooSmall = 0x20, kScanFirstEmbedded = 0x40,
                                   kScanSecondEmbedded = 0x80;
    int GetScanInfo(CDBAssetRec* recs, int count, const ScanRequest& request);
    // Drops the raw-preview state of every asset that has one.
    int ResetRipInfo(long& count);
    // Whole-catalog figures of the Statistics mode.
    struct BasicFileStatistics {
        CDBTimestamp LastBackup = 0;
        long Total = 0, WithMetadata = 0, OrphanFolderEntries = 0, OrphanFiles = 0, WithThumbnail = 0;
        long Local = 0, Remote = 0, Removable = 0;
        std::map<std::int64_t, long> PerFileType;  // only the file types put in by the caller are counted
        std::map<std::int64_t, long> PerImageType;
        std::vector<std::pair<std::int64_t, int>> BitDepths;                 // (image type, bits per pixel)
        std::vector<std::pair<std::int64_t, std::uint64_t>> Dimensions;      // (image type, height << 32 | width)
        std::map<std::string, long> TextHistogram;
        std::map<int, long> NumberHistogram;
    };
    // With option bit 0 orphans are counted apart only. 1059 when the
    // cancel flag is raised (the figures so far stay).
    int GetBasicFileStatistics(BasicFileStatistics& stats, unsigned options, const volatile unsigned char* cancel);
    // The assets of asset type 2 that are not online.
    int GetAssetType2Count(long& count);
    // Removes each metadata sub-table's row of the asset.
    int DeleteSubTableRows(std::int64_t assetId);
    // Removes the assets of a folder (not its folder entries with
    // skipFolderEntries), with their thumbnails, lookup values, joins, faces
    // and sync links when withDependants is set.
    int RemoveFolderContents(std::int64_t folderId, bool skipFolderEntries, bool withDependants);
    // Drops the Asset columns of the fields (a rational's three; none for
    // list fields). Needs the table exclusively.
    int RemoveFieldSetColumns(const std::vector<CDBFieldSetFieldRec>* fields);

    // ---- copies, backups and the exchange document ----
    // The listed assets, a folder entry among them standing for its folder
    // and every folder below it (whose assets follow); an asset may be
    // listed twice.
    int ExpandAssetSelection(const CDBIDVector& ids, CDBIDVector& out);
    // Selections: 1 asset ids (expanded), 2 folder ids, 3 folder root ids;
    // the exchange document takes every asset for another type, a copy for
    // an empty list.
    static constexpr int kSelectAssets = 1, kSelectFolders = 2, kSelectRoots = 3;
    // Appends an entry per selected asset (with the paths of its
    // categories, collections and keywords) and one per folder root they
    // use. Paths under the documents or desktop folder given (in the
    // "<root path>olders" form) are written relative to them.
    int ExportAssetsToXML(int selection, const CDBIDVector& ids, CXMLDocument& doc, const std::string& documents,
                          const std::string& desktop);
    // Adds or updates the document's assets, their folders made on the way
    // and their keywords, categories and collections found or made by path.
    // The root map takes an upper-cased catalog root path to a root here.
    // 1030 when the documents or desktop text is not in the catalog form,
    // 1052 for an asset of a root this catalog lacks, 1059 when cancelled.
    int ImportAssetsFromXML(IProgress* progress, const CXMLDocument& doc, bool createCategories, bool createCollections,
                            const std::string& documents, const std::string& desktop,
                            const std::map<std::string, std::int64_t>& rootMap);
    // Writes a smaller catalog's tables into the folder: the selected assets
    // with every row of the other tables that belongs to them (ids kept).
    int CopySelectionTo(const std::string& folder, int selection, const CDBIDVector& ids, IProgress* progress);
    // This table and its metadata sub-tables into the folder.
    int CopyWithSubTablesTo(const std::string& folder, const std::string& alias, IProgress* progress);
    // Writes the backup being made into the folder: its assets (renumbered,
    // each under its target name and folder), their folders and roots, their
    // sub-table rows, lookup values, assignments (leaving out the category
    // root given) and thumbnails. 1046 without the backup's asset table,
    // 1024 without a table it needs.
    int CopyBackupAssetsTo(const std::string& folder, int value, std::int64_t categoryRootId, const std::string& alias,
                           IProgress* progress);

    // ---- merging another catalog's assets ----
    // A source asset matches the asset of its name in its mapped folder; one
    // whose mapped folder is excluded here is refused (1062).
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    // Adds the source asset with its folder, file type, image type and field
    // values translated (flag 8 drops its raw-preview state).
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    // Rewrites the matched asset from the source (its joins and faces go
    // first: the source's come through their own tables' merges), keeping
    // this catalog's develop settings when the texts agree, and moves it to
    // the mapped folder.
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    // The image type id of a file name's extension through the image type
    // map (0 without map or entry); 1024 without the lookup items.
    int ImageTypeFromExtension(const std::string& fileName, std::int64_t& imageTypeId);
    // The ids merges put into local folders with flag 4; the caller owns
    // what it takes (none the second time).
    std::unique_ptr<CDBIDVector> TakeRescanVector() { return std::move(rescan_); }
    // Prepares a value for every field-set field in the map and lists their
    // ids (the connection hands it down from the asset interface).
    using FieldInitializer = std::function<int(CDBFieldValueRecMap& values, CDBIDVector& fieldIds)>;
    void SetFieldInitializer(FieldInitializer init) { initFields_ = std::move(init); }

    // Taken by every append of any Asset table of the process.
    static std::mutex& AppendLock();

private:
    int joinTest(AssetJoinKind kind, std::int64_t assetId, int& joined);
    int listGroup(AssetJoinKind kind, std::int64_t groupId, int search, CDBAssetList& list);
    // Drops the asset's rows of the metadata sub-tables and its lookup
    // values other than keywords.
    int clearMetadata(std::int64_t assetId);
    void postNotice(std::uint64_t writtenMask);
    // The field-set rows of this table's own columns, in id order.
    int readAssetRows(std::vector<CDBFieldSetFieldRec>& rows) const;
    // Adds the words of the texts of the items to the asset under the field.
    int indexListItems(std::int64_t assetId, std::int64_t fieldId, const CDBIDVector& items);
    // Reads the source's current asset with every column and field value,
    // its folder, file type, image type and lookup items translated.
    int readIncoming(CDBAssetTable& source, CDBAssetRec& rec);
    void noteRescan(std::int64_t assetId, const CDBAssetRec& rec, unsigned mode);
    std::map<std::int64_t, CDBSubTableBase*> subTables_;
    std::unique_ptr<CDBIDVector> rescan_;
    // Fields the listings and lookups read row after row, found once.
    FieldRef fAssetId_{"ASSET_ID"}, fFolderId_{"FOLDER_ID"}, fFileTypeId_{"FILE_TP_ID"}, fName_{"NAME"},
        fSortOrder_{"SORT_ORDER"}, fTs_{"TS"}, fOnline_{"QELONLINE"}, fRemote_{"ISREMOTE"};
    FieldInitializer initFields_;
    const std::map<std::string, std::int64_t>* imageTypes_ = nullptr;
    // Locks the row, lets the setter change it, writes and unlocks.
    template <class F> int rewriteRow(long recNo, F&& set);
    int checkReferences(const CDBAssetRec& rec);
    void writeMasked(const CDBAssetRec& rec, std::uint64_t mask);
    // Indexes the asset's texts whose bits are in the mask; with replace the
    // joins of those texts are removed first.
    int indexTexts(const CDBAssetRec& rec, std::uint64_t mask, bool replace);
};

}  // namespace cat
