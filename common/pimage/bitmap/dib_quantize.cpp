#include "common/pimage/bitmap/dib_quantize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Inverse colour map blocks: 4 x 8 x 4 histogram cells.
constexpr int kBoxB = 4, kBoxG = 8, kBoxR = 4;

// The ordered-dither matrices, one per channel: the 8 x 8 Bayer matrix, the
// same with its rows rotated to start at its sixth row, and a third
// arrangement of its own.
constexpr std::uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                       {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                       {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                       {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
constexpr std::uint8_t kThird[8][8] = {{44, 28, 35, 19, 47, 31, 32, 16}, {4, 52, 11, 59, 7, 55, 8, 56},
                                       {36, 20, 43, 27, 39, 23, 50, 24}, {14, 62, 1, 49, 13, 61, 2, 50},
                                       {46, 30, 33, 17, 45, 29, 34, 18}, {6, 54, 9, 57, 5, 53, 10, 58},
                                       {38, 22, 41, 26, 37, 21, 42, 26}, {12, 60, 3, 51, 15, 63, 0, 48}};

int DitherValue(int matrix, int row, int column) {
    if (matrix == 0) return kBayer[row][column];
    if (matrix == 1) return kBayer[(row + 5) & 7][column];
    return kThird[row][column];
}

}  // namespace

void BuildGammaMap(double gamma, std::uint8_t map[256]) {
    const double g = gamma == 0.0 ? 1.0 : gamma;
    for (int i = 0; i < 256; ++i)
        map[i] = g == 1.0 ? static_cast<std::uint8_t>(i)
                          : static_cast<std::uint8_t>(255.0 * std::pow(i / 255.0, 1.0 / g));
}

// ---- COptimalPaletteQuantizer ---------------------------------------------------------

COptimalPaletteQuantizer::COptimalPaletteQuantizer() {
    // Errors up to 15 pass whole, up to 47 at half rate, larger ones stop at 32.
    int out = 0, in = 0;
    for (; in < 16; ++in, ++out) {
        m_errorLimitTable[255 + in] = out;
        m_errorLimitTable[255 - in] = -out;
    }
    for (; in < 48; ++in, out += (in & 1) ? 0 : 1) {
        m_errorLimitTable[255 + in] = out;
        m_errorLimitTable[255 - in] = -out;
    }
    for (; in <= 255; ++in) {
        m_errorLimitTable[255 + in] = out;
        m_errorLimitTable[255 - in] = -out;
    }
}

COptimalPaletteQuantizer* COptimalPaletteQuantizer::Init(int colorCount, int dither, int width,
                                                         const std::uint8_t* initialPalette) {
    m_colorCount = std::clamp(colorCount, 1, 256);
    m_width = std::max(width, 0);
    m_dither = dither ? 1 : 0;
    std::memset(m_palette, 0, sizeof(m_palette));
    if (initialPalette)
        for (int i = 0; i < m_colorCount; ++i)
            for (int c = 0; c < 3; ++c) m_palette[c][i] = initialPalette[3 * i + c];
    m_histogram.assign(32 * 64 * 32, 0);
    m_rightToLeft = 0;
    if (m_dither) m_errors.assign(static_cast<size_t>(m_width + 2) * 3, 0);
    m_mapRow = m_dither ? &COptimalPaletteQuantizer::MapDither : &COptimalPaletteQuantizer::MapPlain;
    return this;
}

void COptimalPaletteQuantizer::AddRow(const std::uint8_t* row) {
    for (int x = 0; x < m_width; ++x, row += 3) {
        std::uint16_t& c = Cell(row[0] >> 3, row[1] >> 2, row[2] >> 3);
        if (c != 0xFFFF) ++c;
    }
}

void COptimalPaletteQuantizer::UpdateBox(Box& box) {
    auto any = [&](int b0, int b1, int g0, int g1, int r0, int r1) {
        for (int b = b0; b <= b1; ++b)
            for (int g = g0; g <= g1; ++g)
                for (int r = r0; r <= r1; ++r)
                    if (Cell(b, g, r)) return true;
        return false;
    };
    if (box.c0max > box.c0min) {
        for (int b = box.c0min; b <= box.c0max; ++b)
            if (any(b, b, box.c1min, box.c1max, box.c2min, box.c2max)) {
                box.c0min = b;
                break;
            }
        for (int b = box.c0max; b >= box.c0min; --b)
            if (any(b, b, box.c1min, box.c1max, box.c2min, box.c2max)) {
                box.c0max = b;
                break;
            }
    }
    if (box.c1max > box.c1min) {
        for (int g = box.c1min; g <= box.c1max; ++g)
            if (any(box.c0min, box.c0max, g, g, box.c2min, box.c2max)) {
                box.c1min = g;
                break;
            }
        for (int g = box.c1max; g >= box.c1min; --g)
            if (any(box.c0min, box.c0max, g, g, box.c2min, box.c2max)) {
                box.c1max = g;
                break;
            }
    }
    if (box.c2max > box.c2min) {
        for (int r = box.c2min; r <= box.c2max; ++r)
            if (any(box.c0min, box.c0max, box.c1min, box.c1max, r, r)) {
                box.c2min = r;
                break;
            }
        for (int r = box.c2max; r >= box.c2min; --r)
            if (any(box.c0min, box.c0max, box.c1min, box.c1max, r, r)) {
                box.c2max = r;
                break;
            }
    }
    const int d0 = 8 * (box.c0max - box.c0min), d1 = 12 * (box.c1max - box.c1min), d2 = 16 * (box.c2max - box.c2min);
    box.volume = d0 * d0 + d1 * d1 + d2 * d2;
    int count = 0;
    for (int b = box.c0min; b <= box.c0max; ++b)
        for (int g = box.c1min; g <= box.c1max; ++g)
            for (int r = box.c2min; r <= box.c2max; ++r)
                if (Cell(b, g, r)) ++count;
    box.colorCount = count;
}

void COptimalPaletteQuantizer::BoxColor(const Box& box, int index) {
    long long total = 0, sb = 0, sg = 0, sr = 0;
    for (int b = box.c0min; b <= box.c0max; ++b)
        for (int g = box.c1min; g <= box.c1max; ++g)
            for (int r = box.c2min; r <= box.c2max; ++r) {
                const long long n = Cell(b, g, r);
                if (!n) continue;
                total += n;
                sb += n * (b * 8 + 4);
                sg += n * (g * 4 + 2);
                sr += n * (r * 8 + 4);
            }
    if (total == 0) total = 1;  // an image without rows: black
    m_palette[0][index] = static_cast<std::uint8_t>((sb + total / 2) / total);
    m_palette[1][index] = static_cast<std::uint8_t>((sg + total / 2) / total);
    m_palette[2][index] = static_cast<std::uint8_t>((sr + total / 2) / total);
}

void COptimalPaletteQuantizer::BuildPalette() {
    std::vector<Box> boxes;
    boxes.reserve(256);
    boxes.push_back(Box{0, 31, 0, 63, 0, 31, 0, 0});
    UpdateBox(boxes[0]);
    while (static_cast<int>(boxes.size()) < m_colorCount) {
        int pick = -1;
        if (static_cast<int>(boxes.size()) * 2 <= m_colorCount) {
            int best = 0;
            for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
                if (boxes[i].colorCount > best && boxes[i].volume > 0) {
                    best = boxes[i].colorCount;
                    pick = i;
                }
        } else {
            int best = 0;
            for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
                if (boxes[i].volume > best) {
                    best = boxes[i].volume;
                    pick = i;
                }
        }
        if (pick < 0) break;
        Box& b1 = boxes[pick];
        Box b2 = b1;
        const int l0 = 8 * (b1.c0max - b1.c0min), l1 = 12 * (b1.c1max - b1.c1min), l2 = 16 * (b1.c2max - b1.c2min);
        if (l0 > l1 && l0 > l2) {
            const int split = (b1.c0max + b1.c0min) / 2;
            b1.c0max = split;
            b2.c0min = split + 1;
        } else if (l1 >= l2) {
            const int split = (b1.c1max + b1.c1min) / 2;
            b1.c1max = split;
            b2.c1min = split + 1;
        } else {
            const int split = (b1.c2max + b1.c2min) / 2;
            b1.c2max = split;
            b2.c2min = split + 1;
        }
        UpdateBox(b1);
        UpdateBox(b2);
        boxes.push_back(b2);
    }
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) BoxColor(boxes[i], i);
    m_colorCount = static_cast<int>(boxes.size());
    std::fill(m_histogram.begin(), m_histogram.end(), 0);
}

void COptimalPaletteQuantizer::SetPalette(const sys::RGBQUAD* palette) {
    for (int i = 0; i < m_colorCount; ++i) {
        m_palette[0][i] = palette[i].rgbBlue;
        m_palette[1][i] = palette[i].rgbGreen;
        m_palette[2][i] = palette[i].rgbRed;
    }
    std::fill(m_histogram.begin(), m_histogram.end(), 0);
}

int COptimalPaletteQuantizer::GetPalette(sys::RGBQUAD* palette) const {
    for (int i = 0; i < m_colorCount; ++i)
        palette[i] = sys::RGBQUAD{m_palette[0][i], m_palette[1][i], m_palette[2][i], 0};
    return m_colorCount;
}

void COptimalPaletteQuantizer::FillInverseBlock(int cb, int cg, int cr) {
    // Cell coordinates of the block's first cell and the block's extent in
    // sample units around the first cell's centre.
    const int b0 = (cb / kBoxB) * kBoxB, g0 = (cg / kBoxG) * kBoxG, r0 = (cr / kBoxR) * kBoxR;
    const int minB = b0 * 8 + 4, maxB = minB + 24, cenB = (minB + maxB) >> 1;
    const int minG = g0 * 4 + 2, maxG = minG + 28, cenG = (minG + maxG) >> 1;
    const int minR = r0 * 8 + 4, maxR = minR + 24, cenR = (minR + maxR) >> 1;
    auto span = [](int x, int lo, int hi, int centre, int scale, long long& mind, long long& maxd) {
        long long t;
        if (x < lo) {
            t = static_cast<long long>(x - lo) * scale;
            mind += t * t;
            t = static_cast<long long>(x - hi) * scale;
            maxd += t * t;
        } else if (x > hi) {
            t = static_cast<long long>(x - hi) * scale;
            mind += t * t;
            t = static_cast<long long>(x - lo) * scale;
            maxd += t * t;
        } else {
            t = static_cast<long long>(x <= centre ? x - hi : x - lo) * scale;
            maxd += t * t;
        }
    };
    std::vector<long long> minDist(m_colorCount);
    long long minMax = -1;
    for (int i = 0; i < m_colorCount; ++i) {
        long long mind = 0, maxd = 0;
        span(m_palette[0][i], minB, maxB, cenB, 1, mind, maxd);
        span(m_palette[1][i], minG, maxG, cenG, 3, mind, maxd);
        span(m_palette[2][i], minR, maxR, cenR, 2, mind, maxd);
        minDist[i] = mind;
        if (minMax < 0 || maxd < minMax) minMax = maxd;
    }
    std::uint8_t best[kBoxB][kBoxG][kBoxR];
    long long bestDist[kBoxB][kBoxG][kBoxR];
    for (auto& p : bestDist)
        for (auto& q : p)
            for (auto& d : q) d = 0x7FFFFFFFFFFFLL;
    for (int i = 0; i < m_colorCount; ++i) {
        if (minDist[i] > minMax) continue;
        for (int ib = 0; ib < kBoxB; ++ib) {
            const long long db = minB + ib * 8 - m_palette[0][i];
            for (int ig = 0; ig < kBoxG; ++ig) {
                const long long dg = 3 * (minG + ig * 4 - m_palette[1][i]);
                for (int ir = 0; ir < kBoxR; ++ir) {
                    const long long dr = 2 * (minR + ir * 8 - m_palette[2][i]);
                    const long long d = db * db + dg * dg + dr * dr;
                    if (d < bestDist[ib][ig][ir]) {
                        bestDist[ib][ig][ir] = d;
                        best[ib][ig][ir] = static_cast<std::uint8_t>(i);
                    }
                }
            }
        }
    }
    for (int ib = 0; ib < kBoxB; ++ib)
        for (int ig = 0; ig < kBoxG; ++ig)
            for (int ir = 0; ir < kBoxR; ++ir) Cell(b0 + ib, g0 + ig, r0 + ir) = static_cast<std::uint16_t>(best[ib][ig][ir] + 1);
}

int COptimalPaletteQuantizer::Lookup(int b, int g, int r) {
    std::uint16_t& c = Cell(b >> 3, g >> 2, r >> 3);
    if (c == 0) FillInverseBlock(b >> 3, g >> 2, r >> 3);
    return c - 1;
}

void COptimalPaletteQuantizer::MapRow(const std::uint8_t* src, std::uint8_t* dst, int width) {
    if (m_mapRow) (this->*m_mapRow)(src, dst, width);
}

void COptimalPaletteQuantizer::MapPlain(const std::uint8_t* src, std::uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x, src += 3) dst[x] = static_cast<std::uint8_t>(Lookup(src[0], src[1], src[2]));
}

