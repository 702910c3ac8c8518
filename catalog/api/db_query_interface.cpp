#include "catalog/api/db_query_interface.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "catalog/api/db_asset_interface.h"
#include "catalog/engine/db_catalog_folder.h"

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"

namespace cat {

int CDBQueryInterface::GetAssetID(std::int64_t folderId, const std::string& name, std::int64_t* id) {
    if (!id || name.empty()) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->FindAssetID(folderId, name, *id);
}

int CDBQueryInterface::GetAssetIDByPath(std::int64_t rootId, const std::string& path, std::int64_t* id) {
    if (!id || path.empty()) return DB_BAD_ARGUMENT;
    const std::size_t cut = path.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) return DB_BAD_ARGUMENT;
    std::int64_t folder = 0;
    int status = Tables()->FolderTable()->GetFolderIDByPath(rootId, dir, false, folder);
    if (status == DB_OK) status = Tables()->AssetTable()->FindAssetID(folder, name, *id);
    return status;
}

int CDBQueryInterface::GetAssetListByFolder(std::int64_t folderId, int includeFolderEntries, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByFolder(folderId, includeFolderEntries != 0, *out);
}

int CDBQueryInterface::GetAssetListByFileType(std::int64_t fileTypeId, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByFileType(fileTypeId, *out);
}

int CDBQueryInterface::GetAssetListByCategory(std::int64_t categoryId, int search, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByCategory(categoryId, search, *out);
}

int CDBQueryInterface::GetAssetListByCollection(std::int64_t collectionId, int search, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetListByCollection(collectionId, search, *out);
}

int CDBQueryInterface::FindAssetsInFoldersNamed(const std::string& text, CDBIDVector* ids) {
    if (!ids || text.empty()) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->FindAssetsInFoldersNamed(text, *ids);
}

int CDBQueryInterface::FindAssetsByNamePrefix(const std::string& text, CDBIDVector* ids) {
    if (!ids || text.empty()) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->FindAssetsByNamePrefix(text, *ids);
}

int CDBQueryInterface::FindAssetsByWord(const std::string& word, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    ids->clear();
    // The whole trimmed text is one word: only its ends lose their punctuation.
    const std::string trimmed = FTSTrimWord(word);
    if (trimmed.empty()) return DB_OK;
    return Tables()->FTSJoinTable()->FindAssetsByWord(trimmed, *ids, *Tables()->FTSWordTable());
}

namespace {
// File type, folder, name and the reserved memo: what an added lookup item carries.
constexpr std::uint64_t kLookupAddMask = 0x1000000000000007ull;
}  // namespace

