#include "metadata/model/image_source_cache.h"

#include "metadata/model/metadata_file.h"

#include <system_error>

namespace fs = std::filesystem;

CImageSourceCache::CImageSourceCache() : m_entries(8) { m_entries.max_load_factor(1.0f); }

CImageSourceCache::~CImageSourceCache() = default;

bool CImageSourceCache::ReadStamp(const fs::path& file, Stamp* stamp) {
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    auto time = fs::last_write_time(file, ec);
    if (ec) return false;
    auto size = fs::file_size(file, ec);
    if (ec) return false;
    stamp->writeTime = time.time_since_epoch().count();
    stamp->size = size;
    stamp->sidecarWriteTime = -1;
    fs::path sidecar = GetSidecarPath(file);
    if (!sidecar.empty()) {
        auto sidecarTime = fs::last_write_time(sidecar, ec);
        if (!ec) stamp->sidecarWriteTime = sidecarTime.time_since_epoch().count();
    }
    return true;
}

CMetadataList* CImageSourceCache::GetMetadata(const fs::path& file) {
    const std::string key = file.lexically_normal().generic_string();
    Stamp stamp;
    if (!ReadStamp(file, &stamp)) {
        Invalidate(file);
        return ReadMetadataFromFile(file);
    }
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end() && it->second.stamp == stamp) {
            it->second.list->AddRef();
            return it->second.list.get();
        }
    }
    // Read without holding the lock: other files stay served meanwhile. When
    // two threads read one file at once, the later store wins; both lists
    // are equal.
    CMetadataList* list = ReadMetadataFromFile(file);
    Stamp after;
    if (ReadStamp(file, &after) && after == stamp) {  // not changed while it was read
        list->AddRef();
        std::lock_guard lock(m_mutex);
        m_entries.insert_or_assign(key, Entry{stamp, MetadataListPtr(list)});
    }
    return list;
}

bool CImageSourceCache::Invalidate(const fs::path& file) {
    std::lock_guard lock(m_mutex);
    return m_entries.erase(file.lexically_normal().generic_string()) > 0;
}

void CImageSourceCache::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::size_t CImageSourceCache::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::size_t CImageSourceCache::GetBucketCount() const {
    std::lock_guard lock(m_mutex);
    return m_entries.bucket_count();
}

float CImageSourceCache::GetMaxLoadFactor() const {
    std::lock_guard lock(m_mutex);
    return m_entries.max_load_factor();
}
