#include "catalog/search/db_asset_list_query.h"

#include "catalog/search/db_search.h"
#include "catalog/tables/db_asset_table.h"

namespace cat {

int GetAssetList(CDBInterfaceContext& catalog, const CDBSearchCriteria& c, CDBAssetList* list,
                 CQueryResultQueue* queue) {
    CDBTableSet* tables = catalog.TableManager();
    CDBAssetTable* assets = tables ? tables->AssetTable() : nullptr;
    int rc = assets && assets->IsOpen() ? DB_OK : DB_TABLE_NOT_OPEN;
    if (rc == DB_OK) {
        CDBSearch search(assets);
        rc = search.Init(c.HasFileMask ? c.FileMask.c_str() : nullptr, c.FolderIDs.data(),
                         static_cast<long>(c.FolderIDs.size()), c.CategoryIDs.data(),
                         static_cast<long>(c.CategoryIDs.size()), c.CollectionIDs.data(),
                         static_cast<long>(c.CollectionIDs.size()), c.KeywordIDs.data(),
                         static_cast<long>(c.KeywordIDs.size()), c.PersonIDs.data(),
                         static_cast<long>(c.PersonIDs.size()), c.DateRanges.data(),
                         static_cast<long>(c.DateRanges.size()), c.DateFieldID, c.Phrases.data(),
                         static_cast<long>(c.Phrases.size()), c.Activities.data(),
                         static_cast<long>(c.Activities.size()), c.Flags, list, queue);
        if (rc == DB_OK)
            rc = search.InitStringORSearch(c.Strings.data(), static_cast<long>(c.Strings.size()),
                                           c.StringFieldIDs.data(), static_cast<long>(c.StringFieldIDs.size()),
                                           c.KeywordNames);
        if (rc == DB_OK)
            rc = search.SetFetchFields(c.FetchFieldIDs.data(), static_cast<long>(c.FetchFieldIDs.size()), &c.FetchMask);
        if (rc == DB_OK) rc = search.DoSearch();
        if (rc == DB_OK || !queue) return rc;
    }
    // The reader learns of the failure from the queue.
    if (queue) (void)queue->Push(nullptr, rc, 100);
    return rc;
}

}  // namespace cat
