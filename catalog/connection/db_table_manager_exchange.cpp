// The table manager's whole-catalog work: copies of the catalog for backup
// sets and exports, the exchange document, merges of other catalogs, looks
// into other catalog folders and the upkeep passes. Each walks the tables
// in a fixed order and stops at the first table that fails.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/api/db_folder_interface.h"
#include "catalog/connection/db_connection.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/engine/db_catalog_folder.h"
#include "catalog/engine/db_export_info.h"
#include "catalog/engine/db_progress.h"
#include "catalog/engine/db_progress_texts.h"
#include "catalog/engine/db_xml_file.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_config_table.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_import_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_defn_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/eventlog.h"
#include "platform/system/fs.h"

namespace cat {

namespace fs = std::filesystem;

namespace {

// Memo compression of the kit for the copies made while it lives.
class CompressedCopies {
public:
    explicit CompressedCopies(xbase::Code4* code) : code_(code) {
        if (code_) code_->memoCompress = 1;
    }
    ~CompressedCopies() {
        if (code_) code_->memoCompress = 0;
    }

private:
    xbase::Code4* code_;
};

// Copies the tables in turn, each with its rows or, for empty, as an empty
// table.
int CopyEach(std::initializer_list<CDBTableBase*> tables, const std::string& folder, bool empty, IProgress* progress) {
    for (CDBTableBase* t : tables)
        if (const int rc = t->CopyTo(folder, nullptr, progress, empty); rc != DB_OK) return rc;
    return DB_OK;
}

int Announce(IProgress* progress, unsigned id) {
    return progress && !progress->Step(StepText(id), 1) ? DB_CANCELLED : DB_OK;
}

CDBFolderRootRec RootOfEntry(const CXMLFolderRoot& e) {
    CDBFolderRootRec r;
    r.NAME = e.Name;
    r.DISC_ID = e.DiscID;
    r.ROOT_TYPE = e.RootType;
    r.SYS_PATH = e.SysPath;
    r.VOL_NAME = e.VolumeLabel;
    r.FS_TYPE = e.FileSystemType;
    r.PNP_ID = e.PnPID;
    return r;
}

}  // namespace

int CDBTableManager::GetVersionText(std::string& text) { return config_->GetVersionString(text); }

int CDBTableManager::prepareTargetFolder(const std::string& target, std::string& folder) {
    // The target path without its last part (a path ending in a separator
    // names the folder itself).
    std::string path = target;
    const auto cut = path.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        sys::DebugOut("New Folder Failed: %s\n", folder.c_str());
        return core_->ReportWindowsError(ec ? ec.value() : ENOTDIR);
    }
    return DB_OK;
}

int CDBTableManager::CopyTablesTo(const std::string& target, unsigned flags, std::int64_t value, IProgress* progress) {
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, static_cast<int>(thumbs_.size()) + 39);
    std::string folder;
    int rc = prepareTargetFolder(target, folder);
    if (rc != DB_OK) return rc;
    CompressedCopies compressed(core_->Code4());
    rc = config_->CopyTo(folder, nullptr, progress, false);
    if (rc == DB_OK) rc = categoryRoot_->CopyTableWithoutRoot(folder, flags, value, "", progress);
    if (rc == DB_OK) rc = category_->CopyTableWithoutRoot(folder, flags, value, "", progress);
    if (rc == DB_OK) rc = collectionRoot_->CopyTableWithoutRoot(folder, flags, 0, "", progress);
    if (rc == DB_OK) rc = collection_->CopyTableWithoutRoot(folder, flags, 0, "", progress);
    if (rc == DB_OK) rc = collectionQuery_->CopyTableWithoutRoot(folder, flags, 0, "", progress);
    if (rc == DB_OK)
        rc = CopyEach({keyword_.get(), importRoot_.get(), import_.get(), thumbDefn_.get(), dateInfo_.get(),
                       activity_.get(), joinActivity_.get(), fileType_.get(), assetType_.get()},
                      folder, false, progress);
    if (rc == DB_OK) rc = CopyEach({joinSyncDevice_.get(), syncDevice_.get()}, folder, true, progress);
    if (rc == DB_OK)
        rc = CopyEach({joinAssetTypeFileType_.get(), fieldSetField_.get(), lookupList_.get(), lookupListItem_.get(),
                       fieldSetTable_.get()},
                      folder, false, progress);
    if (rc == DB_OK)
        rc = CopyEach({backupRoot_.get(), backupUnit_.get(), joinBackup_.get(), ftsWord_.get(), ftsJoin_.get()}, folder,
                      true, progress);
    // The assets the backup selects, with their folders, assignments and thumbnails.
    if (rc == DB_OK) rc = asset_->CopyBackupAssetsTo(folder, static_cast<int>(flags), value, "", progress);
    if (rc == DB_OK)
        rc = CopyEach({person_.get(), personThumb_.get(), recognizedPerson_.get(), manualFacePerson_.get(), face_.get(),
                       faceDescriptor_.get()},
                      folder, true, progress);
    return rc;
}

