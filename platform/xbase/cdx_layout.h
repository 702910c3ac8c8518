// The compact index file's page layout, shared by its readers and writers:
// page size, the "no page" pointer and byte helpers over page buffers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {
class AtomicFile;
}

namespace xbase::cdx {

inline constexpr size_t kPage = 512;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

inline void putLe16(std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline void putLe32(std::string& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
inline void putBe32(std::string& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}
inline unsigned le16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t le32(const std::string& b, size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}
inline std::uint32_t be32(const std::string& b, size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}
inline int bitsFor(std::uint64_t v) {
    int n = 0;
    while (v) { ++n; v >>= 1; }
    return std::max(n, 1);
}

// Opens a temporary beside `path` for a whole-file replacement, locked while
// it exists (see replaceFileAtomically). False when it cannot be made.
bool openLockedTemporary(sys::AtomicFile& f, const std::string& path);

}  // namespace xbase::cdx
