// The liquify renderer's warp pass: the image drawn through a dense mesh of
// vertices, each moved by the displacement map (liquify_kernels.h says what
// the map holds). The mesh has kLiquifyMeshSize vertices a side whatever the
// image size; vertex (i, j) sits at texel-space position (T(i), T(j)) with
// T(k) = k / N x the image size, the last one on the image's far edge, and
// shows the image at that same position, moved by the map's bilinear sample
// there. Each mesh cell is two triangles, drawn in a fixed order (columns
// left to right, rows bottom to top, the lower-left triangle first), each
// over the ones before; a triangle the warp has folded over is not drawn, and
// pixels no triangle covers keep the fill colour. Pixel centres are tested
// with 1/256-pixel vertex positions and a top-left rule, so neighbouring
// triangles neither overlap nor leave gaps; the image is sampled bilinearly
// at the interpolated position, its edges mirrored. With no displacement the
// pass copies the image unchanged.
//
// The mesh keeps every vertex's moved position, so a brush dab re-reads only
// the vertices under the part of the map it changed and redraws only the part
// of the output those vertices can have covered before or after. It also
// keeps, per block of 16 x 16 cells, the box its moved vertices span, so a
// redraw visits only the blocks that can reach the area drawn.
#pragma once

#include "platform/gfx/core/image.h"

#include <vector>

namespace pgpu {

inline constexpr int kLiquifyMeshSize = 2048;

class CLiquifyMeshWarp {
public:
    explicit CLiquifyMeshWarp(int meshSize = kLiquifyMeshSize) : m_n(meshSize < 2 ? 2 : meshSize) {}

    // A new image size with every vertex unmoved. False (the mesh then
    // empty) for a size that is not positive or a store that can't be made.
    bool Reset(int width, int height);
    bool Empty() const { return m_pos.empty(); }
    int MeshSize() const { return m_n; }

    // Re-reads the vertices whose map samples reach into mapRect (map pixels,
    // clipped to the map) from the map (float RGBA, the image's size). The
    // answer is the part of the output (top-down image pixels) whose drawing
    // may have changed; empty when no vertex moved.
    gfx::RectL Update(const gfx::ImageView& map, const gfx::RectL& mapRect);

    // Draws `area` (top-down image pixels, clipped to the image) of the
    // warped image into target, sampling `base`; both views have the
    // image's size and the same format (8-bit BGRA or 16-bit RGBA,
    // premultiplied). fill is the premultiplied colour (red, green, blue,
    // alpha, 0..1) of uncovered pixels.
    void Render(const gfx::ImageView& base, const gfx::ImageView& target, const gfx::RectL& area,
                const float fill[4]) const;

private:
    float& X(int i, int j) { return m_pos[(size_t(i) * m_n + j) * 2]; }
    float& Y(int i, int j) { return m_pos[(size_t(i) * m_n + j) * 2 + 1]; }
    float X(int i, int j) const { return m_pos[(size_t(i) * m_n + j) * 2]; }
    float Y(int i, int j) const { return m_pos[(size_t(i) * m_n + j) * 2 + 1]; }
    // The vertex indexes whose texel-space coordinate lies within [lo, hi].
    static void IndexRange(const std::vector<float>& t, float lo, float hi, int* first, int* last);
    void RenderBand(const gfx::ImageView& base, const gfx::ImageView& target, const gfx::RectL& band,
                    const float fill[4]) const;
    // Recomputes the boxes of the blocks holding vertices i0..i1 x j0..j1.
    void RefreshBlocks(int i0, int i1, int j0, int j1);

    static constexpr int kBlock = 16;  // cells a block side

    int m_n;
    int m_width = 0, m_height = 0;
    std::vector<float> m_tx, m_ty;  // texel-space coordinate of each column / row of vertices
    std::vector<float> m_pos;       // moved position of each vertex, column by column
    int m_blocks = 0;               // blocks a side
    std::vector<gfx::RectF> m_blockBox;  // the moved vertices' box per block, [column * m_blocks + row]
};

}  // namespace pgpu
