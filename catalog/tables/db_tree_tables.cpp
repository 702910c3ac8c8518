#include "catalog/tables/db_tree_tables.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "catalog/engine/db_progress_texts.h"
#include "catalog/engine/db_scratch_table.h"
#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

constexpr int kNameWidth = 255;

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

// Copies the open table into the folder, leaving out the rows of one root
// when asked (flags bit 1 and a root id): the rows kept go through a scratch
// copy, which keeps their ids.
int CopyLeavingOutRoot(CDBTableBase& t, const char* rootField, const std::string& folder, unsigned flags,
                       std::int64_t rootId, const std::string& alias, IProgress* progress) {
    if (!t.IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::string name = alias.empty() ? t.TableName() : alias;
    if (rootId == 0 || !(flags & 1)) return t.CopyTo(folder, name.c_str(), progress, false);
    CDBScratchTable scratch(t);
    int rc = t.Select("ID_ND_TAG");
    xbase::Data4& d = *t.GetData4();
    int kit = rc == DB_OK ? d.top() : 0;
    for (; rc == DB_OK && kit == 0 && !d.eof(); kit = d.skip(1))
        if (t.GetIDField(rootField) != rootId) rc = scratch.Take();
    if (rc == DB_OK && !WalkEnded(kit) && kit != 0) rc = t.MapKitResult(kit);
    const int finished = scratch.Finish(folder, name, progress);
    return rc == DB_OK ? finished : rc;
}

}  // namespace

// ---------------------------------------------------------------- roots

void CDBRootTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', kNameWidth);
    if (HasIcon()) f.add("ICON_ID", 'I', 10);
}

void CDBRootTable::readRow(CDBRootRow& row) {
    row.ID = GetIDField(IDFieldName());
    row.NAME = GetFieldText("NAME");
    if (HasIcon()) row.ICON_ID = GetIntField("ICON_ID");
    row.TS = GetTimeStampField("TS");
}

int CDBRootTable::addRow(CDBRootRow& row) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            SetFieldText("NAME", row.NAME);
            if (HasIcon()) SetIntField("ICON_ID", row.ICON_ID);
            if (!counts) SetIDField(IDFieldName(), row.ID);
        },
        [&] {
            row.ID = GetIDField(IDFieldName());
            row.TS = GetTimeStampField("TS");
        });
}

int CDBRootTable::editRow(CDBRootRow& row) {
    return EditFilledRow(
        row.ID, row.TS,
        [&] {
            SetFieldText("NAME", row.NAME);
            if (HasIcon()) SetIntField("ICON_ID", row.ICON_ID);
        },
        [&] { row.TS = GetTimeStampField("TS"); });
}

int CDBRootTable::getRow(CDBRootRow& row) {
    int found = 0;
    const int rc = FindID(row.ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readRow(row);
    return DB_OK;
}

int CDBRootTable::mergeRoots(CDBTableBase& other, unsigned short flags, bool skipCheck, IProgress* progress,
                             const std::function<int(std::int64_t sourceId, std::int64_t& ownId)>& takeMatch) {
    if (!IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (&other == this) return DB_BAD_ARGUMENT;
    ImportIDMap.clear();
    if (progress) (void)progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, TableName()), 1);
    int rc = other.Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    xbase::Data4& o = *other.GetData4();
    int kit = o.top();
    for (; kit == 0 && !o.eof(); kit = o.skip(1)) {
        if (o.deleted()) continue;
        const long at = o.recNo();
        int ok = 1;
        if (!skipCheck && (rc = CanImport(other, ok)) != DB_OK) return rc;
        if (!ok) continue;
        // The check walked the other catalog's tables: back to the row.
        o.go(at);
        int found = 0;
        std::int64_t sourceId = 0, ownId = 0;
        rc = FindImportMatch(other, found, sourceId, ownId);
        if (rc == DB_OK && !found) {
            rc = AddFromImport(other, ownId, flags);
        } else if (rc == DB_OK && !(flags & DB_IMPORT_KEEP_MATCHES)) {
            o.go(at);
            rc = takeMatch(sourceId, ownId);
        }
        if (rc == DB_NOT_IMPLEMENTED) continue;
        if (rc != DB_OK) return rc;
        NoteMerged(sourceId, ownId);
        if ((rc = other.Select("ID_ND_TAG")) != DB_OK) return rc;
        o.go(at);
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : other.MapKitResult(kit);
}

int CDBRootTable::findByNameExpr(const char* fieldExpr, const std::string& text, int& found, std::int64_t& id) {
    found = 0;
    // The name enters the query only as a quoted literal.
    const std::string query = std::string(fieldExpr) + " = PADR(" + QuoteExpressionText(text) + ", " +
                              std::to_string(kNameWidth) + ") .AND. .NOT. DELETED()";
    return VisitQueryRows(query, [&] {
        found = 1;
        id = GetIDField(IDFieldName());
        return false;
    });
}

int CDBRootTable::findRowByName(const std::string& name, CDBRootRow& row) {
    int found = 0;
    std::int64_t id = 0;
    int rc = findByNameExpr("NAME", name, found, id);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readRow(row);
    return DB_OK;
}

int CDBRootTable::walkRows(const std::function<int(const CDBRootRow&)>& take) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        CDBRootRow row;
        readRow(row);
        if ((rc = take(row)) != DB_OK) return rc;
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBRootTable::CopyTableWithoutRoot(const std::string& folder, unsigned flags, std::int64_t rootId,
                                       const std::string& alias, IProgress* progress) {
    return CopyLeavingOutRoot(*this, IDFieldName(), folder, flags, rootId, alias, progress);
}

int CDBRootTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField(IDFieldName());
    return findByNameExpr("UPPER(NAME)", xbase::upper4(source.GetFieldText("NAME")), found, targetId);
}

