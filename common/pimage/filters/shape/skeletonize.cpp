#include "common/pimage/filters/shape/skeletonize.h"

#include <cstring>
#include <vector>

bool CSkeletonizeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSkeletonizeParams*>(&other);
    return o && o->Flags == Flags;
}

namespace {

inline int Sum(const std::uint8_t* p) { return p[0] + p[1] + p[2]; }

// The eight neighbours of (row, col) in ring order N, NE, E, SE, S, SW, W, NW
// (N is the next row in memory), as 0 / 1 for background / foreground.
struct Ring {
    int v[8];
    Ring(std::uint8_t* const* rows, int row, int col) {
        const std::uint8_t* up = rows[row + 1];
        const std::uint8_t* mid = rows[row];
        const std::uint8_t* down = rows[row - 1];
        const int l = 3 * (col - 1), c = 3 * col, r = 3 * (col + 1);
        const std::uint8_t* at[8] = {up + c, up + r, mid + r, down + r, down + c, down + l, mid + l, up + l};
        for (int k = 0; k < 8; ++k) v[k] = Sum(at[k]) > 400 ? 1 : 0;
    }
    int Foreground() const {
        int n = 0;
        for (int k : v) n += k;
        return n;
    }
    // Background-to-foreground steps once round the ring.
    int Steps() const {
        int n = 0;
        for (int k = 0; k < 8; ++k) n += (v[k] == 0 && v[(k + 1) % 8] == 1) ? 1 : 0;
        return n;
    }
    enum { N = 0, NE, E, SE, S, SW, W, NW };
};

}  // namespace

long long CSkeletonize::ThinningPass(const CDIBPtr& image, const CFilterParams& params) {
    const int w = image->GetWidth(), h = image->GetHeight();
    std::vector<std::uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[y] = image->GetScanLine(y);
    long long removed = 0;
    for (int row = 2; row <= h - 3; ++row) {
        for (int col = 2; col <= w - 3; ++col) {
            std::uint8_t* p = rows[row] + 3 * col;
            if (Sum(p) < 400) continue;
            const Ring ring(rows.data(), row, col);
            const int b = ring.Foreground();
            if (b < 2 || b > 6 || ring.Steps() != 1) continue;
            const int west = Ring(rows.data(), row, col - 1).Steps();
            const int east = Ring(rows.data(), row, col + 1).Steps();
            const bool c1 = !ring.v[Ring::N] && !ring.v[Ring::E] && !ring.v[Ring::W];
            const bool c2 = !ring.v[Ring::N] && !ring.v[Ring::E] && !ring.v[Ring::S];
            if ((c1 || west != 0) && (c2 || west + east != 0)) {
                p[0] = p[1] = p[2] = 0;
                ++removed;
            }
        }
        if (params.ProgressCallback && params.ProgressCallback(params.ProgressUserData, row, h) == 0) return -1;
    }
    return removed;
}

CDIBPtr CSkeletonize::Run(const CDIBPtr& source, CFilterParams& params) {
    if (source.IsEmpty() || source->GetBitCount() != 24) return {};
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = AllocateLike(source, w, h);
    if (out.IsEmpty()) return {};
    for (int y = 0; y < h; ++y) std::memcpy(out->GetScanLine(y), source->GetScanLine(y), static_cast<size_t>(w) * 3);
    long long removed = 1;
    while (h > 4 && removed > 0) {
        removed = ThinningPass(out, params);
        if (removed < 0) return {};
    }
    return out;
}
