#include "catalog/tables/db_folder_root_table.h"

#include <strings.h>

#include <memory>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_folder_table.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

std::string CDBFolderRootRec::GetDBRootPath() const {
    if (strcasecmp(ROOT_TYPE.c_str(), "Remote") == 0) {
        // "\\server\share" (or "//server/share") gives "Remote\server\share".
        return ROOT_TYPE + "\\" + (NAME.size() > 2 ? NAME.substr(2) : std::string());
    }
    return ROOT_TYPE + "\\" + DISC_ID;
}

static bool isRemovableType(const std::string& t) {
    for (const char* r : {"Removable", "CD/DVD", "PhotoDisc", "WPDStorageDrive"})
        if (strcasecmp(t.c_str(), r) == 0) return true;
    return false;
}

void CDBFolderRootTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 1040);
    f.add("DISC_ID", 'C', 255);
    f.add("ROOT_TYPE", 'C', 255);
    f.add("SYS_PATH", 'C', 1040);
    f.add("DB_RT_PATH", 'C', 600);
    f.add("VOL_NAME", 'C', 64);
    f.add("FS_TYPE", 'C', 32);
    f.add("PNP_ID", 'C', 255);
}

void CDBFolderRootTable::writeFields(const CDBFolderRootRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetFieldText("DISC_ID", rec.DISC_ID);
    SetFieldText("ROOT_TYPE", rec.ROOT_TYPE);
    SetFieldText("SYS_PATH", rec.SYS_PATH);
    SetFieldText("DB_RT_PATH", rec.GetDBRootPath());
    SetFieldText("VOL_NAME", rec.VOL_NAME);
    SetFieldText("FS_TYPE", rec.FS_TYPE);
    SetFieldText("PNP_ID", rec.PNP_ID);
}

void CDBFolderRootTable::readFields(CDBFolderRootRec& rec) {
    rec.FOLD_RT_ID = GetIDField("FOLD_RT_ID");
    rec.NAME = GetFieldText("NAME");
    rec.DISC_ID = GetFieldText("DISC_ID");
    rec.ROOT_TYPE = GetFieldText("ROOT_TYPE");
    rec.SYS_PATH = GetFieldText("SYS_PATH");
    rec.VOL_NAME = GetFieldText("VOL_NAME");
    rec.FS_TYPE = GetFieldText("FS_TYPE");
    rec.PNP_ID = GetFieldText("PNP_ID");
    rec.TS = GetTimeStampField("TS");
}

int CDBFolderRootTable::AddFolderRoot(CDBFolderTable* folders, CDBFolderRootRec* rec, std::int64_t* topFolderId) {
    if (!folders || !rec || !topFolderId) return DB_BAD_ARGUMENT;
    int rc = AddRecord(*rec);
    if (rc == DB_OK) rc = folders->AddTopFolder(rec->FOLD_RT_ID, *topFolderId);
    return rc;
}

int CDBFolderRootTable::AddRecord(CDBFolderRootRec& rec) {
    return AppendFilledRow([&] { writeFields(rec); },
                           [&] {
                               rec.FOLD_RT_ID = GetIDField("FOLD_RT_ID");
                               rec.TS = GetTimeStampField("TS");
                           });
}

int CDBFolderRootTable::EditRecord(CDBFolderRootRec& rec) {
    int found = 0;
    int rc = FindID(rec.FOLD_RT_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (CompareTimeStamp(rec.TS) != 0) return DB_STALE_RECORD;
    rc = LockRecord(data_->recNo());
    if (rc != DB_OK) return rc;
    // The row may have been written between the check and the lock.
    data_->go(data_->recNo());
    if (CompareTimeStamp(rec.TS) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    writeFields(rec);
    rc = WriteRecord();
    if (rc == DB_OK) rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBFolderRootTable::GetRecord(CDBFolderRootRec& rec) {
    int found = 0;
    const int rc = FindID(rec.FOLD_RT_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readFields(rec);
    return DB_OK;
}

int CDBFolderRootTable::GetRecordList(CDBFolderRootList& list, bool removableOnly) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        auto rec = std::make_unique<CDBFolderRootRec>();
        readFields(*rec);
        if (removableOnly && !isRemovableType(rec->ROOT_TYPE)) continue;
        const std::int64_t id = rec->FOLD_RT_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFolderRootTable::AddRecordDirect(const CDBFolderRootRec& rec) {
    const bool counts = CountsIDs();
    return AppendFilledRow([&] {
        writeFields(rec);
        if (!counts) SetIDField("FOLD_RT_ID", rec.FOLD_RT_ID);
    });
}

int CDBFolderRootTable::getRecordByText(const char* field, const std::string& text, CDBFolderRootRec& rec) {
    // Roots are few (one per drive or medium): a walk of the live rows.
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (xbase::upper4(GetFieldText(field)) == xbase::upper4(text)) {
            readFields(rec);
            return DB_OK;
        }
    }
    return kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFolderRootTable::GetRecordByDBRootPath(const std::string& path, CDBFolderRootRec& rec) {
    return getRecordByText("DB_RT_PATH", path, rec);
}

int CDBFolderRootTable::GetRecordByDiscID(const std::string& discId, CDBFolderRootRec& rec) {
    return getRecordByText("DISC_ID", discId, rec);
}

int CDBFolderRootTable::GetRecordByPnPID(const std::string& pnpId, CDBFolderRootRec& rec) {
    return getRecordByText("PNP_ID", pnpId, rec);
}

int CDBFolderRootTable::GetRecordByNameAndType(const std::string& name, const std::string& type, CDBFolderRootRec& rec) {
    rec.FOLD_RT_ID = 0;
    const std::string wanted = xbase::upper4(name);
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (GetFieldText("ROOT_TYPE") == type && xbase::upper4(GetFieldText("NAME")) == wanted) {
            readFields(rec);
            return DB_OK;
        }
    }
    return kit == xbase::r4eof ? DB_NOT_FOUND : MapKitResult(kit);
}

int CDBFolderRootTable::RootWithNameAndTypeExists(const std::string& name, const std::string& type, int& exists) {
    exists = 0;
    CDBFolderRootRec rec;
    const int rc = GetRecordByNameAndType(name, type, rec);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc == DB_OK) exists = 1;
    return rc;
}

int CDBFolderRootTable::GetRootIDsOfType(const std::string& type, std::set<std::int64_t>& ids) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1))
        if (GetFieldText("ROOT_TYPE") == type) ids.insert(GetIDField("FOLD_RT_ID"));
    return kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

