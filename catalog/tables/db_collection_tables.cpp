#include "catalog/tables/db_collection_tables.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "catalog/engine/db_progress_texts.h"
#include "catalog/engine/db_scratch_table.h"
#include "catalog/tables/db_category_tables.h"
#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

void Announce(IProgress* progress, const char* table) {
    if (progress) (void)progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, table), 1);
}

// "name_1", "name_2", ...: the first that taken() says is free.
template <class Taken>
std::string FreeName(const std::string& name, Taken&& taken) {
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

bool SameMillisecond(CDBTimestamp a, CDBTimestamp b) { return a / 10000 == b / 10000; }

}  // namespace

// ---------------------------------------------------------------- roots

long CDBCollectionRootTable::GetFileRecordCount() { return IsOpen() ? data_->recCount() : 0; }

int CDBCollectionRootTable::CanImport(CDBTableBase& source, int& ok) {
    ok = 0;
    CDBTableSet* theirs = TablesOf(source);
    CDBCollectionTable* cols = theirs ? theirs->CollectionTable() : nullptr;
    if (!cols) return DB_TABLE_NOT_OPEN;
    CDBCollectionRec top;
    const int rc = cols->GetRootCollection(source.GetIDField("CLR_ROOTID"), top);
    if (rc != DB_OK) return rc;
    return cols->SubtreeHasAssets(top.ID, ok);
}

int CDBCollectionRootTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    if (!IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBTableSet* theirSet = TablesOf(other);
    CDBCollectionTable* theirCols = theirSet ? theirSet->CollectionTable() : nullptr;
    CDBCollectionTable* ownCols = TableManager()->CollectionTable();
    if (!theirCols || !ownCols) return DB_TABLE_NOT_OPEN;
    NameMap.clear();
    return mergeRoots(other, flags, (flags & 0x20) != 0, progress, [&](std::int64_t sourceId, std::int64_t& ownId) {
        xbase::Data4& o = *other.GetData4();
        const long at = o.recNo();
        if (ownCols->RootCollectionsMatch(*theirCols, sourceId, ownId)) {
            o.go(at);
            return UpdateFromImport(other, ownId, flags);
        }
        // Same name, other content: the root comes in under a free name.
        o.go(at);
        const std::string name = FreeName(other.GetFieldText("NAME"), [&](const std::string& c) {
            int taken = 0;
            std::int64_t id = 0;
            findByNameExpr("UPPER(NAME)", xbase::upper4(c), taken, id);
            return taken != 0;
        });
        NameMap[sourceId] = name;
        o.go(at);
        const int rc = other.CopyRecordTo(*this, [&] { SetFieldText("NAME", name); });
        if (rc == DB_OK) ownId = GetIDField(IDFieldName());
        return rc;
    });
}

// ---------------------------------------------------------------- collections

CDBTableBase* CDBCollectionAssetTable::GroupTable() const {
    return TableManager() ? TableManager()->CollectionTable() : nullptr;
}

void CDBCollectionTable::DeleteNodeRows(std::int64_t id) {
    if (CDBCollectionAssetTable* members = TableManager()->CollectionAssetTable()) (void)members->DeleteCollectionRows(id);
    if (CDBCollectionQueryTable* rules = TableManager()->CollectionQueryTable()) (void)rules->DeleteCollectionRules(id);
}

int CDBCollectionTable::IsNodeUsed(std::int64_t id, int& used) {
    CDBCollectionAssetTable* members = TableManager()->CollectionAssetTable();
    if (!members) return DB_TABLE_NOT_OPEN;
    return members->HasRows(id, used);
}

