// The catalog API for finding assets: by folder and name, by path, by name
// prefix, and the asset list of a folder. Every lookup goes through an index.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"
#include "catalog/engine/query_result_queue.h"
#include "catalog/tables/db_asset_table.h"

namespace cat {

// Options of FullTextSearch that this catalog honours.
inline constexpr int FTS_OPT_NAME_PREFIX = 0x01;  // also assets whose file name begins with the word
inline constexpr int FTS_OPT_FOLDER_NAME = 0x08;  // also assets in folders of that name

// One batch of asset records on a result queue (payload kind 0): the
// consumer owns what it pops.
struct CDBAssetListPayload : CQueryPayload {
    CDBAssetList Assets;
};

// One element of GetAssetIDList: a file in a folder, and what became of it.
struct CDBAssetLookupItem {
    std::int64_t user = 0;  // the caller's own, not read
    std::int64_t FolderID = 0;
    std::string FileName;
    std::int64_t AssetID = 0;      // written: the id found or added, 0 when none
    std::int64_t FileTypeID = 0;   // used when the asset is added
    int Added = 0;                 // written 1 when the asset was added here
    std::string Reserved;          // stored in RSVDMEMO1 when the asset is added
};

// The full-text scanner: each call gives the next word of the text and how
// it combines with the words before it (0 first word, 1 and, 2 or, 3 and
// not). Blanks join words with "and", "|" gives "or", a leading "-" "and
// not"; operators that contradict each other end the scan.
class CDBSearchWordScanner {
public:
    explicit CDBSearchWordScanner(std::string text) : text_(std::move(text)) {}
    bool Next(std::string& word, int& op);

private:
    std::string text_;
    std::size_t pos_ = 0;
    bool started_ = false;
};

class CDBQueryInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    // 1017 when the folder has no asset of that name.
    int GetAssetID(std::int64_t folderId, const std::string& name, std::int64_t* id);
    // An asset by its path below a folder root ("dir/sub/name.jpg").
    int GetAssetIDByPath(std::int64_t rootId, const std::string& path, std::int64_t* id);
    // The folder's live assets; folder entries (file type 1) only when asked.
    int GetAssetListByFolder(std::int64_t folderId, int includeFolderEntries, CDBAssetList* out);
    // The live assets of a file type.
    int GetAssetListByFileType(std::int64_t fileTypeId, CDBAssetList* out);
    // The assets of a category or a collection in their order there.
    int GetAssetListByCategory(std::int64_t categoryId, int search, CDBAssetList* out);
    int GetAssetListByCollection(std::int64_t collectionId, int search, CDBAssetList* out);
    // Ids of live, local assets in the folders of that name.
    int FindAssetsInFoldersNamed(const std::string& text, CDBIDVector* ids);
    // Ids of live, local assets whose name begins with the text (any case), in name order.
    int FindAssetsByNamePrefix(const std::string& text, CDBIDVector* ids);
    // Ids of the assets whose caption, author, notes or label hold the word
    // (any case); punctuation around the word is ignored.
    int FindAssetsByWord(const std::string& word, CDBIDVector* ids);

    // The assets matching the words of the text (see CDBSearchWordScanner),
    // read with the mask and field ids. Without a queue the collection is
    // emptied and filled; with one the records go out in batches of at least
    // 100 (status 0 and a percentage), the last batch with 513, and a refused
    // batch ends the search with 1059.
    int FullTextSearch(const std::string& text, int options, const CDBIDVector& fieldIds, std::uint64_t mask,
                       CDBAssetList* out, CQueryResultQueue* queue);
    // Each item's asset id by folder and name; with addMissing a missing
    // asset is added (file type, folder, name and reserved text from the
    // item), its id written and Added set. An item that is missing or
    // cannot be added keeps 0 and the next is processed; only a lookup
    // failure other than 1017 ends the call, with that code.
    int GetAssetIDList(CDBAssetLookupItem* items, int count, int addMissing);
    // Date queries over an indexed DateTime field (0, another kind: 1030;
    // not indexed: 1043), optionally leaving out assets whose Boolean field
    // equals the value. Deleted assets, folder entries (file type 1) and
    // assets without a date are always left out; all but GetAssetsOnDate
    // also leave out online and remote assets. With asset type ids, an asset
    // whose file type belongs to none of them is left out.
    //
    // The ids of the assets dated on the day (UTC) of the date.
    int GetAssetsOnDate(std::int64_t dateField, std::int64_t boolField, int boolValue, CDBTimestamp day,
                        const std::int64_t* assetTypes, int typeCount, CDBIDVector* ids);
    // The assets from start to end (an end of 0 is open), grouped by year
    // (0), month (1) or day (2) under the first moment of each group;
    // orphans left out when asked.
    int GetDateCount(std::int64_t dateField, std::int64_t boolField, int boolValue, CDBTimestamp start,
                     CDBTimestamp end, int granularity, const std::int64_t* assetTypes, int typeCount,
                     std::map<CDBTimestamp, CDBIDVector>* counts, int excludeOrphans);
    // The first and last dates in use from start to end; before anything
    // else the outputs are set to this moment in 1995 and in 2004, and
    // they keep those when nothing is found or the call fails.
    int GetDateRange(std::int64_t dateField, std::int64_t boolField, int boolValue, CDBTimestamp start,
                     CDBTimestamp end, const std::int64_t* assetTypes, int typeCount, CDBTimestamp* earliest,
                     CDBTimestamp* latest);
    // The nearest date in use after (before) the date; 1017 when none.
    int GetNextDate(std::int64_t dateField, std::int64_t boolField, int boolValue, const std::int64_t* assetTypes,
                    int typeCount, CDBTimestamp date, CDBTimestamp* next);
    int GetPreviousDate(std::int64_t dateField, std::int64_t boolField, int boolValue, const std::int64_t* assetTypes,
                        int typeCount, CDBTimestamp date, CDBTimestamp* previous);

