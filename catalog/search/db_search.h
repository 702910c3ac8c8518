// CDBSearch: one criteria-based asset query of a catalog. Every criterion is
// a step that narrows the assets kept by the step before it and keeps the
// ids it found as its own result, in the order it found them; the result of
// the last step is read into asset records at the end. Steps find their
// rows through the catalog's index tags: each one starts from whichever side
// is smaller, the assets kept so far or the rows its own tags name.
//
// The step results are held in memory: the kit's temporary tables are
// written and synced like the catalog's own, which would cost more than the
// whole query.
//
// One object serves one query, on the thread that holds the connection:
// Init, InitStringORSearch, SetFetchFields, optionally RestrictToAssets,
// DoSearch once, then destroy.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/api/db_query_interface.h"
#include "catalog/engine/query_result_queue.h"
#include "catalog/search/db_search_criteria.h"
#include "catalog/search/db_search_index.h"

namespace cat {

class CDBAssetTable;
class CDBInterfaceContext;
class CDBFolderPath;
class CDBIsFolderRemovable;
class CDBSubTableBase;

class CDBSearch {
public:
    explicit CDBSearch(CDBAssetTable* assetTable);
    virtual ~CDBSearch();
    CDBSearch(const CDBSearch&) = delete;
    CDBSearch& operator=(const CDBSearch&) = delete;

    // The criteria. A null file mask is no criterion (an empty one is); a
    // search without any criterion answers 1030, one with a catalog table
    // missing 1024. With a result queue the records go out in batches of
    // 100 and the caller's list is not used.
    int Init(const char* fileMask, const std::int64_t* folderIds, long folderCount, const std::int64_t* categoryIds,
             long categoryCount, const std::int64_t* collectionIds, long collectionCount,
             const std::int64_t* keywordIds, long keywordCount, const std::int64_t* personIds, long personCount,
             const CDBDateRangeRec* ranges, long rangeCount, std::int64_t dateFieldId,
             const CDBQueryPhraseRec* phrases, long phraseCount, const CDBActivityQueryRec* activities,
             long activityCount, unsigned flags, CDBAssetList* resultList, CQueryResultQueue* queue);
    // The free-text strings and the fields they are looked for in; on with
    // search flag 0x10. Always 1013.
    int InitStringORSearch(const std::string* strings, long count, const std::int64_t* fieldIds, long fieldCount,
                           int keywordNames);
    // What each result record is filled with. Always 1013.
    int SetFetchFields(const std::int64_t* fieldIds, long count, const std::uint64_t* mask);
    // Only these assets can be found (the first call's set holds).
    int RestrictToAssets(const CDBIDVector& ids);
    int DoSearch();

    // The list the records were put in (the caller's, without a queue).
    CDBAssetList* ResultList() const { return results_; }

    // ---- expressions (the texts the kit evaluates) ----
    // The phrases as one expression, and the keyword phrase's own.
    int BuildPhraseExpr(std::string& phraseExpr, std::string& keywordPhraseExpr);
    // The date ranges as the named calculation "DateExpr".
    int BuildDateRangeExpr();
    int AddLookupPhrase(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field);
    const std::string& FilterExpression() const { return filter_; }
    unsigned InternalFlags() const { return internal_; }

private:
    enum StepTable : int {
        kFieldQuery, kStringOR, kCategory, kCollection, kKeywordPhrase, kKeyword, kPerson, kTagged, kUntagged,
        kActivity, kThumbnail, kMedia, kRestriction, kStepTableCount
    };
    // Internal flags.
    static constexpr unsigned kRelateFileTypes = 0x1, kRelateLookupValues = 0x2, kRelateAssetTypes = 0x4,
                              kAllOfLookupPhrase = 0x10, kHasKeywordPhrase = 0x20;

    void trace(const char* function, const char* message) const;
    int kit(int code);

    // ---- step results ----
    // The step's result made anew from the ids in order (each once); it
    // becomes the current result.
    int writeStep(StepTable step, const std::vector<std::int64_t>& ids);
    // The ids of the current result in ascending order; false when no step
    // has run (no filter).
    bool filterIds(std::vector<std::int64_t>& ids);
    std::vector<std::int64_t>& written(StepTable step) { return steps_[step].ids; }

    // ---- the steps ----
    int doFieldQuery();
    int doKeywordPhraseQuery();
    int doTaggedQuery(bool tagged);
    int doActivityQuery();
    int doKeywordQuery(const CDBIDVector& keywordIds, bool any, std::vector<std::int64_t>& out);
    int doNoGroupQuery(StepTable step, CDBTableBase* joinTable);
    int doGroupQuery(bool categories, bool fill);
    int doPersonQuery();
    int collectPersonAssets(const CDBIDVector& personIds, std::vector<std::int64_t>& out);
    int doFaceQuery(int isAuto);
    int doMediaQuery();
    int doThumbnailQuery();
    int doStringORSearch();
    int doFileMaskSearch();

