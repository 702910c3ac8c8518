#include "catalog/api/db_import_interface.h"

namespace cat {

int CDBImportInterface::AddImportRoot(CDBImportRootRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->ImportRootTable()->AddRecord(*rec);
}

int CDBImportInterface::GetImportRootList(CDBImportRootList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->ImportRootTable()->GetRootList(*list);
}

int CDBImportInterface::AddImportRec(CDBImportRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->ImportTable()->AddRecord(*rec);
}

int CDBImportInterface::GetImportRecordListFromRootID(std::int64_t rootId, std::shared_ptr<CDBImportList> list) {
    if (!list || rootId < 0) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->ImportTable()->GetRecordList(rootId, *list);
}

int CDBImportInterface::InitImportOnlyNewState(std::int64_t rootId, std::vector<CDBImportCandidate>* candidates) {
    if (rootId < 0 || !candidates) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->ImportTable()->InitImportOnlyNewState(rootId, *candidates);
}

}  // namespace cat
