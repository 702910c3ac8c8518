#include "catalog/datamanager/keyword_manager.h"

#include "catalog/datamanager/data_manager.h"

namespace {

// The tree-read value that reads a whole branch.
constexpr int kWholeBranch = -1;

// Clears the keywords-loaded bit of the entry's asset record under its lock.
void markKeywordsStale(const DirEntryRefCountPtr& entry) {
    if (!entry) return;
    if (cat::CDBAssetRec* record = entry->LockAssetRec()) {
        record->FieldMask &= ~kAssetKeywordsLoaded;
        entry->UnlockAssetRec(record);
    }
}

}  // namespace

CKeywordManager::CKeywordManager(CDataManager* dataManager)
    : dataManager_(dataManager),
      gateway_(dataManager ? dataManager->GetCatalogAccess() : nullptr),
      metadata_(dataManager ? dataManager->GetMetadataHandler() : nullptr) {}

CKeywordManager::~CKeywordManager() = default;

bool CKeywordManager::Counts(const DirEntryRefCountPtr& entry) {
    return entry && !entry->IsWithheld(0, 1) && !entry->IsInFolderOfType10() && entry->GetAssetID(1) > 0;
}

void CKeywordManager::LoadKeywordTrees(std::vector<std::unique_ptr<cat::CDBKeywordTree>>& trees) {
    if (!gateway_) return;
    cat::CDBKeywordTree roots;
    if (!gateway_->GetKeywordRootRecList(&roots)) return;
    for (std::size_t i = 0; i < roots.Count(); ++i) {
        const cat::CDBKeywordRec* root = roots.At(i);
        auto tree = std::make_unique<cat::CDBKeywordTree>();
        if (gateway_->GetKeywordTree(root->ID, kWholeBranch, tree.get())) trees.push_back(std::move(tree));
    }
}

int CKeywordManager::CopyKeyword(std::int64_t id, std::int64_t parentId, std::int64_t* newId,
                                 cat::CDBKeywordTree* branch, CKeywordTree* from) {
    cat::CDBKeywordRec record;
    std::int64_t made = 0;
    if (gateway_ && gateway_->CopyKeywordTree(id, parentId, &made)) {
        if (newId) *newId = made;
        if (!gateway_->GetKeywordInfo(made, &record)) return 0;
        record.ATTRIBS = 0;
        (void)gateway_->EditKeyword(&record, 0);
        if (branch) (void)gateway_->GetKeywordTree(made, kWholeBranch, branch);
    }
    KeywordChangeHint hint(kKeywordCopied, CKeyword(record), from);
    tell(hint);
    return 1;
}

void CKeywordManager::DeleteKeyword(std::int64_t id, int option, CKeywordTree* from) {
    if (!gateway_ || !gateway_->DeleteKeyword(id, option)) return;
    CKeyword word;
    word.id = id;
    KeywordChangeHint hint(kKeywordDeleted, word, from);
    tell(hint);
}

void CKeywordManager::RenameKeyword(std::int64_t id, std::string name, CKeywordTree* from) {
    cat::CDBKeywordRec record;
    if (gateway_ && gateway_->GetKeywordInfo(id, &record)) {
        record.NAME = std::move(name);
        (void)gateway_->EditKeyword(&record, 1);
    } else {
        record = cat::CDBKeywordRec();
    }
    // Told whether or not the keyword was found.
    KeywordChangeHint hint(kKeywordEdited, CKeyword(record), from);
    tell(hint);
}

bool CKeywordManager::MoveKeyword(std::int64_t id, std::int64_t parentId, CKeywordTree* from) {
    if (!gateway_ || !gateway_->MoveKeywordTree(id, parentId)) return false;
    CKeyword word;
    word.id = id;
    word.parentId = parentId;
    KeywordChangeHint hint(kKeywordMoved, word, from);
    tell(hint);
    return true;
}

bool CKeywordManager::MergeKeywords(std::int64_t id, std::int64_t targetId) {
    return gateway_ && gateway_->MergeKeywords(id, targetId);
}

bool CKeywordManager::GetKeywordInfo(std::int64_t id, cat::CDBKeywordRec* record) {
    return gateway_ && gateway_->GetKeywordInfo(id, record);
}

bool CKeywordManager::GetKeywordTree(std::int64_t rootId, cat::CDBKeywordTree* tree) {
    return gateway_ && gateway_->GetKeywordTree(rootId, kWholeBranch, tree);
}

void CKeywordManager::NotifyAssetKeywordsChanged(std::vector<std::int64_t> items, CKeywordTree* from) {
    KeywordChangeHint hint(kAssetKeywordsChanged, CKeyword(), from);
    hint.items = std::move(items);
    tell(hint);
}

void CKeywordManager::GetKeywordStatusList(const CDirRefTable& entries, cat::StatusListEntry** out,
                                           std::int64_t* count) {
    if (out) *out = nullptr;
    if (count) *count = 0;
    if (entries.IsEmpty() || !gateway_) return;
    std::vector<std::int64_t> ids;
    for (const DirEntryRefCountPtr& entry : entries)
        if (Counts(entry)) ids.push_back(entry->GetAssetID(0));
    if (ids.empty()) return;
    (void)gateway_->GetKeywordStatusList(0, ids.data(), static_cast<int>(ids.size()), out, count);
}

void CKeywordManager::RemoveAssetsFromKeyword(std::int64_t id, const CDirRefTable& entries) {
    std::vector<std::int64_t> ids(static_cast<std::size_t>(entries.GetCount()), 0);
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry) continue;
        ids[static_cast<std::size_t>(i)] = entry->GetAssetID(1);
        markKeywordsStale(entry);
    }
    if (!gateway_ || !gateway_->RemoveAssetsFromKeyword(id, ids.data(), static_cast<int>(ids.size()))) return;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (!entry) continue;
        entry->ReloadKeywords(0, 1, 1);
        entry->SetMetadataDirty(1);
    }
}

void CKeywordManager::RemoveAssetsKeywords(const CDirRefTable& entries, int noTouch) {
    if (entries.IsEmpty()) return;
    std::vector<std::int64_t> ids;
    CDirRefTable counted;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (Counts(entry)) {
            ids.push_back(entry->GetAssetID(0));
            counted.Add(entry);
        }
        markKeywordsStale(entry);
    }
    if (ids.empty() || !gateway_) return;
    if (!gateway_->RemoveAssetsKeywords(ids.data(), static_cast<int>(ids.size()), noTouch)) return;
    for (const DirEntryRefCountPtr& entry : counted) entry->ClearKeywords(0);
}
