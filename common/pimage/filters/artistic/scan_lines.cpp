#include "common/pimage/filters/artistic/scan_lines.h"

#include <cmath>
#include <new>

int PointPairList::Init(int capacity) {
    if (capacity < 0) return 0;
    try {
        m_items.assign(static_cast<size_t>(capacity), Pair{0, 0});
    } catch (const std::bad_alloc&) {
        m_items.clear();
        m_capacity = m_count = 0;
        return 0;
    }
    m_capacity = capacity;
    m_count = 0;
    return 1;
}

int PointPairList::Add(int a, int b) {
    if (m_count >= m_capacity) return 0;
    m_items[static_cast<size_t>(m_count++)] = {a, b};
    return 1;
}

int PointPairList::Contains(int a, int b) const {
    for (int i = 0; i < m_count; ++i)
        if (m_items[static_cast<size_t>(i)].x == a && m_items[static_cast<size_t>(i)].y == b) return 1;
    return 0;
}

void PointPairList::Rotate(int degrees) {
    for (int i = 0; i < m_count; ++i) {
        Pair& p = m_items[static_cast<size_t>(i)];
        const double r = std::sqrt(static_cast<double>(static_cast<std::int64_t>(p.x) * p.x +
                                                       static_cast<std::int64_t>(p.y) * p.y));
        const double theta = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x)) + degrees * 0.0174532925;
        p.x = static_cast<std::int32_t>(std::cos(theta) * r + 0.5);
        p.y = static_cast<std::int32_t>(std::sin(theta) * r + 0.5);
    }
}

void AngledScanLineTable::Init(FilterProgressCallback callback, void* userData, double divisor) {
    Free();
    m_callback = callback;
    m_userData = userData;
    m_divisor = divisor;
}

void AngledScanLineTable::Free() {
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_count = 0;
}

const ScanLine* AngledScanLineTable::GetLine(int i) const {
    if (i < 0 || i >= m_count || static_cast<size_t>(i) >= m_lines.size()) return nullptr;
    return &m_lines[static_cast<size_t>(i)];
}

int AngledScanLineTable::Build(int a, int b, int angle, const BITMAPINFOHEADER* header, const std::uint8_t* bits) {
    Free();
    if (a <= 0 || b <= 0 || !header || !bits) return 0;
    constexpr double K = 1.4142135636422786;
    constexpr double kRad = 0.0174532925;
    int first = 0, end = 0, points = 0, slope = 0;
    bool xMajor = true;
    const int c = angle;
    if (c <= 45) {
        first = static_cast<int>(-K * a), end = b, points = a, xMajor = true, slope = c, m_direction = 255;
    } else if (c <= 90) {
        first = static_cast<int>(-K * b), end = a, points = b, xMajor = false, slope = 90 - c, m_direction = 255;
    } else if (c <= 135) {
        first = 0, end = static_cast<int>(K * b + a), points = b, xMajor = false, slope = 90 - c, m_direction = 255;
    } else if (c <= 180) {
        first = 0, end = static_cast<int>(K * a + b), points = a, xMajor = true, slope = c, m_direction = 1;
    } else if (c <= 225) {
        first = static_cast<int>(-K * a), end = b, points = a, xMajor = true, slope = c, m_direction = 1;
    } else if (c <= 270) {
        first = static_cast<int>(-K * b), end = a, points = b, xMajor = false, slope = 90 - c, m_direction = 1;
    } else if (c <= 315) {
        first = 0, end = static_cast<int>(K * b + a), points = b, xMajor = false, slope = 90 - c, m_direction = 1;
    } else {
        first = 0, end = static_cast<int>(K * a + b), points = a, xMajor = true, slope = c, m_direction = 255;
    }
    const double t = std::tan(slope * kRad);
    const int count = end - first;
    if (count <= 0) return 0;
    const int capacity = static_cast<int>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b) + 0.5);
    // Points per line never exceed the line's capacity (the longer side is at
    // most the diagonal).
    m_pointsPerLine = std::min(points, capacity);
    const std::int64_t stride = ((static_cast<std::int64_t>(header->biBitCount) * a + 31) / 32) * 4;
    try {
        m_lines.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        m_lines.clear();
        return 0;
    }
    m_count = count;
    const int progressTotal = static_cast<int>(count / m_divisor);
    for (int j = first; j < end; ++j) {
        ScanLine& line = m_lines[static_cast<size_t>(j - first)];
        line.points.reset(new (std::nothrow) ScanLinePoint[static_cast<size_t>(capacity)]());
        if (!line.points) return 0;
        for (int k = 0; k < m_pointsPerLine; ++k) {
            // Angles outside 0..359 reach the first case with slopes of
            // any steepness; a position beyond the int range misses anyway.
            const double fv = k * t + j + 0.5;
            if (!(fv > -2147483648.0 && fv < 2147483648.0)) continue;
            const int v = static_cast<int>(fv);
            int x, y;
            if (xMajor) {
                if (v < 0 || v >= b) continue;
                x = k, y = v;
            } else {
                if (v < 0 || v >= a) continue;
                x = v, y = k;
            }
            const std::uint8_t* p = bits + stride * y + 3 * static_cast<std::int64_t>(x);
            line.points[static_cast<size_t>(k)] = {x, y, p[0], p[1], p[2]};
            if (line.first < 0) line.first = k;
            line.last = k;
        }
        if (m_callback && m_callback(m_userData, j - first, progressTotal) == 0) return 0;
    }
    return 1;
}
