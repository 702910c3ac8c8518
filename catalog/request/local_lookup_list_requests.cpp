// Lookup-list requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Lists = CDBLookupListInterface;
constexpr auto kLists = &CDBConnection::GetLookupListInterface;

}  // namespace

unsigned CLocalProtocols::GetLookupListList(CAssetDatabase* db, CDBLookupListRec** out, std::int64_t* count) {
    CDBLookupListList list;
    const unsigned code = run(db, kLists, [&](Lists& l) { return l.GetLookupListList(&list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CLocalProtocols::AddLookupList(CAssetDatabase* db, CDBLookupListRec* record) {
    return run(db, kLists, [&](Lists& l) { return l.AddLookupList(record); });
}

unsigned CLocalProtocols::EditLookupList(CAssetDatabase* db, CDBLookupListRec* record) {
    return run(db, kLists, [&](Lists& l) { return l.EditLookupList(record); });
}

unsigned CLocalProtocols::DeleteLookupList(CAssetDatabase* db, std::int64_t id) {
    return run(db, kLists, [&](Lists& l) { return l.DeleteLookupList(id); });
}

unsigned CLocalProtocols::GetLookupListItemList(CAssetDatabase* db, std::int64_t listId, CDBLookupListItemRec** out,
                                                std::int64_t* count) {
    CDBLookupListItemList list;
    const unsigned code = run(db, kLists, [&](Lists& l) { return l.GetLookupListItemList(listId, &list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CLocalProtocols::GetLookupListItemList(CAssetDatabase* db, std::int64_t listId, CDBLookupListItemList* list) {
    return run(db, kLists, [&](Lists& l) { return l.GetLookupListItemList(listId, list); });
}

unsigned CLocalProtocols::GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId, CDBLookupListItemRec* record) {
    return run(db, kLists, [&](Lists& l) { return l.GetLookupListItemInfo(itemId, record); });
}

unsigned CLocalProtocols::AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record) {
    return run(db, kLists, [&](Lists& l) { return l.AddLookupListItem(record); });
}

unsigned CLocalProtocols::EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record) {
    return run(db, kLists, [&](Lists& l) { return l.EditLookupListItem(record); });
}

unsigned CLocalProtocols::DeleteLookupListItem(CAssetDatabase* db, std::int64_t itemId) {
    return run(db, kLists, [&](Lists& l) { return l.DeleteLookupListItem(itemId); });
}

}  // namespace cat
