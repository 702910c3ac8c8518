// Copies of the catalog for backups and the restore of a catalog.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "catalog/api/db_maintenance_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/engine/db_progress.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_thumb_table.h"

namespace cat {

namespace fs = std::filesystem;

void CDBMaintenanceInterface::post(CQueryResultQueue* queue, int code) {
    if (queue) queue->Push(nullptr, code == DB_OK ? REQUEST_OK : code, 100);
}

int CDBMaintenanceInterface::BackupInit() {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->BackupAssetTable()->CreateTable();
}

int CDBMaintenanceInterface::BackupUninit() { return Tables()->BackupAssetTable()->Close(); }

int CDBMaintenanceInterface::BackupAddAssetBackupRecs(const CDBBackupAssetRec* recs, int count) {
    CDBBackupAssetTable* table = Tables()->BackupAssetTable();
    if (!table->IsOpen()) return DB_NO_BACKUP_TABLE;
    if (count <= 0) return DB_OK;
    return table->AddRecords(recs, count);
}

int CDBMaintenanceInterface::BackupCatalog(const std::string& target, std::uint16_t flags, std::int64_t value,
                                           CQueryResultQueue* queue) {
    if (!(flags & 0x1)) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBBackupAssetTable* table = Tables()->BackupAssetTable();
    if (!table->IsOpen()) return DB_NO_BACKUP_TABLE;
    long rows = 0;
    int rc = table->GetRecordCount(false, rows);
    if (rc == DB_OK && rows == 0) rc = DB_NOTHING_TO_DO;
    if (rc == DB_OK) {
        CDBProgress progress(queue, false);
        rc = work()->CopyTablesTo(target, flags, value, &progress);
        if (rc == DB_OK && progress.Cancelled()) rc = DB_CANCELLED;
        if (rc == DB_OK) {
            const auto cut = target.find_last_of("/\\");
            const std::string folder = cut == std::string::npos ? std::string(".") : target.substr(0, cut);
            rc = work()->WriteVersionFile(&folder);
        }
    }
    post(queue, rc);
    return rc;
}

namespace {

// Copies one file in 2048-byte blocks; done grows by each block and each new
// whole percent of total is posted. False on a failure or a refused post.
bool CopyFileInBlocks(const std::string& from, const std::string& to, double& done, double total, int& posted,
                      CQueryResultQueue* queue) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    char block[2048];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n == 0) break;
        if (n < 0 || ::write(out, block, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
        done += static_cast<double>(n);
        const int percent = total > 0 ? std::min(100, static_cast<int>(done / total * 100)) : 100;
        if (percent > posted) {
            posted = percent;
            if (queue && !queue->Push(nullptr, QUERY_IN_PROGRESS, percent)) {
                ok = false;
                break;
            }
        }
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    return ok;
}

}  // namespace

int CDBMaintenanceInterface::BackupCatalog(std::int64_t unitId, const std::string& target, int noThumbnails,
                                           CQueryResultQueue* queue) {
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    CDBBackupUnitTable* units = Tables()->BackupUnitTable();
    int found = 0;
    int rc = units->FindID(unitId, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOTHING_TO_DO;
    CBackupInfo info;
    if ((rc = units->GetBackupInfo(info)) != DB_OK) return rc;
    const int flags = info.RootFlags;
    double catalogBytes = 0, thumbnailBytes = 0;
    std::vector<std::string> files, thumbnailFiles;
    if ((rc = catalogFileSizes(catalogBytes, thumbnailBytes, &files, &thumbnailFiles)) != DB_OK) return rc;
    if ((flags & BackupFlags::ALL_THUMBNAILS) && !noThumbnails) files.insert(files.end(), thumbnailFiles.begin(), thumbnailFiles.end());
    if (files.empty()) return DB_NOTHING_TO_DO;
    std::error_code ec;
    fs::create_directories(target, ec);
    int posted = 0;
    // Only the thumbnails of the assets on photo discs, in new tables.
    if ((flags & BackupFlags::PHOTO_DISC_THUMBNAILS) && !noThumbnails) {
        std::map<std::int64_t, std::int64_t> discAssets;
        CDBThumbDefnList defs;
        long rows = 0;
        if (GetPhotoDiscAssetIDs(&discAssets) == DB_OK && core_->ThumbnailInterface()->GetThumbDefnList(&defs) == DB_OK) {
            const double wanted = static_cast<double>(defs.Count() * discAssets.size());
            if (wanted == 0) thumbnailBytes = 0;
            else if (core_->ThumbnailInterface()->GetThumbnailCount(&rows, 1) == DB_OK && rows != 0)
                thumbnailBytes = thumbnailBytes * wanted / static_cast<double>(rows);
            if (wanted != 0) {
                CDBIDVector ids;
                for (const auto& [id, same] : discAssets) ids.push_back(id);
                const double share = thumbnailBytes / (thumbnailBytes + catalogBytes) * 100;
                for (CDBThumbTable* t : Tables()->ThumbTables()) {
                    if (!t->IsOpen()) continue;
                    if (t->ExportSelectedThumbnails(target, ids, nullptr) != DB_OK) break;
                    const int percent = static_cast<int>(share);
                    if (percent > posted) {
                        posted = percent;
                        if (queue && !queue->Push(nullptr, QUERY_IN_PROGRESS, percent)) {
                            post(queue, DB_OK);
                            return DB_CANCELLED;
                        }
                    }
                }
            }
        }
    }
    if (noThumbnails || (flags & BackupFlags::NO_THUMBNAILS)) thumbnailBytes = 0;
    const double total = thumbnailBytes + catalogBytes;
    double done = (flags & BackupFlags::PHOTO_DISC_THUMBNAILS) ? thumbnailBytes : 0;
    if ((rc = work()->CloseTables()) != DB_OK) return rc;
    bool failed = false;
    for (const std::string& name : files)
        if (!CopyFileInBlocks(core_->Path() + name, (fs::path(target) / name).string(), done, total, posted, queue)) {
            failed = true;
            break;
        }
    // A failed copy leaves nothing behind.
    if (failed)
        for (const std::string& name : files) fs::remove(fs::path(target) / name, ec);
    rc = work()->ReopenTables();
    if (rc == DB_OK && failed) rc = DB_OS_ERROR;
    post(queue, rc);
    return rc;
}

int CDBMaintenanceInterface::RestoreCatalog(const std::string& restoredFolder) {
    if (!exclusive()) return DB_NEEDS_EXCLUSIVE;
    return work()->SwapCatalogFolder(restoredFolder);
}

int CDBMaintenanceInterface::RestoreCatalog() { return DB_NOT_IMPLEMENTED; }

}  // namespace cat
