// Unaligned 16-bit sample access and size tests the pixel routines share.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/pimage/bitmap/dib.h"

namespace dib_bytes {

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// Both handles hold bitmaps of one width and height.
inline bool SameSize(const CDIBPtr& a, const CDIBPtr& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

}  // namespace dib_bytes
