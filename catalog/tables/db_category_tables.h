// Categories: "CategoryRoot" names each category tree, "Category" holds the
// nodes of every tree (each root owns one top category of its own name), and
// "JoinCategoryAsset" puts assets into categories. Category paths
// ("Places\Europe\Paris"), the merge of another catalog's categories and the
// exchange document's category elements are here too.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_xml_document.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_tree_tables.h"

namespace cat {

class CDBCategoryRootTable : public CDBRootTableOf<CDBCategoryRootRec, &CDBCategoryRootRec::CAT_ROOTID> {
public:
    using CDBRootTableOf::CDBRootTableOf;
    const char* TableName() const override { return "CategoryRoot"; }
    const char* IDFieldName() const override { return "CAT_ROOTID"; }

    // Takes the roots of another catalog: a root whose name matches one here
    // (letter case ignored) maps onto it, any other is added. Without flags
    // bit 2 only roots with an assigned category are taken. Unlike the plain
    // merge, a missing top category ends it (1017).
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    // Whether the source root's tree has an assigned category (in the
    // source's catalog).
    int CanImport(CDBTableBase& source, int& ok) override;
};

class CDBCategoryTable : public CDBTreeTable {
public:
    using CDBTreeTable::CDBTreeTable;
    const char* TableName() const override { return "Category"; }
    const char* IDFieldName() const override { return "CAT_ID"; }
    const char* RootField() const override { return "CAT_ROOTID"; }
    const char* RootParentTag() const override { return "CR_PR_TAG"; }
    const char* RootIDTag() const override { return "CR_ID_TAG"; }

    int GetTopCategory(std::int64_t rootId, CDBCategoryRec& rec) { return GetTopRecord(rootId, rec); }
    // The category a path names; with create, the root, its top category
    // and the categories missing on the way are added (created set to 1).
    // Without create a missing root answers 1017 and a missing part is
    // passed over (id keeps the deepest category found).
    int FindOrCreatePath(const std::string& path, bool create, int iconId, int& created, std::int64_t& id);
    // Every top category (but those with attribute bit 4) as an element with
    // its root's icon, its descendants nested by name only.
    int ExportXml(CXMLDocument& doc);
    int ExportXmlChildren(CXMLCategory& element, std::int64_t parentId);
    // Brings the document's category elements in: matching categories take
    // the element's attributes and new name (not with flags bit 1), missing
    // ones are added with their roots. 1059 when the progress is cancelled.
    int ImportXml(IProgress* progress, const CXMLDocument& doc, unsigned flags);
    int ImportXmlChildren(const CXMLCategory& element, unsigned flags, std::int64_t parentId, std::int64_t rootId);
    // Takes the categories of the roots the root merge mapped, matched by
    // name under their mapped parents (letter case ignored); without flags
    // bit 2 only categories with assignments (in their subtree) are taken.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;

protected:
    unsigned NoticeBit() const override { return 0x10; }
    void DeleteNodeRows(std::int64_t id) override;
    int IsNodeUsed(std::int64_t id, int& used) override;
};

class CDBJoinCategoryAssetTable : public CDBAssetJoinTableOf<CDBJoinCategoryAssetRec, &CDBJoinCategoryAssetRec::CAT_ID> {
public:
    using CDBAssetJoinTableOf::CDBAssetJoinTableOf;
    const char* TableName() const override { return "JoinCategoryAsset"; }
    const char* GroupField() const override { return "CAT_ID"; }
    const char* GroupTag() const override { return "CAT_ID_TAG"; }
    const char* PairTag() const override { return "CAJ_TAG"; }
    const char* DeletedPairTag() const override { return "CAJDELTAG"; }

    int DeleteRowsOfCategory(std::int64_t categoryId) { return DeleteRowsOfGroup(categoryId); }
    int GetCategoryJoinList(std::int64_t categoryId, List& list) { return GetGroupJoinList(categoryId, list); }
    int IsCategoryUsed(std::int64_t categoryId, int& used) { return IsGroupUsed(categoryId, used); }

protected:
    unsigned NoticeBit() const override { return 0x20; }
    CDBTableBase* GroupTable() const override;
    const char* GroupRootField() const override { return "CAT_ROOTID"; }
};

// The parts of a backslash path (an empty part is a name like any other).
std::vector<std::string> SplitTreePath(const std::string& path);

}  // namespace cat
