#include "catalog/request/db_asset_query.h"

#include <new>

namespace cat {

namespace {

template <class T>
void copyList(const T* items, std::int64_t count, std::vector<T>& out) {
    out.clear();
    if (items && count > 0) out.assign(items, items + count);
}

// The copy's data, or null for an empty list.
template <class T>
const T* dataOf(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

}  // namespace

std::unique_ptr<CDBAssetListQuery> CDBAssetListQuery::Copy(const CDBAssetListCriteria& c) {
    std::unique_ptr<CDBAssetListQuery> q(new (std::nothrow) CDBAssetListQuery);
    if (!q) return nullptr;
    try {
        copyList(c.FolderIDs, c.FolderCount, q->folders_);
        copyList(c.CategoryIDs, c.CategoryCount, q->categories_);
        copyList(c.CollectionIDs, c.CollectionCount, q->collections_);
        copyList(c.KeywordIDs, c.KeywordCount, q->keywords_);
        copyList(c.PersonIDs, c.PersonCount, q->persons_);
        copyList(c.StringFieldIDs, c.StringFieldCount, q->stringFields_);
        copyList(c.FetchFieldIDs, c.FetchFieldCount, q->fetchFields_);
        for (std::int64_t i = 0; c.DateRanges && i < c.DateRangeCount; ++i) {
            CDBDateRangeRec r;
            r.Start = c.DateRanges[i].Start;
            r.End = c.DateRanges[i].End;
            q->ranges_.push_back(r);
        }
        for (std::int64_t i = 0; c.Phrases && i < c.PhraseCount; ++i) {
            q->phrases_.emplace_back();
            q->phrases_.back().CopyPhrase(c.Phrases[i]);
        }
        for (std::int64_t i = 0; c.Activities && i < c.ActivityCount; ++i) {
            q->activities_.emplace_back();
            q->activities_.back().Copy(c.Activities[i]);
        }
        for (std::int64_t i = 0; c.Strings && i < c.StringCount; ++i) {
            const char* s = c.Strings[i];
            if (s && *s) q->strings_.emplace_back(std::string(s));
            else q->strings_.emplace_back(std::nullopt);
        }
        for (const auto& s : q->strings_) q->stringPointers_.push_back(s ? s->c_str() : nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (c.KeywordNames) q->keywordNames_ = *c.KeywordNames;
    if (c.FetchMask) {
        q->fetchMask_ = *c.FetchMask;
        q->hasFetchMask_ = true;
    }
    CDBAssetListCriteria& v = q->view_;
    v.FileMask = c.FileMask;
    v.FolderIDs = dataOf(q->folders_);
    v.FolderCount = static_cast<std::int64_t>(q->folders_.size());
    v.CategoryIDs = dataOf(q->categories_);
    v.CategoryCount = static_cast<std::int64_t>(q->categories_.size());
    v.CollectionIDs = dataOf(q->collections_);
    v.CollectionCount = static_cast<std::int64_t>(q->collections_.size());
    v.KeywordIDs = dataOf(q->keywords_);
    v.KeywordCount = static_cast<std::int64_t>(q->keywords_.size());
    v.PersonIDs = dataOf(q->persons_);
    v.PersonCount = static_cast<std::int64_t>(q->persons_.size());
    v.DateRanges = dataOf(q->ranges_);
    v.DateRangeCount = static_cast<std::int64_t>(q->ranges_.size());
    v.DateFieldID = c.DateFieldID;
    v.Phrases = dataOf(q->phrases_);
    v.PhraseCount = static_cast<std::int64_t>(q->phrases_.size());
    v.Activities = dataOf(q->activities_);
    v.ActivityCount = static_cast<std::int64_t>(q->activities_.size());
    v.Strings = dataOf(q->stringPointers_);
    v.StringCount = static_cast<std::int64_t>(q->stringPointers_.size());
    v.StringFieldIDs = dataOf(q->stringFields_);
    v.StringFieldCount = static_cast<std::int64_t>(q->stringFields_.size());
    v.KeywordNames = q->keywordNames_ ? &*q->keywordNames_ : nullptr;
    v.SearchFlags = c.SearchFlags;
    v.FetchFieldIDs = dataOf(q->fetchFields_);
    v.FetchFieldCount = static_cast<std::int64_t>(q->fetchFields_.size());
    v.FetchMask = q->hasFetchMask_ ? &q->fetchMask_ : nullptr;
    return q;
}

}  // namespace cat
