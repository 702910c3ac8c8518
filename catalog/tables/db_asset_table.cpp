#include "catalog/tables/db_asset_table.h"

#include <cstdio>
#include <memory>
#include <variant>

#include "catalog/engine/db_connection.h"
#include "catalog/engine/db_table_manager.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {
namespace {

// Mask bits of the four texts of the word index.
constexpr std::uint64_t kCaptionBit = 1ull << 22;
constexpr std::uint64_t kAuthorBit = 1ull << 23;
constexpr std::uint64_t kNotesBit = 1ull << 24;
constexpr std::uint64_t kLabelBit = 1ull << 44;
constexpr std::uint64_t kTextBits = kCaptionBit | kAuthorBit | kNotesBit | kLabelBit;

using IntMember = int CDBAssetRec::*;
using IdMember = std::int64_t CDBAssetRec::*;
using TimeMember = CDBTimestamp CDBAssetRec::*;
using TextMember = std::string CDBAssetRec::*;

// Kinds of the record-backed columns: 'I' 32-bit integer or flag, 'B' 64-bit
// number in a double, 'T' date-time, 'C' character text, 'M' memo text.
struct Column {
    int bit;
    const char* name;
    char kind;
    std::variant<IntMember, IdMember, TimeMember, TextMember> member;
};

const Column kColumns[] = {
    {0, "FILE_TP_ID", 'B', &CDBAssetRec::FILE_TP_ID},
    {1, "FOLDER_ID", 'B', &CDBAssetRec::FOLDER_ID},
    {2, "NAME", 'C', &CDBAssetRec::NAME},
    {3, "CRC", 'I', &CDBAssetRec::CRC},
    {4, "SORT_ORDER", 'I', &CDBAssetRec::SORT_ORDER},
    {5, "ISREADONLY", 'I', &CDBAssetRec::ISREADONLY},
    {6, "ISHIDDEN", 'I', &CDBAssetRec::ISHIDDEN},
    {7, "HASASAUDIO", 'I', &CDBAssetRec::HASASAUDIO},
    {8, "HASEMCPROF", 'I', &CDBAssetRec::HASEMCPROF},
    {9, "ATTRS", 'I', &CDBAssetRec::ATTRS},
    {10, "FTMODIFIED", 'T', &CDBAssetRec::FTMODIFIED},
    {11, "FTCREATED", 'T', &CDBAssetRec::FTCREATED},
    {12, "FTACCESSED", 'T', &CDBAssetRec::FTACCESSED},
    {13, "QELDATE", 'T', &CDBAssetRec::QELDATE},
    {14, "EXIFDATE", 'T', &CDBAssetRec::EXIFDATE},
    {15, "LMTSCNCMPL", 'T', &CDBAssetRec::LMTSCNCMPL},
    {16, "SIZE", 'B', &CDBAssetRec::SIZE},
    {17, "WIDTH", 'I', &CDBAssetRec::WIDTH},
    {18, "HEIGHT", 'I', &CDBAssetRec::HEIGHT},
    {19, "BPP", 'I', &CDBAssetRec::BPP},
    {20, "NUM_PAGES", 'I', &CDBAssetRec::NUM_PAGES},
    {21, "IMAGE_TYPE", 'B', &CDBAssetRec::IMAGE_TYPE},
    {22, "CAPTION", 'M', &CDBAssetRec::CAPTION},
    {23, "AUTHOR", 'M', &CDBAssetRec::AUTHOR},
    {24, "NOTES", 'M', &CDBAssetRec::NOTES},
    {25, "RATING", 'I', &CDBAssetRec::RATING},
    {26, "HASEXIFSCN", 'I', &CDBAssetRec::HASEXIFSCN},
    {31, "RECCREDATE", 'T', &CDBAssetRec::RECCREDATE},
    {32, "TAGGED", 'I', &CDBAssetRec::TAGGED},
    {33, "RAWDATE", 'T', &CDBAssetRec::RAWDATE},
    {34, "RPP", 'M', &CDBAssetRec::RPP},
    {34, "SNAPSHOTS", 'M', &CDBAssetRec::SNAPSHOTS},
    {35, "RPPUSED", 'I', &CDBAssetRec::RPPUSED},
    {36, "ISTHMBROT", 'I', &CDBAssetRec::ISTHMBROT},
    {37, "QELDBUPOFF", 'I', &CDBAssetRec::QELDBUPOFF},
    {38, "HASQELDBSC", 'I', &CDBAssetRec::HASQELDBSC},
    {39, "IMGEDITED", 'I', &CDBAssetRec::IMGEDITED},
    {40, "DEVELOPED", 'I', &CDBAssetRec::DEVELOPED},
    {41, "QELONLINE", 'I', &CDBAssetRec::QELONLINE},
    {42, "QELDBLMT", 'T', &CDBAssetRec::QELDBLMT},
    {43, "MDDIRTY", 'B', &CDBAssetRec::MDDIRTY},
    {44, "LABEL", 'M', &CDBAssetRec::LABEL},
    {47, "GEOLUNDONE", 'I', &CDBAssetRec::GEOLUNDONE},
    {49, "ISORPHAN", 'I', &CDBAssetRec::ISORPHAN},
    {50, "ISREMOTE", 'I', &CDBAssetRec::ISREMOTE},
    {51, "LMTFACESCN", 'T', &CDBAssetRec::LMTFACESCN},
    {52, "FACEEBDPD", 'I', &CDBAssetRec::FACEEBDPD},
    {57, "RSVDBOOL1", 'I', &CDBAssetRec::RSVDBOOL1},
    {58, "RSVDBOOL2", 'I', &CDBAssetRec::RSVDBOOL2},
    {59, "RSVDBOOL3", 'I', &CDBAssetRec::RSVDBOOL3},
    {60, "RSVDMEMO1", 'M', &CDBAssetRec::RSVDMEMO1},
    {61, "RSVDINT1", 'I', &CDBAssetRec::RSVDINT1},
    {62, "RSVDINT2", 'I', &CDBAssetRec::RSVDINT2},
    {63, "RSVDINT3", 'I', &CDBAssetRec::RSVDINT3},
};

constexpr int kNameKeyWidth = 240;

}  // namespace