int CDBTableManager::ExportTables(unsigned, const std::string& target, const std::int64_t* assetIds, int count,
                                  const std::string& documents, const std::string& desktop, IProgress* progress) {
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, static_cast<int>(thumbs_.size()) + 39);
    std::string folder;
    int rc = prepareTargetFolder(target, folder);
    if (rc != DB_OK) return rc;
    const bool whole = count == 0;
    const CDBIDVector ids = whole || !assetIds ? CDBIDVector() : CDBIDVector(assetIds, assetIds + count);
    {
        CompressedCopies compressed(core_->Code4());
        rc = CopyEach({config_.get(), categoryRoot_.get(), category_.get(), collectionRoot_.get(), collection_.get()},
                      folder, false, progress);
        if (rc == DB_OK)
            rc = whole ? collectionAsset_->CopyWholeTable(folder, "", progress)
                       : collectionAsset_->CopyAssetRowsTo(folder, ids, progress);
        if (rc == DB_OK) rc = collectionQuery_->CopyWholeTable(folder, "", progress);
        if (rc == DB_OK) rc = keyword_->CopyTo(folder, nullptr, progress, false);
        if (rc == DB_OK && whole) rc = CopyEach({folderRoot_.get(), folder_.get()}, folder, false, progress);
        if (rc == DB_OK) rc = CopyEach({importRoot_.get(), import_.get()}, folder, !whole, progress);
        if (rc == DB_OK) rc = thumbDefn_->CopyTo(folder, nullptr, progress, false);
        if (whole)
            for (CDBThumbTable* t : ThumbTables())
                if (rc == DB_OK && t->IsOpen()) rc = t->CopyTo(folder, nullptr, progress, false);
        if (rc == DB_OK) rc = CopyEach({fileType_.get(), assetType_.get()}, folder, false, progress);
        if (rc == DB_OK && whole) rc = joinCategory_->CopyWholeTable(folder, "", progress);
        if (rc == DB_OK && whole) rc = joinKeyword_->CopyWholeTable(folder, "", progress);
        if (rc == DB_OK) rc = CopyEach({joinSyncDevice_.get(), syncDevice_.get()}, folder, true, progress);
        if (rc == DB_OK)
            rc = CopyEach({joinAssetTypeFileType_.get(), fieldSetField_.get(), lookupList_.get(), lookupListItem_.get(),
                           dateInfo_.get(), activity_.get(), joinActivity_.get()},
                          folder, false, progress);
        if (rc == DB_OK && whole) rc = lookupValueItem_->CopyWholeTable(folder, nullptr, progress);
        if (rc == DB_OK) rc = fieldSetTable_->CopyTo(folder, nullptr, progress, false);
        if (rc == DB_OK)
            rc = CopyEach({backupRoot_.get(), backupUnit_.get(), joinBackup_.get(), ftsJoin_.get(), ftsWord_.get()},
                          folder, true, progress);
        if (rc == DB_OK && !whole) rc = asset_->CopySelectionTo(folder, CDBAssetTable::kSelectAssets, ids, progress);
        if (rc == DB_OK && whole)
            rc = CopyEach({faceDescriptor_.get(), person_.get(), personThumb_.get(), recognizedPerson_.get(),
                           manualFacePerson_.get(), face_.get()},
                          folder, false, progress);
        if (rc == DB_OK && whole) rc = asset_->CopyWithSubTablesTo(folder, "", progress);
    }
    // Written in every case, also after a failure.
    if (!WriteExportInfo(folder, documents, desktop) && rc == DB_OK) rc = core_->ReportWindowsError(EIO);
    return rc;
}

