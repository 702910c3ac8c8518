#include "catalog/datamanager/collection_manager.h"

#include <ctime>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/data_manager.h"
#include "catalog/request/db_date_conversions.h"
#include "platform/system/time.h"

namespace {

// Names and icons of the default smart collections.
constexpr unsigned kDefaultRootName = 18331;
constexpr unsigned kRecentlyModifiedName = 18332;
constexpr unsigned kVideosName = 18333;
constexpr unsigned kRecentlyAddedName = 18372;
constexpr int kDefaultRootIcon = 18336;
constexpr int kSmartIcon = 18335;
// Metadata tags of the default collections' fields.
constexpr int kModifiedTag = 10;
constexpr int kAddedTag = 35;
constexpr int kImageTypeTag = 49;
constexpr int kRangeOperator = 13;
constexpr int kAnyOfOperator = 8;

// Now and the same moment a number of whole days before, as file times of
// the local calendar.
void lastDays(int days, cat::CDBTimestamp& from, cat::CDBTimestamp& to) {
    sys::SYSTEMTIME now{};
    sys::GetLocalTime(&now);
    cat::SystemTimeToFileTimeOrZero(to, now);
    from = to;
    cat::AddDays(from, -days);
}

}  // namespace

CCollectionManager::CCollectionManager(CDataManager* dataManager)
    : dataManager_(dataManager), gateway_(dataManager ? dataManager->GetCatalogAccess() : nullptr) {}

CCollectionManager::~CCollectionManager() = default;

bool CCollectionManager::AddEntriesToCollection(std::int64_t collectionId, const CDirRefTable& entries,
                                                CancelToken cancel) {
    if (!gateway_) return false;
    const int n = entries.GetCount();
    std::vector<std::int64_t> ids(static_cast<std::size_t>(n), 0);
    std::vector<cat::CDBQueryAssetNameRec> names;
    for (int i = 0; i < n; ++i) {
        if (cancel && cancel->load()) return false;
        const DirEntryRefCountPtr& e = entries.GetAt(i);
        ids[i] = e ? e->GetAssetID(0) : 0;
        if (ids[i] != 0 || !e) continue;
        cat::CDBQueryAssetNameRec r;
        std::int64_t folder = 0;
        if (e->GetFolderID(folder, 1)) r.FolderID = folder;
        r.FileName = e->GetFileName();
        r.user = e->GetAssetValue();
        r.Reserved = e->GetSecondText();
        names.push_back(r);
    }
    if (!names.empty()) {
        (void)gateway_->GetAssetIDList(names.data(), static_cast<int>(names.size()), 1);
        // Each id goes to the next position still 0, from the last one used.
        std::size_t at = 0;
        for (const cat::CDBQueryAssetNameRec& r : names) {
            if (cancel && cancel->load()) return false;
            while (at < ids.size() && ids[at] != 0) ++at;
            if (at < ids.size()) ids[at++] = r.AssetID;
        }
    }
    if (!gateway_->AddAssetsToCollection(collectionId, ids.data(), n, 0)) return false;
    for (int i = 0; i < n; ++i)
        if (const DirEntryRefCountPtr& e = entries.GetAt(i)) {
            e->SetCollected(1);
            e->RefreshStatus();
        }
    return true;
}

bool CCollectionManager::RemoveEntriesFromCollection(std::int64_t collectionId, const CDirRefTable& entries) {
    if (!gateway_) return false;
    std::vector<std::int64_t> ids;
    for (const DirEntryRefCountPtr& e : entries) ids.push_back(e ? e->GetAssetID(1) : 0);
    if (!gateway_->RemoveAssetsFromCollection(collectionId, ids.data(), static_cast<int>(ids.size()))) return false;
    for (const DirEntryRefCountPtr& e : entries)
        if (e) {
            e->RefreshCollectionState();
            e->RefreshStatus();
        }
    return true;
}

