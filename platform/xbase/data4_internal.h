// What the table's sources share and nobody else needs: the lock bytes, the
// type markers and small byte and text helpers.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase::detail {

// Lock bytes on the .dbf (open file description locks, beyond any real data).
constexpr std::uint64_t kOpenByte = 0x7FFFFFF0ULL;   // read: shared open, write: exclusive open
constexpr std::uint64_t kIndexByte = 0x7FFFFFF2ULL;  // writers' mutex; held while index changes are unsaved
constexpr std::uint64_t kTableByte = 0x7FFFFFF4ULL;  // held with the whole-table lock
// Write: a writer is changing index pages in place (briefly). Read: a reader
// that kept meeting such changes waits them out and reads.
constexpr std::uint64_t kPagesByte = 0x7FFFFFF6ULL;
constexpr std::uint64_t kRecBase = 0x40000000ULL;    // record n locks kRecBase + n
constexpr std::uint64_t kRecSpan = 0x3FFFFFF0ULL;    // the whole-table lock covers every record byte

constexpr char kMarker[2] = {'T', 'X'};
constexpr char kPackMark[4] = {'T', 'X', 'P', 'K'};  // header bytes 24..27 while a pack moves records

inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void putLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline bool fileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

inline std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

inline std::string trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

inline char storedLetter(char ours) {
    switch (ours) {
        case '7': return 'T';
        case 'X': return 'M';
        case 'W': return 'C';
        default: return ours;
    }
}

inline bool binaryKeyType(char t) { return t != 'C' && t != 'L'; }

// Milliseconds of a coarse monotonic clock (no system call).
inline std::int64_t coarseMilliseconds() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A tag not read yet answers seeks, single steps and short ranges from its
// pages (with the changes other writers made since); a walk of more single
// steps than this since its seek, top or bottom reads it whole. Seeks alone
// never do: a connection that answers many small queries would otherwise
// end up holding every large tag it touched in memory, and pay for reading
// each whole again after every change another writer makes.
constexpr long kPageStepsBeforeRead = 20000;

}  // namespace xbase::detail