bool CDBFolderRootTable::IsLocalRoot(std::int64_t id) {
    int found = 0;
    if (FindID(id, found, true) != DB_OK || !found) return false;
    return GetFieldText("ROOT_TYPE") == "Local";
}

int CDBFolderRootTable::MatchImportedRoot(const std::string& key, const std::string& name, const std::string& discId,
                                          const std::string& type, int& found, int& nameClash, std::int64_t& id) {
    found = 0;
    nameClash = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool byDisc = strcasecmp(type.c_str(), "PhotoDisc") == 0 || strcasecmp(type.c_str(), "WPDStorageDrive") == 0;
    auto same = [](const std::string& a, const std::string& b) { return xbase::upper4(a) == xbase::upper4(b); };
    data_->select(nullptr);
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (data_->deleted()) continue;
        bool match;
        if (byDisc) {
            match = !discId.empty() && same(GetFieldText("DISC_ID"), discId) && same(GetFieldText("ROOT_TYPE"), type);
            if (!match && same(GetFieldText("NAME"), name)) nameClash = 1;
        } else {
            match = same(GetFieldText("DB_RT_PATH"), key);
        }
        if (match) {
            found = 1;
            id = GetIDField("FOLD_RT_ID");
            return DB_OK;
        }
    }
    return kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFolderRootTable::findRootBy(const char* field, const std::string& text, std::int64_t& id) {
    id = 0;
    // Roots are few (one per drive or medium): a walk of the live rows,
    // compared with the kit's own upper-casing. No text reaches an
    // expression, so quotes or brackets in a stored path cannot change it.
    const std::string wanted = xbase::upper4(text);
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (xbase::upper4(GetFieldText(field)) == wanted) {
            id = GetIDField("FOLD_RT_ID");
            return DB_OK;
        }
    }
    rc = MapKitResult(kit);
    return rc == DB_OK ? DB_NOT_FOUND : rc;
}

int CDBFolderRootTable::FindRootIDByDBRootPath(const std::string& path, std::int64_t& id) {
    return findRootBy("DB_RT_PATH", path, id);
}

int CDBFolderRootTable::FindRootIDByName(const std::string& name, std::int64_t& id) { return findRootBy("NAME", name, id); }

int CDBFolderRootTable::FindRootIDByPathPrefix(const std::string& path, std::int64_t& id, std::size_t& prefixLength) {
    id = 0;
    prefixLength = 0;
    auto slashes = [](std::string t) {
        for (char& c : t)
            if (c == '\\') c = '/';
        return t;
    };
    const std::string wanted = slashes(path);
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    bool found = false;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        std::string name = slashes(GetFieldText("NAME"));
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        if (name.empty() || name[0] != '/' || wanted.compare(0, name.size(), name) != 0) continue;
        const bool boundary = name == "/" || wanted.size() == name.size() || wanted[name.size()] == '/';
        if (!boundary || (found && name.size() <= prefixLength)) continue;
        found = true;
        id = GetIDField("FOLD_RT_ID");
        prefixLength = name.size();
    }
    rc = MapKitResult(kit);
    if (rc != DB_OK) return rc;
    return found ? DB_OK : DB_NOT_FOUND;
}

