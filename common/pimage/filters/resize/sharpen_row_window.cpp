#include "common/pimage/filters/resize/sharpen_row_window.h"

#include <cstring>
#include <utility>

void SharpenWindowRow(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out,
                      int width, int channels) {
    const int c = channels;
    if (width <= 0) return;
    std::memcpy(out, mid, static_cast<std::size_t>(c));
    for (int i = c; i < (width - 1) * c; ++i) {
        const int d = 28 * mid[i] - 2 * (mid[i - c] + mid[i + c] + up[i] + down[i]) -
                      (up[i - c] + up[i + c] + down[i - c] + down[i + c]);
        out[i] = d < 0 ? 0 : (d <= 4080 ? static_cast<std::uint8_t>((d + 7) / 16) : 255);
    }
    if (width > 1) std::memcpy(out + (width - 1) * c, mid + (width - 1) * c, static_cast<std::size_t>(c));
}

bool SharpenRowWindow::Init(int width, int height, int bitsPerPixel) {
    if ((bitsPerPixel != 8 && bitsPerPixel != 24) || width <= 0 || height <= 0) return false;
    m_width = width, m_height = height, m_bits = bitsPerPixel;
    m_rowSize = static_cast<int>(((static_cast<long long>(bitsPerPixel) * width + 31) / 32) * 4);
    m_block.assign(3 * static_cast<std::size_t>(m_rowSize), 0);
    m_upper = m_block.data();
    m_middle = m_upper + m_rowSize;
    m_lower = m_middle + m_rowSize;
    m_count = 0;
    return true;
}

int SharpenRowWindow::PushRow(const std::uint8_t* input, std::uint8_t* output) {
    if (m_block.empty()) return 0;
    const std::size_t n = static_cast<std::size_t>(m_rowSize);
    if (m_width <= 2 || m_height <= 2) {
        if (!input) return 0;
        std::memcpy(output, input, n);
        return 1;
    }
    const long long before = m_count++;
    if (before < m_height) {
        std::uint8_t* oldUpper = m_upper;
        m_upper = m_middle, m_middle = m_lower, m_lower = oldUpper;
        std::memcpy(m_lower, input, n);
    }
    if (m_count == 1) return 0;
    if (m_count == 2) {
        std::memcpy(output, m_middle, n);  // the first row
        return 1;
    }
    if (m_count == m_height + 1) {
        std::memcpy(output, m_lower, n);  // the last row
        return 1;
    }
    if (m_count > m_height + 1) return 0;
    SharpenWindowRow(m_upper, m_middle, m_lower, output, m_width, m_bits == 8 ? 1 : 3);
    return 1;
}
