// GUIDs: the Windows layout (Data1-Data3 stored little-endian, Data4 as bytes),
// both text forms, random version-4 creation and ordering.
#pragma once

#include "platform/system/wintypes.h"

#include <array>
#include <compare>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

// Orders by Data1, Data2, Data3 as numbers, then Data4 byte by byte: the same
// order as the upper-case text form.
constexpr std::strong_ordering operator<=>(const GUID& a, const GUID& b) {
    if (auto c = a.Data1 <=> b.Data1; c != 0) return c;
    if (auto c = a.Data2 <=> b.Data2; c != 0) return c;
    if (auto c = a.Data3 <=> b.Data3; c != 0) return c;
    for (int i = 0; i < 8; ++i)
        if (auto c = a.Data4[i] <=> b.Data4[i]; c != 0) return c;
    return std::strong_ordering::equal;
}

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

// The 16 bytes as Windows stores them (Data1-Data3 little-endian), whatever
// the host byte order.
std::array<BYTE, 16> GuidToBytes(const GUID& g);
GUID GuidFromBytes(const BYTE* bytes16);

// braced_upper false: "6b29fc40-ca47-1067-b31d-00dd010662da";
// true: "{6B29FC40-CA47-1067-B31D-00DD010662DA}".
std::string ToString(const GUID& g, bool braced_upper = false);
// The braced upper-case form as UTF-16 (what StringFromGUID2 writes).
std::u16string ToString16(const GUID& g);

// Accepts both forms, any case of the hex digits: 36 characters bare, or 38
// in braces. Nothing else (no surrounding blanks, no missing dashes).
std::optional<GUID> ParseGuid(std::string_view text);
std::optional<GUID> ParseGuid(std::u16string_view text);

// A random version-4 GUID from the kernel's random source. Never GUID_NULL.
GUID NewGuid();

}  // namespace sys

template <>
struct std::hash<sys::GUID> {
    size_t operator()(const sys::GUID& g) const noexcept {
        std::uint64_t a, b;
        std::memcpy(&a, &g, 8);
        std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
        return std::hash<std::uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
