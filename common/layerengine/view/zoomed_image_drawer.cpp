#include "common/layerengine/view/zoomed_image_drawer.h"

#include "common/pimage/draw/scaled_draw.h"

#include <algorithm>
#include <cstring>

namespace {

// Spreads `source` items over `dest` slots with an integer error term: each
// slot's run length and the first item it stands for.
void Spread(int source, int dest, std::vector<std::int32_t>& runs, std::vector<std::int32_t>& first) {
    runs.assign(size_t(std::max(0, dest)), 0);
    first.assign(runs.size(), 0);
    int at = 0, error = 0;
    for (int k = 0; k < dest; ++k) {
        first[size_t(k)] = at;
        int run = source / dest;
        error += source % dest;
        if (error >= dest) {
            error -= dest;
            ++run;
        }
        runs[size_t(k)] = run;
        at += run;
    }
}

int Stride24(int width) { return (width * 3 + 3) & ~3; }

}  // namespace

CZoomedImageDrawer::CZoomedImageDrawer(int sourceWidth, int sourceHeight)
    : m_sourceWidth(sourceWidth), m_sourceHeight(sourceHeight) {}

void CZoomedImageDrawer::SourcePixel(const BITMAPINFOHEADER* h, const RGBQUAD* palette, const std::uint8_t* bits,
                                     int x, int y, int* bgr) const {
    const int w = h->biWidth, ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, ht - 1);
    const int bpp = h->biBitCount;
    const std::ptrdiff_t stride = ((std::ptrdiff_t(w) * bpp + 31) / 32) * 4;
    const int memRow = h->biHeight < 0 ? y : ht - 1 - y;
    const std::uint8_t* row = bits + memRow * stride;
    auto fromPalette = [&](int index) {
        if (palette) {
            bgr[0] = palette[index].rgbBlue;
            bgr[1] = palette[index].rgbGreen;
            bgr[2] = palette[index].rgbRed;
        } else {
            bgr[0] = bgr[1] = bgr[2] = index;
        }
    };
    switch (bpp) {
        case 1: fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: fromPalette((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
        case 8: fromPalette(row[x]); break;
        case 15:
        case 16: {
            const int v = row[x * 2] | (row[x * 2 + 1] << 8);
            bgr[0] = (v & 31) << 3;
            bgr[1] = ((v >> 5) & 31) << 3;
            bgr[2] = ((v >> 10) & 31) << 3;
            break;
        }
        default: {
            const std::uint8_t* p = row + x * (bpp / 8);
            bgr[0] = p[0];
            bgr[1] = p[1];
            bgr[2] = p[2];
        }
    }
}

void CZoomedImageDrawer::Pixel(const BITMAPINFOHEADER* h, const RGBQUAD* palette, const std::uint8_t* bits, int sx,
                               int sy, int n, std::uint8_t* out) const {
    // n below 2 (or a 1-bit source): the pixel; 2..3: 2 x 2; 4..7: 4 x 4;
    // 8 and more: 8 x 8.
    const int block = n < 2 || h->biBitCount == 1 ? 1 : (n < 4 ? 2 : (n < 8 ? 4 : 8));
    const int shift = block == 2 ? 2 : (block == 4 ? 4 : (block == 8 ? 6 : 0));
    int sum[3] = {0, 0, 0};
    for (int j = 0; j < block; ++j)
        for (int i = 0; i < block; ++i) {
            int bgr[3];
            SourcePixel(h, palette, bits, sx + i, sy + j, bgr);
            for (int c = 0; c < 3; ++c) sum[c] += bgr[c];
        }
    for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(sum[c] >> shift);
}

int CZoomedImageDrawer::Present(ui::DC* dc, int dx, int dy, int w, int h, std::vector<std::uint8_t>& buffer,
                                int stride, bool topDown, const PostProcess& post) {
    if (post) post(buffer.data(), w, h, stride);
    if (!dc) return h;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = topDown ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    return SetDIBitsToDevice(dc, dx, dy, w, h, 0, 0, 0, h, buffer.data(), &info, DIB_RGB_COLORS);
}

int CZoomedImageDrawer::DrawReduced(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                                    const RGBQUAD* palette, const std::uint8_t* bits, int sx, int sy, int sw, int sh,
                                    bool topDown, const RowTransform& transform, const PostProcess& post) {
    if (!header || !bits || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
    std::vector<std::int32_t> firstColumns, firstRows;
    Spread(sw, dw, m_columnRuns, firstColumns);
    Spread(sh, dh, m_rowRuns, firstRows);
    m_runRows = dh;
    m_columnMap.assign(size_t(std::max(dw, 1)), -1);
    m_rowMap.assign(size_t(std::max(dh, 1)), -1);
    const int stride = Stride24(dw);
    std::vector<std::uint8_t> buffer(size_t(stride) * dh, 0);
    for (int r = 0; r < dh; ++r) {
        const int sourceRow = sy + firstRows[size_t(r)];
        m_rowMap[size_t(r)] = std::int16_t(sourceRow);
        // Buffer rows in the order they are handed over.
        std::uint8_t* out = buffer.data() + size_t(topDown ? r : dh - 1 - r) * stride;
        for (int c = 0; c < dw; ++c) {
            const int sourceColumn = sx + firstColumns[size_t(c)];
            m_columnMap[size_t(c)] = std::int16_t(sourceColumn);
            const int n = std::min(m_columnRuns[size_t(c)], m_rowRuns[size_t(r)]);
            Pixel(header, palette, bits, sourceColumn, sourceRow, n, out + c * 3);
        }
        if (transform) transform(out, dw);
    }
    return Present(dc, dx, dy, dw, dh, buffer, stride, topDown, post);
}

int CZoomedImageDrawer::DrawReducedPart(ui::DC* dc, int dx, int dy, int clipX, int clipY, int width, int height,
                                        const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                                        const std::uint8_t* bits, const RowTransform& transform,
                                        const PostProcess& post) {
    if (!header || !bits || width <= 0 || height <= 0 || m_columnMap.empty() || m_rowMap.empty()) return 0;
    const int stride = Stride24(width);
    std::vector<std::uint8_t> buffer(size_t(stride) * height, 0);
    for (int r = 0; r < height; ++r) {
        const int destRow = clipY + r;
        std::uint8_t* out = buffer.data() + size_t(height - 1 - r) * stride;
        if (destRow < 0 || destRow >= int(m_rowMap.size()) || m_rowMap[size_t(destRow)] < 0) continue;
        for (int c = 0; c < width; ++c) {
            const int destColumn = clipX + c;
            if (destColumn < 0 || destColumn >= int(m_columnMap.size()) || m_columnMap[size_t(destColumn)] < 0)
                continue;
            const int n = std::min(m_columnRuns[size_t(destColumn)], m_rowRuns[size_t(destRow)]);
            Pixel(header, palette, bits, m_columnMap[size_t(destColumn)], m_rowMap[size_t(destRow)], n, out + c * 3);
        }
        if (transform) transform(out, width);
    }
    return Present(dc, dx, dy, width, height, buffer, stride, false, post);
}

void CZoomedImageDrawer::BuildRow(std::uint8_t* out, int row, int dw, int dh, const BITMAPINFOHEADER* header,
                                  const std::uint8_t* bits, int sx, int sy, int sw, int sh) {
    if (int(m_columnMap.size()) < dw) m_columnMap.assign(size_t(dw), -1);
    if (int(m_rowMap.size()) < dh) m_rowMap.assign(size_t(dh), -1);
    // Nearest source row and columns by the same error-term stepping.
    const int sourceRow = sy + int((long long)row * sh / dh);
    m_rowMap[size_t(row)] = std::int16_t(sourceRow);
    int at = sx, error = 0;
    for (int c = 0; c < dw; ++c) {
        m_columnMap[size_t(c)] = std::int16_t(at);
        int bgr[3];
        SourcePixel(header, nullptr, bits, at, sourceRow, bgr);
        out[c * 3] = std::uint8_t(bgr[0]);
        out[c * 3 + 1] = std::uint8_t(bgr[1]);
        out[c * 3 + 2] = std::uint8_t(bgr[2]);
        error += sw;
        while (error >= dw) {
            error -= dw;
            ++at;
        }
    }
}

int CZoomedImageDrawer::DrawMapped(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                                   const std::uint8_t* bits, int sx, int sy, int sw, int sh,
                                   const RowTransform& transform, const PostProcess& post) {
    if (!header || !bits || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
    const int bpp = header->biBitCount;
    if (bpp != 24 && bpp != 16 && bpp != 15) return 0;
    const int stride = Stride24(dw);
    std::vector<std::uint8_t> row(size_t(stride), 0);
    int drawn = 0;
    for (int r = 0; r < dh; ++r) {
        BuildRow(row.data(), r, dw, dh, header, bits, sx, sy, sw, sh);
        if (transform) transform(row.data(), dw);
        if (bpp == 24 && post) post(row.data(), dw, 1, stride);
        if (!dc) {
            ++drawn;
            continue;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = dw;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        drawn += SetDIBitsToDevice(dc, dx, dy + r, dw, 1, 0, 0, 0, 1, row.data(), &info, DIB_RGB_COLORS);
    }
    return drawn;
}
