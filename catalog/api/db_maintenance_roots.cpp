// Folder roots for paths, rebinding a moved folder, the orphan check and
// the removal of orphans, and the assets of photo discs.
#include <algorithm>
#include <cstdio>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "platform/system/text.h"
#include "platform/system/volumes.h"

namespace cat {

namespace {

constexpr std::size_t kMaxRootKey = 260;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsNetworkPath(const std::string& path) {
    return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// "//server/share/dir" cut at its third separator: "//server".
std::string ServerOf(const std::string& path) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]) && ++seen == 3) return path.substr(0, i);
    return path;
}

// The root a path lies on: the network share ("//server/share") of a
// network path, else the mount point of its volume.
std::string RootOfPath(const std::string& path) {
    if (IsNetworkPath(path)) {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < path.size(); ++i)
            if (IsSeparator(path[i]) && ++seen == 4) return path.substr(0, i);
        return path;
    }
    sys::VolumeInfo v;
    return sys::GetVolumeOfPath(path, v) ? v.mountPoint : std::string("/");
}

// Whether key is the leading part of path, ending at a separator or the end.
bool Leads(const std::string& key, const std::string& path) {
    if (key.empty() || path.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char a = IsSeparator(key[i]) ? '/' : key[i], b = IsSeparator(path[i]) ? '/' : path[i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return false;
    }
    return key.size() == path.size() || IsSeparator(path[key.size()]) || IsSeparator(key.back());
}

}  // namespace

int CDBMaintenanceInterface::AddFolderRoot(const std::string& path, std::int64_t* rootId) {
    if (!rootId) return DB_BAD_ARGUMENT;
    sys::VolumeInfo volume;
    const bool known = sys::GetVolumeOfPath(path, volume);
    std::string type = "Local";
    if (IsNetworkPath(path)) type = "Remote";
    else if (known && volume.type == sys::DRIVE_REMOVABLE) type = "Removable";
    else if (known && volume.type == sys::DRIVE_REMOTE) type = "Remote";
    else if (known && volume.type == sys::DRIVE_CDROM) type = "CD/DVD";
    char disc[16];
    std::snprintf(disc, sizeof disc, "%08X", known ? volume.serial : 0u);
    std::string key = path;
    if (type == "Remote") {
        // A path on a mounted share stands for the share's own path.
        if (!IsNetworkPath(path) && known) {
            const std::string share = sys::NetworkShareOf(volume);
            if (!share.empty()) key = share + path.substr(std::min(path.size(), volume.mountPoint == "/" ? 0 : volume.mountPoint.size()));
        }
        key = ServerOf(key);
    }
    if (key.size() > 1 && IsSeparator(key.back())) key.pop_back();
    if (key.size() > kMaxRootKey) key.resize(kMaxRootKey);
    CDBFolderRootRec root;
    root.NAME = key;
    root.DISC_ID = disc;
    root.ROOT_TYPE = type;
    root.SYS_PATH = key;
    std::int64_t top = 0;
    const int rc = core_->FolderInterface()->AddFolderRoot(&root, &top);
    if (rc == DB_OK) *rootId = root.FOLD_RT_ID;
    return rc;
}

int CDBMaintenanceInterface::findFolderIDByPath(const std::string& path, std::int64_t& folderId) {
    folderId = 0;
    CDBFolderRootList roots;
    if (core_->FolderInterface()->GetFolderRootList(&roots) != DB_OK) return DB_NOT_FOUND;
    // The root: a network path's server, else the root whose system path
    // leads the path (the longest).
    const CDBFolderRootRec* match = nullptr;
    if (IsNetworkPath(path)) {
        const std::string key = ServerOf(path);
        for (CDBFolderRootRec* r = roots.First(); r && !match; r = roots.Next())
            if (sys::EqualsNoCase(r->SYS_PATH, key)) match = r;
    } else {
        for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next())
            if (Leads(r->SYS_PATH, path) && (!match || r->SYS_PATH.size() > match->SYS_PATH.size())) match = r;
    }
    if (!match || match->FOLD_RT_ID == 0) return DB_NOT_FOUND;
    const std::string relative = path.substr(std::min(path.size(), match->SYS_PATH.size()));
    std::int64_t id = 0;
    int created = 0;
    if (core_->FolderInterface()->GetFolderID(match->FOLD_RT_ID, relative, 0, 0, &created, &id) != DB_OK || id == 0)
        return DB_NOT_FOUND;
    folderId = id;
    return DB_OK;
}

