// The table manager: makes every table object of one catalog, opens and
// closes them in a fixed order, creates a new catalog's tables and writes its
// "ver.bin" version file, and prepares the optimisation groups.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_codes.h"
#include "catalog/engine/db_update_notif.h"  // the notifications the tables post
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBConnectionCore;

class CDBTableManager : public CDBTableSet {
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
    int WriteVersionFile(const std::string* folder);
    int CloseTables();
    // Prepares the tables of the optimisation groups of the flags: buffered,
    // and with their whole-table locks queued unless bit 0x100 is set.
    int StartOptimization(unsigned flags);
    int EndOptimization(unsigned flags);

    CDBConnectionCore* Core() const { return core_; }

private:
    CDBConnectionCore* core_;
    bool initializing_ = false;  // a new catalog: its thumbnail tables are made without a warning
};

}  // namespace cat
