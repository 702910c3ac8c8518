// "FolderRoot": drives, network places, removable media and device storages
// that hold catalogued folders, each known by its catalog root path.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

class CDBFolderTable;

class CDBFolderRootTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "FolderRoot"; }
    const char* IDFieldName() const override { return "FOLD_RT_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;

    // Adds the root and its top folder.
    int AddFolderRoot(CDBFolderTable* folders, CDBFolderRootRec* rec, std::int64_t* topFolderId);
    int AddRecord(CDBFolderRootRec& rec);
    int EditRecord(CDBFolderRootRec& rec);
    int GetRecord(CDBFolderRootRec& rec);
    int GetRecordList(CDBFolderRootList& list, bool removableOnly);
    // Appends the root without reading its id or time stamp back.
    int AddRecordDirect(const CDBFolderRootRec& rec);
    // The first live root whose catalog root path, disc id or device id
    // equals the text without regard to case fills rec; without one the
    // answer is 1013 too and rec is left as it was.
    int GetRecordByDBRootPath(const std::string& path, CDBFolderRootRec& rec);
    int GetRecordByDiscID(const std::string& discId, CDBFolderRootRec& rec);
    int GetRecordByPnPID(const std::string& pnpId, CDBFolderRootRec& rec);
    // A live root of the name (letter case ignored) and the type (exact).
    int RootWithNameAndTypeExists(const std::string& name, const std::string& type, int& exists);
    // 1017 (rec's id 0) when there is none.
    int GetRecordByNameAndType(const std::string& name, const std::string& type, CDBFolderRootRec& rec);
    int GetPhotoDiscRootByName(const std::string& name, CDBFolderRootRec& rec) {
        return GetRecordByNameAndType(name, "PhotoDisc", rec);
    }
    // Adds the id of every live root of the type (exact) to the set.
    int GetRootIDsOfType(const std::string& type, std::set<std::int64_t>& ids);
    // True for a live root whose type is exactly "Local".
    bool IsLocalRoot(std::int64_t id);
    // The root that an imported drive entry stands for: photo discs and
    // device storages by disc id and type (a different root of the same name
    // sets nameClash), every other type by its catalog root path.
    int MatchImportedRoot(const std::string& key, const std::string& name, const std::string& discId,
                          const std::string& type, int& found, int& nameClash, std::int64_t& id);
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

    // The drive entries of an exchanged catalog document, as root records
    // (their catalog root path follows from type and identity).
    // The entries of type "Local" (any case), numbered 1, 2, ... in order
    // (positions, not catalog ids), time stamps cleared.
    static void GetLocalRootsFromEntries(const std::vector<CDBFolderRootRec>& entries, std::vector<CDBFolderRootRec>& out);
    // Brings the entries' roots into this catalog: an entry whose catalog
    // root path the map knows is passed over; one that matches a root here
    // (MatchImportedRoot) is mapped to it; any other is added with its top
    // folder, renamed "name (n)" (n up to 999) when its name is taken by
    // another photo disc or device root; an entry whose 999 names are all
    // taken is passed over. 1059 when the progress is cancelled.
    int ImportRootsFromEntries(IProgress* progress, const std::vector<CDBFolderRootRec>& entries, PathIDMap& pathMap);
    // Merges the roots of another catalog's FolderRoot table: a root whose
    // catalog root path is known here (through the path map when given,
    // else by this table's rows) maps to the root found; any other is added.
    // With a replacement record, a root without a catalog root path is
    // added as that record. Roots without a folder tree are not merged.
    int MergeFromWithRootMap(CDBTableBase& other, unsigned short mode, const CDBFolderRootRec* replacement,
                             const PathIDMap* pathMap, IProgress* progress);

    // Writes a FolderRoot table of the listed roots (ids kept) into the
    // target folder; ids that are not there are passed over.
    int CopyRootsForExport(const std::string& target, const CDBIDVector& rootIds, IProgress* progress);
    // Merge hooks. A matched root keeps its own row (no update hook).
    int CanImport(CDBTableBase& source, int& ok) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

private:
    void writeFields(const CDBFolderRootRec& rec);
    void readFields(CDBFolderRootRec& rec);
    int findRootBy(const char* field, const std::string& text, std::int64_t& id);
    int getRecordByText(const char* field, const std::string& text, CDBFolderRootRec& rec);

    const CDBFolderRootRec* replacement_ = nullptr;
    const PathIDMap* pathMap_ = nullptr;
};

}  // namespace cat
