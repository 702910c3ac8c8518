// The read side of the Asset table: finding an asset by folder and name,
// reading rows into records under a field mask, and the lists of assets by
// name, folder, file type, category and collection. Every lookup goes
// through a tag.
#include <algorithm>
#include <memory>
#include <vector>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_columns.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

using namespace asset_columns;

namespace {

constexpr std::size_t kNameKeyWidth = 240;

// The end of a seek walk: running out of matching keys is no failure.
bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

}  // namespace

namespace {
// The join table of a kind, when it is open.
CDBAssetJoinTable* JoinTable(CDBTableSet* tm, AssetJoinKind kind) {
    if (!tm) return nullptr;
    CDBAssetJoinTable* t = nullptr;
    switch (kind) {
        case ASSET_JOIN_CATEGORY: t = tm->JoinCategoryAssetTable(); break;
        case ASSET_JOIN_COLLECTION: t = tm->CollectionAssetTable(); break;
        case ASSET_JOIN_KEYWORD: t = tm->JoinKeywordAssetTable(); break;
    }
    return t && t->IsOpen() ? t : nullptr;
}
}  // namespace

int CDBAssetTable::joinTest(AssetJoinKind kind, std::int64_t assetId, int& joined) {
    joined = 0;
    CDBAssetJoinTable* source = JoinTable(TableManager(), kind);
    if (!source) return DB_TABLE_NOT_OPEN;
    int rc = source->IsAssetJoined(assetId, joined);
    joined = (rc == DB_OK && joined) ? 1 : 0;
    return rc;
}

int CDBAssetTable::FindAssetID(std::int64_t folderId, const std::string& name, std::int64_t& id) {
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const std::string upperName = xbase::upper4(name);
    std::string key = upperName;
    // A name that fills the tag's key shares it with every longer name of
    // the same beginning: those rows are compared in full.
    const bool longName = key.size() >= kNameKeyWidth;
    if (key.size() < kNameKeyWidth) key.append(kNameKeyWidth - key.size(), ' ');
    int kit;
    for (kit = Seek(key); kit == 0; kit = SeekNext(key)) {
        if (data_->deleted()) continue;
        if (longName && xbase::upper4(GetFieldText(fName_)) != upperName) continue;
        if (GetIDField(fFolderId_) == folderId) {
            id = GetIDField(fAssetId_);
            return DB_OK;
        }
    }
    rc = MapKitResult(kit);
    return rc == DB_OK ? DB_NOT_FOUND : rc;
}

int CDBAssetTable::CheckAssetExists(std::int64_t id) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    return found ? DB_OK : DB_NOT_FOUND;
}

int CDBAssetTable::ReadAssetFields(CDBAssetRec& rec, std::uint64_t mask) {
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.TS = GetTimeStampField("TS");
    for (const Column& c : kColumns) {
        if (!(mask & c.mask())) continue;
        switch (c.kind) {
            case Kind::Id:
            case Kind::Size: rec.*std::get<IdMember>(c.member) = GetIDField(c.name); break;
            case Kind::Int:
            case Kind::Flag: rec.*std::get<IntMember>(c.member) = GetIntField(c.name); break;
            case Kind::Tagged: rec.*std::get<IntMember>(c.member) = GetIntField(c.name) == 1 ? 1 : 255; break;
            case Kind::Time: rec.*std::get<TimeMember>(c.member) = GetTimeStampField(c.name); break;
            case Kind::Text: rec.*std::get<TextMember>(c.member) = GetFieldText(c.name); break;
            case Kind::Memo: rec.*std::get<TextMember>(c.member) = GetMemoText(c.name); break;
        }
    }
    const std::int64_t id = rec.ASSET_ID;
    int rc = DB_OK;
    if (mask & AssetMask::MEMBERSHIP) {
        rc = joinTest(ASSET_JOIN_CATEGORY, id, rec.IsCategorized);
        rc = joinTest(ASSET_JOIN_COLLECTION, id, rec.IsInCollection);
        rc = joinTest(ASSET_JOIN_KEYWORD, id, rec.HasKeywords);
    } else {
        if (mask & AssetMask::IN_COLLECTION) rc = joinTest(ASSET_JOIN_COLLECTION, id, rec.IsInCollection);
        if (mask & AssetMask::HAS_KEYWORDS) rc = joinTest(ASSET_JOIN_KEYWORD, id, rec.HasKeywords);
    }
    if (rc != DB_OK) return rc;
    if (mask & AssetMask::ANNOTATED) {
        rec.IsAnnotated = 1;
        if (GetMemoText("CAPTION").empty() && GetMemoText("AUTHOR").empty() && GetMemoText("NOTES").empty()) {
            int keyworded = 0;
            if ((rc = joinTest(ASSET_JOIN_KEYWORD, id, keyworded)) != DB_OK) return rc;
            rec.IsAnnotated = keyworded;
        }
    }
    rec.FieldMask |= mask & ~AssetMask::FOLDER_PATH;
    return DB_OK;
}