int CDBTableManager::ExportToXML(unsigned flags, unsigned parts, const std::string& file, const CDBIDVector& assetIds,
                                 const std::string& documents, const std::string& desktop, IProgress* progress) {
    if (!(parts & (kXmlPartAssets | kXmlPartKeywords | kXmlPartCategories))) return DB_BAD_ARGUMENT;
    int steps = 1;
    for (unsigned bit : {kXmlPartAssets, kXmlPartKeywords, kXmlPartCategories}) steps += (parts & bit) ? 1 : 0;
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, steps);
    std::string folder;
    int rc = prepareTargetFolder(file, folder);
    if (rc != DB_OK) return rc;
    CXMLDocument doc;
    if ((rc = GetVersionText(doc.Version)) != DB_OK) return rc;
    if (parts & kXmlPartKeywords) {
        if ((rc = Announce(progress, IDS_DB_STEP_EXPORT_KEYWORDS)) == DB_OK) rc = keyword_->ExportXml(doc);
    }
    if (rc == DB_OK && (parts & kXmlPartCategories)) {
        if ((rc = Announce(progress, IDS_DB_STEP_EXPORT_CATEGORIES)) == DB_OK) rc = category_->ExportXml(doc);
    }
    if (rc == DB_OK && (parts & kXmlPartAssets)) {
        if ((rc = Announce(progress, IDS_DB_STEP_EXPORT_ASSETS)) == DB_OK)
            rc = asset_->ExportAssetsToXML(static_cast<int>(flags), assetIds, doc, documents, desktop);
    }
    if (rc != DB_OK) return rc;
    // Written whole or not at all.
    const std::string bytes = WriteCatalogXml(doc);
    sys::AtomicFile out;
    if (!out.Open(file) || !out.Write(bytes.data(), bytes.size()) || !out.Commit(true)) return DB_BAD_ARGUMENT;
    return DB_OK;
}

