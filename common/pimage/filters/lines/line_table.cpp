#include "common/pimage/filters/lines/line_table.h"

#include <cmath>
#include <new>

namespace {
constexpr double kDegree = 0.0174532925;
constexpr double kSqrt2 = 1.4142135636422786;
}  // namespace

void LineTable::Init(FilterProgressCallback, void*, double scale) { m_scale = scale; }

bool LineTable::Build(int width, int height, int c, const BITMAPINFOHEADER* header, const std::uint8_t* bits) {
    m_lines.clear();
    m_points.clear();
    if (!header || !bits || width <= 0 || height <= 0 || (header->biBitCount != 24 && header->biBitCount != 32))
        return false;
    const int bytes = header->biBitCount / 8;
    const std::size_t stride = ((static_cast<std::size_t>(header->biBitCount) * static_cast<std::size_t>(width) + 31) / 32) * 4;
    const bool overColumns = c <= 45 || (c >= 136 && c <= 225) || c >= 316;
    const double slope = overColumns ? std::tan(c * kDegree) : std::tan((90.0 - c) * kDegree);
    const double w = width, h = height;
    int start = 0, end = 0;
    if (c <= 45 || (c >= 181 && c <= 225)) start = static_cast<int>(-w * kSqrt2), end = height;
    else if (c <= 90 || (c >= 226 && c <= 270)) start = static_cast<int>(-h * kSqrt2), end = width;
    else if (c <= 135 || (c >= 271 && c <= 315)) start = 0, end = static_cast<int>(h * kSqrt2 + w);
    else start = 0, end = static_cast<int>(w * kSqrt2 + h);  // 136 .. 180 and from 316 on
    m_direction = c >= 136 && c <= 315 ? 1 : -1;
    m_firstLine = start;
    const int steps = overColumns ? width : height;
    try {
        m_lines.resize(static_cast<std::size_t>(std::max(0, end - start)));
        m_points.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 9 / 8 + 16);
        for (int j = start; j < end; ++j) {
            Line& line = m_lines[static_cast<std::size_t>(j - start)];
            line.offset = m_points.size();
            for (int k = 0; k < steps; ++k) {
                const int across = static_cast<int>(k * slope + j + 0.5);
                const int x = overColumns ? k : across, y = overColumns ? across : k;
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                if (line.first < 0) line.first = k;
                line.last = k;
                ++line.count;
                const std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * bytes;
                m_points.push_back({x, y, p[0], p[1], p[2]});
            }
        }
    } catch (const std::bad_alloc&) {
        m_lines.clear();
        m_points.clear();
        return false;
    }
    return true;
}

bool BuildLineTable(LineTable& table, int width, int height, int angle, const BITMAPINFOHEADER* header,
                    const std::uint8_t* bits) {
    return table.Build(width, height, angle, header, bits);
}
