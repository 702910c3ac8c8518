// The table manager: makes every table object of one catalog, opens and
// closes them in a fixed order, creates a new catalog's tables and writes its
// "ver.bin" version file, and prepares the optimisation groups.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "catalog/api/db_catalog_work.h"
#include "catalog/engine/db_codes.h"
#include "catalog/engine/db_xml_document.h"
#include "catalog/engine/db_update_notif.h"  // the notifications the tables post
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBConnectionCore;

class CDBTableManager : public CDBTableSet, public IDBCatalogWork {
public:
    explicit CDBTableManager(CDBConnectionCore* core);
    ~CDBTableManager() override;

    int ConfigExists(int& exists);
    int CreateTables();
    int OpenTables(int rebuild);
    // Reads the thumbnail definitions (writing the defaults into an empty
    // table) and opens one thumbnail table per definition, re-creating a
    // missing or corrupted one empty with a warning.
    int OpenThumbnailTables(int rebuild);
    int InitializeCatalog();
    // Opens the metadata sub-tables named in FieldSetTable and registers
    // them with the Asset table; on a reopen the known ones are reopened.
    // A sub-table that cannot be opened stays closed (and registered).
    int OpenSubTables();
    // Opens a table whose loss costs only its own rows: a missing file is
    // made anew, empty, with a warning in the error log.
    int OpenOrRecreate(CDBTableBase& table, int rebuild, bool& recreated);
    // Opens the asset types and their join with the file types. A catalog
    // made before these tables existed gets them on its first writable open,
    // with the default asset type linked to the folder-entry file type.
    int OpenAssetTypeTables(int rebuild);
    int WriteVersionFile(const std::string* folder) override;
    int CloseTables() override;
    // Closes every table and opens them again (no index rebuild).
    int ReopenTables() override;
    // Prepares the tables of the optimisation groups of the flags: buffered,
    // and with their whole-table locks queued unless bit 0x100 is set.
    int StartOptimization(unsigned flags);
    int EndOptimization(unsigned flags);

    CDBConnectionCore* Core() const { return core_; }

    // ---- whole-catalog work (copies, exchange, merges, upkeep) ----
    int CopyTablesTo(const std::string& target, unsigned flags, std::int64_t value, IProgress* progress) override;
    int ExportTables(unsigned flags, const std::string& target, const std::int64_t* assetIds, int count,
                     const std::string& documents, const std::string& desktop, IProgress* progress) override;
    int ExportToXML(unsigned flags, unsigned parts, const std::string& file, const CDBIDVector& assetIds,
                    const std::string& documents, const std::string& desktop, IProgress* progress) override;
    int ImportFromConnection(CDBInterfaceContext& source, unsigned short flags, const CDBFolderRootRec* replacement,
                             const std::string& documents, const std::string& desktop, const CDBFolderRootMap* rootMap,
                             IProgress* progress) override;
    int ImportFromFolder(const std::string& folder, unsigned short flags, const CDBFolderRootRec* replacement,
                         const std::string& documents, const std::string& desktop, const CDBFolderRootMap* rootMap,
                         bool skipDiscCheck, IProgress* progress) override;
    int ImportFromXML(const std::string& file, unsigned flags, int createCategories, int createCollections,
                      const std::string& documents, const std::string& desktop, const CDBFolderRootMap& rootMap,
                      IProgress* progress) override;
    int GetFolderRootsFromCatalog(const std::string& folder, CDBFolderRootList& roots) override;
    int GetFolderRootsFromXML(const std::string& file, CDBFolderRootList& roots) override;
    bool IsPhotoDiscCatalog(const std::string& folder) override;
    int GetCatalogVersionFromConfig(const std::string& folder) override;
    int PackTables(int step, IProgress* progress) override;
    int CompressMemos(int step, IProgress* progress) override;
    int ReindexTables(int step, IProgress* progress) override;
    int CompactThumbnailTables(int step, IProgress* progress) override;
    int SwapCatalogFolder(const std::string& incoming) override;
    int RunOnCopy(const std::function<int(IDBCatalogWork& copy)>& work) override;
    // "%d.%d.%d" of the Config table's version.
    int GetVersionText(std::string& text);

    // The tables that keep what users organise (categories, keywords,
    // collections, people and faces, imports, sync devices, backups).
    std::vector<CDBTableBase*> OrganisingTables() const;

private:
    // Opens the tables in turn; the first failure ends it.
    int OpenAll(std::initializer_list<CDBTableBase*> tables, int rebuild);
    // Makes the organising tables of a catalog that has none of them yet.
    int AddMissingOrganisingTables();

    // The folder a copy goes into (the target path without its last part),
    // made with its parents.
    int prepareTargetFolder(const std::string& target, std::string& folder);
    // An exchange document of this catalog's version (1052 otherwise, and
    // for a file that is missing or does not read).
    int readDocument(const std::string& file, CXMLDocument& doc);
    // Runs the upkeep operation over the tables in turn; the first failure
    // ends it. The end is reported as step "%d,%s" with the closing text.
    int runPass(int step, IProgress* progress, const std::vector<CDBTableBase*>& tables,
                int (CDBTableBase::*op)(int, IProgress*));

    CDBConnectionCore* core_;
    std::set<CDBTableBase*> addedTables_;  // organising tables the catalog lacked at this open
    bool initializing_ = false;  // a new catalog: its thumbnail tables are made without a warning
};

}  // namespace cat
