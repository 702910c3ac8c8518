#include "catalog/tables/db_lookup_list_table.h"

#include <cstdio>

#include "catalog/tables/db_table_set.h"
#include "platform/system/text.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace {
std::string trimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
// Flags travel as signed bytes: the stored integer is cut back to a byte.
signed char flagByte(int v) { return static_cast<signed char>(static_cast<unsigned char>(v & 0xFF)); }
}  // namespace

// ---------------------------------------------------------------- lists

void CDBLookupListTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 255);
    f.add("KEY_NAME", 'C', 255);
    f.add("VALUE_NAME", 'C', 255);
    f.add("IS_KEY_HD", 'I', 4);
    f.add("IS_KEY_AT", 'I', 4);
}

void CDBLookupListTable::readRecord(CDBLookupListRec& rec) {
    rec.LUL_ID = GetIDField("LUL_ID");
    rec.NAME = GetFieldText("NAME");
    rec.KEY_NAME = GetFieldText("KEY_NAME");
    rec.VALUE_NAME = GetFieldText("VALUE_NAME");
    rec.IS_KEY_HD = flagByte(GetIntField("IS_KEY_HD"));
    rec.IS_KEY_AT = flagByte(GetIntField("IS_KEY_AT"));
    rec.TS = GetTimeStampField("TS");
}

void CDBLookupListTable::writeFields(const CDBLookupListRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetFieldText("KEY_NAME", rec.KEY_NAME);
    SetFieldText("VALUE_NAME", rec.VALUE_NAME);
    SetIntField("IS_KEY_HD", rec.IS_KEY_HD);
    SetIntField("IS_KEY_AT", rec.IS_KEY_AT);
}

int CDBLookupListTable::AddRecord(CDBLookupListRec& rec) {
    return AppendFilledRow([&] { writeFields(rec); },
                           [&] {
                               rec.LUL_ID = GetIDField("LUL_ID");
                               rec.TS = GetTimeStampField("TS");
                           });
}