// ---------------------------------------------------------------- nodes

void CDBTreeTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', kNameWidth);
    if (RootField()) f.add(RootField(), 'B', 8);
    f.add("PRNT_ID", 'B', 8);
    f.add("ATTRIBS", 'I', 10);
    f.add("IS_EXCLUDE", 'I', 4);
    if (HasIcon()) f.add("ICON_ID", 'I', 10);
}

void CDBTreeTable::DescribeIndexTags(xbase::Tag4info& t) const {
    if (RootField()) t.add(RootIDTag(), RootField());
    t.add("PRID_TAG", "PRNT_ID", ".NOT. DELETED()");
    if (RootField()) t.add(RootParentTag(), PairExpr10(RootField(), "PRNT_ID").c_str(), ".NOT. DELETED()");
}

void CDBTreeTable::postNotice() { core_->NotifyChange(NoticeBit(), 1); }

void CDBTreeTable::writeFields(const CDBTreeRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetIntField("ATTRIBS", rec.ATTRIBS);
    if (HasIcon()) SetIntField("ICON_ID", rec.ICON_ID);
}

void CDBTreeTable::ReadCurrent(CDBTreeRec& rec) {
    rec.ID = GetIDField(IDFieldName());
    rec.NAME = GetFieldText("NAME");
    rec.ROOT_ID = RootField() ? GetIDField(RootField()) : 0;
    rec.PRNT_ID = GetIDField("PRNT_ID");
    rec.ATTRIBS = GetIntField("ATTRIBS");
    if (HasIcon()) rec.ICON_ID = GetIntField("ICON_ID");
    rec.TS = GetTimeStampField("TS");
}

