// Import history: "ImportRoot" names each source photos were imported from
// (a device, a drive, ...: "DEVICE", "DRIVE" or "UNKNOWN"), known by a unique
// id text, and "Import" records each file brought in from a source, so that
// an import of only the new files can skip the others. No change notices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

struct CDBImportRootRec {
    std::int64_t IMR_ID = 0;
    std::string NAME, UID, TYPE;
    CDBTimestamp TS = 0;
};
using CDBImportRootList = CollectionClass<CDBImportRootRec>;

struct CDBImportRec {
    std::int64_t IM_ID = 0;
    std::int64_t IMR_ID = 0;
    std::string UID, FILE_NAME;
    CDBTimestamp LAST_MODIFIED = 0;
    CDBTimestamp TS = 0;
};
using CDBImportList = CollectionClass<CDBImportRec>;

// A file an import is about to bring in; the only-new check sets Imported
// to 1 when the history already has it unchanged.
struct CDBImportCandidate {
    CDBTimestamp LastModified = 0;
    std::string UID;
    int Imported = 0;
};

class CDBImportRootTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "ImportRoot"; }
    const char* IDFieldName() const override { return "IMR_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;

    int AddRecord(CDBImportRootRec& rec);
    // 1025 when the list refuses a row.
    int GetRootList(CDBImportRootList& list);
    // A source matches one here by its unique id, letter case ignored.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override {
        return AppendCopyOf(source, targetId);
    }
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
};

class CDBImportTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Import"; }
    const char* IDFieldName() const override { return "IM_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // A last-modified time the kit cannot hold is left blank.
    int AddRecord(CDBImportRec& rec);
    void ReadRecord(CDBImportRec& rec);
    int GetRecordList(std::int64_t sourceId, CDBImportList& list);
    // Reads the source's history once, then flags (in parallel) each
    // candidate whose unique id (exact) the history has with a time not
    // earlier than the candidate's (whole milliseconds).
    int InitImportOnlyNewState(std::int64_t sourceId, std::vector<CDBImportCandidate>& candidates);
    int DeleteRecord(std::int64_t id) { return DeleteRecordByID(id); }

    // A matched row is always brought up to date, whatever the flags say.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    // A row of the mapped source whose unique id matches (letter case
    // ignored) and whose time is the same to the millisecond or blank.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
};

}  // namespace cat
