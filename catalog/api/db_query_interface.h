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
    // The live assets of a file type.
    int GetAssetListByFileType(std::int64_t fileTypeId, CDBAssetList* out);
    // The assets of a category or a collection in their order there.
    int GetAssetListByCategory(std::int64_t categoryId, int search, CDBAssetList* out);
    int GetAssetListByCollection(std::int64_t collectionId, int search, CDBAssetList* out);
    // Ids of live, local assets in the folders of that name.
    int FindAssetsInFoldersNamed(const std::string& text, CDBIDVector* ids);
    // Ids of live, local assets whose name begins with the text (any case), in name order.
    int FindAssetsByNamePrefix(const std::string& text, CDBIDVector* ids);
    // Ids of the assets whose caption, author, notes or label hold the word
    // (any case); punctuation around the word is ignored.
    int FindAssetsByWord(const std::string& word, CDBIDVector* ids);
};

}  // namespace cat
