// File-type and asset-type requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Types = CDBFileTypeInterface;
constexpr auto kTypes = &CDBConnection::GetFileTypeInterface;

}  // namespace

unsigned CLocalProtocols::GetFileTypeList(CAssetDatabase* db, const char* filter, CDBFileTypeRec** out,
                                          std::int64_t* count) {
    CDBFileTypeList list;
    const unsigned code = run(db, kTypes, [&](Types& t) { return t.GetFileTypeList(&list, TextOf(filter)); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CLocalProtocols::AddFileType(CAssetDatabase* db, CDBFileTypeRec* record) {
    return run(db, kTypes, [&](Types& t) { return t.AddFileType(record); });
}

unsigned CLocalProtocols::EditFileType(CAssetDatabase* db, CDBFileTypeRec* record) {
    return run(db, kTypes, [&](Types& t) { return t.EditFileType(record); });
}

unsigned CLocalProtocols::DeleteFileType(CAssetDatabase* db, std::int64_t id) {
    return run(db, kTypes, [&](Types& t) { return t.DeleteFileType(id); });
}

unsigned CLocalProtocols::GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** out, std::int64_t* count) {
    CDBAssetTypeList list;
    const unsigned code = run(db, kTypes, [&](Types& t) { return t.GetAssetTypeList(&list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, [](CDBAssetTypeRec& to, const CDBAssetTypeRec& from) {
        to.ASST_TP_ID = from.ASST_TP_ID;
        to.NAME = from.NAME;
        to.DESCR = from.DESCR;
        to.TS = from.TS;
    });
}

unsigned CLocalProtocols::AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) {
    return run(db, kTypes, [&](Types& t) { return t.AddAssetType(record); });
}

unsigned CLocalProtocols::EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) {
    return run(db, kTypes, [&](Types& t) { return t.EditAssetType(record); });
}

unsigned CLocalProtocols::DeleteAssetType(CAssetDatabase* db, std::int64_t id) {
    return run(db, kTypes, [&](Types& t) { return t.DeleteAssetType(id); });
}

unsigned CLocalProtocols::AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t fileTypeId, std::int64_t assetTypeId) {
    return run(db, kTypes, [&](Types& t) { return t.AddFileTypeToAssetType(fileTypeId, assetTypeId); });
}

unsigned CLocalProtocols::RemoveFileTypeFromAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                      std::int64_t fileTypeId) {
    return run(db, kTypes, [&](Types& t) { return t.RemoveFileTypeFromAssetType(assetTypeId, fileTypeId); });
}

unsigned CLocalProtocols::GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                      CDBFileTypeRec** out, std::int64_t* count) {
    *out = nullptr;
    *count = 0;
    std::vector<CDBFileTypeRec> joined;
    const unsigned code = run(db, kTypes, [&](Types& t) {
        CDBIDVector ids;
        int rc = t.GetFileTypeListForAssetType(assetTypeId, &ids);
        if (rc != DB_OK || ids.empty()) return rc;
        CDBFileTypeList all;
        if ((rc = t.GetFileTypeList(&all, "")) != DB_OK) return rc;
        for (std::int64_t id : ids)
            if (const CDBFileTypeRec* r = all.Find(id)) joined.push_back(*r);
        return DB_OK;
    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(joined, out, count, [](CDBFileTypeRec& to, const CDBFileTypeRec& from) {
        to.FILE_TP_ID = from.FILE_TP_ID;
        to.NAME = from.NAME;
        to.EXT_LIST = from.EXT_LIST;
    });
}

}  // namespace cat