void CDBAssetTable::ReadAssetSummary(CDBAssetRec& rec) {
    rec.ASSET_ID = GetIDField(fAssetId_);
    rec.FOLDER_ID = GetIDField(fFolderId_);
    rec.FILE_TP_ID = GetIDField(fFileTypeId_);
    rec.NAME = GetFieldText(fName_);
    rec.SORT_ORDER = GetIntField(fSortOrder_);
    rec.TS = GetTimeStampField(fTs_);
}

int CDBAssetTable::GetAssetInfo(std::int64_t id, std::uint64_t mask, CDBAssetRec& rec) {
    return GetAssetInfo(id, mask, {}, rec, true);
}

int CDBAssetTable::GetAssetInfo(std::int64_t id, std::uint64_t mask, const CDBIDVector& fieldIds, CDBAssetRec& rec,
                                bool check) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = DB_OK;
    if (check && (rc = CheckAssetExists(id)) != DB_OK) return rc;
    const long recNo = data_->recNo();
    if ((rc = ReadAssetFields(rec, mask)) != DB_OK) return rc;
    if (fieldIds.empty()) return DB_OK;
    if (!rec.FieldValues) rec.FieldValues = std::make_shared<CDBFieldValueRecMap>();
    // The membership tests may have moved other tables, never this one; the
    // row is made current again all the same.
    data_->go(recNo);
    return ReadFieldValues(*rec.FieldValues, fieldIds, rec.ASSET_ID);
}

int CDBAssetTable::GetAssetBasicInfo(std::int64_t id, const std::vector<std::string>& names, int categories,
                                     int collections, int keywords, CDBAssetBasicRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = CheckAssetExists(id);
    if (rc != DB_OK) return rc;
    return ReadAssetBasicInfo(rec, names, {}, categories, collections, keywords);
}

int CDBAssetTable::ReadAssetBasicInfo(CDBAssetBasicRec& rec, const std::vector<std::string>& names,
                                      const std::vector<CDBBasicInfoField>& fields, int categories, int collections,
                                      int keywords) {
    ReadAssetSummary(rec);
    if (!names.empty()) {
        auto name = [&](std::size_t i) -> const char* {
            return i < names.size() && !names[i].empty() ? names[i].c_str() : nullptr;
        };
        if (const char* n = name(0)) rec.Number = static_cast<std::int64_t>(GetDoubleField(n) + 0.5);
        if (const char* n = name(1)) rec.Date1 = GetTimeStampField(n);
        if (const char* n = name(2)) rec.Date2 = GetTimeStampField(n);
        if (const char* n = name(3)) rec.Text = GetMemoText(n);
        for (std::size_t i = 0; i < 7; ++i)
            if (const char* n = name(4 + i)) rec.Ints[i] = GetIntField(n);
    }
    // Membership answers are not checked here: a missing join table reads as no join.
    if (categories) (void)joinTest(ASSET_JOIN_CATEGORY, rec.ASSET_ID, rec.IsCategorized);
    if (collections) (void)joinTest(ASSET_JOIN_COLLECTION, rec.ASSET_ID, rec.IsInCollection);
    if (keywords) (void)joinTest(ASSET_JOIN_KEYWORD, rec.ASSET_ID, rec.HasKeywords);
    rec.HasValues = 0;
    CDBLookupValueItemTable* values = TableManager()->LookupValueItemTable();
    for (const CDBBasicInfoField& f : fields) {
        const char* col = f.ColName.c_str();
        bool has = false;
        switch (f.Kind) {
            case FV_INTEGER:
            case FV_ID:
            case FV_DOUBLE:
            case FV_SINGLE_LOOKUP: {
                const double v = GetDoubleField(col);
                has = v > 0.000005 || v < -0.000005;
                break;
            }
            case FV_DATETIME: has = GetTimeStampField(col) != 0; break;
            case FV_STRING: has = !GetFieldText(col).empty(); break;
            case FV_MEMO:
            case FV_BINARY_MEMO: has = !GetMemoText(col).empty(); break;
            case FV_MULTI_LOOKUP:
            case FV_MULTI_STRING: {
                int found = 0;
                has = values && values->IsOpen() && values->HasAssetFieldValue(rec.ASSET_ID, f.FieldId, found) == DB_OK &&
                      found;
                break;
            }
            default: break;
        }
        if (has) {
            rec.HasValues = 1;
            break;
        }
    }
    return DB_OK;
}

int CDBAssetTable::FindAssetsByNamePrefix(const std::string& text, CDBIDVector& ids) {
    ids.clear();
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = xbase::upper4(text);
    if (key.empty()) return DB_BAD_ARGUMENT;
    int kit;
    for (kit = Seek(key); kit == 0; kit = SeekNext(key)) {
        if (data_->deleted() || GetIntField(fOnline_) == 1 || GetIntField(fRemote_) == 1) continue;
        ids.push_back(GetIDField(fAssetId_));
    }
    return WalkEnded(kit) ? DB_OK : MapKitResult(kit);
}

