// Index walks the search steps share: tag entries from a key on, the rows
// of one id, and sets of ids kept sorted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/engine/db_table_base.h"

namespace cat::search_index {

// Visits the tag's entries (key, row number) from the first key at or after
// from, in key order, until visit answers false. 1013 or a kit failure.
int WalkFrom(CDBTableBase& table, const char* tag, const std::string& from,
             const std::function<bool(const std::string& key, long recNo)>& visit);
// The rows whose key in a tag on a numeric field is the id (in key order);
// stops early when visit answers false.
int RowsOfID(CDBTableBase& table, const char* tag, std::int64_t id, const std::function<bool(long recNo)>& visit);
// Puts a table on the live rows of ids given in ascending order. Rows
// appended in id order keep the ids' spacing, so the row that far from the
// last one found is tried first and taken when it is live and holds the id;
// otherwise the id tag answers. The table's id field is read for the check.
class IdRowFinder {
public:
    IdRowFinder(CDBTableBase& table, const char* tag) : table_(table), tagName_(tag) {}
    // Brings the tag up to date with other writers; 1013 or a kit failure.
    int Start();
    // found: the table now stands on the id's live row. 1013 or a kit failure.
    int GoTo(std::int64_t id, bool& found);

private:
    CDBTableBase& table_;
    const char* tagName_;
    xbase::TagData* tag_ = nullptr;
    xbase::Field4* idField_ = nullptr;
    long count_ = 0;
    std::int64_t lastId_ = 0;
    long lastRow_ = 0;
};
// The first such row, 0 when there is none.
long FirstRowOfID(CDBTableBase& table, const char* tag, std::int64_t id);

// Sorted, unique ids.
inline void SortUnique(std::vector<std::int64_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
inline bool Contains(const std::vector<std::int64_t>& sorted, std::int64_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}
// a := a and b (both sorted and unique).
inline void KeepCommon(std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    std::vector<std::int64_t> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    a.swap(out);
}
// Keeps the first of each id, in order.
void FirstOfEach(std::vector<std::int64_t>& ids);

}  // namespace cat::search_index