bool CCollectionManager::UncollectionizeEntries(const CDirRefTable& entries, int mode) {
    if (!gateway_) return false;
    std::vector<std::int64_t> ids;
    std::vector<DirEntryRefCountPtr> inCatalog;
    for (const DirEntryRefCountPtr& e : entries) {
        const std::int64_t id = e ? e->GetAssetID(0) : 0;
        if (id <= 0) continue;
        ids.push_back(id);
        inCatalog.push_back(e);
    }
    if (!gateway_->UncollectionizeAssets(ids.data(), static_cast<int>(ids.size()), mode)) return false;
    for (const DirEntryRefCountPtr& e : inCatalog) e->SetCollected(0);
    return true;
}

bool CCollectionManager::GetCollectionStatus(const CDirRefTable& entries, cat::StatusListEntry** out,
                                             std::int64_t* count) {
    if (!gateway_) return false;
    std::vector<std::int64_t> ids;
    for (const DirEntryRefCountPtr& e : entries) {
        const std::int64_t id = e ? e->GetAssetID(0) : 0;
        if (id > 0 && e->IsReachable() && e->IsCatalogable()) ids.push_back(id);
    }
    return gateway_->GetCollectionStatusList(0, ids.data(), static_cast<int>(ids.size()), out, count);
}

bool CCollectionManager::CreateCollectionRoot(const std::string& name, int attributes, std::int64_t* id, int iconId) {
    if (!gateway_) return false;
    cat::CDBCollectionRootRec root;
    root.NAME = name;
    std::int64_t top = 0;
    if (!gateway_->AddCollectionRoot(&root, &top, 1)) return false;
    if (id) *id = top;
    if (attributes || iconId) {
        cat::CDBCollectionRec rec;
        if (!gateway_->GetCollectionInfo(top, &rec)) return false;
        rec.ATTRIBS = attributes;
        rec.ICON_ID = iconId;
        return gateway_->EditCollection(&rec, 0);
    }
    return true;
}

bool CCollectionManager::CreateCollection(const CCollection* parent, const std::string& name, int iconId,
                                          std::int64_t* id, std::int64_t* rootId, int* attributes) {
    if (!gateway_) return false;
    std::int64_t made = 0;
    if (parent) {
        if (!gateway_->AddCollection(parent->GetRootID(), parent->GetID(), -1, name, &made, iconId,
                                     attributes ? *attributes : 0))
            return false;
    } else if (!CreateCollectionRoot(name, attributes ? *attributes : 0, &made, iconId)) {
        return false;
    }
    if (id) *id = made;
    cat::CDBCollectionRec rec;
    if (!gateway_->GetCollectionInfo(made, &rec)) return false;
    if (rootId) *rootId = rec.ROOT_ID;
    if (attributes) *attributes = rec.ATTRIBS;
    return true;
}

bool CCollectionManager::AddCollectionQuery(std::int64_t collectionId, const cat::CDBQueryPhraseRec& phrase,
                                            std::int64_t* id) {
    return AddCollectionQuery(collectionId, phrase.Operator, phrase.Field, phrase.Value, phrase.Value1, phrase.Value2,
                              id);
}

bool CCollectionManager::AddCollectionQuery(std::int64_t collectionId, int op, const std::string& field,
                                            const std::string& value, std::uint64_t first, std::uint64_t second,
                                            std::int64_t* id) {
    return gateway_ && gateway_->AddCollectionQuery(collectionId, op, field, value, first, second, id);
}

std::int64_t CCollectionManager::newRootNamedLike(std::int64_t collectionId) {
    cat::CDBCollectionRec rec;
    if (!gateway_->GetCollectionInfo(collectionId, &rec)) return 0;
    cat::CDBCollectionRootRec root;
    root.NAME = rec.NAME;
    std::int64_t none = 0;
    if (!gateway_->AddCollectionRoot(&root, &none, 0)) return 0;
    return root.CLR_ROOTID;
}

