// "FileType": file types with their extension lists; "AssetType": groups of
// file types; "JoinAssetTypeFileType": which file type belongs to which
// asset type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

using CDBFileTypeList = CollectionClass<CDBFileTypeRec>;

// Whole-text glob match: '*' any run, '?' one character, "[a-z]" a set with
// ranges ("[!...]" negated), '\' takes the next character as it is.
bool FileTypeGlobMatch(const std::string& pattern, const std::string& text);

class CDBFileTypeTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "FileType"; }
    const char* IDFieldName() const override { return "FILE_TP_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendFromOther(source, newId); }

    int AddRecord(CDBFileTypeRec& rec);
    // 1017 for an absent id, 1031 when the row was written since rec was read.
    int EditRecord(CDBFileTypeRec& rec);
    // The current row.
    void ReadRecord(CDBFileTypeRec& rec);
    // The row of rec.FILE_TP_ID (1017 when absent).
    int GetRecord(CDBFileTypeRec& rec);
    // The live row whose name equals the given one, ignoring letter case.
    int GetRecordByName(const std::string& name, CDBFileTypeRec& rec);
    // All live rows, or with a filter the rows whose extension list holds the
    // filter anywhere (letter case ignored; rows without extensions skipped).
    // Stops before the next row as soon as *cancel is non-zero.
    int GetRecordList(const std::string* filter, CDBFileTypeList& list, const volatile unsigned char* cancel);

    // Merge: a file type of the other catalog matches the first of its
    // extensions known here, or without extensions a row of the same name.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override { return AppendFromOther(source, targetId); }
    int UpdateFromImport(CDBTableBase&, std::int64_t, unsigned) override { return DB_OK; }
    int AppendFromOther(CDBTableBase& source, std::int64_t& newId) { return AppendCopyOfCurrent(source, newId); }
    // Upper-cased extension -> file type id, built once at the first merge match.
    int BuildExtensionMap();
    const std::map<std::string, std::int64_t>& ExtensionMap() const { return extMap_; }

private:
    // The fields of a row, for its add and its edit.
    void writeFields(const CDBFileTypeRec& rec);

    std::map<std::string, std::int64_t> extMap_;
    bool extMapBuilt_ = false;
};

class CDBAssetTypeTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "AssetType"; }
    const char* IDFieldName() const override { return "ASST_TP_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    int AddRecord(CDBAssetTypeRec& rec);
    int EditRecord(CDBAssetTypeRec& rec);
    int GetRecordList(CDBAssetTypeList& list);

    // Merge: matched by name, letter case ignored; a match takes the other
    // row's description.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override { return AppendCopyOfCurrent(source, targetId); }

private:
    // The fields of a row, for its add and its edit.
    void writeFields(const CDBAssetTypeRec& rec);
};

class CDBJoinAssetTypeFileTypeTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "JoinAssetTypeFileType"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // The tables the join refers to (and whose merge id maps it follows).
    void SetSiblings(CDBAssetTypeTable* assetTypes, CDBFileTypeTable* fileTypes) {
        assetTypes_ = assetTypes;
        fileTypes_ = fileTypes;
    }

    // 1016 for a pair that is there; 1057 for an absent asset or file type.
    int AddRecord(std::int64_t fileTypeId, std::int64_t assetTypeId, std::int64_t& joinId);
    // Appends the pair without any check.
    int AddRecordDirect(std::int64_t fileTypeId, std::int64_t assetTypeId);
    int GetFileTypesOfAssetType(std::int64_t assetTypeId, CDBFileTypeList& list);
    int GetJoinIDsOfAssetType(std::int64_t assetTypeId, std::vector<std::int64_t>& ids);
    int GetJoinIDsOfFileType(std::int64_t fileTypeId, std::vector<std::int64_t>& ids);
    // Sets inSet to 1 when a live join puts the file type into one of the
    // asset types; never clears it.
    int IsFileTypeInAssetTypes(std::int64_t fileTypeId, const std::int64_t* assetTypeIds, int count, int& inSet);

    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override;

private:
    // The pair of a row, for its adds and the merge's rewrite.
    void writePair(std::int64_t fileTypeId, std::int64_t assetTypeId);
    int findPair(std::int64_t fileTypeId, std::int64_t assetTypeId, std::int64_t& joinId);
    int joinIDs(const char* tag, std::int64_t id, std::vector<std::int64_t>& ids);

    CDBAssetTypeTable* assetTypes_ = nullptr;
    CDBFileTypeTable* fileTypes_ = nullptr;
};

// The type rows of a new catalog, in this order: asset type 1, file type 1
// (the folder entry type), the join of the two, file type 2 (the general
// file type). The texts come from the catalog strings where it has them.
int AddDefaultTypeRecords(CDBAssetTypeTable& assetTypes, CDBFileTypeTable& fileTypes,
                          CDBJoinAssetTypeFileTypeTable& joins);

}  // namespace cat
