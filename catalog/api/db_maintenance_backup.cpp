// The record of backups and what a backup copies or a restore brings back.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "catalog/api/db_maintenance_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "platform/system/volumes.h"

namespace cat {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kSelectionMask = AssetMask::FOLDER_ID | AssetMask::NAME | AssetMask::FILE_TP_ID |
                                         AssetMask::FTMODIFIED;
// The asset columns a restore looks at: folder, name and the two flags.
constexpr std::uint64_t kRestoreMask = AssetMask::FOLDER_ID | AssetMask::NAME | (1ull << 5) | (1ull << 6);

// The folder and the root key of a one-folder set's source folder: "C:\x"
// (drive), "\\server\share\x" (server), or, on this system, a path below a
// root's mount point.
struct SourceFolder {
    std::string key, relative;
    bool byMountPoint = false;
};

SourceFolder SplitSourceFolder(const std::string& folder) {
    SourceFolder s;
    auto dropTrailing = [](std::string t) {
        if (!t.empty() && (t.back() == '\\' || t.back() == '/')) t.pop_back();
        return t;
    };
    if (folder.size() > 1 && folder[1] == ':') {
        s.key = folder.substr(0, 2);
        if (folder.size() > 3) s.relative = dropTrailing(folder.substr(3));
    } else if (folder.rfind("\\\\", 0) == 0 || folder.rfind("//", 0) == 0) {
        const std::size_t k = folder.find_first_of("\\/", 2);
        if (k == std::string::npos || k < 3) {
            s.key = folder;
        } else {
            s.key = folder.substr(0, k);
            s.relative = dropTrailing(folder.substr(k + 1));
        }
    } else {
        s.byMountPoint = true;
    }
    return s;
}

bool HasCatalogExtension(const fs::path& p) {
    const std::string ext = sys::LowerCase(p.extension().string());
    return ext == ".dbin" || ext == ".cdx" || ext == ".dbf" || ext == ".fpt" || ext == ".bin";
}

bool IsThumbnailFile(const std::string& name) {
    const std::string lower = sys::LowerCase(name);
    return lower.rfind("thumb", 0) == 0 && lower.rfind("thumbdefn", 0) != 0;
}

}  // namespace

// ---------------------------------------------------------------- units

int CDBMaintenanceInterface::AddBackupUnit(std::int64_t previousUnitId, CBackupInfo* info) {
    if (!info) return DB_BAD_ARGUMENT;
    return Tables()->BackupUnitTable()->AddBackupUnit(previousUnitId, *info);
}

int CDBMaintenanceInterface::AddBackupAssetInfo(std::int64_t unitId, const std::vector<CBackupAsset>& assets) {
    return Tables()->JoinBackupAssetTable()->AddRecords(unitId, assets);
}

int CDBMaintenanceInterface::AddBackupSpanDiscID(std::int64_t unitId, std::int64_t spanId) {
    CDBBackupUnitTable* units = Tables()->BackupUnitTable();
    int rc = units->LockRowByID(unitId);
    if (rc == DB_NOT_FOUND) return DB_NOTHING_TO_DO;
    if (rc != DB_OK) return rc;
    units->SetIDField("BKU_SPAN", spanId);
    return units->UnlockRecord(units->WriteRecord());
}

int CDBMaintenanceInterface::GetBackupList(std::vector<CBackupInfo>* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->BackupUnitTable()->GetBackupList(*list);
}

