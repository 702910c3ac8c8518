// The Asset table's copies of a catalog: a selection with everything that
// belongs to it, a backup with its assets renumbered, and the exchange
// document's asset entries, written and read back.
#include <algorithm>
#include <map>
#include <set>

#include "catalog/engine/db_scratch_table.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_path_cache.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

constexpr std::uint64_t kExportMask = 0x101b1def87ffffffull;

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.size() >= prefix.size() &&
           sys::LowerCase(text.substr(0, prefix.size())) == sys::LowerCase(prefix);
}

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

// ---------------------------------------------------------------- selections

int CDBAssetTable::ExpandAssetSelection(const CDBIDVector& ids, CDBIDVector& out) {
    out.clear();
    CDBFolderTable* folders = TableManager() ? TableManager()->FolderTable() : nullptr;
    if (!folders || !IsOpen()) return DB_TABLE_NOT_OPEN;
    std::vector<std::int64_t> listed(ids.begin(), ids.end());
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::set<std::int64_t> subFolders;
    for (std::int64_t id : listed) {
        CDBAssetRec rec;
        int rc = GetAssetInfo(id, AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME, rec);
        if (rc == DB_NOT_FOUND) continue;
        if (rc != DB_OK) return rc;
        out.push_back(id);
        if (rec.FILE_TP_ID != 1) continue;
        // A folder entry stands for its folder and everything below it.
        std::int64_t sub = 0;
        if ((rc = folders->FindChildByName(rec.FOLDER_ID, rec.NAME, sub)) != DB_OK) return rc;
        CDBIDVector tree;
        if (sub && folders->GetSubtreeIDs(sub, tree) == DB_OK) subFolders.insert(tree.begin(), tree.end());
    }
    CDBIDVector inFolders;
    for (std::int64_t folder : subFolders) {
        const int rc = VisitLiveRowsOfID("F_ID_TAG", folder, [&] {
            inFolders.push_back(GetIDField("ASSET_ID"));
            return true;
        });
        if (rc != DB_OK) return rc;
    }
    std::sort(inFolders.begin(), inFolders.end());
    out.insert(out.end(), inFolders.begin(), inFolders.end());
    return DB_OK;
}

namespace {

// The ids of the selected live assets, in id order (every asset for an
// empty list with copyAll, or for a selection of no known type).
int SelectedAssets(CDBAssetTable& assets, CDBTableSet* tm, int selection, const CDBIDVector& ids, bool copyAll,
                   CDBIDVector& out) {
    out.clear();
    int rc = DB_OK;
    std::set<std::int64_t> chosen;
    auto folderAssets = [&](std::int64_t folder) {
        return assets.VisitLiveRowsOfID("F_ID_TAG", folder, [&] {
            chosen.insert(assets.GetIDField("ASSET_ID"));
            return true;
        });
    };
    // A copy also takes type 0 as asset ids, and an empty list as all.
    if (copyAll && selection == 0) selection = CDBAssetTable::kSelectAssets;
    const bool known = selection >= CDBAssetTable::kSelectAssets && selection <= CDBAssetTable::kSelectRoots;
    const bool everything = !known || (copyAll && ids.empty());
    if (everything) {
        if ((rc = assets.Select("ID_ND_TAG")) != DB_OK) return rc;
        xbase::Data4& d = *assets.GetData4();
        for (int kit = d.top(); kit == 0 && !d.eof(); kit = d.skip(1)) out.push_back(assets.GetIDField("ASSET_ID"));
        return DB_OK;
    }
    if (selection == CDBAssetTable::kSelectAssets) {
        CDBIDVector expanded;
        if ((rc = assets.ExpandAssetSelection(ids, expanded)) != DB_OK) return rc;
        chosen.insert(expanded.begin(), expanded.end());
    } else if (selection == CDBAssetTable::kSelectFolders) {
        for (std::int64_t f : ids)
            if ((rc = folderAssets(f)) != DB_OK) return rc;
    } else {
        std::set<std::int64_t> roots(ids.begin(), ids.end());
        CDBFolderTable* folders = tm->FolderTable();
        for (std::int64_t root : roots) {
            std::int64_t topFolder = 0;
            if (folders->GetTopFolderID(root, topFolder) != DB_OK) continue;
            CDBIDVector tree;
            if ((rc = folders->GetSubtreeIDs(topFolder, tree)) != DB_OK) return rc;
            for (std::int64_t f : tree)
                if ((rc = folderAssets(f)) != DB_OK) return rc;
        }
    }
    out.assign(chosen.begin(), chosen.end());
    return DB_OK;
}

}  // namespace