int CDBAssetTable::FindAssetsInFoldersNamed(const std::string& text, CDBIDVector& ids) {
    ids.clear();
    CDBIDVector folders;
    int rc = TableManager()->FolderTable()->FindFolderIDsByName(text, folders);
    if (rc != DB_OK) return rc;
    if ((rc = Select("F_ID_TAG")) != DB_OK) return rc;
    for (std::int64_t folder : folders) {
        int kit = SeekID(folder);
        for (; kit == 0; kit = SeekNextID(folder)) {
            if (data_->deleted() || GetIntField(fOnline_) == 1 || GetIntField(fRemote_) == 1) continue;
            ids.push_back(GetIDField(fAssetId_));
        }
        if (!WalkEnded(kit)) return MapKitResult(kit);
    }
    return DB_OK;
}

int CDBAssetTable::GetAssetListByFolder(std::int64_t folderId, bool includeFolderEntries, CDBAssetList& list) {
    int rc = Select("F_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(folderId);
    for (; kit == 0; kit = SeekNextID(folderId)) {
        if (data_->deleted()) continue;
        if (!includeFolderEntries && GetIDField(fFileTypeId_) == 1) continue;
        auto rec = std::make_unique<CDBAssetRec>();
        ReadAssetSummary(*rec);
        const std::int64_t id = rec->ASSET_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return WalkEnded(kit) ? DB_OK : MapKitResult(kit);
}

int CDBAssetTable::GetAssetListByFileType(std::int64_t fileTypeId, CDBAssetList& list) {
    int rc = Select("FTYPID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(fileTypeId);
    for (; kit == 0; kit = SeekNextID(fileTypeId)) {
        if (data_->deleted()) continue;
        auto rec = std::make_unique<CDBAssetRec>();
        ReadAssetSummary(*rec);
        const std::int64_t id = rec->ASSET_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return WalkEnded(kit) ? DB_OK : MapKitResult(kit);
}

int CDBAssetTable::listGroup(AssetJoinKind kind, std::int64_t groupId, int search, CDBAssetList& list) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBAssetJoinTable* source = JoinTable(TableManager(), kind);
    if (!source) return DB_TABLE_NOT_OPEN;
    CDBIDVector ids;
    int rc = DB_OK;
    if (search) {
        // The group widened to the groups below it.
        CDBTreeTable* tree = kind == ASSET_JOIN_CATEGORY ? static_cast<CDBTreeTable*>(TableManager()->CategoryTable())
                                                         : static_cast<CDBTreeTable*>(TableManager()->CollectionTable());
        CDBIDVector groups;
        if (!tree || (rc = tree->GetSubtreeIDs(groupId, groups)) == DB_NOT_FOUND) groups = {groupId};
        else if (rc != DB_OK) return rc;
        for (std::int64_t g : groups)
            if ((rc = source->GetGroupAssetIDs(g, ids)) != DB_OK) return rc;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else {
        std::vector<std::pair<int, std::int64_t>> order;
        if ((rc = source->GetGroupAssetOrder(groupId, order)) != DB_OK) return rc;
        for (const auto& o : order) ids.push_back(o.second);
    }
    // The assets are sought in ascending id order (neighbouring keys share
    // index pages) and listed in the group's order.
    std::vector<std::int64_t> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // found[i] is the record of sorted[i] (none for a join to an asset no
    // longer there).
    std::vector<std::unique_ptr<CDBAssetRec>> found(sorted.size());
    if ((rc = Select("ID_ND_TAG")) != DB_OK) return rc;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const int kit = SeekID(sorted[i]);
        if (kit != 0) {
            if (WalkEnded(kit)) continue;
            return MapKitResult(kit);
        }
        found[i] = std::make_unique<CDBAssetRec>();
        ReadAssetSummary(*found[i]);
    }
    for (std::int64_t id : ids) {
        const auto at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), id) - sorted.begin());
        if (!found[at]) continue;
        if ((rc = list.Add(id, std::move(found[at]))) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::GetAssetListByCategory(std::int64_t categoryId, int search, CDBAssetList& list) {
    return listGroup(ASSET_JOIN_CATEGORY, categoryId, search, list);
}

int CDBAssetTable::GetAssetListByCollection(std::int64_t collectionId, int search, CDBAssetList& list) {
    return listGroup(ASSET_JOIN_COLLECTION, collectionId, search, list);
}

int CDBAssetTable::CountFolderAssets(std::int64_t folderId, long& count) {
    count = 0;
    int rc = Select("F_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(folderId);
    for (; kit == 0; kit = SeekNextID(folderId))
        if (!data_->deleted()) ++count;
    return WalkEnded(kit) ? DB_OK : MapKitResult(kit);
}

bool CDBAssetTable::TestFlagField(const std::string& field, int on) {
    if (field.empty()) return false;
    const bool set = (GetIntField(field.c_str()) & 0xFF) == 1;
    return on ? set : !set;
}

}  // namespace cat