bool CCollectionManager::CopyCollection(std::int64_t collectionId, std::int64_t* targetId, std::int64_t value,
                                        std::int64_t* newId, cat::CDBCollectionTree* tree, int* newRoot) {
    if (!gateway_ || !targetId) return false;
    std::int64_t targetRoot = 0, targetParent = *targetId;
    if (*targetId == 0) {
        targetRoot = newRootNamedLike(collectionId);
        if (targetRoot == 0) return false;
        targetParent = 0;
        *targetId = targetRoot;
        if (newRoot) *newRoot = 1;
    } else {
        cat::CDBCollectionRec target;
        if (!gateway_->GetCollectionInfo(*targetId, &target)) return false;
        targetRoot = target.ROOT_ID;
    }
    std::int64_t copy = 0;
    if (!gateway_->CopyCollectionTree(collectionId, targetRoot, targetParent, value, &copy)) return false;
    if (newId) *newId = copy;
    cat::CDBCollectionRec rec;
    if (!gateway_->GetCollectionInfo(copy, &rec)) return false;
    return !tree || gateway_->GetCollectionTree(0, copy, -1, tree);
}

bool CCollectionManager::MoveCollection(std::int64_t collectionId, std::int64_t* targetId, std::int64_t value) {
    if (!gateway_ || !targetId) return false;
    if (*targetId != 0) {
        cat::CDBCollectionRec target;
        if (!gateway_->GetCollectionInfo(*targetId, &target)) return false;
        (void)gateway_->MoveCollectionTree(collectionId, target.ROOT_ID, *targetId, value);
        return true;
    }
    const std::int64_t root = newRootNamedLike(collectionId);
    if (root == 0) return false;
    (void)gateway_->MoveCollectionTree(collectionId, root, 0, value);
    *targetId = root;
    return true;
}

bool CCollectionManager::RenameCollection(std::int64_t id, const std::string& name, bool isRoot) {
    if (!gateway_) return false;
    if (isRoot) {
        cat::CDBCollectionRootRec* roots = nullptr;
        std::int64_t n = 0, rows = 0;
        if (!gateway_->GetCollectionRootList(&roots, &n, &rows)) return false;
        std::unique_ptr<cat::CDBCollectionRootRec[]> owned(roots);
        for (std::int64_t i = 0; i < n; ++i)
            if (owned[i].CLR_ROOTID == id) {
                owned[i].NAME = name;
                return gateway_->EditCollectionRoot(&owned[i], 0);
            }
        return false;
    }
    cat::CDBCollectionRec rec;
    if (!gateway_->GetCollectionInfo(id, &rec)) return false;
    rec.NAME = name;
    return gateway_->EditCollection(&rec, 1);
}

void CCollectionManager::SetCurrentCollection(std::int64_t id) {
    if (!gateway_) return;
    cat::CDBCollectionRec rec;
    if (current_ && gateway_->GetCollectionInfo(current_, &rec)) {
        rec.ATTRIBS &= ~kCollectionCurrent;
        (void)gateway_->EditCollection(&rec, 0);
    }
    if (id && gateway_->GetCollectionInfo(id, &rec)) {
        rec.ATTRIBS |= kCollectionCurrent;
        (void)gateway_->EditCollection(&rec, 0);
    }
    current_ = id;
}

void CCollectionManager::GetCollectionTrees(std::vector<std::unique_ptr<cat::CDBCollectionTree>>& trees) {
    if (!gateway_) return;
    cat::CDBCollectionRootRec* roots = nullptr;
    std::int64_t n = 0, rows = 0;
    if (!gateway_->GetCollectionRootList(&roots, &n, &rows)) return;
    std::unique_ptr<cat::CDBCollectionRootRec[]> owned(roots);
    if (rows == 0) {
        CreateDefaultCollections();
        owned.reset();
        roots = nullptr;
        if (!gateway_->GetCollectionRootList(&roots, &n, &rows)) return;
        owned.reset(roots);
    }
    for (std::int64_t i = 0; i < n; ++i) {
        auto tree = std::make_unique<cat::CDBCollectionTree>();
        std::int64_t top = 0;
        if (gateway_->GetCollectionIDByRootID(owned[i].CLR_ROOTID, &top) &&
            gateway_->GetCollectionTree(owned[i].CLR_ROOTID, top, -1, tree.get()))
            trees.push_back(std::move(tree));
    }
}

