// The names of the keywords, categories or collections assigned to a file:
// a tree of every assigned item with the ancestors that carry its hierarchy,
// rendered as a list text, keyword paths or the categories and collections
// XML that the program stores in its own metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/dir_entry.h"
#include "metadata/model/metadata_value.h"

class CDataManager;

struct AssignedItemNode {
    std::string name;
    int assigned = 0;  // 1 an item of the value, 0 an ancestor only
    std::vector<AssignedItemNode*> children;
};

class AssignedItemTree {
public:
    explicit AssignedItemTree(CDataManager* dataManager) : m_dataManager(dataManager) {}
    AssignedItemTree(const AssignedItemTree&) = delete;
    AssignedItemTree& operator=(const AssignedItemTree&) = delete;

    // 1 when every item was added; 0 at the first item whose record cannot
    // be read (what was added stays).
    int BuildKeywords(const AssignedItemId* ids, std::size_t count);
    int BuildCategories(const AssignedItemId* ids, std::size_t count);
    int BuildCollections(const AssignedItemId* ids, std::size_t count);

    AssignedItemNode* GetKeywordNode(std::int64_t id, int assigned);
    AssignedItemNode* GetCategoryNode(std::int64_t id, int assigned);
    AssignedItemNode* GetCollectionNode(std::int64_t id, int assigned);

    // The assigned items' paths, levels joined by ":" and items by ",".
    void GetPathList(std::string& out) const;
    // One path per assigned keyword, levels joined by "|".
    void GetKeywordPaths(std::vector<std::string>& out) const;
    int GetCategoriesXml(std::string& out) const;
    int GetCollectionsXml(std::string& out) const;

private:
    enum Kind { Keywords, Categories, Collections };
    int build(Kind kind, const AssignedItemId* ids, std::size_t count);
    AssignedItemNode* node(Kind kind, std::int64_t id, int assigned);
    AssignedItemNode* root();
    int xml(const char* document, const char* element, std::string& out) const;

    CDataManager* m_dataManager;
    std::unique_ptr<AssignedItemNode> m_root;
    std::map<std::int64_t, std::unique_ptr<AssignedItemNode>> m_nodes;
};

// What a file's metadata holds of categories, collections and keywords,
// handed to the user interface's call-back of the entry's catalog (nothing
// happens without a data manager or a call-back).
void ApplyCategoriesFromFile(const DirEntryRefCountPtr& entry, const std::string& xml);
void ApplyCollectionsFromFile(const DirEntryRefCountPtr& entry, const std::string& xml);
void ApplyKeywordsFromFile(const DirEntryRefCountPtr& entry, const std::vector<std::string>& keywords);
