// Rectangle arithmetic of the effects (top-down rectangles, right and bottom
// exclusive, as the Windows rectangle routines treat them).
#pragma once

#include <algorithm>

#include "common/pimage/bitmap/dib.h"

namespace effects {

inline bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT OffsetRectBy(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline RECT InflateRectBy(RECT r, int dx, int dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }
// The common part; {0, 0, 0, 0} when there is none.
inline RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r)) return {0, 0, 0, 0};
    return r;
}
inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace effects
