// The application's image-source cache: one object for the whole program,
// made at start-up and handed to the catalog data manager, that keeps the
// metadata list read from each image file so that the browser, the
// properties pane and the catalog import do not read one file again and
// again. An entry is used only while its file (and the file's sidecar) still
// has the size and write time it had when it was read; otherwise the file is
// read afresh. Safe to use from any thread.
#pragma once

#include "metadata/model/metadata_item.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class CImageSourceCache {
public:
    // Empty, 8 buckets, maximum load factor 1.0.
    CImageSourceCache();
    ~CImageSourceCache();
    CImageSourceCache(const CImageSourceCache&) = delete;
    CImageSourceCache& operator=(const CImageSourceCache&) = delete;

    // The file's metadata list (with its sidecar's own properties) as a new
    // reference the caller releases; never null (an empty list when nothing
    // could be read). A file that cannot be found is not kept. The list is
    // shared with the cache and later callers: change a Clone, not the list.
    CMetadataList* GetMetadata(const std::filesystem::path& file);
    // Forgets the file's entry (after the program wrote the file); false
    // when there was none.
    bool Invalidate(const std::filesystem::path& file);
    void Clear();

    std::size_t GetCount() const;
    std::size_t GetBucketCount() const;
    float GetMaxLoadFactor() const;

private:
    // What a file looked like when it was read.
    struct Stamp {
        std::int64_t writeTime = 0;
        std::uintmax_t size = 0;
        std::int64_t sidecarWriteTime = -1;  // -1: no sidecar
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        MetadataListPtr list;
    };
    static bool ReadStamp(const std::filesystem::path& file, Stamp* stamp);

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};
