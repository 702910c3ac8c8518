#include "catalog/tables/db_folder_table.h"

#include <cstdio>
#include <memory>

#include "platform/xbase/expr4.h"

namespace cat {

static constexpr std::size_t kNameKeyWidth = 240;

std::mutex& CDBFolderTable::CreationLock() {
    static std::mutex m;
    return m;
}

void CDBFolderTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 780);
    f.add("FOLD_RT_ID", 'B', 8);
    f.add("PRNT_ID", 'B', 8);
    f.add("FOLDR_TYPE", 'I', 10);
    f.add("IS_EXCLUDE", 'I', 4);
    f.add("LASTSCANDT", '7', 8);
    f.add("LAST_PLUS", '7', 8);
    f.add("ATTRS", 'I', 10);
    f.add("SORT", 'I', 10);
    f.add("ISSORTREV", 'I', 4);
    f.add("GROUPSET", 'I', 10);
    f.add("ISGROUPREV", 'I', 4);
    f.add("GROUPRES", 'I', 10);
}

void CDBFolderTable::DescribeIndexTags(xbase::Tag4info& t) const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "LEFT(UPPER(%s), %d)", "NAME", static_cast<int>(kNameKeyWidth));
    t.add("NAME_TAG", buf, ".NOT. DELETED()");
    t.add("FR_IT_TAG", "FOLD_RT_ID");
    t.add("PRID_TAG", "PRNT_ID", ".NOT. DELETED()");
    std::snprintf(buf, sizeof buf, "STRZERO(%s, 10) + STRZERO(%s, 10)", "FOLD_RT_ID", "PRNT_ID");
    t.add("FR_PR_TAG", buf, ".NOT. DELETED()");
}

int CDBFolderTable::AddTopFolder(std::int64_t rootId, std::int64_t& folderId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    SetFieldText("NAME", "\\");
    SetIDField("FOLD_RT_ID", rootId);
    SetIDField("PRNT_ID", 0);
    SetIntField("FOLDR_TYPE", 0);
    SetIntField("IS_EXCLUDE", -1);
    SetIntField("ISSORTREV", 0);
    SetIntField("ISGROUPREV", 0);
    SetIntField("ATTRS", 0);
    SetTimeStampField("LASTSCANDT", 0);
    SetTimeStampField("LAST_PLUS", 0);
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) folderId = GetIDField("FOLDER_ID");
    return UnlockRecord(rc);
}

void CDBFolderTable::writeCommon(const CDBFolderRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetIntField("FOLDR_TYPE", rec.FOLDR_TYPE);
    SetIntField("SORT", rec.SORT);
    SetIntField("IS_EXCLUDE", rec.IS_EXCLUDE);
    SetIntField("ISSORTREV", rec.ISSORTREV);
    SetIntField("GROUPSET", rec.GROUPSET);
    SetIntField("ISGROUPREV", rec.ISGROUPREV);
    SetIntField("GROUPRES", rec.GROUPRES);
    SetIntField("ATTRS", rec.ATTRS);
    SetTimeStampField("LAST_PLUS", rec.LAST_PLUS);
}

int CDBFolderTable::AddFolder(std::int64_t parentId, CDBFolderRec& rec) {
    if (parentId < 1 || rec.FOLD_RT_ID < 1) return DB_BAD_ARGUMENT;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (rec.NAME.empty()) return DB_BAD_ARGUMENT;
    std::int64_t existing = 0;
    int rc = FindChildByName(parentId, rec.NAME, existing);
    if (rc != DB_OK) return rc;
    if (existing) return DB_ALREADY_EXISTS;
    std::int32_t jd, ms;
    if (!TimestampToJulian(rec.LASTSCANDT, jd, ms) || !TimestampToJulian(rec.LAST_PLUS, jd, ms)) return DB_BAD_DATETIME;
    rc = MapKitResult(data_->appendStart());
    if (rc != DB_OK) return rc;
    data_->blank();
    writeCommon(rec);
    SetIDField("FOLD_RT_ID", rec.FOLD_RT_ID);
    SetIDField("PRNT_ID", parentId);
    SetTimeStampField("LASTSCANDT", rec.LASTSCANDT);
    rc = MapKitResult(data_->append());
    if (rc == DB_OK) {
        rec.PRNT_ID = parentId;
        rec.FOLDER_ID = GetIDField("FOLDER_ID");
        rec.TS = GetTimeStampField("TS");
    }
    return UnlockRecord(rc);
}

int CDBFolderTable::FindChildByName(std::int64_t parentId, const std::string& name, std::int64_t& id) {
    id = 0;
    // Through the name tag: the folders of this name, whichever parent they
    // have, rather than every sibling, so a folder of many thousand
    // sub-folders costs no more than one of three.
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const std::string upper = xbase::upper4(name);
    if (upper.empty()) return DB_OK;
    std::string key = upper;
    const bool longName = key.size() > kNameKeyWidth;
    if (key.size() < kNameKeyWidth) key.append(kNameKeyWidth - key.size(), ' ');
    int kit;
    for (kit = Seek(key); kit == 0; kit = SeekNext(key)) {
        if (GetIDField("PRNT_ID") != parentId) continue;
        if (longName && xbase::upper4(GetFieldText("NAME")) != upper) continue;
        id = GetIDField("FOLDER_ID");
        return DB_OK;
    }
    rc = MapKitResult(kit);
    return rc;
}

