// "FolderRoot": drives, network places, removable media and device storages
// that hold catalogued folders, each known by its catalog root path.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_table_base.h"

namespace cat {

class CDBFolderTable;

class CDBFolderRootTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "FolderRoot"; }
    const char* IDFieldName() const override { return "FOLD_RT_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;

    // Adds the root and its top folder.
    int AddFolderRoot(CDBFolderTable* folders, CDBFolderRootRec* rec, std::int64_t* topFolderId);
    int AddRecord(CDBFolderRootRec& rec);
    int EditRecord(CDBFolderRootRec& rec);
    int GetRecord(CDBFolderRootRec& rec);
    int GetRecordList(CDBFolderRootList& list, bool removableOnly);
    int GetRecordByDBRootPath(const std::string& path, CDBFolderRootRec& rec);
    // The live root whose catalog root path or name equals the text without
    // regard to case: 1013 with its id, 1017 when there is none.
    int FindRootIDByDBRootPath(const std::string& path, std::int64_t& id);
    int FindRootIDByName(const std::string& name, std::int64_t& id);
    // The live root whose name (a mount point such as "/" or "/media/card",
    // or a network share "//server/share"; '\' counts as '/') is the longest
    // leading part of the path, ending at a separator or the path's end.
    // 1013 with its id and the length of that part, 1017 when none fits.
    int FindRootIDByPathPrefix(const std::string& path, std::int64_t& id, std::size_t& prefixLength);

    // Catalog root path to the id of a root of this catalog (a key is found
    // as written or upper-cased).
    using PathIDMap = std::map<std::string, std::int64_t>;
    // Merges the roots of another catalog's FolderRoot table: a root whose
    // catalog root path is known here (through the path map when given,
    // else by this table's rows) maps to the root found; any other is added.
    // With a replacement record, a root without a catalog root path is
    // added as that record. Roots without a folder tree are not merged.
    int MergeFromWithRootMap(CDBTableBase& other, unsigned short mode, const CDBFolderRootRec* replacement,
                             const PathIDMap* pathMap, IProgress* progress);

    // Merge hooks. A matched root keeps its own row (no update hook).
    int CanImport(CDBTableBase& source, int& ok) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

private:
    void writeFields(const CDBFolderRootRec& rec);
    void readFields(CDBFolderRootRec& rec);
    int findRootBy(const char* field, const std::string& text, std::int64_t& id);

    const CDBFolderRootRec* replacement_ = nullptr;
    const PathIDMap* pathMap_ = nullptr;
};

}  // namespace cat
