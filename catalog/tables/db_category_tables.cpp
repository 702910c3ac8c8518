#include "catalog/tables/db_category_tables.h"

#include <memory>

#include "catalog/engine/db_progress_texts.h"

namespace cat {

namespace {

// The merge announcement that is not consulted for a cancel.
void Announce(IProgress* progress, const char* table) {
    if (progress) (void)progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, table), 1);
}

}  // namespace

std::vector<std::string> SplitTreePath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = path.find('\\', from);
        parts.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return parts;
}

// ---------------------------------------------------------------- roots

int CDBCategoryRootTable::CanImport(CDBTableBase& source, int& ok) {
    ok = 0;
    CDBTableSet* theirs = TablesOf(source);
    CDBCategoryTable* cats = theirs ? theirs->CategoryTable() : nullptr;
    if (!cats) return DB_TABLE_NOT_OPEN;
    CDBCategoryRec top;
    int rc = cats->GetTopCategory(source.GetIDField("CAT_ROOTID"), top);
    if (rc != DB_OK) return rc;
    return cats->IsSubtreeUsed(top.ID, ok);
}

int CDBCategoryRootTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    return mergeRoots(other, flags, (flags & 2) != 0, progress, [&](std::int64_t, std::int64_t& ownId) {
        return UpdateFromImport(other, ownId, flags);
    });
}

// ---------------------------------------------------------------- categories

CDBTableBase* CDBJoinCategoryAssetTable::GroupTable() const {
    return TableManager() ? TableManager()->CategoryTable() : nullptr;
}

void CDBCategoryTable::DeleteNodeRows(std::int64_t id) {
    if (CDBJoinCategoryAssetTable* joins = TableManager()->JoinCategoryAssetTable()) (void)joins->DeleteRowsOfCategory(id);
}

int CDBCategoryTable::IsNodeUsed(std::int64_t id, int& used) {
    CDBJoinCategoryAssetTable* joins = TableManager()->JoinCategoryAssetTable();
    if (!joins) return DB_TABLE_NOT_OPEN;
    return joins->IsCategoryUsed(id, used);
}

int CDBCategoryTable::FindOrCreatePath(const std::string& path, bool create, int iconId, int& created,
                                       std::int64_t& id) {
    CDBCategoryRootTable* roots = TableManager()->CategoryRootTable();
    if (!roots) return DB_TABLE_NOT_OPEN;
    const std::vector<std::string> parts = SplitTreePath(path);
    CDBCategoryRootRec root;
    int rc = roots->FindByName(parts[0], root);
    if (rc == DB_OK) {
        CDBCategoryRec top;
        if ((rc = GetTopCategory(root.CAT_ROOTID, top)) != DB_OK) return rc;
        id = top.ID;
    } else if (rc == DB_NOT_FOUND && create) {
        root = CDBCategoryRootRec{};
        root.NAME = parts[0];
        root.ICON_ID = iconId;
        if ((rc = roots->AddRecord(root)) != DB_OK || (rc = addTopNode(root.CAT_ROOTID, parts[0], 0, id)) != DB_OK)
            return rc;
        created = 1;
    } else {
        return rc;
    }
    return walkPath(parts, root.CAT_ROOTID, create, 0, created, id);
}

int CDBCategoryTable::ExportXmlChildren(CXMLCategory& element, std::int64_t parentId) {
    return ExportChildNames(element, parentId);
}

int CDBCategoryTable::ExportXml(CXMLDocument& doc) {
    CDBCategoryRootTable* roots = TableManager()->CategoryRootTable();
    if (!roots) return DB_TABLE_NOT_OPEN;
    CDBTreeList tops;
    int rc = GetChildList(0, tops);
    CDBCategoryRootTable::List rootList;
    if (rc == DB_OK) rc = roots->GetRecordList(&rootList);
    for (std::size_t i = 0; i < tops.Count() && rc == DB_OK; ++i) {
        const CDBCategoryRec& top = *tops.At(i);
        if (top.ATTRIBS & kTreeAttrNoExport) continue;
        auto element = std::make_unique<CXMLCategory>();
        element->Name = top.NAME;
        element->Attributes = top.ATTRIBS;
        // A top category whose root is gone is written without an icon.
        if (const CDBCategoryRootRec* root = rootList.Find(top.ROOT_ID)) element->IconID = root->ICON_ID;
        if ((rc = ExportXmlChildren(*element, top.ID)) == DB_OK) doc.Categories.push_back(std::move(element));
    }
    return rc;
}

