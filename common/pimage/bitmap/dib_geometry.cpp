#include "common/pimage/bitmap/dib_geometry.h"

#include <cpuid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool IsCPUFeatureSupported(int feature) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    unsigned std1c = 0, std1d = 0, ext1c = 0, ext1d = 0;
    const unsigned maxStd = __get_cpuid_max(0, nullptr);
    const unsigned maxExt = __get_cpuid_max(0x80000000u, nullptr);
    if (maxStd > 0 && __get_cpuid(1, &a, &b, &c, &d)) {
        std1c = c;
        std1d = d;
    }
    if (maxExt >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        ext1c = c;
        ext1d = d;
    }
    switch (feature) {
        case 0: return std1d & (1u << 23);
        case 1: return std1d & (1u << 25);
        case 2: return std1d & (1u << 26);
        case 3: return std1c & (1u << 0);
        case 4: return std1c & (1u << 9);
        case 5: return std1c & (1u << 19);
        case 6: return std1c & (1u << 20);
        case 7: return ext1c & (1u << 6);
        case 8: return std1c & (1u << 28);
        case 9: return ext1c & (1u << 11);
        case 10: return std1c & (1u << 12);
        case 11: return ext1c & (1u << 16);
        case 12: return ext1d & (1u << 29);
        default: return false;
    }
}

bool IsPointWithinRadius(sys::POINT a, sys::POINT b, int radius) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return radius > std::sqrt(dx * dx + dy * dy);
}

bool IsPointNearRect(sys::POINT point, const sys::RECT& rect, int radius) {
    const long long cx = std::clamp<long long>(point.x, rect.left, std::max(rect.left, rect.right));
    const long long cy = std::clamp<long long>(point.y, rect.top, std::max(rect.top, rect.bottom));
    const long long dx = point.x - cx, dy = point.y - cy;
    return dx * dx + dy * dy < static_cast<long long>(radius) * radius;
}

void ClipRectInPlace(sys::RECT& rect, int leftBound, int rightBound, int topBound, int bottomBound) {
    rect.left = std::max<sys::LONG>(rect.left, leftBound);
    rect.right = std::min<sys::LONG>(rect.right, rightBound);
    rect.top = std::max<sys::LONG>(rect.top, topBound);
    rect.bottom = std::min<sys::LONG>(rect.bottom, bottomBound);
}

PointD PolarOffset(PointD origin, double angle, double length) {
    return {origin.x + length * std::cos(angle), origin.y + length * std::sin(angle)};
}

void DensifyPolyline(std::vector<sys::POINT>& points) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const sys::POINT p0 = points[i], p1 = points[i + 1];
        const double dx = static_cast<double>(p1.x) - p0.x, dy = static_cast<double>(p1.y) - p0.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= 1.4142135623730951) continue;
        std::vector<sys::POINT> extra;
        for (int g = 1; g <= d; ++g)
            extra.push_back({p0.x + static_cast<sys::LONG>(g * dx / d), p0.y + static_cast<sys::LONG>(g * dy / d)});
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(i + 1), extra.begin(), extra.end());
        i += extra.size();
    }
}

sys::COLORREF OffsetColour(sys::COLORREF colour, int offset) {
    const auto add = [offset](int v) { return static_cast<sys::BYTE>(std::clamp(v + offset, 0, 255)); };
    return sys::RGB(add(sys::GetRValue(colour)), add(sys::GetGValue(colour)), add(sys::GetBValue(colour)));
}

void BlendTowardClipColour(int& v0, int& v1, int& v2, int maximum, int low, int high) {
    int* v[3] = {&v0, &v1, &v2};
    int n = (v0 >= high) + (v1 >= high) + (v2 >= high);
    int target = 0;  // highlights go toward the first channel (red)
    if (n == 0) {
        n = (v0 <= low) + (v1 <= low) + (v2 <= low);
        target = 1;  // shadows toward the second (green)
    }
    if (n == 0) return;
    const float w = static_cast<float>(n) * 0.33333334f;
    for (int c = 0; c < 3; ++c) {
        float f = static_cast<float>(*v[c]) * (1.0f - w);
        if (c == target) f += static_cast<float>(maximum) * w;
        *v[c] = static_cast<int>(std::lround(f));
    }
}

void DrawStraightGuideLine(int x0, int y0, int x1, int y1, std::uint8_t* bits, int stride, int height, int width,
                           bool contrastStyle) {
    auto put = [&](int x, int y, std::uint8_t v) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
        p[0] = p[1] = p[2] = v;
    };
    const bool vertical = x0 == x1;
    const int a = vertical ? std::min(y0, y1) : std::min(x0, x1);
    const int b = vertical ? std::max(y0, y1) : std::max(x0, x1);
    const int length = b - a;
    const int middle = a + length / 2;
    for (int i = a; i < b; ++i) {
        const int x = vertical ? x0 : i, y = vertical ? i : y0;
        if (contrastStyle) {
            put(x, y, 0);
            put(vertical ? x + 1 : x, vertical ? y : y + 1, 254);
        } else {
            const double t = 1.0 - std::abs(middle - i) / static_cast<double>(length);
            put(x, y, static_cast<std::uint8_t>(255.0 * t));
        }
    }
}

void MapVignetteRegion(const sys::RECT& R, const sys::RECT& G, const sys::RECT& F, sys::SIZE A, sys::SIZE B, int W,
                       sys::SIZE S, bool useR, VignetteRegion& io) {
    auto empty = [](const sys::RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
    io.k = (S.cx != 0 && W != 0) ? static_cast<double>(S.cx) / W : 1.0;
    sys::RECT clipped{0, 0, 0, 0};
    if (useR && S.cx > 0 && S.cy > 0) {
        clipped.left = std::clamp<sys::LONG>(R.left, 0, S.cx - 1);
        clipped.right = std::clamp<sys::LONG>(R.right, 0, S.cx - 1);
        clipped.top = std::clamp<sys::LONG>(R.top, 0, S.cy - 1);
        clipped.bottom = std::clamp<sys::LONG>(R.bottom, 0, S.cy - 1);
    }
    if (!empty(G)) {
        io.output = G;
        if (A.cx != B.cx || A.cy != B.cy) {
            io.u = static_cast<int>(G.left - F.left);
            io.t = std::max<int>(static_cast<int>(F.bottom - G.bottom), 0);
            io.s = static_cast<int>(G.right + io.r - G.left);
            io.q = io.p + (B.cy < G.bottom - G.top + io.t ? B.cy - io.t : static_cast<int>(G.bottom - G.top));
        }
    }
    if (empty(clipped)) {
        if (empty(F)) return;
        io.x0 = static_cast<int>(F.left * io.k);
        // The bottom-up mask row of the source's lowest row (F.bottom is one
        // past it).
        io.y0 = std::max(static_cast<int>(S.cy - static_cast<int>(F.bottom * io.k)), 0);
    } else {
        io.x0 = static_cast<int>(clipped.left);
        io.y0 = static_cast<int>(S.cy - clipped.bottom - 1);
    }
}