int CDBMaintenanceInterface::RemoveBackupUnit(std::int64_t unitId) {
    CDBBackupUnitTable* units = Tables()->BackupUnitTable();
    int found = 0;
    int rc = units->FindID(unitId, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    const std::int64_t setId = units->GetIDField("BKR_ID");
    // The deletions' results are not reported.
    (void)units->DeleteRecordByID(unitId);
    (void)Tables()->JoinBackupAssetTable()->DeleteRowsOfUnit(unitId);
    CDBIDVector left;
    if (setId > 0 && units->GetUnitIDsOfRoot(setId, &left) == DB_OK && left.empty())
        (void)Tables()->BackupRootTable()->DeleteRecordByID(setId);
    return DB_OK;
}

int CDBMaintenanceInterface::BackupGenerateBackupRecs() { return DB_NOT_IMPLEMENTED; }
int CDBMaintenanceInterface::GetLastFullBackupInfo() { return DB_NOT_IMPLEMENTED; }
int CDBMaintenanceInterface::GetLastIncrementalBackupInfo() { return DB_NOT_IMPLEMENTED; }
int CDBMaintenanceInterface::RestoreGenerateRestoreRecs() { return DB_NOT_IMPLEMENTED; }

// ---------------------------------------------------------------- the selection

int CDBMaintenanceInterface::GetBackupAssetIDs(CBackupInfo* info, CDBTimestamp since, CDBIDVector* backup,
                                               CDBIDVector* drop) {
    if (!info || !backup || !drop) return DB_BAD_ARGUMENT;
    CDBTableSet* t = Tables();
    CDBFolderRootList roots;
    int rc = t->FolderRootTable()->GetRecordList(roots, false);
    if (rc != DB_OK) return rc;
    // The folders of the scope.
    std::set<std::int64_t> folders;
    auto addSubtree = [&](std::int64_t top) {
        CDBIDVector ids;
        const int got = t->FolderTable()->GetSubtreeIDs(top, ids);
        folders.insert(ids.begin(), ids.end());
        return got;
    };
    if (info->RootFlags & (BackupFlags::ALL_LOCAL | BackupFlags::ALL_LOCAL_AND_REMOTE)) {
        const bool remoteToo = !(info->RootFlags & BackupFlags::ALL_LOCAL);
        CDBIDVector tops;
        for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next()) {
            if (!sys::EqualsNoCase(r->ROOT_TYPE, "Local") && !(remoteToo && sys::EqualsNoCase(r->ROOT_TYPE, "Remote")))
                continue;
            std::int64_t top = 0;
            if (t->FolderTable()->GetTopFolderID(r->FOLD_RT_ID, top) == DB_OK && top > 0) tops.push_back(top);
        }
        for (std::int64_t top : tops)
            if ((rc = addSubtree(top)) != DB_OK) return rc;
    } else {
        info->RootFolderID = 0;
        if (info->RootFolder.size() < 3) return DB_NOTHING_TO_DO;
        const SourceFolder source = SplitSourceFolder(info->RootFolder);
        std::int64_t rootId = 0;
        std::string relative = source.relative;
        if (source.byMountPoint) {
            std::size_t prefix = 0;
            rc = t->FolderRootTable()->FindRootIDByPathPrefix(info->RootFolder, rootId, prefix);
            relative = info->RootFolder.substr(std::min(prefix, info->RootFolder.size()));
            while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) relative.erase(0, 1);
            while (!relative.empty() && (relative.back() == '/' || relative.back() == '\\')) relative.pop_back();
        } else {
            rc = DB_NOT_FOUND;
            for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next())
                if (sys::EqualsNoCase(r->NAME, source.key)) {
                    rootId = r->FOLD_RT_ID;
                    rc = DB_OK;
                    break;
                }
        }
        if (rc == DB_OK && rootId > 0) {
            std::int64_t folder = 0;
            rc = relative.empty() ? t->FolderTable()->GetTopFolderID(rootId, folder)
                                  : t->FolderTable()->GetFolderIDByPath(rootId, relative, false, folder);
            if (rc == DB_OK) info->RootFolderID = folder;
        }
        if (info->RootFolderID > 0 && (rc = addSubtree(info->RootFolderID)) != DB_OK) return rc;
    }
    if (folders.empty()) return rc == DB_OK ? DB_NOT_FOUND : rc;

    // The file types of the kinds asked for.
    CDBAssetTypeList types;
    if ((rc = t->AssetTypeTable()->GetRecordList(types)) != DB_OK) return rc;
    auto typeId = [&](const char* name) {
        for (CDBAssetTypeRec* a = types.First(); a; a = types.Next())
            if (sys::EqualsNoCase(a->NAME, name)) return a->ASST_TP_ID;
        return std::int64_t{0};
    };
    std::set<std::int64_t> fileTypes;
    const std::pair<int, const char*> kinds[] = {{BackupFlags::IMAGES, "Image"},
                                                 {BackupFlags::DOCUMENTS, "Document"},
                                                 {BackupFlags::MEDIA, "Media"},
                                                 {BackupFlags::ARCHIVES, "Archive"}};
    for (const auto& [bit, name] : kinds) {
        if (!(info->RootFlags & bit)) continue;
        CDBFileTypeList ofKind;
        if ((rc = t->JoinAssetTypeFileTypeTable()->GetFileTypesOfAssetType(typeId(name), ofKind)) != DB_OK) return rc;
        fileTypes.insert(ofKind.Ids().begin(), ofKind.Ids().end());
    }
    if (fileTypes.empty()) return DB_NOTHING_TO_DO;

    // The live assets of those folders and file types, each folder read
    // through the folder tag.
    backup->clear();
    for (std::int64_t folder : folders) {
        CDBAssetList assets;
        if ((rc = t->AssetTable()->GetAssetListByFolder(folder, true, assets)) != DB_OK) return rc;
        for (CDBAssetRec* a = assets.First(); a; a = assets.Next())
            if (fileTypes.count(a->FILE_TP_ID)) backup->push_back(a->ASSET_ID);
    }
    std::sort(backup->begin(), backup->end());
    if (backup->empty() || since == 0) return DB_OK;

    // An incremental unit: what changed since, or what no earlier unit holds.
    CDBIDVector units;
    if ((rc = t->BackupUnitTable()->GetUnitIDsOfRoot(info->RootID, &units)) != DB_OK) return rc;
    if (units.empty()) return DB_OS_ERROR;
    std::map<std::int64_t, std::int64_t> held;
    if ((rc = t->JoinBackupAssetTable()->GetBackupAssetIDs(units, held)) != DB_OK) return rc;
    std::map<std::int64_t, std::int64_t> candidates;
    CDBIDVector kept;
    for (std::int64_t c : *backup) {
        InsertIDIfUnset(candidates, c, c);
        CDBAssetRec rec;
        if (t->AssetTable()->GetAssetInfo(c, kSelectionMask, rec) != DB_OK) continue;
        auto it = held.find(c);
        if (rec.FTMODIFIED > since || it == held.end() || it->second <= 0) kept.push_back(c);
    }
    for (const auto& [p, value] : held) {
        auto it = candidates.find(p);
        if (it == candidates.end() || it->second == 0) drop->push_back(p);
    }
    *backup = std::move(kept);
    return DB_OK;
}

