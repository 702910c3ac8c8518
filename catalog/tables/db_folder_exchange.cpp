// Folder trees between catalogs: the folders an export needs, the folders of
// a backup built from its target locations, and the merge of another
// catalog's folder trees.
#include <algorithm>
#include <map>
#include <set>

#include "catalog/engine/db_export_info.h"
#include "catalog/engine/db_progress_texts.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

int CDBFolderRootTable::CopyRootsForExport(const std::string& target, const CDBIDVector& rootIds, IProgress* progress) {
    // An empty list copies no root (unlike the other copies, where it means all).
    if (rootIds.empty()) return CopyTo(target, TableName(), progress, true);
    return CopyRowsOfIDs("ID_ND_TAG", rootIds, target, TableName(), progress);
}

int CDBFolderTable::CopyFoldersForExport(const std::string& target, const CDBIDVector& folderIds, IProgress* progress) {
    CDBFolderRootTable* roots = TableManager() ? TableManager()->FolderRootTable() : nullptr;
    if (!roots) return DB_TABLE_NOT_OPEN;
    // The folders with every ancestor up to the top folder of their root.
    std::set<std::int64_t> wanted;
    for (std::int64_t id : folderIds) {
        for (std::int64_t at = id; at != 0;) {
            if (!wanted.insert(at).second) break;
            CDBFolderRec rec;
            rec.FOLDER_ID = at;
            if (int rc = GetRecord(rec); rc != DB_OK) return rc;
            at = rec.PRNT_ID;
        }
    }
    if (wanted.empty()) {
        int rc = CopyTo(target, TableName(), progress, true);
        return rc == DB_OK ? roots->CopyRootsForExport(target, {}, progress) : rc;
    }
    std::set<std::int64_t> rootIds;
    int rc = CopyRowsOfIDs("ID_ND_TAG", CDBIDVector(wanted.begin(), wanted.end()), target, TableName(), progress,
                           [&] { rootIds.insert(GetIDField("FOLD_RT_ID")); });
    if (rc != DB_OK) return rc;
    return roots->CopyRootsForExport(target, CDBIDVector(rootIds.begin(), rootIds.end()), progress);
}