std::mutex& CDBAssetTable::AppendLock() {
    static std::mutex m;
    return m;
}

void CDBAssetTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 781);
    f.add("FOLDER_ID", 'B', 8);
    f.add("FILE_TP_ID", 'B', 8);
    f.add("SIZE", 'B', 8, 0);
    f.add("WIDTH", 'I', 10);
    f.add("HEIGHT", 'I', 10);
    f.add("BPP", 'I', 10);
    f.add("IMAGE_TYPE", 'B', 8);
    f.add("NUM_PAGES", 'I', 10);
    for (const char* n : {"ISREADONLY", "ISHIDDEN", "HASASAUDIO", "HASEMCPROF", "HASEXIFSCN"}) f.add(n, 'I', 4);
    f.add("SORT_ORDER", 'I', 10);
    f.add("CAPTION", 'M', 4);
    f.add("RATING", 'I', 10);
    f.add("NOTES", 'M', 4);
    f.add("AUTHOR", 'M', 4);
    for (const char* n : {"FTMODIFIED", "FTCREATED", "FTACCESSED", "QELDATE", "EXIFDATE", "LMTSCNCMPL", "RECCREDATE"})
        f.add(n, '7', 8);
    f.add("CRC", 'I', 10);
    f.add("ATTRS", 'I', 10);
    f.add("RPP", 'M', 4);
    f.add("RAWDATE", '7', 8);
    f.add("RPPUSED", 'I', 4);
    f.add("ISTHMBROT", 'I', 4);
    f.add("TAGGED", 'I', 10);
    for (const char* n : {"RSVDBOOL1", "RSVDBOOL2", "RSVDBOOL3"}) f.add(n, 'I', 4);
    f.add("RSVDMEMO1", 'M', 4);
    for (const char* n : {"RSVDINT1", "RSVDINT2", "RSVDINT3"}) f.add(n, 'I', 10);
    for (const char* n : {"QELDBUPOFF", "HASQELDBSC", "IMGEDITED", "DEVELOPED", "QELONLINE"}) f.add(n, 'I', 4);
    f.add("QELDBLMT", '7', 8);
    f.add("MDDIRTY", 'B', 8);
    f.add("LABEL", 'M', 4);
    f.add("GEOLUNDONE", 'I', 4);
    f.add("SNAPSHOTS", 'M', 4);
    f.add("ISORPHAN", 'I', 4);
    f.add("ISREMOTE", 'I', 4);
    f.add("LMTFACESCN", '7', 8);
    f.add("FACEEBDPD", 'I', 4);
}

