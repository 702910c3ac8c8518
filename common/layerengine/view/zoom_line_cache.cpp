#include "common/layerengine/view/zoom_line_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/pimage/color/color_manager.h"
#include "common/pimage/draw/display_color.h"
#include "common/pimage/draw/scaled_draw.h"
#include "platform/ui/dc.h"

void DrawBGRRows(ui::DC& dc, int x, int y, int width, int height, const std::uint8_t* rows, std::size_t stride) {
    if (width <= 0 || height <= 0 || !rows) return;
    const std::size_t packed = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> block(packed * height);
    for (int r = 0; r < height; ++r) std::memcpy(&block[r * packed], rows + r * stride, static_cast<std::size_t>(width) * 3);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    SetDIBitsToDevice(&dc, x, y, width, height, 0, 0, 0, height, block.data(), &info, DIB_RGB_COLORS);
}

void ReadPixelBGR(const CDIBPtr& image, int x, int row, const RGBQUAD* palette, std::uint8_t out[3]) {
    const std::uint8_t* line = image->GetScanLine(row);
    const int bpp = image->GetBitCount();
    const RGBQUAD* colours = palette ? palette : image->GetPalette();
    auto fromPalette = [&](int index) {
        const RGBQUAD& c = colours[index];
        out[0] = c.rgbBlue, out[1] = c.rgbGreen, out[2] = c.rgbRed;
    };
    switch (bpp) {
        case 1: fromPalette((line[x >> 3] >> (7 - (x & 7))) & 1); return;
        case 4: fromPalette((x & 1) ? (line[x >> 1] & 0x0F) : (line[x >> 1] >> 4)); return;
        case 8: fromPalette(line[x]); return;
        case 16: {
            const unsigned v = line[x * 2] | (line[x * 2 + 1] << 8);
            if (image->GetPixelFormat() == kDIB_Gray16) {
                out[0] = out[1] = out[2] = static_cast<std::uint8_t>(v >> 8);
            } else {
                out[0] = static_cast<std::uint8_t>((v & 0x1F) << 3);
                out[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
                out[2] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
            }
            return;
        }
        case 24: std::memcpy(out, line + x * 3, 3); return;
        case 32: std::memcpy(out, line + x * 4, 3); return;
        case 64: {
            const auto* p = reinterpret_cast<const std::uint16_t*>(line) + x * 4;
            out[0] = static_cast<std::uint8_t>(p[2] >> 8), out[1] = static_cast<std::uint8_t>(p[1] >> 8),
            out[2] = static_cast<std::uint8_t>(p[0] >> 8);
            return;
        }
        default: out[0] = out[1] = out[2] = 0;
    }
}

ZoomLineCache::ZoomLineCache(int width, int height) : m_width(std::max(1, width)), m_height(std::max(1, height)) {}

void ZoomLineCache::ResampleRow24(const std::uint8_t* src, int srcWidth, std::uint8_t* dst, int dstWidth, int srcLeft,
                                  double zoom) {
    for (int x = 0; x < dstWidth; ++x) {
        const int c = std::min(srcWidth - 1, srcLeft + static_cast<int>(x / zoom));
        std::memcpy(dst + x * 3, src + c * 3, 3);
    }
}

void ZoomLineCache::ResampleRow16(const std::uint16_t* src, int srcWidth, std::uint16_t* dst, int dstWidth,
                                  int srcLeft, double zoom) {
    for (int x = 0; x < dstWidth; ++x) dst[x] = src[std::min(srcWidth - 1, srcLeft + static_cast<int>(x / zoom))];
}

int ZoomLineCache::DrawRows(ui::DC& dc, const CDIBPtr& image, const RECT& dest, POINT origin, int srcLeft, int srcTop,
                            double zoom, const CGammaTable* gamma, const ColorManagerPtr& cm) {
    if (!image || zoom <= 0) return 0;
    if (!m_rowsStarted || origin.x != m_origin.x || origin.y != m_origin.y) {
        m_origin = origin;
        m_rows.assign(static_cast<std::size_t>(m_width) * m_height * 3, 0);
        m_ready.assign(static_cast<std::size_t>(m_height), 0);
        m_rowsStarted = true;
    }
    const int w = image->GetWidth(), h = image->GetHeight();
    // The part of dest inside the cache's block.
    const int x0 = std::max<int>(dest.left, origin.x), x1 = std::min<int>(dest.right, origin.x + m_width);
    const int y0 = std::max<int>(dest.top, origin.y), y1 = std::min<int>(dest.bottom, origin.y + m_height);
    if (x0 >= x1 || y0 >= y1) return 0;
    const std::size_t stride = static_cast<std::size_t>(m_width) * 3;
    for (int vy = y0; vy < y1; ++vy) {
        const int r = vy - origin.y;
        if (m_ready[r]) continue;
        const int sy = std::min(h - 1, srcTop + static_cast<int>(r / zoom));
        const int memRow = std::max(0, h - 1 - sy);
        std::uint8_t* out = &m_rows[r * stride];
        for (int x = 0; x < m_width; ++x) {
            const int sx = std::min(w - 1, srcLeft + static_cast<int>(x / zoom));
            ReadPixelBGR(image, sx, memRow, nullptr, out + x * 3);
        }
        if (gamma && gamma->GetGamma() != 1.0) gamma->ApplyToBGR(out, m_width);
        if (cm.get()) cm->TransformBitsInPlace(out, 1, m_width, static_cast<int>(stride));
        m_ready[r] = 1;
    }
    DrawBGRRows(dc, x0, y0, x1 - x0, y1 - y0, &m_rows[(y0 - origin.y) * stride + (x0 - origin.x) * 3], stride);
    return 1;
}

int ZoomLineCache::DrawSmooth(ui::DC& dc, const RECT& dest, const CDIBPtr& image, const RECT& source,
                              const CGammaTable* gamma, const ColorManagerPtr& cm) {
    const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    if (!image || dw <= 0 || dh <= 0) return 0;
    if (m_smooth.empty() || std::memcmp(&m_smoothDest, &dest, sizeof dest) != 0) {
        // The averaged block, made once for this destination and kept.
        ScaledOutput out;
        if (!ScaleBitsReduce(dw, dh, &image->GetInfo()->bmiHeader, image->GetBits(), image->GetPalette(), source.left,
                             source.top, source.right - source.left, source.bottom - source.top, true, ClipOverlay{},
                             gamma, cm.get() ? MakeDrawingColorTransform(cm) : ColorManagerHandle(), out))
            return 0;
        m_smoothDest = dest;
        m_smoothStride = static_cast<std::size_t>(out.Stride);
        m_smooth.assign(out.Bits, out.Bits + m_smoothStride * dh);
    }
    DrawBGRRows(dc, dest.left, dest.top, dw, dh, m_smooth.data(), m_smoothStride);
    return 1;
}
