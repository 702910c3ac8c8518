// Caches that fill the folder path and the removable-media flag of many
// asset records in a row without reading the Folder table for each asset.
// Each belongs to one caller for one query or list and is never refreshed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "catalog/engine/db_records.h"

namespace cat {

class CDBTableSet;

struct CDBFolderPathItem {
    std::int64_t rootId = 0;
    std::string path;  // the folder's path below its root
};

class CDBFolderPath {
public:
    explicit CDBFolderPath(CDBTableSet* tables) : tables_(tables) {}
    // Sets the record's folder path and root id from the record's folder
    // id; 1017 for a folder that is not there.
    int FillAssetFolderPath(CDBAssetRec& rec);
    std::size_t Size() const { return items_.size(); }

private:
    CDBTableSet* tables_;
    std::unordered_map<std::int64_t, std::unique_ptr<CDBFolderPathItem>> items_;
};

class CDBIsFolderRemovable {
public:
    explicit CDBIsFolderRemovable(CDBTableSet* tables) : tables_(tables) {}
    // flag is 1 when the folder's root is of a removable type ("Removable",
    // "PhotoDisc", "CD/DVD", "WPDStorageDrive", any case), else 0. A failed
    // look-up is answered and not remembered.
    int IsFolderRemovable(std::int64_t folderId, int& flag);
    // Sets the record's removable flag and marks it filled (mask bit 29).
    int FillAssetRemovableFlag(CDBAssetRec& rec);
    std::size_t Size() const { return flags_.size(); }

private:
    CDBTableSet* tables_;
    std::unordered_map<std::int64_t, unsigned char> flags_;
};

}  // namespace cat