int CDBMaintenanceInterface::RebindSpecialFolder(const std::string& newPath, const std::string& oldPath) {
    std::int64_t folder = 0;
    if (findFolderIDByPath(oldPath, folder) != DB_OK) return DB_OK;
    CDBFolderRootList roots;
    int rc = core_->FolderInterface()->GetFolderRootList(&roots);
    if (rc != DB_OK) return rc;
    const CDBFolderRootRec* match = nullptr;
    for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next()) {
        const bool fits = IsNetworkPath(newPath) ? sys::EqualsNoCase(r->SYS_PATH, ServerOf(newPath)) : Leads(r->SYS_PATH, newPath);
        if (fits && (!match || r->SYS_PATH.size() > match->SYS_PATH.size())) match = r;
    }
    std::int64_t rootId = match ? match->FOLD_RT_ID : 0;
    std::string rootPath = match ? match->SYS_PATH : std::string();
    if (!match) {
        rootPath = RootOfPath(newPath);
        if ((rc = AddFolderRoot(rootPath, &rootId)) != DB_OK) return rc;
        CDBFolderRootRec added;
        added.FOLD_RT_ID = rootId;
        if (Tables()->FolderRootTable()->GetRecord(added) == DB_OK) rootPath = added.SYS_PATH;
    }
    const std::string relative = newPath.substr(std::min(newPath.size(), rootPath.size()));
    return core_->FolderInterface()->RebindFolder(folder, rootId, relative);
}

