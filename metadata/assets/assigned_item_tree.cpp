#include "metadata/assets/assigned_item_tree.h"

#include "catalog/access/catalog_access.h"
#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/data_manager.h"

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void walk(const AssignedItemNode& n, const std::string& prefix, const char* joint,
          const std::function<void(const std::string&)>& assignedPath) {
    for (const AssignedItemNode* child : n.children) {
        const std::string path = prefix.empty() ? child->name : prefix + joint + child->name;
        if (child->assigned) assignedPath(path);
        walk(*child, path, joint, assignedPath);
    }
}

void element(const AssignedItemNode& n, const char* name, std::string& out) {
    out += "<";
    out += name;
    out += n.assigned ? " Assigned=\"1\">" : " Assigned=\"0\">";
    out += escaped(n.name);
    for (const AssignedItemNode* child : n.children) element(*child, name, out);
    out += "</";
    out += name;
    out += ">";
}

}  // namespace

AssignedItemNode* AssignedItemTree::root() {
    if (!m_root) m_root = std::make_unique<AssignedItemNode>();
    return m_root.get();
}

AssignedItemNode* AssignedItemTree::node(Kind kind, std::int64_t id, int assigned) {
    if (const auto it = m_nodes.find(id); it != m_nodes.end()) {
        if (assigned == 1) it->second->assigned = 1;
        return it->second.get();
    }
    cat::CCatalogAccess* gateway = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
    if (!gateway) return nullptr;
    cat::CDBTreeRec record;
    const bool read = kind == Keywords     ? gateway->GetKeywordInfo(id, &record)
                      : kind == Categories ? gateway->GetCategoryInfo(id, &record)
                                           : gateway->GetCollectionInfo(id, &record);
    if (!read) return nullptr;
    // A record that names itself as its parent ends the climb at the top.
    AssignedItemNode* parent = record.PRNT_ID == 0 || record.PRNT_ID == id ? root() : node(kind, record.PRNT_ID, 0);
    if (!parent) return nullptr;
    auto made = std::make_unique<AssignedItemNode>();
    made->name = record.NAME;
    made->assigned = assigned;
    AssignedItemNode* n = made.get();
    parent->children.push_back(n);
    m_nodes[id] = std::move(made);
    return n;
}

int AssignedItemTree::build(Kind kind, const AssignedItemId* ids, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!node(kind, static_cast<std::int64_t>(ids[i].id), 1)) return 0;
    return 1;
}

int AssignedItemTree::BuildKeywords(const AssignedItemId* ids, std::size_t count) { return build(Keywords, ids, count); }
int AssignedItemTree::BuildCategories(const AssignedItemId* ids, std::size_t count) {
    return build(Categories, ids, count);
}
int AssignedItemTree::BuildCollections(const AssignedItemId* ids, std::size_t count) {
    return build(Collections, ids, count);
}

AssignedItemNode* AssignedItemTree::GetKeywordNode(std::int64_t id, int assigned) { return node(Keywords, id, assigned); }
AssignedItemNode* AssignedItemTree::GetCategoryNode(std::int64_t id, int assigned) {
    return node(Categories, id, assigned);
}
AssignedItemNode* AssignedItemTree::GetCollectionNode(std::int64_t id, int assigned) {
    return node(Collections, id, assigned);
}

void AssignedItemTree::GetPathList(std::string& out) const {
    out.clear();
    if (!m_root) return;
    walk(*m_root, {}, ":", [&out](const std::string& path) {
        if (!out.empty()) out += ",";
        out += path;
    });
}

void AssignedItemTree::GetKeywordPaths(std::vector<std::string>& out) const {
    if (!m_root) return;
    walk(*m_root, {}, "|", [&out](const std::string& path) { out.push_back(path); });
}

int AssignedItemTree::xml(const char* document, const char* name, std::string& out) const {
    out.clear();
    if (!m_root) return 1;
    out = std::string("<") + document + ">";
    for (const AssignedItemNode* child : m_root->children) element(*child, name, out);
    out += std::string("</") + document + ">";
    return 1;
}

int AssignedItemTree::GetCategoriesXml(std::string& out) const { return xml("Categories", "Category", out); }
int AssignedItemTree::GetCollectionsXml(std::string& out) const { return xml("Collections", "Collection", out); }

void ApplyCategoriesFromFile(const DirEntryRefCountPtr& entry, const std::string& xml) {
    const auto& apply = cat::CatalogCallbacks().ApplyCategoryMetadata;
    if (entry && entry->GetDataManager() && apply) apply(entry, xml);
}

void ApplyCollectionsFromFile(const DirEntryRefCountPtr& entry, const std::string& xml) {
    const auto& apply = cat::CatalogCallbacks().ApplyCollectionMetadata;
    if (entry && entry->GetDataManager() && apply) apply(entry, xml);
}

void ApplyKeywordsFromFile(const DirEntryRefCountPtr& entry, const std::vector<std::string>& keywords) {
    const auto& apply = cat::CatalogCallbacks().ApplyKeywordMetadata;
    if (entry && entry->GetDataManager() && apply) apply(entry, &keywords);
}
