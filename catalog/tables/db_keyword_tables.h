// Keywords: "Keyword" holds a forest of keyword trees without roots of their
// own (the top keywords have parent 0), and "JoinKeywordAsset" gives assets
// their keywords. Keyword paths ("Animals\Birds"), the merge of another
// catalog's keywords and the exchange document's keyword elements are here
// too.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_xml_document.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_tree_tables.h"

namespace cat {

class CDBKeywordTable : public CDBTreeTable {
public:
    using CDBTreeTable::CDBTreeTable;
    const char* TableName() const override { return "Keyword"; }
    const char* IDFieldName() const override { return "KW_ID"; }

    // The top keywords; always 1013.
    int GetTopList(CDBTreeList& list);
    int MoveTree(std::int64_t id, std::int64_t newParentId) { return CDBTreeTable::MoveTree(id, 0, newParentId); }
    // The keyword a path names, from the top keywords down; with create the
    // missing ones are added (created set to 1, cleared first). Without
    // create a missing part is passed over.
    int FindOrCreatePath(const std::string& path, bool create, int& created, std::int64_t& id);
    // Every top keyword (but those with attribute bit 4) as an element,
    // with its descendants nested by name only.
    int ExportXml(CXMLDocument& doc);
    int ExportXmlChildren(CXMLKeyword& element, std::int64_t parentId);
    // Brings the document's keyword elements in: a keyword found under its
    // parent takes the element's attributes and new name (not with flags
    // bit 1), a missing one is added. 1059 when the progress is cancelled.
    int ImportXml(IProgress* progress, const CXMLDocument& doc, unsigned flags);
    int ImportXmlTop(const CXMLKeyword& element, CDBKeywordRec& rec, unsigned flags);
    int ImportXmlChildren(const CXMLKeyword& element, unsigned flags, std::int64_t parentId);
    // Takes another catalog's keywords, matched by name under their mapped
    // parents (letter case ignored); without flags bit 0x10 only keywords
    // with assignments (in their subtree) are taken. Matches are never
    // rewritten.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;

protected:
    unsigned NoticeBit() const override { return 0x40; }
    void DeleteNodeRows(std::int64_t id) override;
    int IsNodeUsed(std::int64_t id, int& used) override;
};

class CDBJoinKeywordAssetTable : public CDBAssetJoinTableOf<CDBJoinKeywordAssetRec, &CDBJoinKeywordAssetRec::KW_ID> {
public:
    using CDBAssetJoinTableOf::CDBAssetJoinTableOf;
    const char* TableName() const override { return "JoinKeywordAsset"; }
    const char* GroupField() const override { return "KW_ID"; }
    const char* GroupTag() const override { return "KEY_ID_TAG"; }
    const char* PairTag() const override { return "KAJ_TAG"; }
    const char* DeletedPairTag() const override { return "KAJDELTAG"; }

    int DeleteRowsOfKeyword(std::int64_t keywordId) { return DeleteRowsOfGroup(keywordId); }
    int GetKeywordJoinList(std::int64_t keywordId, List& list) { return GetGroupJoinList(keywordId, list); }
    int IsKeywordUsed(std::int64_t keywordId, int& used) { return IsGroupUsed(keywordId, used); }

protected:
    unsigned NoticeBit() const override { return 0x80; }
    CDBTableBase* GroupTable() const override;
};

}  // namespace cat