void CDBAssetTable::DescribeIndexTags(xbase::Tag4info& t) const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "LEFT(UPPER(%s), %d)", "NAME", kNameKeyWidth);
    t.add("NAME_TAG", buf);
    t.add("F_ID_TAG", "FOLDER_ID");
    t.add("FTYPID_TAG", "FILE_TP_ID");
    for (const char* n : {"IMAGE_TYPE", "SORT_ORDER", "RATING", "FTMODIFIED", "FTCREATED", "FTACCESSED", "QELDATE", "EXIFDATE",
                          "RECCREDATE"})
        t.add(n, n);
    std::snprintf(buf, sizeof buf, "%s>0 .AND. .NOT. DELETED()", "TAGGED");
    t.add("TAGGEDTAG", "TAGGED", buf);
    t.add("QUEUED_TAG", "RSVDBOOL1", ".NOT. DELETED()");
    t.add("DBUPOFFTAG", "QELDBUPOFF", ".NOT. DELETED()");
    t.add("HASDBSCTAG", "HASQELDBSC", ".NOT. DELETED()");
    std::snprintf(buf, sizeof buf, "%s = %d", "QELONLINE", 0);
    t.add("ONLINE_TAG", "QELONLINE", buf);
    t.add("FACEEPTAG", "FACEEBDPD", ".NOT. DELETED()");
}

int CDBAssetTable::writeMasked(const CDBAssetRec& rec, std::uint64_t mask) {
    for (const Column& c : kColumns) {
        if (!(mask & (1ull << c.bit))) continue;
        switch (c.kind) {
            case 'I': SetIntField(c.name, rec.*std::get<IntMember>(c.member)); break;
            case 'B': SetDoubleField(c.name, static_cast<double>(rec.*std::get<IdMember>(c.member))); break;
            case 'T': {
                const int rc = SetTimeStampField(c.name, rec.*std::get<TimeMember>(c.member));
                if (rc != DB_OK) return rc;
                break;
            }
            case 'C': SetFieldText(c.name, rec.*std::get<TextMember>(c.member)); break;
            case 'M': SetMemoText(c.name, rec.*std::get<TextMember>(c.member)); break;
        }
    }
    return DB_OK;
}

void CDBAssetTable::ReadAssetFields(CDBAssetRec& rec, std::uint64_t mask) {
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.TS = GetTimeStampField("TS");
    for (const Column& c : kColumns) {
        if (!(mask & (1ull << c.bit))) continue;
        switch (c.kind) {
            case 'I': rec.*std::get<IntMember>(c.member) = GetIntField(c.name); break;
            case 'B': rec.*std::get<IdMember>(c.member) = GetIDField(c.name); break;
            case 'T': rec.*std::get<TimeMember>(c.member) = GetTimeStampField(c.name); break;
            case 'C': rec.*std::get<TextMember>(c.member) = GetFieldText(c.name); break;
            case 'M': rec.*std::get<TextMember>(c.member) = GetMemoText(c.name); break;
        }
    }
    rec.FieldMask = mask;
}

int CDBAssetTable::checkReferences(const CDBAssetRec& rec) {
    CDBTableManager* tm = core_->TableManager();
    int rc = tm->FolderTable()->CheckReferencedID(rec.FOLDER_ID);
    if (rc == DB_OK) rc = tm->FileTypeTable()->CheckReferencedID(rec.FILE_TP_ID);
    return rc;
}

// Dates are checked before anything is written, so a refused add or edit
// leaves no half-written row behind.
static int checkDates(const CDBAssetRec& rec, std::uint64_t mask) {
    for (const Column& c : kColumns) {
        if (c.kind != 'T' || !(mask & (1ull << c.bit))) continue;
        std::int32_t jd, ms;
        if (!TimestampToJulian(rec.*std::get<TimeMember>(c.member), jd, ms)) return DB_BAD_DATETIME;
    }
    return DB_OK;
}

