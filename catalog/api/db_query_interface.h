// The catalog API for finding assets: by folder and name, by path, by name
// prefix, and the asset list of a folder. Every lookup goes through an index.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"

namespace cat {

class CDBQueryInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    // 1017 when the folder has no asset of that name.
    int GetAssetID(std::int64_t folderId, const std::string& name, std::int64_t* id);
    // An asset by its path below a folder root ("dir/sub/name.jpg").
    int GetAssetIDByPath(std::int64_t rootId, const std::string& path, std::int64_t* id);
    // The folder's live assets; folder entries (file type 1) only when asked.
    int GetAssetListByFolder(std::int64_t folderId, int includeFolderEntries, CDBAssetList* out);
    // Ids of live, local assets whose name begins with the text (any case), in name order.
    int FindAssetsByNamePrefix(const std::string& text, CDBIDVector* ids);
    // Ids of the assets whose caption, author, notes or label hold the word
    // (any case); punctuation around the word is ignored.
    int FindAssetsByWord(const std::string& word, CDBIDVector* ids);
};

}  // namespace cat