void COptimalPaletteQuantizer::MapDither(const std::uint8_t* src, std::uint8_t* dst, int width) {
    width = std::min(width, m_width);
    int dir, dir3;
    std::int16_t* err;
    if (m_rightToLeft) {
        src += (width - 1) * 3;
        dst += width - 1;
        dir = -1;
        dir3 = -3;
        err = m_errors.data() + (width + 1) * 3;
        m_rightToLeft = 0;
    } else {
        dir = 1;
        dir3 = 3;
        err = m_errors.data();
        m_rightToLeft = 1;
    }
    int cur[3] = {0, 0, 0}, below[3] = {0, 0, 0}, prev[3] = {0, 0, 0};
    for (int col = width; col > 0; --col) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
            int sum = (cur[c] + err[dir3 + c] + 8) >> 4;
            sum = std::clamp(sum, -255, 255);
            v[c] = Clamp255(src[c] + m_errorLimit[sum]);
        }
        const int index = Lookup(v[0], v[1], v[2]);
        *dst = static_cast<std::uint8_t>(index);
        for (int c = 0; c < 3; ++c) {
            int e = v[c] - m_palette[c][index];
            const int next = e;
            const int delta = e * 2;
            e += delta;  // 3e
            err[c] = static_cast<std::int16_t>(prev[c] + e);
            e += delta;  // 5e
            prev[c] = below[c] + e;
            below[c] = next;
            e += delta;  // 7e
            cur[c] = e;
        }
        src += dir3;
        dst += dir;
        err += dir3;
    }
    for (int c = 0; c < 3; ++c) err[c] = static_cast<std::int16_t>(prev[c]);
}

