// ZoomLineCache: what a zoomed-out view drawn through device contexts keeps
// between paints at one zoom and scroll. It covers a block of view pixels
// (the client area and a margin) and remembers, for that block, the source
// column of every destination column and every destination row once made
// (24-bit, gamma and monitor colour applied), so that repainting part of the
// view at the same zoom and scroll only copies rows. The smooth (averaging)
// form keeps the scaled block the reducer made.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/color/color_manager.h"
#include "common/pimage/filters/tone/gamma.h"
#include "platform/system/wintypes.h"

using sys::POINT;

namespace ui {
class DC;
}

class ZoomLineCache {
public:
    ZoomLineCache(int width, int height);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Nearest-column rows of `image` for the view rectangle `dest` (view
    // pixels; the cache's block starts at `origin`, the view pixel where the
    // source pixel (srcLeft, srcTop) starts) at `zoom` (below 1): rows not
    // made yet are made, then the rectangle is drawn. 0 when nothing was
    // drawn.
    int DrawRows(ui::DC& dc, const CDIBPtr& image, const RECT& dest, POINT origin, int srcLeft, int srcTop,
                 double zoom, const CGammaTable* gamma, const ColorManagerPtr& cm);
    // The averaged reduction of `source` (image pixels, from the top) into
    // `dest`, made once and kept.
    int DrawSmooth(ui::DC& dc, const RECT& dest, const CDIBPtr& image, const RECT& source, const CGammaTable* gamma,
                   const ColorManagerPtr& cm);

    // Nearest-column resampling of one row from srcLeft at zoom: destination
    // column x takes source column srcLeft + trunc(x / zoom), held inside the
    // row. 3 or 2 bytes per pixel.
    static void ResampleRow24(const std::uint8_t* src, int srcWidth, std::uint8_t* dst, int dstWidth, int srcLeft,
                              double zoom);
    static void ResampleRow16(const std::uint16_t* src, int srcWidth, std::uint16_t* dst, int dstWidth, int srcLeft,
                              double zoom);

private:
    int m_width, m_height;
    POINT m_origin{0, 0};
    bool m_rowsStarted = false;
    std::vector<std::uint8_t> m_rows;  // top-down, 3 bytes a pixel
    std::vector<std::uint8_t> m_ready;
    // The smooth form: its destination and rows.
    RECT m_smoothDest{0, 0, 0, 0};
    std::vector<std::uint8_t> m_smooth;
    std::size_t m_smoothStride = 0;
};

// Draws a block of top-down 24-bit rows (stride bytes apart) at (x, y).
void DrawBGRRows(ui::DC& dc, int x, int y, int width, int height, const std::uint8_t* rows, std::size_t stride);

// The 24-bit pixel (blue, green, red) of `image` at column x of memory row
// `row`, palettes looked up in `palette` when given (else the image's).
void ReadPixelBGR(const CDIBPtr& image, int x, int row, const RGBQUAD* palette, std::uint8_t out[3]);
