// Field-set requests of the local protocol. Adding and deleting fields
// change the structure of catalog tables: they run on the catalog's
// exclusive connection, opened for the request alone when the handle holds
// none.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Fields = CDBFieldSetInterface;
constexpr auto kFields = &CDBConnection::GetFieldSetInterface;

}  // namespace

template <class Call>
static unsigned runStructural(CConnectionManager& pool, CNotificationHandlers* handler, CAssetDatabase* db,
                              bool refuseOptimizing, Call&& call) {
    NotificationDelivery delivery(handler);
    const std::string path = db->GetPath();
    CDBConnection* exclusive = db->DedicatedConnection();
    bool opened = false;
    if (!exclusive) {
        // For this request alone; the handle is not changed.
        const unsigned rc = pool.ObtainExclusiveConnection(path, &exclusive, DB_MODE_EXCLUSIVE);
        if (rc != REQUEST_SUCCESS) return rc;
        opened = true;
    }
    CDBConnection* borrowed = nullptr;
    unsigned code = pool.ObtainConnection(path, &borrowed, exclusive);
    if (borrowed) {
        if (code == REQUEST_SUCCESS || code == static_cast<unsigned>(DB_OK)) {
            if (refuseOptimizing && borrowed->IsOptimizing()) {
                code = REQUEST_MODE_ZERO;
            } else {
                Fields* fields = (borrowed->*kFields)();
                code = fields ? static_cast<unsigned>(call(*fields)) : REQUEST_UNSUPPORTED;
            }
        }
        if (code == static_cast<unsigned>(DB_KIT_ERROR)) (void)borrowed->Disconnect();
        pool.ReturnConnection(borrowed);
    }
    if (opened) (void)pool.ReleaseExclusiveConnection(path, exclusive);
    return MapEngineCode(static_cast<int>(code));
}

unsigned CLocalProtocols::GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** out, std::int64_t* count) {
    CDBFieldSetFieldList list;
    const unsigned code = run(db, kFields, [&](Fields& f) { return f.GetFieldSetFieldList(&list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, [](CDBFieldSetFieldRec& to, const CDBFieldSetFieldRec& from) {
        // Every field but the field-set table id and the full-text flag.
        to.FLD_SET_ID = from.FLD_SET_ID;
        to.LUL_ID = from.LUL_ID;
        to.REL_ID = from.REL_ID;
        to.COL_NAME = from.COL_NAME;
        to.DISP_NAME = from.DISP_NAME;
        to.TS = from.TS;
        to.DATA_TYPE = from.DATA_TYPE;
        to.CLIENT_ID = from.CLIENT_ID;
        to.SIZE = from.SIZE;
        to.DECIMALS = from.DECIMALS;
        to.ATTRS = from.ATTRS;
        to.IS_INDEXED = from.IS_INDEXED;
    });
}

unsigned CLocalProtocols::GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBClientFieldMap* map,
                                                             std::vector<std::pair<int, std::int64_t>>* lists) {
    return run(db, kFields, [&](Fields& f) { return f.GetFieldSetFieldIDsOrderByClientID(map, lists); });
}

unsigned CLocalProtocols::GetFieldSetFieldInfo(CAssetDatabase* db, std::int64_t fieldId, CDBFieldSetFieldRec* record) {
    return run(db, kFields, [&](Fields& f) { return f.GetFieldSetFieldInfo(fieldId, record); });
}

unsigned CLocalProtocols::DeleteFieldSetFields(CAssetDatabase* db, const std::int64_t* ids, int count) {
    return runStructural(*pool_, handler_, db, false, [&](Fields& f) { return f.DeleteFieldSetFields(ids, count); });
}

unsigned CLocalProtocols::UpdateClientID(CAssetDatabase* db, CDBFieldSetFieldRec* record, int clientId) {
    return run(db, kFields, [&](Fields& f) { return f.UpdateClientID(record, clientId); });
}

unsigned CLocalProtocols::AddFieldSetFields(CAssetDatabase* db, CDBFieldSetFieldRec* fields, int count,
                                            CDBFieldSetFieldPair* pairs, int pairCount) {
    return runStructural(*pool_, handler_, db, true,
                         [&](Fields& f) { return f.AddFieldSetFields(fields, count, pairs, pairCount); });
}

}  // namespace cat
