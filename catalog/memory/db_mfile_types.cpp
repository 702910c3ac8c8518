#include "catalog/memory/db_mfile_types.h"

#include "catalog/engine/catalog_strings.h"
#include "catalog/engine/db_record_debug.h"
#include "catalog/memory/db_mtable_manager.h"
#include "catalog/tables/db_file_type_table.h"
#include "platform/system/text.h"

namespace cat {

namespace {

std::string TextOr(unsigned id, const char* fallback) {
    std::string s = LoadCatalogString(id);
    return s.empty() ? std::string(fallback) : s;
}

}  // namespace

int CDBMFileTypeTable::GetFileTypeList(const std::string& filter, CDBFileTypeList& list,
                                       const volatile std::uint8_t* stop) {
    std::string pattern;
    if (!filter.empty()) {
        pattern = sys::UpperCase("*" + filter + "*");
        if (pattern.rfind("**", 0) == 0) pattern.erase(0, 1);
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "**") == 0) pattern.pop_back();
        pattern = sys::LowerCase(pattern);
    }
    std::shared_lock<CDBMFileTypeTable> l(*this);
    for (const auto& [id, rec] : value) {
        if (stop && *stop) break;
        if (!pattern.empty()) {
            if (rec->EXT_LIST.empty() || !FileTypeGlobMatch(pattern, sys::LowerCase(rec->EXT_LIST))) continue;
        }
        (void)list.Add(id, std::make_unique<CDBFileTypeRec>(*rec));
    }
    return DB_OK;
}

std::string CDBMFileTypeTable::DebugLine(const CDBFileTypeRec& rec) const { return GetDebugString(rec); }
std::string CDBMAssetTypeTable::DebugLine(const CDBAssetTypeRec& rec) const { return GetDebugString(rec); }

std::string CDBMJoinAssetTypeFileTypeTable::DebugLine(const CDBMJoinAssetTypeFileTypeRec&) const {
    return "CDBMJoinAssetTypeFileTypeRec debug string not implemented yet";
}

int CDBMJoinAssetTypeFileTypeTable::AddFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId) {
    auto assetTypes = manager_.GetAssetTypeTable();
    auto fileTypes = manager_.GetFileTypeTable();
    if (!assetTypes || !fileTypes) return DB_TABLE_MISSING;
    CDBAssetTypeRec assetType;
    if (assetTypes->GetRecord(assetTypeId, assetType) != DB_OK) return DB_NOT_FOUND;
    CDBFileTypeRec fileType;
    if (const int rc = fileTypes->GetRecord(fileTypeId, fileType); rc != DB_OK) return rc;
    CDBMJoinAssetTypeFileTypeRec link;
    link.ASST_TP_ID = assetTypeId;
    link.FILE_TP_ID = fileTypeId;
    return AddRecord(link);
}

int CDBMJoinAssetTypeFileTypeTable::GetFileTypeListForAssetType(std::int64_t assetTypeId, CDBFileTypeList& list) {
    auto fileTypes = manager_.GetFileTypeTable();
    if (!fileTypes) return DB_TABLE_MISSING;
    // The join table, then the file types: both shared, always in this order.
    std::shared_lock<CDBMJoinAssetTypeFileTypeTable> l(*this);
    for (const auto& [id, link] : value) {
        if (link->ASST_TP_ID != assetTypeId) continue;
        auto rec = std::make_unique<CDBFileTypeRec>();
        (void)fileTypes->GetRecord(link->FILE_TP_ID, *rec);
        (void)list.Add(link->FILE_TP_ID, std::move(rec));
    }
    return DB_OK;
}

int CDBMJoinAssetTypeFileTypeTable::InitDefaultTypes() {
    auto assetTypes = manager_.GetAssetTypeTable();
    auto fileTypes = manager_.GetFileTypeTable();
    if (!assetTypes || !fileTypes) return DB_TABLE_MISSING;
    CDBAssetTypeRec all;
    all.NAME = TextOr(40121, "All");
    all.DESCR = TextOr(40122, "All assets");
    int rc = assetTypes->AddRecord(all);
    CDBFileTypeRec folder;
    folder.NAME = TextOr(40000, "Folder");
    folder.EXT_LIST = LoadCatalogString(40001);
    if (rc == DB_OK) rc = fileTypes->AddRecord(folder);
    if (rc == DB_OK) rc = AddFileTypeToAssetType(folder.FILE_TP_ID, all.ASST_TP_ID);
    CDBFileTypeRec file;
    file.NAME = TextOr(40002, "File");
    file.EXT_LIST = LoadCatalogString(40003);
    if (rc == DB_OK) rc = fileTypes->AddRecord(file);
    return rc;
}

}  // namespace cat