    // One basic record per item, found as GetAssetIDList finds it (flag
    // 0x02: missing assets are added). The first eleven field ids name the
    // positional extra columns (0 leaves one out; binary, list and rational
    // kinds give 1030), the rest the fields whose having a value the record
    // tells (binary memos give 1030). Flags 0x01, 0x04 and 0x08 ask whether
    // the asset is in a category, has keywords, is in a collection. An item
    // without an asset gets a record of id 0 with its folder and name.
    int GetBrowseInfo(CDBAssetLookupItem* items, int count, const std::int64_t* fieldIds, int fieldCount, int flags,
                      std::vector<CDBAssetBasicRec>* out);

    // The values offered for an automatic category of the field: for String
    // and Memo fields the distinct non-blank values stored (in any-case
    // order, the first spelling met kept), for list fields the values of the
    // items of the field's lookup list; other kinds give 1030.
    int GetAutoCategoryItems(std::int64_t fieldId, std::vector<std::string>* items);

    // The version code of the catalog in a folder, from its Config table:
    // 3 for major version 0; 4, 5, 7, 8 for version 1.0, 1.2, 1.3, 1.4; 0
    // for anything else, a missing file or an empty table. Always 1013.
    int GetPhotoDiscVersion(int* version, const std::string& folder);

    // One flag per asset id: 1 when the asset is assigned to one of the
    // categories (keywords) given or to one below them, or shows one of the
    // persons (on a face named through its descriptor or by hand). The flag
    // list must be as long as the id list and not empty (else 1030).
    int AreAssetsInCategories(const CDBIDVector& assetIds, std::vector<int>* flags, const CDBIDVector& categoryIds,
                              int searchFlags);
    int AreAssetsInKeywords(const CDBIDVector& assetIds, std::vector<int>* flags, const CDBIDVector& keywordIds,
                            int searchFlags);
    int AreAssetsInPersons(const CDBIDVector& assetIds, std::vector<int>* flags, const CDBIDVector& personIds,
                           int searchFlags);
    // Hands over the ids of merged assets that wait for a rescan; the next
    // call gets none.
    int GetReScanVector(std::unique_ptr<CDBIDVector>* out);
    // Whole-catalog figures (option bit 0 counts orphans apart only); 1059
    // when the cancel flag is raised.
    int GetBasicFileStatistics(CDBAssetTable::BasicFileStatistics* stats, unsigned option,
                               const volatile unsigned char* cancel);
    // The assets of asset type 2 that are not online; 1024 while a table it
    // needs is not open.
    int GetAssetType2Count(long* count);

    // The assets queued for processing, read with the mask (no field values).
    int GetQueuedAssets(std::vector<CDBAssetRec>* out, std::uint64_t mask);
    // The tagged assets, read with the mask and field ids.
    int GetTaggedAssets(const CDBIDVector& fieldIds, std::uint64_t mask, CDBAssetList* out);

private:
    // The flags of AreAssetsIn...: the assets among those the groups give.
    int flagAssets(const CDBIDVector& assetIds, std::vector<int>* flags, const std::set<std::int64_t>& members);
    // One item of GetAssetIDList; added tells whether it was added here.
    int lookupItem(CDBAssetLookupItem& item, bool addMissing, bool& added);
    struct DateQuery {
        std::string dateCol, flagCol;
        int flagOn = 0;
        bool excludeOnline = true;
        bool excludeOrphans = false;
        const std::int64_t* assetTypes = nullptr;
        int typeCount = 0;
        std::map<std::int64_t, bool> fileTypeFits;  // file type id: whether it belongs to the asset types
    };
    int prepareDateQuery(std::int64_t dateField, std::int64_t boolField, int boolValue, const std::int64_t* assetTypes,
                         int typeCount, DateQuery& q);
    // Whether the asset table's current row takes part in the query.
    bool datedRowFits(DateQuery& q);
    // Visits the fitting rows from the first key at or after from, in date
    // order, until visit answers false.
    int walkDates(DateQuery& q, CDBTimestamp from, const std::function<bool(CDBTimestamp)>& visit);
};

}  // namespace cat