int CDBAssetTable::AddRecord(CDBAssetRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (rec.NAME.empty()) return DB_BAD_ARGUMENT;
    int rc = checkReferences(rec);
    if (rc != DB_OK) return rc;
    std::lock_guard<std::mutex> lock(AppendLock());
    std::int64_t existing = 0;
    rc = FindAssetID(rec.FOLDER_ID, rec.NAME, existing);
    if (rc == DB_OK) return DB_ALREADY_EXISTS;
    if (rc != DB_NOT_FOUND) return rc;
    const std::uint64_t mask = rec.FieldMask | AssetMask::FOLDER_ID | AssetMask::NAME | AssetMask::FILE_TP_ID;
    if ((rc = checkDates(rec, mask)) != DB_OK) return rc;
    const CDBTimestamp now = TimestampNow();
    rec.RECCREDATE = now;
    rec.QELDBLMT = now;
    rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    writeMasked(rec, mask | (1ull << 31) | (1ull << 42));
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) {
        rec.ASSET_ID = GetIDField("ASSET_ID");
        rec.TS = GetTimeStampField("TS");
        rec.FieldMask = 0;
    }
    rc = UnlockRecord(rc);
    // The texts are indexed whether or not their bits were asked for.
    if (rc == DB_OK) rc = indexTexts(rec, kTextBits, false);
    return rc;
}