int CDBTableManager::ImportFromConnection(CDBInterfaceContext& source, unsigned short flags,
                                          const CDBFolderRootRec* replacement, const std::string& documents,
                                          const std::string& desktop, const CDBFolderRootMap* rootMap,
                                          IProgress* progress) {
    CDBTableSet* theirs = source.TableManager();
    if (!theirs) return DB_NOT_CONNECTED;
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, static_cast<int>(thumbs_.size()) + 31);
    auto merge = [&](CDBTableBase* mine, CDBTableBase* other) {
        if (!other) return DB_TABLE_NOT_OPEN;
        return mine->MergeFrom(*other, flags, progress);
    };
    int rc = DB_OK;
    const std::pair<CDBTableBase*, CDBTableBase*> first[] = {
        {config_.get(), theirs->ConfigTable()},
        {thumbDefn_.get(), theirs->ThumbDefnTable()},
        {activity_.get(), theirs->ActivityTable()},
        {joinActivity_.get(), theirs->JoinActivityAssetTable()},
        {assetType_.get(), theirs->AssetTypeTable()},
        {fileType_.get(), theirs->FileTypeTable()},
        {joinAssetTypeFileType_.get(), theirs->JoinAssetTypeFileTypeTable()},
        {lookupList_.get(), theirs->LookupListTable()},
        {lookupListItem_.get(), theirs->LookupListItemTable()},
        {fieldSetField_.get(), theirs->FieldSetFieldTable()},
        {fieldSetTable_.get(), theirs->FieldSetTableTable()},
        {categoryRoot_.get(), theirs->CategoryRootTable()},
        {category_.get(), theirs->CategoryTable()},
        {collectionRoot_.get(), theirs->CollectionRootTable()},
        {collection_.get(), theirs->CollectionTable()},
        {collectionQuery_.get(), theirs->CollectionQueryTable()},
        {keyword_.get(), theirs->KeywordTable()},
    };
    for (const auto& [mine, other] : first)
        if (rc == DB_OK) rc = merge(mine, other);
    if (rc == DB_OK)
        rc = folderRoot_->MergeFromWithRootMap(*theirs->FolderRootTable(), flags, replacement, rootMap, progress);
    if (rc == DB_OK)
        rc = folder_->MergeFolderTreeFrom(*theirs->FolderTable(), flags, documents.empty() ? nullptr : &documents,
                                          desktop.empty() ? nullptr : &desktop, progress);
    for (const auto& [mine, other] : {std::pair<CDBTableBase*, CDBTableBase*>{importRoot_.get(), theirs->ImportRootTable()},
                                      {import_.get(), theirs->ImportTable()},
                                      {person_.get(), theirs->PersonTable()},
                                      {personThumb_.get(), theirs->PersonThumbTable()},
                                      {asset_.get(), theirs->AssetTable()}})
        if (rc == DB_OK) rc = merge(mine, other);
    // Each thumbnail table takes the other catalog's of the same definition.
    for (const auto& [id, thumbs] : thumbs_) {
        if (rc != DB_OK) break;
        if (CDBThumbTable* other = theirs->ThumbTable(id); other && other->IsOpen() && thumbs->IsOpen())
            rc = thumbs->MergeFrom(*other, flags, progress);
    }
    for (const auto& [mine, other] :
         {std::pair<CDBTableBase*, CDBTableBase*>{faceDescriptor_.get(), theirs->FaceDescriptorTable()},
          {recognizedPerson_.get(), theirs->RecognizedPersonTable()},
          {face_.get(), theirs->FaceTable()},
          {manualFacePerson_.get(), theirs->ManualFacePersonTable()},
          {dateInfo_.get(), theirs->DateInfoTable()},
          {syncDevice_.get(), theirs->SyncDeviceTable()},
          {joinSyncDevice_.get(), theirs->JoinSyncDeviceAssetTable()},
          {joinCategory_.get(), theirs->JoinCategoryAssetTable()},
          {collectionAsset_.get(), theirs->CollectionAssetTable()},
          {joinKeyword_.get(), theirs->JoinKeywordAssetTable()},
          {lookupValueItem_.get(), theirs->LookupValueItemTable()},
          {backupRoot_.get(), theirs->BackupRootTable()},
          {backupUnit_.get(), theirs->BackupUnitTable()},
          {joinBackup_.get(), theirs->JoinBackupAssetTable()}})
        if (rc == DB_OK) rc = merge(mine, other);
    // The assets whose face data the merge touched have it written again.
    if (rc == DB_OK) {
        CDBIDVector touched, more;
        face_->GetMergedAssetIDs(touched);
        recognizedPerson_->GetAssetIDsOfMergedDescriptors(more);
        touched.insert(touched.end(), more.begin(), more.end());
        if (!touched.empty()) rc = asset_->SetFaceEmbedPending(touched, 1);
    }
    return rc;
}

