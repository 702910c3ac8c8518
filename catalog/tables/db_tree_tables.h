// What the three trees of the catalog (categories, keywords, collections)
// have in common: the root tables that name the trees of categories and of
// collections, and the tables of the nodes, linked by "PRNT_ID" (0 for a top
// node) and walked through "PRID_TAG". A node table with roots also keeps its
// root id on every node and finds a root's top node through a tag on
// (root id, parent id).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// One node of a tree. Keywords have no root (ROOT_ID 0); only collections
// store an icon.
struct CDBTreeRec {
    std::int64_t ID = 0;
    std::int64_t ROOT_ID = 0;
    std::int64_t PRNT_ID = 0;
    std::string NAME;
    int ATTRIBS = 0;
    int ICON_ID = 0;
    CDBTimestamp TS = 0;
};
using CDBCategoryRec = CDBTreeRec;
using CDBKeywordRec = CDBTreeRec;
using CDBCollectionRec = CDBTreeRec;
// Nodes keyed by id: child lists in "PRID_TAG" order, trees in tree order
// (every node before its children).
using CDBTreeList = CollectionClass<CDBTreeRec>;
using CDBCategoryTree = CDBTreeList;
using CDBKeywordTree = CDBTreeList;
using CDBCollectionTree = CDBTreeList;

// Attribute bit of a category or keyword left out of the exchange document.
inline constexpr int kTreeAttrNoExport = 0x4;

// The rows of a root table as the typed tables below read and write them.
struct CDBRootRow {
    std::int64_t ID = 0;
    std::string NAME;
    int ICON_ID = 0;
    CDBTimestamp TS = 0;
};

class CDBRootTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    void DescribeFields(xbase::Field4info& fields) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // Copies the table into the folder, leaving out the root of the id when
    // the id is not 0 and flags has bit 1.
    int CopyTableWithoutRoot(const std::string& folder, unsigned flags, std::int64_t rootId, const std::string& alias,
                             IProgress* progress);
    // A merge match: the live root whose name equals the source row's,
    // letter case ignored.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override {
        return AppendCopyOf(source, targetId);
    }

protected:
    virtual bool HasIcon() const { return false; }
    // Sets the row's id and time stamp; no change notice.
    int addRow(CDBRootRow& row);
    // 1017 absent, 1031 when the row was written since it was read.
    int editRow(CDBRootRow& row);
    int getRow(CDBRootRow& row);
    // The first live root of exactly that name (letter case counts); 1017
    // when there is none.
    int findRowByName(const std::string& name, CDBRootRow& row);
    // Every live root in id order, handed to take.
    int walkRows(const std::function<int(const CDBRootRow&)>& take);
    // The first live root whose name, as the expression makes it, equals
    // the text padded to the field's width.
    int findByNameExpr(const char* fieldExpr, const std::string& text, int& found, std::int64_t& id);
    // The merge walk of a root table: every live root of the other catalog
    // (id order) that CanImport lets in (asked unless skipCheck) is matched
    // by name; a new one is added, a match handed to takeMatch (unless the
    // flags keep matches), which may change the own id; each taken root is
    // noted in the id map. takeMatch finds the other row current and may
    // move it.
    int mergeRoots(CDBTableBase& other, unsigned short flags, bool skipCheck, IProgress* progress,
                   const std::function<int(std::int64_t sourceId, std::int64_t& ownId)>& takeMatch);

private:
    void readRow(CDBRootRow& row);
};

// A root table over its record class (the id member named by IdMember; an
// ICON_ID member, where the record has one, is stored too).
template <class Rec, std::int64_t Rec::*IdMember>
class CDBRootTableOf : public CDBRootTable {
public:
    using CDBRootTable::CDBRootTable;
    using List = CollectionClass<Rec>;

    int AddRecord(Rec& rec) { return through(rec, [&](CDBRootRow& r) { return addRow(r); }); }
    int EditRecord(Rec& rec) { return through(rec, [&](CDBRootRow& r) { return editRow(r); }); }
    int GetRecord(Rec& rec) { return through(rec, [&](CDBRootRow& r) { return getRow(r); }); }
    int FindByName(const std::string& name, Rec& rec) {
        return through(rec, [&](CDBRootRow& r) { return findRowByName(name, r); });
    }
    // 1030 without a list; a row the list refuses is passed over.
    int GetRecordList(List* list) {
        if (!list) return DB_BAD_ARGUMENT;
        return walkRows([&](const CDBRootRow& r) {
            auto rec = std::make_unique<Rec>();
            fromRow(r, *rec);
            (void)list->Add(r.ID, std::move(rec));
            return DB_OK;
        });
    }

protected:
    bool HasIcon() const override { return requires(Rec r) { r.ICON_ID; }; }

private:
    static void toRow(const Rec& rec, CDBRootRow& r) {
        r.ID = rec.*IdMember;
        r.NAME = rec.NAME;
        r.TS = rec.TS;
        if constexpr (requires { rec.ICON_ID; }) r.ICON_ID = rec.ICON_ID;
    }
    static void fromRow(const CDBRootRow& r, Rec& rec) {
        rec.*IdMember = r.ID;
        rec.NAME = r.NAME;
        rec.TS = r.TS;
        if constexpr (requires { rec.ICON_ID; }) rec.ICON_ID = r.ICON_ID;
    }
    template <class Op>
    int through(Rec& rec, Op&& op) {
        CDBRootRow r;
        toRow(rec, r);
        const int rc = op(r);
        if (rc == DB_OK) fromRow(r, rec);
        return rc;
    }
};

class CDBTreeTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // Appends the node under the parent (no check of the parent, the root or
    // the name); with notify the table's change notice is posted. The record
    // gets its id and parent.
    int AddRecord(std::int64_t parentId, CDBTreeRec& rec, bool notify);
    // The same with the parent of the record; the record also gets its time
    // stamp. No notice.
    int AddRecordDirect(CDBTreeRec& rec);
    // Rewrites the name, the attributes (and a collection's icon); the place
    // in the tree never changes here. 1031 for a stale record.
    int EditRecord(CDBTreeRec& rec);
    int GetRecord(CDBTreeRec& rec);
    void ReadCurrent(CDBTreeRec& rec);
    // The top node of a root (1017 when it has none).
    int GetTopRecord(std::int64_t rootId, CDBTreeRec& rec);
    // The live children of the parent, in tag order; parent 0 gives the top
    // nodes of every tree.
    int GetChildList(std::int64_t parentId, CDBTreeList& list);
    // The node and everything below it, each before its children; on a
    // failure the tree, or the vector, is emptied.
    int GetTree(std::int64_t id, CDBTreeList& tree);
    int GetSubtreeIDs(std::int64_t id, CDBIDVector& ids);
    int HasChildren(std::int64_t id, int& has);
    // The first live child of that name, compared lower-cased (always 1013).
    int FindChildByName(std::int64_t parentId, const std::string& name, int& found, std::int64_t& id);
    // The same compared without regard to case; id 0 when none.
    int FindChildByNameNoCase(std::int64_t parentId, const std::string& name, std::int64_t& id);
    // Moves the node under the new parent. In a rooted tree, a move to another
    // root rewrites the root of the whole subtree; the parent changes only on
    // the node itself. A keyword moved to its own parent writes nothing.
    int MoveTree(std::int64_t id, std::int64_t newRootId, std::int64_t newParentId);
    // Deletes the node with its subtree and every join row of each node.
    int DeleteRecord(std::int64_t id);
    // Appends the backslash path of the node (names from the top down; a
    // parent named "\" adds nothing) to out. 1017 when the node is missing
    // (out kept) or an ancestor is (out emptied).
    int GetPath(std::int64_t id, std::string& out);
    // Whether the node or a node below it has a join row.
    int IsSubtreeUsed(std::int64_t id, int& used);
    int CopyTableWithoutRoot(const std::string& folder, unsigned flags, std::int64_t rootId, const std::string& alias,
                             IProgress* progress);
    // Fills the element's nested list with the descendants of the parent,
    // each element holding the name only (the exchange document's form
    // below a top element).
    template <class Element>
    int ExportChildNames(Element& element, std::int64_t parentId) {
        CDBTreeList children;
        int rc = GetChildList(parentId, children);
        for (std::size_t i = 0; i < children.Count() && rc == DB_OK; ++i) {
            Element* child = element.AppendChild();
            child->Name = children.At(i)->NAME;
            rc = ExportChildNames(*child, children.At(i)->ID);
        }
        return rc;
    }

    // The field of the tree's root id and the tag on (root, parent); null
    // for a tree without roots.
    virtual const char* RootField() const { return nullptr; }
    virtual const char* RootParentTag() const { return nullptr; }
    virtual const char* RootIDTag() const { return nullptr; }

protected:
    virtual unsigned NoticeBit() const = 0;
    virtual bool HasIcon() const { return false; }
    // Removes the join rows of one node while its subtree is deleted; the
    // answer is not consulted.
    virtual void DeleteNodeRows(std::int64_t id) = 0;
    // Whether the node has a join row.
    virtual int IsNodeUsed(std::int64_t id, int& used) = 0;

    void writeFields(const CDBTreeRec& rec);
    // Takes the nodes of another catalog's tree (tree order): each is
    // matched by name among the children of its mapped parent (letter case
    // ignored; a top node among every top node) or added there in the root
    // given; with takeAll off only nodes with a join row in their subtree
    // (in the other catalog) are taken. The id map records each.
    int MergeNodes(CDBTreeTable& theirs, const CDBTreeList& tree, bool takeAll, std::int64_t ownRoot);
    int appendNode(std::int64_t parentId, CDBTreeRec& rec);
    void postNotice();
    // The path lookups of rooted trees. addTopNode appends the top node of a
    // new root. walkPath goes from the node id down through the names of the
    // path after the first, adding those missing in the root with the icon
    // when create is set (created then 1); without it a missing name is
    // passed over.
    int addTopNode(std::int64_t rootId, const std::string& name, int icon, std::int64_t& id);
    int walkPath(const std::vector<std::string>& parts, std::int64_t rootId, bool create, int icon, int& created,
                 std::int64_t& id);

private:
    int collectChildren(std::int64_t parentId, CDBIDVector& ids);
    int treeWalk(std::int64_t id, CDBTreeList* tree, CDBIDVector* ids);
};

}  // namespace cat
