// The whole-catalog work of the maintenance interface, which the table
// manager of the connection does: copies of the catalog's tables for a
// backup or an export, the exchange document, merges of other catalogs,
// looks into other catalog folders, the upkeep passes, and closing and
// reopening every table around file work.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_table_base.h"
#include "catalog/tables/db_folder_root_table.h"

namespace cat {

class CDBInterfaceContext;

// Catalog root path (as another catalog names its roots) to a root here.
using CDBFolderRootMap = CDBFolderRootTable::PathIDMap;

// Parts of an exchange document.
inline constexpr unsigned kXmlPartAssets = 0x4;
inline constexpr unsigned kXmlPartKeywords = 0x2;
inline constexpr unsigned kXmlPartCategories = 0x1;

class IDBCatalogWork {
public:
    virtual ~IDBCatalogWork() = default;

    // The catalog of a backup set: every table, those of the assets as the
    // backup's asset table selects them, into the folder of the target path.
    virtual int CopyTablesTo(const std::string& target, unsigned flags, std::int64_t value, IProgress* progress) = 0;
    // An exported catalog (the whole catalog for a count of 0, else the
    // assets given) with "ExportInfo.ini" beside it.
    virtual int ExportTables(unsigned flags, const std::string& target, const std::int64_t* assetIds, int count,
                             const std::string& documents, const std::string& desktop, IProgress* progress) = 0;
    // The exchange document of the parts asked for (kXmlPart...).
    virtual int ExportToXML(unsigned flags, unsigned parts, const std::string& file, const CDBIDVector& assetIds,
                            const std::string& documents, const std::string& desktop, IProgress* progress) = 0;
    // Merges another open catalog into this one, table by table.
    // A root of the other catalog without a catalog root path comes in as
    // the replacement root, when one is given (a photo disc's).
    virtual int ImportFromConnection(CDBInterfaceContext& source, unsigned short flags,
                                     const CDBFolderRootRec* replacement, const std::string& documents,
                                     const std::string& desktop, const CDBFolderRootMap* rootMap,
                                     IProgress* progress) = 0;
    // Opens the catalog folder exclusively and merges it (a photo-disc
    // catalog is refused with 1063 unless the check is skipped).
    virtual int ImportFromFolder(const std::string& folder, unsigned short flags, const CDBFolderRootRec* replacement,
                                 const std::string& documents, const std::string& desktop,
                                 const CDBFolderRootMap* rootMap, bool skipDiscCheck, IProgress* progress) = 0;
    // Merges an exchange document of this catalog's version (else 1052).
    virtual int ImportFromXML(const std::string& file, unsigned flags, int createCategories, int createCollections,
                              const std::string& documents, const std::string& desktop,
                              const CDBFolderRootMap& rootMap, IProgress* progress) = 0;
    virtual int GetFolderRootsFromCatalog(const std::string& folder, CDBFolderRootList& roots) = 0;
    virtual int GetFolderRootsFromXML(const std::string& file, CDBFolderRootList& roots) = 0;
    virtual bool IsPhotoDiscCatalog(const std::string& folder) = 0;
    virtual int GetCatalogVersionFromConfig(const std::string& folder) = 0;
    // The upkeep passes, each told its step number.
    virtual int PackTables(int step, IProgress* progress) = 0;
    virtual int CompressMemos(int step, IProgress* progress) = 0;
    virtual int ReindexTables(int step, IProgress* progress) = 0;
    virtual int CompactThumbnailTables(int step, IProgress* progress) = 0;
    // Every table of the catalog, for file work in between.
    virtual int CloseTables() = 0;
    virtual int ReopenTables() = 0;
    virtual int WriteVersionFile(const std::string* folder) = 0;

    // Puts the incoming catalog folder in place of this catalog's: the
    // tables close, this catalog's folder is set aside and the incoming one
    // takes its place; when the tables do not open there, everything goes
    // back as it was and the failure is answered. The set-aside files are
    // removed after a successful swap.
    virtual int SwapCatalogFolder(const std::string& incoming) = 0;
    // Runs the work on a copy of this catalog (a connection of its own) and
    // swaps the copy in only when the work succeeded: a failure half-way
    // leaves this catalog as it was.
    virtual int RunOnCopy(const std::function<int(IDBCatalogWork& copy)>& work) = 0;
};

}  // namespace cat