void COptimalPaletteQuantizer::Release() {
    m_errors.clear();
    m_errors.shrink_to_fit();
}

// ---- CFixedPaletteQuantizer -------------------------------------------------------------

CFixedPaletteQuantizer* CFixedPaletteQuantizer::Init(int colorCount, int mode, int width, int sourceBits,
                                                     const sys::RGBQUAD* sourcePalette) {
    m_mode = mode;
    m_width = std::max(width, 0);
    m_requestedColors = colorCount;
    m_sourceBits = sourceBits;
    m_paletteSize = 0;
    std::memset(m_sourcePalette, 0, sizeof(m_sourcePalette));
    if (sourcePalette && sourceBits <= 8)
        for (int i = 0; i < 256; ++i) {
            m_sourcePalette[0][i] = sourcePalette[i].rgbRed;
            m_sourcePalette[1][i] = sourcePalette[i].rgbGreen;
            m_sourcePalette[2][i] = sourcePalette[i].rgbBlue;
        }
    if (mode == 2) m_errors.assign(static_cast<size_t>(m_width + 2) * 3 * 2, 0);
    m_ditherTable.clear();
    for (int c = 0; c < 3; ++c) {
        m_colorIndex[c].clear();
        m_levelIndex[c].clear();
        m_levelValue[c].clear();
    }
    if (colorCount >= 2 && colorCount <= 256) {
        int L[3];
        if (colorCount == 240) {
            L[0] = 5;
            L[1] = 8;
            L[2] = 6;
        } else {
            int n = 1;
            while ((n + 1) * (n + 1) * (n + 1) <= colorCount) ++n;
            L[0] = L[1] = L[2] = n;
            for (int c : {1, 2, 0}) {
                const int product = (L[0] + (c == 0)) * (L[1] + (c == 1)) * (L[2] + (c == 2));
                if (product > colorCount) break;
                ++L[c];
            }
        }
        if (L[0] >= 2) {
            std::copy(L, L + 3, m_levels);
            m_paletteSize = L[0] * L[1] * L[2];
            for (int c = 0; c < 3; ++c) {
                m_levelValue[c].resize(L[c]);
                for (int j = 0; j < L[c]; ++j)
                    m_levelValue[c][j] = static_cast<std::uint8_t>((j * 255 + (L[c] - 1) / 2) / (L[c] - 1));
            }
            for (int b = 0; b < L[0]; ++b)
                for (int g = 0; g < L[1]; ++g)
                    for (int r = 0; r < L[2]; ++r) {
                        const int i = (b * L[1] + g) * L[2] + r;
                        m_colormap[0][i] = m_levelValue[0][b];
                        m_colormap[1][i] = m_levelValue[1][g];
                        m_colormap[2][i] = m_levelValue[2][r];
                    }
            const int mult[3] = {L[1] * L[2], L[2], 1};
            for (int c = 0; c < 3; ++c) {
                m_colorIndex[c].assign(766, 0);
                m_levelIndex[c].assign(766, 0);
                int j = 0;
                for (int v = 0; v < 256; ++v) {
                    while (v > ((2 * j + 1) * 255 + (L[c] - 1)) / (2 * (L[c] - 1))) ++j;
                    m_levelIndex[c][v + 255] = static_cast<std::uint8_t>(j);
                    m_colorIndex[c][v + 255] = static_cast<std::uint8_t>(j * mult[c]);
                }
                for (int v = -255; v < 0; ++v) {
                    m_levelIndex[c][v + 255] = m_levelIndex[c][255];
                    m_colorIndex[c][v + 255] = m_colorIndex[c][255];
                }
                for (int v = 256; v <= 510; ++v) {
                    m_levelIndex[c][v + 255] = m_levelIndex[c][510];
                    m_colorIndex[c][v + 255] = m_colorIndex[c][510];
                }
            }
        }
    }
    if (mode == 1 && m_paletteSize > 0) {
        m_ditherTable.assign(8 * 8 * 3 * 256, 0);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                for (int c = 0; c < 3; ++c) {
                    const int d = DitherValue(c, r, k);
                    const int offset = (16575 - 510 * d) / (130 * (m_levels[c] - 1));
                    std::uint8_t* e = &m_ditherTable[((r * 8 + k) * 3 + c) * 256];
                    for (int v = 0; v < 256; ++v) e[v] = m_colorIndex[c][std::clamp(v + offset, -255, 510) + 255];
                }
    } else if (mode == 3 || mode == 4) {
        m_ditherTable.assign(8 * 8 * 3 * 256, 0);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                for (int c = 0; c < 3; ++c) {
                    const int d = DitherValue(c, r, k);
                    std::uint8_t* e = &m_ditherTable[((r * 8 + k) * 3 + c) * 256];
                    for (int v = 0; v < 256; ++v)
                        e[v] = static_cast<std::uint8_t>(
                            Clamp255(((v >> 3) + ((v & 7) * 63 > (d - 1) * 7 ? 1 : 0)) << 3));
                }
    }
    return this;
}

