// The records a backup and a restore exchange with the backup front end:
// CBackupInfo describes one unit of a backup set (a run written to one
// place) with its set, CBackupAsset one file to copy, to drop from a backup
// or to restore. The front end sorts them by the orders below.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "catalog/engine/db_timestamp.h"

namespace cat {

// Backup set type bits ("BKR_TYPE" of the set).
namespace BackupFlags {
inline constexpr int NO_THUMBNAILS = 0x1;          // thumbnail bytes left out of the copy's total
inline constexpr int ALL_THUMBNAILS = 0x2;         // every thumbnail table goes with the catalog
inline constexpr int PHOTO_DISC_THUMBNAILS = 0x4;  // only the thumbnails of photo-disc assets
inline constexpr int CATALOG_ONLY = 0x8;           // no asset files
inline constexpr int ARCHIVES = 0x10;              // assets of the asset type "Archive"
inline constexpr int MEDIA = 0x20;                 // ... "Media"
inline constexpr int IMAGES = 0x40;                // ... "Image"
inline constexpr int DOCUMENTS = 0x800;            // ... "Document"
inline constexpr int ALL_LOCAL = 0x80;             // scope: every "Local" root
inline constexpr int ALL_LOCAL_AND_REMOTE = 0x100; // scope: every "Local" or "Remote" root
}  // namespace BackupFlags

// Restore attributes of a CBackupAsset.
inline constexpr unsigned kBackupAssetReadOnly = 0x1;
inline constexpr unsigned kBackupAssetHidden = 0x2;

class CBackupAsset {
public:
    virtual ~CBackupAsset() = default;

    // A catalog asset; in a restore list, the unit holding its newest copy
    // (0 when the asset has left the catalog).
    std::int64_t ID = 0;
    // The source of a copy, the asset's full path, or its place in the
    // backup. Empty in a backup list: the asset is dropped from the set.
    std::string Path;
    // The target of a copy, or where a restored file goes.
    std::string TargetPath;
    unsigned Flags = 0;
};

class CBackupInfo {
public:
    virtual ~CBackupInfo() = default;

    std::string Name;            // the set's name
    CDBTimestamp Date = 0;       // local time at which the unit was added
    std::int64_t RootID = 0;     // the set
    std::int64_t UnitID = 0;     // the unit
    std::int64_t SpanID = 0;     // disc id of a unit spanning discs
    std::int64_t RootFolderID = 0;  // the folder a one-folder set backs up; worked out, never stored
    int RootFlags = 0;           // BackupFlags
    std::string RootFolder;      // source folder of a one-folder set ("C:\Photos", "\\server\share\x")
    std::string BackupPath;      // the set's location followed by the unit's
    int Default = 0;             // front end only, from here on
    int Reserved = 0;
    int SerialNumber = 0;        // the unit's
    std::string Label;           // the unit's
    std::string MyDocuments, MyPictures, MyVideo, MyMusic, Desktop;  // the folders of the machine that made it
    int UpdateNo = 1;
    int Master = 0;
    void* Context = nullptr;     // the front end's; copied as it is
};

// Strict orders over two records a and b.
// Folder by folder (a file of an ancestor folder first, then case-blind),
// entries without a path last.
bool BackupAssetByPath(const CBackupAsset& a, const CBackupAsset& b);
bool BackupAssetByIdDescending(const CBackupAsset& a, const CBackupAsset& b);
bool BackupInfoNewestFirst(const CBackupInfo& a, const CBackupInfo& b);
bool BackupInfoBySetAndUnit(const CBackupInfo& a, const CBackupInfo& b);

// Sets the key's value unless it holds a positive one already: true when set.
bool InsertIDIfUnset(std::map<std::int64_t, std::int64_t>& map, std::int64_t key, std::int64_t value);

}  // namespace cat