int CDBTableManager::ImportFromFolder(const std::string& folder, unsigned short flags,
                                      const CDBFolderRootRec* replacement, const std::string& documents,
                                      const std::string& desktop, const CDBFolderRootMap* rootMap, bool skipDiscCheck,
                                      IProgress* progress) {
    if (!skipDiscCheck && IsPhotoDiscCatalog(folder)) return DB_PHOTO_DISC_CATALOG;
    CDBConnection other;
    int rc = other.Connect(folder, DB_MODE_EXCLUSIVE);
    if (rc == DB_OK) rc = ImportFromConnection(*other.Core(), flags, replacement, documents, desktop, rootMap, progress);
    other.Disconnect();
    return rc;
}

int CDBTableManager::readDocument(const std::string& file, CXMLDocument& doc) {
    std::string version;
    if (!ReadCatalogXmlFile(file, doc) || GetVersionText(version) != DB_OK || doc.Version != version) return DB_BAD_DOCUMENT;
    return DB_OK;
}

int CDBTableManager::ImportFromXML(const std::string& file, unsigned, int createCategories, int createCollections,
                                   const std::string& documents, const std::string& desktop,
                                   const CDBFolderRootMap& rootMap, IProgress* progress) {
    CXMLDocument doc;
    if (const int read = readDocument(file, doc); read != DB_OK) return read;
    if (auto* p = dynamic_cast<CDBProgress*>(progress))
        p->SetRange(0, static_cast<int>(doc.Keywords.size() + doc.Categories.size() + doc.FolderRoots.size() +
                                        doc.Assets.size()));
    int rc = Announce(progress, IDS_DB_STEP_IMPORT_KEYWORDS);
    if (rc == DB_OK) rc = keyword_->ImportXml(progress, doc, 0);
    if (rc == DB_OK) rc = Announce(progress, IDS_DB_STEP_IMPORT_CATEGORIES);
    if (rc == DB_OK) rc = category_->ImportXml(progress, doc, 0);
    if (rc == DB_OK) rc = Announce(progress, IDS_DB_STEP_IMPORT_FOLDER_ROOTS);
    CDBFolderRootMap roots = rootMap;
    if (rc == DB_OK) {
        std::vector<CDBFolderRootRec> entries;
        for (const CXMLFolderRoot& e : doc.FolderRoots) entries.push_back(RootOfEntry(e));
        rc = folderRoot_->ImportRootsFromEntries(progress, entries, roots);
    }
    if (rc == DB_OK) rc = Announce(progress, IDS_DB_STEP_IMPORT_ASSETS);
    if (rc == DB_OK)
        rc = asset_->ImportAssetsFromXML(progress, doc, createCategories != 0, createCollections != 0, documents,
                                         desktop, roots);
    return rc;
}

int CDBTableManager::GetFolderRootsFromCatalog(const std::string& folder, CDBFolderRootList& roots) {
    if (IsPhotoDiscCatalog(folder)) return DB_PHOTO_DISC_CATALOG;
    CDBConnection other;
    int rc = other.Connect(folder, DB_MODE_EXCLUSIVE);
    if (rc == DB_OK) rc = other.GetFolderInterface()->GetLocalFolderRootRecs(&roots);
    other.Disconnect();
    return rc;
}

int CDBTableManager::GetFolderRootsFromXML(const std::string& file, CDBFolderRootList& roots) {
    CXMLDocument doc;
    if (const int read = readDocument(file, doc); read != DB_OK) return read;
    std::vector<CDBFolderRootRec> entries, local;
    for (const CXMLFolderRoot& e : doc.FolderRoots) entries.push_back(RootOfEntry(e));
    CDBFolderRootTable::GetLocalRootsFromEntries(entries, local);
    for (CDBFolderRootRec& r : local) {
        const std::int64_t key = r.FOLD_RT_ID;
        (void)roots.Add(key, std::make_unique<CDBFolderRootRec>(r));
    }
    return DB_OK;
}

bool CDBTableManager::IsPhotoDiscCatalog(const std::string& folder) { return IsPhotoDiscCatalogFolder(folder); }

int CDBTableManager::GetCatalogVersionFromConfig(const std::string& folder) { return CatalogGenerationInFolder(folder); }

