// Asset requests of the local protocol: reading, adding, editing, copying,
// moving, deleting and updating asset records.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Assets = CDBAssetInterface;
constexpr auto kAssets = &CDBConnection::GetAssetInterface;

// The fields of an asset that a plain result array carries.
void fillAssetElement(CDBAssetRec& to, const CDBAssetRec& from, bool alwaysValues) {
    to.ASSET_ID = from.ASSET_ID;
    to.FILE_TP_ID = from.FILE_TP_ID;
    to.FOLDER_ID = from.FOLDER_ID;
    to.NAME = from.NAME;
    to.CRC = from.CRC;
    to.SORT_ORDER = from.SORT_ORDER;
    to.TS = from.TS;
    if (from.FieldValues || alwaysValues) to.FieldValues = CopyFieldValues(from.FieldValues.get());
}

CDBIDVector idVector(const std::int64_t* ids, int count) {
    CDBIDVector v;
    if (ids && count > 0) v.Add(ids, static_cast<std::size_t>(count));
    return v;
}

}  // namespace

unsigned CLocalProtocols::GetAssetInfo(CAssetDatabase* db, CDBAssetList* records, std::uint64_t* mask,
                                       const CDBIDVector* fieldIds) {
    return run(db, kAssets, [&](Assets& a) {
        if (!records || !mask) return DB_BAD_ARGUMENT;
        int rc = a.GetAssetInfo(*records, *mask);
        if (rc != DB_OK || !fieldIds || fieldIds->empty()) return rc;
        // The field values of each record found.
        for (std::size_t i = 0; i < records->Count() && rc == DB_OK; ++i) {
            CDBAssetRec* rec = records->At(i);
            if (!rec || rec->ASSET_ID == 0) continue;
            std::uint64_t m = *mask;
            rc = a.GetAssetInfo(rec->ASSET_ID, m, *fieldIds, rec);
        }
        return rc;
    });
}

