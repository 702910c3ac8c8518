#include "catalog/search/db_search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_field_set_interface.h"
#include "catalog/search/db_search_expressions.h"
#include "catalog/search/db_search_index.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_path_cache.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace cat {

namespace {

constexpr int kBatchSize = 100;

// The fields a phrase may name by itself, without a field-set id.
struct FixedField {
    const char* name;
    int kind;
    const char* column;
    int size;
    unsigned internal;
};
constexpr unsigned kFileTypes = 0x1, kAssetTypes = 0x4;
const FixedField kFixedFields[] = {
    {"CRC", FV_INTEGER, "CRC", 0, 0},
    {"NAME", FV_STRING, "NAME", 260, 0},
    {"FolderID", FV_ID, "FOLDER_ID", 0, 0},
    {"AssetID", FV_ID, "ASSET_ID", 0, 0},
    {"FileTypeID", FV_ID, "FILE_TP_ID", 0, kFileTypes},
    {"SortOrder", FV_INTEGER, "SORT_ORDER", 0, 0},
    {"AssetTypeID", FV_ID, nullptr, 0, kFileTypes | kAssetTypes},
};

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A field id written as a number; 0 when the text is not one.
std::int64_t FieldIdOf(const std::string& name) {
    if (name.empty()) return 0;
    char* end = nullptr;
    const long long v = std::strtoll(name.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<std::int64_t>(v) : 0;
}

template <class T>
void AppendIds(std::vector<T>& to, const T* ids, long count) {
    if (!ids || count <= 0) return;
    to.insert(to.end(), ids, ids + count);
}

}  // namespace

void BuildDateRanges(const std::vector<CDBTimestamp>& boundaries, CDBDateRangeArray& ranges) {
    for (std::size_t i = 1; i < boundaries.size(); ++i)
        ranges.Add(static_cast<std::int64_t>(i), std::make_unique<CDBDateRangeRec>(boundaries[i - 1], boundaries[i]));
}

// ---------------------------------------------------------------- life

CDBSearch::CDBSearch(CDBAssetTable* assetTable) : assets_(assetTable) {}

CDBSearch::~CDBSearch() = default;

void CDBSearch::trace(const char* function, const char* message) const { sys::DebugOut("%s: %s\n", function, message); }

int CDBSearch::kit(int code) { return assets_->MapKitResult(code); }

int CDBSearch::Init(const char* fileMask, const std::int64_t* folderIds, long folderCount,
                    const std::int64_t* categoryIds, long categoryCount, const std::int64_t* collectionIds,
                    long collectionCount, const std::int64_t* keywordIds, long keywordCount,
                    const std::int64_t* personIds, long personCount, const CDBDateRangeRec* ranges, long rangeCount,
                    std::int64_t dateFieldId, const CDBQueryPhraseRec* phrases, long phraseCount,
                    const CDBActivityQueryRec* activities, long activityCount, unsigned flags,
                    CDBAssetList* resultList, CQueryResultQueue* queue) {
    trace("CDBSearch::Init", "Search Init Start");
    AppendIds(folderIds_, folderIds, folderCount);
    AppendIds(categoryIds_, categoryIds, categoryCount);
    AppendIds(collectionIds_, collectionIds, collectionCount);
    AppendIds(keywordIds_, keywordIds, keywordCount);
    AppendIds(personIds_, personIds, personCount);
    for (long i = 0; ranges && i < rangeCount; ++i)
        ranges_.Add(static_cast<std::int64_t>(ranges_.Count() + 1), std::make_unique<CDBDateRangeRec>(ranges[i]));
    const std::int64_t held = static_cast<std::int64_t>(phrases_.Count());
    for (long i = 0; phrases && i < phraseCount; ++i) {
        auto p = std::make_unique<CDBQueryPhraseRec>();
        p->CopyPhrase(phrases[i]);
        phrases_.Add(held + i + 1, std::move(p));
    }
    for (long i = 0; activities && i < activityCount; ++i) {
        CDBActivityQueryRec a;
        a.Copy(activities[i]);
        activities_.push_back(a);
    }

    dateField_ = dateFieldId;
    flags_ = flags;
    const bool noPersons = personIds_.empty();
    uncategorized_ = (flags & SearchFlag::UNCATEGORIZED) && categoryIds_.empty();
    noCollection_ = (flags & SearchFlag::NO_COLLECTION) && collectionIds_.empty();
    noKeywords_ = (flags & SearchFlag::NO_KEYWORDS) && keywordIds_.empty();
    unnamedFaces_ = (flags & SearchFlag::UNNAMED_FACES) && noPersons;
    autoFaces1_ = (flags & SearchFlag::AUTO_FACES_1) && noPersons;
    autoFaces2_ = (flags & SearchFlag::AUTO_FACES_2) && noPersons;
    tagged_ = flags & SearchFlag::TAGGED;
    untagged_ = flags & SearchFlag::UNTAGGED;
    thumbnail_ = flags & SearchFlag::THUMBNAIL;
    fieldFlags_ = flags & SearchFlag::UPDATE_OFF_OR_FACES;
    media_ = flags & SearchFlag::MEDIA;

    // Tagged, untagged and the thumbnail test alone are no criterion.
    const bool criterion = fileMask || !folderIds_.empty() || !categoryIds_.empty() || !collectionIds_.empty() ||
                           !keywordIds_.empty() || !personIds_.empty() || ranges_.Count() || phrases_.Count() ||
                           !activities_.empty() || unnamedFaces_ || autoFaces1_ || autoFaces2_ || uncategorized_ ||
                           noCollection_ || fieldFlags_ || noKeywords_ || media_;
    if (!criterion) return DB_BAD_ARGUMENT;

    queue_ = queue;
    if (queue_) {
        batch_ = std::make_unique<CDBAssetListPayload>();
        results_ = &batch_->Assets;
    } else {
        results_ = resultList;
    }
    if (!results_) return DB_BAD_ARGUMENT;

    int rc = DB_OK;
    tm_ = assets_ ? CDBCatalogTable::TablesOf(*assets_) : nullptr;
    context_ = assets_ ? dynamic_cast<CDBInterfaceContext*>(assets_->Catalog()) : nullptr;
    if (!tm_ || !context_ || !assets_->IsOpen()) {
        rc = DB_TABLE_NOT_OPEN;
    } else {
        folders_ = tm_->FolderTable();
        categories_ = tm_->CategoryTable();
        categoryJoin_ = tm_->JoinCategoryAssetTable();
        collections_ = tm_->CollectionTable();
        collectionJoin_ = tm_->CollectionAssetTable();
        keywords_ = tm_->KeywordTable();
        keywordJoin_ = tm_->JoinKeywordAssetTable();
        persons_ = tm_->PersonTable();
        recognized_ = tm_->RecognizedPersonTable();
        faces_ = tm_->FaceTable();
        manual_ = tm_->ManualFacePersonTable();
        lookupValues_ = tm_->LookupValueItemTable();
        fileTypes_ = tm_->FileTypeTable();
        assetTypeJoin_ = tm_->JoinAssetTypeFileTypeTable();
        activityJoin_ = tm_->JoinActivityAssetTable();
        thumbs_ = tm_->ThumbTable(1);
        for (CDBTableBase* t : {folders_, categories_, categoryJoin_, collections_, collectionJoin_, keywords_,
                                keywordJoin_, persons_, recognized_, faces_, manual_, lookupValues_, fileTypes_,
                                assetTypeJoin_, activityJoin_, thumbs_})
            if (!t || !t->IsOpen()) rc = DB_TABLE_NOT_OPEN;
    }
    if (rc == DB_OK) {
        hasFileMask_ = fileMask != nullptr;
        fileMask_ = fileMask ? fileMask : "";
        SplitFileMask(fileMask, maskTokens_, true);
        paths_ = std::make_unique<CDBFolderPath>(tm_);
        removable_ = std::make_unique<CDBIsFolderRemovable>(tm_);
    }
    trace("CDBSearch::Init", "Search Init End");
    return rc;
}

int CDBSearch::InitStringORSearch(const std::string* strings, long count, const std::int64_t* fieldIds,
                                  long fieldCount, int keywordNames) {
    trace("CDBSearch::InitStringORSearch", "Search SOS Init Start");
    strings_ = strings;
    stringCount_ = count;
    stringFields_ = fieldIds;
    stringFieldCount_ = fieldCount;
    keywordNames_ = keywordNames;
    stringOR_ = strings && count != 0 && (flags_ & SearchFlag::STRING_OR);
    trace("CDBSearch::InitStringORSearch", "Search SOS Init End");
    return DB_OK;
}

int CDBSearch::SetFetchFields(const std::int64_t* fieldIds, long count, const std::uint64_t* mask) {
    fetchFields_.clear();
    AppendIds(fetchFields_, fieldIds, count);
    if (mask) fetchMask_ = *mask;
    return DB_OK;
}

int CDBSearch::RestrictToAssets(const CDBIDVector& ids) {
    StepResult& r = steps_[kRestriction];
    if (r.open) return DB_OK;
    r.open = true;
    r.ids = ids;
    search_index::FirstOfEach(r.ids);
    return DB_OK;
}

// ---------------------------------------------------------------- the run

int CDBSearch::DoSearch() {
    trace("CDBSearch::DoSearch", "Search Do Start");
    if (!results_ || !tm_) return DB_BAD_ARGUMENT;
    const bool restricted = steps_[kRestriction].open;
    // Everything but the file mask, the category and the collection ids.
    const bool others = !folderIds_.empty() || !keywordIds_.empty() || !personIds_.empty() || ranges_.Count() ||
                        phrases_.Count() || !activities_.empty() || uncategorized_ || noCollection_ || noKeywords_ ||
                        unnamedFaces_ || autoFaces1_ || autoFaces2_ || tagged_ || untagged_ || thumbnail_ ||
                        fieldFlags_ || media_ || stringOR_ || restricted;
    int rc = DB_OK;
    auto finish = [&](int code) {
        for (const std::string& name : calcs_) xbase::expr4calcDelete(assets_->GetCode4(), name.c_str());
        calcs_.clear();
        trace("CDBSearch::DoSearch", "Search Do End");
        folderSet_.clear();
        return code;
    };
    if (hasFileMask_ && !others && categoryIds_.empty() && collectionIds_.empty()) {
        rc = doFileMaskSearch();
        trace("CDBSearch::DoSearch", "End of DoSearch(), only doing FileMask search");
        return finish(rc);
    }
    if (!hasFileMask_ && !others && !categoryIds_.empty() && collectionIds_.empty()) {
        rc = doGroupQuery(true, true);
        trace("CDBSearch::DoSearch", "End of DoCategoryQuery(), only doing Category search");
        return finish(rc);
    }
    if (!hasFileMask_ && !others && categoryIds_.empty() && !collectionIds_.empty()) {
        rc = doGroupQuery(false, true);
        trace("CDBSearch::DoSearch", "End of DoCollectionQuery(), only doing Collection search");
        return finish(rc);
    }

    // The folder set: every listed folder, with those below it when asked.
    CDBFolderTable* folderTable = tm_->FolderTable();
    for (std::int64_t id : folderIds_) {
        if (flags_ & SearchFlag::FOLDERS_BELOW) {
            CDBIDVector below;
            if ((rc = folderTable->GetSubtreeIDs(id, below)) != DB_OK) return finish(rc);
            folderSet_.insert(below.begin(), below.end());
        } else {
            folderSet_.insert(id);
        }
    }

    rc = BuildDateRangeExpr();
    if (rc == DB_OK && phrases_.Count()) {
        std::string phraseExpr;
        rc = BuildPhraseExpr(phraseExpr, keywordPhrase_);
        if (rc == DB_OK && !phraseExpr.empty()) filter_ += (filter_.empty() ? "" : " .AND. ") + phraseExpr;
    }
    auto append = [&](const std::string& part) { filter_ += (filter_.empty() ? "" : " .AND. ") + part; };
    if (fieldFlags_) append("(QELDBUPOFF = 1 .OR. FACEEBDPD = 1)");
    append("QELONLINE = 0");
    append("ISREMOTE = 0");

    if (rc == DB_OK) rc = doFieldQuery();
    if (rc == DB_OK && (internal_ & kHasKeywordPhrase) && !keywordPhrase_.empty()) rc = doKeywordPhraseQuery();
    if (rc == DB_OK && tagged_) rc = doTaggedQuery(true);
    if (rc == DB_OK && untagged_) rc = doTaggedQuery(false);
    if (rc == DB_OK && !activities_.empty()) rc = doActivityQuery();
    if (rc == DB_OK && !keywordIds_.empty()) {
        std::vector<std::int64_t> kept;
        rc = doKeywordQuery(keywordIds_, !(flags_ & SearchFlag::ALL_KEYWORDS), kept);
        const int wrote = writeStep(kKeyword, kept);
        if (rc == DB_OK) rc = wrote;
    } else if (rc == DB_OK && noKeywords_) {
        rc = doNoGroupQuery(kKeyword, keywordJoin_);
    }
    if (rc == DB_OK && (!categoryIds_.empty() || uncategorized_))
        rc = uncategorized_ ? doNoGroupQuery(kCategory, categoryJoin_) : doGroupQuery(true, false);
    if (rc == DB_OK && (!collectionIds_.empty() || noCollection_))
        rc = noCollection_ ? doNoGroupQuery(kCollection, collectionJoin_) : doGroupQuery(false, false);
    if (rc == DB_OK && (!personIds_.empty() || unnamedFaces_ || autoFaces1_ || autoFaces2_)) {
        if (unnamedFaces_) rc = doFaceQuery(0);
        else if (autoFaces1_) rc = doFaceQuery(1);
        else if (autoFaces2_) rc = doFaceQuery(2);
        else rc = doPersonQuery();
    }
    if (rc == DB_OK && media_) rc = doMediaQuery();
    if (rc == DB_OK && thumbnail_) rc = doThumbnailQuery();
    if (rc == DB_OK && stringOR_) rc = doStringORSearch();
    trace("CDBSearch::DoSearch", "Search just before FillAssetRecList");
    if (rc == DB_OK && current_ >= 0) rc = fillAssetRecList();
    return finish(rc);
}

// ---------------------------------------------------------------- step results

int CDBSearch::writeStep(StepTable step, const std::vector<std::int64_t>& ids) {
    StepResult& r = steps_[step];
    r.open = true;
    r.ids = ids;
    search_index::FirstOfEach(r.ids);
    current_ = step;
    return DB_OK;
}

bool CDBSearch::filterIds(std::vector<std::int64_t>& ids) {
    ids.clear();
    if (current_ < 0) return false;
    ids = steps_[current_].ids;
    std::sort(ids.begin(), ids.end());
    return true;
}

// ---------------------------------------------------------------- results

int CDBSearch::postBatch(int status, int percent) {
    if (!queue_->Push(batch_.get(), status, percent)) {
        batch_.reset();
        results_ = nullptr;
        return DB_CANCELLED;
    }
    batch_.release();
    batch_ = std::make_unique<CDBAssetListPayload>();
    results_ = &batch_->Assets;
    return DB_OK;
}

int CDBSearch::addAssetRec(std::int64_t assetId, int percent, bool seek) {
    auto rec = std::make_unique<CDBAssetRec>();
    rec->ASSET_ID = assetId;
    std::uint64_t mask = fetchMask_;
    if (mask & (AssetMask::FOLDER_PATH | AssetMask::REMOVABLE)) mask |= AssetMask::FOLDER_ID;
    // The name and the file type decide whether the record is kept.
    std::uint64_t read = mask | AssetMask::NAME | AssetMask::FILE_TP_ID;
    int rc = DB_OK;
    if (seek) {
        if (!finder_) {
            finder_ = std::make_unique<search_index::IdRowFinder>(*assets_, "ID_ND_TAG");
            if ((rc = finder_->Start()) != DB_OK) return rc;
        }
        bool found = false;
        if ((rc = finder_->GoTo(assetId, found)) != DB_OK) return rc;
        if (!found) return DB_NOT_FOUND;
    }
    rc = assets_->GetAssetInfo(assetId, read, fetchFields_, *rec, false);
    if (rc != DB_OK) return rc;
    if (!MatchFileMask(maskTokens_, rec->NAME)) return DB_OK;
    if ((flags_ & SearchFlag::NO_FOLDER_ENTRIES) && rec->FILE_TP_ID == 1) return DB_OK;
    if (mask & AssetMask::FOLDER_PATH) {
        if ((rc = paths_->FillAssetFolderPath(*rec)) != DB_OK) return rc;
    }
    if (mask & AssetMask::REMOVABLE) {
        if ((rc = removable_->FillAssetRemovableFlag(*rec)) != DB_OK) return rc;
    }
    if (assetId != lastBatched_) (void)results_->Add(assetId, std::move(rec));
    if (queue_ && static_cast<int>(results_->Count()) >= kBatchSize) {
        lastBatched_ = assetId;
        return postBatch(QUERY_IN_PROGRESS, percent);
    }
    return DB_OK;
}

int CDBSearch::fillAssetRecList() {
    // The records in the order the last step found them.
    const std::vector<std::int64_t> ids = steps_[current_].ids;
    const std::size_t n = ids.size();
    int rc = DB_OK;
    for (std::size_t i = 0; i < n && rc == DB_OK; ++i)
        rc = addAssetRec(ids[i], static_cast<int>(100 * (i + 1) / n), true);
    if (queue_ && rc == DB_OK) rc = postBatch(REQUEST_OK, 100);
    return rc;
}

// ---------------------------------------------------------------- the file mask alone

int CDBSearch::doFileMaskSearch() {
    SplitFileMask(fileMask_.c_str(), maskTokens_, true);
    xbase::Data4* data = assets_->GetData4();
    const long n = data->recCount();
    std::vector<long> rows;
    int rc = assets_->WalkTagKeys("ONLINE_TAG", "", [&](const std::string&, long recNo) {
        rows.push_back(recNo);
        return true;
    });
    std::uint64_t mask = fetchMask_;
    if (mask & (AssetMask::FOLDER_PATH | AssetMask::REMOVABLE)) mask |= AssetMask::FOLDER_ID;
    CDBAssetInterface* reader = context_->AssetInterface();
    for (std::size_t k = 0; k < rows.size() && rc == DB_OK; ++k) {
        const int percent = n ? static_cast<int>(100 * static_cast<long long>(k + 1) / n) : 100;
        if (data->go(rows[k]) != 0 || data->deleted()) continue;
        if (!MatchFileMask(maskTokens_, assets_->GetFieldText("NAME"))) continue;
        if ((flags_ & SearchFlag::NO_FOLDER_ENTRIES) && assets_->GetIDField("FILE_TP_ID") == 1) continue;
        if (assets_->GetIntField("ISREMOTE") == 1) continue;
        auto rec = std::make_unique<CDBAssetRec>();
        if (!fetchFields_.empty() && reader) {
            rec->FieldValues = std::make_shared<CDBFieldValueRecMap>();
            (void)reader->InitFields(rec->FieldValues.get(), fetchFields_);
        }
        if ((rc = assets_->ReadAssetFields(*rec, mask)) != DB_OK) break;
        if (rec->FieldValues && (rc = assets_->ReadFieldValues(*rec->FieldValues, fetchFields_, rec->ASSET_ID)) != DB_OK)
            break;
        if ((mask & AssetMask::FOLDER_PATH) && (rc = paths_->FillAssetFolderPath(*rec)) != DB_OK) break;
        if ((mask & AssetMask::REMOVABLE) && (rc = removable_->FillAssetRemovableFlag(*rec)) != DB_OK) break;
        const std::int64_t id = rec->ASSET_ID;
        if (id != lastBatched_) (void)results_->Add(id, std::move(rec));
        if (queue_ && static_cast<int>(results_->Count()) >= kBatchSize) {
            lastBatched_ = id;
            rc = postBatch(QUERY_IN_PROGRESS, percent);
        }
    }
    if (queue_ && rc == DB_OK) rc = postBatch(REQUEST_OK, 100);
    return rc;
}

// ---------------------------------------------------------------- expressions

int CDBSearch::AddLookupPhrase(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field) {
    internal_ |= kRelateLookupValues;
    itemPhrases_.emplace_back();
    ItemPhrase& items = itemPhrases_.back();
    if (phrase.Operator == PhraseOp::ALL_OF) {
        internal_ |= kAllOfLookupPhrase;
        items.all = true;
    } else if (phrase.Operator != PhraseOp::ANY_OF) {
        return 1040;
    }
    const int count = PhraseValueCount(phrase.Value);
    for (int i = 1; i <= count; ++i) {
        const std::int64_t item = FieldIdOf(Trim(PhraseValue(phrase.Value, i)));
        if (item == 0) return 1040;
        const std::string key = CDBLookupValueItemTable::CombinedKey(field.FLD_SET_ID, item);
        anyItems_.insert(key);
        items.pairs.insert(key);
    }
    return DB_OK;
}

int CDBSearch::BuildPhraseExpr(std::string& phraseExpr, std::string& keywordPhraseExpr) {
    phraseExpr.clear();
    CDBFieldSetInterface* fieldSets = context_ ? context_->FieldSetInterface() : nullptr;
    if (!fieldSets) return DB_TABLE_NOT_OPEN;
    const CDBTimestamp now = LocalTimestampNow();
    for (CDBQueryPhraseRec* phrase = phrases_.First(); phrase; phrase = phrases_.Next()) {
        const std::string name = Trim(phrase->Field);
        CDBFieldSetFieldRec field;
        int rc = DB_OK;
        if (const std::int64_t id = FieldIdOf(name); id != 0) {
            if ((rc = fieldSets->GetFieldSetFieldInfo(id, &field)) != DB_OK) return rc;
        } else {
            const FixedField* fixed = nullptr;
            for (const FixedField& f : kFixedFields)
                if (sys::CompareNoCase(name, f.name) == 0) {
                    fixed = &f;
                    break;
                }
            if (!fixed) return DB_BAD_ARGUMENT;
            field.DATA_TYPE = fixed->kind;
            field.SIZE = fixed->size;
            field.FS_TABL_ID = 0;
            field.COL_NAME = fixed->column ? fixed->column
                                           : std::string(xbase::d4alias(*assetTypeJoin_->GetData4())) + "->ASST_TP_ID";
            internal_ |= fixed->internal;
        }
        std::string text;
        if (sys::CompareNoCase(field.COL_NAME, "KEYWORDS") == 0) {
            // A phrase on the keywords looks for keyword names.
            CDBFieldSetFieldRec names;
            names.DATA_TYPE = FV_STRING;
            names.COL_NAME = "NAME";
            names.SIZE = 260;
            internal_ |= kHasKeywordPhrase;
            if ((rc = BuildStringExpr(*phrase, names, keywordPhraseExpr, "")) != DB_OK) return rc;
            continue;
        }
        if (field.FS_TABL_ID == -1) return 1040;
        std::string prefix;
        if (field.FS_TABL_ID != 0 && field.DATA_TYPE != FV_MULTI_LOOKUP) {
            CDBSubTableBase* table = tm_->SubTable(field.FS_TABL_ID);
            if (!table || !table->IsOpen()) return DB_TABLE_NOT_OPEN;
            prefix = std::string(xbase::d4alias(*table->GetData4())) + "->";
            phraseTables_.emplace(field.FS_TABL_ID, table);
        }
        switch (field.DATA_TYPE) {
            case FV_INTEGER:
            case FV_ID:
            case FV_DOUBLE:
            case FV_SINGLE_LOOKUP:
            case FV_RATIONAL:
                rc = BuildNumberExpr(*phrase, field, text, prefix);
                if (rc == DB_OK && prefix.empty() && field.COL_NAME.find("->") == std::string::npos)
                    hintNumberPhrase(*phrase, field.COL_NAME);
                break;
            case FV_BOOLEAN: rc = BuildBooleanExpr(*phrase, field, text, prefix); break;
            case FV_DATETIME: rc = BuildDateExpr(*phrase, field, text, prefix, now); break;
            case FV_STRING: rc = BuildStringExpr(*phrase, field, text, prefix); break;
            case FV_MEMO: rc = BuildMemoExpr(*phrase, field, text, prefix); break;
            case FV_MULTI_LOOKUP:
            case FV_MULTI_STRING: rc = AddLookupPhrase(*phrase, field); break;
            default: rc = 1040; break;
        }
        if (rc != DB_OK) return rc;
        if (!text.empty()) phraseExpr += (phraseExpr.empty() ? "" : " .AND. ") + text;
    }
    return DB_OK;
}

void CDBSearch::hintNumberPhrase(const CDBQueryPhraseRec& phrase, const std::string& column) {
    KeyHint hint;
    hint.column = column;
    const int count = PhraseValueCount(phrase.Value);
    // A plain number (no rational) as a bound; false for anything else.
    auto bound = [&](int i, KeyHint::Bound& b) {
        std::string text;
        if (!ReadPhraseNumber(PhraseValue(phrase.Value, i), text) || text.find('/') != std::string::npos) return false;
        b = {true, std::strtod(text.c_str(), nullptr), 0};
        return true;
    };
    auto isNull = [&](int i) { return sys::UpperCase(Trim(PhraseValue(phrase.Value, i))) == "NULL"; };
    KeyHint::Bound a, b;
    switch (phrase.Operator) {
        case PhraseOp::EQUALS:
        case PhraseOp::ANY_OF:
            for (int i = 1; i <= count; ++i) {
                if (!bound(i, a)) return;
                hint.spans.push_back({a, a});
            }
            break;
        case PhraseOp::LESS:
        case PhraseOp::LESS_OR_EQUAL:
            if (!bound(1, b)) return;
            hint.spans.push_back({KeyHint::Bound{}, b});
            break;
        case PhraseOp::GREATER:
        case PhraseOp::GREATER_OR_EQUAL:
            if (!bound(1, a)) return;
            hint.spans.push_back({a, KeyHint::Bound{}});
            break;
        case PhraseOp::RANGE:
        case PhraseOp::MOVING_RANGE:
            for (int i = 1; i + 1 <= count; i += 2) {
                a = b = KeyHint::Bound{};
                if (!isNull(i) && !bound(i, a)) return;
                if (!isNull(i + 1) && !bound(i + 1, b)) return;
                hint.spans.push_back({a, b});
            }
            break;
        default: return;
    }
    if (!hint.spans.empty()) hints_.push_back(hint);
}

int CDBSearch::BuildDateRangeExpr() {
    if (!ranges_.Count()) return DB_OK;
    CDBFieldSetInterface* fieldSets = context_ ? context_->FieldSetInterface() : nullptr;
    CDBFieldSetFieldRec field;
    if (!fieldSets || fieldSets->GetFieldSetFieldInfo(dateField_, &field) != DB_OK || field.DATA_TYPE != FV_DATETIME)
        return DB_BAD_ARGUMENT;
    std::string column = field.COL_NAME;
    if (field.FS_TABL_ID > 0) {
        // A date of a metadata table is read through that table's relation.
        CDBSubTableBase* table = tm_->SubTable(field.FS_TABL_ID);
        if (!table || !table->IsOpen()) return DB_TABLE_NOT_OPEN;
        column = std::string(xbase::d4alias(*table->GetData4())) + "->" + column;
        phraseTables_.emplace(field.FS_TABL_ID, table);
    }
    std::string joined;
    KeyHint hint;
    hint.column = field.FS_TABL_ID == 0 ? column : std::string();
    constexpr std::int64_t kDay = 864000000000LL;
    for (CDBDateRangeRec* r = ranges_.First(); r; r = ranges_.Next()) {
        std::string one;
        FormatDateRangeExpr(column, r->Start, r->End, one, true);
        if (one.empty()) continue;
        joined += (joined.empty() ? "" : " .OR. ") + one;
        // A day on either side keeps every row the kit's range takes.
        KeyHint::Bound low, high;
        if (r->Start) low = {true, 0, r->Start > static_cast<CDBTimestamp>(kDay) ? r->Start - kDay : 0};
        if (r->End) high = {true, 0, r->End + kDay};
        hint.spans.push_back({low, high});
    }
    if (!hint.column.empty() && !hint.spans.empty()) hints_.push_back(hint);
    if (joined.empty()) return DB_OK;
    xbase::Code4& code = assets_->GetCode4();
    xbase::Expr4 expr;
    if (expr.parse(*assets_->GetData4(), joined.c_str()) != 0) return context_->CheckKitResult(code.errorCode ? code.errorCode : -1);
    xbase::expr4calcDelete(code, "DateExpr");
    if (xbase::expr4calcCreate(code, expr, "DateExpr") != 0) return context_->CheckKitResult(code.errorCode ? code.errorCode : -1);
    calcs_.push_back("DateExpr");
    filter_ += (filter_.empty() ? "" : " .AND. ") + std::string("DateExpr()");
    return DB_OK;
}

}  // namespace cat
