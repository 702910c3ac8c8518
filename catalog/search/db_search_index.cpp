#include "catalog/search/db_search_index.h"

#include <unordered_set>

#include "platform/xbase/xbase_codes.h"

namespace cat::search_index {

int WalkFrom(CDBTableBase& table, const char* tag, const std::string& from,
             const std::function<bool(const std::string& key, long recNo)>& visit) {
    xbase::Data4* data = table.GetData4();
    if (!data || !data->isValid()) return DB_TABLE_NOT_OPEN;
    int rc = table.Select(tag);
    if (rc != DB_OK) return rc;
    // The seek brings the tag up to date with other writers first.
    const int kit = data->seek(from.data(), static_cast<int>(from.size()));
    if (kit == xbase::r4eof) return DB_OK;
    if (kit < 0 || kit == xbase::r4noTag) return table.MapKitResult(kit);
    const xbase::TagData* t = data->tagSelected().internal();
    if (!t) return DB_NO_TAG;
    const int walked = data->tagWalk(*t, {from, 0}, [&](const xbase::IndexEntry& e) {
        return visit(e.key, static_cast<long>(e.rec));
    });
    return walked < 0 ? table.MapKitResult(walked) : DB_OK;
}

int RowsOfID(CDBTableBase& table, const char* tag, std::int64_t id, const std::function<bool(long recNo)>& visit) {
    return table.WalkTagKeysOfID(tag, id, visit);
}

long FirstRowOfID(CDBTableBase& table, const char* tag, std::int64_t id) {
    long row = 0;
    (void)table.WalkTagKeysOfID(tag, id, [&](long recNo) {
        row = recNo;
        return false;
    });
    return row;
}

void FirstOfEach(std::vector<std::int64_t>& ids) {
    std::unordered_set<std::int64_t> seen;
    seen.reserve(ids.size());
    std::size_t out = 0;
    for (std::int64_t id : ids)
        if (seen.insert(id).second) ids[out++] = id;
    ids.resize(out);
}

}  // namespace cat::search_index
