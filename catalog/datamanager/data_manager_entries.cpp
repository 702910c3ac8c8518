// Directory entries through the data manager: lookups answered by the
// folder root tree (and by the catalog for asset ids), the roots of the
// root table, the tree's item caches, and keeping the catalog and the tree
// in step when entries are removed or renamed.
#include <algorithm>
#include <filesystem>

#include "catalog/datamanager/data_manager.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace {

// The tree that answers lookups; null (and the lookup skipped) without one.
IFolderRootTree* treeOf(const std::unique_ptr<IFolderRootTree>& tree) {
    if (!tree) sys::DebugOut("data manager: lookup skipped, there is no folder root tree in this program\n");
    return tree.get();
}

// A record flag: the record's path is complete.
constexpr std::uint64_t kPathComplete = 0x40000000;

}  // namespace

void CDataManager::NotifyItemState(const CFolderItemState& item) {
    if (IFolderRootTree* t = treeOf(rootTree_)) t->SetFolderItemState(item.state, item.path);
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromPath(const std::string& path) {
    return GetDirEntryFromPath(path, DirEntryRefCountPtr(), 0);
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromPath(const std::string& path, const DirEntryRefCountPtr& parent,
                                                      int flags) {
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->GetDirEntryFromPath(path, parent, flags, nullptr) : DirEntryRefCountPtr();
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromPath(const std::string& path, const DirEntryRefCountPtr& parent,
                                                      int flags, const std::string& extraName) {
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->GetDirEntryFromPath(path, parent, flags, &extraName) : DirEntryRefCountPtr();
}

std::recursive_mutex& CDataManager::GetRootTreeLock() { return rootTree_ ? rootTree_->Lock() : noTreeLock_; }

DirEntryRefCountPtr CDataManager::GetDirEntryFromAssetRec(cat::CDBAssetRec& record, const DirEntryRefCountPtr& parent) {
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->GetDirEntryFromAssetRec(record, parent) : DirEntryRefCountPtr();
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromAssetID(std::int64_t assetId) {
    cat::CCatalogAccess* gateway = GetCatalogAccess();
    if (!gateway) return {};
    cat::CDBAssetRec record;
    std::uint64_t mask = cat::AssetMask::DEFAULT_READ | cat::AssetMask::FOLDER_PATH;
    if (!gateway->GetAssetInfo(assetId, nullptr, 0, &record, &mask)) return {};
    record.FolderPath = cat::AssetFullPath(record.FolderPath, record.NAME);
    record.FieldMask |= kPathComplete;
    cat::CDBFolderRec folder;
    if (gateway->GetFolderInfo(record.FOLDER_ID, &folder)) record.RootID = folder.FOLD_RT_ID;
    return GetDirEntryFromAssetRec(record, DirEntryRefCountPtr());
}

DirEntryRefCountPtr CDataManager::GetDirEntryForFile(std::int64_t folderId, const std::string& path,
                                                     const DirEntryRefCountPtr& parent) {
    cat::CDBAssetRec record;
    record.FolderPath = path;
    record.FOLDER_ID = folderId;
    record.NAME = std::filesystem::path(path).filename().string();
    record.FieldMask = 4;
    return GetDirEntryFromAssetRec(record, parent);
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromOnlinePath(const std::string& path, const DirEntryRefCountPtr& parent,
                                                            int folder) {
    if (path.size() >= 2048) return {};
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->GetDirEntryFromOnlinePath(path, parent, folder) : DirEntryRefCountPtr();
}

DirEntryRefCountPtr CDataManager::FindDirEntryFromPath(const std::string& path) { return GetDirEntryFromPath(path); }

DirEntryRefCountPtr CDataManager::GetRootEntry(int slot) {
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->GetRoot(slot) : DirEntryRefCountPtr();
}

void CDataManager::ResetFolderCaches() {
    if (IFolderRootTree* t = treeOf(rootTree_)) t->ResetFolderCaches();
}

void CDataManager::NotifyFolderItem(const std::string& folder, const std::string& fileName) {
    if (IFolderRootTree* t = treeOf(rootTree_)) t->NotifyFolderItem(folder, fileName);
}

int CDataManager::IsFileKnown(const std::string& path) {
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->IsFileKnown(path) : 0;
}

void CDataManager::SetFolderItemState(const CFolderItemState& item) { NotifyItemState(item); }

void CDataManager::SetFolderItemText(const std::string& folder, const std::string& text, int flag) {
    if (IFolderRootTree* t = treeOf(rootTree_)) t->SetFolderItemText(folder, text, flag);
}

DirEntryRefCountPtr CDataManager::GetUnmountedEntry(int kind, const std::string& name) {
    IFolderRootTree* t = treeOf(rootTree_);
    return t ? t->GetUnmountedEntry(kind, name) : DirEntryRefCountPtr();
}

int CDataManager::OnEntryRemoved(const DirEntryRefCountPtr& entry, int deleteRecords, int notify, int deleteMode,
                                 CDirRefTable* affected) {
    if (!entry) return 1;
    std::string path;
    entry->GetPathText(path, 0);
    cat::CCatalogAccess* gateway = deleteRecords ? GetCatalogAccess() : nullptr;
    if (gateway) {
        // A folder the catalog keeps as an asset of its parent: the catalog
        // folder of that name goes too.
        const DirEntryRefCountPtr parent = entry->GetParent();
        std::int64_t parentFolder = 0;
        if (entry->IsCatalogFolderEntry() && parent && parent->GetFolderID(parentFolder, 1) && parentFolder > 0) {
            cat::CDBFolderRec folder;
            if (gateway->GetFolderInfo(0, parentFolder, entry->GetFileName(), 0, 0, &folder) && folder.FOLDER_ID > 0)
                (void)gateway->DeleteFolder(folder.FOLDER_ID, 1);
        }
        const std::int64_t assetId = entry->GetAssetID(0);
        if (assetId > 0) (void)gateway->DeleteAsset(assetId, deleteMode);
    }
    CDirRefTable local;
    CDirRefTable& changed = affected ? *affected : local;
    if (IFolderRootTree* t = treeOf(rootTree_)) t->ForgetPath(path, entry->IsFolder(), changed);
    if (notify) {
        if (const auto& f = cat::CatalogCallbacks().NotifyEntriesRemoved) f(changed);
    }
    return 1;
}

int CDataManager::OnEntryRenamed(const DirEntryRefCountPtr& entry, const std::string& oldPath, const std::string& text,
                                 const std::string& newPath, std::int64_t value, int notify) {
    CDirRefTable affected;
    if (IFolderRootTree* t = treeOf(rootTree_)) t->RenameItem(entry, oldPath, text, newPath, value, affected);
    if (GetBackgroundEngine())
        sys::DebugOut("data manager: background task of %s follows it to its new name\n", oldPath.c_str());
    if (notify) NotifyEntriesChanged(affected, 1);
    return 1;
}

int CDataManager::GetRootDisplayName(const std::string& path, int kind, std::string& name) {
    constexpr int kDeviceRoot = 10;
    if (kind != kDeviceRoot) return 1;
    if (!deviceManager_) return 0;
    cat::CCatalogAccess* gateway = GetCatalogAccess();
    const std::string key = deviceManager_->GetDeviceKey(sys::LowerCase(path));
    cat::CDBFolderRootRec root;
    if (key.empty()) {
        // A device the manager has not met: the catalog knows its root by
        // path, and the manager learns the root's key.
        if (gateway && gateway->GetFolderRootRecByDBPath(path, &root) && root.FOLD_RT_ID > 0) {
            name = root.NAME;
            deviceManager_->RegisterDevice(path, root.GetDBRootPath());
        }
    } else if (deviceManager_->GetDeviceName(key).empty()) {
        if (gateway && gateway->GetFolderRootRecByDBPath(key, &root) && root.FOLD_RT_ID > 0) name = root.NAME;
    }
    return name.empty() ? 0 : 1;
}

void CDataManager::SetCloudFolders(std::unique_ptr<ICloudFolders> folders) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    cloudFolders_ = std::move(folders);
}

ICloudFolders* CDataManager::cloudFolders() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!cloudFolders_) cloudFolders_ = MakeDesktopCloudFolders();
    return cloudFolders_.get();
}

int CDataManager::GetOneDriveFolder(std::string& path, int work) {
    ICloudFolders* cloud = cloudFolders();
    return (work ? cloud->GetOneDriveWorkFolders(path) : cloud->GetOneDriveFolder(path)) ? 1 : 0;
}

DirEntryRefCountPtr CDataManager::GetOneDriveRoot() {
    std::string path;
    if (!cloudFolders()->GetOneDriveFolder(path)) return {};
    return GetDirEntryFromPath(path);
}

int CDataManager::AddCloudSyncFolders(CDirRefTable& table, int kind) {
    if (kind < 0 || kind > 7) return 0;
    ICloudFolders* cloud = cloudFolders();
    bool added = false;
    auto add = [&](const std::string& path, bool once) {
        DirEntryRefCountPtr entry = GetDirEntryFromPath(path);
        if (!entry) return;
        if (once)
            for (const DirEntryRefCountPtr& held : table)
                if (held && held->IsSameEntry(entry)) return;
        table.Add(entry);
        added = true;
    };
    std::string path;
    if ((kind == 0 || kind == 2) && cloud->GetOneDriveFolder(path)) add(path, false);
    path.clear();
    if ((kind == 0 || kind == 3) && cloud->GetOneDriveWorkFolders(path)) {
        std::size_t from = 0;
        while (from <= path.size()) {
            const std::size_t end = std::min(path.find(kCloudFolderSeparator, from), path.size());
            if (end > from) add(path.substr(from, end - from), true);
            from = end + 1;
        }
    }
    path.clear();
    if ((kind == 0 || kind == 4) && cloud->GetDropboxFolder(path)) add(path, false);
    path.clear();
    if ((kind == 0 || kind == 5) && cloud->GetDropboxWorkFolder(path)) add(path, false);
    return added ? 1 : 0;
}

bool CDataManager::IsBarName(const std::string& text) {
    return text.size() > 2 && text.front() == '|' && text.back() == '|';
}

std::string CDataManager::WrapBarName(const std::string& text) { return "|" + text + "|"; }

std::string CDataManager::UnwrapBarName(const std::string& text) {
    return IsBarName(text) ? text.substr(1, text.size() - 2) : std::string();
}

bool CDataManager::IsUnmountedName(const std::string& text) { return !text.empty() && text.front() == '<'; }