unsigned CLocalProtocols::GetAssetInfo(CAssetDatabase* db, const std::int64_t* ids, int count, std::int64_t fieldSetId,
                                       int value, int, CDBAssetRec** out, std::int64_t* outCount) {
    CDBAssetList found;
    const unsigned code = run(db, kAssets, [&](Assets& a) {
        return a.GetAssetInfo(ids, count, fieldSetId ? &fieldSetId : nullptr, value, &found);
    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(found, out, outCount,
                        [](CDBAssetRec& to, const CDBAssetRec& from) { fillAssetElement(to, from, true); });
}

unsigned CLocalProtocols::GetAssetInfo(CAssetDatabase* db, const std::int64_t* ids, int count,
                                       const std::int64_t* fieldIds, int fieldCount, int, CDBAssetRec** out,
                                       std::int64_t* outCount) {
    CDBAssetList found;
    const unsigned code = run(db, kAssets, [&](Assets& a) {
        return a.ReadAssets(idVector(ids, count), AssetMask::DEFAULT_READ, idVector(fieldIds, fieldCount), found);
    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(found, out, outCount,
                        [](CDBAssetRec& to, const CDBAssetRec& from) { fillAssetElement(to, from, false); });
}

unsigned CLocalProtocols::GetAssetInfo(CAssetDatabase* db, const std::int64_t* ids, int count,
                                       const std::int64_t* fieldIds, int fieldCount, std::uint64_t* mask,
                                       CDBAssetList* out) {
    return run(db, kAssets, [&](Assets& a) {
        if (!out || !mask) return DB_BAD_ARGUMENT;
        return a.ReadAssets(idVector(ids, count), *mask, idVector(fieldIds, fieldCount), *out);
    });
}

unsigned CLocalProtocols::GetAssetInfo(CAssetDatabase* db, std::int64_t id, const std::int64_t* fieldIds,
                                       int fieldCount, CDBAssetRec* record, std::uint64_t* mask) {
    const CDBIDVector fields = idVector(fieldIds, fieldCount);
    return run(db, kAssets, [&](Assets& a) {
        if (!record || !mask) return DB_BAD_ARGUMENT;
        return fields.empty() ? a.GetAssetInfo(id, *mask, record) : a.GetAssetInfo(id, *mask, fields, record);
    });
}

unsigned CLocalProtocols::GetAssetBasicInfo(CAssetDatabase* db, const std::int64_t* ids, int count,
                                            const std::int64_t* fieldIds, int fieldCount, CDBAssetBasicRec** out,
                                            std::int64_t* outCount) {
    *out = nullptr;
    *outCount = 0;
    std::vector<CDBAssetBasicRec> found;
    const unsigned code =
        run(db, kAssets, [&](Assets& a) { return a.GetAssetBasicInfo(ids, count, fieldIds, fieldCount, &found); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(found, out, outCount, CopyRecord);
}

unsigned CLocalProtocols::AddAsset(CAssetDatabase* db, CDBAssetRec* record) {
    return run(db, kAssets, [&](Assets& a) { return a.AddAsset(record); });
}

unsigned CLocalProtocols::EditAsset(CAssetDatabase* db, CDBAssetRec* record) {
    return run(db, kAssets, [&](Assets& a) { return a.EditAsset(record); });
}

unsigned CLocalProtocols::UpdateAssets(CAssetDatabase* db, void*, const std::int64_t* ids, const int* orders,
                                       int count) {
    std::unique_ptr<CDBAssetRec[]> records(new (std::nothrow) CDBAssetRec[count > 0 ? count : 1]);
    if (!records) return REQUEST_NO_ENTRY;
    for (int i = 0; i < count; ++i) {
        records[i].ASSET_ID = ids ? ids[i] : 0;
        records[i].SORT_ORDER = orders ? orders[i] : 0;
        records[i].FieldMask = AssetMask::SORT_ORDER;
    }
    int notFound = 0;
    return run(db, kAssets, [&](Assets& a) { return a.UpdateAssets(records.get(), count, &notFound, 0, 0, 0); });
}

unsigned CLocalProtocols::UpdateAssets(CAssetDatabase* db, CDBAssetRec* records, int count, int* notFound,
                                       int addMissing, int replace) {
    return run(db, kAssets,
               [&](Assets& a) { return a.UpdateAssets(records, count, notFound, 0, addMissing, replace); });
}

unsigned CLocalProtocols::UpdateAssets(CAssetDatabase* db, const std::int64_t* ids, std::int64_t count,
                                       CDBAssetRec* change) {
    if (!ids || count <= 0) return REQUEST_SUCCESS;
    return run(db, kAssets, [&](Assets& a) {
        if (!change) return DB_BAD_ARGUMENT;
        const std::uint64_t mask = change->FieldMask;
        int rc = DB_OK;
        {
            // One notification for the whole run, fired at the end.
            for (std::int64_t i = 0; i < count && rc == DB_OK; ++i) {
                change->FieldMask = mask;
                change->ASSET_ID = ids[i];
                int notFound = 0;
                rc = a.UpdateAssets(change, 1, &notFound, 0, 0, 0);
                if (rc == DB_OK && notFound) rc = DB_NOT_FOUND;
                if (rc == DB_OK && change->FieldValues)
                    for (std::size_t k = 0; k < change->FieldValues->Count(); ++k)
                        if (CDBFieldValueBase* v = change->FieldValues->At(k)) v->SetModified();
            }
        }
        (void)a.FireUpdateAssetsNotification();
        return rc;
    });
}

unsigned CLocalProtocols::DeleteAsset(CAssetDatabase* db, std::int64_t id, int notify) {
    return run(db, kAssets, [&](Assets& a) { return a.DeleteAsset(id, notify); });
}

unsigned CLocalProtocols::SetAssetFolder(CAssetDatabase* db, std::int64_t assetId, std::int64_t folderId) {
    return run(db, kAssets, [&](Assets& a) { return a.SetAssetFolder(assetId, folderId); });
}

unsigned CLocalProtocols::InitFields(CAssetDatabase* db, std::int64_t fieldSetId, int value, CDBFieldValueRecMap* map) {
    return run(db, kAssets, [&](Assets& a) {
        CDBIDVector ids;
        const void* selector = fieldSetId ? static_cast<const void*>(&fieldSetId) : static_cast<const void*>(&ids);
        return a.InitFields(map, &ids, selector, value);
    });
}

unsigned CLocalProtocols::InitFields(CAssetDatabase* db, const std::int64_t* fieldIds, int count,
                                     CDBFieldValueRecMap* map) {
    return run(db, kAssets, [&](Assets& a) { return a.InitFields(map, fieldIds, count); });
}

unsigned CLocalProtocols::CopyAsset(CAssetDatabase* db, std::int64_t sourceId, std::int64_t folderId, const char* name,
                                    CDBAssetRec* record) {
    return run(db, kAssets, [&](Assets& a) { return a.CopyAsset(sourceId, folderId, TextOf(name), record); });
}

unsigned CLocalProtocols::GetScanInfo(CAssetDatabase* db, CDBAssetList* records, std::uint64_t mask,
                                      const CDBIDVector* fieldIds, int s1, int s2, int s3, int s4, int s5, int s6,
                                      int s7, int s8) {
    return run(db, kAssets, [&](Assets& a) {
        if (!records) return DB_BAD_ARGUMENT;
        // The engine takes the switches in the order 1, 3, 4, 2, 5, 6, 7, 8.
        CDBAssetTable::ScanRequest request;
        request.Mask = mask;
        if (fieldIds) request.FieldIds = *fieldIds;
        request.Thumbnails = s1 != 0;
        request.FirstThumbnail = s3 != 0;
        request.ExifScan = s4 != 0;
        request.CatalogScan = s2 != 0;
        request.AutoRotate = s5 != 0;
        request.Width = static_cast<unsigned>(s6);
        request.Height = static_cast<unsigned>(s7);
        request.ColourTransform = s8;
        std::vector<CDBAssetRec> recs;
        for (std::size_t i = 0; i < records->Count(); ++i)
            if (const CDBAssetRec* r = records->At(i)) recs.push_back(*r);
        if (recs.empty()) return DB_BAD_ARGUMENT;
        const int rc = a.GetScanInfo(recs.data(), static_cast<int>(recs.size()), request);
        for (std::size_t i = 0, k = 0; i < records->Count(); ++i)
            if (CDBAssetRec* r = records->At(i)) *r = recs[k++];
        return rc;
    });
}

unsigned CLocalProtocols::GetRatingStatusList(CAssetDatabase* db, const std::int64_t* ids, int count,
                                              std::map<int, int>* states) {
    return run(db, kAssets, [&](Assets& a) { return a.GetRatingStatusList(ids, count, states); });
}

unsigned CLocalProtocols::UpdateFileAndImageTypes(CAssetDatabase* db, const CDBFileAndImageTypeMap* changes) {
    return run(db, kAssets, [&](Assets& a) {
        if (!changes) return DB_BAD_ARGUMENT;
        return a.UpdateFileAndImageTypes(*changes);
    });
}

unsigned CLocalProtocols::GetOfflineEditList(CAssetDatabase* db, CDBAssetList* out, int selector,
                                             std::uint64_t* mask, const CDBIDVector* fieldIds) {
    return run(db, kAssets, [&](Assets& a) {
        return a.GetOfflineEditList(out, selector, mask ? *mask : AssetMask::DEFAULT_READ,
                                    fieldIds ? *fieldIds : CDBIDVector());
    });
}

unsigned CLocalProtocols::GetAssetIDsForEmbedPending(CAssetDatabase* db, int metadata, int faces, CDBIDVector* a,
                                                     CDBIDVector* b, CDBIDVector* c) {
    return run(db, kAssets, [&](Assets& i) { return i.GetAssetIDsForEmbedPending(metadata, faces, a, b, c); });
}

unsigned CLocalProtocols::SetImageTypeMap(CAssetDatabase* db, const std::map<std::string, std::int64_t>* map) {
    return runExclusive(db, Exclusive::Plain, -1, &CDBConnection::GetMaintenanceInterface,
                        [&](CDBMaintenanceInterface& m) { return m.SetImageTypeMap(map); });
}

}  // namespace cat
