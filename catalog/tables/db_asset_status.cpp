// The Asset table's scan state of files, whole-catalog statistics, and the
// removal of assets with their dependants, of a folder's contents and of
// metadata columns.
#include <algorithm>
#include <filesystem>
#include <set>

#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_asset_columns.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_backup_tables.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/text.h"

namespace cat {

namespace {

constexpr std::uint64_t kBit(int b) { return 1ull << b; }
constexpr int kIsOrphanBit = 49;

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

}  // namespace

// ---------------------------------------------------------------- scan state

int CDBAssetTable::GetScanInfo(CDBAssetRec* recs, int count, const ScanRequest& request) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (count > 0 && !recs) return DB_BAD_ARGUMENT;
    CDBTableSet* tm = TableManager();
    // The rotation rule's field, looked up once.
    CDBFieldSetFieldRec rotation;
    const bool haveRotation =
        tm->FieldSetFieldTable() && tm->FieldSetFieldTable()->FindFieldByName(LoadCatalogString(40017), rotation) == DB_OK;
    for (int i = 0; i < count; ++i) {
        CDBAssetRec& rec = recs[i];
        if (rec.FOLDER_ID == 0 || rec.NAME.empty()) {
            rec.Status |= kScanNoKey;
            continue;
        }
        int rc = FindAssetID(rec.FOLDER_ID, rec.NAME, rec.ASSET_ID);
        if (rc == DB_NOT_FOUND) {
            rec.Status |= kScanNotInCatalog;
            continue;
        }
        if (rc != DB_OK) return rc;
        const CDBTimestamp fileTime = rec.ScannedFileTime;
        const std::uint64_t mask = request.Mask | kBit(15) | kBit(26) | kBit(38) | kBit(kIsOrphanBit);
        if ((rc = GetAssetInfo(rec.ASSET_ID, mask, request.FieldIds, rec, true)) != DB_OK) return rc;
        if (rec.ISORPHAN == 1 && rec.RSVDMEMO1.empty()) {
            // Found again: no longer an orphan.
            CDBAssetRec fix;
            fix.ASSET_ID = rec.ASSET_ID;
            fix.ISORPHAN = 255;
            fix.FieldMask = kBit(kIsOrphanBit);
            (void)UpdateRecord(fix, false);
            rec.ISORPHAN = 255;
            rec.FieldMask |= kBit(kIsOrphanBit);
        }
        if (fileTime / 10000 != rec.LMTSCNCMPL / 10000 || (request.ExifScan && rec.HASEXIFSCN != 1) ||
            (request.CatalogScan && rec.HASQELDBSC != 1)) {
            rec.Status |= kScanAgain;
            continue;
        }
        if (!request.Thumbnails) {
            rec.Status = 0;
            continue;
        }
        CDBThumbTable* first = tm->ThumbTable(1);
        CDBThumbTable* second = tm->ThumbTable(2);
        if (!first || !second) return DB_TABLE_NOT_OPEN;
        const auto w = static_cast<unsigned>(std::max(0, rec.WIDTH)), h = static_cast<unsigned>(std::max(0, rec.HEIGHT));
        bool checkSecond = true;
        if (request.FirstThumbnail) {
            int found = 0, good = 0, embedded = 0;
            if ((rc = first->CheckThumbnailSize(rec.ASSET_ID, request.Width, request.Height, w, h, found, good,
                                                embedded)) != DB_OK)
                return rc;
            if (!found) rec.Status |= kScanAgain;
            else if (!good) rec.Status |= kScanFirstTooSmall;
            if (embedded) rec.Status |= kScanFirstEmbedded;
            checkSecond = found && good;
        }
        if (checkSecond) {
            int found = 0, fits = 0, embedded = 0;
            if ((rc = second->CheckThumbnailMatch(rec.ASSET_ID, request.Width, request.Height, w, h,
                                                  request.ColourTransform, found, fits, embedded)) != DB_OK)
                return rc;
            if (!found) rec.Status |= kScanAgain;
            else if (fits) rec.Status = 0;
            else rec.Status |= kScanSecondNoFit;
            if (embedded) rec.Status |= kScanSecondEmbedded;
        }
        // The thumbnail's rotation against the file's orientation.
        bool plain = true;
        if (haveRotation) {
            CDBFieldValueRecMap values;
            if ((rc = CheckAssetExists(rec.ASSET_ID)) != DB_OK) return rc;
            if (ReadFieldValues(values, {rotation.FLD_SET_ID}, rec.ASSET_ID) == DB_OK) {
                const CDBFieldValueBase* v = values.Find(rotation.FLD_SET_ID);
                if (v && v->GetType() == FV_SINGLE_LOOKUP) {
                    const auto item = static_cast<const CDBFieldValueSingleLookupList*>(v)->GetValue();
                    CDBLookupListItemRec itemRec;
                    if (item != 0 && tm->LookupListItemTable() &&
                        tm->LookupListItemTable()->GetItemInfo(static_cast<std::int64_t>(item), itemRec) == DB_OK)
                        plain = itemRec.KEY.empty() || itemRec.KEY == "1";
                }
            }
        }
        if (request.AutoRotate ? (!plain && rec.ISTHMBROT != 1) : rec.ISTHMBROT == 1) rec.Status |= kScanAgain;
    }
    return DB_OK;
}

