#include "common/pimage/develop/crop_fitting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>

using sys::POINT;
using sys::RECT;

namespace {

constexpr long long kNoCandidate = 0x40000000;

// Bresenham's walk from a to b: the start pixel and every pixel before b.
template <class Emit>
void WalkSegment(POINT a, POINT b, Emit&& emit) {
    const long long dx = std::llabs((long long)b.x - a.x), dy = std::llabs((long long)b.y - a.y);
    const int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    long long x = a.x, y = a.y;
    if (dx >= dy) {
        long long err = 2 * dy - dx;
        for (long long i = 0; i < dx; ++i) {
            emit(x, y);
            if (err >= 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        long long err = 2 * dx - dy;
        for (long long i = 0; i < dy; ++i) {
            emit(x, y);
            if (err >= 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

bool SpanHolds(const std::pair<int, int>& span, long long left, long long right) {
    return span.first <= left && right <= span.second;
}

bool IsRectInside(const OutlineSpans& s, const RECT& r) {
    if (r.left > r.right || r.top > r.bottom) return false;
    if (r.left < 0 || r.top < 0 || r.right > s.m_maxX || r.bottom > s.m_maxY) return false;
    return SpanHolds(s.m_rowSpans[size_t(r.top)], r.left, r.right) &&
           SpanHolds(s.m_rowSpans[size_t(r.bottom)], r.left, r.right);
}

long long Width(const RECT& r) { return (long long)r.right - r.left + 1; }
long long Height(const RECT& r) { return (long long)r.bottom - r.top + 1; }

// A rectangle of w x h pixels around the centre of q.
RECT CentredOn(const RECT& q, long long w, long long h) {
    const long long cx = ((long long)q.left + q.right) / 2, cy = ((long long)q.top + q.bottom) / 2;
    RECT r;
    r.left = int(cx - w / 2);
    r.top = int(cy - h / 2);
    r.right = int(r.left + w - 1);
    r.bottom = int(r.top + h - 1);
    return r;
}

int FindLargest(const OutlineSpans& s, const POINT* anchor, int keepRatio, double ratio, RECT& out) {
    const POINT a = anchor ? *anchor : POINT{(s.m_maxX - s.m_minX + 1) / 2, (s.m_maxY - s.m_minY + 1) / 2};
    long long bestArea = 0, bestDist = 0;
    RECT best{0, 0, -1, -1};
    bool found = false;
    for (int y = s.m_minY; y <= s.m_maxY; ++y) {
        int g = s.m_rowSpans[size_t(y)].first, h = s.m_rowSpans[size_t(y)].second;
        for (int l = 1; y + l - 1 <= s.m_maxY; ++l) {
            if (l > 1) {
                g = std::max(g, s.m_rowSpans[size_t(y + l - 1)].first);
                h = std::min(h, s.m_rowSpans[size_t(y + l - 1)].second);
            }
            const long long t = (long long)h - g + 1;
            if (t <= 0) break;  // the common span only shrinks as rows are added
            long long w = t, left = g;
            if (keepRatio) {
                w = (long long)(double(l) * ratio + 0.5);
                if (w == t + 1) w = t;  // one pixel too many is tolerated
                if (w > t || w <= 0) continue;
                left = (long long)a.x - (w + 1) / 2;
                if (left < g) left = g;
                if (left + w - 1 > h) left = h - w + 1;
            }
            const RECT c{int(left), y, int(left + w - 1), y + l - 1};
            const long long area = w * l, perimeter = 2 * (w + l);
            const long long cx = ((long long)c.left + c.right) / 2 - a.x, cy = ((long long)c.top + c.bottom) / 2 - a.y;
            const long long dist = cx * cx + cy * cy;
            const bool take = area - bestArea > perimeter || (area > bestArea && bestDist + 1 >= dist) ||
                              (std::llabs(area - bestArea) < perimeter && dist < bestDist - 1);
            if (!found || take) {
                found = true;
                best = c;
                bestDist = dist;
                bestArea = std::max(bestArea, area);
            }
        }
    }
    out = best;
    return found && Width(best) * Height(best) > 0 ? 1 : 0;
}

int MoveInside(const OutlineSpans& s, RECT& rect) {
    if (IsRectInside(s, rect)) return 1;
    const long long h = Height(rect), w = (long long)rect.right - rect.left;
    if (h <= 0 || h > (long long)s.m_maxY + 1) return 0;
    // The common span of the h rows from each top row, by sliding windows of
    // the rows' first (largest wins) and last (smallest wins) pixels.
    std::deque<int> firsts, lasts;
    long long bestCost = kNoCandidate, bestDx = 0, bestDy = 0;
    for (int row = 0; row <= s.m_maxY; ++row) {
        while (!firsts.empty() && s.m_rowSpans[size_t(firsts.back())].first <= s.m_rowSpans[size_t(row)].first)
            firsts.pop_back();
        firsts.push_back(row);
        while (!lasts.empty() && s.m_rowSpans[size_t(lasts.back())].second >= s.m_rowSpans[size_t(row)].second)
            lasts.pop_back();
        lasts.push_back(row);
        const long long top = row - h + 1;
        if (top < 0) continue;
        while (firsts.front() < top) firsts.pop_front();
        while (lasts.front() < top) lasts.pop_front();
        const long long first = s.m_rowSpans[size_t(firsts.front())].first;
        const long long last = s.m_rowSpans[size_t(lasts.front())].second;
        if (last - first < w) continue;
        const long long dy = top - rect.top;
        long long dx = 0;
        if (rect.left < first) dx = first - rect.left;
        else if (rect.right > last) dx = last - rect.right;
        const long long cost = dx * dx + dy * dy;
        if (cost < bestCost) {
            bestCost = cost;
            bestDx = dx;
            bestDy = dy;
        }
    }
    if (bestCost == kNoCandidate) return 0;
    const RECT moved{int(rect.left + bestDx), int(rect.top + bestDy), int(rect.right + bestDx),
                     int(rect.bottom + bestDy)};
    if (!IsRectInside(s, moved)) return 0;
    rect = moved;
    return 1;
}

RECT FitRectAround(const OutlineSpans& s, const RECT& q, int keepRatio, double ratio, int fitRequested) {
    const POINT centre{int(((long long)q.left + q.right) / 2), int(((long long)q.top + q.bottom) / 2)};
    RECT r{0, 0, -1, -1};
    FindLargest(s, &centre, keepRatio, ratio, r);
    const bool qInR = q.left >= r.left && q.right <= r.right && q.top >= r.top && q.bottom <= r.bottom;
    RECT result;
    if (!keepRatio || (fitRequested && qInR)) {
        result = CentredOn(q, std::min(Width(r), Width(q)), std::min(Height(r), Height(q)));
    } else {
        const double area = double(std::min(Width(r) * Height(r), Width(q) * Height(q)));
        long long w = (long long)(std::sqrt(area * ratio) + 0.5);
        w = std::min(w, Width(r));
        const long long h = (long long)(double(w) / ratio + 0.5);
        result = CentredOn(q, w, h);
    }
    if (!MoveInside(s, result)) return r;
    return result;
}

// Pulls a point onto the spans of its row and column.
POINT PullIn(const OutlineSpans& s, POINT p) {
    p.x = std::clamp(p.x, 0, s.m_maxX);
    p.y = std::clamp(p.y, 0, s.m_maxY);
    const auto& row = s.m_rowSpans[size_t(p.y)];
    if (row.first <= row.second) p.x = std::clamp(p.x, row.first, row.second);
    const auto& col = s.m_columnSpans[size_t(p.x)];
    if (col.first <= col.second) p.y = std::clamp(p.y, col.first, col.second);
    return p;
}

RECT Clamped(const OutlineSpans& s, RECT r) {
    r.left = std::clamp(r.left, 0, s.m_maxX);
    r.right = std::clamp(r.right, 0, s.m_maxX);
    r.top = std::clamp(r.top, 0, s.m_maxY);
    r.bottom = std::clamp(r.bottom, 0, s.m_maxY);
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

RECT CornerRule(const OutlineSpans& s, const RECT& rect, int handle, int keepRatio, double ratio) {
    RECT c = Clamped(s, rect);
    // The fixed corner, and which way the moving one lies from it.
    const bool fixRight = handle == 2 || handle == 4, fixBottom = handle == 3 || handle == 4;
    POINT fixed{fixRight ? c.right : c.left, fixBottom ? c.bottom : c.top};
    fixed = PullIn(s, fixed);
    const POINT wanted{fixRight ? c.left : c.right, fixBottom ? c.top : c.bottom};
    const int sx = fixRight ? -1 : 1, sy = fixBottom ? -1 : 1;
    auto rectOf = [&](long long mx, long long my) {
        RECT r;
        r.left = int(std::min<long long>(fixed.x, mx));
        r.right = int(std::max<long long>(fixed.x, mx));
        r.top = int(std::min<long long>(fixed.y, my));
        r.bottom = int(std::max<long long>(fixed.y, my));
        return r;
    };
    long long bestDist = kNoCandidate;
    RECT best = rectOf(wanted.x, wanted.y);
    bool any = false;
    auto consider = [&](long long mx, long long my) {
        const RECT r = rectOf(mx, my);
        if (!IsRectInside(s, r)) return;
        const long long dx = mx - wanted.x, dy = my - wanted.y;
        const long long d = dx * dx + dy * dy;
        if (d < bestDist) {
            bestDist = d;
            best = r;
            any = true;
        }
    };
    if (keepRatio) {
        for (long long w = (long long)c.right - c.left; w >= 0; --w) {
            const long long h = (long long)(double(w) / ratio + 0.5);
            consider(fixed.x + sx * w, fixed.y + sy * h);
        }
    } else {
        for (long long y = c.top; y <= c.bottom; ++y)
            for (long long x = c.left; x <= c.right; ++x) consider(x, y);
    }
    if (!any) return rectOf(fixRight ? c.left : c.right, fixBottom ? c.top : c.bottom);
    return best;
}

RECT EdgeRule(const OutlineSpans& s, const RECT& rect, int handle, int keepRatio, double ratio) {
    RECT r = Clamped(s, rect);
    const long long midX = ((long long)r.left + r.right) / 2, midY = ((long long)r.top + r.bottom) / 2;
    const bool vertical = handle == 5 || handle == 8;  // the moving edge is horizontal: bottom or top
    auto shaped = [&](RECT q) {
        if (!keepRatio) return q;
        if (vertical) {
            const long long w = (long long)(double((long long)q.bottom - q.top) * ratio + 0.5);
            q.left = int(midX - w / 2);
            q.right = int(q.left + w);
        } else {
            const long long h = (long long)(double((long long)q.right - q.left) / ratio + 0.5);
            q.top = int(midY - h / 2);
            q.bottom = int(q.top + h);
        }
        return q;
    };
    RECT q = shaped(r);
    while (!IsRectInside(s, q)) {
        bool moved = true;
        switch (handle) {
            case 5: moved = r.bottom > r.top ? (--r.bottom, true) : false; break;
            case 6: moved = r.right > r.left ? (--r.right, true) : false; break;
            case 7: moved = r.left < r.right ? (++r.left, true) : false; break;
            case 8: moved = r.top < r.bottom ? (++r.top, true) : false; break;
        }
        if (!moved) break;
        q = shaped(r);
    }
    return q;
}

}  // namespace

bool BuildOutlineSpans(const POINT* points, int count, OutlineSpans& spans) {
    if (!points || count <= 0) return false;
    std::vector<POINT> pixels;
    auto emit = [&](long long x, long long y) { pixels.push_back(POINT{int(x), int(y)}); };
    for (int i = 0; i < count; ++i) {
        // Outlines beyond the largest picture are refused before the walk.
        if (points[i].x < 0 || points[i].y < 0 || points[i].x > kOutlineMaxCoordinate ||
            points[i].y > kOutlineMaxCoordinate)
            return false;
    }
    for (int i = 0; i + 1 < count; ++i) WalkSegment(points[i], points[i + 1], emit);
    emit(points[count - 1].x, points[count - 1].y);
    int minX = pixels[0].x, maxX = pixels[0].x, minY = pixels[0].y, maxY = pixels[0].y;
    for (const POINT& p : pixels) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (minX < 0 || minY < 0 || minX >= maxX || minY >= maxY) return false;
    spans.m_minX = minX;
    spans.m_minY = minY;
    spans.m_maxX = maxX;
    spans.m_maxY = maxY;
    spans.m_rowSpans.assign(size_t(maxY) + 1, {maxX + 1, -1});
    spans.m_columnSpans.assign(size_t(maxX) + 1, {maxY + 1, -1});
    for (const POINT& p : pixels) {
        const int x = std::clamp(p.x, 0, maxX), y = std::clamp(p.y, 0, maxY);
        auto& row = spans.m_rowSpans[size_t(y)];
        row.first = std::min(row.first, x);
        row.second = std::max(row.second, x);
        auto& col = spans.m_columnSpans[size_t(x)];
        col.first = std::min(col.first, y);
        col.second = std::max(col.second, y);
    }
    return true;
}

int IsPointInOutline(const POINT* outline, int count, POINT point) {
    OutlineSpans s;
    if (!BuildOutlineSpans(outline, count, s)) return 0;
    if (point.x < s.m_minX || point.x > s.m_maxX || point.y < s.m_minY || point.y > s.m_maxY) return 0;
    const auto& row = s.m_rowSpans[size_t(point.y)];
    return row.first <= point.x && point.x <= row.second ? 1 : 0;
}

int MoveRectInsideOutline(RECT& rect, const POINT* outline, int count) {
    OutlineSpans s;
    if (!BuildOutlineSpans(outline, count, s)) return 0;
    return MoveInside(s, rect);
}

int FindLargestRectInOutline(const POINT* outline, int count, const POINT* anchor, int keepRatio, double ratio,
                             RECT& out) {
    OutlineSpans s;
    if (!BuildOutlineSpans(outline, count, s)) return 0;
    if (keepRatio && !(ratio > 0 && std::isfinite(ratio))) return 0;
    return FindLargest(s, anchor, keepRatio, ratio, out);
}

int ConstrainCropRect(RECT& rect, const POINT* outline, int count, int keepRatio, double ratio, int handle,
                      int fitRequested) {
    OutlineSpans s;
    if (!BuildOutlineSpans(outline, count, s)) return 0;
    if (!keepRatio && IsRectInside(s, rect)) return 1;
    if (keepRatio && !(ratio > 0 && std::isfinite(ratio))) return 0;
    RECT result;
    if (handle == 0) result = FitRectAround(s, rect, keepRatio, ratio, fitRequested);
    else if (handle >= 1 && handle <= 4) result = CornerRule(s, rect, handle, keepRatio, ratio);
    else if (handle >= 5 && handle <= 8) result = EdgeRule(s, rect, handle, keepRatio, ratio);
    else return 0;
    rect = result;
    return IsRectInside(s, rect) ? 1 : 0;
}

void ClampPointsToSize(sys::SIZE size, POINT* points, int count) {
    if (!points || size.cx <= 0 || size.cy <= 0) return;
    for (int i = 0; i < count; ++i) {
        points[i].x = std::clamp(points[i].x, 0, size.cx - 1);
        points[i].y = std::clamp(points[i].y, 0, size.cy - 1);
    }
}
