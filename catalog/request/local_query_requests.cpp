// Query requests of the local protocol: asset lists, asset ids, dates,
// browse information, memberships, statistics.
#include "catalog/engine/catalog_strings.h"
#include "catalog/request/local_protocols_impl.h"
#include "catalog/search/db_asset_list_query.h"
#include "platform/system/eventlog.h"

namespace cat {

namespace {

using Query = CDBQueryInterface;
constexpr auto kQuery = &CDBConnection::GetQueryInterface;

// The string ids of the two flag fields the folder listing tests.
constexpr unsigned kFirstFlagFieldName = 41641;
constexpr unsigned kSecondFlagFieldName = 40141;

}  // namespace

int RunAssetListQuery(CDBConnection& connection, const CDBSearchCriteria& criteria, CDBAssetList* out,
                      CQueryResultQueue* queue) {
    CDBConnectionCore* core = connection.Core();
    if (!core) return DB_NOT_CONNECTED;
    return cat::GetAssetList(*core, criteria, out, queue);
}

unsigned CLocalProtocols::GetAssetList(CAssetDatabase* db, const CDBSearchCriteria* criteria, CDBAssetList* out) {
    return runOn(db, [&](CDBConnection& c) {
        if (!criteria) return DB_BAD_ARGUMENT;
        return RunAssetListQuery(c, *criteria, out, nullptr);
    });
}

unsigned CLocalProtocols::GetAssetID(CAssetDatabase* db, std::int64_t folderId, const char* name, std::int64_t* id) {
    return run(db, kQuery, [&](Query& q) { return q.GetAssetID(folderId, TextOf(name), id); });
}

unsigned CLocalProtocols::GetDateCount(CAssetDatabase* db, std::int64_t dateField, std::int64_t secondField,
                                       int secondValue, std::int64_t, int, CDBTimestamp start, CDBTimestamp end,
                                       int unit, const std::int64_t* assetTypes, int typeCount, CDBDateCountRec** out,
                                       int* outCount, int last) {
    *out = nullptr;
    *outCount = 0;
    std::map<CDBTimestamp, CDBIDVector> counts;
    const unsigned code = run(db, kQuery, [&](Query& q) {
        return q.GetDateCount(dateField, secondField, secondValue, start, end, unit, assetTypes, typeCount, &counts,
                              last);
    });
    if (code != REQUEST_SUCCESS) return code;
    std::vector<CDBDateCountRec> list;
    for (auto& [date, ids] : counts) {
        CDBDateCountRec r;
        r.Date = date;
        r.AssetIDs = ids;
        list.push_back(std::move(r));
    }
    return ToPlainArray(list, out, outCount, CopyRecord);
}

unsigned CLocalProtocols::GetDateRange(CAssetDatabase* db, std::int64_t dateField, std::int64_t secondField,
                                       int secondValue, std::int64_t, int, CDBTimestamp start, CDBTimestamp end,
                                       const std::int64_t* assetTypes, int typeCount, CDBTimestamp* first,
                                       CDBTimestamp* last) {
    return run(db, kQuery, [&](Query& q) {
        return q.GetDateRange(dateField, secondField, secondValue, start, end, assetTypes, typeCount, first, last);
    });
}

unsigned CLocalProtocols::GetNextDate(CAssetDatabase* db, std::int64_t dateField, std::int64_t secondField,
                                      int secondValue, std::int64_t, int, const std::int64_t* assetTypes,
                                      int typeCount, CDBTimestamp date, CDBTimestamp* next) {
    return run(db, kQuery, [&](Query& q) {
        return q.GetNextDate(dateField, secondField, secondValue, assetTypes, typeCount, date, next);
    });
}

unsigned CLocalProtocols::GetPreviousDate(CAssetDatabase* db, std::int64_t dateField, std::int64_t secondField,
                                          int secondValue, std::int64_t, int, const std::int64_t* assetTypes,
                                          int typeCount, CDBTimestamp date, CDBTimestamp* previous) {
    return run(db, kQuery, [&](Query& q) {
        return q.GetPreviousDate(dateField, secondField, secondValue, assetTypes, typeCount, date, previous);
    });
}

unsigned CLocalProtocols::GetAssetIDList(CAssetDatabase* db, CDBQueryAssetNameRec* records, int count,
                                         int addMissing) {
    if (!records || count == 0) return REQUEST_SUCCESS;
    return run(db, kQuery, [&](Query& q) { return q.GetAssetIDList(records, count, addMissing); });
}

unsigned CLocalProtocols::GetBrowseInfo(CAssetDatabase* db, CDBQueryAssetNameRec* records, int count,
                                        const std::int64_t* fieldIds, int fieldCount, short addMissing,
                                        CDBAssetBasicRec** out, int* outCount) {
    if (count == 0) return REQUEST_SUCCESS;
    std::vector<CDBAssetBasicRec> found;
    const unsigned code = run(db, kQuery, [&](Query& q) {
        return q.GetBrowseInfo(records, count, fieldIds, fieldCount, addMissing ? 0x02 : 0, &found);
    });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(found, out, outCount, CopyRecord);
}

unsigned CLocalProtocols::AreAssetsInCategories(CAssetDatabase* db, const CDBIDVector* assetIds,
                                                std::vector<int>* answers, const CDBIDVector* ids, int flags) {
    return run(db, kQuery, [&](Query& q) {
        if (!assetIds || !ids) return DB_BAD_ARGUMENT;
        return q.AreAssetsInCategories(*assetIds, answers, *ids, flags);
    });
}

unsigned CLocalProtocols::AreAssetsInKeywords(CAssetDatabase* db, const CDBIDVector* assetIds,
                                              std::vector<int>* answers, const CDBIDVector* ids, int flags) {
    return run(db, kQuery, [&](Query& q) {
        if (!assetIds || !ids) return DB_BAD_ARGUMENT;
        return q.AreAssetsInKeywords(*assetIds, answers, *ids, flags);
    });
}

unsigned CLocalProtocols::AreAssetsInPersons(CAssetDatabase* db, const CDBIDVector* assetIds,
                                             std::vector<int>* answers, const CDBIDVector* ids, int flags) {
    return run(db, kQuery, [&](Query& q) {
        if (!assetIds || !ids) return DB_BAD_ARGUMENT;
        return q.AreAssetsInPersons(*assetIds, answers, *ids, flags);
    });
}

unsigned CLocalProtocols::GetTaggedAssets(CAssetDatabase* db, const CDBIDVector* fieldIds, std::uint64_t* mask,
                                          CDBAssetList* out) {
    return run(db, kQuery, [&](Query& q) {
        return q.GetTaggedAssets(fieldIds ? *fieldIds : CDBIDVector(), mask ? *mask : AssetMask::DEFAULT_READ, out);
    });
}

unsigned CLocalProtocols::GetAutoCategoryItems(CAssetDatabase* db, std::int64_t fieldId,
                                               std::vector<std::string>* items) {
    return run(db, kQuery, [&](Query& q) { return q.GetAutoCategoryItems(fieldId, items); });
}

unsigned CLocalProtocols::GetFolderAssetsByFlagFields(CAssetDatabase* db, std::int64_t folderId, int flags,
                                                      CDBAssetList* out) {
    return runOn(db, [&](CDBConnection& c) {
        CDBFieldSetInterface* fields = c.GetFieldSetInterface();
        if (!fields) return static_cast<int>(REQUEST_UNSUPPORTED);
        CDBFieldSetFieldRec first, second;
        if (fields->GetFieldSetFieldInfo(LoadCatalogString(kFirstFlagFieldName), &first) != DB_OK) first.FLD_SET_ID = 0;
        const int rc = fields->GetFieldSetFieldInfo(LoadCatalogString(kSecondFlagFieldName), &second);
        if (rc != DB_OK) return rc;
        CDBSearchCriteria criteria;
        criteria.FolderIDs.Add(folderId);
        criteria.Phrases.resize(2);
        criteria.Phrases[0].Set(std::to_string(first.FLD_SET_ID), PhraseOp::EQUALS, "1");
        criteria.Phrases[1].Set(std::to_string(second.FLD_SET_ID), PhraseOp::DIFFERS, "1");
        criteria.Flags = static_cast<unsigned>(flags);
        return RunAssetListQuery(c, criteria, out, nullptr);
    });
}

unsigned CLocalProtocols::GetMediaAssetCount(CAssetDatabase* db, int* count) {
    return run(db, kQuery, [&](Query& q) {
        long n = 0;
        const int rc = q.GetAssetType2Count(&n);
        if (rc == DB_OK && count) *count = static_cast<int>(n);
        return rc;
    });
}

unsigned CLocalProtocols::GetBasicFileStatistics(CAssetDatabase* db, std::unique_ptr<CDBBasicFileStatistics>* stats,
                                                 int value, const volatile unsigned char* cancel) {
    return runOn(db, [&](CDBConnection& c) {
        CDBQueryInterface* query = c.GetQueryInterface();
        CDBFileTypeInterface* types = c.GetFileTypeInterface();
        if (!query || !types) return static_cast<int>(REQUEST_UNSUPPORTED);
        if (!stats) return DB_BAD_ARGUMENT;
        // A new statistics object with one entry per file type of the catalog.
        auto fresh = std::make_unique<CDBBasicFileStatistics>();
        CDBFileTypeList list;
        int rc = types->GetFileTypeList(&list, "");
        if (rc != DB_OK) return rc;
        for (std::size_t i = 0; i < list.Count(); ++i)
            if (const CDBFileTypeRec* t = list.At(i)) fresh->PerFileType[t->FILE_TP_ID] = 0;
        rc = query->GetBasicFileStatistics(fresh.get(), static_cast<unsigned>(value), cancel);
        *stats = std::move(fresh);
        return rc;
    });
}

unsigned CLocalProtocols::GetQueuedAssets(CAssetDatabase* db, std::vector<CDBAssetRec>* out, std::uint64_t* mask) {
    return run(db, kQuery, [&](Query& q) { return q.GetQueuedAssets(out, mask ? *mask : AssetMask::DEFAULT_READ); });
}

unsigned CLocalProtocols::GetReScanVector(CAssetDatabase* db, std::unique_ptr<CDBIDVector>* out) {
    return run(db, kQuery, [&](Query& q) { return q.GetReScanVector(out); });
}

unsigned CLocalProtocols::GetPhotoDiscVersion(CAssetDatabase* db, int* version, const std::string* folder) {
    return run(db, kQuery, [&](Query& q) { return q.GetPhotoDiscVersion(version, TextOf(folder)); });
}

}  // namespace cat
