#include "catalog/access/i_data_manager.h"

DirEntryRefCountPtr IDataManager::RefreshDirEntry(const DirEntryRefCountPtr& entry) {
    if (!entry) return {};
    std::string path;
    entry->GetPathText(path, 0);
    return GetDirEntryFromPath(path);
}

void IDataManager::RefreshDirEntries(const CDirRefTable& entries, CDirRefTable& refreshed) {
    for (const DirEntryRefCountPtr& e : entries) refreshed.Add(RefreshDirEntry(e));
}
