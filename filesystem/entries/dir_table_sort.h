// The sort of entry tables that every file list and folder view uses: by a
// catalog field, folders first, by a custom order, by name with digit runs
// compared by value when the data manager asks for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/containers/dir_entry.h"

class CDataManager;

// What one sort hands to its comparisons (each sort keeps its own copy, so
// concurrent sorts stay apart).
struct DirSortSettings {
    int field = 4;  // catalog field id: 4 the file name, 2 the catalog sort order
    int descending = 0;
    int grouped = 0;  // order first by a custom order index
    int byFolderOrder = 0;
    int byCollectionOrder = 0;
    int folderTestMode = 1;  // fetch mode of the folders-first test
    int foldersFirst = 0;
    int logicalNames = 0;  // digit runs compared by value
    int valueType = 5;
    int fetchMode = 1;
};

// Value types of the comparisons.
enum DIR_SORT_VALUE_TYPE : int {
    DSVT_INT = 0,
    DSVT_NONE = 1,  // not compared
    DSVT_DOUBLE = 2,
    DSVT_BOOL = 3,
    DSVT_DATE = 4,
    DSVT_TEXT = 5,
    DSVT_DOUBLE2 = 10,
};

// Names compared as the file lists show them: case-insensitive; with logical
// set, runs of digits by their value (2 before 10).
int CompareEntryNames(std::string_view a, std::string_view b, bool logical);

// Negative when `a` comes first under `settings`.
int CompareDirEntries(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b, const DirSortSettings& settings);

// Fetches the catalog sort order of every entry of the table in one request.
void LoadSortOrders(CDirRefTable& table, CDataManager* dataManager);

// Sorts the table in place (not stable). Most callers sort by name, folders
// first, with fetch mode 1: (4, 0, 0, 1, 0, 0, 0, 1).
void SortDirTable(CDirRefTable& table, CDataManager* dataManager, int field, int descending, int folderTestMode,
                  int foldersFirst, int byCustomOrder, int byFolderOrder, int byCollectionOrder, int fetchMode);
