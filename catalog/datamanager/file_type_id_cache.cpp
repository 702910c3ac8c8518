#include "catalog/datamanager/file_type_id_cache.h"

#include "catalog/datamanager/data_manager.h"
#include "platform/system/text.h"

CFileTypeIDCache::CFileTypeIDCache(CDataManager* dataManager) : dataManager_(dataManager) { ids_.reserve(401); }

CFileTypeIDCache::~CFileTypeIDCache() = default;

std::int64_t CFileTypeIDCache::GetFileTypeID(const std::string& extension) {
    const std::string key = sys::UpperCase(extension);
    {
        std::lock_guard<std::mutex> l(lock_);
        if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    }
    cat::CCatalogAccess* gateway = dataManager_ ? dataManager_->GetCatalogAccess() : nullptr;
    if (!gateway) return 0;
    std::int64_t id = gateway->GetFileTypeIDByExtension(key);
    if (id == 0 && key != extension) id = gateway->GetFileTypeIDByExtension(extension);
    if (id != 0) {
        std::lock_guard<std::mutex> l(lock_);
        ids_[key] = id;
    }
    return id;
}

void CFileTypeIDCache::Clear() {
    std::lock_guard<std::mutex> l(lock_);
    ids_.clear();
}
