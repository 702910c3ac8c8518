// "FolderRoot": drives, network places, removable media and device storages
// that hold catalogued folders, each known by its catalog root path.
#pragma once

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

private:
    void writeFields(const CDBFolderRootRec& rec);
    void readFields(CDBFolderRootRec& rec);
};

}  // namespace cat