int CDBMaintenanceInterface::GetOrphanAssetCheckRecMap(const std::int64_t* rootIds, int count,
                                                       CDBOrphanAssetCheckRecList* records, CQueryResultQueue* queue) {
    if (!rootIds || count <= 0 || (!records && !queue)) return DB_BAD_ARGUMENT;
    CDBTableSet* t = Tables();
    struct Found {
        std::int64_t asset, root, fileType;
        std::string path;
    };
    std::vector<Found> found;
    int rc = DB_OK;
    // The assets of every folder of the roots, each folder read through its tag.
    for (int r = 0; r < count && rc == DB_OK; ++r) {
        std::int64_t top = 0;
        if (t->FolderTable()->GetTopFolderID(rootIds[r], top) != DB_OK) continue;
        CDBIDVector folders;
        if ((rc = t->FolderTable()->GetSubtreeIDs(top, folders)) != DB_OK) break;
        for (std::int64_t folder : folders) {
            std::string relative;
            if ((rc = t->FolderTable()->GetFolderPath(folder, relative)) != DB_OK) break;
            if (!relative.empty() && !IsSeparator(relative.back())) relative += '/';
            if (!relative.empty() && IsSeparator(relative.front())) relative.erase(0, 1);
            CDBAssetList assets;
            if ((rc = t->AssetTable()->GetAssetListByFolder(folder, true, assets)) != DB_OK) break;
            for (CDBAssetRec* a = assets.First(); a; a = assets.Next()) {
                std::string name = a->NAME;
                while (!name.empty() && name.back() == ' ') name.pop_back();
                found.push_back({a->ASSET_ID, rootIds[r], a->FILE_TP_ID == 1 ? 1 : 0,
                                 name == "\\" ? relative : relative + name});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.asset < b.asset; });
    auto chunk = std::make_unique<CDBOrphanChunkPayload>();
    CDBOrphanAssetCheckRecList* into = queue ? &chunk->Records : records;
    std::size_t done = 0;
    for (const Found& f : found) {
        if (rc != DB_OK) break;
        auto rec = std::make_unique<CDBOrphanAssetCheckRec>();
        rec->ASSET_ID = f.asset;
        rec->FullPath = f.path;
        rec->FOLD_RT_ID = f.root;
        rec->FILE_TP_ID = f.fileType;
        (void)into->Add(f.asset, std::move(rec));
        ++done;
        if (queue && chunk->Records.Count() >= 50) {
            if (!queue->Push(chunk.get(), QUERY_IN_PROGRESS, static_cast<int>(100 * done / found.size()))) {
                rc = DB_CANCELLED;
                break;
            }
            chunk.release();
            chunk = std::make_unique<CDBOrphanChunkPayload>();
            into = &chunk->Records;
        }
    }
    if (queue) {
        if (rc == DB_OK) {
            if (queue->Push(chunk.get(), REQUEST_OK, 100)) chunk.release();
        } else {
            queue->Push(nullptr, rc, 100);
        }
    }
    return rc;
}

int CDBMaintenanceInterface::folderOfEntry(std::int64_t entryAssetId, std::int64_t& folderId) {
    folderId = 0;
    CDBAssetRec rec;
    int rc = Tables()->AssetTable()->GetAssetInfo(entryAssetId, AssetMask::FOLDER_ID | AssetMask::NAME, rec);
    if (rc != DB_OK) return rc;
    rc = Tables()->FolderTable()->FindChildByName(rec.FOLDER_ID, rec.NAME, folderId);
    return rc == DB_OK && folderId == 0 ? DB_NOT_FOUND : rc;
}

int CDBMaintenanceInterface::RemoveOrphans(const std::int64_t* folderAssets, int folderCount,
                                           const std::int64_t* fileAssets, int fileCount) {
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBAssetInterface* assets = core_->AssetInterface();
    for (int i = 0; i < fileCount && fileAssets; ++i) {
        const int rc = assets->DeleteAsset(fileAssets[i], 1);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    }
    for (int i = 0; i < folderCount && folderAssets; ++i) {
        std::int64_t folder = 0;
        int rc = folderOfEntry(folderAssets[i], folder);
        if (rc == DB_NOT_FOUND) continue;
        if (rc != DB_OK) return rc;
        rc = core_->FolderInterface()->DeleteFolder(folder, 1);
        if (rc == DB_OK || rc == DB_NOT_FOUND) rc = assets->DeleteAsset(folderAssets[i], 1);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    }
    core_->NotifyChange(0xF, 1);
    return DB_OK;
}

int CDBMaintenanceInterface::RemoveFolderContents(const std::int64_t* folderAssets, int count) {
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    for (int i = 0; i < count && folderAssets; ++i) {
        std::int64_t folder = 0;
        int rc = folderOfEntry(folderAssets[i], folder);
        if (rc == DB_NOT_FOUND) continue;
        if (rc != DB_OK) return rc;
        CDBIDVector subtree;
        if ((rc = Tables()->FolderTable()->GetSubtreeIDs(folder, subtree)) != DB_OK && rc != DB_NOT_FOUND) return rc;
        for (std::int64_t f : subtree) (void)Tables()->AssetTable()->RemoveFolderContents(f, true, true);
    }
    core_->NotifyChange(0xF, 1);
    return DB_OK;
}

int CDBMaintenanceInterface::GetPhotoDiscAssetIDs(std::map<std::int64_t, std::int64_t>* assets) {
    if (!assets) return DB_BAD_ARGUMENT;
    CDBFolderRootList roots;
    int rc = Tables()->FolderRootTable()->GetRecordList(roots, false);
    if (rc != DB_OK) return rc;
    CDBIDVector folders;
    for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next()) {
        if (!sys::EqualsNoCase(r->ROOT_TYPE, "PhotoDisc")) continue;
        std::int64_t top = 0;
        if ((rc = Tables()->FolderTable()->GetTopFolderID(r->FOLD_RT_ID, top)) != DB_OK) continue;
        CDBIDVector below;
        if (Tables()->FolderTable()->GetSubtreeIDs(top, below) == DB_OK) folders.insert(folders.end(), below.begin(), below.end());
    }
    if (folders.empty()) return rc;
    for (std::int64_t folder : folders) {
        CDBAssetList list;
        if ((rc = Tables()->AssetTable()->GetAssetListByFolder(folder, true, list)) != DB_OK) return rc;
        for (CDBAssetRec* a = list.First(); a; a = list.Next()) InsertIDIfUnset(*assets, a->ASSET_ID, a->ASSET_ID);
    }
    return DB_OK;
}

}  // namespace cat
