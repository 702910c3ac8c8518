// What a catalog search is asked: date ranges, activity queries, the search
// flags and their switches, and the whole set of criteria of an asset list
// as the query entry takes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/engine/db_timestamp.h"

namespace cat {

// A range of dates (FILETIME each; 0 is unset).
class CDBDateRangeRec {
public:
    CDBDateRangeRec() = default;
    CDBDateRangeRec(CDBTimestamp start, CDBTimestamp end) : Start(start), End(end) {}
    virtual ~CDBDateRangeRec() = default;
    CDBTimestamp Start = 0;
    CDBTimestamp End = 0;
};

// Assets that took part in an activity in one month of one year.
class CDBActivityQueryRec {
public:
    CDBActivityQueryRec() = default;
    CDBActivityQueryRec(int year, int month, std::int64_t activityId)
        : Year(year), Month(month), ActivityID(activityId) {}
    virtual ~CDBActivityQueryRec() = default;
    virtual void Copy(const CDBActivityQueryRec& other) {
        Year = other.Year;
        Month = other.Month;
        ActivityID = other.ActivityID;
    }
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int64_t ActivityID = 0;
};

// Ranges and phrases keyed 1, 2, ... in the order given.
using CDBDateRangeArray = CollectionClass<CDBDateRangeRec>;
using CDBQueryPhraseRecArray = CollectionClass<CDBQueryPhraseRec>;

// n + 1 boundary dates make n ranges: range i spans boundary i - 1 to i.
void BuildDateRanges(const std::vector<CDBTimestamp>& boundaries, CDBDateRangeArray& ranges);

// The search flags.
namespace SearchFlag {
inline constexpr unsigned FOLDERS_BELOW = 0x1;
inline constexpr unsigned CATEGORIES_BELOW = 0x2;
inline constexpr unsigned ALL_CATEGORIES = 0x4;
inline constexpr unsigned UNCATEGORIZED = 0x8;
inline constexpr unsigned STRING_OR = 0x10;
inline constexpr unsigned STRING_OR_CATEGORIES = 0x20;
inline constexpr unsigned STRING_OR_ALL = 0x40;
inline constexpr unsigned STRING_OR_WORDS = 0x80;
inline constexpr unsigned STRING_OR_WHOLE_CATALOG = 0x200;
inline constexpr unsigned NO_FOLDER_ENTRIES = 0x400;
inline constexpr unsigned STRING_OR_FOLDERS = 0x800;
inline constexpr unsigned TAGGED = 0x1000;
inline constexpr unsigned UNTAGGED = 0x2000;
inline constexpr unsigned ALL_KEYWORDS = 0x4000;
inline constexpr unsigned NO_KEYWORDS = 0x8000;
inline constexpr unsigned ALL_COLLECTIONS = 0x10000;
inline constexpr unsigned NO_COLLECTION = 0x20000;
inline constexpr unsigned COLLECTIONS_BELOW = 0x40000;
inline constexpr unsigned THUMBNAIL = 0x80000;
inline constexpr unsigned ALL_PERSONS = 0x100000;
inline constexpr unsigned STRING_OR_PERSONS = 0x200000;
inline constexpr unsigned UNNAMED_FACES = 0x400000;
inline constexpr unsigned AUTO_FACES_1 = 0x800000;
inline constexpr unsigned AUTO_FACES_2 = 0x1000000;
inline constexpr unsigned PERSON_MODE_25 = 0x2000000;
inline constexpr unsigned PERSON_MODE_26 = 0x4000000;
inline constexpr unsigned PERSON_MODE_27 = 0x8000000;
inline constexpr unsigned UPDATE_OFF_OR_FACES = 0x10000000;
inline constexpr unsigned MEDIA = 0x20000000;
}  // namespace SearchFlag

// Operator codes of query phrases.
namespace PhraseOp {
inline constexpr int EQUALS = 1;
inline constexpr int DIFFERS = 2;
inline constexpr int LESS = 3;
inline constexpr int LESS_OR_EQUAL = 4;  // text fields: greater
inline constexpr int GREATER = 5;        // text fields: at most
inline constexpr int GREATER_OR_EQUAL = 6;
inline constexpr int RANGE = 7;
inline constexpr int ANY_OF = 8;
inline constexpr int ALL_OF = 9;
inline constexpr int CONTAINS = 10;
inline constexpr int EQUALS_NO_CASE = 11;
inline constexpr int MOVING_RANGE = 13;
}  // namespace PhraseOp

// The fetch mask a search starts with.
inline constexpr std::uint64_t kSearchDefaultFetchMask = 0x1000000000000017ull;

// Every criterion of an asset list. A null file mask (hasFileMask false)
// is no criterion; an empty one is.
struct CDBSearchCriteria {
    bool HasFileMask = false;
    std::string FileMask;
    CDBIDVector FolderIDs, CategoryIDs, CollectionIDs, KeywordIDs, PersonIDs;
    std::vector<CDBDateRangeRec> DateRanges;
    std::int64_t DateFieldID = 0;
    std::vector<CDBQueryPhraseRec> Phrases;
    std::vector<CDBActivityQueryRec> Activities;
    std::vector<std::string> Strings;  // free-text strings
    CDBIDVector StringFieldIDs;
    int KeywordNames = 0;
    unsigned Flags = 0;
    CDBIDVector FetchFieldIDs;
    std::uint64_t FetchMask = kSearchDefaultFetchMask;
};

}  // namespace cat