int CDBCollectionTable::GetCollectionIDByPath(const std::string& path, bool create, int iconId, int& created,
                                              std::int64_t& id) {
    CDBCollectionRootTable* roots = TableManager()->CollectionRootTable();
    if (!roots) return DB_TABLE_NOT_OPEN;
    const std::vector<std::string> parts = SplitTreePath(path);
    CDBCollectionRootRec root;
    int rc = roots->FindByName(parts[0], root);
    if (rc == DB_OK) {
        CDBCollectionRec top;
        if ((rc = GetRootCollection(root.CLR_ROOTID, top)) != DB_OK) return rc;
        id = top.ID;
    } else if (rc == DB_NOT_FOUND && create) {
        root = CDBCollectionRootRec{};
        root.NAME = parts[0];
        if ((rc = roots->AddRecord(root)) != DB_OK || (rc = addTopNode(root.CLR_ROOTID, parts[0], iconId, id)) != DB_OK)
            return rc;
        created = 1;
    } else {
        return rc;
    }
    return walkPath(parts, root.CLR_ROOTID, create, -1, created, id);
}

bool CDBCollectionTable::CollectionsMatch(CDBCollectionTable& other, std::int64_t x, std::int64_t y) {
    CDBCollectionRec theirs, own;
    theirs.ID = x;
    own.ID = y;
    if (other.GetRecord(theirs) != DB_OK || GetRecord(own) != DB_OK) return false;
    const int a = theirs.ATTRIBS, b = own.ATTRIBS;
    if (a & kCollectionSmart) {
        if (!(b & kCollectionSmart)) return false;
        CDBTableSet* theirSet = TablesOf(other);
        CDBCollectionQueryTable* theirRules = theirSet ? theirSet->CollectionQueryTable() : nullptr;
        CDBCollectionQueryTable* ownRules = TableManager()->CollectionQueryTable();
        if (!theirRules || !ownRules) return false;
        CDBCollectionQueryList l1, l2;
        if (theirRules->GetRuleList(x, l1) != DB_OK || ownRules->GetRuleList(y, l2) != DB_OK) return false;
        if (l1.Count() != l2.Count()) return false;
        for (std::size_t i = 0; i < l1.Count(); ++i) {
            const CDBCollectionQueryRec& r = *l1.At(i);
            bool matched = false;
            for (std::size_t j = 0; j < l2.Count() && !matched; ++j) {
                const CDBCollectionQueryRec& s = *l2.At(j);
                matched = sys::EqualsNoCase(r.Field, s.Field) && r.Operator == s.Operator &&
                          sys::EqualsNoCase(r.Value, s.Value) && SameMillisecond(r.Value1, s.Value1) &&
                          SameMillisecond(r.Value2, s.Value2);
            }
            if (!matched) return false;
        }
        return true;
    }
    if (a & kCollectionOtherKind) return (b & kCollectionOtherKind) != 0;
    return !(b & (kCollectionSmart | kCollectionOtherKind));
}

bool CDBCollectionTable::RootCollectionsMatch(CDBCollectionTable& other, std::int64_t otherRoot, std::int64_t ownRoot) {
    CDBCollectionRec theirs, own;
    if (other.GetRootCollection(otherRoot, theirs) != DB_OK || GetRootCollection(ownRoot, own) != DB_OK) return false;
    return CollectionsMatch(other, theirs.ID, own.ID);
}

int CDBCollectionTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    auto* theirs = dynamic_cast<CDBCollectionTable*>(&other);
    CDBCollectionRootTable* roots = TableManager()->CollectionRootTable();
    if (!theirs || !roots || !IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (&other == this) return DB_BAD_ARGUMENT;
    ImportIDMap.clear();
    Announce(progress, TableName());
    for (const auto& [theirRoot, ownRoot] : roots->ImportIDMap) {
        if (ownRoot <= 0) continue;
        CDBCollectionRec top;
        int rc = theirs->GetRootCollection(theirRoot, top);
        CDBCollectionTree tree;
        if (rc == DB_OK) rc = theirs->GetCollectionTree(top.ID, tree);
        if (rc != DB_OK) return rc;
        auto named = roots->NameMap.find(theirRoot);
        std::string newRootName = named == roots->NameMap.end() ? std::string() : named->second;
        for (std::size_t i = 0; i < tree.Count(); ++i) {
            CDBCollectionRec node = *tree.At(i);
            const std::int64_t theirId = node.ID;
            int used = 0;
            if (!(flags & 0x20) && (rc = theirs->SubtreeHasAssets(theirId, used)) != DB_OK) return rc;
            if (!(flags & 0x20) && !used) continue;
            node.ID = 0;
            node.ROOT_ID = ownRoot;
            if (!newRootName.empty()) {
                node.NAME = newRootName;
                newRootName.clear();
                if ((rc = AddRecord(0, node, false)) != DB_OK) return rc;
                NoteMerged(theirId, node.ID);
                continue;
            }
            const std::int64_t parent = node.PRNT_ID == 0 ? 0 : std::max<std::int64_t>(0, MappedID(node.PRNT_ID));
            std::int64_t sibling = 0;
            if ((rc = FindChildByNameNoCase(parent, node.NAME, sibling)) != DB_OK) return rc;
            std::int64_t own = 0;
            if (sibling && CollectionsMatch(*theirs, theirId, sibling)) {
                own = sibling;
            } else {
                if (sibling)
                    node.NAME = FreeName(node.NAME, [&](const std::string& c) {
                        std::int64_t taken = 0;
                        FindChildByNameNoCase(parent, c, taken);
                        return taken != 0;
                    });
                if ((rc = AddRecord(parent, node, false)) != DB_OK) return rc;
                own = node.ID;
            }
            NoteMerged(theirId, own);
        }
    }
    return DB_OK;
}

// ---------------------------------------------------------------- rules

void CDBCollectionQueryTable::DescribeFields(xbase::Field4info& f) const {
    f.add("COL_ID", 'B', 8);
    f.add("CQY_OP", 'I', 4);
    f.add("CQY_FIELD", 'C', 255);
    f.add("CQY_VALUE", 'C', 255);
    f.add("CQY_TS1", '7', 8);
    f.add("CQY_TS2", '7', 8);
}

void CDBCollectionQueryTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("CL_ID_TAG", "COL_ID", ".NOT. DELETED()");
}

void CDBCollectionQueryTable::readRow(CDBCollectionQueryRec& rec) {
    rec.ID = GetIDField("ID");
    rec.COL_ID = GetIDField("COL_ID");
    rec.Operator = GetIntField("CQY_OP");
    rec.Field = GetFieldText("CQY_FIELD");
    rec.Value = GetFieldText("CQY_VALUE");
    rec.Value1 = GetTimeStampField("CQY_TS1");
    rec.Value2 = GetTimeStampField("CQY_TS2");
    rec.TS = GetTimeStampField("TS");
}

