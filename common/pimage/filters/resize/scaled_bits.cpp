#include "common/pimage/filters/resize/scaled_bits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/par/par.h"

void ApplyClipOverlay(uint8_t& red, uint8_t& green, uint8_t& blue, int shadow, int highlight) {
    const int h = (red >= highlight) + (green >= highlight) + (blue >= highlight);
    if (h > 0) {
        const double f = h / 3.0;
        red = static_cast<uint8_t>(red * (1.0 - f) + f * 255.0);
        green = static_cast<uint8_t>(green * (1.0 - f));
        blue = static_cast<uint8_t>(blue * (1.0 - f));
        return;
    }
    const int s = (red <= shadow) + (green <= shadow) + (blue <= shadow);
    if (s > 0) {
        const double f = s / 3.0;
        green = static_cast<uint8_t>(green * (1.0 - f) + f * 255.0);
        red = static_cast<uint8_t>(red * (1.0 - f));
        blue = static_cast<uint8_t>(blue * (1.0 - f));
    }
}

std::unique_ptr<int[]> BuildRunTable(int larger, int smaller) {
    auto runs = std::make_unique<int[]>(static_cast<size_t>(smaller) + 1);
    for (int k = 0; k < larger; ++k) {
        const long long slot = ((k + 1LL) * smaller - 1) / larger;
        ++runs[slot];
    }
    return runs;
}