int CDBAssetTable::ResetRipInfo(long& count) {
    count = 0;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    std::vector<long> rows;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1))
        if (GetIntField("RPPUSED") == 1 || GetTimeStampField("RAWDATE") != 0) rows.push_back(data_->recNo());
    if (!WalkEnded(kit) && kit != 0) return MapKitResult(kit);
    rc = DB_OK;
    for (long r : rows) {
        ++count;
        rc = LockRecord(r);
        if (rc != DB_OK) continue;
        data_->go(r);
        SetTimeStampField("RAWDATE", 0);
        SetSmallIntField("RPPUSED", -1);
        rc = UnlockRecord(WriteRecord());
    }
    return rc;
}

// ---------------------------------------------------------------- statistics

int CDBAssetTable::GetBasicFileStatistics(BasicFileStatistics& stats, unsigned options,
                                          const volatile unsigned char* cancel) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBTableSet* tm = TableManager();
    CDBFieldSetFieldRec numberField, textField;
    const bool haveNumber =
        tm->FieldSetFieldTable() && tm->FieldSetFieldTable()->FindFieldByName(LoadCatalogString(40016), numberField) == DB_OK;
    const bool haveText =
        tm->FieldSetFieldTable() && tm->FieldSetFieldTable()->FindFieldByName(LoadCatalogString(40034), textField) == DB_OK;
    int rc = DB_OK;
    if (tm->BackupUnitTable() && (rc = tm->BackupUnitTable()->GetLastBackupDate(stats.LastBackup, nullptr)) != DB_OK)
        return rc;
    std::set<std::int64_t> local, remote, removable;
    if (!(cancel && *cancel) && tm->FolderTable()) {
        (void)tm->FolderTable()->GetFolderIDsOfRootType("Local", local);
        (void)tm->FolderTable()->GetFolderIDsOfRootType("Remote", remote);
        (void)tm->FolderTable()->GetFolderIDsOfRootType("Removable", removable);
    }
    CDBThumbTable* thumbs = tm->ThumbTable(1);
    CDBAssetJoinTable* joins[] = {tm->JoinCategoryAssetTable(), tm->JoinKeywordAssetTable(), tm->CollectionAssetTable()};
    // The first spelling of a text seen stands for every spelling of it.
    std::map<std::string, std::string> spelling;
    std::vector<long> rows;
    if ((rc = Select("ID_ND_TAG")) != DB_OK) return rc;
    for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1)) rows.push_back(data_->recNo());
    for (long r : rows) {
        if (cancel && *cancel) break;
        data_->go(r);
        if (GetIntField("QELONLINE") == 1 || GetIntField("ISREMOTE") == 1) continue;
        const std::int64_t id = GetIDField("ASSET_ID");
        const std::int64_t fileType = GetIDField("FILE_TP_ID");
        const std::int64_t folder = GetIDField("FOLDER_ID");
        const bool folderEntry = fileType == 1;
        if (GetIntField("ISORPHAN") == 1) {
            ++(folderEntry ? stats.OrphanFolderEntries : stats.OrphanFiles);
            if (options & 1) continue;
        }
        ++stats.Total;
        if (folderEntry) {
            stats.Local += local.count(folder) ? 1 : 0;
            stats.Remote += remote.count(folder) ? 1 : 0;
            stats.Removable += removable.count(folder) ? 1 : 0;
        } else if (thumbs) {
            int has = 0;
            if (thumbs->HasThumbnail(id, has) == DB_OK && has) ++stats.WithThumbnail;
            data_->go(r);
        }
        bool metadata = GetIntField("RATING") >= 1 || GetIntField("TAGGED") == 1;
        for (const char* memo : {"CAPTION", "AUTHOR", "NOTES", "LABEL"}) metadata = metadata || !GetMemoText(memo).empty();
        for (CDBAssetJoinTable* j : joins) {
            int joined = 0;
            if (!metadata && j && j->IsOpen() && j->IsAssetJoined(id, joined) == DB_OK) metadata = joined != 0;
        }
        stats.WithMetadata += metadata ? 1 : 0;
        const std::int64_t imageType = GetIDField("IMAGE_TYPE");
        if (imageType == 0) {
            auto it = stats.PerFileType.find(fileType);
            if (it != stats.PerFileType.end()) ++it->second;
            continue;
        }
        ++stats.PerImageType[imageType];
        stats.BitDepths.push_back({imageType, GetIntField("BPP")});
        const int w = GetIntField("WIDTH"), h = GetIntField("HEIGHT");
        if (w > 0 && h > 0)
            stats.Dimensions.push_back({imageType, (static_cast<std::uint64_t>(h) << 32) | static_cast<std::uint32_t>(w)});
        CDBFieldValueRecMap values;
        CDBIDVector wanted;
        if (haveNumber) wanted.push_back(numberField.FLD_SET_ID);
        if (haveText) wanted.push_back(textField.FLD_SET_ID);
        if (wanted.empty() || ReadFieldValues(values, wanted, id) != DB_OK) continue;
        if (const auto* n = haveNumber ? dynamic_cast<const CDBFieldValueInteger*>(values.Find(numberField.FLD_SET_ID)) : nullptr)
            ++stats.NumberHistogram[n->GetValue()];
        if (const auto* t = haveText ? dynamic_cast<const CDBFieldValueTextBase*>(values.Find(textField.FLD_SET_ID)) : nullptr) {
            if (t->GetValue().empty()) continue;
            const std::string& first = spelling.emplace(sys::UpperCase(t->GetValue()), t->GetValue()).first->second;
            ++stats.TextHistogram[first];
        }
    }
    return cancel && *cancel ? DB_CANCELLED : DB_OK;
}