int CDBCategoryTable::ImportXmlChildren(const CXMLCategory& element, unsigned flags, std::int64_t parentId,
                                        std::int64_t rootId) {
    int rc = DB_OK;
    for (std::size_t i = 0; i < element.Children.size() && rc == DB_OK; ++i) {
        const CXMLCategory& e = *element.Children[i];
        if (e.Attributes & kTreeAttrNoExport) continue;
        int taken = 0;
        std::int64_t ignored = 0;
        std::string newName = e.NewName;
        if (!newName.empty()) {
            FindChildByName(parentId, newName, taken, ignored);
            if (taken) newName.clear();
        }
        int found = 0;
        std::int64_t id = 0;
        FindChildByName(parentId, e.Name, found, id);
        if (found && !(flags & 1)) {
            CDBCategoryRec rec;
            rec.ID = id;
            if ((rc = GetRecord(rec)) != DB_OK) break;
            if (!newName.empty()) rec.NAME = newName;
            rec.ATTRIBS = e.Attributes;
            if ((rc = EditRecord(rec)) != DB_OK) break;
        } else if (!found) {
            CDBCategoryRec rec;
            rec.ROOT_ID = rootId;
            rec.NAME = e.Name;
            rec.ATTRIBS = e.Attributes;
            if ((rc = AddRecord(parentId, rec, false)) != DB_OK) break;
            id = rec.ID;
        }
        rc = ImportXmlChildren(e, flags, id, rootId);
    }
    return rc;
}

int CDBCategoryTable::ImportXml(IProgress* progress, const CXMLDocument& doc, unsigned flags) {
    CDBCategoryRootTable* roots = TableManager()->CategoryRootTable();
    if (!roots) return DB_TABLE_NOT_OPEN;
    CDBCategoryRootTable::List rootList;
    int rc = roots->GetRecordList(&rootList);
    for (std::size_t i = 0; i < doc.Categories.size() && rc == DB_OK; ++i) {
        if (progress && !progress->Step(std::string(), 1)) return DB_CANCELLED;
        const CXMLCategory& e = *doc.Categories[i];
        int taken = 0, found = 0;
        std::int64_t ignored = 0, topId = 0;
        std::string newName = e.NewName;
        if (!newName.empty()) {
            FindChildByName(0, newName, taken, ignored);
            if (taken) newName.clear();
        }
        FindChildByName(0, e.Name, found, topId);
        CDBCategoryRec top;
        if (found) {
            top.ID = topId;
            if ((rc = GetRecord(top)) != DB_OK) break;
            if (!(flags & 1)) {
                top.ATTRIBS = e.Attributes;
                if (!newName.empty()) top.NAME = newName;
                if ((rc = EditRecord(top)) != DB_OK) break;
                CDBCategoryRootRec root;
                if ((rc = roots->FindByName(e.Name, root)) != DB_OK) break;
                // A root and its top category keep one name: a renamed top
                // category renames its root, and the icon goes with it.
                if (!newName.empty() || e.IconID > 0) {
                    if (!newName.empty()) root.NAME = newName;
                    if (e.IconID > 0) root.ICON_ID = e.IconID;
                    if ((rc = roots->EditRecord(root)) != DB_OK) break;
                }
            }
        } else {
            CDBCategoryRootRec root;
            root.NAME = newName.empty() ? e.Name : newName;
            root.ICON_ID = e.IconID;
            if ((rc = roots->AddRecord(root)) != DB_OK) break;
            top.ROOT_ID = root.CAT_ROOTID;
            top.NAME = root.NAME;
            top.ATTRIBS = e.Attributes;
            if ((rc = AddRecord(0, top, false)) != DB_OK) break;
        }
        rc = ImportXmlChildren(e, flags, top.ID, top.ROOT_ID);
    }
    return rc;
}

int CDBCategoryTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    auto* theirs = dynamic_cast<CDBCategoryTable*>(&other);
    CDBCategoryRootTable* roots = TableManager()->CategoryRootTable();
    if (!theirs || !roots) return DB_TABLE_NOT_OPEN;
    if (!IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (&other == this) return DB_BAD_ARGUMENT;
    ImportIDMap.clear();
    Announce(progress, TableName());
    // The root merge's map, in ascending order of the other catalog's roots.
    for (const auto& [theirRoot, ownRoot] : roots->ImportIDMap) {
        if (ownRoot <= 0) continue;
        CDBCategoryRec top;
        int rc = theirs->GetTopCategory(theirRoot, top);
        CDBTreeList tree;
        if (rc == DB_OK) rc = theirs->GetTree(top.ID, tree);
        if (rc != DB_OK) return rc;
        if ((rc = MergeNodes(*theirs, tree, (flags & 2) != 0, ownRoot)) != DB_OK) return rc;
    }
    return DB_OK;
}

}  // namespace cat
