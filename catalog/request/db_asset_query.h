// The criteria of an asset-list query, in the order the search takes them:
// a file mask, the folder, category, collection, keyword and person ids, the
// date ranges and their date field, the query phrases, the activity queries,
// the free-text strings with their fields, the keyword-names switch, the
// search flags and what each found asset is read with. The caller's form
// points at the caller's arrays; a background request keeps its own copy.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/engine/db_record_classes.h"

namespace cat {

class CDBAssetListQuery;

struct CDBAssetListCriteria {
    std::string FileMask;
    const std::int64_t* FolderIDs = nullptr;
    std::int64_t FolderCount = 0;
    const std::int64_t* CategoryIDs = nullptr;
    std::int64_t CategoryCount = 0;
    const std::int64_t* CollectionIDs = nullptr;
    std::int64_t CollectionCount = 0;
    const std::int64_t* KeywordIDs = nullptr;
    std::int64_t KeywordCount = 0;
    const std::int64_t* PersonIDs = nullptr;
    std::int64_t PersonCount = 0;
    const CDBDateRangeRec* DateRanges = nullptr;
    std::int64_t DateRangeCount = 0;
    std::int64_t DateFieldID = 0;
    const CDBQueryPhraseRec* Phrases = nullptr;
    std::int64_t PhraseCount = 0;
    const CDBActivityQueryRec* Activities = nullptr;
    std::int64_t ActivityCount = 0;
    // Free-text strings; a null entry stands for an empty string.
    const char* const* Strings = nullptr;
    std::int64_t StringCount = 0;
    const std::int64_t* StringFieldIDs = nullptr;
    std::int64_t StringFieldCount = 0;
    const int* KeywordNames = nullptr;
    std::uint32_t SearchFlags = 0;
    const std::int64_t* FetchFieldIDs = nullptr;
    std::int64_t FetchFieldCount = 0;
    const std::uint64_t* FetchMask = nullptr;
};

// An owned copy of a query's criteria. Every list is sized by its own count;
// an empty free-text string is kept as a null entry.
class CDBAssetListQuery {
public:
    // Null when a part of the copy cannot be allocated.
    static std::unique_ptr<CDBAssetListQuery> Copy(const CDBAssetListCriteria& criteria);
    // The copy in the caller's form, pointing into this object.
    const CDBAssetListCriteria& Criteria() const { return view_; }

private:
    CDBAssetListQuery() = default;
    std::vector<std::int64_t> folders_, categories_, collections_, keywords_, persons_, stringFields_, fetchFields_;
    std::vector<CDBDateRangeRec> ranges_;
    std::vector<CDBQueryPhraseRec> phrases_;
    std::vector<CDBActivityQueryRec> activities_;
    std::vector<std::optional<std::string>> strings_;
    std::vector<const char*> stringPointers_;
    std::optional<int> keywordNames_;
    std::uint64_t fetchMask_ = 0;
    bool hasFetchMask_ = false;
    CDBAssetListCriteria view_;
};

}  // namespace cat
