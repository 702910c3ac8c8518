#include "catalog/search/db_search_index.h"

#include <unordered_set>

#include "platform/xbase/expr4.h"

#include "platform/xbase/xbase_codes.h"

namespace cat::search_index {

int WalkFrom(CDBTableBase& table, const char* tag, const std::string& from,
             const std::function<bool(const std::string& key, long recNo)>& visit) {
    xbase::Data4* data = table.GetData4();
    if (!data || !data->isValid()) return DB_TABLE_NOT_OPEN;
    int rc = table.Select(tag);
    if (rc != DB_OK) return rc;
    // Going to the top brings the tag up to date with other writers first.
    const int kit = data->top();
    if (kit == xbase::r4eof) return DB_OK;
    if (kit < 0) return table.MapKitResult(kit);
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

int IdRowFinder::Start() {
    xbase::Data4* data = table_.GetData4();
    if (!data || !data->isValid()) return DB_TABLE_NOT_OPEN;
    int rc = table_.Select(tagName_);
    if (rc != DB_OK) return rc;
    // Going to the top brings the tag up to date with other writers.
    const int top = data->top();
    if (top < 0) return table_.MapKitResult(top);
    tag_ = data->tagSelected().internal();
    idField_ = table_.GetField(table_.IDFieldName());
    if (!tag_ || !idField_) return DB_NO_TAG;
    count_ = data->recCount();
    lastRow_ = 0;
    return DB_OK;
}

int IdRowFinder::GoTo(std::int64_t id, bool& found) {
    found = false;
    xbase::Data4* data = table_.GetData4();
    if (lastRow_ > 0) {
        const long guess = lastRow_ + static_cast<long>(id - lastId_);
        if (guess >= 1 && guess <= count_ && data->go(guess) == 0 && !data->deleted() &&
            static_cast<std::int64_t>(idField_->getDouble()) == id) {
            lastId_ = id;
            lastRow_ = guess;
            found = true;
            return DB_OK;
        }
    }
    std::uint32_t rec = 0;
    const int kit = data->tagSeek(*tag_, xbase::Expr4::numberKey(static_cast<double>(id)), false, &rec);
    if (kit < 0) return table_.MapKitResult(kit);
    if (kit != 0) return DB_OK;
    const int went = data->go(static_cast<long>(rec));
    if (went < 0) return table_.MapKitResult(went);
    if (went != 0 || data->deleted()) return DB_OK;
    lastId_ = id;
    lastRow_ = static_cast<long>(rec);
    found = true;
    return DB_OK;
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