int CDBFolderTable::EditRecord(CDBFolderRec& rec) {
    int found = 0;
    int rc = FindID(rec.FOLDER_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (CompareTimeStamp(rec.TS) != 0) return DB_STALE_RECORD;
    std::int32_t jd, ms;
    if (!TimestampToJulian(rec.LASTSCANDT, jd, ms) || !TimestampToJulian(rec.LAST_PLUS, jd, ms)) return DB_BAD_DATETIME;
    rc = LockRecord(data_->recNo());
    if (rc != DB_OK) return rc;
    data_->go(data_->recNo());
    if (CompareTimeStamp(rec.TS) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    writeCommon(rec);
    SetTimeStampField("LASTSCANDT", rec.LASTSCANDT);
    rc = WriteRecord();
    if (rc == DB_OK) rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBFolderTable::GetRecord(CDBFolderRec& rec) {
    int found = 0;
    const int rc = FindID(rec.FOLDER_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    return ReadRecord(rec);
}

int CDBFolderTable::ReadRecord(CDBFolderRec& rec) {
    rec.NAME = GetFieldText("NAME");
    rec.FOLDER_ID = GetIDField("FOLDER_ID");
    rec.FOLD_RT_ID = GetIDField("FOLD_RT_ID");
    rec.PRNT_ID = GetIDField("PRNT_ID");
    rec.FOLDR_TYPE = GetIntField("FOLDR_TYPE");
    rec.IS_EXCLUDE = static_cast<signed char>(GetIntField("IS_EXCLUDE"));
    rec.ISSORTREV = static_cast<signed char>(GetIntField("ISSORTREV"));
    rec.SORT = GetIntField("SORT");
    rec.ISGROUPREV = static_cast<signed char>(GetIntField("ISGROUPREV"));
    rec.GROUPSET = GetIntField("GROUPSET");
    rec.GROUPRES = GetIntField("GROUPRES");
    rec.LASTSCANDT = GetTimeStampField("LASTSCANDT");
    rec.LAST_PLUS = GetTimeStampField("LAST_PLUS");
    rec.TS = GetTimeStampField("TS");
    rec.ATTRS = GetIntField("ATTRS");
    return DB_OK;
}

int CDBFolderTable::GetTopFolderID(std::int64_t rootId, std::int64_t& id) {
    id = 0;
    int rc = Select("FR_PR_TAG");
    if (rc != DB_OK) return rc;
    char key[48];
    std::snprintf(key, sizeof key, "%010lld%010d", static_cast<long long>(rootId), 0);
    const int kit = Seek(key);
    rc = MapKitResult(kit);
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    id = GetIDField("FOLDER_ID");
    return DB_OK;
}

int CDBFolderTable::GetChildList(std::int64_t parentId, CDBFolderList& list) {
    int rc = Select("PRID_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = SeekID(parentId); kit == 0; kit = SeekNextID(parentId)) {
        auto rec = std::make_unique<CDBFolderRec>();
        ReadRecord(*rec);
        const std::int64_t id = rec->FOLDER_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBFolderTable::FindFolderIDsByName(const std::string& name, CDBIDVector& ids) {
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const std::string key = xbase::upper4(name);
    if (key.empty()) return DB_BAD_ARGUMENT;
    for (int kit = Seek(key); kit == 0; kit = SeekNext(key)) ids.push_back(GetIDField("FOLDER_ID"));
    return DB_OK;
}

int CDBFolderTable::GetFolderPath(std::int64_t folderId, std::string& path) {
    path.clear();
    std::vector<std::string> names;
    std::int64_t id = folderId;
    // A damaged tree could loop; no real tree is deeper than this.
    for (int depth = 0; depth < 4096; ++depth) {
        CDBFolderRec rec;
        rec.FOLDER_ID = id;
        const int rc = GetRecord(rec);
        if (rc != DB_OK) return rc;
        if (rec.PRNT_ID == 0) {
            for (auto it = names.rbegin(); it != names.rend(); ++it) path += *it + "/";
            return DB_OK;
        }
        names.push_back(rec.NAME);
        id = rec.PRNT_ID;
    }
    return DB_TABLE_CORRUPT;
}

int CDBFolderTable::GetFolderIDByPath(std::int64_t rootId, const std::string& path, bool create, std::int64_t& id) {
    id = 0;
    std::unique_lock<std::mutex> lock(CreationLock(), std::defer_lock);
    if (create) lock.lock();
    std::int64_t cur = 0;
    int rc = GetTopFolderID(rootId, cur);
    if (rc != DB_OK) return rc;
    std::size_t p = 0;
    while (p <= path.size()) {
        std::size_t e = path.find_first_of("/\\", p);
        if (e == std::string::npos) e = path.size();
        const std::string part = path.substr(p, e - p);
        p = e + 1;
        if (part.empty()) continue;
        std::int64_t child = 0;
        if ((rc = FindChildByName(cur, part, child)) != DB_OK) return rc;
        if (!child) {
            if (!create) return DB_NOT_FOUND;
            CDBFolderRec rec;
            rec.NAME = part;
            rec.FOLD_RT_ID = rootId;
            rec.IS_EXCLUDE = -1;
            if ((rc = AddFolder(cur, rec)) != DB_OK) return rc;
            child = rec.FOLDER_ID;
        }
        cur = child;
    }
    id = cur;
    return DB_OK;
}

}  // namespace cat
