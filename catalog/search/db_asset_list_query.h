// The asset list of a set of search criteria, as the catalog's query
// interface answers it: one search run over the connection's Asset table.
#pragma once

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/query_result_queue.h"
#include "catalog/search/db_search_criteria.h"

namespace cat {

// Init, InitStringORSearch, SetFetchFields and DoSearch of one CDBSearch,
// stopping at the first code other than 1013. Without a queue the records
// go into the list; with one they go out in batches (the list is not used)
// and a failure is posted as a null list with its code and 100. 1024 when
// the catalog has no open Asset table.
int GetAssetList(CDBInterfaceContext& catalog, const CDBSearchCriteria& criteria, CDBAssetList* list,
                 CQueryResultQueue* queue);

}  // namespace cat
