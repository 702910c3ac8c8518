#include "catalog/tables/db_folder_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_folder_root_table.h"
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

void CDBFolderTable::writeFields(const CDBFolderRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetIntField("FOLDR_TYPE", rec.FOLDR_TYPE);
    SetIntField("SORT", rec.SORT);
    SetIntField("IS_EXCLUDE", rec.IS_EXCLUDE);
    SetIntField("ISSORTREV", rec.ISSORTREV);
    SetIntField("GROUPSET", rec.GROUPSET);
    SetIntField("ISGROUPREV", rec.ISGROUPREV);
    SetIntField("GROUPRES", rec.GROUPRES);
    SetIntField("ATTRS", rec.ATTRS);
    SetTimeStampField("LASTSCANDT", rec.LASTSCANDT);
    SetTimeStampField("LAST_PLUS", rec.LAST_PLUS);
}

void CDBFolderTable::writePlace(std::int64_t rootId, std::int64_t parentId) {
    SetIDField("FOLD_RT_ID", rootId);
    SetIDField("PRNT_ID", parentId);
}

int CDBFolderTable::AddTopFolder(std::int64_t rootId, std::int64_t& folderId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // The root's own folder: named "\", explicitly not excluded, never scanned.
    CDBFolderRec top;
    top.NAME = "\\";
    top.IS_EXCLUDE = -1;
    return AppendFilledRow(
        [&] {
            writeFields(top);
            writePlace(rootId, 0);
        },
        [&] { folderId = GetIDField("FOLDER_ID"); });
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
    return AppendFilledRow(
        [&] {
            writeFields(rec);
            writePlace(rec.FOLD_RT_ID, parentId);
        },
        [&] {
            rec.PRNT_ID = parentId;
            rec.FOLDER_ID = GetIDField("FOLDER_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBFolderTable::AddRecordDirect(const CDBFolderRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    std::int32_t jd, ms;
    if (!TimestampToJulian(rec.LASTSCANDT, jd, ms) || !TimestampToJulian(rec.LAST_PLUS, jd, ms)) return DB_BAD_DATETIME;
    // The row as it stands, attributes cleared.
    CDBFolderRec row = rec;
    row.ATTRS = 0;
    const bool counts = CountsIDs();
    return AppendFilledRow([&] {
        writeFields(row);
        writePlace(row.FOLD_RT_ID, row.PRNT_ID);
        if (!counts) SetIDField("FOLDER_ID", row.FOLDER_ID);
    });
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
    writeFields(rec);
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
    int kit;
    for (kit = SeekID(parentId); kit == 0; kit = SeekNextID(parentId)) {
        auto rec = std::make_unique<CDBFolderRec>();
        ReadRecord(*rec);
        const std::int64_t id = rec->FOLDER_ID;
        if ((rc = list.Add(id, std::move(rec))) != DB_OK) return rc;
    }
    return MapKitResult(kit);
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
    int created = 0;
    return GetFolderIDByPath(rootId, path, create, false, created, id, nullptr);
}

bool CDBFolderTable::IsFolderExcluded(std::int64_t id) {
    if (!IsOpen() || Select("ID_TAG") != DB_OK) return false;
    if (data_->top() < 0 || SeekID(id) != 0) return false;
    return GetIntField("IS_EXCLUDE") == 1;
}

int CDBFolderTable::GetOrAddChildFolder(std::int64_t rootId, std::int64_t parentId, const std::string& name, bool create,
                                        bool exclude, int& created, std::int64_t& id) {
    created = 0;
    id = 0;
    std::int64_t found = 0;
    int rc = FindChildByName(parentId, name, found);
    if (rc != DB_OK) return rc;
    if (found) {
        id = found;
        return DB_OK;
    }
    if (!create) return DB_NOT_FOUND;
    std::lock_guard<std::mutex> lock(CreationLock());
    // Another thread may have added it meanwhile.
    if ((rc = FindChildByName(parentId, name, found)) != DB_OK) return rc;
    if (found) {
        id = found;
        return DB_OK;
    }
    CDBFolderRec rec;
    rec.FOLD_RT_ID = rootId;
    rec.NAME = name;
    rec.IS_EXCLUDE = exclude ? 1 : -1;
    rc = AddFolder(parentId, rec);
    if (rc == DB_OK) {
        id = rec.FOLDER_ID;
        created = 1;
    }
    return rc;
}

namespace {

// The folder levels of a path below a root, per the path rules above.
std::vector<std::string> pathLevels(const std::string& path) {
    std::string rest = path;
    if (const auto gt = rest.find('>'); gt != std::string::npos) rest.erase(0, gt + 1);
    const bool network = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    std::vector<std::string> parts;
    std::size_t p = 0;
    while (p <= rest.size()) {
        std::size_t e = rest.find_first_of("/\\", p);
        if (e == std::string::npos) e = rest.size();
        if (e > p) parts.push_back(rest.substr(p, e - p));
        p = e + 1;
    }
    if (!parts.empty() && (network || parts.front().find(':') != std::string::npos)) parts.erase(parts.begin());
    return parts;
}

}  // namespace

int CDBFolderTable::GetFolderIDByPath(std::int64_t rootId, const std::string& path, bool create, bool exclude,
                                      int& created, std::int64_t& id, CDBAssetTable* assets) {
    created = 0;
    id = 0;
    std::int64_t cur = 0;
    int rc = GetTopFolderID(rootId, cur);
    if (rc != DB_OK) return rc;
    std::unique_lock<std::mutex> lock(CreationLock(), std::defer_lock);
    for (const std::string& part : pathLevels(path)) {
        std::int64_t child = 0;
        if ((rc = FindChildByName(cur, part, child)) != DB_OK) return rc;
        if (!child && create && !lock.owns_lock()) {
            lock.lock();
            if ((rc = FindChildByName(cur, part, child)) != DB_OK) return rc;
            if (child) lock.unlock();
        }
        if (child) {
            if (!exclude && IsFolderExcluded(child)) exclude = true;
            cur = child;
            continue;
        }
        if (!create) return DB_NOT_FOUND;
        std::int64_t entry = 0;
        if (assets) {
            CDBAssetRec a;
            a.FILE_TP_ID = 1;
            a.FOLDER_ID = cur;
            a.NAME = part;
            a.FieldMask = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME;
            if ((rc = assets->AddRecord(a)) != DB_OK) return rc;
            entry = a.ASSET_ID;
        }
        CDBFolderRec rec;
        rec.FOLD_RT_ID = rootId;
        rec.NAME = part;
        rec.IS_EXCLUDE = exclude ? 1 : -1;
        if ((rc = AddFolder(cur, rec)) != DB_OK) {
            if (entry) assets->DeleteAssetWithDependants(entry, 1);
            return rc;
        }
        created = 1;
        cur = rec.FOLDER_ID;
    }
    id = cur;
    return DB_OK;
}

int CDBFolderTable::GetFolderIDByFullPath(const std::string& fullPath, bool create, bool exclude, int& created,
                                          std::int64_t& id, CDBAssetTable* assets) {
    created = 0;
    id = 0;
    if (fullPath.empty()) return DB_BAD_ARGUMENT;
    CDBTableSet* tm = TableManager();
    CDBFolderRootTable* roots = tm ? tm->FolderRootTable() : nullptr;
    if (!roots || !roots->IsOpen()) return DB_TABLE_NOT_OPEN;
    std::string text = fullPath;
    if (text.back() != '/' && text.back() != '\\') text += '/';
    std::int64_t rootId = 0;
    std::string below;
    int rc;
    const auto gt = text.find('>');
    if (text[0] == '<' && gt != std::string::npos && gt + 1 < text.size() && (text[gt + 1] == '/' || text[gt + 1] == '\\')) {
        // The catalog form: the medium is known by its catalog root path,
        // whatever it is mounted as today.
        rc = roots->FindRootIDByDBRootPath(text.substr(1, gt - 1), rootId);
        below = text.substr(gt + 1);
    } else if (text[0] == '/' || text[0] == '\\') {
        // A Linux path: the root mounted deepest above it.
        std::size_t prefix = 0;
        rc = roots->FindRootIDByPathPrefix(text, rootId, prefix);
        below = text.substr(prefix);
        // What stays of a network path below its share is a plain path.
        while (below.size() > 1 && (below[1] == '/' || below[1] == '\\')) below.erase(0, 1);
    } else {
        // The drive form: the first component (up to its ':') names the root.
        const auto colon = text.find(':');
        const auto sep = text.find_first_of("/\\");
        if (colon == std::string::npos || (sep != std::string::npos && sep < colon)) return DB_NOT_FOUND;
        rc = roots->FindRootIDByName(text.substr(0, colon + 1), rootId);
        below = text.substr(colon + 1);
    }
    if (rc != DB_OK) return rc;
    return GetFolderIDByPath(rootId, below, create, exclude, created, id, assets);
}

int CDBFolderTable::GetExclusionPaths(std::int64_t folderId, std::vector<std::string>& paths) {
    CDBFolderRec top;
    top.FOLDER_ID = folderId;
    int rc = GetRecord(top);
    if (rc != DB_OK) return rc;
    // Depth first with an explicit stack (children pushed in reverse so they
    // come off in tag order); an id seen before cuts a damaged, looping tree.
    std::vector<CDBFolderRec> stack{top};
    std::unordered_set<std::int64_t> seen;
    while (!stack.empty()) {
        const CDBFolderRec folder = std::move(stack.back());
        stack.pop_back();
        if (!seen.insert(folder.FOLDER_ID).second) continue;
        if (folder.IS_EXCLUDE == 1) {
            std::string path;
            if ((rc = GetFolderPath(folder.FOLDER_ID, path)) != DB_OK) return rc;
            paths.push_back(std::move(path));
            continue;
        }
        CDBFolderList children;
        if ((rc = GetChildList(folder.FOLDER_ID, children)) != DB_OK) return rc;
        for (std::size_t i = children.Count(); i-- > 0;) stack.push_back(*children.At(i));
    }
    return DB_OK;
}

int CDBFolderTable::GetSubtreeIDs(std::int64_t folderId, CDBIDVector& ids) {
    int found = 0;
    int rc = FindID(folderId, found, false);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    // Depth first with an explicit stack: a deep tree cannot exhaust the
    // call stack, and a damaged tree that loops is cut at an id seen before.
    std::vector<std::int64_t> stack{folderId};
    std::unordered_set<std::int64_t> seen;
    while (!stack.empty()) {
        const std::int64_t id = stack.back();
        stack.pop_back();
        if (!seen.insert(id).second) continue;
        ids.push_back(id);
        std::vector<std::int64_t> children;
        if ((rc = Select("PRID_TAG")) != DB_OK) return rc;
        int kit;
        for (kit = SeekID(id); kit == 0; kit = SeekNextID(id)) children.push_back(GetIDField("FOLDER_ID"));
        if (kit < 0) {
            ids.clear();
            return MapKitResult(kit);
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return DB_OK;
}

int CDBFolderTable::GetSubtreeIDSet(std::int64_t folderId, std::set<std::int64_t>& ids) {
    CDBIDVector list;
    const int rc = GetSubtreeIDs(folderId, list);
    if (rc == DB_OK) ids.insert(list.begin(), list.end());
    else if (rc != DB_NOT_FOUND) ids.clear();
    return rc;
}

int CDBFolderTable::GetFolderIDsOfRootType(const std::string& rootType, std::set<std::int64_t>& ids) {
    CDBTableSet* tm = TableManager();
    CDBFolderRootTable* roots = tm ? tm->FolderRootTable() : nullptr;
    if (!roots || !roots->IsOpen()) return DB_TABLE_NOT_OPEN;
    std::set<std::int64_t> rootIds;
    int rc = roots->GetRootIDsOfType(rootType, rootIds);
    if (rc != DB_OK) return rc;
    for (std::int64_t root : rootIds) {
        if ((rc = Select("FR_IT_TAG")) != DB_OK) return rc;
        int kit;
        for (kit = SeekID(root); kit == 0; kit = SeekNextID(root))
            if (!data_->deleted()) ids.insert(GetIDField("FOLDER_ID"));
        if ((rc = MapKitResult(kit)) != DB_OK) return rc;
    }
    return DB_OK;
}

bool CDBFolderTable::IsFolderOnLocalRoot(std::int64_t id) {
    if (!IsOpen() || Select("ID_TAG") != DB_OK) return false;
    if (data_->top() < 0 || SeekID(id) != 0) return false;
    CDBTableSet* tm = TableManager();
    CDBFolderRootTable* roots = tm ? tm->FolderRootTable() : nullptr;
    return roots && roots->IsLocalRoot(GetIDField("FOLD_RT_ID"));
}

int CDBFolderTable::GetFolderTree(std::int64_t folderId, CDBFolderTree& tree) {
    CDBIDVector ids;
    int rc = GetSubtreeIDs(folderId, ids);
    if (rc != DB_OK) {
        if (rc != DB_NOT_FOUND) tree.RemoveAll();
        return rc;
    }
    for (std::size_t i = 0; rc == DB_OK && i < ids.size(); ++i) {
        auto rec = std::make_unique<CDBFolderRec>();
        rec->FOLDER_ID = ids[i];
        if ((rc = GetRecord(*rec)) == DB_OK) rc = tree.Add(ids[i], std::move(rec));
    }
    if (rc != DB_OK) tree.RemoveAll();
    return rc;
}

int CDBFolderTable::DeleteFolderTree(std::int64_t folderId, bool subfoldersAllowed) {
    CDBFolderRec rec;
    rec.FOLDER_ID = folderId;
    int rc = GetRecord(rec);
    if (rc != DB_OK) return rc;
    if (!subfoldersAllowed) {
        if ((rc = Select("PRID_TAG")) != DB_OK) return rc;
        const int kit = SeekID(folderId);
        if (kit < 0) return MapKitResult(kit);
        if (kit == 0) return DB_IN_USE;
    }
    CDBIDVector ids;
    if ((rc = GetSubtreeIDs(folderId, ids)) != DB_OK) return rc;
    for (std::int64_t id : ids)
        if ((rc = DeleteRecordByID(id)) != DB_OK) return rc;
    return DB_OK;
}

int CDBFolderTable::MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId) {
    CDBFolderRec rec;
    rec.FOLDER_ID = folderId;
    int rc = GetRecord(rec);
    if (rc != DB_OK) return rc;
    CDBIDVector subtree;
    if ((rc = GetSubtreeIDs(folderId, subtree)) != DB_OK) return rc;
    // Under itself or its own descendant the subtree would hang in a loop
    // that no path reaches.
    if (std::find(subtree.begin(), subtree.end(), newParentId) != subtree.end()) return DB_BAD_ARGUMENT;
    int found = 0;
    if ((rc = FindID(newParentId, found, false)) != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (newParentId != rec.PRNT_ID) {
        std::int64_t sibling = 0;
        if ((rc = FindChildByName(newParentId, rec.NAME, sibling)) != DB_OK) return rc;
        if (sibling && sibling != folderId) return DB_ALREADY_EXISTS;
    }
    if (newRootId == rec.FOLD_RT_ID) subtree.resize(1);
    for (std::int64_t id : subtree) {
        if ((rc = FindID(id, found, true)) != DB_OK) return rc;
        if (!found) return DB_NOT_FOUND;
        if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
        SetIDField("FOLD_RT_ID", newRootId);
        if (id == folderId) SetIDField("PRNT_ID", newParentId);
        if ((rc = UnlockRecord(WriteRecord())) != DB_OK) return rc;
    }
    return DB_OK;
}

}  // namespace cat