CDBTimestamp CDBMaintenanceInterface::previousUnitDate(const CBackupInfo& info) {
    CDBTimestamp date = 0;
    if (Tables()->BackupUnitTable()->GetLastBackupDate(date, &info) != DB_OK) return 0;
    return date;
}

std::string CDBMaintenanceInterface::folderPathOf(std::int64_t folderId, const CDBFolderRootList& roots,
                                                  std::map<std::int64_t, std::string>& cache) {
    if (auto it = cache.find(folderId); it != cache.end()) return it->second;
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    if (Tables()->FolderTable()->GetRecord(folder) != DB_OK) return {};
    const CDBFolderRootRec* root = roots.Find(folder.FOLD_RT_ID);
    if (!root || root->NAME.empty()) return {};
    std::string relative;
    if (folder.PRNT_ID != 0 && Tables()->FolderTable()->GetFolderPath(folderId, relative) != DB_OK) return {};
    std::string path = root->NAME;
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    path += relative;
    cache[folderId] = path;
    return path;
}

int CDBMaintenanceInterface::GetBackupAssets(std::int64_t unitId, std::vector<CBackupAsset>* assets) {
    if (!assets) return DB_BAD_ARGUMENT;
    CDBBackupUnitTable* units = Tables()->BackupUnitTable();
    int found = 0;
    int rc = units->FindID(unitId, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    CBackupInfo info;
    if ((rc = units->GetBackupInfo(info)) != DB_OK) return rc;
    if (info.RootFlags & BackupFlags::CATALOG_ONLY) return DB_NOTHING_TO_DO;
    CDBIDVector backup, drop;
    rc = GetBackupAssetIDs(&info, previousUnitDate(info), &backup, &drop);
    if (rc != DB_OK || (backup.empty() && drop.empty())) return rc;
    CDBFolderRootList roots;
    if ((rc = Tables()->FolderRootTable()->GetRecordList(roots, false)) != DB_OK) return rc;
    std::map<std::int64_t, std::string> cache;
    for (std::int64_t id : backup) {
        CDBAssetRec rec;
        if ((rc = Tables()->AssetTable()->GetAssetInfo(id, kSelectionMask, rec)) != DB_OK) continue;
        CBackupAsset a;
        a.ID = id;
        a.Path = folderPathOf(rec.FOLDER_ID, roots, cache) + rec.NAME;
        assets->push_back(a);
    }
    for (std::int64_t id : drop) {
        CBackupAsset a;
        a.ID = id;
        assets->push_back(a);
    }
    return rc == DB_NOT_FOUND ? DB_OK : rc;
}

int CDBMaintenanceInterface::catalogFileSizes(double& catalogBytes, double& thumbnailBytes,
                                              std::vector<std::string>* files, std::vector<std::string>* thumbnailFiles) {
    std::error_code ec;
    fs::directory_iterator it(core_->Path(), ec);
    if (ec) {
        sys::DebugOut("Database not found\n");
        return DB_NO_CATALOG;
    }
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2) || !HasCatalogExtension(it->path())) continue;
        const double size = static_cast<double>(it->file_size(e2));
        const std::string name = it->path().filename().string();
        if (IsThumbnailFile(name)) {
            thumbnailBytes += size;
            if (thumbnailFiles) thumbnailFiles->push_back(name);
        } else {
            catalogBytes += size;
            if (files) files->push_back(name);
        }
    }
    return DB_OK;
}

