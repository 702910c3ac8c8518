// Collections through the data manager: entries turned into asset ids (the
// assets added to the catalog when needed), the collection requests sent
// through the gateway, the current target collection kept marked, and the
// default smart collections made the first time a catalog has no
// collection root. CCollection is one collection as it travels through the
// user interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/access/catalog_access.h"
#include "core/containers/dir_entry.h"

class CDataManager;

// Attribute bits of collections.
inline constexpr int kCollectionSmart = 0x10;
inline constexpr int kCollectionCurrent = 0x20;
inline constexpr int kCollectionDefaultRoot = 0x40;

class CCollection {
public:
    explicit CCollection(const cat::CDBCollectionRec& record) : record_(record) {}
    CCollection(const std::string& name, std::int64_t rootId, std::int64_t id, int attributes, int iconId) {
        record_.NAME = name;
        record_.ROOT_ID = rootId;
        record_.ID = id;
        record_.ATTRIBS = attributes;
        record_.ICON_ID = iconId;
    }
    virtual ~CCollection() = default;

    std::string GetName() const { return record_.NAME; }
    std::int64_t GetRootID() const { return record_.ROOT_ID; }
    std::int64_t GetID() const { return record_.ID; }
    int GetAttributes() const { return record_.ATTRIBS; }
    int GetIconID() const { return record_.ICON_ID; }
    bool IsSmart() const { return (record_.ATTRIBS & kCollectionSmart) != 0; }
    bool IsCurrent() const { return (record_.ATTRIBS & kCollectionCurrent) != 0; }
    bool IsDefaultRoot() const { return (record_.ATTRIBS & kCollectionDefaultRoot) != 0; }
    void SetName(const std::string& name) { record_.NAME = name; }
    void SetRootID(std::int64_t id) { record_.ROOT_ID = id; }
    void SetAttributes(int attributes) { record_.ATTRIBS = attributes; }

private:
    cat::CDBCollectionRec record_;
};

// A cancel token: set it to stop an operation that checks it.
using CancelToken = std::shared_ptr<std::atomic<bool>>;

class CCollectionManager {
public:
    explicit CCollectionManager(CDataManager* dataManager);
    ~CCollectionManager();

    bool AddEntriesToCollection(std::int64_t collectionId, const CDirRefTable& entries, CancelToken cancel = {});
    bool RemoveEntriesFromCollection(std::int64_t collectionId, const CDirRefTable& entries);
    bool UncollectionizeEntries(const CDirRefTable& entries, int mode);
    bool GetCollectionStatus(const CDirRefTable& entries, cat::StatusListEntry** out, std::int64_t* count);
    bool CreateCollection(const CCollection* parent, const std::string& name, int iconId, std::int64_t* id,
                          std::int64_t* rootId, int* attributes);
    bool CreateCollectionRoot(const std::string& name, int attributes, std::int64_t* id, int iconId);
    bool AddCollectionQuery(std::int64_t collectionId, const cat::CDBQueryPhraseRec& phrase, std::int64_t* id);
    bool AddCollectionQuery(std::int64_t collectionId, int op, const std::string& field, const std::string& value,
                            std::uint64_t first, std::uint64_t second, std::int64_t* id);
    bool CopyCollection(std::int64_t collectionId, std::int64_t* targetId, std::int64_t value, std::int64_t* newId,
                        cat::CDBCollectionTree* tree, int* newRoot);
    bool MoveCollection(std::int64_t collectionId, std::int64_t* targetId, std::int64_t value);
    bool RenameCollection(std::int64_t id, const std::string& name, bool isRoot);
    void SetCurrentCollection(std::int64_t id);
    std::int64_t GetCurrentCollection() const { return current_; }
    // Every collection root's tree; the default collections are made first
    // when the catalog has no collection root.
    void GetCollectionTrees(std::vector<std::unique_ptr<cat::CDBCollectionTree>>& trees);
    void CreateDefaultCollections();

    bool DeleteCollection(std::int64_t id, int force);
    bool DeleteCollectionRoot(std::int64_t rootId);
    bool EditCollection(cat::CDBCollectionRec* record);
    bool GetCollectionInfo(std::int64_t id, cat::CDBCollectionRec* record);
    bool GetCollectionQueryList(std::int64_t id, cat::CDBCollectionQueryList* list);
    bool MergeCollections(std::int64_t sourceId, std::int64_t targetId);
    bool RemoveCollectionQueries(std::int64_t id);

private:
    // A new collection root without a first collection, named like the
    // collection: its id.
    std::int64_t newRootNamedLike(std::int64_t collectionId);

    std::int64_t current_ = 0;
    CDataManager* dataManager_;
    cat::CCatalogAccess* gateway_;
};
