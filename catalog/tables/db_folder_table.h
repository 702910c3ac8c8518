// "Folder": the folder tree of each folder root. A top folder is named "\"
// and has parent 0; names are unique among siblings regardless of case.
#pragma once

#include <mutex>
#include <string>

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_table_base.h"

namespace cat {

class CDBFolderTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "Folder"; }
    const char* IDFieldName() const override { return "FOLDER_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    int AddTopFolder(std::int64_t rootId, std::int64_t& folderId);
    int AddFolder(std::int64_t parentId, CDBFolderRec& rec);
    int FindChildByName(std::int64_t parentId, const std::string& name, std::int64_t& id);
    int EditRecord(CDBFolderRec& rec);
    int GetRecord(CDBFolderRec& rec);
    int ReadRecord(CDBFolderRec& rec);
    int GetTopFolderID(std::int64_t rootId, std::int64_t& id);
    int GetChildList(std::int64_t parentId, CDBFolderList& list);
    int FindFolderIDsByName(const std::string& name, CDBIDVector& ids);
    // The folder's path below its root: the names from the top folder down,
    // each followed by '/'; empty for a top folder.
    int GetFolderPath(std::int64_t folderId, std::string& path);
    // Resolves a relative path below a root's top folder, creating the
    // missing folders when asked ("a/b/c", '/' or '\' separated).
    int GetFolderIDByPath(std::int64_t rootId, const std::string& path, bool create, std::int64_t& id);

    // Serialises look-up-then-create of folders across every connection of the process.
    static std::mutex& CreationLock();

private:
    void writeCommon(const CDBFolderRec& rec);
};

}  // namespace cat
