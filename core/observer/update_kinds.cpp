#include "core/observer/update_kinds.h"

namespace {

// Indexed by kind; "" marks a bare UpdateType.
constexpr const char* kClassOfKind[UpdateKind::Last + 1] = {
    nullptr,
    "TreeUT", "TreeUT", "TreeUT", "TreeUT", "BrowseFinishedTreeUT", "TreeUT", "TreeUT", "TreeUT", "TreeUT",
    "TreeUT",                                                                   // 1-10
    "FolderChangedUT", "FolderChangedUT", "DirEntriesAddedUT", "DirEntriesDeletedUT", "DirEntriesChangedUT",
    "DirEntrySwappedUT", "DirEntriesChangedUT", "DirEntriesReplacedUT", "FoldersUpdatedUT",
    "FoldersRefreshUT",                                                         // 11-20
    "", "HistoryInvokedUT", "CalendarDateCountSetUT", "CalendarDateCountSetUT", "CalendarDateCountSetUT",
    "CalendarDateRangeUT", "CalendarSelDateRangesUpdatedUT", "CalendarSelDateRangesUpdatedUT",
    "CalendarDateRangeUT", "SearchUpdatedUT",                                   // 21-30
    "SimpleSearchUT", "SearchResultsUT", "", "SearchResultsUT", "", "DatabaseAssetUpdatedUT",
    "OptionsUpdatedUT", "", "", "",                                             // 31-40
    "", "", "CategoriesUpdatedUT", "CategoriesUpdatedUT", "CategoriesRefreshUT", "CategoriesMergedUT", "",
    "CategoriesMergedUT", "CollectionsUpdatedUT", "CollectionsUpdatedUT",       // 41-50
    "CollectionsRefreshUT", "CollectionsMergedUT", "", "", "", "SavedSearchUT", "", "COnlineChangeParms",
    "COnlineChangeParms", "COnlineChangeParms",                                 // 51-60
    "COnlineChangeParms", "COnlineChangeParms", "COnlineChangeParms", "COnlineChangeParms",
    "COnlineChangeParms", "COnlineChangeParms", "COnlineChangeParms", "COnlineChangeParms",
    "COnlineChangeParms", "COnlineChangeParms",                                 // 61-70
    "COnlineChangeParms", "COnlineChangeParms", "COnlineChangeParms", "COnlineChangeParms",
    "COnlineChangeParms", "FileListSyncUT", "CalendarDescriptionSyncUT", "FolderTreeExpansionSyncUT", "",
    "TreeUT",                                                                   // 71-80
    "TreeUT", "TreeUT", "LabelsRefreshUT", "", "", "", "PhotosListUT",          // 81-87
};

}  // namespace

const char* UpdateKindClassName(std::int32_t kind) {
    if (kind == UpdateKind::BatchThumbnail) return "BPThumbnailUT";
    if (kind < UpdateKind::First || kind > UpdateKind::Last) return nullptr;
    return kClassOfKind[kind];
}