int CDBCollectionQueryTable::AddRecord(CDBCollectionQueryRec& rec, bool notify) {
    CDBCollectionTable* cols = TableManager() ? TableManager()->CollectionTable() : nullptr;
    if (!cols || !IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = cols->CheckReferencedID(rec.COL_ID);
    if (rc != DB_OK) return rc;
    std::string field = rec.Field;
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
    rc = AppendFilledRow(
        [&] {
            SetIDField("COL_ID", rec.COL_ID);
            SetIntField("CQY_OP", rec.Operator);
            SetFieldText("CQY_FIELD", field);
            SetFieldText("CQY_VALUE", rec.Value);
            (void)SetTimeStampField("CQY_TS1", rec.Value1);
            (void)SetTimeStampField("CQY_TS2", rec.Value2);
        },
        [&] {
            rec.ID = GetIDField("ID");
            rec.TS = GetTimeStampField("TS");
        });
    if (rc == DB_OK && notify) core_->NotifyChange(0x400, 1);
    return rc;
}

int CDBCollectionQueryTable::GetRuleList(std::int64_t collectionId, CDBCollectionQueryList& list) {
    int rc = DB_OK;
    const int walked = VisitLiveRowsOfID("CL_ID_TAG", collectionId, [&] {
        auto rec = std::make_unique<CDBCollectionQueryRec>();
        readRow(*rec);
        const std::int64_t id = rec->ID;
        rc = list.Add(id, std::move(rec));
        return rc == DB_OK;
    });
    return rc != DB_OK ? rc : walked;
}

int CDBCollectionQueryTable::GetRuleInfo(CDBCollectionQueryRec& rec) {
    int found = 0;
    const int rc = FindID(rec.ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    readRow(rec);
    return DB_OK;
}

int CDBCollectionQueryTable::DeleteCollectionRules(std::int64_t collectionId) {
    int rc = Select("CL_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(collectionId);
    if (kit == xbase::r4after || kit == xbase::r4eof) return DB_NOT_FOUND;
    for (; kit == 0 && rc == DB_OK; kit = SeekID(collectionId)) {
        if ((rc = LockRecord(data_->recNo())) != DB_OK) break;
        data_->deleteRec();
        rc = UnlockRecord(WriteRecord());
    }
    if (rc == DB_OK && kit < 0) rc = MapKitResult(kit);
    if (rc == DB_OK) core_->NotifyChange(0x400, 1);
    return rc;
}

int CDBCollectionQueryTable::DeleteRecord(std::int64_t id) {
    const int rc = DeleteRecordByID(id);
    if (rc == DB_OK) core_->NotifyChange(0x400, 1);
    return rc;
}

int CDBCollectionQueryTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    if (!(flags & 0x20)) return DB_OK;
    return ImportFrom(other, flags, progress);
}

int CDBCollectionQueryTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t&) {
    found = 0;
    sourceId = source.GetIDField("ID");
    return DB_OK;
}

int CDBCollectionQueryTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) {
    int rc = RecallRecordByID(targetId);
    if (rc == DB_OK) rc = LockRowByID(targetId);
    if (rc != DB_OK) return rc;
    for (const char* f : {"CQY_OP", "CQY_FIELD", "CQY_VALUE", "CQY_TS1", "CQY_TS2"})
        if (xbase::Field4* to = GetField(f); to && source.GetField(f)) to->assignField(*source.GetField(f));
    return UnlockRecord(WriteRecord());
}

int CDBCollectionQueryTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBCollectionTable* cols = TableManager() ? TableManager()->CollectionTable() : nullptr;
    if (!cols) return DB_TABLE_NOT_OPEN;
    const std::int64_t col = std::max<std::int64_t>(0, cols->MappedID(source.GetIDField("COL_ID")));
    const int rc = source.CopyRecordTo(*this, [&] { SetIDField("COL_ID", col); });
    if (rc == DB_OK) targetId = GetIDField("ID");
    return rc;
}

int CDBCollectionQueryTable::CopyAssetRowsTo(const std::string& folder, const CDBIDVector&, IProgress* progress) {
    return CopyRowsOfIDs("ID_ND_TAG", {}, folder, TableName(), progress);
}

int CDBCollectionQueryTable::CopyWholeTable(const std::string& folder, const std::string& alias, IProgress* progress) {
    return CopyTo(folder, alias.empty() ? TableName() : alias.c_str(), progress, false);
}

int CDBCollectionQueryTable::CopyTableWithoutRoot(const std::string& folder, unsigned, std::int64_t rootId,
                                                  const std::string& alias, IProgress* progress) {
    CDBCollectionTable* cols = TableManager() ? TableManager()->CollectionTable() : nullptr;
    if (!cols || !cols->IsOpen()) return DB_NO_BACKUP_TABLE;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBScratchTable scratch(*this);
    int rc = Select("ID_ND_TAG");
    int kit = rc == DB_OK ? data_->top() : 0;
    for (; rc == DB_OK && kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (rootId != 0) {
            const long at = data_->recNo();
            CDBCollectionRec col;
            col.ID = GetIDField("COL_ID");
            // A rule whose collection is gone has no root and is left out.
            if (cols->GetRecord(col) != DB_OK || col.ROOT_ID == rootId) continue;
            data_->go(at);
        }
        rc = scratch.Take();
    }
    if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = MapKitResult(kit);
    const int finished = scratch.Finish(folder, alias.empty() ? TableName() : alias, progress);
    return rc == DB_OK ? finished : rc;
}

}  // namespace cat
