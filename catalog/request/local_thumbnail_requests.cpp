// Thumbnail and date-information requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Thumbs = CDBThumbnailInterface;
constexpr auto kThumbs = &CDBConnection::GetThumbnailInterface;

const CDBCalendarOptions& optionsOf(const CDBCalendarOptions* options) {
    static const CDBCalendarOptions kNone;
    return options ? *options : kNone;
}

}  // namespace

unsigned CLocalProtocols::GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** out, unsigned* count) {
    CDBThumbDefnList list;
    const unsigned code = run(db, kThumbs, [&](Thumbs& t) { return t.GetThumbDefnList(&list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CLocalProtocols::AddThumbDefn(CAssetDatabase* db, const CDBThumbDefnRec* definition) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.AddThumbDefn(definition); });
}

unsigned CLocalProtocols::EditThumbDefn(CAssetDatabase* db, const CDBThumbDefnRec* definition) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.EditThumbDefn(definition); });
}

unsigned CLocalProtocols::DeleteThumbDefn(CAssetDatabase* db, const CDBThumbDefnRec* definition) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.DeleteThumbDefn(definition ? definition->THM_DEF_ID : 0); });
}

unsigned CLocalProtocols::GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t folderId,
                                           const char* fileName, CDBThumbnailRec* record) {
    return run(db, kThumbs,
               [&](Thumbs& t) { return t.GetThumbnailInfo(definitionId, folderId, TextOf(fileName), record); });
}

unsigned CLocalProtocols::GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                           CDBThumbnailRec* record) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.GetThumbnailInfo(definitionId, assetId, record); });
}

unsigned CLocalProtocols::GetThumbnailInfo(CAssetDatabase* db, std::int64_t thumbnailId, CDBThumbnailRec* record) {
    if (record) record->THUMB_ID = thumbnailId;
    return run(db, kThumbs, [&](Thumbs& t) { return t.GetThumbnailInfo(&thumbnailId, record); });
}

unsigned CLocalProtocols::AddThumbnail(CAssetDatabase* db, CDBThumbnailRec* record) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.AddThumbnail(record); });
}

unsigned CLocalProtocols::EditThumbnail(CAssetDatabase* db, CDBThumbnailRec* record) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.EditThumbnail(record); });
}

unsigned CLocalProtocols::DeleteThumbnail(CAssetDatabase* db, std::int64_t definitionId, std::int64_t thumbnailId) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.DeleteThumbnail(definitionId, thumbnailId); });
}

unsigned CLocalProtocols::DoesThumbnailExist(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                             int* exists) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.DoesThumbnailExist(definitionId, assetId, exists); });
}

unsigned CLocalProtocols::GetTotalThumbnailSize(CAssetDatabase* db, const std::int64_t* ids, int count,
                                                double* total) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.GetTotalThumbnailSize(ids, count, total); });
}

unsigned CLocalProtocols::GetThumbnailBatch(CAssetDatabase* db, std::int64_t definitionId, CDBThumbnailRec* batch,
                                            unsigned count) {
    if (count == 0) return REQUEST_UNSUPPORTED;
    return run(db, kThumbs, [&](Thumbs& t) {
        return t.GetThumbnailBatch(definitionId, batch, static_cast<unsigned short>(count > 0xFFFF ? 0xFFFF : count));
    });
}

unsigned CLocalProtocols::SetThumbnailInfo(CAssetDatabase* db, CDBThumbnailRec* record) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.SetThumbnailInfo(record); });
}

unsigned CLocalProtocols::DoAnyThumbnailsExistInFolder(CAssetDatabase* db, std::int64_t folderId, int* exists,
                                                       int below) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.DoAnyThumbnailsExistInFolder(folderId, exists, below); });
}

unsigned CLocalProtocols::DeleteThumbnailsInFolder(CAssetDatabase* db, std::int64_t folderId, int below) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.DeleteThumbnailsInFolder(folderId, below); });
}

unsigned CLocalProtocols::GetThumbnailCount(CAssetDatabase* db, unsigned* count, int physical) {
    return run(db, kThumbs, [&](Thumbs& t) {
        long n = 0;
        const int rc = t.GetThumbnailCount(&n, physical);
        if (rc == DB_OK && count) *count = static_cast<unsigned>(n);
        return rc;
    });
}

unsigned CLocalProtocols::GetThumbnailSizes(CAssetDatabase* db, std::vector<CDBThumbnailSize>* sizes) {
    return run(db, kThumbs, [&](Thumbs& t) { return sizes ? t.GetThumbnailSizes(*sizes) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::GetDateInfoList(CAssetDatabase* db, CDBDateInfoList* list, const CDBCalendarOptions* options) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.GetDateInfoList(list, optionsOf(options)); });
}

unsigned CLocalProtocols::GetDateInfoListByDate(CAssetDatabase* db, CDBDateInfoRecMapByDate* map,
                                                const CDBCalendarOptions* options) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.GetDateInfoListByDate(map, optionsOf(options)); });
}

unsigned CLocalProtocols::AddDateInfo(CAssetDatabase* db, CDBDateInfoRec* record) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.AddDateInfo(record); });
}

unsigned CLocalProtocols::EditDateInfo(CAssetDatabase* db, CDBDateInfoRec* record) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.EditDateInfo(record); });
}

unsigned CLocalProtocols::DeleteDateInfo(CAssetDatabase* db, std::int64_t id) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.DeleteDateInfo(id); });
}

unsigned CLocalProtocols::UpdateDateInfoByDate(CAssetDatabase* db, CDBDateInfoRec* record, int create) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.UpdateDateInfoByDate(record, create); });
}

unsigned CLocalProtocols::DeleteDateInfoByDate(CAssetDatabase* db, const CDBTimestamp* date) {
    return run(db, kThumbs, [&](Thumbs& t) { return date ? t.DeleteDateInfoByDate(*date) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::GetDateInfoByID(CAssetDatabase* db, std::int64_t id, CDBDateInfoRec* record,
                                          const CDBCalendarOptions* options) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.GetDateInfoByID(id, record, optionsOf(options)); });
}

unsigned CLocalProtocols::GetDateInfoByDate(CAssetDatabase* db, const CDBTimestamp* date, CDBDateInfoRec* record,
                                            const CDBCalendarOptions* options) {
    return run(db, kThumbs, [&](Thumbs& t) {
        return date ? t.GetDateInfoByDate(*date, record, optionsOf(options)) : DB_BAD_ARGUMENT;
    });
}

unsigned CLocalProtocols::UpdateDateInfoRecs(CAssetDatabase* db, CDBDateInfoList* records, int create) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.UpdateDateInfoRecs(records, create); });
}

unsigned CLocalProtocols::FillCalendarThumbnail(CAssetDatabase* db, CDBDateInfoRec* record,
                                                const CDBCalendarOptions* options) {
    return run(db, kThumbs, [&](Thumbs& t) { return t.FillCalendarThumbnail(record, optionsOf(options)); });
}

}  // namespace cat