int CDBTableManager::runPass(int step, IProgress* progress, const std::vector<CDBTableBase*>& tables,
                             int (CDBTableBase::*op)(int, IProgress*)) {
    int rc = DB_OK;
    for (CDBTableBase* t : tables) {
        if (!t || !t->IsOpen()) continue;
        if ((rc = (t->*op)(step, progress)) != DB_OK) return rc;
        if (auto* p = dynamic_cast<CDBProgress*>(progress); p && p->Cancelled()) return DB_CANCELLED;
    }
    if (progress && !progress->Step(std::to_string(step) + "," + StepText(IDS_DB_STEP_DONE), 0)) return DB_CANCELLED;
    return rc;
}

int CDBTableManager::CompressMemos(int step, IProgress* progress) {
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, 19);
    return runPass(step, progress,
                   {asset_.get(), backupRoot_.get(), backupUnit_.get(), joinBackup_.get(), syncDevice_.get(),
                    dateInfo_.get(), activity_.get(), joinActivity_.get(), joinSyncDevice_.get()},
                   &CDBTableBase::CompressMemo);
}

namespace {

// The tables of the pack, in its order from date info on.
std::vector<CDBTableBase*> TailOfPack(const CDBTableSet& t) {
    return {t.DateInfoTable(),          t.ActivityTable(),        t.JoinActivityAssetTable(), t.JoinCategoryAssetTable(),
            t.JoinKeywordAssetTable(),  t.SyncDeviceTable(),      t.JoinSyncDeviceAssetTable(), t.FileTypeTable(),
            t.AssetTypeTable(),         t.JoinAssetTypeFileTypeTable(), t.LookupValueItemTable(), t.FieldSetFieldTable(),
            t.LookupListTable(),        t.LookupListItemTable(),  t.FieldSetTableTable(),     t.BackupRootTable(),
            t.BackupUnitTable(),        t.JoinBackupAssetTable(), t.FTSWordTable(),           t.FTSJoinTable(),
            t.FaceTable(),              t.RecognizedPersonTable(), t.ManualFacePersonTable(), t.PersonTable(),
            t.PersonThumbTable(),       t.FaceDescriptorTable(),  t.ConfigTable()};
}

}  // namespace

int CDBTableManager::PackTables(int step, IProgress* progress) {
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, 39);
    std::vector<CDBTableBase*> order{asset_.get(),          category_.get(),      categoryRoot_.get(), collection_.get(),
                                     collectionRoot_.get(), collectionAsset_.get(), collectionQuery_.get(),
                                     keyword_.get(),        folder_.get(),        folderRoot_.get(),   import_.get(),
                                     importRoot_.get(),     thumbDefn_.get()};
    const std::vector<CDBTableBase*> tail = TailOfPack(*this);
    order.insert(order.end(), tail.begin(), tail.end());
    return runPass(step, progress, order, &CDBTableBase::Pack);
}

int CDBTableManager::ReindexTables(int step, IProgress* progress) {
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, static_cast<int>(thumbs_.size()) + 39);
    std::vector<CDBTableBase*> order{asset_.get(),           category_.get(),        categoryRoot_.get(),
                                     collectionAsset_.get(), collectionQuery_.get(), collection_.get(),
                                     collectionRoot_.get(),  keyword_.get(),         folder_.get(),
                                     folderRoot_.get(),      import_.get(),          importRoot_.get()};
    for (CDBThumbTable* t : ThumbTables()) order.push_back(t);
    order.push_back(thumbDefn_.get());
    const std::vector<CDBTableBase*> tail = TailOfPack(*this);
    order.insert(order.end(), tail.begin(), tail.end());
    return runPass(step, progress, order, &CDBTableBase::Reindex);
}