    // ---- free-text parts ----
    struct NameRow {
        long order = 0;  // the master row, for the walk order
        std::int64_t assetId = 0;
        std::string name;
    };
    int matchFieldWords(const std::vector<CDBFieldSetFieldRec>& fields, const std::vector<std::int64_t>* filter,
                        std::vector<std::int64_t>& out);
    // The assets whose indexed words of the field hold the probe.
    int assetsOfWord(const std::string& probe, std::int64_t fieldId, std::vector<std::int64_t>& out);
    int collectNameMatches(std::vector<NameRow>& rows, std::vector<std::int64_t>& out);
    // Rows of a small table whose NAME holds the strings as the kit query
    // of the step asks (substrings, joined by and / or).
    int namesMatching(CDBTableBase& table, std::map<std::int64_t, std::string>& names);
    std::string stringJoin(const char* form) const;

    // ---- reading results ----
    // Key ranges of the Asset table's tags that hold every row a phrase or
    // the date ranges can keep (a bound not set is open).
    struct KeyHint {
        struct Bound {
            bool set = false;
            double number = 0;
            CDBTimestamp time = 0;
        };
        std::string column;
        std::vector<std::pair<Bound, Bound>> spans;
    };
    void hintNumberPhrase(const CDBQueryPhraseRec& phrase, const std::string& column);

    int fillAssetRecList();
    int addAssetRec(std::int64_t assetId, int percent, bool seek);
    int postBatch(int status, int percent);

    // ---- index helpers ----
    // Group ids with (include) those below them, per listed id.
    int groupAndBelow(CDBTableBase* tree, std::int64_t id, bool below, CDBIDVector& out);
    // Asset ids held by the groups, from the pair tag's keys.
    int groupAssets(CDBTableBase* join, const CDBIDVector& groups, std::vector<std::int64_t>& out);
    // Those of the ids (ascending) that the groups hold: from the keys, or,
    // for a group much larger than the ids, each id looked up.
    int groupAssetsAmong(CDBTableBase* join, const CDBIDVector& groups, const std::vector<std::int64_t>& among,
                         std::vector<std::int64_t>& out);
    // The Asset row of an id (live rows only); 0 when none.
    long assetRecNo(std::int64_t assetId);

    friend class CDBSearchFieldQuery;

    CDBAssetTable* assets_;
    CDBInterfaceContext* context_ = nullptr;
    CDBTableSet* tm_ = nullptr;
    // The catalog tables the steps use.
    CDBTableBase *folders_ = nullptr, *categories_ = nullptr, *categoryJoin_ = nullptr, *collections_ = nullptr,
                 *collectionJoin_ = nullptr, *keywords_ = nullptr, *keywordJoin_ = nullptr, *persons_ = nullptr,
                 *recognized_ = nullptr, *faces_ = nullptr, *manual_ = nullptr, *lookupValues_ = nullptr,
                 *fileTypes_ = nullptr, *assetTypeJoin_ = nullptr, *activityJoin_ = nullptr, *thumbs_ = nullptr;

    CDBAssetList* results_ = nullptr;
    std::unique_ptr<CDBAssetListPayload> batch_;  // the list while a queue is given
    CQueryResultQueue* queue_ = nullptr;

    struct StepResult {
        bool open = false;
        std::vector<std::int64_t> ids;  // in the order found
    };
    StepResult steps_[kStepTableCount];
    int current_ = -1;  // the step whose result the next one reads
    // The (field, item) pairs of the lookup-list phrases, as the lookup
    // values' combined keys: every pair asked for, and each phrase's own.
    struct ItemPhrase {
        std::set<std::string> pairs;
        bool all = false;  // every pair (else any)
    };
    std::set<std::string> anyItems_;
    std::vector<ItemPhrase> itemPhrases_;

    CDBIDVector folderIds_, categoryIds_, collectionIds_, keywordIds_, personIds_;
    CDBDateRangeArray ranges_;
    std::int64_t dateField_ = 0;
    CDBQueryPhraseRecArray phrases_;
    std::vector<CDBActivityQueryRec> activities_;
    bool hasFileMask_ = false;
    std::string fileMask_;
    std::vector<std::string> maskTokens_;

    const std::string* strings_ = nullptr;
    long stringCount_ = 0;
    const std::int64_t* stringFields_ = nullptr;
    long stringFieldCount_ = 0;
    int keywordNames_ = 0;
    bool stringOR_ = false;

    unsigned flags_ = 0;
    bool uncategorized_ = false, noCollection_ = false, noKeywords_ = false, unnamedFaces_ = false, autoFaces1_ = false,
         autoFaces2_ = false, tagged_ = false, untagged_ = false, thumbnail_ = false, fieldFlags_ = false, media_ = false;

    CDBIDVector fetchFields_;
    std::uint64_t fetchMask_ = kSearchDefaultFetchMask;
    std::string filter_;
    std::string keywordPhrase_;
    unsigned internal_ = 0;
    std::map<std::int64_t, CDBSubTableBase*> phraseTables_;
    std::vector<KeyHint> hints_;
    std::int64_t lastBatched_ = 0;
    std::set<std::int64_t> folderSet_;
    std::unique_ptr<CDBFolderPath> paths_;
    std::unique_ptr<CDBIsFolderRemovable> removable_;
    std::vector<std::string> calcs_;  // named calculations made
    // Puts the Asset table on the rows of the records read at the end.
    std::unique_ptr<search_index::IdRowFinder> finder_;
};

}  // namespace cat
