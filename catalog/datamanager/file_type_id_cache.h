// The catalog's file-type id of each file extension, kept per data manager:
// extensions compared in any letter case, unknown ones asked of the catalog
// once and remembered.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class CDataManager;

class CFileTypeIDCache {
public:
    explicit CFileTypeIDCache(CDataManager* dataManager);
    ~CFileTypeIDCache();

    // 0 when the catalog has no file type for the extension.
    std::int64_t GetFileTypeID(const std::string& extension);
    void Clear();

private:
    CDataManager* dataManager_;
    std::mutex lock_;
    std::unordered_map<std::string, std::int64_t> ids_;
};