bool CDBSearchWordScanner::Next(std::string& word, int& op) {
    word.clear();
    op = 0;
    if (!started_) {
        started_ = true;
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    bool blank = false;
    for (; pos_ < text_.size(); ++pos_) {
        const char c = text_[pos_];
        if (c == ' ') {
            blank = true;
        } else if (c == '+') {
            if (op == 2 || op == 3) return false;
            op = 1;
        } else if (c == '-') {
            if (op == 2) return false;
            op = 3;
        } else if (c == '|') {
            if (op == 1 || op == 3) return false;
            op = 2;
        } else {
            break;
        }
    }
    if (pos_ >= text_.size()) return false;
    if (op == 0 && blank) op = 1;
    const std::size_t end = text_.find_first_of(" +|", pos_);
    const std::size_t stop = end == std::string::npos ? text_.size() : end;
    word = text_.substr(pos_, stop - pos_);
    pos_ = stop;
    return true;
}

int CDBQueryInterface::FullTextSearch(const std::string& text, int options, const CDBIDVector& fieldIds,
                                      std::uint64_t mask, CDBAssetList* out, CQueryResultQueue* queue) {
    if (!queue && !out) return DB_BAD_ARGUMENT;
    if (!queue) out->RemoveAll();
    CDBAssetTable* assets = Tables()->AssetTable();
    CDBIDVector running;
    CDBSearchWordScanner scanner(text);
    std::string word;
    int op = 0;
    while (scanner.Next(word, op)) {
        if (word.empty()) continue;
        if (op == 0) running.clear();
        else if ((op == 1 || op == 3) && running.empty()) continue;
        // The word's hits; a failed lookup leaves them out and the scan goes on.
        CDBIDVector hits;
        (void)FindAssetsByWord(word, &hits);
        std::unordered_set<std::int64_t> seen(hits.begin(), hits.end());
        auto addAll = [&](const CDBIDVector& more) {
            for (std::int64_t id : more)
                if (seen.insert(id).second) hits.push_back(id);
        };
        CDBIDVector more;
        if ((options & FTS_OPT_NAME_PREFIX) && assets->FindAssetsByNamePrefix(word, more) == DB_OK) addAll(more);
        more.clear();
        if ((options & FTS_OPT_FOLDER_NAME) && assets->FindAssetsInFoldersNamed(word, more) == DB_OK) addAll(more);
        switch (op) {
            case 0:
                running = hits;
                break;
            case 1:
                std::erase_if(running, [&](std::int64_t id) { return !seen.count(id); });
                break;
            case 2: {
                std::unordered_set<std::int64_t> have(running.begin(), running.end());
                for (std::int64_t id : hits)
                    if (have.insert(id).second) running.push_back(id);
                break;
            }
            default:
                std::erase_if(running, [&](std::int64_t id) { return seen.count(id) != 0; });
                break;
        }
    }

    CDBAssetInterface* reader = core_->AssetInterface();
    std::unique_ptr<CDBAssetListPayload> batch;
    CDBAssetList* target = out;
    if (queue) {
        batch = std::make_unique<CDBAssetListPayload>();
        target = &batch->Assets;
    }
    int status = DB_OK;
    for (std::size_t i = 0; i < running.size(); ++i) {
        auto rec = std::make_unique<CDBAssetRec>();
        std::uint64_t m = mask;
        if ((status = reader->GetAssetInfo(running[i], m, fieldIds, rec.get())) != DB_OK) break;
        if ((status = target->Add(running[i], std::move(rec))) != DB_OK) break;
        if (queue && batch->Assets.Count() >= 100) {
            const int percent = static_cast<int>(100 * (i + 1) / running.size());
            if (!queue->Push(batch.get(), QUERY_IN_PROGRESS, percent)) return DB_CANCELLED;
            batch.release();
            batch = std::make_unique<CDBAssetListPayload>();
            target = &batch->Assets;
        }
    }
    if (queue) {
        // The last batch carries the end, or the failure that ended the reads.
        if (!queue->Push(batch.get(), status == DB_OK ? REQUEST_OK : status, 100)) return DB_CANCELLED;
        batch.release();
    }
    return status;
}

int CDBQueryInterface::lookupItem(CDBAssetLookupItem& item, bool addMissing, bool& added) {
    CDBAssetTable* assets = Tables()->AssetTable();
    added = false;
    item.AssetID = 0;
    item.Added = 0;
    std::int64_t id = 0;
    const int found = item.FileName.empty() ? DB_NOT_FOUND : assets->FindAssetID(item.FolderID, item.FileName, id);
    if (found == DB_OK) {
        item.AssetID = id;
        return DB_OK;
    }
    if (found != DB_NOT_FOUND) return found;
    if (!addMissing || item.FileName.empty()) return DB_OK;
    CDBAssetRec rec;
    rec.FILE_TP_ID = item.FileTypeID;
    rec.FOLDER_ID = item.FolderID;
    rec.NAME = item.FileName;
    rec.RSVDMEMO1 = item.Reserved;
    rec.FieldMask = kLookupAddMask;
    // An item that cannot be added keeps 0; the others go on.
    if (assets->AddRecord(rec) == DB_OK) {
        item.AssetID = rec.ASSET_ID;
        item.Added = 1;
        added = true;
    }
    return DB_OK;
}

int CDBQueryInterface::GetAssetIDList(CDBAssetLookupItem* items, int count, int addMissing) {
    if (!items && count > 0) return DB_BAD_ARGUMENT;
    if (addMissing && ReadOnly()) return DB_READ_ONLY;
    bool anyAdded = false;
    // Each item carries its own outcome (its id, 0 when none, and whether it
    // was added): only a failed lookup ends the call.
    int status = DB_OK;
    for (int i = 0; i < count && status == DB_OK; ++i) {
        bool added = false;
        status = lookupItem(items[i], addMissing != 0, added);
        anyAdded |= added;
    }
    if (anyAdded) core_->NotifyChange(DB_CHANGE_ALL, 1);
    return status;
}

int CDBQueryInterface::GetBrowseInfo(CDBAssetLookupItem* items, int count, const std::int64_t* fieldIds,
                                     int fieldCount, int flags, std::vector<CDBAssetBasicRec>* out) {
    if (!out || (!items && count > 0) || (!fieldIds && fieldCount > 0)) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    CDBFieldSetFieldTable* defs = Tables()->FieldSetFieldTable();
    std::vector<std::string> names;
    std::vector<CDBBasicInfoField> fields;
    for (int i = 0; i < fieldCount; ++i) {
        if (fieldIds[i] == 0) {
            if (i < 11) names.emplace_back();
            continue;
        }
        CDBFieldSetFieldRec def;
        int status = defs->FindFieldByID(fieldIds[i], def);
        if (status != DB_OK) return status;
        if (i < 11) {
            if (def.DATA_TYPE >= 7 && def.DATA_TYPE <= 11) return DB_BAD_ARGUMENT;
            names.push_back(def.COL_NAME);
            continue;
        }
        if (def.DATA_TYPE == 7) return DB_BAD_ARGUMENT;
        const bool seen = std::any_of(fields.begin(), fields.end(),
                                      [&](const CDBBasicInfoField& f) { return f.FieldId == fieldIds[i]; });
        if (!seen) fields.push_back({def.DATA_TYPE, def.COL_NAME, fieldIds[i]});
    }
    CDBAssetTable* assets = Tables()->AssetTable();
    bool anyAdded = false;
    int status = DB_OK;
    for (int i = 0; i < count && status == DB_OK; ++i) {
        CDBAssetLookupItem& item = items[i];
        bool added = false;
        if ((status = lookupItem(item, (flags & 0x02) != 0, added)) != DB_OK) break;
        anyAdded |= added;
        CDBAssetBasicRec rec;
        if (added) {
            status = assets->GetAssetBasicInfo(item.AssetID, {}, 0, 0, 0, rec);
        } else if (item.AssetID != 0) {
            status = assets->CheckAssetExists(item.AssetID);
            if (status == DB_OK)
                status = assets->ReadAssetBasicInfo(rec, names, fields, flags & 0x01, flags & 0x08, flags & 0x04);
        } else {
            rec.FOLDER_ID = item.FolderID;
            rec.NAME = item.FileName;
        }
        if (status == DB_OK) out->push_back(std::move(rec));
    }
    if (anyAdded) core_->NotifyChange(DB_CHANGE_ALL, 1);
    return status;
}

int CDBQueryInterface::flagAssets(const CDBIDVector& assetIds, std::vector<int>* flags,
                                  const std::set<std::int64_t>& members) {
    for (std::size_t i = 0; i < assetIds.size(); ++i) (*flags)[i] = members.count(assetIds[i]) ? 1 : 0;
    return DB_OK;
}

namespace {
// The assets assigned to the groups or to groups below them.
int GroupMembers(CDBTreeTable* tree, CDBAssetJoinTable* joins, const CDBIDVector& groups, std::set<std::int64_t>& out) {
    if (!tree || !joins || !tree->IsOpen() || !joins->IsOpen()) return DB_TABLE_NOT_OPEN;
    for (std::int64_t g : groups) {
        CDBIDVector below;
        int rc = tree->GetSubtreeIDs(g, below);
        if (rc == DB_NOT_FOUND) continue;
        for (std::size_t i = 0; rc == DB_OK && i < below.size(); ++i) {
            CDBIDVector ids;
            if ((rc = joins->GetGroupAssetIDs(below[i], ids)) == DB_OK) out.insert(ids.begin(), ids.end());
        }
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}
}  // namespace

int CDBQueryInterface::AreAssetsInCategories(const CDBIDVector& assetIds, std::vector<int>* flags,
                                             const CDBIDVector& categoryIds, int) {
    if (!flags || assetIds.empty() || flags->size() != assetIds.size()) return DB_BAD_ARGUMENT;
    std::set<std::int64_t> members;
    const int rc = GroupMembers(Tables()->CategoryTable(), Tables()->JoinCategoryAssetTable(), categoryIds, members);
    return rc == DB_OK ? flagAssets(assetIds, flags, members) : rc;
}

int CDBQueryInterface::AreAssetsInKeywords(const CDBIDVector& assetIds, std::vector<int>* flags,
                                           const CDBIDVector& keywordIds, int) {
    if (!flags || assetIds.empty() || flags->size() != assetIds.size()) return DB_BAD_ARGUMENT;
    std::set<std::int64_t> members;
    const int rc = GroupMembers(Tables()->KeywordTable(), Tables()->JoinKeywordAssetTable(), keywordIds, members);
    return rc == DB_OK ? flagAssets(assetIds, flags, members) : rc;
}

int CDBQueryInterface::AreAssetsInPersons(const CDBIDVector& assetIds, std::vector<int>* flags,
                                          const CDBIDVector& personIds, int) {
    if (!flags || assetIds.empty() || flags->size() != assetIds.size()) return DB_BAD_ARGUMENT;
    CDBTableSet* tm = Tables();
    CDBFaceTable* faces = tm->FaceTable();
    CDBRecognizedPersonTable* named = tm->RecognizedPersonTable();
    CDBManualFacePersonTable* drawn = tm->ManualFacePersonTable();
    if (!faces || !named || !drawn || !faces->IsOpen() || !named->IsOpen() || !drawn->IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::set<std::int64_t> wanted(personIds.begin(), personIds.end());
    std::set<std::int64_t> members;
    // Each asset's faces, named through their descriptor or by hand.
    for (std::int64_t asset : std::set<std::int64_t>(assetIds.begin(), assetIds.end())) {
        CDBFaceList list;
        int rc = faces->GetAssetFaceList(asset, list);
        for (std::size_t i = 0; rc == DB_OK && i < list.Count() && !members.count(asset); ++i) {
            const CDBFaceRec& f = *list.At(i);
            int found = 0, state = 0;
            std::int64_t person = 0;
            double distance = 0;
            if (f.ISMANUAL == 1) rc = drawn->FindPersonByFaceID(f.FACE_ID, found, person);
            else if (f.DESC_ID > 0) rc = named->FindByDescriptorID(f.DESC_ID, found, person, state, distance);
            if (rc == DB_OK && found && wanted.count(person)) members.insert(asset);
        }
        if (rc != DB_OK) return rc;
    }
    return flagAssets(assetIds, flags, members);
}

int CDBQueryInterface::GetReScanVector(std::unique_ptr<CDBIDVector>* out) {
    if (!out) return DB_BAD_ARGUMENT;
    *out = Tables()->AssetTable()->TakeRescanVector();
    return DB_OK;
}

int CDBQueryInterface::GetBasicFileStatistics(CDBAssetTable::BasicFileStatistics* stats, unsigned option,
                                              const volatile unsigned char* cancel) {
    if (!stats) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetBasicFileStatistics(*stats, option, cancel);
}

int CDBQueryInterface::GetAssetType2Count(long* count) {
    if (!count) return DB_BAD_ARGUMENT;
    return Tables()->AssetTable()->GetAssetType2Count(*count);
}

int CDBQueryInterface::GetQueuedAssets(std::vector<CDBAssetRec>* out, std::uint64_t mask) {
    if (!out) return DB_BAD_ARGUMENT;
    CDBAssetInterface* reader = core_->AssetInterface();
    CDBIDVector ids;
    int status = reader->ListAssetIDsByKey("QUEUED_TAG", 1, ids);
    if (status != DB_OK) return status;
    CDBAssetList read;
    if ((status = reader->ReadAssets(ids, mask, {}, read)) != DB_OK) return status;
    for (std::size_t i = 0; i < read.Count(); ++i) out->push_back(std::move(*read.At(i)));
    return DB_OK;
}

int CDBQueryInterface::GetTaggedAssets(const CDBIDVector& fieldIds, std::uint64_t mask, CDBAssetList* out) {
    if (!out) return DB_BAD_ARGUMENT;
    CDBAssetInterface* reader = core_->AssetInterface();
    CDBIDVector ids;
    const int status = reader->ListAssetIDsByKey("TAGGEDTAG", 1, ids);
    return status == DB_OK ? reader->ReadAssets(ids, mask, fieldIds, *out) : status;
}

namespace {
constexpr CDBTimestamp kTicksPerMs = 10000;
constexpr CDBTimestamp kTicksPerDay = 864000000000ull;
constexpr int kDateTimeKind = 4;
constexpr int kBooleanKind = 3;

// This moment of the current year moved to another year (the 28th for a
// 29 February that the year lacks).
CDBTimestamp NowInYear(int year) {
    DateParts p = SplitTimestamp(TimestampNow());
    p.year = year;
    CDBTimestamp t = JoinTimestamp(p);
    if (t == 0 && p.month == 2 && p.day == 29) {
        p.day = 28;
        t = JoinTimestamp(p);
    }
    return t;
}

bool RangeIsValid(CDBTimestamp start, CDBTimestamp end) { return end == 0 || start / kTicksPerMs <= end / kTicksPerMs; }
}  // namespace

int CDBQueryInterface::prepareDateQuery(std::int64_t dateField, std::int64_t boolField, int boolValue,
                                        const std::int64_t* assetTypes, int typeCount, DateQuery& q) {
    if (dateField == 0) return DB_BAD_ARGUMENT;
    if (typeCount > 0) {
        if (!assetTypes) return DB_BAD_ARGUMENT;
        q.assetTypes = assetTypes;
        q.typeCount = typeCount;
    }
    CDBFieldSetFieldTable* fields = Tables()->FieldSetFieldTable();
    CDBFieldSetFieldRec def;
    int status = fields->FindFieldByID(dateField, def);
    if (status != DB_OK) return status;
    if (def.DATA_TYPE != kDateTimeKind || def.FS_TABL_ID != 0) return DB_BAD_ARGUMENT;
    if (def.IS_INDEXED != 1) return DB_DATE_NOT_INDEXED;
    q.dateCol = def.COL_NAME;
    if (boolField != 0) {
        CDBFieldSetFieldRec flag;
        if ((status = fields->FindFieldByID(boolField, flag)) != DB_OK) return status;
        if (flag.DATA_TYPE != kBooleanKind || flag.FS_TABL_ID != 0) return DB_BAD_ARGUMENT;
        q.flagCol = flag.COL_NAME;
        q.flagOn = boolValue ? 1 : 0;
    }
    return DB_OK;
}

bool CDBQueryInterface::datedRowFits(DateQuery& q) {
    CDBAssetTable* assets = Tables()->AssetTable();
    const std::int64_t fileType = assets->GetIDField("FILE_TP_ID");
    if (assets->GetData4()->deleted() || fileType == 1) return false;
    if (assets->GetTimeStampField(q.dateCol.c_str()) == 0) return false;
    if (!q.flagCol.empty() && assets->TestFlagField(q.flagCol, q.flagOn)) return false;
    if (q.excludeOnline && (assets->GetIntField("QELONLINE") == 1 || assets->GetIntField("ISREMOTE") == 1)) return false;
    if (q.excludeOrphans && assets->GetIntField("ISORPHAN") == 1) return false;
    if (q.typeCount <= 0) return true;
    // Each file type is asked of the asset types' join once per query.
    auto known = q.fileTypeFits.find(fileType);
    if (known == q.fileTypeFits.end()) {
        int inSet = 0;
        CDBJoinAssetTypeFileTypeTable* joins = Tables()->JoinAssetTypeFileTypeTable();
        if (joins) (void)joins->IsFileTypeInAssetTypes(fileType, q.assetTypes, q.typeCount, inSet);
        known = q.fileTypeFits.emplace(fileType, inSet != 0).first;
    }
    return known->second;
}

int CDBQueryInterface::walkDates(DateQuery& q, CDBTimestamp from,
                                 const std::function<bool(CDBTimestamp)>& visit) {
    CDBAssetTable* assets = Tables()->AssetTable();
    int status = assets->SeekDateTag(from, q.dateCol);
    if (status == DB_NOT_FOUND) return DB_OK;
    if (status != DB_OK) return status;
    xbase::Data4* d = assets->GetData4();
    for (int kit = 0; kit == 0 && !d->eof(); kit = d->skip(1)) {
        if (!datedRowFits(q)) continue;
        if (!visit(assets->GetTimeStampField(q.dateCol.c_str()))) break;
    }
    return DB_OK;
}

int CDBQueryInterface::GetAssetsOnDate(std::int64_t dateField, std::int64_t boolField, int boolValue, CDBTimestamp day,
                                       const std::int64_t* assetTypes, int typeCount, CDBIDVector* ids) {
    if (!ids || day < kTicksPerMs) return DB_BAD_ARGUMENT;
    DateQuery q;
    q.excludeOnline = false;
    int status = prepareDateQuery(dateField, boolField, boolValue, assetTypes, typeCount, q);
    if (status != DB_OK) return status;
    const CDBTimestamp first = day - day % kTicksPerDay, next = first + kTicksPerDay;
    CDBAssetTable* assets = Tables()->AssetTable();
    return walkDates(q, first, [&](CDBTimestamp t) {
        if (t >= next) return false;
        ids->push_back(assets->GetIDField("ASSET_ID"));
        return true;
    });
}

int CDBQueryInterface::GetDateCount(std::int64_t dateField, std::int64_t boolField, int boolValue, CDBTimestamp start,
                                    CDBTimestamp end, int granularity, const std::int64_t* assetTypes, int typeCount,
                                    std::map<CDBTimestamp, CDBIDVector>* counts, int excludeOrphans) {
    if (!counts || !RangeIsValid(start, end) || granularity < 0 || granularity > 2) return DB_BAD_ARGUMENT;
    DateQuery q;
    q.excludeOrphans = excludeOrphans != 0;
    int status = prepareDateQuery(dateField, boolField, boolValue, assetTypes, typeCount, q);
    if (status != DB_OK) return status;
    CDBAssetTable* assets = Tables()->AssetTable();
    return walkDates(q, start, [&](CDBTimestamp t) {
        if (end != 0 && t > end) return false;
        DateParts p = SplitTimestamp(t);
        DateParts g;
        g.year = p.year;
        g.month = granularity >= 1 ? p.month : 1;
        g.day = granularity >= 2 ? p.day : 1;
        (*counts)[JoinTimestamp(g)].push_back(assets->GetIDField("ASSET_ID"));
        return true;
    });
}

int CDBQueryInterface::GetDateRange(std::int64_t dateField, std::int64_t boolField, int boolValue, CDBTimestamp start,
                                    CDBTimestamp end, const std::int64_t* assetTypes, int typeCount, CDBTimestamp* earliest,
                                    CDBTimestamp* latest) {
    if (!earliest || !latest) return DB_BAD_ARGUMENT;
    *earliest = NowInYear(1995);
    *latest = NowInYear(2004);
    if (!RangeIsValid(start, end)) return DB_BAD_ARGUMENT;
    DateQuery q;
    int status = prepareDateQuery(dateField, boolField, boolValue, assetTypes, typeCount, q);
    if (status != DB_OK) return status;
    CDBTimestamp first = 0, last = 0;
    // The first fitting key is the earliest; the walk goes on to the last
    // one in the range.
    status = walkDates(q, start, [&](CDBTimestamp t) {
        if (end != 0 && t > end) return false;
        if (first == 0) first = t;
        last = t;
        return true;
    });
    if (status != DB_OK) return status;
    if (first != 0) {
        *earliest = first;
        *latest = last;
    }
    return DB_OK;
}

int CDBQueryInterface::GetNextDate(std::int64_t dateField, std::int64_t boolField, int boolValue,
                                   const std::int64_t* assetTypes, int typeCount, CDBTimestamp date, CDBTimestamp* next) {
    if (!next) return DB_BAD_ARGUMENT;
    DateQuery q;
    int status = prepareDateQuery(dateField, boolField, boolValue, assetTypes, typeCount, q);
    if (status != DB_OK) return status;
    CDBTimestamp found = 0;
    status = walkDates(q, date, [&](CDBTimestamp t) {
        if (t <= date) return true;
        found = t;
        return false;
    });
    if (status != DB_OK) return status;
    if (found == 0) return DB_NOT_FOUND;
    *next = found;
    return DB_OK;
}

int CDBQueryInterface::GetPreviousDate(std::int64_t dateField, std::int64_t boolField, int boolValue,
                                       const std::int64_t* assetTypes, int typeCount, CDBTimestamp date, CDBTimestamp* previous) {
    if (!previous) return DB_BAD_ARGUMENT;
    DateQuery q;
    int status = prepareDateQuery(dateField, boolField, boolValue, assetTypes, typeCount, q);
    if (status != DB_OK) return status;
    CDBAssetTable* assets = Tables()->AssetTable();
    xbase::Data4* d = assets->GetData4();
    // From the first key at or after the date (or the end), backwards.
    status = assets->SeekDateTag(date, q.dateCol);
    int kit;
    if (status == DB_NOT_FOUND) kit = d->bottom();
    else if (status == DB_OK) kit = 0;
    else return status;
    for (; kit == 0 && !d->bof() && !d->eof(); kit = d->skip(-1)) {
        if (!datedRowFits(q)) continue;
        const CDBTimestamp t = assets->GetTimeStampField(q.dateCol.c_str());
        if (t < date) {
            *previous = t;
            return DB_OK;
        }
    }
    if (kit != 0 && kit != xbase::r4bof && kit != xbase::r4eof) return assets->MapKitResult(kit);
    return DB_NOT_FOUND;
}

int CDBQueryInterface::GetAutoCategoryItems(std::int64_t fieldId, std::vector<std::string>* items) {
    if (!items) return DB_BAD_ARGUMENT;
    CDBFieldSetFieldRec def;
    int status = Tables()->FieldSetFieldTable()->FindFieldByID(fieldId, def);
    if (status != DB_OK) return status;
    switch (def.DATA_TYPE) {
        case 8:
        case 9:
        case 11: {
            CDBLookupListItemList list;
            if ((status = Tables()->LookupListItemTable()->GetItemList(def.LUL_ID, list)) != DB_OK) return status;
            for (std::size_t i = 0; i < list.Count(); ++i) items->push_back(list.At(i)->VALUE);
            return DB_OK;
        }
        case 5:
        case 6:
            break;
        default:
            return DB_BAD_ARGUMENT;
    }
    if (def.FS_TABL_ID != 0) return DB_NOT_IMPLEMENTED;  // values kept outside the asset table
    CDBAssetTable* assets = Tables()->AssetTable();
    xbase::Data4* d = assets->GetData4();
    if (!d) return DB_TABLE_NOT_OPEN;
    // The whole table once, in record order: an explicit request, not a
    // browsing path.
    std::map<std::string, std::string> distinct;
    int kit = d->select(nullptr);
    for (kit = kit == 0 ? d->top() : kit; kit == 0 && !d->eof(); kit = d->skip(1)) {
        if (d->deleted() || assets->GetIDField("FILE_TP_ID") == 1) continue;
        std::string v = def.DATA_TYPE == 5 ? assets->GetFieldText(def.COL_NAME.c_str())
                                           : assets->GetMemoText(def.COL_NAME.c_str());
        if (v.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        distinct.emplace(xbase::upper4(v), std::move(v));
    }
    if (kit != 0 && kit != xbase::r4eof) return assets->MapKitResult(kit);
    for (auto& entry : distinct) items->push_back(std::move(entry.second));
    return DB_OK;
}

int CDBQueryInterface::GetPhotoDiscVersion(int* version, const std::string& folder) {
    if (!version) return DB_BAD_ARGUMENT;
    *version = CatalogGenerationInFolder(folder);
    return DB_OK;
}

}  // namespace cat
