#include "common/pimage/filters/resize/row_reducer.h"

#include <algorithm>
#include <cstring>

#include "common/pimage/filters/resize/sharpen_row_window.h"
#include "platform/system/wintypes.h"

// ---- CRowSharpener ----------------------------------------------------------------

void CRowSharpener::Init(int width, int bitCount) {
    m_width = std::max(0, width);
    m_channels = bitCount == 8 ? 1 : 3;
    for (auto& r : m_rows) r.assign(static_cast<std::size_t>(m_width) * m_channels, 0);
    m_count = 0;
}

void CRowSharpener::Sharpen(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down,
                            std::uint8_t* out) const {
    SharpenWindowRow(up, mid, down, out, m_width, m_channels);
}

bool CRowSharpener::Push(const std::uint8_t* row, std::uint8_t* out) {
    const std::size_t n = static_cast<std::size_t>(m_width) * m_channels;
    if (m_count == 0) {
        std::memcpy(m_rows[1].data(), row, n);
        m_count = 1;
        return false;
    }
    std::memcpy(m_rows[2].data(), row, n);
    if (m_count == 1)
        std::memcpy(out, m_rows[1].data(), n);  // the first row passes unsharpened
    else
        Sharpen(m_rows[0].data(), m_rows[1].data(), m_rows[2].data(), out);
    std::swap(m_rows[0], m_rows[1]);
    std::swap(m_rows[1], m_rows[2]);
    m_count = 2;
    return true;
}

bool CRowSharpener::Flush(std::uint8_t* out) {
    if (m_count == 0) return false;
    std::memcpy(out, m_rows[1].data(), static_cast<std::size_t>(m_width) * m_channels);
    m_count = 0;
    return true;
}

// ---- CRowReducer ----------------------------------------------------------------

bool CRowReducer::Init(sys::SIZE source, sys::SIZE target, int bitCount, bool grey, const RGBQUAD* palette,
                       bool sharpen) {
    if (source.cx <= 0 || source.cy <= 0 || target.cx <= 0 || target.cy <= 0 || target.cx > source.cx ||
        target.cy > source.cy)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24) return false;
    if (bitCount <= 8 && !palette) return false;
    if (grey && bitCount > 8) return false;
    m_srcW = source.cx;
    m_srcH = source.cy;
    m_dstW = target.cx;
    m_dstH = target.cy;
    m_bits = bitCount;
    m_grey = grey;
    m_sharpen = sharpen;
    m_palette.clear();
    if (bitCount <= 8) m_palette.assign(palette, palette + (1 << bitCount));
    m_hStep = sys::MulDiv(m_dstW, 4096, m_srcW);
    m_vStep = sys::MulDiv(m_dstH, 4096, m_srcH);
    for (auto& a : m_acc) a.assign(static_cast<std::size_t>(m_srcW), 0);
    m_vertical.assign(static_cast<std::size_t>(m_srcW) * 4, 0);
    m_expanded.assign(static_cast<std::size_t>(m_srcW) * 4, 0);
    m_sharpenRow.assign(static_cast<std::size_t>(m_dstW) * 3 + 3, 0);
    m_remaining = 2048;
    m_rowWeight = m_vStep;
    m_rowsDone = 0;
    m_rowsPushed = 0;
    m_lastRow.assign((static_cast<std::size_t>(m_srcW) * bitCount + 7) / 8, 0);
    if (sharpen) m_sharpener.Init(m_dstW, m_grey ? 8 : 24);
    return true;
}

void CRowReducer::SourcePixel(const std::uint8_t* row, int x, int& b, int& g, int& r, bool expand555) const {
    switch (m_bits) {
        case 1:
        case 4: {
            const int per = 8 / m_bits, mask = (1 << m_bits) - 1;
            const RGBQUAD& q = m_palette[(row[x / per] >> ((per - 1 - x % per) * m_bits)) & mask];
            b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
            break;
        }
        case 8: {
            const RGBQUAD& q = m_palette[row[x]];
            b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
            break;
        }
        case 16: {
            const int v = row[2 * x] | (row[2 * x + 1] << 8);
            if (expand555) {
                b = ((v & 31) * 255 + 16) / 31;
                g = (((v >> 5) & 31) * 255 + 16) / 31;
                r = (((v >> 10) & 31) * 255 + 16) / 31;
            } else {
                b = (v << 3) & 0xFF;
                g = (v >> 2) & 0xF8;
                r = (v >> 7) & 0xF8;
            }
            break;
        }
        default:
            b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            break;
    }
}

void CRowReducer::AccumulateRow(const std::uint8_t* row, int weight) {
    if (weight == 0) return;
    for (int x = 0; x < m_srcW; ++x) {
        int b, g, r;
        SourcePixel(row, x, b, g, r, true);
        if (m_grey) {
            m_acc[1][x] += g * weight;
        } else {
            m_acc[0][x] += b * weight;
            m_acc[1][x] += g * weight;
            m_acc[2][x] += r * weight;
        }
    }
}

void CRowReducer::FinishRow(const std::uint8_t* row) {
    const int s = m_rowsDone == 0 ? 11 : 12;
    for (int x = 0; x < m_srcW; ++x) {
        int b, g, r;
        SourcePixel(row, x, b, g, r, true);
        if (m_grey) {
            m_vertical[x] = static_cast<std::uint8_t>(std::min(255, (m_acc[1][x] + g * m_remaining) >> s));
        } else {
            m_vertical[3 * x] = static_cast<std::uint8_t>(std::min(255, (m_acc[0][x] + b * m_remaining) >> s));
            m_vertical[3 * x + 1] = static_cast<std::uint8_t>(std::min(255, (m_acc[1][x] + g * m_remaining) >> s));
            m_vertical[3 * x + 2] = static_cast<std::uint8_t>(std::min(255, (m_acc[2][x] + r * m_remaining) >> s));
        }
        for (auto& a : m_acc) a[x] = 2048;
    }
}