void CDBFolderRootTable::GetLocalRootsFromEntries(const std::vector<CDBFolderRootRec>& entries,
                                                  std::vector<CDBFolderRootRec>& out) {
    std::int64_t position = 0;
    for (const CDBFolderRootRec& e : entries) {
        if (strcasecmp(e.ROOT_TYPE.c_str(), "Local") != 0) continue;
        CDBFolderRootRec rec = e;
        rec.TS = 0;
        rec.FOLD_RT_ID = ++position;
        out.push_back(std::move(rec));
    }
}

int CDBFolderRootTable::ImportRootsFromEntries(IProgress* progress, const std::vector<CDBFolderRootRec>& entries,
                                               PathIDMap& pathMap) {
    CDBTableSet* tm = TableManager();
    CDBFolderTable* folders = tm ? tm->FolderTable() : nullptr;
    for (const CDBFolderRootRec& entry : entries) {
        if (progress && !progress->Step(entry.NAME, 1)) return DB_CANCELLED;
        const std::string key = entry.GetDBRootPath();
        if (auto it = pathMap.find(key); it != pathMap.end() && it->second != 0) continue;
        int found = 0, clash = 0;
        std::int64_t id = 0;
        int rc = MatchImportedRoot(key, entry.NAME, entry.DISC_ID, entry.ROOT_TYPE, found, clash, id);
        if (rc != DB_OK) return rc;
        if (found) {
            pathMap[key] = id;
            continue;
        }
        CDBFolderRootRec rec = entry;
        rec.FOLD_RT_ID = 0;
        if (clash) {
            bool named = false;
            for (int n = 1; n <= 999 && !named; ++n) {
                const std::string candidate = entry.NAME + " (" + std::to_string(n) + ")";
                std::int64_t taken = 0;
                rc = FindRootIDByName(candidate, taken);
                if (rc == DB_NOT_FOUND) {
                    rec.NAME = candidate;
                    named = true;
                } else if (rc != DB_OK) {
                    return rc;
                }
            }
            if (!named) continue;
        }
        if (!folders) return DB_BAD_ARGUMENT;
        std::int64_t top = 0;
        if ((rc = AddFolderRoot(folders, &rec, &top)) != DB_OK) return rc;
        pathMap[rec.GetDBRootPath()] = rec.FOLD_RT_ID;
    }
    return DB_OK;
}

int CDBFolderRootTable::MergeFromWithRootMap(CDBTableBase& other, unsigned short mode, const CDBFolderRootRec* replacement,
                                             const PathIDMap* pathMap, IProgress* progress) {
    // The folders merged after the roots translate through a fresh map.
    if (CDBFolderTable* folders = TableManager() ? TableManager()->FolderTable() : nullptr)
        folders->ImportIDMap.clear();
    replacement_ = replacement;
    pathMap_ = pathMap;
    const int rc = ImportFrom(other, mode, progress);
    replacement_ = nullptr;
    pathMap_ = nullptr;
    return rc;
}

int CDBFolderRootTable::CanImport(CDBTableBase& source, int& ok) {
    ok = 0;
    // The source's own folders: those of the catalog the source belongs to.
    CDBTableSet* theirs = TablesOf(source);
    CDBFolderTable* folders = theirs ? theirs->FolderTable() : nullptr;
    if (!folders || !folders->IsOpen()) return DB_TABLE_NOT_OPEN;
    std::int64_t top = 0;
    const int rc = folders->GetTopFolderID(source.GetIDField("FOLD_RT_ID"), top);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    ok = top != 0 ? 1 : 0;
    return DB_OK;
}

int CDBFolderRootTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                        std::int64_t& targetId) {
    found = 0;
    std::string text = source.GetFieldText("DB_RT_PATH");
    if (text.empty() && replacement_) text = replacement_->GetDBRootPath();
    sourceId = source.GetIDField("FOLD_RT_ID");
    if (pathMap_) {
        auto it = pathMap_->find(text);
        if (it == pathMap_->end()) it = pathMap_->find(xbase::upper4(text));
        if (it != pathMap_->end() && it->second != 0) {
            found = 1;
            targetId = it->second;
            return DB_OK;
        }
    }
    std::int64_t own = 0;
    const int rc = FindRootIDByDBRootPath(text, own);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    found = 1;
    targetId = own;
    return DB_OK;
}

int CDBFolderRootTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    targetId = 0;
    CDBFolderRootRec rec;
    if (replacement_) {
        rec = *replacement_;
    } else {
        rec.NAME = source.GetFieldText("NAME");
        rec.DISC_ID = source.GetFieldText("DISC_ID");
        rec.ROOT_TYPE = source.GetFieldText("ROOT_TYPE");
        rec.SYS_PATH = source.GetFieldText("SYS_PATH");
        rec.VOL_NAME = source.GetFieldText("VOL_NAME");
        rec.FS_TYPE = source.GetFieldText("FS_TYPE");
        rec.PNP_ID = source.GetFieldText("PNP_ID");
    }
    const int rc = AddRecord(rec);
    if (rc == DB_OK) targetId = rec.FOLD_RT_ID;
    return rc;
}

}  // namespace cat
