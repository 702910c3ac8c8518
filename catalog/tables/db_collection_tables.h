// Collections: "CollectionRoot" names each collection tree, "Collection"
// holds the nodes of every tree (each root owns one top collection of its
// own name), "CollectionQuery" keeps the rules of smart collections and
// "CollectionAsset" the members of the others. The merge of another
// catalog's collections, which renames roots and collections whose names
// clash with different content, is here too.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_tree_tables.h"

namespace cat {

// Collection attribute bits the catalog reads: a smart collection (its
// members are given by rules), and a second kind the merge compares by kind.
inline constexpr int kCollectionSmart = 0x10;
inline constexpr int kCollectionOtherKind = 0x40;

using CDBCollectionQueryList = CollectionClass<CDBCollectionQueryRec>;

class CDBCollectionRootTable : public CDBRootTableOf<CDBCollectionRootRec, &CDBCollectionRootRec::CLR_ROOTID> {
public:
    using CDBRootTableOf::CDBRootTableOf;
    const char* TableName() const override { return "CollectionRoot"; }
    const char* IDFieldName() const override { return "CLR_ROOTID"; }

    // The kit's record count of the file (deleted rows included).
    long GetFileRecordCount();
    // Takes the roots of another catalog: a root whose name matches one here
    // (letter case ignored) maps onto it when the two top collections match
    // in kind and rules; otherwise it is added as "name_n" (the first n free).
    // Without flags bit 0x20 only roots whose collections hold assets are
    // taken; with bit 1 a match is kept as it is.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    // Whether the source root's collections hold assets (in its catalog).
    int CanImport(CDBTableBase& source, int& ok) override;

    // Other catalog's root id to the new name its root took in the last merge.
    std::map<std::int64_t, std::string> NameMap;
};

class CDBCollectionTable : public CDBTreeTable {
public:
    using CDBTreeTable::CDBTreeTable;
    const char* TableName() const override { return "Collection"; }
    const char* IDFieldName() const override { return "COL_ID"; }
    const char* RootField() const override { return "CLR_ROOTID"; }
    const char* RootParentTag() const override { return "COL_PR_TAG"; }
    const char* RootIDTag() const override { return "COL_ID_TAG"; }

    int GetCollectionInfo(CDBCollectionRec& rec) { return GetRecord(rec); }
    int GetRootCollection(std::int64_t rootId, CDBCollectionRec& rec) { return GetTopRecord(rootId, rec); }
    int GetCollectionTree(std::int64_t id, CDBCollectionTree& tree) { return GetTree(id, tree); }
    int SubtreeHasAssets(std::int64_t id, int& has) { return IsSubtreeUsed(id, has); }
    int GetCollectionPath(std::int64_t id, std::string& text) { return GetPath(id, text); }
    // The collection a path names; with create the root (case-sensitive
    // match), its top collection (with the icon given) and missing children
    // (icon -1) are added. Without create a missing root answers 1017 and a
    // missing part is passed over.
    int GetCollectionIDByPath(const std::string& path, bool create, int iconId, int& created, std::int64_t& id);
    // Takes the collections of the roots the root merge mapped (see there);
    // a node that clashes by name with a sibling of another kind or other
    // rules is added as "name_n".
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    // Whether collection x of the other table and collection y here are of
    // the same kind (smart ones: with the same rules in any order).
    bool CollectionsMatch(CDBCollectionTable& other, std::int64_t x, std::int64_t y);
    bool RootCollectionsMatch(CDBCollectionTable& other, std::int64_t otherRoot, std::int64_t ownRoot);

protected:
    unsigned NoticeBit() const override { return 0x100; }
    bool HasIcon() const override { return true; }
    void DeleteNodeRows(std::int64_t id) override;
    int IsNodeUsed(std::int64_t id, int& used) override;
};

class CDBCollectionQueryTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "CollectionQuery"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // The rule's collection must exist (1057); the rule gets its id and
    // time stamp; with notify the change notice is posted.
    int AddRecord(CDBCollectionQueryRec& rec, bool notify);
    // The collection's rules (none: 1013 and nothing added).
    int GetRuleList(std::int64_t collectionId, CDBCollectionQueryList& list);
    int GetRuleInfo(CDBCollectionQueryRec& rec);
    // 1017 when the collection has no rule.
    int DeleteCollectionRules(std::int64_t collectionId);
    // One rule by its id (1017 when absent).
    int DeleteRecord(std::int64_t id);
    // Rules are merged only with flags bit 0x20; each comes in as a new rule
    // of the mapped collection (0 when that was not merged).
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
    // Rules refer to no asset: every live rule is copied.
    int CopyAssetRowsTo(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress);
    int CopyWholeTable(const std::string& folder, const std::string& alias, IProgress* progress);
    // With a root id the rules of that root's collections are left out.
    int CopyTableWithoutRoot(const std::string& folder, unsigned flags, std::int64_t rootId, const std::string& alias,
                             IProgress* progress);

private:
    void readRow(CDBCollectionQueryRec& rec);
};

class CDBCollectionAssetTable : public CDBAssetJoinTableOf<CDBCollectionAssetRec, &CDBCollectionAssetRec::COL_ID> {
public:
    using CDBAssetJoinTableOf::CDBAssetJoinTableOf;
    const char* TableName() const override { return "CollectionAsset"; }
    const char* GroupField() const override { return "COL_ID"; }
    const char* GroupTag() const override { return "CL_ID_TAG"; }
    const char* PairTag() const override { return "CL_TAG"; }
    const char* DeletedPairTag() const override { return "CL_DEL_TAG"; }

    int UncollectionizeAssets(const std::int64_t* assetIds, int count) { return RemoveAllOfAssets(assetIds, count); }
    int DeleteCollectionRows(std::int64_t collectionId) { return DeleteRowsOfGroup(collectionId); }
    int DeleteAssetRows(std::int64_t assetId) { return DeleteRowsOfAsset(assetId); }
    int GetJoinList(std::int64_t collectionId, List& list) { return GetGroupJoinList(collectionId, list); }
    int GetAssetJoins(std::int64_t assetId, List& list) { return GetAssetJoinList(assetId, list); }
    int GetCollectionAssets(std::int64_t collectionId, CDBAssetList& list) { return GetAssetList(collectionId, list); }
    int HasRows(std::int64_t collectionId, int& has) { return IsGroupUsed(collectionId, has); }

protected:
    unsigned NoticeBit() const override { return 0x200; }
    CDBTableBase* GroupTable() const override;
    const char* GroupRootField() const override { return "CLR_ROOTID"; }
};

}  // namespace cat