int CDBAssetTable::GetAssetType2Count(long& count) {
    count = 0;
    CDBTableSet* tm = TableManager();
    CDBJoinAssetTypeFileTypeTable* joins = tm ? tm->JoinAssetTypeFileTypeTable() : nullptr;
    if (!IsOpen() || !joins || !joins->IsOpen() || !tm->FileTypeTable() || !tm->FileTypeTable()->IsOpen())
        return DB_TABLE_NOT_OPEN;
    // The file types of asset type 2, then their assets through the file
    // type tag.
    std::vector<std::int64_t> fileTypes;
    int rc = joins->Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    xbase::Data4& j = *joins->GetData4();
    for (int kit = j.top(); kit == 0 && !j.eof(); kit = j.skip(1))
        if (joins->GetIDField("ASST_TP_ID") == 2) fileTypes.push_back(joins->GetIDField("FILE_TP_ID"));
    for (std::int64_t type : fileTypes) {
        rc = VisitLiveRowsOfID("FTYPID_TAG", type, [&] {
            if (GetIntField("QELONLINE") == 0) ++count;
            return true;
        });
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

// ---------------------------------------------------------------- removals

int CDBAssetTable::DeleteSubTableRows(std::int64_t assetId) {
    for (const auto& [id, sub] : subTables_) {
        if (!sub || !sub->IsOpen()) continue;
        const int rc = sub->DeleteRecordByID(assetId);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::RemoveFolderContents(std::int64_t folderId, bool skipFolderEntries, bool withDependants) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBTableSet* tm = TableManager();
    std::vector<std::pair<long, std::int64_t>> rows;  // (record, asset)
    int rc = VisitLiveRowsOfID("F_ID_TAG", folderId, [&] {
        if (!(skipFolderEntries && GetIDField("FILE_TP_ID") == 1)) rows.push_back({data_->recNo(), GetIDField("ASSET_ID")});
        return true;
    });
    if (rc != DB_OK) return rc;
    for (const auto& [rec, asset] : rows) {
        if (withDependants) {
            int step = DB_OK;
            for (CDBThumbTable* t : tm->ThumbTables()) {
                if (step != DB_OK && step != DB_NOT_FOUND) break;
                if (t->IsOpen()) step = t->DeleteThumbnailsByAssetID(asset);
            }
            if (tm->LookupValueItemTable()) (void)tm->LookupValueItemTable()->DeleteRowsOfAsset(asset);
            if (tm->JoinCategoryAssetTable()) (void)tm->JoinCategoryAssetTable()->DeleteRowsOfAsset(asset);
            if (tm->CollectionAssetTable()) (void)tm->CollectionAssetTable()->DeleteRowsOfAsset(asset);
            if (tm->JoinKeywordAssetTable()) (void)tm->JoinKeywordAssetTable()->DeleteRowsOfAsset(asset);
            if (tm->FaceTable()) (void)tm->FaceTable()->DeleteFacesOfAsset(asset);
            rc = tm->JoinSyncDeviceAssetTable() ? tm->JoinSyncDeviceAssetTable()->FlagDeletedForAsset(asset) : DB_OK;
            if (rc == DB_OK || rc == DB_NOT_FOUND) rc = DeleteSubTableRows(asset);
        } else if (rc == DB_OK) {
            rc = DeleteSubTableRows(asset);
        }
        // The row goes also after a failure.
        if (LockRecord(rec) == DB_OK) {
            data_->go(rec);
            data_->deleteRec();
            (void)WriteRecord();
        }
        if (rc == DB_OK && tm->FTSJoinTable() && tm->FTSJoinTable()->IsOpen())
            rc = tm->FTSJoinTable()->RemoveJoinRecsByAssetID(asset, {});
    }
    rc = UnlockRecord(rc);
    if (rc == DB_OK) core_->NotifyChange(DB_CHANGE_ALL, 1);
    return rc;
}

int CDBAssetTable::RemoveFieldSetColumns(const std::vector<CDBFieldSetFieldRec>* fields) {
    if (!fields) return DB_BAD_ARGUMENT;
    std::set<std::string> drop;
    for (const CDBFieldSetFieldRec& f : *fields) {
        if (f.DATA_TYPE == FV_MULTI_LOOKUP || f.DATA_TYPE == FV_MULTI_STRING) continue;
        drop.insert(f.COL_NAME);
        if (f.DATA_TYPE == FV_RATIONAL) {
            drop.insert(f.COL_NAME + "-N");
            drop.insert(f.COL_NAME + "-D");
        }
    }
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // Only the columns the table has go.
    for (auto it = drop.begin(); it != drop.end();) it = data_->fieldNumber(*it) ? std::next(it) : drop.erase(it);
    if (drop.empty()) return DB_OK;
    // The table is rewritten without them: nobody else may have it open.
    if (core_->OpenMode() != DB_MODE_EXCLUSIVE) return DB_NEEDS_EXCLUSIVE;
    xbase::Field4info kept;
    for (const xbase::Field4infoItem& f : data_->fieldInfo().items)
        if (!drop.count(f.name)) kept.add(f);
    xbase::Tag4info tags;
    for (const xbase::Tag4infoItem& t : data_->tagInfo().items) {
        bool uses = false;
        for (const std::string& d : drop) uses = uses || t.expression.find(d) != std::string::npos;
        if (!uses) tags.items.push_back(t);
    }
    const std::string base = core_->Path() + TableName();
    const std::string fresh = core_->Path() + "AssetRewrite";
    xbase::Code4& code = GetCode4();
    const int savedSafety = code.safety;
    code.safety = 0;
    code.memSizeBlock = 64;
    code.memoCompress = 1;
    xbase::Data4 copy;
    int kit = copy.create(code, (fresh + ".dbf").c_str(), kept, tags.numTags() ? &tags : nullptr);
    code.safety = savedSafety;
    code.memSizeBlock = 512;
    code.memoCompress = 0;
    if (kit != 0) return core_->CheckKitResult(kit);
    const double nextId = data_->autoIncrementNext();
    copy.autoIncrementDisable();
    int rc = Select(nullptr);
    for (kit = data_->top(); rc == DB_OK && kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if ((kit = copy.appendStart()) != 0) break;
        copy.blank();
        for (int i = 1; i <= copy.numFields(); ++i) {
            xbase::Field4 to(copy, i);
            const int from = data_->fieldNumber(to.name());
            if (!from) continue;
            if (data_->fieldDesc(from - 1).isMemo()) {
                const std::string bytes = xbase::Field4memo(*data_, from).str();
                xbase::Field4memo(copy, i).assign(bytes.data(), bytes.size());
            } else {
                to.assignField(xbase::Field4(*data_, from));
            }
        }
        if ((kit = copy.append()) != 0) break;
        if (data_->deleted()) copy.deleteRec();
    }
    if (kit != 0 && !WalkEnded(kit)) rc = core_->CheckKitResult(kit);
    if (rc == DB_OK) rc = MapKitResult(copy.autoIncrementSet(nextId));
    copy.close();
    if (rc != DB_OK) {
        for (const char* ext : {".dbf", ".cdx", ".fpt"}) std::filesystem::remove(fresh + ext);
        return rc;
    }
    // The rewritten files take the table's place, and the table opens anew.
    Close();
    std::error_code ec;
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
        if (std::filesystem::exists(fresh + ext, ec)) std::filesystem::rename(fresh + ext, base + ext, ec);
        else std::filesystem::remove(base + ext, ec);
        if (ec) return core_->ReportWindowsError(ec.value());
    }
    return Open(0);
}

}  // namespace cat
