#include "catalog/tables/db_keyword_tables.h"

#include <memory>

#include "catalog/engine/db_progress_texts.h"
#include "catalog/tables/db_category_tables.h"

namespace cat {

CDBTableBase* CDBJoinKeywordAssetTable::GroupTable() const {
    return TableManager() ? TableManager()->KeywordTable() : nullptr;
}

void CDBKeywordTable::DeleteNodeRows(std::int64_t id) {
    if (CDBJoinKeywordAssetTable* joins = TableManager()->JoinKeywordAssetTable()) (void)joins->DeleteRowsOfKeyword(id);
}

int CDBKeywordTable::IsNodeUsed(std::int64_t id, int& used) {
    CDBJoinKeywordAssetTable* joins = TableManager()->JoinKeywordAssetTable();
    if (!joins) return DB_TABLE_NOT_OPEN;
    return joins->IsKeywordUsed(id, used);
}

int CDBKeywordTable::GetTopList(CDBTreeList& list) {
    (void)GetChildList(0, list);
    return DB_OK;
}

int CDBKeywordTable::FindOrCreatePath(const std::string& path, bool create, int& created, std::int64_t& id) {
    created = 0;
    std::int64_t parent = 0;
    for (const std::string& part : SplitTreePath(path)) {
        int found = 0;
        std::int64_t child = 0;
        FindChildByName(parent, part, found, child);
        if (found) {
            CDBKeywordRec rec;
            rec.ID = child;
            if (int rc = GetRecord(rec); rc != DB_OK) return rc;
            id = parent = child;
        } else if (create) {
            CDBKeywordRec rec;
            rec.NAME = part;
            if (int rc = AddRecord(parent, rec, false); rc != DB_OK) return rc;
            created = 1;
            id = parent = rec.ID;
        }
    }
    return DB_OK;
}

int CDBKeywordTable::ExportXmlChildren(CXMLKeyword& element, std::int64_t parentId) {
    return ExportChildNames(element, parentId);
}

int CDBKeywordTable::ExportXml(CXMLDocument& doc) {
    CDBTreeList tops;
    int rc = GetChildList(0, tops);
    for (std::size_t i = 0; i < tops.Count() && rc == DB_OK; ++i) {
        const CDBKeywordRec& top = *tops.At(i);
        if (top.ATTRIBS & kTreeAttrNoExport) continue;
        auto element = std::make_unique<CXMLKeyword>();
        element->Name = top.NAME;
        element->Attributes = top.ATTRIBS;
        if ((rc = ExportXmlChildren(*element, top.ID)) == DB_OK) doc.Keywords.push_back(std::move(element));
    }
    return rc;
}

int CDBKeywordTable::ImportXmlTop(const CXMLKeyword& element, CDBKeywordRec& rec, unsigned flags) {
    const std::int64_t parent = rec.PRNT_ID;
    std::string newName = element.NewName;
    int found = 0;
    std::int64_t id = 0;
    if (!newName.empty()) {
        FindChildByName(parent, newName, found, id);
        if (found) newName.clear();
    }
    FindChildByName(parent, element.Name, found, id);
    if (!found) {
        rec.NAME = element.Name;
        rec.ATTRIBS = element.Attributes;
        return AddRecord(parent, rec, false);
    }
    ReadCurrent(rec);
    if (flags & 1) return DB_OK;
    rec.ATTRIBS = element.Attributes;
    if (!newName.empty()) rec.NAME = newName;
    return EditRecord(rec);
}

int CDBKeywordTable::ImportXmlChildren(const CXMLKeyword& element, unsigned flags, std::int64_t parentId) {
    int rc = DB_OK;
    for (std::size_t i = 0; i < element.Children.size() && rc == DB_OK; ++i) {
        CDBKeywordRec rec;
        rec.PRNT_ID = parentId;
        if ((rc = ImportXmlTop(*element.Children[i], rec, flags)) == DB_OK)
            rc = ImportXmlChildren(*element.Children[i], flags, rec.ID);
    }
    return rc;
}

int CDBKeywordTable::ImportXml(IProgress* progress, const CXMLDocument& doc, unsigned flags) {
    int rc = DB_OK;
    for (std::size_t i = 0; i < doc.Keywords.size() && rc == DB_OK; ++i) {
        if (progress && !progress->Step(std::string(), 1)) return DB_CANCELLED;
        CDBKeywordRec rec;
        if ((rc = ImportXmlTop(*doc.Keywords[i], rec, flags)) == DB_OK)
            rc = ImportXmlChildren(*doc.Keywords[i], flags, rec.ID);
    }
    return rc;
}

int CDBKeywordTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    auto* theirs = dynamic_cast<CDBKeywordTable*>(&other);
    if (!theirs || !IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (&other == this) return DB_BAD_ARGUMENT;
    ImportIDMap.clear();
    if (progress) (void)progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, TableName()), 1);
    CDBTreeList tops;
    theirs->GetTopList(tops);
    for (std::size_t t = 0; t < tops.Count(); ++t) {
        CDBTreeList tree;
        int rc = theirs->GetTree(tops.At(t)->ID, tree);
        if (rc != DB_OK) return rc;
        if ((rc = MergeNodes(*theirs, tree, (flags & 0x10) != 0, 0)) != DB_OK) return rc;
    }
    return DB_OK;
}

}  // namespace cat
