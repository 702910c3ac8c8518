// The one program-wide table of notification kinds (UpdateType::kind).
#pragma once

#include <cstdint>

namespace UpdateKind {
inline constexpr std::int32_t TreeTwoNodes = 1;            // TreeUT: node, second node
inline constexpr std::int32_t TreeNodeAndSet = 2;          // TreeUT: node, node table
inline constexpr std::int32_t TreeNodeValue = 3;           // TreeUT: node (second slot), value
inline constexpr std::int32_t TreeEntry = 4;               // TreeUT: entry pointer
inline constexpr std::int32_t TreeBrowseFinished = 5;      // BrowseFinishedTreeUT
inline constexpr std::int32_t TreeNode = 6;                // TreeUT: node
inline constexpr std::int32_t TreeNoData = 7;              // TreeUT: nothing filled
inline constexpr std::int32_t TreeEntry2 = 8;              // TreeUT: entry pointer
inline constexpr std::int32_t TreeNodeSet = 9;             // TreeUT: node table
inline constexpr std::int32_t TreeNodeSetValues = 10;      // TreeUT: node table, two values
inline constexpr std::int32_t FolderChanged = 11;          // FolderChangedUT (also bare)
inline constexpr std::int32_t FolderChanged2 = 12;         // FolderChangedUT
inline constexpr std::int32_t DirEntriesAdded = 13;        // DirEntriesAddedUT
inline constexpr std::int32_t DirEntriesDeleted = 14;      // DirEntriesDeletedUT
inline constexpr std::int32_t DirEntriesChanged = 15;      // DirEntriesChangedUT
inline constexpr std::int32_t DirEntrySwapped = 16;        // DirEntrySwappedUT
inline constexpr std::int32_t DirEntriesChanged2 = 17;     // DirEntriesChangedUT
inline constexpr std::int32_t DirEntriesReplaced = 18;     // DirEntriesReplacedUT
inline constexpr std::int32_t FoldersUpdated = 19;         // FoldersUpdatedUT
inline constexpr std::int32_t FoldersRefresh = 20;         // FoldersRefreshUT
inline constexpr std::int32_t BrowseCompleted = 21;        // bare
inline constexpr std::int32_t HistoryInvoked = 22;         // HistoryInvokedUT
inline constexpr std::int32_t CalendarDateCountSet = 23;   // CalendarDateCountSetUT
inline constexpr std::int32_t CalendarDateCountSet2 = 24;  // CalendarDateCountSetUT
inline constexpr std::int32_t CalendarDateCountSet3 = 25;  // CalendarDateCountSetUT
inline constexpr std::int32_t CalendarDateRange = 26;      // CalendarDateRangeUT
inline constexpr std::int32_t CalendarSelRangesUpdated = 27;   // CalendarSelDateRangesUpdatedUT
inline constexpr std::int32_t CalendarSelRangesUpdated2 = 28;  // CalendarSelDateRangesUpdatedUT
inline constexpr std::int32_t CalendarDateRange2 = 29;     // CalendarDateRangeUT
inline constexpr std::int32_t SearchUpdated = 30;          // SearchUpdatedUT
inline constexpr std::int32_t SimpleSearch = 31;           // SimpleSearchUT
inline constexpr std::int32_t SearchResults = 32;          // SearchResultsUT
inline constexpr std::int32_t BrowserFrame33 = 33;         // bare
inline constexpr std::int32_t SearchResults2 = 34;         // SearchResultsUT
inline constexpr std::int32_t BrowserFrame35 = 35;         // bare
inline constexpr std::int32_t DatabaseAssetUpdated = 36;   // DatabaseAssetUpdatedUT
inline constexpr std::int32_t OptionsUpdated = 37;         // OptionsUpdatedUT (cross-mode)
inline constexpr std::int32_t BrowserFrame38 = 38;         // bare
inline constexpr std::int32_t BrowserFrame39 = 39;         // bare
inline constexpr std::int32_t BrowserFrame40 = 40;         // bare
inline constexpr std::int32_t BrowserFrame41 = 41;         // bare
inline constexpr std::int32_t BrowserFrame42 = 42;         // bare
inline constexpr std::int32_t CategoriesRemoved = 43;      // CategoriesUpdatedUT
inline constexpr std::int32_t CategoriesSet = 44;          // CategoriesUpdatedUT
inline constexpr std::int32_t CategoriesRefresh = 45;      // CategoriesRefreshUT (every frame)
inline constexpr std::int32_t CategoriesMerged = 46;       // CategoriesMergedUT (every frame)
inline constexpr std::int32_t BrowserInterface47 = 47;     // bare
inline constexpr std::int32_t CategoriesOrKeywordsMerged = 48;  // CategoriesMergedUT, KeywordsMergedUT
inline constexpr std::int32_t CollectionsUpdated = 49;     // CollectionsUpdatedUT
inline constexpr std::int32_t CollectionsUpdated2 = 50;    // CollectionsUpdatedUT
inline constexpr std::int32_t CollectionsRefresh = 51;     // CollectionsRefreshUT
inline constexpr std::int32_t CollectionsMerged = 52;      // CollectionsMergedUT
inline constexpr std::int32_t BrowserInterface53 = 53;     // bare
inline constexpr std::int32_t AfterKind55 = 54;            // bare
inline constexpr std::int32_t BrowserCommand55 = 55;       // bare
inline constexpr std::int32_t SavedSearch = 56;            // SavedSearchUT
inline constexpr std::int32_t BrowserFrame57 = 57;         // bare
inline constexpr std::int32_t OnlineModelFirst = 58;       // COnlineChangeParms, 58 to 74
inline constexpr std::int32_t OnlineModelLast = 74;
inline constexpr std::int32_t OnlineView = 75;             // COnlineChangeParms
inline constexpr std::int32_t FileListSync = 76;           // FileListSyncUT (cross-mode)
inline constexpr std::int32_t CalendarDescriptionSync = 77;    // CalendarDescriptionSyncUT (cross-mode)
inline constexpr std::int32_t FolderTreeExpansionSync = 78;    // FolderTreeExpansionSyncUT (cross-mode)
inline constexpr std::int32_t ModeActivated = 79;          // bare
inline constexpr std::int32_t TreeOneNode = 80;            // TreeUT: node table of one node
inline constexpr std::int32_t TreeOneNode2 = 81;
inline constexpr std::int32_t TreeOneNode3 = 82;
inline constexpr std::int32_t LabelsRefresh = 83;          // LabelsRefreshUT
inline constexpr std::int32_t MainPaneLayout1 = 84;        // bare
inline constexpr std::int32_t MainPaneLayout2 = 85;        // bare
inline constexpr std::int32_t PhotosMode86 = 86;           // bare
inline constexpr std::int32_t PhotosList = 87;             // PhotosListUT
inline constexpr std::int32_t First = 1;
inline constexpr std::int32_t Last = 87;
// Batch thumbnails: the receiver never reads the kind; any value outside the table.
inline constexpr std::int32_t BatchThumbnail = 1000;       // BPThumbnailUT
}  // namespace UpdateKind

// Kinds that are cloned and forwarded once to the other modes' hubs.
constexpr bool IsCrossModeKind(std::int32_t kind) {
    return kind == UpdateKind::OptionsUpdated || kind == UpdateKind::FileListSync ||
           kind == UpdateKind::CalendarDescriptionSync || kind == UpdateKind::FolderTreeExpansionSync;
}

// Kinds the application delivers to every open frame instead of one hub.
constexpr bool IsEveryFrameKind(std::int32_t kind) {
    return kind == UpdateKind::CategoriesRefresh || kind == UpdateKind::CategoriesMerged;
}

// Name of the notification class that carries `kind` ("" for a bare
// UpdateType, nullptr outside the table).
const char* UpdateKindClassName(std::int32_t kind);
