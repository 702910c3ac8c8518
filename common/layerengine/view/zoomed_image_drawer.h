// CZoomedImageDrawer: draws a DIB zoomed out or in into a device context.
// Reducing, each destination pixel shows the nearest source pixel or the
// average of a 2 x 2, 4 x 4 or 8 x 8 block at the place the destination
// column and row stand for, by how many source columns and rows fall into
// them (an integer error term spreads the source over the destination);
// the source column of every destination column and the source row of every
// destination row are recorded, so a part of the destination can be drawn
// again the same way. Enlarging, each destination pixel shows the nearest
// source pixel. Sources of 1, 4 and 8 bits go through their palette, 15- and
// 16-bit ones through 5-5-5 expansion, 24-bit ones directly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/pimage/bitmap/dib.h"

namespace ui {
class DC;
}

class CZoomedImageDrawer {
public:
    // A finished 24-bit row (blue, green, red) of `count` pixels.
    using RowTransform = std::function<void(std::uint8_t* row, int count)>;
    // The whole buffer before it is drawn: rows of `stride` bytes, first
    // drawn row first.
    using PostProcess = std::function<void(std::uint8_t* buffer, int width, int height, int stride)>;

    CZoomedImageDrawer(int sourceWidth, int sourceHeight);

    // Draws the source rectangle (sx, sy, sw, sh; image pixels, top row 0)
    // of a bottom-up DIB reduced into the destination rectangle, recording
    // the maps; with topDown the buffer is handed over top row first. The
    // number of rows drawn (the buffer's height without a DC).
    int DrawReduced(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                    const std::uint8_t* bits, int sx, int sy, int sw, int sh, bool topDown,
                    const RowTransform& transform = {}, const PostProcess& post = {});
    // Part of the destination drawn again from the recorded maps: the part's
    // rectangle within the destination (clipX, clipY, width, height), drawn
    // at (dx, dy). Map entries not recorded (-1) are left black.
    int DrawReducedPart(ui::DC* dc, int dx, int dy, int clipX, int clipY, int width, int height,
                        const BITMAPINFOHEADER* header, const RGBQUAD* palette, const std::uint8_t* bits,
                        const RowTransform& transform = {}, const PostProcess& post = {});
    // Nearest-pixel drawing of a 24-bit or 16-bit source into a larger
    // destination, row by row through BuildRow; 0 for other depths.
    int DrawMapped(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                   const std::uint8_t* bits, int sx, int sy, int sw, int sh, const RowTransform& transform = {},
                   const PostProcess& post = {});
    // One destination row (24-bit pixels) of nearest source pixels, recording
    // the source column of each destination column and the source row of
    // destination row `row`.
    void BuildRow(std::uint8_t* out, int row, int dw, int dh, const BITMAPINFOHEADER* header, const std::uint8_t* bits,
                  int sx, int sy, int sw, int sh);

    const std::vector<std::int16_t>& ColumnMap() const { return m_columnMap; }
    const std::vector<std::int16_t>& RowMap() const { return m_rowMap; }
    // How many source columns (rows) each destination column (row) stands for.
    const std::vector<std::int32_t>& ColumnRuns() const { return m_columnRuns; }
    const std::vector<std::int32_t>& RowRuns() const { return m_rowRuns; }

private:
    // The source pixel (x, y top-down) as blue, green, red.
    void SourcePixel(const BITMAPINFOHEADER* header, const RGBQUAD* palette, const std::uint8_t* bits, int x, int y,
                     int* bgr) const;
    void Pixel(const BITMAPINFOHEADER* header, const RGBQUAD* palette, const std::uint8_t* bits, int sx, int sy, int n,
               std::uint8_t* out) const;
    int Present(ui::DC* dc, int dx, int dy, int w, int h, std::vector<std::uint8_t>& buffer, int stride, bool topDown,
                const PostProcess& post);

    int m_sourceWidth, m_sourceHeight;
    std::vector<std::int16_t> m_columnMap, m_rowMap;
    std::vector<std::int32_t> m_columnRuns, m_rowRuns;
    int m_runRows = 0;
};