int CDBFolderTable::AddRootFromBackupLocation(const std::string& rootPart, std::int64_t& rootId, CDBFolderTable& folders,
                                              CDBFolderRootTable& roots) {
    const std::string text = Trim(rootPart);
    if (text.size() < 2 || text.front() != '<' || text.back() != '>') return DB_BAD_BACKUP_LOCATION;
    std::vector<std::string> parts;
    const std::string inner = text.substr(1, text.size() - 2);
    std::size_t from = 0;
    while (parts.size() < 3) {
        const auto comma = inner.find(',', from);
        parts.push_back(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    parts.resize(3);
    CDBFolderRootRec rec;
    rec.NAME = rec.SYS_PATH = parts[0];
    rec.DISC_ID = parts[1];
    rec.ROOT_TYPE = parts[2];
    std::int64_t top = 0;
    const int rc = roots.AddFolderRoot(&folders, &rec, &top);
    if (rc == DB_OK) rootId = rec.FOLD_RT_ID;
    return rc;
}

int CDBFolderTable::BuildBackupFolderTables(const std::string& target, int, CDBAssetTable* assets, IProgress* progress) {
    CDBBackupAssetTable* backup = TableManager() ? TableManager()->BackupAssetTable() : nullptr;
    if (!backup || !backup->IsOpen()) return DB_TABLE_NOT_OPEN;
    // Scratch tables that number their rows themselves: the backup's
    // folders and roots get ids of their own.
    CDBFolderRootTable roots(catalog_);
    CDBFolderTable folders(catalog_);
    int rc = roots.CreateTableFiles(nullptr, 0);
    if (rc == DB_OK) rc = folders.CreateTableFiles(nullptr, 0);
    std::map<std::string, std::int64_t> rootOf, folderOf;  // upper-cased texts
    std::vector<CDBBackupAssetEntry> entries;
    if (rc == DB_OK) rc = backup->GetEntries(entries);
    for (std::size_t i = 0; rc == DB_OK && i < entries.size(); ++i) {
        const std::string& loc = entries[i].TargetLocation;
        const auto split = loc.rfind(":\\");
        if (split == std::string::npos) {
            rc = DB_BAD_BACKUP_LOCATION;
            break;
        }
        const std::string rootPart = loc.substr(0, split);
        std::int64_t& root = rootOf[xbase::upper4(rootPart)];
        if (root <= 0 && (rc = AddRootFromBackupLocation(rootPart, root, folders, roots)) != DB_OK) break;
        const auto slash = loc.rfind('\\');
        const std::string folderText = loc.substr(0, slash + 1);
        std::int64_t& folder = folderOf[xbase::upper4(folderText)];
        if (folder <= 0) {
            const std::string trimmed = Trim(folderText);
            const std::string below = trimmed.substr(trimmed.rfind(":\\") + 1);
            int created = 0;
            if ((rc = folders.GetFolderIDByPath(root, below, true, false, created, folder, nullptr)) != DB_OK) break;
            CDBFolderRec made;
            made.FOLDER_ID = folder;
            if ((rc = folders.GetRecord(made)) != DB_OK) break;
            if (made.PRNT_ID != 0) {
                CDBFolderRec parent;
                parent.FOLDER_ID = made.PRNT_ID;
                if ((rc = folders.GetRecord(parent)) != DB_OK) break;
            }
        }
        rc = backup->SetFolder(entries[i].AssetID, root, folder);
    }
    // Every folder below a top folder has its entry in its parent.
    if (rc == DB_OK && assets) {
        std::vector<CDBFolderRec> made;
        if ((rc = folders.Select("ID_ND_TAG")) == DB_OK) {
            xbase::Data4& d = *folders.GetData4();
            for (int kit = d.top(); kit == 0 && !d.eof(); kit = d.skip(1)) {
                CDBFolderRec f;
                folders.ReadRecord(f);
                if (f.PRNT_ID != 0) made.push_back(f);
            }
        }
        for (std::size_t i = 0; rc == DB_OK && i < made.size(); ++i) {
            CDBAssetRec entry;
            entry.FILE_TP_ID = 1;
            entry.FOLDER_ID = made[i].PRNT_ID;
            entry.NAME = made[i].NAME;
            entry.FieldMask = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME;
            rc = assets->AddRecordDirect(entry);
        }
    }
    if (rc == DB_OK) rc = roots.CopyTo(target, "FolderRoot", progress, false);
    if (rc == DB_OK) rc = folders.CopyTo(target, "Folder", progress, false);
    roots.Close();
    folders.Close();
    return rc;
}

int CDBFolderTable::MergeFolderTreeFrom(CDBFolderTable& other, unsigned short, const std::string* myDocuments,
                                        const std::string* desktop, IProgress* progress) {
    CDBTableSet* tm = TableManager();
    CDBFolderRootTable* roots = tm ? tm->FolderRootTable() : nullptr;
    if (!roots || !IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (progress) (void)progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, TableName()), 1);
    int rc = DB_OK, created = 0;
    std::int64_t newMyDocs = 0, newDesktop = 0, oldMyDocs = 0, oldDesktop = 0;
    if (myDocuments) rc = GetFolderIDByFullPath(*myDocuments, true, false, created, newMyDocs, tm->AssetTable());
    if (desktop) rc = GetFolderIDByFullPath(*desktop, true, false, created, newDesktop, tm->AssetTable());
    std::string theirDocs, theirDesktop;
    ReadExportInfo(other.Core()->Path(), theirDocs, theirDesktop);
    for (const auto& [text, id] : {std::pair{&theirDocs, &oldMyDocs}, std::pair{&theirDesktop, &oldDesktop}}) {
        if (text->empty()) continue;
        const int found = other.GetFolderIDByFullPath(*text, false, false, created, *id, nullptr);
        if (found != DB_NOT_FOUND) rc = found;
    }
    for (const auto& [theirRoot, ownRoot] : roots->ImportIDMap) {
        if (rc != DB_OK) break;
        if (ownRoot <= 0) continue;
        std::int64_t theirTop = 0;
        if ((rc = other.GetTopFolderID(theirRoot, theirTop)) != DB_OK) break;
        CDBFolderTree tree;
        if ((rc = other.GetFolderTree(theirTop, tree)) != DB_OK) break;
        for (std::size_t i = 0; rc == DB_OK && i < tree.Count(); ++i) {
            CDBFolderRec f = *tree.At(i);
            const std::int64_t theirId = f.FOLDER_ID;
            std::int64_t parent = f.PRNT_ID != 0 ? MappedID(f.PRNT_ID) : 0;
            std::int64_t match = 0;
            if (parent > 0) {
                if ((rc = FindChildByName(parent, f.NAME, match)) != DB_OK) break;
            } else {
                parent = 0;
                if ((rc = GetTopFolderID(ownRoot, match)) == DB_NOT_FOUND) rc = DB_OK;
                if (rc != DB_OK) break;
            }
            if (theirId == oldMyDocs && newMyDocs) match = newMyDocs;
            else if (theirId == oldDesktop && newDesktop) match = newDesktop;
            if (!match) {
                f.FOLD_RT_ID = ownRoot;
                f.FOLDER_ID = 0;
                if (parent > 0) {
                    rc = AddFolder(parent, f);
                    match = f.FOLDER_ID;
                } else {
                    rc = AddTopFolder(ownRoot, match);
                }
                if (rc != DB_OK) break;
            }
            NoteMerged(theirId, match);
        }
    }
    return rc;
}

}  // namespace cat