void FetchPixelBGR(int bitCount, const RGBQUAD* colors, const uint8_t* bits, int column, int row, int stride,
                   const uint8_t** out, uint8_t* scratch) {
    const uint8_t* line = bits + static_cast<ptrdiff_t>(row) * stride;
    switch (bitCount) {
    case 1: *out = &colors[(line[column >> 3] >> (7 - (column & 7))) & 1].rgbBlue; return;
    case 4: *out = &colors[(column & 1) ? (line[column >> 1] & 0x0F) : (line[column >> 1] >> 4)].rgbBlue; return;
    case 8: *out = &colors[line[column]].rgbBlue; return;
    case 15:
    case 16: {
        const unsigned v = line[column * 2] | (line[column * 2 + 1] << 8);
        scratch[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        scratch[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        scratch[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        *out = scratch;
        return;
    }
    case 24: *out = line + column * 3; return;
    default: *out = line + column * 4; return;
    }
}

namespace {

struct Source {
    const BITMAPINFOHEADER* header;
    const uint8_t* bits;
    const RGBQUAD* colors;
    int width, height;  // of the bitmap
    int stride;
    int bitCount;
    int firstRow;  // memory row of the rectangle's first produced row
};

constexpr int kMaxSide = 1 << 20;

bool SupportedDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Common checks and output set-up. The rectangle must lie inside the bitmap
// (rows and columns are read without further checks by the scalers).
bool SetUp(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors, int sx, int sy,
           int sw, int sh, bool bottomUp, int extraRows, Source& src, ScaledOutput& out) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !header || !bits) return false;
    // Destination and bitmap sizes beyond any picture: their row sizes would
    // overflow the int arithmetic and size the buffers wrongly.
    if (dw > kMaxSide || dh > kMaxSide || header->biWidth > kMaxSide || std::labs(header->biHeight) > kMaxSide)
        return false;
    src.bitCount = header->biBitCount;
    if (!SupportedDepth(src.bitCount) || (src.bitCount <= 8 && !colors)) return false;
    src.header = header;
    src.bits = bits;
    src.colors = colors;
    src.width = header->biWidth;
    src.height = static_cast<int>(std::labs(header->biHeight));
    if (src.width <= 0 || src.height <= 0) return false;
    if (sx < 0 || sy < 0 || sx + static_cast<long long>(sw) > src.width || sy + static_cast<long long>(sh) > src.height)
        return false;
    src.stride = ((src.width * src.bitCount + 31) >> 3) & ~3;
    src.firstRow = bottomUp ? src.height - sy - sh : sy;
    if (src.firstRow < 0) return false;
    out.Stride = ((dw * 24 + 31) >> 3) & ~3;
    out.Header = BITMAPINFOHEADER{};
    out.Header.biSize = 40;
    out.Header.biWidth = dw;
    out.Header.biHeight = bottomUp ? -dh : dh;
    out.Header.biPlanes = 1;
    out.Header.biBitCount = 24;
    const size_t bytes = static_cast<size_t>(out.Stride) * (static_cast<size_t>(dh) + extraRows);
    out.Buffer.reset(new (std::nothrow) uint8_t[bytes]);
    if (!out.Buffer) return false;
    std::memset(out.Buffer.get(), 0, bytes);
    out.Bits = out.Buffer.get() + static_cast<size_t>(out.Stride) * extraRows;
    return true;
}

void Finish(int dw, int dh, const CGammaTable* gamma, const ColorManagerHandle& cm, ScaledOutput& out) {
    if (gamma)
        for (int r = 0; r < dh; ++r) gamma->ApplyToBGR(out.Bits + static_cast<size_t>(r) * out.Stride, dw);
    if (cm) cm->TransformBGRBuffer(dh, dw, out.Stride, out.Bits);
}

inline uint8_t* OutRow(ScaledOutput& out, int dh, int produced) {
    return out.Bits + static_cast<size_t>(dh - 1 - produced) * out.Stride;
}

// Channel sums of a block of cols x rows pixels from (column, memory row).
void SumBlock(const Source& s, int column, int row, int cols, int rows, int sum[3]) {
    uint8_t scratch[3];
    const uint8_t* p;
    sum[0] = sum[1] = sum[2] = 0;
    for (int r = 0; r < rows; ++r) {
        const int mr = std::min(row + r, s.height - 1);
        for (int c = 0; c < cols; ++c) {
            int col = column + c;
            if (s.bitCount == 1) {
                // The byte index is limited to the row's last byte.
                const int lastByte = s.stride - 1;
                if ((col >> 3) > lastByte) col = lastByte * 8 + (col & 7);
            } else {
                col = std::min(col, s.width - 1);
            }
            FetchPixelBGR(s.bitCount, s.colors, s.bits, col, mr, s.stride, &p, scratch);
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
}

}  // namespace

bool ScaleBitsReplicate(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors,
                        int sx, int sy, int sw, int sh, bool bottomUp, const ClipOverlay& overlay,
                        const CGammaTable* gamma, const ColorManagerHandle& cm, ScaledOutput& out) {
    Source s;
    if (dw < sw || dh < sh) return false;  // magnification (or 1:1) only
    if (!SetUp(dw, dh, header, bits, colors, sx, sy, sw, sh, bottomUp, 0, s, out)) return false;
    auto colRuns = BuildRunTable(dw, sw);
    auto rowRuns = BuildRunTable(dh, sh);
    int produced = 0;
    uint8_t scratch[3];
    const uint8_t* p;
    for (int r = 0; r < sh; ++r) {
        const int memRow = s.firstRow + r;
        for (int rr = 0; rr < rowRuns[r]; ++rr, ++produced) {
            uint8_t* d = OutRow(out, dh, produced);
            for (int c = 0; c < sw; ++c) {
                FetchPixelBGR(s.bitCount, s.colors, s.bits, sx + c, memRow, s.stride, &p, scratch);
                uint8_t b = p[0], g = p[1], rd = p[2];
                if (overlay.On()) ApplyClipOverlay(rd, g, b, overlay.Shadow, overlay.Highlight);
                for (int k = 0; k < colRuns[c]; ++k, d += 3) {
                    d[0] = b;
                    d[1] = g;
                    d[2] = rd;
                }
            }
        }
    }
    Finish(dw, dh, gamma, cm, out);
    return true;
}

bool ScaleBitsLinear(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors, int sx,
                     int sy, int sw, int sh, bool bottomUp, const CGammaTable* gamma, const ColorManagerHandle& cm,
                     ScaledOutput& out) {
    Source s;
    if (dw < sw || dh < sh) return false;  // magnification (or 1:1) only
    if (!SetUp(dw, dh, header, bits, colors, sx, sy, sw, sh, bottomUp, 1, s, out)) return false;
    const int zx = dw / sw, zy = dh / sh;
    const int stepX[2] = {zx ? (1 << 23) / zx : 1, (1 << 23) / (zx + 1)};
    const int stepY[2] = {zy ? (1 << 23) / zy : 1, (1 << 23) / (zy + 1)};
    auto colRuns = BuildRunTable(dw, sw);
    auto rowRuns = BuildRunTable(dh, sh);
    // First output line of every listed row, counted from the buffer's top.
    std::vector<int> firstLine(static_cast<size_t>(sh) + 1);
    int line = dh;
    for (int e = 0; e <= sh; ++e) {
        firstLine[e] = line;
        if (e < sh) line -= rowRuns[e];
    }
    uint8_t* base = out.Buffer.get();
    const int stride = out.Stride;
    par::For(sh + 1, 0, [&](par::BlockContext& ctx) {
        uint8_t scratch0[3], scratch1[3];
        for (long long e = ctx.begin(); e < ctx.end(); ++e) {
            const int memRow = std::min(s.firstRow + static_cast<int>(e), s.height - 1);
            uint8_t* d = base + static_cast<size_t>(firstLine[e]) * stride;
            int col = sx;
            for (int c = 0; c < sw; ++c) {
                const uint8_t *cur, *next;
                FetchPixelBGR(s.bitCount, s.colors, s.bits, col, memRow, s.stride, &cur, scratch0);
                const int ncol = col < s.width - 1 ? col + 1 : col;
                FetchPixelBGR(s.bitCount, s.colors, s.bits, ncol, memRow, s.stride, &next, scratch1);
                const int run = colRuns[c];
                const int step = stepX[run == zx ? 0 : 1];
                for (int k = 0; k < run; ++k, d += 3)
                    for (int ch = 0; ch < 3; ++ch)
                        d[ch] = static_cast<uint8_t>(((cur[ch] << 23) + k * (next[ch] - cur[ch]) * step) >> 23);
                if (col < s.width - 1) ++col;
            }
        }
    });
    par::For(dw, 0, [&](par::BlockContext& ctx) {
        for (long long x = ctx.begin(); x < ctx.end(); ++x)
            for (int e = 0; e < sh; ++e) {
                const int run = rowRuns[e];
                const int step = stepY[run == zy ? 0 : 1];
                const uint8_t* from = base + static_cast<size_t>(firstLine[e]) * stride + x * 3;
                const uint8_t* to = base + static_cast<size_t>(firstLine[e + 1]) * stride + x * 3;
                for (int k = 1; k < run; ++k) {
                    uint8_t* d = base + static_cast<size_t>(firstLine[e] - k) * stride + x * 3;
                    for (int ch = 0; ch < 3; ++ch)
                        d[ch] = static_cast<uint8_t>(((from[ch] << 23) + k * (to[ch] - from[ch]) * step) >> 23);
                }
            }
    });
    Finish(dw, dh, gamma, cm, out);
    return true;
}

bool ScaleBitsReduce(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors,
                     int sx, int sy, int sw, int sh, bool bottomUp, const ClipOverlay& overlay,
                     const CGammaTable* gamma, const ColorManagerHandle& cm, ScaledOutput& out) {
    Source s;
    if (!SetUp(dw, dh, header, bits, colors, sx, sy, sw, sh, bottomUp, 0, s, out)) return false;
    // A direction drawn larger than its source (mixed scaling) samples the
    // nearest lower source pixel one by one.
    std::vector<int> colStart(dw), colRun(dw), rowRun(dh);
    if (sw >= dw) {
        auto runs = BuildRunTable(sw, dw);
        int c = sx;
        for (int X = 0; X < dw; ++X) {
            colStart[X] = c;
            colRun[X] = runs[X];
            c += runs[X];
        }
    } else {
        for (int X = 0; X < dw; ++X) {
            colStart[X] = sx + static_cast<int>(static_cast<long long>(X) * sw / dw);
            colRun[X] = 1;
        }
    }
    if (sh >= dh) {
        auto runs = BuildRunTable(sh, dh);
        for (int Y = 0; Y < dh; ++Y) rowRun[Y] = runs[Y];
    } else {
        std::fill(rowRun.begin(), rowRun.end(), 1);
    }
    const double xStep = static_cast<double>(sw) / dw, yStep = static_cast<double>(sh) / dh;
    const int lastRectCol = sx + sw - 1, lastRectRow = s.firstRow + sh - 1;
    par::For(dh, 0, [&](par::BlockContext& ctx) {
        uint8_t scratch[3];
        for (long long Y = ctx.begin(); Y < ctx.end(); ++Y) {
            const double y = s.firstRow + Y * yStep;
            const int row = std::min(static_cast<int>(y), lastRectRow);
            const int qy = static_cast<int>((y - std::floor(y)) * 4.0);
            uint8_t* d = OutRow(out, dh, static_cast<int>(Y));
            double xd = sx;
            for (int X = 0; X < dw; ++X, d += 3, xd += xStep) {
                const int k = std::min(colRun[X], rowRun[Y]);
                const int col = colStart[X];
                int sum[3];
                int v[3];
                if (k >= 2 || s.bitCount == 1) {
                    const int n = k >= 8 ? 8 : k >= 4 ? 4 : 2;
                    const int shift = k >= 8 ? 6 : k >= 4 ? 4 : 2;
                    if (s.bitCount == 1 && n == 2 && Y == dh - 1) {
                        SumBlock(s, col, row, 2, 1, sum);
                        for (int c = 0; c < 3; ++c) v[c] = sum[c] >> 1;
                    } else {
                        SumBlock(s, col, row, n, n, sum);
                        for (int c = 0; c < 3; ++c) v[c] = sum[c] >> shift;
                    }
                } else if (s.bitCount == 24) {
                    // Bilinear sample in quarters at the exact position.
                    const int ix = std::min(static_cast<int>(xd), lastRectCol);
                    const int qx = static_cast<int>((xd - std::floor(xd)) * 4.0);
                    const uint8_t* r0 = s.bits + static_cast<size_t>(row) * s.stride;
                    const uint8_t* r1 = row < lastRectRow ? r0 + s.stride : r0;
                    const int x1 = ix < lastRectCol ? ix + 1 : ix;
                    for (int c = 0; c < 3; ++c) {
                        const int p00 = r0[ix * 3 + c], p01 = r0[x1 * 3 + c];
                        const int p10 = r1[ix * 3 + c], p11 = r1[x1 * 3 + c];
                        v[c] = (p00 * (4 - qx) * (4 - qy) + p01 * qx * (4 - qy) + p10 * (4 - qx) * qy +
                                p11 * qx * qy) /
                               16;
                    }
                } else {
                    const uint8_t* p;
                    FetchPixelBGR(s.bitCount, s.colors, s.bits, col, row, s.stride, &p, scratch);
                    for (int c = 0; c < 3; ++c) v[c] = p[c];
                }
                uint8_t b = static_cast<uint8_t>(v[0]), g = static_cast<uint8_t>(v[1]), r = static_cast<uint8_t>(v[2]);
                if (overlay.On()) ApplyClipOverlay(r, g, b, overlay.Shadow, overlay.Highlight);
                d[0] = b;
                d[1] = g;
                d[2] = r;
            }
        }
    });
    Finish(dw, dh, gamma, cm, out);
    return true;
}
