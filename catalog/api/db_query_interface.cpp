#include "catalog/api/db_query_interface.h"

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"

namespace cat {

int CDBQueryInterface::GetAssetID(std::int64_t folderId, const std::string& name, std::int64_t* id) {
    if (!id || name.empty()) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->FindAssetID(folderId, name, *id);
}

int CDBQueryInterface::GetAssetIDByPath(std::int64_t rootId, const std::string& path, std::int64_t* id) {
    if (!id || path.empty()) return DB_BAD_ARGUMENT;
    const std::size_t cut = path.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) return DB_BAD_ARGUMENT;
    std::int64_t folder = 0;
    int status = Tables()->FolderTable()->GetFolderIDByPath(rootId, dir, false, folder);
    if (status == DB_OK) status = Tables()->AssetTable()->FindAssetID(folder, name, *id);
    return status;
}

int CDBQueryInterface::GetAssetListByFolder(std::int64_t folderId, int includeFolderEntries, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByFolder(folderId, includeFolderEntries != 0, *out);
}

int CDBQueryInterface::GetAssetListByFileType(std::int64_t fileTypeId, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByFileType(fileTypeId, *out);
}

int CDBQueryInterface::GetAssetListByCategory(std::int64_t categoryId, int search, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByCategory(categoryId, search, *out);
}

int CDBQueryInterface::GetAssetListByCollection(std::int64_t collectionId, int search, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByCollection(collectionId, search, *out);
}

int CDBQueryInterface::FindAssetsInFoldersNamed(const std::string& text, CDBIDVector* ids) {
    if (!ids || text.empty()) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->FindAssetsInFoldersNamed(text, *ids);
}

int CDBQueryInterface::FindAssetsByNamePrefix(const std::string& text, CDBIDVector* ids) {
    if (!ids || text.empty()) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->FindAssetsByNamePrefix(text, *ids);
}

int CDBQueryInterface::FindAssetsByWord(const std::string& word, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    ids->clear();
    // The whole trimmed text is one word: only its ends lose their punctuation.
    const std::string trimmed = FTSTrimWord(word);
    if (trimmed.empty()) return DB_OK;
    return Tables()->FTSJoinTable()->FindAssetsByWord(trimmed, *ids, *Tables()->FTSWordTable());
}

}  // namespace cat