int CDBAssetTable::EditRecord(CDBAssetRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::uint64_t mask = rec.FieldMask & ~(AssetMask::REMOVABLE | AssetMask::FOLDER_PATH);
    int rc = DB_OK;
    if (mask & (AssetMask::FOLDER_ID | AssetMask::FILE_TP_ID)) {
        CDBTableManager* tm = core_->TableManager();
        if (mask & AssetMask::FOLDER_ID) rc = tm->FolderTable()->CheckReferencedID(rec.FOLDER_ID);
        if (rc == DB_OK && (mask & AssetMask::FILE_TP_ID)) rc = tm->FileTypeTable()->CheckReferencedID(rec.FILE_TP_ID);
        if (rc != DB_OK) return rc;
    }
    if ((rc = checkDates(rec, mask)) != DB_OK) return rc;
    int found = 0;
    if ((rc = FindID(rec.ASSET_ID, found, true)) != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (CompareTimeStamp(rec.TS) != 0) return DB_STALE_RECORD;
    const long recNo = GetData4()->recNo();
    if ((rc = LockRecord(recNo)) != DB_OK) return rc;
    // Read the row again under the lock: another writer may have come between.
    data_->go(recNo);
    if (CompareTimeStamp(rec.TS) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    // A rename or a move must not make two assets of one name in one folder.
    if (mask & (AssetMask::NAME | AssetMask::FOLDER_ID)) {
        const std::int64_t folder = (mask & AssetMask::FOLDER_ID) ? rec.FOLDER_ID : GetIDField("FOLDER_ID");
        const std::string name = (mask & AssetMask::NAME) ? rec.NAME : GetFieldText("NAME");
        std::int64_t other = 0;
        rc = FindAssetID(folder, name, other);
        if (rc == DB_OK && other != rec.ASSET_ID) return UnlockRecord(DB_ALREADY_EXISTS);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return UnlockRecord(rc);
        data_->go(recNo);
    }
    const CDBTimestamp now = TimestampNow();
    writeMasked(rec, mask);
    SetTimeStampField("QELDBLMT", now);
    rc = WriteRecord();
    if (rc == DB_OK) {
        rec.TS = GetTimeStampField("TS");
        rec.QELDBLMT = now;
        rec.FieldMask = 0;
    }
    rc = UnlockRecord(rc);
    if (rc == DB_OK && (mask & kTextBits)) rc = indexTexts(rec, mask & kTextBits, true);
    return rc;
}

int CDBAssetTable::indexTexts(const CDBAssetRec& rec, std::uint64_t mask, bool replace) {
    CDBTableManager* tm = core_->TableManager();
    CDBJoinAssetFTSSearchWordTable* joins = tm->FTSJoinTable();
    CDBFTSSearchWordTable* words = tm->FTSWordTable();
    if (!joins || !words || !joins->IsOpen() || !words->IsOpen()) return DB_OK;
    const struct { std::uint64_t bit; std::int64_t field; const std::string* text; } texts[] = {
        {kCaptionBit, FTS_FIELD_CAPTION, &rec.CAPTION},
        {kAuthorBit, FTS_FIELD_AUTHOR, &rec.AUTHOR},
        {kNotesBit, FTS_FIELD_NOTES, &rec.NOTES},
        {kLabelBit, FTS_FIELD_LABEL, &rec.LABEL},
    };
    if (replace) {
        CDBIDVector fields;
        for (const auto& t : texts)
            if (mask & t.bit) fields.push_back(t.field);
        // A stale join only over-reports a word; the new words still go in.
        joins->RemoveJoinRecsByAssetID(rec.ASSET_ID, fields);
    }
    for (const auto& t : texts) {
        if (!(mask & t.bit) || t.text->empty()) continue;
        std::vector<std::string> list;
        CreateFTSWordList(*t.text, list);
        if (int rc = joins->AddJoinRecsByAssetID(rec.ASSET_ID, list, t.field, *words); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBAssetTable::IndexTexts(std::int64_t assetId) {
    CDBAssetRec rec;
    const int rc = GetAssetInfo(assetId, kTextBits, rec);
    if (rc != DB_OK) return rc;
    return indexTexts(rec, kTextBits, true);
}

void CDBAssetTable::CreateFTSWordList(const std::string& text, std::vector<std::string>& words) {
    cat::CreateFTSWordList(text, words);
}

int CDBAssetTable::DeleteRecord(std::int64_t id) {
    int rc = DeleteRecordByID(id);
    if (rc != DB_OK) return rc;
    CDBJoinAssetFTSSearchWordTable* joins = core_->TableManager()->FTSJoinTable();
    if (joins && joins->IsOpen()) rc = joins->RemoveJoinRecsByAssetID(id, {});
    CDBLookupValueItemTable* values = core_->TableManager()->LookupValueItemTable();
    if (rc == DB_OK && values && values->IsOpen()) rc = values->DeleteRowsOfAsset(id);
    CDBDateInfoTable* days = core_->TableManager()->DateInfoTable();
    if (rc == DB_OK && days && days->IsOpen()) rc = days->ClearAssetReferences(id);
    CDBJoinActivityAssetTable* acts = core_->TableManager()->JoinActivityAssetTable();
    if (rc == DB_OK && acts && acts->IsOpen()) {
        rc = acts->DeleteAssetRows(id);
        if (rc == DB_NOT_FOUND) rc = DB_OK;  // the asset took part in no activity
    }
    return rc;
}

int CDBAssetTable::SetAssetFolder(std::int64_t assetId, std::int64_t folderId) {
    CDBAssetRec rec;
    int rc = GetAssetInfo(assetId, AssetMask::NAME, rec);
    if (rc != DB_OK) return rc;
    rec.FOLDER_ID = folderId;
    rec.FieldMask = AssetMask::FOLDER_ID;
    return EditRecord(rec);
}

int CDBAssetTable::FindAssetID(std::int64_t folderId, const std::string& name, std::int64_t& id) {
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    std::string key = xbase::upper4(name);
    const bool longName = key.size() > kNameKeyWidth;
    if (key.size() < kNameKeyWidth) key.append(kNameKeyWidth - key.size(), ' ');
    const std::string upperName = xbase::upper4(name);
    int kit;
    for (kit = Seek(key); kit == 0; kit = SeekNext(key)) {
        if (data_->deleted()) continue;
        if (longName && xbase::upper4(GetFieldText("NAME")) != upperName) continue;
        if (GetIDField("FOLDER_ID") == folderId) {
            id = GetIDField("ASSET_ID");
            return DB_OK;
        }
    }
    rc = MapKitResult(kit);
    return rc == DB_OK ? DB_NOT_FOUND : rc;
}

int CDBAssetTable::GetAssetInfo(std::int64_t id, std::uint64_t mask, CDBAssetRec& rec) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadAssetFields(rec, mask);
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
        if (data_->deleted() || GetIntField("QELONLINE") == 1 || GetIntField("ISREMOTE") == 1) continue;
        ids.push_back(GetIDField("ASSET_ID"));
    }
    rc = MapKitResult(kit);
    return rc;
}

int CDBAssetTable::GetAssetListByFolder(std::int64_t folderId, bool includeFolderEntries, CDBAssetList& list) {
    int rc = Select("F_ID_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = SeekID(folderId); kit == 0; kit = SeekNextID(folderId)) {
        if (data_->deleted()) continue;
        if (!includeFolderEntries && GetIDField("FILE_TP_ID") == 1) continue;
        auto rec = std::make_unique<CDBAssetRec>();
        ReadAssetSummary(*rec);
        const std::int64_t id = rec->ASSET_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return DB_OK;
}

void CDBAssetTable::ReadAssetSummary(CDBAssetRec& rec) {
    ReadAssetFields(rec, AssetMask::FOLDER_ID | AssetMask::FILE_TP_ID | AssetMask::NAME | (1ull << 4));
}

int CDBAssetTable::CountFolderAssets(std::int64_t folderId, long& count) {
    count = 0;
    int rc = Select("F_ID_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = SeekID(folderId); kit == 0; kit = SeekNextID(folderId))
        if (!data_->deleted()) ++count;
    return DB_OK;
}

int CDBAssetTable::AddFieldColumns(const std::vector<CDBFieldSetFieldRec>& fields) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Field4info add;
    for (const CDBFieldSetFieldRec& f : fields) {
        if (f.FS_TABL_ID != 0) continue;  // a sub-table's column, or none
        const char* col = f.COL_NAME.c_str();
        switch (f.DATA_TYPE) {
            case 0: add.add(col, 'I', f.SIZE > 0 ? f.SIZE : 10); break;
            case 1: case 8: add.add(col, 'B', 8); break;
            case 2: add.add(col, 'B', 8, f.DECIMALS); break;
            case 3: add.add(col, 'I', 4); break;
            case 4: add.add(col, '7', 8); break;
            case 5: add.add(col, 'C', 2 * (f.SIZE > 0 ? f.SIZE : 1)); break;
            case 6: add.add(col, 'M', 4); break;
            case 7: add.add(col, 'X', 4); break;
            case 10:
                add.add(col, 'B', 8, 6);
                add.add((f.COL_NAME + "-N").c_str(), 'I', 10);
                add.add((f.COL_NAME + "-D").c_str(), 'I', 10);
                break;
            default: break;  // list kinds keep their items elsewhere
        }
    }
    if (add.numFields() == 0) return DB_OK;
    Unbind();
    int rc = MapKitResult(data_->fieldsAdd(add));
    const int bound = BindFields();
    return rc != DB_OK ? rc : bound;
}

int CDBAssetTable::CheckAssetExists(std::int64_t id) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    return found ? DB_OK : DB_NOT_FOUND;
}

int CDBAssetTable::FindAssetsInFoldersNamed(const std::string& text, CDBIDVector& ids) {
    ids.clear();
    CDBIDVector folders;
    int rc = core_->TableManager()->FolderTable()->FindFolderIDsByName(text, folders);
    if (rc != DB_OK) return rc;
    if ((rc = Select("F_ID_TAG")) != DB_OK) return rc;
    for (std::int64_t folder : folders) {
        int kit = SeekID(folder);
        for (; kit == 0; kit = SeekNextID(folder)) {
            if (data_->deleted() || GetIntField("QELONLINE") == 1 || GetIntField("ISREMOTE") == 1) continue;
            ids.push_back(GetIDField("ASSET_ID"));
        }
        if (kit != xbase::r4after && kit != xbase::r4eof) return MapKitResult(kit);
    }
    return DB_OK;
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
    return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

bool CDBAssetTable::TestFlagField(const std::string& field, int on) {
    if (field.empty()) return false;
    const bool set = (GetIntField(field.c_str()) & 0xFF) == 1;
    return on ? set : !set;
}

}  // namespace cat