int CDBLookupListTable::EditRecord(CDBLookupListRec& rec) {
    return EditFilledRow(rec.LUL_ID, rec.TS, [&] { writeFields(rec); }, [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBLookupListTable::GetLookupListByID(std::int64_t id, CDBLookupListRec& rec) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readRecord(rec);
    return DB_OK;
}

int CDBLookupListTable::GetLookupListByName(const std::string& name, CDBLookupListRec& rec) {
    // A catalog holds a few dozen lists: they are walked in id order and the
    // first exact name (trailing blanks aside) wins.
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    std::string want = name;
    want.erase(want.find_last_not_of(' ') + 1);
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (GetFieldText("NAME") == want) {
            readRecord(rec);
            return DB_OK;
        }
    }
    rc = MapKitResult(kit);
    return rc == DB_OK ? DB_NOT_FOUND : rc;
}

int CDBLookupListTable::GetLookupListList(CDBLookupListList& lists) {
    return ReadAllRowsInto<CDBLookupListRec>(lists, [&](CDBLookupListRec& rec) {
        readRecord(rec);
        return rec.LUL_ID;
    });
}

int CDBLookupListTable::addBuiltIn(const std::string& name, signed char keyHidden, signed char autoKey, std::int64_t& id) {
    if (!IsOpen()) {
        const int rc = Open(0);
        if (rc != DB_OK) return rc;
    }
    CDBLookupListRec rec = NamedLookupListRec(name, keyHidden, autoKey);
    const int rc = AddRecord(rec);
    if (rc == DB_OK) id = rec.LUL_ID;
    return rc;
}

CDBLookupListRec NamedLookupListRec(const std::string& name, signed char keyHidden, signed char autoKey) {
    CDBLookupListRec rec;
    rec.NAME = name;
    rec.KEY_NAME = name + "Key";
    rec.VALUE_NAME = name + "Value";
    rec.IS_KEY_HD = keyHidden;
    rec.IS_KEY_AT = autoKey;
    return rec;
}

int CDBLookupListTable::AddImageTypeList(std::int64_t& id) { return addBuiltIn("ImageType", -1, -1, id); }
int CDBLookupListTable::AddKeywordList(std::int64_t& id) { return addBuiltIn("Keyword", 1, 1, id); }
int CDBLookupListTable::AddMediaTypeList(std::int64_t& id) { return addBuiltIn("MediaType", -1, -1, id); }

int CDBLookupListTable::AddFieldLookupList(const std::string& name, std::int64_t& id, bool autoKey) {
    return addBuiltIn(name, 1, autoKey ? 1 : -1, id);
}

int CDBLookupListTable::AddRatingList(std::int64_t& id, CDBLookupListItemTable& items) {
    int rc = addBuiltIn("Rating", 1, -1, id);
    if (rc != DB_OK) return rc;
    if (!items.IsOpen() && (rc = items.Open(0)) != DB_OK) return rc;
    // Display texts of the ratings: no stars, then one to five.
    static const char* const kValues[] = {"No rating", "1 star", "2 stars", "3 stars", "4 stars", "5 stars"};
    for (int i = 0; i < 6; ++i) {
        CDBLookupListItemRec item;
        item.LUL_ID = id;
        item.KEY = std::to_string(i);
        item.VALUE = kValues[i];
        if ((rc = items.AddRecord(false, item, *this)) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBLookupListTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("LUL_ID");
    CDBLookupListRec own;
    const int rc = GetLookupListByName(source.GetFieldText("NAME"), own);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    found = 1;
    targetId = own.LUL_ID;
    return DB_OK;
}

int CDBLookupListTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) {
    int rc = LockRowByID(targetId);
    if (rc != DB_OK) return rc;
    SetFieldText("KEY_NAME", source.GetFieldText("KEY_NAME"));
    SetFieldText("VALUE_NAME", source.GetFieldText("VALUE_NAME"));
    SetIntField("IS_KEY_HD", flagByte(source.GetIntField("IS_KEY_HD")));
    SetIntField("IS_KEY_AT", flagByte(source.GetIntField("IS_KEY_AT")));
    return UnlockRecord(WriteRecord());
}

// ---------------------------------------------------------------- items

void CDBLookupListItemTable::DescribeFields(xbase::Field4info& f) const {
    f.add("LUL_ID", 'B', 8);
    f.add("KEY", 'C', 255);
    f.add("VALUE", 'C', 255);
}

void CDBLookupListItemTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("LL_ID_TAG", "LUL_ID"); }

void CDBLookupListItemTable::readRecord(CDBLookupListItemRec& rec) {
    rec.LLITEM_ID = GetIDField("LLITEM_ID");
    rec.LUL_ID = GetIDField("LUL_ID");
    rec.KEY = GetFieldText("KEY");
    rec.VALUE = GetFieldText("VALUE");
    rec.TS = GetTimeStampField("TS");
}

template <class Visit>
int CDBLookupListItemTable::walkList(std::int64_t listId, Visit visit) {
    int rc = Select("LL_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->seek(static_cast<double>(listId));
    for (; kit == 0; kit = data_->seekNext(static_cast<double>(listId))) {
        if (data_->deleted()) continue;
        if (visit()) return DB_OK;
    }
    return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBLookupListItemTable::CheckListUnused(std::int64_t listId) {
    bool used = false;
    const int rc = walkList(listId, [&] { return used = true; });
    if (rc != DB_OK) return rc;
    return used ? DB_IN_USE : DB_OK;
}

int CDBLookupListItemTable::GetItemIDByKey(std::int64_t listId, const std::string& key, std::int64_t& id) {
    id = 0;
    std::string want = key;
    want.erase(want.find_last_not_of(' ') + 1);
    const int rc = walkList(listId, [&] {
        if (GetFieldText("KEY") != want) return false;
        id = GetIDField("LLITEM_ID");
        return true;
    });
    if (rc != DB_OK) return rc;
    return id ? DB_OK : DB_NOT_FOUND;
}

int CDBLookupListItemTable::GetItemIDByValue(std::int64_t listId, const std::string& value, std::int64_t& id) {
    id = 0;
    std::string want = sys::UpperCase(value);
    want.erase(want.find_last_not_of(' ') + 1);
    const int rc = walkList(listId, [&] {
        if (sys::UpperCase(GetFieldText("VALUE")) != want) return false;
        id = GetIDField("LLITEM_ID");
        return true;
    });
    if (rc != DB_OK) return rc;
    return id ? DB_OK : DB_NOT_FOUND;
}

int CDBLookupListItemTable::GetItemList(std::int64_t listId, CDBLookupListItemList& items) {
    int refused = DB_OK;
    const int rc = walkList(listId, [&] {
        auto rec = std::make_unique<CDBLookupListItemRec>();
        readRecord(*rec);
        const std::int64_t id = rec->LLITEM_ID;
        if (items.Add(id, std::move(rec)) != DB_OK) refused = DB_DUPLICATE_KEY;
        return refused != DB_OK;
    });
    return rc != DB_OK ? rc : refused;
}

int CDBLookupListItemTable::GetItemInfo(std::int64_t id, CDBLookupListItemRec& rec) {
    int found = 0;
    int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    rc = LockRecord(data_->recNo());
    if (rc != DB_OK) return rc;
    readRecord(rec);
    return UnlockRecord(DB_OK);
}

int CDBLookupListItemTable::AddRecord(bool autoKey, CDBLookupListItemRec& rec, CDBLookupListTable& lists) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (!autoKey) {
        rec.KEY = trimBlanks(rec.KEY);
        std::int64_t existing = 0;
        const int rc = GetItemIDByKey(rec.LUL_ID, rec.KEY, existing);
        if (rc == DB_OK) return DB_ALREADY_EXISTS;
        if (rc != DB_NOT_FOUND) return rc;
    }
    int rc = lists.CheckReferencedID(rec.LUL_ID);
    if (rc != DB_OK) return rc;
    if ((rc = MapKitResult(data_->appendStart())) != DB_OK) return rc;
    data_->blank();
    SetIDField("LUL_ID", rec.LUL_ID);
    // An automatic key is the new row's id, written once the row has one.
    writeFields(rec, !autoKey);
    // A copy made without an auto-incrementing id keeps the record's own id.
    if (!CountsIDs()) SetIDField("LLITEM_ID", rec.LLITEM_ID);
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) {
        rec.LLITEM_ID = GetIDField("LLITEM_ID");
        if (autoKey) {
            rec.KEY = std::to_string(rec.LLITEM_ID);
            rc = LockRecord(data_->recNo());
            if (rc == DB_OK) {
                SetFieldText("KEY", rec.KEY);
                rc = WriteRecord();
            }
        }
        rec.TS = GetTimeStampField("TS");
    }
    return UnlockRecord(rc);
}

std::int64_t CDBLookupListItemTable::mappedList(CDBTableBase& source) {
    CDBTableSet* tm = TableManager();
    CDBLookupListTable* lists = tm ? tm->LookupListTable() : nullptr;
    return lists ? lists->MappedID(source.GetIDField("LUL_ID")) : 0;
}

int CDBLookupListItemTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                            std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("LLITEM_ID");
    std::int64_t own = 0;
    const int rc = GetItemIDByValue(mappedList(source), source.GetFieldText("VALUE"), own);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    found = 1;
    targetId = own;
    return DB_OK;
}

int CDBLookupListItemTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    const std::int64_t list = mappedList(source);
    int rc = AppendCopyOfCurrent(source, targetId);
    if (rc != DB_OK) return rc;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    SetIDField("LUL_ID", list);
    rc = UnlockRecord(WriteRecord());
    targetId = GetIDField("LLITEM_ID");
    return rc;
}

void CDBLookupListItemTable::writeFields(const CDBLookupListItemRec& rec, bool withKey) {
    if (withKey) SetFieldText("KEY", rec.KEY);
    SetFieldText("VALUE", rec.VALUE);
}

int CDBLookupListItemTable::EditRecord(CDBLookupListItemRec& rec) {
    return EditFilledRow(rec.LLITEM_ID, rec.TS, [&] { writeFields(rec, true); },
                         [&] { rec.TS = GetTimeStampField("TS"); });
}

}  // namespace cat