// ---------------------------------------------------------------- the exchange document

int CDBAssetTable::ExportAssetsToXML(int selection, const CDBIDVector& ids, CXMLDocument& doc,
                                     const std::string& documents, const std::string& desktop) {
    CDBTableSet* tm = TableManager();
    if (!tm || !IsOpen()) return DB_TABLE_NOT_OPEN;
    for (CDBTableBase* t : std::vector<CDBTableBase*>{tm->FolderTable(), tm->FileTypeTable(), tm->LookupListItemTable(),
                                                      tm->JoinCategoryAssetTable(), tm->CategoryTable(),
                                                      tm->CollectionAssetTable(), tm->CollectionTable(),
                                                      tm->JoinKeywordAssetTable(), tm->KeywordTable(), tm->FolderRootTable()})
        if (!t || !t->IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBIDVector selected;
    int rc = SelectedAssets(*this, tm, selection, ids, false, selected);
    if (rc != DB_OK) return rc;
    CDBFolderRootList roots;
    if ((rc = tm->FolderRootTable()->GetRecordList(roots, false)) != DB_OK) return rc;
    std::vector<std::int64_t> usedRoots;
    CDBFolderPath paths(tm);
    for (std::int64_t id : selected) {
        CDBAssetRec rec;
        if ((rc = GetAssetInfo(id, kExportMask, rec)) != DB_OK) return rc;
        // An asset without its folder row is passed over.
        if (paths.FillAssetFolderPath(rec) != DB_OK) continue;
        const CDBFolderRootRec* root = roots.Find(rec.RootID);
        if (!root) continue;
        if (std::find(usedRoots.begin(), usedRoots.end(), rec.RootID) == usedRoots.end()) usedRoots.push_back(rec.RootID);
        CXMLAsset e;
        e.Name = rec.NAME;
        e.Folder = "<" + root->GetDBRootPath() + ">\\" + Backslashed(rec.FolderPath);
        if (StartsWithNoCase(e.Folder, documents)) e.Folder = "%MyDocuments%" + e.Folder.substr(documents.size());
        else if (StartsWithNoCase(e.Folder, desktop)) e.Folder = "%Desktop%" + e.Folder.substr(desktop.size());
        CDBFileTypeRec type;
        type.FILE_TP_ID = rec.FILE_TP_ID;
        if (tm->FileTypeTable()->GetRecord(type) == DB_OK) e.FileType = type.NAME;
        CDBLookupListItemRec item;
        if (rec.IMAGE_TYPE != 0 && tm->LookupListItemTable()->GetItemInfo(rec.IMAGE_TYPE, item) == DB_OK) e.ImageType = item.KEY;
        e.SortOrder = rec.SORT_ORDER;
        e.CRC = rec.CRC;
        e.DBDate = CXMLDocument::FormatDateTime(rec.QELDATE);
        e.Caption = rec.CAPTION;
        e.Label = rec.LABEL;
        e.Author = rec.AUTHOR;
        e.Notes = rec.NOTES;
        e.Rating = rec.RATING;
        // Failures cut a category or collection list short; a keyword one ends the export.
        CDBJoinCategoryAssetTable::List cats;
        (void)tm->JoinCategoryAssetTable()->GetAssetJoinList(id, cats);
        for (std::size_t i = 0; i < cats.Count(); ++i) {
            std::string path;
            if (tm->CategoryTable()->GetPath(cats.At(i)->CAT_ID, path) != DB_OK) break;
            e.Categories.push_back(path);
        }
        CDBCollectionAssetTable::List cols;
        (void)tm->CollectionAssetTable()->GetAssetJoins(id, cols);
        for (std::size_t i = 0; i < cols.Count(); ++i) {
            std::string path;
            if (tm->CollectionTable()->GetCollectionPath(cols.At(i)->COL_ID, path) != DB_OK) break;
            e.Collections.push_back(path);
        }
        CDBJoinKeywordAssetTable::List kws;
        rc = tm->JoinKeywordAssetTable()->GetAssetJoinList(id, kws);
        for (std::size_t i = 0; rc == DB_OK && i < kws.Count(); ++i) {
            std::string path;
            if ((rc = tm->KeywordTable()->GetPath(kws.At(i)->KW_ID, path)) == DB_OK) e.Keywords.push_back(path);
        }
        doc.Assets.push_back(std::move(e));
        if (rc != DB_OK) return rc;
    }
    for (std::int64_t id : usedRoots) {
        const CDBFolderRootRec& r = *roots.Find(id);
        doc.FolderRoots.push_back({r.NAME, r.DISC_ID, r.ROOT_TYPE, r.SYS_PATH, r.GetDBRootPath(), r.VOL_NAME, r.FS_TYPE, r.PNP_ID});
    }
    return DB_OK;
}

int CDBAssetTable::ImportAssetsFromXML(IProgress* progress, const CXMLDocument& doc, bool createCategories,
                                       bool createCollections, const std::string& documents, const std::string& desktop,
                                       const std::map<std::string, std::int64_t>& rootMap) {
    CDBTableSet* tm = TableManager();
    if (!tm || !IsOpen()) return DB_TABLE_NOT_OPEN;
    if (documents.find(">\\") == std::string::npos || desktop.find(">\\") == std::string::npos) return DB_BAD_ARGUMENT;
    CDBFolderRootList roots;
    int rc = tm->FolderRootTable()->GetRecordList(roots, false);
    const CDBTimestamp now = TimestampNow();
    for (std::size_t n = 0; rc == DB_OK && n < doc.Assets.size(); ++n) {
        const CXMLAsset& e = doc.Assets[n];
        if (progress && !progress->Step(std::string(), 1)) return DB_CANCELLED;
        std::string path = e.Folder;
        if (path.rfind("%MyDocuments%", 0) == 0) path = documents + path.substr(13);
        else if (path.rfind("%Desktop%", 0) == 0) path = desktop + path.substr(9);
        const auto close = path.find(">\\");
        if (path.empty() || path[0] != '<' || close == std::string::npos) return DB_BAD_DOCUMENT;
        const std::string rootPath = path.substr(1, close - 1);
        const CDBFolderRootRec* root = nullptr;
        if (auto it = rootMap.find(xbase::upper4(rootPath)); it != rootMap.end() && it->second != 0) root = roots.Find(it->second);
        for (std::size_t i = 0; !root && i < roots.Count(); ++i)
            if (sys::EqualsNoCase(roots.At(i)->GetDBRootPath(), rootPath)) root = roots.At(i);
        if (!root) return DB_BAD_DOCUMENT;
        // The folder below the root, made when missing; an excluded one is passed over.
        int created = 0;
        std::int64_t folderId = 0;
        if ((rc = tm->FolderTable()->GetFolderIDByPath(root->FOLD_RT_ID, path.substr(close + 2), true, false, created,
                                                       folderId, this)) != DB_OK)
            return rc;
        CDBFolderRec folder;
        folder.FOLDER_ID = folderId;
        if ((rc = tm->FolderTable()->GetRecord(folder)) != DB_OK) return rc;
        if (folder.IS_EXCLUDE == 1) continue;
        CDBAssetRec rec;
        std::int64_t id = 0;
        rc = FindAssetID(folderId, e.Name, id);
        const bool isNew = rc == DB_NOT_FOUND;
        if (rc == DB_OK) rc = GetAssetInfo(id, kExportMask, rec);
        else if (isNew) rc = DB_OK;
        if (rc != DB_OK) return rc;
        std::uint64_t mask = 0;
        if (isNew) {
            rec.FOLDER_ID = folderId;
            rec.NAME = e.Name;
            mask |= AssetMask::FOLDER_ID | AssetMask::NAME | AssetMask::FILE_TP_ID | (1ull << 21);
            if (sys::EqualsNoCase(root->ROOT_TYPE, "PhotoDisc")) {
                rec.ISREADONLY = rec.HASEXIFSCN = rec.HASQELDBSC = 1;
                mask |= (1ull << 5) | (1ull << 26) | (1ull << 38);
            }
            const auto dot = e.Name.rfind('.');
            const std::string ext = dot == std::string::npos ? std::string() : e.Name.substr(dot + 1);
            CDBFileTypeRec type;
            rec.FILE_TP_ID = 2;
            if (tm->FileTypeTable()->GetRecordByName(e.FileType, type) == DB_OK) {
                rec.FILE_TP_ID = type.FILE_TP_ID;
            } else if (!ext.empty()) {
                CDBFileTypeList types;
                (void)tm->FileTypeTable()->GetRecordList(&ext, types, nullptr);
                if (types.Count()) rec.FILE_TP_ID = types.At(0)->FILE_TP_ID;
            }
            if (e.ImageType.empty()) {
                if ((rc = ImageTypeFromExtension(e.Name, rec.IMAGE_TYPE)) != DB_OK) return rc;
            } else if (tm->LookupListItemTable()->GetItemIDByKey(1, e.ImageType, rec.IMAGE_TYPE) != DB_OK) {
                rec.IMAGE_TYPE = 0;
            }
        }
        auto text = [&](const std::string& value, std::string& member, std::uint64_t bit) {
            if (value.empty()) return;
            member = value;
            mask |= bit;
        };
        text(e.Caption, rec.CAPTION, AssetMask::CAPTION);
        text(e.Label, rec.LABEL, AssetMask::LABEL);
        text(e.Notes, rec.NOTES, AssetMask::NOTES);
        text(e.Author, rec.AUTHOR, AssetMask::AUTHOR);
        rec.SORT_ORDER = e.SortOrder;
        rec.CRC = e.CRC;
        rec.RATING = e.Rating;
        rec.LMTSCNCMPL = now;
        mask |= AssetMask::SORT_ORDER | (1ull << 3) | (1ull << 25) | (1ull << 15);
        if (!e.DBDate.empty() && CXMLDocument::ParseDateTime(e.DBDate, rec.QELDATE)) mask |= AssetMask::QELDATE;
        rec.FieldMask = mask;
        if ((rc = isNew ? AddRecord(rec) : EditRecord(rec)) != DB_OK) return rc;
        id = rec.ASSET_ID;
        // Keywords, then categories and collections, by path.
        if (!e.Keywords.empty()) {
            (void)tm->JoinKeywordAssetTable()->DeleteRowsOfAsset(id);
            for (const std::string& p : e.Keywords) {
                std::int64_t kw = 0;
                if ((rc = tm->KeywordTable()->FindOrCreatePath(p, true, created, kw)) != DB_OK) return rc;
                if (kw && (rc = tm->JoinKeywordAssetTable()->AddRecords(kw, &id, 1)) != DB_OK) return rc;
            }
        }
        if (!e.Categories.empty()) {
            (void)tm->JoinCategoryAssetTable()->DeleteRowsOfAsset(id);
            for (const std::string& p : e.Categories) {
                std::int64_t cat = 0;
                rc = tm->CategoryTable()->FindOrCreatePath(p, createCategories, 0, created, cat);
                if (rc == DB_NOT_FOUND) continue;  // a category not made here
                if (rc != DB_OK) return rc;
                if ((rc = tm->JoinCategoryAssetTable()->AddRecords(cat, &id, 1)) != DB_OK) return rc;
            }
        }
        if (!e.Collections.empty()) {
            (void)tm->CollectionAssetTable()->DeleteAssetRows(id);
            for (const std::string& p : e.Collections) {
                std::int64_t col = 0;
                rc = tm->CollectionTable()->GetCollectionIDByPath(p, createCollections, 0, created, col);
                if (rc == DB_NOT_FOUND) continue;
                if (rc != DB_OK) return rc;
                if ((rc = tm->CollectionAssetTable()->AddRecords(col, &id, 1)) != DB_OK) return rc;
            }
        }
    }
    return rc;
}

// ---------------------------------------------------------------- copies

int CDBAssetTable::CopyWithSubTablesTo(const std::string& folder, const std::string& alias, IProgress* progress) {
    int rc = CopyTo(folder, alias.empty() ? TableName() : alias.c_str(), progress, false);
    for (const auto& [id, sub] : subTables_)
        if (rc == DB_OK && sub && sub->IsOpen()) rc = sub->CopyTo(folder, nullptr, progress, false);
    return rc;
}

int CDBAssetTable::CopySelectionTo(const std::string& folder, int selection, const CDBIDVector& ids,
                                   IProgress* progress) {
    CDBTableSet* tm = TableManager();
    if (!tm || !IsOpen()) return DB_TABLE_NOT_OPEN;
    for (CDBTableBase* t : std::vector<CDBTableBase*>{tm->FolderTable(), tm->LookupValueItemTable(),
                                                      tm->JoinCategoryAssetTable(), tm->CollectionAssetTable(),
                                                      tm->JoinKeywordAssetTable(), tm->FaceTable(),
                                                      tm->RecognizedPersonTable(), tm->ManualFacePersonTable(),
                                                      tm->PersonTable(), tm->PersonThumbTable(), tm->FaceDescriptorTable()})
        if (!t || !t->IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBIDVector selected;
    int rc = SelectedAssets(*this, tm, selection, ids, true, selected);
    if (rc != DB_OK) return rc;
    std::set<std::int64_t> folderIds;
    rc = CopyRowsOfIDs("ID_ND_TAG", selected, folder, TableName(), progress,
                       [&] { folderIds.insert(GetIDField("FOLDER_ID")); });
    for (const auto& [id, sub] : subTables_)
        if (rc == DB_OK && sub && sub->IsOpen()) rc = sub->ExportSelectedRows(folder, selected, nullptr, progress);
    if (rc == DB_OK) rc = tm->LookupValueItemTable()->CopyRowsOfAssets(folder, selected, progress);
    for (CDBAssetJoinTable* j : std::vector<CDBAssetJoinTable*>{tm->JoinCategoryAssetTable(), tm->CollectionAssetTable(),
                                                                tm->JoinKeywordAssetTable()})
        if (rc == DB_OK) rc = j->CopyAssetRowsTo(folder, selected, progress);
    for (CDBThumbTable* t : tm->ThumbTables())
        if (rc == DB_OK && t->IsOpen()) rc = t->ExportSelectedThumbnails(folder, selected, progress);
    CDBIDVector faceIds, descIds, personIds;
    if (rc == DB_OK) rc = tm->FaceTable()->CopyForExport(folder, selected, progress, faceIds, descIds);
    if (rc == DB_OK) rc = tm->FaceDescriptorTable()->CopyForExport(folder, descIds, progress);
    if (rc == DB_OK) rc = tm->RecognizedPersonTable()->CopyForExport(folder, descIds, progress, personIds);
    if (rc == DB_OK) rc = tm->ManualFacePersonTable()->CopyForExport(folder, faceIds, progress, personIds);
    if (rc == DB_OK) rc = tm->PersonTable()->CopyForExport(folder, personIds, progress);
    if (rc == DB_OK) rc = tm->PersonThumbTable()->CopyForExport(folder, personIds, progress);
    if (rc == DB_OK)
        rc = tm->FolderTable()->CopyFoldersForExport(folder, CDBIDVector(folderIds.begin(), folderIds.end()), progress);
    return rc;
}

int CDBAssetTable::CopyBackupAssetsTo(const std::string& folder, int value, std::int64_t categoryRootId,
                                      const std::string& alias, IProgress* progress) {
    CDBTableSet* tm = TableManager();
    CDBBackupAssetTable* backup = tm ? tm->BackupAssetTable() : nullptr;
    if (!backup || !backup->IsOpen()) return DB_NO_BACKUP_TABLE;
    for (CDBTableBase* t : std::vector<CDBTableBase*>{tm->LookupValueItemTable(), tm->JoinCategoryAssetTable(),
                                                      tm->CollectionAssetTable(), tm->JoinKeywordAssetTable(),
                                                      tm->JoinSyncDeviceAssetTable(), tm->FolderTable(),
                                                      tm->FolderRootTable()})
        if (!t || !t->IsOpen()) return DB_TABLE_NOT_OPEN;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // The backup's own Asset table: these columns and tags, counting its ids
    // and stamping its rows itself.
    xbase::Field4info fields = data_->fieldInfo();
    for (auto& f : fields.items) {
        if (f.name == "ASSET_ID") f.nulls = xbase::r4autoIncrement;
        if (f.name == "TS") f.nulls = xbase::r4autoTimestamp;
    }
    xbase::Tag4info tags = data_->tagInfo();
    CDBAssetTable copy(catalog_);
    int rc = copy.CreateFromInfo("ASSET_ID", &fields, &tags, nullptr, 0x3F);
    if (rc == DB_OK) rc = tm->FolderTable()->BuildBackupFolderTables(folder, value, &copy, progress);
    // The backed-up assets, in id order, each under its name and folder in the backup.
    std::map<std::int64_t, std::int64_t> renumbered;
    CDBIDVector oldIds;
    std::vector<CDBBackupAssetEntry> entries;
    if (rc == DB_OK) rc = backup->GetEntries(entries);
    for (std::size_t i = 0; rc == DB_OK && i < entries.size(); ++i) {
        const CDBBackupAssetEntry& e = entries[i];
        if (CheckAssetExists(e.AssetID) != DB_OK) continue;
        const auto slash = e.TargetLocation.rfind('\\');
        const std::string name = slash == std::string::npos ? e.TargetLocation : e.TargetLocation.substr(slash + 1);
        if ((rc = CopyRecordTo(copy, [&] {
                 copy.SetIDField("FOLDER_ID", e.FolderID);
                 copy.SetFieldText("NAME", name);
             })) != DB_OK)
            break;
        const std::int64_t newId = copy.GetIDField("ASSET_ID");
        std::int64_t& slot = renumbered[e.AssetID];
        if (slot <= 0) slot = newId;
        oldIds.push_back(e.AssetID);
        rc = backup->SetNewAssetID(e.AssetID, newId);
    }
    if (rc == DB_OK) rc = copy.CopyWithSubTablesTo(folder, alias.empty() ? TableName() : alias, progress);
    copy.Close();
    for (const auto& [id, sub] : subTables_)
        if (rc == DB_OK && sub && sub->IsOpen()) rc = sub->ExportSelectedRows(folder, oldIds, &renumbered, progress);
    if (rc == DB_OK) rc = tm->LookupValueItemTable()->CopyTableRemapped(folder, &renumbered, nullptr, progress);
    if (rc == DB_OK) rc = tm->JoinCategoryAssetTable()->CopyTableForBackup(folder, value, categoryRootId, "", progress);
    if (rc == DB_OK) rc = tm->CollectionAssetTable()->CopyTableForBackup(folder, value, 0, "", progress);
    if (rc == DB_OK) rc = tm->JoinKeywordAssetTable()->CopyTableForBackup(folder, value, 0, "", progress);
    for (CDBThumbTable* t : tm->ThumbTables())
        if (rc == DB_OK && t->IsOpen()) rc = t->ExportThumbnailsRenumbered(folder, &renumbered, "", progress);
    return rc;
}

}  // namespace cat