void CFixedPaletteQuantizer::SourcePixel(const std::uint8_t* src, int x, int& b, int& g, int& r) const {
    switch (m_sourceBits) {
        case 16: {
            const unsigned w = src[2 * x] | (src[2 * x + 1] << 8);
            b = (w << 3) & 0xFF;
            g = (w >> 2) & 0xF8;
            r = (w >> 7) & 0xF8;
            return;
        }
        case 8:
        case 4:
        case 1: {
            int i;
            if (m_sourceBits == 8)
                i = src[x];
            else if (m_sourceBits == 4)
                i = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
            else
                i = (src[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0;
            r = m_sourcePalette[0][i];
            g = m_sourcePalette[1][i];
            b = m_sourcePalette[2][i];
            return;
        }
        default:
            b = src[3 * x];
            g = src[3 * x + 1];
            r = src[3 * x + 2];
    }
}

int CFixedPaletteQuantizer::MapRow(const std::uint8_t* src, std::uint8_t* dst, int row, int firstColumn,
                                   int lastColumn) {
    if (lastColumn < 0) lastColumn = m_width - 1;
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, m_width - 1);
    int phase = firstColumn & 7;
    const bool palettized = m_paletteSize > 0;
    switch (m_mode) {
        case 0:
            if (m_requestedColors > 256) {
                for (int x = firstColumn; x <= lastColumn; ++x) {
                    const int b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
                    const std::uint16_t w = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                    dst[2 * x] = static_cast<std::uint8_t>(w);
                    dst[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
                }
            } else if (palettized) {
                for (int x = 0; x < m_width; ++x)
                    dst[x] = static_cast<std::uint8_t>(IndexOf(0, src[3 * x]) + IndexOf(1, src[3 * x + 1]) +
                                                       IndexOf(2, src[3 * x + 2]));
            }
            return phase;
        case 1: {
            if (!palettized || m_ditherTable.empty()) return phase;
            const bool whole = m_sourceBits <= 8;
            if (!whole && m_sourceBits != 24 && m_sourceBits != 16) return phase;
            const int x0 = whole ? 0 : firstColumn, x1 = whole ? m_width - 1 : lastColumn;
            const std::uint8_t* table = &m_ditherTable[static_cast<size_t>(row & 7) * 8 * 3 * 256];
            for (int x = x0; x <= x1; ++x) {
                int b, g, r;
                SourcePixel(src, x, b, g, r);
                const std::uint8_t* cell = table + phase * 3 * 256;
                dst[x] = static_cast<std::uint8_t>(cell[b] + cell[256 + g] + cell[512 + r]);
                phase = (phase + 1) & 7;
            }
            return phase;
        }
        case 2: {
            if (!palettized) return 0;
            const int width = m_width;
            const bool rtl = (row & 1) != 0;
            const int dir = rtl ? -1 : 1;
            for (int x = 0; x < width; ++x) dst[x] = 0;
            int last = 0;
            for (int c = 0; c < 3; ++c) {
                std::int16_t* err = m_errors.data() + static_cast<size_t>(c) * (width + 2);
                std::int16_t* e = rtl ? err + width + 1 : err;
                int x = rtl ? width - 1 : 0;
                int cur = 0, below = 0, prev = 0;
                for (int n = 0; n < width; ++n, x += dir) {
                    int px[3];
                    SourcePixel(src, x, px[0], px[1], px[2]);
                    const int value = Clamp255(((cur + e[dir] + 8) >> 4) + px[c]);
                    dst[x] = static_cast<std::uint8_t>(dst[x] + IndexOf(c, value));
                    int er = value - m_levelValue[c][m_levelIndex[c][value + 255]];
                    const int next = er;
                    const int delta = er * 2;
                    er += delta;
                    e[0] = static_cast<std::int16_t>(prev + er);
                    er += delta;
                    prev = below + er;
                    below = next;
                    er += delta;
                    cur = er;
                    e += dir;
                }
                e[0] = static_cast<std::int16_t>(prev);
                last = cur;
            }
            return last;
        }
        case 3:
        case 4: {
            if (m_ditherTable.empty()) return phase;
            const std::uint8_t* table = &m_ditherTable[static_cast<size_t>((row + 1) & 7) * 8 * 3 * 256];
            for (int x = firstColumn; x <= lastColumn; ++x) {
                const std::uint8_t* cell = table + phase * 3 * 256;
                const int r = cell[src[3 * x + 2]], g = cell[256 + src[3 * x + 1]], b = cell[512 + src[3 * x]];
                if (m_mode == 3) {
                    const std::uint16_t w = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                    dst[2 * x] = static_cast<std::uint8_t>(w);
                    dst[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
                } else {
                    dst[3 * x] = static_cast<std::uint8_t>(b);
                    dst[3 * x + 1] = static_cast<std::uint8_t>(g);
                    dst[3 * x + 2] = static_cast<std::uint8_t>(r);
                }
                phase = (phase + 1) & 7;
            }
            return phase;
        }
        default:
            return phase;
    }
}

int CFixedPaletteQuantizer::GetPalette(sys::RGBQUAD* palette) const {
    for (int i = 0; i < m_paletteSize; ++i)
        palette[i] = sys::RGBQUAD{m_colormap[0][i], m_colormap[1][i], m_colormap[2][i], 0};
    return m_paletteSize;
}

void CFixedPaletteQuantizer::Release() {
    m_ditherTable.clear();
    m_ditherTable.shrink_to_fit();
    m_errors.clear();
    m_errors.shrink_to_fit();
}

gdi::HPALETTE CreateHalftonePalette(double gamma) {
    CFixedPaletteQuantizer q;
    q.Init(240, 1, 1, 24, nullptr);
    sys::RGBQUAD entries[256];
    const int n = q.GetPalette(entries);
    q.Release();
    std::uint8_t map[256];
    BuildGammaMap(gamma, map);
    std::vector<std::uint8_t> storage(sizeof(gdi::LOGPALETTE) + sizeof(gdi::PALETTEENTRY) * n);
    auto* lp = reinterpret_cast<gdi::LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<sys::WORD>(n);
    for (int i = 0; i < n; ++i)
        lp->palPalEntry[i] = gdi::PALETTEENTRY{map[entries[i].rgbRed], map[entries[i].rgbGreen], map[entries[i].rgbBlue], 0};
    return gdi::CreatePalette(lp);
}
