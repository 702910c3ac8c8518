// The table manager: every table object of one catalog, their creation,
// opening and closing in a fixed order, the "ver.bin" version file and the
// change notifications.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/db_codes.h"

namespace cat {

class CDBConnectionCore;
class CDBTableBase;
class CDBConfigTable;
class CDBFolderRootTable;
class CDBFolderTable;
class CDBFileTypeTable;
class CDBAssetTypeTable;
class CDBJoinAssetTypeFileTypeTable;
class CDBAssetTable;
class CDBLookupListTable;
class CDBThumbDefnTable;
class CDBFieldSetTableTable;
class CDBFieldSetFieldTable;
class CDBLookupValueItemTable;
class CDBThumbTable;
class CDBLookupListItemTable;
class CDBFTSSearchWordTable;
class CDBJoinAssetFTSSearchWordTable;
class CDBDateInfoTable;
class CDBActivityTable;
class CDBJoinActivityAssetTable;
class CDBSubTableBase;

// Change flags of catalog update notifications.
inline constexpr unsigned DB_CHANGE_ALL = 4095;
inline constexpr unsigned DB_CHANGE_FOLDER_CONTENTS = 15;

struct CDBUpdateNotif {
    static constexpr int kKind = 1;  // an update notification (0: maintenance)
    int kind = kKind;
    std::string path;     // catalog folder of the connection that made the change
    unsigned flags = 0;   // change flags
    int delivery = 1;     // non-zero: receivers are told asynchronously
    // Absorbs another notification of the same kind: ORs its flags into this
    // one (path and delivery of this one stay). False for another kind.
    bool Merge(const CDBUpdateNotif& other) {
        if (other.kind != kind) return false;
        flags |= other.flags;
        return true;
    }
    // The payload form: the change flags as one 32-bit little-endian integer.
    std::string Pack() const {
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
        return out;
    }
    // Restores the change flags from a payload of exactly four bytes.
    bool Unpack(const std::string& payload) {
        if (payload.size() != 4) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<unsigned>(static_cast<unsigned char>(payload[i])) << (8 * i);
        flags = v;
        return true;
    }
};

// The process-wide queue of update notifications; the request layer drains it
// after each request. Two notifications queued before a drain arrive as one.
void PostUpdateNotification(const CDBUpdateNotif& n);
std::vector<CDBUpdateNotif> DrainUpdateNotifications();

class CDBTableManager {
public:
    explicit CDBTableManager(CDBConnectionCore* core);
    ~CDBTableManager();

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
    int StartOptimization(unsigned flags);
    int EndOptimization(unsigned flags);
    int NotifyChange(unsigned flags, int delivery);

    CDBConfigTable* ConfigTable() const { return config_.get(); }
    CDBFolderRootTable* FolderRootTable() const { return folderRoot_.get(); }
    CDBFolderTable* FolderTable() const { return folder_.get(); }
    CDBFileTypeTable* FileTypeTable() const { return fileType_.get(); }
    CDBAssetTypeTable* AssetTypeTable() const { return assetType_.get(); }
    CDBJoinAssetTypeFileTypeTable* JoinAssetTypeFileTypeTable() const { return joinAssetTypeFileType_.get(); }
    CDBAssetTable* AssetTable() const { return asset_.get(); }
    CDBThumbDefnTable* ThumbDefnTable() const { return thumbDefn_.get(); }
    // The thumbnail table of a definition, null when the catalog has none.
    CDBThumbTable* ThumbTable(std::int64_t defnId) const;
    // The metadata sub-table of a field-set table id, or null.
    CDBSubTableBase* SubTable(std::int64_t fsTableId) const;
    std::vector<CDBSubTableBase*> SubTables() const;
    CDBConnectionCore* Core() const { return core_; }
    std::vector<CDBThumbTable*> ThumbTables() const;
    CDBFieldSetTableTable* FieldSetTableTable() const { return fieldSetTable_.get(); }
    CDBFieldSetFieldTable* FieldSetFieldTable() const { return fieldSetField_.get(); }
    CDBLookupValueItemTable* LookupValueItemTable() const { return lookupValueItem_.get(); }
    CDBLookupListTable* LookupListTable() const { return lookupList_.get(); }
    CDBLookupListItemTable* LookupListItemTable() const { return lookupListItem_.get(); }
    CDBFTSSearchWordTable* FTSWordTable() const { return ftsWord_.get(); }
    CDBJoinAssetFTSSearchWordTable* FTSJoinTable() const { return ftsJoin_.get(); }
    CDBDateInfoTable* DateInfoTable() const { return dateInfo_.get(); }
    CDBActivityTable* ActivityTable() const { return activity_.get(); }
    CDBJoinActivityAssetTable* JoinActivityAssetTable() const { return joinActivity_.get(); }
    // The tables in creation order; copies and merges of whole catalogs walk
    // them in this order too, so a table always comes after the tables its
    // rows refer to (file and asset types before their join, lookup lists
    // before their items).
    std::vector<CDBTableBase*> Tables() const;

private:
    CDBConnectionCore* core_;
    std::unique_ptr<CDBConfigTable> config_;
    std::unique_ptr<CDBFolderRootTable> folderRoot_;
    std::unique_ptr<CDBFolderTable> folder_;
    std::unique_ptr<CDBFileTypeTable> fileType_;
    std::unique_ptr<CDBAssetTypeTable> assetType_;
    std::unique_ptr<CDBJoinAssetTypeFileTypeTable> joinAssetTypeFileType_;
    std::unique_ptr<CDBAssetTable> asset_;
    std::map<std::int64_t, std::unique_ptr<CDBSubTableBase>> subTables_;
    std::unique_ptr<CDBThumbDefnTable> thumbDefn_;
    std::map<std::int64_t, std::unique_ptr<CDBThumbTable>> thumbs_;
    std::unique_ptr<CDBLookupValueItemTable> lookupValueItem_;
    std::unique_ptr<CDBFieldSetFieldTable> fieldSetField_;
    std::unique_ptr<CDBLookupListTable> lookupList_;
    std::unique_ptr<CDBLookupListItemTable> lookupListItem_;
    std::unique_ptr<CDBFieldSetTableTable> fieldSetTable_;
    std::unique_ptr<CDBFTSSearchWordTable> ftsWord_;
    std::unique_ptr<CDBJoinAssetFTSSearchWordTable> ftsJoin_;
    std::unique_ptr<CDBDateInfoTable> dateInfo_;
    std::unique_ptr<CDBActivityTable> activity_;
    std::unique_ptr<CDBJoinActivityAssetTable> joinActivity_;
    std::unique_ptr<CDBUpdateNotif> pending_;
    bool initializing_ = false;  // a new catalog: its thumbnail tables are made without a warning
};

}  // namespace cat