void CCollectionManager::CreateDefaultCollections() {
    if (!gateway_) return;
    cat::CDBCollectionRootRec root;
    root.NAME = cat::LoadLayerString(kDefaultRootName);
    std::int64_t top = 0;
    if (!gateway_->AddCollectionRoot(&root, &top, 1)) return;
    cat::CDBCollectionRec first;
    if (!gateway_->GetCollectionInfo(top, &first)) return;
    first.ATTRIBS = kCollectionDefaultRoot;
    first.ICON_ID = kDefaultRootIcon;
    if (!gateway_->EditCollection(&first, 0)) return;

    auto fieldOf = [&](int tag) {
        std::int64_t field = 0;
        if (dataManager_) (void)dataManager_->GetTagFieldSetFieldID(tag, field);
        return std::to_string(field);
    };
    auto addSmart = [&](unsigned name, std::int64_t* id) {
        return gateway_->AddCollection(top, top, -1, cat::LoadLayerString(name), id, kSmartIcon, kCollectionSmart);
    };
    std::int64_t id = 0;
    cat::CDBTimestamp from = 0, to = 0;
    if (addSmart(kRecentlyModifiedName, &id)) {
        lastDays(5, from, to);
        (void)gateway_->AddCollectionQuery(id, kRangeOperator, fieldOf(kModifiedTag), "", from, to, nullptr);
    }
    if (addSmart(kRecentlyAddedName, &id)) {
        lastDays(7, from, to);
        (void)gateway_->AddCollectionQuery(id, kRangeOperator, fieldOf(kAddedTag), "", from, to, nullptr);
    }
    if (addSmart(kVideosName, &id)) {
        // The lookup items of the video formats, as far as the list holds them.
        cat::CDBQueryPhraseRec videos;
        std::int64_t list = 0;
        cat::CDBLookupListItemRec* items = nullptr;
        std::int64_t count = 0;
        if (dataManager_ && dataManager_->GetTagLookupListID(kImageTypeTag, list) &&
            gateway_->GetLookupListItemList(list, &items, &count)) {
            std::unique_ptr<cat::CDBLookupListItemRec[]> owned(items);
            for (const char* format : {"AVI", "M4V", "MOV", "MP4", "WMV"})
                for (std::int64_t i = 0; i < count; ++i)
                    if (owned[i].VALUE == format) {
                        videos.AppendValue(std::to_string(owned[i].LLITEM_ID));
                        break;
                    }
        }
        (void)gateway_->AddCollectionQuery(id, kAnyOfOperator, fieldOf(kImageTypeTag), videos.Value, 0, 0, nullptr);
    }
}

bool CCollectionManager::DeleteCollection(std::int64_t id, int force) {
    return gateway_ && gateway_->DeleteCollection(id, force);
}

bool CCollectionManager::DeleteCollectionRoot(std::int64_t rootId) {
    return gateway_ && gateway_->DeleteCollectionRoot(rootId);
}

bool CCollectionManager::EditCollection(cat::CDBCollectionRec* record) {
    return gateway_ && gateway_->EditCollection(record, 0);
}

bool CCollectionManager::GetCollectionInfo(std::int64_t id, cat::CDBCollectionRec* record) {
    return gateway_ && gateway_->GetCollectionInfo(id, record);
}

bool CCollectionManager::GetCollectionQueryList(std::int64_t id, cat::CDBCollectionQueryList* list) {
    return gateway_ && gateway_->GetCollectionQueryList(id, 0, list);
}

bool CCollectionManager::MergeCollections(std::int64_t sourceId, std::int64_t targetId) {
    return gateway_ && gateway_->MergeCollections(sourceId, targetId);
}

bool CCollectionManager::RemoveCollectionQueries(std::int64_t id) {
    return gateway_ && gateway_->RemoveCollectionQueries(id);
}
