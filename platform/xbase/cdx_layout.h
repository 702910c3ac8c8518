// The compact index file's page layout, shared by its readers and writers:
// page size, the "no page" pointer and byte helpers over page buffers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Pad bytes at the end of a key (keys are mostly padding when a wide text
// field holds a short name: stepped over eight at a time).
inline size_t trailingPad(const char* key, size_t klen, char pad) {
    std::uint64_t pads;
    std::memset(&pads, pad, sizeof pads);
    size_t n = klen;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, key + n - 8, 8);
        if (w != pads) break;
        n -= 8;
    }
    while (n > 0 && key[n - 1] == pad) --n;
    return klen - n;
}

inline int bitsFor(std::uint64_t v) {
    int n = 0;
    while (v) { ++n; v >>= 1; }
    return std::max(n, 1);
}

// The engine bytes of the directory header (16..55) of a clean file: the
// dirty byte cleared, "TXI", the record count, the generation, the change
// journal's bounds (both `end`: empty) and the page-write sequence.
inline void putEngineBytes(std::string& h, std::uint32_t recCount, std::uint64_t generation, std::uint64_t end,
                           std::uint64_t pageSeq) {
    h[16] = 0;
    h[17] = 'T';
    h[18] = 'X';
    h[19] = 'I';
    putLe32(h, 20, recCount);
    putLe32(h, 24, static_cast<std::uint32_t>(generation));
    putLe32(h, 28, static_cast<std::uint32_t>(generation >> 32));
    putLe32(h, 32, static_cast<std::uint32_t>(end));
    putLe32(h, 36, 0);
    putLe32(h, 40, static_cast<std::uint32_t>(end));
    putLe32(h, 44, 0);
    putLe32(h, 48, static_cast<std::uint32_t>(pageSeq));
    putLe32(h, 52, static_cast<std::uint32_t>(pageSeq >> 32));
}

// Opens a temporary beside `path` for a whole-file replacement, locked while
// it exists (see replaceFileAtomically). False when it cannot be made.
bool openLockedTemporary(sys::AtomicFile& f, const std::string& path);

}  // namespace xbase::cdx
