// Tiled 3D lookup-table bitmaps: the N slices (by blue) of an N x N x N table
// laid side by side as N x N tiles on a grid, red along x and green along y
// inside a tile, as the 3D LUT effect reads its second input. Float RGBA
// texels, alpha ignored; tiles past the last slice hold zero colour.
#pragma once

#include "common/pimage/gpu/direct2d_context_wrapper.h"

#include <cstdint>

namespace pgpu {

struct LUTTileLayout {
    uint32_t columns = 0;
    uint32_t rows = 0;
};

// columns = max(1, ceil(sqrt(N))), rows = ceil(N / columns).
LUTTileLayout GetLUTTileLayout(uint32_t n);

// The bitmap of the identity table (texel of tile s at (x, y): x, y, s over
// N - 1, alpha 1; empty tiles (0, 0, 0, 1)). Null on failure (a debugger line
// with the failure).
gfx::BitmapPtr CreateIdentityLUTBitmap(const CDirect2DContextWrapper* wrapper, uint32_t n, LUTTileLayout layout);
// The bitmap of a table of 3 N^3 floats, output red, green, blue for entry
// b + N g + N^2 r (blue fastest); empty tiles (0, 0, 0, 0).
gfx::BitmapPtr CreateLUTBitmap(const CDirect2DContextWrapper* wrapper, const float* table, uint32_t n,
                               LUTTileLayout layout);

}  // namespace pgpu