int CDBTreeTable::appendNode(std::int64_t parentId, CDBTreeRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            writeFields(rec);
            if (RootField()) SetIDField(RootField(), rec.ROOT_ID);
            SetIDField("PRNT_ID", parentId);
            if (!counts) SetIDField(IDFieldName(), rec.ID);
        },
        [&] {
            rec.ID = GetIDField(IDFieldName());
            rec.PRNT_ID = parentId;
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBTreeTable::addTopNode(std::int64_t rootId, const std::string& name, int icon, std::int64_t& id) {
    CDBTreeRec top;
    top.ROOT_ID = rootId;
    top.NAME = name;
    top.ICON_ID = icon;
    const int rc = AddRecord(0, top, false);
    if (rc == DB_OK) id = top.ID;
    return rc;
}

int CDBTreeTable::walkPath(const std::vector<std::string>& parts, std::int64_t rootId, bool create, int icon,
                           int& created, std::int64_t& id) {
    for (std::size_t i = 1; i < parts.size(); ++i) {
        int found = 0;
        std::int64_t child = 0;
        FindChildByName(id, parts[i], found, child);
        if (found) {
            id = child;
        } else if (create) {
            CDBTreeRec rec;
            rec.ROOT_ID = rootId;
            rec.NAME = parts[i];
            rec.ICON_ID = icon;
            if (const int rc = AddRecord(id, rec, false); rc != DB_OK) return rc;
            created = 1;
            id = rec.ID;
        }
    }
    return DB_OK;
}

int CDBTreeTable::AddRecord(std::int64_t parentId, CDBTreeRec& rec, bool notify) {
    const int rc = appendNode(parentId, rec);
    if (rc == DB_OK && notify) postNotice();
    return rc;
}

int CDBTreeTable::AddRecordDirect(CDBTreeRec& rec) { return appendNode(rec.PRNT_ID, rec); }

int CDBTreeTable::EditRecord(CDBTreeRec& rec) {
    const int rc = EditFilledRow(rec.ID, rec.TS, [&] { writeFields(rec); }, [&] { rec.TS = GetTimeStampField("TS"); });
    if (rc == DB_OK) postNotice();
    return rc;
}

int CDBTreeTable::GetRecord(CDBTreeRec& rec) {
    int found = 0;
    const int rc = FindID(rec.ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadCurrent(rec);
    return DB_OK;
}

int CDBTreeTable::GetTopRecord(std::int64_t rootId, CDBTreeRec& rec) {
    if (!RootParentTag()) return DB_NOT_IMPLEMENTED;
    int rc = Select(RootParentTag());
    if (rc != DB_OK) return rc;
    const int kit = Seek(PairKey10(rootId, 0));
    if (kit != 0) return WalkEnded(kit) ? DB_NOT_FOUND : MapKitResult(kit);
    ReadCurrent(rec);
    rec.PRNT_ID = 0;
    return DB_OK;
}

int CDBTreeTable::GetChildList(std::int64_t parentId, CDBTreeList& list) {
    int rc = DB_OK;
    const int walked = VisitLiveRowsOfID("PRID_TAG", parentId, [&] {
        auto rec = std::make_unique<CDBTreeRec>();
        ReadCurrent(*rec);
        const std::int64_t id = rec->ID;
        rc = list.Add(id, std::move(rec));
        return rc == DB_OK;
    });
    return rc != DB_OK ? rc : walked;
}

int CDBTreeTable::collectChildren(std::int64_t parentId, CDBIDVector& ids) {
    return VisitLiveRowsOfID("PRID_TAG", parentId, [&] {
        ids.push_back(GetIDField(IDFieldName()));
        return true;
    });
}

int CDBTreeTable::treeWalk(std::int64_t id, CDBTreeList* tree, CDBIDVector* ids) {
    int found = 0;
    int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (tree) {
        auto rec = std::make_unique<CDBTreeRec>();
        ReadCurrent(*rec);
        if ((rc = tree->Add(id, std::move(rec))) != DB_OK) return rc;
    }
    if (ids) ids->push_back(id);
    // The children are collected before descending: the walk below moves
    // the current row.
    CDBIDVector children;
    if ((rc = collectChildren(id, children)) != DB_OK) return rc;
    for (std::int64_t child : children)
        if ((rc = treeWalk(child, tree, ids)) != DB_OK) return rc;
    return DB_OK;
}

int CDBTreeTable::GetTree(std::int64_t id, CDBTreeList& tree) {
    const int rc = treeWalk(id, &tree, nullptr);
    if (rc != DB_OK) tree.Clear();
    return rc;
}

int CDBTreeTable::GetSubtreeIDs(std::int64_t id, CDBIDVector& ids) {
    const int rc = treeWalk(id, nullptr, &ids);
    if (rc != DB_OK) ids.clear();
    return rc;
}

int CDBTreeTable::HasChildren(std::int64_t id, int& has) {
    has = 0;
    return VisitLiveRowsOfID("PRID_TAG", id, [&] {
        has = 1;
        return false;
    });
}

int CDBTreeTable::FindChildByName(std::int64_t parentId, const std::string& name, int& found, std::int64_t& id) {
    found = 0;
    id = 0;
    const std::string want = sys::LowerCase(name);
    (void)VisitLiveRowsOfID("PRID_TAG", parentId, [&] {
        if (sys::LowerCase(GetFieldText("NAME")) != want) return true;
        found = 1;
        id = GetIDField(IDFieldName());
        return false;
    });
    return DB_OK;
}

int CDBTreeTable::FindChildByNameNoCase(std::int64_t parentId, const std::string& name, std::int64_t& id) {
    id = 0;
    return VisitLiveRowsOfID("PRID_TAG", parentId, [&] {
        if (!sys::EqualsNoCase(GetFieldText("NAME"), name)) return true;
        id = GetIDField(IDFieldName());
        return false;
    });
}

int CDBTreeTable::MoveTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId) {
    int found = 0;
    int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if (!RootField()) {
        // Without roots only the node itself changes, and a move to its own
        // parent changes nothing.
        if (GetIDField("PRNT_ID") == newParentId) return DB_OK;
        if ((rc = LockRowByID(id)) != DB_OK) return rc;
        SetIDField("PRNT_ID", newParentId);
        rc = UnlockRecord(WriteRecord());
        if (rc == DB_OK) postNotice();
        return rc;
    }
    CDBIDVector visit{id};
    if (GetIDField(RootField()) != newRootId && (rc = GetSubtreeIDs(id, visit)) != DB_OK) return rc;
    for (std::int64_t node : visit) {
        if ((rc = LockRowByID(node)) != DB_OK) break;
        SetIDField(RootField(), newRootId);
        if (node == id) SetIDField("PRNT_ID", newParentId);
        if ((rc = WriteRecord()) != DB_OK) break;
    }
    rc = UnlockRecord(rc);
    if (rc == DB_OK) postNotice();
    return rc;
}

int CDBTreeTable::DeleteRecord(std::int64_t id) {
    CDBIDVector ids;
    int rc = GetSubtreeIDs(id, ids);
    if (rc != DB_OK) return rc;
    for (std::int64_t node : ids) {
        int found = 0;
        if ((rc = FindID(node, found, true)) != DB_OK) break;
        if (!found) {
            rc = DB_NOT_FOUND;
            break;
        }
        if (LockRecord(data_->recNo()) == DB_OK) {
            data_->deleteRec();
            rc = WriteRecord();
            if (rc != DB_OK) break;
        }
        DeleteNodeRows(node);
    }
    rc = UnlockRecord(rc);
    if (rc == DB_OK) postNotice();
    return rc;
}

int CDBTreeTable::GetPath(std::int64_t id, std::string& out) {
    int found = 0;
    int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    std::string path = GetFieldText("NAME");
    for (std::int64_t parent = GetIDField("PRNT_ID"); parent != 0; parent = GetIDField("PRNT_ID")) {
        if ((rc = FindID(parent, found, true)) != DB_OK || !found) {
            out.clear();
            return rc != DB_OK ? rc : DB_NOT_FOUND;
        }
        const std::string name = GetFieldText("NAME");
        if (name != "\\") path = name + "\\" + path;
    }
    out += path;
    return DB_OK;
}

int CDBTreeTable::IsSubtreeUsed(std::int64_t id, int& used) {
    used = 0;
    CDBIDVector ids;
    int rc = GetSubtreeIDs(id, ids);
    if (rc != DB_OK) return rc;
    for (std::int64_t node : ids) {
        if ((rc = IsNodeUsed(node, used)) != DB_OK) return rc;
        if (used) break;
    }
    return DB_OK;
}

int CDBTreeTable::MergeNodes(CDBTreeTable& theirs, const CDBTreeList& tree, bool takeAll, std::int64_t ownRoot) {
    for (std::size_t i = 0; i < tree.Count(); ++i) {
        CDBTreeRec node = *tree.At(i);
        int used = 0, rc = DB_OK;
        if (!takeAll && (rc = theirs.IsSubtreeUsed(node.ID, used)) != DB_OK) return rc;
        if (!takeAll && !used) continue;
        const std::int64_t theirId = node.ID;
        const std::int64_t parent = node.PRNT_ID == 0 ? 0 : std::max<std::int64_t>(0, MappedID(node.PRNT_ID));
        std::int64_t match = 0;
        if ((rc = FindChildByNameNoCase(parent, node.NAME, match)) != DB_OK) return rc;
        if (!match) {
            node.ROOT_ID = ownRoot;
            node.ID = 0;
            if ((rc = AddRecord(parent, node, false)) != DB_OK) return rc;
            match = node.ID;
        }
        NoteMerged(theirId, match);
    }
    return DB_OK;
}

int CDBTreeTable::CopyTableWithoutRoot(const std::string& folder, unsigned flags, std::int64_t rootId,
                                       const std::string& alias, IProgress* progress) {
    if (!RootField()) return CopyTo(folder, alias.empty() ? TableName() : alias.c_str(), progress, false);
    return CopyLeavingOutRoot(*this, RootField(), folder, flags, rootId, alias, progress);
}

}  // namespace cat