int CDBTableManager::CompactThumbnailTables(int step, IProgress* progress) {
    long total = 12;
    for (CDBThumbTable* t : ThumbTables()) {
        long n = 0;
        if (t->IsOpen() && t->GetRecordCount(true, n) == DB_OK) total += n;
    }
    if (auto* p = dynamic_cast<CDBProgress*>(progress)) p->SetRange(0, static_cast<int>(total));
    if (progress && !progress->Step(std::to_string(step) + "," + StepText(IDS_DB_STEP_COMPACT_THUMBNAILS), 0))
        return DB_CANCELLED;
    for (CDBThumbTable* t : ThumbTables())
        if (t->IsOpen())
            if (const int rc = t->Compact(); rc != DB_OK) return rc;
    return DB_OK;
}

int CDBTableManager::ReopenTables() {
    int rc = CloseTables();
    if (rc == DB_OK) rc = OpenTables(0);
    return rc;
}

}  // namespace cat

namespace cat {

namespace {

// A sibling of the catalog folder named "Temp", "Temp1", "Temp2", ... (the
// first that does not exist).
std::string WorkFolderBeside(const std::string& catalogFolder) {
    std::string bare = catalogFolder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    const fs::path parent = fs::path(bare).parent_path();
    std::error_code ec;
    for (int n = 0;; ++n) {
        const fs::path candidate = parent / (n == 0 ? std::string("Temp") : "Temp" + std::to_string(n));
        if (!fs::exists(candidate, ec)) return candidate.string();
    }
}

// Deletes the files of the folder (read-only ones too), then the folder;
// sub-folders stay, and with them the folder.
void RemoveFilesAndFolder(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, e2);
        fs::remove(it->path(), e2);
    }
    fs::remove(folder, ec);
}

}  // namespace

int CDBTableManager::SwapCatalogFolder(const std::string& incoming) {
    std::string catalog = core_->Path();
    while (catalog.size() > 1 && catalog.back() == '/') catalog.pop_back();
    std::string restored = incoming;
    while (restored.size() > 1 && restored.back() == '/') restored.pop_back();
    int rc = CloseTables();
    if (rc != DB_OK) return rc;
    const std::string aside = WorkFolderBeside(catalog);
    std::error_code ec;
    fs::rename(catalog, aside, ec);
    if (ec) {
        rc = core_->ReportWindowsError(ec.value());
        (void)OpenTables(0);
        return rc;
    }
    fs::rename(restored, catalog, ec);
    if (!ec && (rc = OpenTables(0)) == DB_OK) {
        RemoveFilesAndFolder(aside);
        return DB_OK;
    }
    // The incoming folder did not take: everything goes back.
    if (ec) rc = core_->ReportWindowsError(ec.value());
    else (void)CloseTables();
    std::error_code back;
    if (!ec) fs::rename(catalog, restored, back);
    fs::rename(aside, catalog, back);
    (void)OpenTables(0);
    return rc;
}

int CDBTableManager::RunOnCopy(const std::function<int(IDBCatalogWork& copy)>& work) {
    std::string catalog = core_->Path();
    while (catalog.size() > 1 && catalog.back() == '/') catalog.pop_back();
    // A consistent copy: every table written out and closed while its files
    // are copied.
    int rc = CloseTables();
    if (rc != DB_OK) return rc;
    const std::string copy = WorkFolderBeside(catalog);
    std::error_code ec;
    fs::copy(catalog, copy, fs::copy_options::recursive, ec);
    if (ec) rc = core_->ReportWindowsError(ec.value());
    const int reopened = OpenTables(0);
    if (rc == DB_OK) rc = reopened;
    if (rc == DB_OK) {
        CDBConnection other;
        rc = other.Connect(copy, DB_MODE_EXCLUSIVE);
        if (rc == DB_OK) rc = work(*other.Core()->TableManager());
        other.Disconnect();
    }
    if (rc == DB_OK) rc = SwapCatalogFolder(copy);
    if (rc != DB_OK) fs::remove_all(copy, ec);
    return rc;
}

}  // namespace cat
