#include "platform/system/guid.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace sys {

namespace {

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <typename Ch>
std::optional<GUID> Parse(std::basic_string_view<Ch> s) {
    if (s.size() == 38) {
        if (s.front() != Ch('{') || s.back() != Ch('}')) return std::nullopt;
        s = s.substr(1, 36);
    }
    if (s.size() != 36) return std::nullopt;
    BYTE big[16];  // the text's digits in reading order
    size_t n = 0;
    for (size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != Ch('-')) return std::nullopt;
            continue;
        }
        const int hi = HexValue(static_cast<char32_t>(s[i]));
        const int lo = HexValue(static_cast<char32_t>(s[i + 1]));
        if (hi < 0 || lo < 0) return std::nullopt;
        big[n++] = static_cast<BYTE>(hi * 16 + lo);
        ++i;
    }
    GUID g;
    g.Data1 = (DWORD(big[0]) << 24) | (DWORD(big[1]) << 16) | (DWORD(big[2]) << 8) | big[3];
    g.Data2 = static_cast<WORD>((big[4] << 8) | big[5]);
    g.Data3 = static_cast<WORD>((big[6] << 8) | big[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = big[8 + i];
    return g;
}

}  // namespace

std::array<BYTE, 16> GuidToBytes(const GUID& g) {
    std::array<BYTE, 16> b{};
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(g.Data1 >> (8 * i));
    b[4] = static_cast<BYTE>(g.Data2);
    b[5] = static_cast<BYTE>(g.Data2 >> 8);
    b[6] = static_cast<BYTE>(g.Data3);
    b[7] = static_cast<BYTE>(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
    return b;
}

GUID GuidFromBytes(const BYTE* b) {
    GUID g;
    g.Data1 = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
    g.Data2 = static_cast<WORD>(b[4] | (b[5] << 8));
    g.Data3 = static_cast<WORD>(b[6] | (b[7] << 8));
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}

std::string ToString(const GUID& g, bool braced_upper) {
    const char* digits = braced_upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(38);
    if (braced_upper) out.push_back('{');
    const auto put = [&](std::uint64_t v, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) out.push_back(digits[(v >> (4 * i)) & 0xF]);
    };
    put(g.Data1, 8);
    out.push_back('-');
    put(g.Data2, 4);
    out.push_back('-');
    put(g.Data3, 4);
    out.push_back('-');
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    out.push_back('-');
    for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
    if (braced_upper) out.push_back('}');
    return out;
}

std::u16string ToString16(const GUID& g) {
    const std::string s = ToString(g, true);
    return std::u16string(s.begin(), s.end());
}

std::optional<GUID> ParseGuid(std::string_view text) { return Parse(text); }
std::optional<GUID> ParseGuid(std::u16string_view text) { return Parse(text); }

GUID NewGuid() {
    BYTE b[16];
    for (;;) {
        size_t got = 0;
        while (got < sizeof b) {
            const ssize_t r = getrandom(b + got, sizeof b - got, 0);
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            got += static_cast<size_t>(r);
        }
        if (got < sizeof b) {
            // No kernel random source: fall back to the C++ library's one.
            std::random_device rd;
            for (auto& x : b) x = static_cast<BYTE>(rd());
        }
        GUID g = GuidFromBytes(b);
        g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);        // version 4
        g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);      // RFC 4122 variant
        if (g != GUID_NULL) return g;
    }
}

}  // namespace sys