int CDBMaintenanceInterface::GetBackupSize(CBackupInfo* info, double* catalogBytes, double* thumbnailBytes,
                                           double* assetBytes, std::int64_t* assetCount) {
    if (!info || !catalogBytes || !thumbnailBytes || !assetBytes || !assetCount) return DB_BAD_ARGUMENT;
    *catalogBytes = *thumbnailBytes = *assetBytes = 0;
    *assetCount = 0;
    int rc = DB_OK;
    if (!(info->RootFlags & BackupFlags::CATALOG_ONLY)) {
        const CDBTimestamp since = info->RootID > 0 ? previousUnitDate(*info) : 0;
        CDBIDVector backup, drop;
        rc = GetBackupAssetIDs(info, since, &backup, &drop);
        if (rc == DB_NOT_FOUND) rc = DB_OK;
        *assetCount = static_cast<std::int64_t>(backup.size());
        for (std::int64_t id : backup) {
            CDBAssetRec rec;
            if (Tables()->AssetTable()->GetAssetInfo(id, 1ull << 16, rec) == DB_OK)
                *assetBytes += static_cast<double>(static_cast<std::int32_t>(rec.SIZE));
        }
    }
    double catalog = 0, thumbs = 0;
    if (const int listed = catalogFileSizes(catalog, thumbs, nullptr, nullptr); listed != DB_OK) return listed;
    if (catalog == 0 || thumbs == 0) {
        sys::DebugOut("Database not found\n");
        return DB_NO_CATALOG;
    }
    *catalogBytes = catalog;
    if (info->RootFlags & BackupFlags::ALL_THUMBNAILS) {
        *thumbnailBytes = thumbs;
    } else if (info->RootFlags & BackupFlags::PHOTO_DISC_THUMBNAILS) {
        std::map<std::int64_t, std::int64_t> discAssets;
        CDBThumbDefnList defs;
        long rows = 0;
        rc = GetPhotoDiscAssetIDs(&discAssets);
        if (rc == DB_OK) rc = core_->ThumbnailInterface()->GetThumbDefnList(&defs);
        if (rc == DB_OK) rc = core_->ThumbnailInterface()->GetThumbnailCount(&rows, 1);
        if (rc == DB_OK && rows != 0)
            *thumbnailBytes = static_cast<double>(discAssets.size() * defs.Count()) / static_cast<double>(rows) * thumbs;
    }
    return rc;
}

int CDBMaintenanceInterface::GetRestoreAssets(const CDBIDVector& unitIds, std::vector<CBackupAsset>* assets) {
    if (!assets) return DB_BAD_ARGUMENT;
    std::map<std::int64_t, std::int64_t> unitOf;
    (void)Tables()->JoinBackupAssetTable()->GetRestoreAssets(unitIds, *assets, unitOf);
    CDBFolderRootList roots;
    int rc = Tables()->FolderRootTable()->GetRecordList(roots, false);
    if (rc != DB_OK) return rc;
    // The roots of disks follow their disc to where it is mounted now; a
    // root whose disc is not here has no place to go back to.
    const std::vector<sys::VolumeInfo> present = sys::ListDiskVolumes();
    for (CDBFolderRootRec* r = roots.First(); r; r = roots.Next()) {
        if (r->ROOT_TYPE != "Local" && r->ROOT_TYPE != "Removable") continue;
        const sys::VolumeInfo* drive = nullptr;
        for (const sys::VolumeInfo& v : present) {
            char serial[16];
            std::snprintf(serial, sizeof serial, "%08X", v.serial);
            if (v.serial != 0 && sys::EqualsNoCase(serial, r->DISC_ID)) {
                drive = &v;
                break;
            }
        }
        if (sys::EqualsNoCase(r->DISC_ID, "00000000") || !drive) r->NAME.clear();
        else if (!sys::EqualsNoCase(drive->mountPoint, r->NAME)) r->NAME = drive->mountPoint;
    }
    std::map<std::int64_t, std::string> cache;
    for (CBackupAsset& a : *assets) {
        CDBAssetRec rec;
        rc = Tables()->AssetTable()->GetAssetInfo(a.ID, kRestoreMask, rec);
        if (rc != DB_OK) {
            a.ID = 0;
            continue;
        }
        const std::string folder = folderPathOf(rec.FOLDER_ID, roots, cache);
        const auto unit = unitOf.find(rec.ASSET_ID);
        a.ID = unit == unitOf.end() ? 0 : unit->second;
        a.Flags = 0;
        a.TargetPath.clear();
        if (folder.empty()) continue;
        a.TargetPath = folder + rec.NAME;
        if (rec.ISREADONLY == 1) a.Flags |= kBackupAssetReadOnly;
        if (rec.ISHIDDEN == 1) a.Flags |= kBackupAssetHidden;
    }
    return rc == DB_NOT_FOUND ? DB_OK : rc;
}

}  // namespace cat
