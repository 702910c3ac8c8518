// The icons of a plug-in file (our stand-in for icon resources): an ELF
// section named ".qel_icons" holding records one after another, each
// 4-byte aligned: uint32 magic "QICN", uint32 id, uint32 size, then `size`
// bytes of a PNG image. A record's position in the section is its index.
#pragma once

#include <cstdint>

namespace apl {

inline constexpr const char* kIconSection = ".qel_icons";
inline constexpr char kIconMagic[4] = {'Q', 'I', 'C', 'N'};

struct IconRecordHeader {
    char magic[4];
    std::uint32_t id;
    std::uint32_t size;
};
static_assert(sizeof(IconRecordHeader) == 12);

}  // namespace apl
