// The gateway's asset queries: browse criteria in the search's form, the
// browse as directory entries, counts, the background forms, one folder's
// assets, memberships of entries, and the calendar's date queries filtered
// by asset type.
#include <cstring>

#include "catalog/access/catalog_access.h"
#include "platform/system/fs.h"

namespace cat {

namespace {

constexpr bool ok(unsigned answer) { return answer == REQUEST_SUCCESS; }

// What every browse record carries: id, file type, folder, name and the
// folder path (bit 30), and the flags the lists show.
constexpr std::uint64_t kBrowseFetchMask = 0x1000000040000017ull;
constexpr std::uint64_t kFolderAssetsFetchMask = 0x1000018100200417ull;
// The metadata tag of the catalog's default date field.
constexpr int kDefaultDateTag = 14;

}  // namespace

std::string AssetFullPath(std::string folderPath, const std::string& fileName) {
    sys::PathRemoveBackslash(folderPath);
    if (folderPath.empty()) return fileName;
    sys::PathAddBackslash(folderPath);
    return folderPath + fileName;
}

CDBIDVector CCatalogAccess::assetIdsOf(const CDirRefTable& entries) {
    CDBIDVector ids;
    for (const DirEntryRefCountPtr& e : entries) ids.Add(e ? e->GetAssetID(0) : 0);
    return ids;
}

CDBSearchCriteria CCatalogAccess::flatten(const CCatalogBrowseCriteria& c) const {
    CDBSearchCriteria s;
    s.HasFileMask = c.HasFileMask;
    s.FileMask = c.FileMask;
    if (c.Folders) {
        for (const DirEntryRefCountPtr& e : *c.Folders) {
            std::int64_t id = 0;
            if (!e || !e->GetFolderID(id, 1)) id = 0;
            s.FolderIDs.Add(id);
        }
    }
    s.CategoryIDs = c.CategoryIDs;
    s.CollectionIDs = c.CollectionIDs;
    s.KeywordIDs = c.KeywordIDs;
    s.PersonIDs = c.PersonIDs;
    s.DateRanges = c.DateRanges;
    s.DateFieldID = c.DateFieldID;
    for (const CDBQueryPhraseRec& p : c.Phrases) {
        s.Phrases.emplace_back();
        s.Phrases.back().CopyPhrase(p);
    }
    for (const CDBActivityQueryRec& a : c.Activities) {
        s.Activities.emplace_back();
        s.Activities.back().Copy(a);
    }
    s.Strings = c.SearchStrings;
    s.StringFieldIDs = c.SearchFieldIDs;
    s.KeywordNames = c.KeywordNames;
    s.Flags = c.Flags;
    return s;
}

bool CCatalogAccess::GetAssetEntries(const CCatalogBrowseCriteria& criteria, const std::int64_t* fetchFieldIds,
                                     int fetchCount, std::uint64_t fetchMask, CDirRefTable& out) {
    CDBSearchCriteria s = flatten(criteria);
    s.FetchMask = fetchMask | kBrowseFetchMask;
    s.Flags |= SearchFlag::NO_FOLDER_ENTRIES;
    if (fetchFieldIds && fetchCount > 0) s.FetchFieldIDs.Add(fetchFieldIds, static_cast<std::size_t>(fetchCount));
    CDBAssetList found;
    if (!ok(rm().GetAssetList(handle_.get(), &s, &found))) return false;
    for (std::size_t i = 0; i < found.Count(); ++i) {
        CDBAssetRec* rec = found.At(i);
        if (!rec) continue;
        rec->FolderPath = AssetFullPath(rec->FolderPath, rec->NAME);
        rec->FieldMask |= AssetMask::FOLDER_PATH;
        if (!dataManager_) continue;
        DirEntryRefCountPtr entry = dataManager_->GetDirEntryFromAssetRec(*rec, DirEntryRefCountPtr());
        if (!entry) continue;
        entry->ResolveImageFormat();
        out.Add(entry);
    }
    return true;
}

bool CCatalogAccess::GetAssetCount(const CCatalogBrowseCriteria& criteria, std::int64_t* count) {
    CDBSearchCriteria s = flatten(criteria);
    s.FetchMask = kBrowseFetchMask;
    CDBAssetList found;
    if (!ok(rm().GetAssetList(handle_.get(), &s, &found))) return false;
    if (count) *count = static_cast<std::int64_t>(found.Count());
    return true;
}

bool CCatalogAccess::GetAssetListAsync(AssetListProc proc, std::uint64_t context, const CCatalogBrowseCriteria& criteria,
                                       const std::int64_t* fetchFieldIds, int fetchCount, std::uint64_t fetchMask) {
    CDBSearchCriteria s = flatten(criteria);
    s.FetchMask = fetchMask;
    if (fetchFieldIds && fetchCount > 0) s.FetchFieldIDs.Add(fetchFieldIds, static_cast<std::size_t>(fetchCount));
    // A handle of the request's own: the request runs on another thread and
    // deletes it at its end.
    auto handle = std::make_unique<CLocalDatabase>(path_);
    if (!ok(rm().AsyncGetAssetList(handle.get(), proc, context, s))) return false;
    handle.release();
    return true;
}

bool CCatalogAccess::FullTextSearchAsync(AssetListProc proc, std::uint64_t context, std::string text, int option,
                                         const std::int64_t* fieldIds, int count, std::uint64_t further) {
    auto handle = std::make_unique<CLocalDatabase>(path_);
    if (!ok(rm().AsyncFullTextSearch(handle.get(), proc, context, text, option, fieldIds, count, further))) return false;
    handle.release();
    return true;
}

bool CCatalogAccess::GetFolderAssets(std::int64_t folderId, int selection, CDBAssetList* out) {
    CDBSearchCriteria s;
    s.FetchMask = kFolderAssetsFetchMask;
    CDBIDVector fields;
    if (dataManager_) dataManager_->GetFieldSelectionIDs(selection, fields, s.FetchMask);
    std::int64_t id = 0;
    for (int more = fields.GetFirst(id); more; more = fields.GetNext(id)) s.FetchFieldIDs.Add(id);
    s.FolderIDs.Add(folderId);
    s.Flags = 0;
    return ok(rm().GetAssetList(handle_.get(), &s, out));
}

bool CCatalogAccess::AreAssetsInCategories(const CDirRefTable& entries, const CDBIDVector& ids,
                                           std::vector<int>* answers, int option) {
    const CDBIDVector assets = assetIdsOf(entries);
    if (answers && answers->size() < assets.size()) answers->resize(assets.size(), 0);
    return ok(rm().AreAssetsInCategories(handle_.get(), &assets, answers, &ids, option));
}

bool CCatalogAccess::AreAssetsInKeywords(const CDirRefTable& entries, const CDBIDVector& ids,
                                         std::vector<int>* answers, int option) {
    const CDBIDVector assets = assetIdsOf(entries);
    if (answers && answers->size() < assets.size()) answers->resize(assets.size(), 0);
    return ok(rm().AreAssetsInKeywords(handle_.get(), &assets, answers, &ids, option));
}

bool CCatalogAccess::AreAssetsInPersons(const CDirRefTable& entries, const CDBIDVector& ids, std::vector<int>* answers,
                                        int option) {
    const CDBIDVector assets = assetIdsOf(entries);
    if (answers && answers->size() < assets.size()) answers->resize(assets.size(), 0);
    return ok(rm().AreAssetsInPersons(handle_.get(), &assets, answers, &ids, option));
}

bool CCatalogAccess::dateTypes(int imagesAndMedia, const CAssetTypeFilter& f, std::vector<std::int64_t>& types,
                               std::int64_t& dateField) const {
    types.clear();
    bool runs = false;
    if (imagesAndMedia) {
        types = {imageType_, mediaType_};
        runs = true;
    } else if (f.AllTypes) {
        runs = true;
    } else {
        if (f.Images) types.push_back(imageType_);
        if (f.Folders) types.push_back(folderType_);
        if (f.Media) types.push_back(mediaType_);
        if (f.Archives) types.push_back(archiveType_);
        runs = f.Images || f.Media || f.Archives;
    }
    dateField = 0;
    if (!f.OwnDateField && dataManager_) (void)dataManager_->GetTagFieldSetFieldID(kDefaultDateTag, dateField);
    return runs;
}

bool CCatalogAccess::GetDateCount(std::int64_t value, const CDBTimestamp* first, const CDBTimestamp* second, int unit,
                                  int imagesAndMedia, CDBDateCountRec** out, int* count, const CAssetTypeFilter& filter,
                                  int last) {
    std::vector<std::int64_t> types;
    std::int64_t dateField = 0;
    if (!dateTypes(imagesAndMedia, filter, types, dateField)) {
        if (out) *out = nullptr;
        if (count) *count = 0;
        return true;
    }
    const CDBTimestamp a = first ? *first : 0, b = second ? *second : 0;
    return ok(rm().GetDateCount(handle_.get(), dateField, value, 1, 0, 0, a, b, unit,
                                types.empty() ? nullptr : types.data(), static_cast<int>(types.size()), out, count,
                                last));
}

bool CCatalogAccess::GetDateRange(std::int64_t value, int imagesAndMedia, const CDBTimestamp* first,
                                  const CDBTimestamp* second, CDBTimestamp* earliest, CDBTimestamp* latest,
                                  const CAssetTypeFilter& filter) {
    std::vector<std::int64_t> types;
    std::int64_t dateField = 0;
    if (!dateTypes(imagesAndMedia, filter, types, dateField)) return true;
    const CDBTimestamp a = first ? *first : 0, b = second ? *second : 0;
    return ok(rm().GetDateRange(handle_.get(), dateField, value, 1, 0, 0, a, b, types.empty() ? nullptr : types.data(),
                                static_cast<int>(types.size()), earliest, latest));
}

bool CCatalogAccess::GetNextDate(std::int64_t value, int imagesAndMedia, const CDBTimestamp* date, CDBTimestamp* next,
                                 const CAssetTypeFilter& filter) {
    std::vector<std::int64_t> types;
    std::int64_t dateField = 0;
    if (!dateTypes(imagesAndMedia, filter, types, dateField)) return true;
    return ok(rm().GetNextDate(handle_.get(), dateField, value, 1, 0, 0, types.empty() ? nullptr : types.data(),
                               static_cast<int>(types.size()), date ? *date : 0, next));
}

bool CCatalogAccess::GetPreviousDate(std::int64_t value, int imagesAndMedia, const CDBTimestamp* date,
                                     CDBTimestamp* previous, const CAssetTypeFilter& filter) {
    std::vector<std::int64_t> types;
    std::int64_t dateField = 0;
    if (!dateTypes(imagesAndMedia, filter, types, dateField)) return true;
    return ok(rm().GetPreviousDate(handle_.get(), dateField, value, 1, 0, 0, types.empty() ? nullptr : types.data(),
                                   static_cast<int>(types.size()), date ? *date : 0, previous));
}

}  // namespace cat