namespace {
// Reduces `n` interleaved channels of a row of `srcW` pixels to `dstW`.
void ReduceRow(const std::uint8_t* row, std::uint8_t* out, int srcW, int dstW, int step, int channels) {
    if (srcW == dstW) {
        std::memcpy(out, row, static_cast<std::size_t>(srcW) * channels);
        return;
    }
    int acc[3] = {0, 0, 0};
    int remaining = 2048;
    int t = 0;
    for (int x = 0; x < srcW && t < dstW; ++x) {
        int w = step;
        const std::uint8_t* px = row + static_cast<std::size_t>(x) * channels;
        while (w >= remaining && t < dstW) {
            const int s = t == 0 ? 11 : 12;
            for (int c = 0; c < channels; ++c) {
                out[t * channels + c] = static_cast<std::uint8_t>(std::min(255, (acc[c] + px[c] * remaining) >> s));
                acc[c] = 2048;
            }
            ++t;
            w -= remaining;
            remaining = 4096;
        }
        for (int c = 0; c < channels; ++c) acc[c] += px[c] * w;
        remaining -= w;
    }
    // Steps rounded down can leave the last target pixel short of its
    // weight: it takes what it has gathered.
    if (t < dstW) {
        const std::uint8_t* last = row + static_cast<std::size_t>(srcW - 1) * channels;
        const int s = t == 0 ? 11 : 12;
        for (; t < dstW; ++t) {
            for (int c = 0; c < channels; ++c)
                out[t * channels + c] = static_cast<std::uint8_t>(std::min(255, (acc[c] + last[c] * remaining) >> s));
            for (int c = 0; c < channels; ++c) acc[c] = 2048;
            remaining = 4096;
        }
    }
}
}  // namespace

void CRowReducer::ReduceRow24(const std::uint8_t* row, std::uint8_t* out) const {
    ReduceRow(row, out, m_srcW, m_dstW, m_hStep, 3);
}

void CRowReducer::ReduceRow8(const std::uint8_t* row, std::uint8_t* out) const {
    ReduceRow(row, out, m_srcW, m_dstW, m_hStep, 1);
}

int CRowReducer::PushRow(const std::uint8_t* source, std::uint8_t* target) {
    if (m_srcW == 0) return 0;
    if (m_rowsDone >= m_dstH) return m_sharpen && m_sharpener.Flush(target) ? 1 : 0;
    // The rounded vertical step can leave the source rows short of the
    // weight of the last target rows (tall images reduced to a few rows):
    // the last source row completes the row being built, and pushes past the
    // source repeat that row, so that no target row is lost.
    bool forced = false;
    if (m_rowsPushed >= m_srcH) {
        source = m_lastRow.data();
        forced = true;
    } else if (++m_rowsPushed == m_srcH) {
        std::memcpy(m_lastRow.data(), source, m_lastRow.size());
        forced = m_rowWeight < m_remaining;
    }
    if (forced) {
        // The row gives exactly the weight still missing; the next target
        // row then starts empty with its full weight to gather.
        FinishRow(source);
        std::uint8_t* dst = m_sharpen ? m_sharpenRow.data() : target;
        if (m_grey)
            ReduceRow8(m_vertical.data(), dst);
        else
            ReduceRow24(m_vertical.data(), dst);
        ++m_rowsDone;
        m_remaining = 4096;
        m_rowWeight = m_vStep;
        return m_sharpen ? (m_sharpener.Push(m_sharpenRow.data(), target) ? 1 : 0) : 1;
    }
    int result = 0;
    if (m_rowWeight >= m_remaining) {
        FinishRow(source);
        std::uint8_t* dst = m_sharpen ? m_sharpenRow.data() : target;
        if (m_grey)
            ReduceRow8(m_vertical.data(), dst);
        else
            ReduceRow24(m_vertical.data(), dst);
        m_rowWeight -= m_remaining;
        m_remaining += 4096;
        ++m_rowsDone;
        result = m_sharpen ? (m_sharpener.Push(m_sharpenRow.data(), target) ? 1 : 0) : 1;
    }
    AccumulateRow(source, m_rowWeight);
    m_remaining -= m_vStep;
    m_rowWeight = m_vStep;
    return result;
}

int CRowReducer::Flush(std::uint8_t* target) {
    if (m_srcW == 0) return 0;
    if (m_rowsPushed >= m_srcH && m_rowsDone < m_dstH) {
        // Rows short of weight; with the sharpener, a push may only fill its
        // delay, so keep going until a row comes out or none is left.
        while (m_rowsDone < m_dstH)
            if (PushRow(nullptr, target)) return 1;
    }
    return m_sharpen && m_sharpener.Flush(target) ? 1 : 0;
}

void CRowReducer::ConvertRow(const std::uint8_t* source, std::uint8_t* target) {
    if (m_srcW == 0) return;
    for (int x = 0; x < m_srcW; ++x) {
        int b, g, r;
        if (m_grey && m_bits == 8) {
            m_expanded[x] = source[x];
            continue;
        }
        SourcePixel(source, x, b, g, r, false);
        if (m_grey) {
            m_expanded[x] = static_cast<std::uint8_t>(g);
        } else {
            m_expanded[3 * x] = static_cast<std::uint8_t>(b);
            m_expanded[3 * x + 1] = static_cast<std::uint8_t>(g);
            m_expanded[3 * x + 2] = static_cast<std::uint8_t>(r);
        }
    }
    if (m_grey)
        ReduceRow8(m_expanded.data(), target);
    else
        ReduceRow24(m_expanded.data(), target);
}
