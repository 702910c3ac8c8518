// The catalog API for the history of imports: the places imported from
// (import roots) and the files brought in from each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/tables/db_import_tables.h"

namespace cat {

class CDBImportInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    int AddImportRoot(CDBImportRootRec* rec);
    int GetImportRootList(CDBImportRootList* list);
    int AddImportRec(CDBImportRec* rec);
    // The root's import records into the shared list (held by this call
    // while it works). 1030 without a list and for a negative root.
    int GetImportRecordListFromRootID(std::int64_t rootId, std::shared_ptr<CDBImportList> list);
    // Flags the candidates the root's history has already, unchanged.
    int InitImportOnlyNewState(std::int64_t rootId, std::vector<CDBImportCandidate>* candidates);
};

}  // namespace cat
