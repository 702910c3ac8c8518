#include "common/pimage/effects/inpaint_front.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/framework/crop.h"
#include "platform/par/par.h"

void InpaintPatch::ClampTo(int width, int height) {
    left = std::clamp(left, 0, width);
    right = std::clamp(right, 0, width);
    top = std::clamp(top, 0, height);
    bottom = std::clamp(bottom, 0, height);
}

InpaintConfidenceMap::InpaintConfidenceMap(const CDIBPtr& mask) {
    if (mask.IsEmpty() || mask->GetBitCount() != 8) return;
    m_width = mask->GetWidth();
    m_height = mask->GetHeight();
    try {
        m_values.assign(static_cast<size_t>(m_width) * m_height, 0.0f);
    } catch (...) {
        m_values.clear();
        return;
    }
    par::For(m_height, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            const std::uint8_t* row = mask->GetScanLine(static_cast<int>(y));
            float* out = &m_values[static_cast<size_t>(y) * m_width];
            for (int x = 0; x < m_width; ++x) out[x] = row[x] == 0 ? 255.0f : 0.0f;
        }
    });
}

InpaintFront::InpaintFront(const CDIBPtr& mask) {
    if (mask.IsEmpty() || mask->GetBitCount() != 8) return;
    m_width = mask->GetWidth();
    m_height = mask->GetHeight();
    TraceContour(mask);
    m_currentX = m_currentY = -1;
}

void InpaintFront::TraceContour(const CDIBPtr& mask) {
    m_points.clear();
    if (mask.IsEmpty() || mask->GetBitCount() != 8) return;
    const int W = mask->GetWidth(), H = mask->GetHeight();
    auto inside = [&](int x, int y) { return x >= 0 && x < W && y >= 0 && y < H; };
    auto set = [&](int x, int y) { return mask->GetScanLine(y)[x] != 0; };
    int sx = -1, sy = -1;
    for (int y = 0; y < H && sx < 0; ++y) {
        const std::uint8_t* row = mask->GetScanLine(y);
        for (int x = 0; x < W; ++x)
            if (row[x]) {
                sx = x, sy = y;
                break;
            }
    }
    if (sx < 0) return;
    m_points.push_back({sx, sy});
    int cx = sx, cy = sy, d = 1;
    int px = cx + kOffsets[d][0], py = cy + kOffsets[d][1];
    const long long limit = static_cast<long long>(W) * H;
    for (long long step = 0; step < limit; ++step) {
        if (!inside(px, py)) {
            if (px < 0) d = py < H ? 2 : 4;
            else if (px > W - 1) d = py - 1 < 0 ? 0 : 6;
            else if (py < 0) d = 0;
            else d = 4;  // py > H - 1
            px = cx + kOffsets[d][0], py = cy + kOffsets[d][1];
        }
        // A probe still outside counts as not set.
        if (inside(px, py) && set(px, py)) {
            if (px == sx && py == sy) break;
            m_points.push_back({px, py});
            cx = px, cy = py;
            d = (d + 6) % 8;
        }
        d = (d + 1) % 8;
        px = cx + kOffsets[d][0], py = cy + kOffsets[d][1];
    }
}

void InpaintFront::ComputePatchConfidences(const InpaintPatch& templ, InpaintConfidenceMap& map, int width,
                                           int height) {
    if (!map.HasData()) return;
    const int w = templ.Width(), h = templ.Height();
    const int W = std::min(width, map.Width()), H = std::min(height, map.Height());
    for (const InpaintFrontPoint& p : m_points) {
        const int left = std::max(p.x - w / 2, 0);
        const int right = std::min(left + w, W);
        const int top = std::max(p.y - h / 2, 0);
        const int bottom = std::min(top + h, H);
        const int ww = right - left, wh = bottom - top;
        if (ww <= 0 || wh <= 0 || p.x >= map.Width() || p.y >= map.Height()) continue;
        float sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) sum += map.At(x, y);
        map.At(p.x, p.y) = sum / static_cast<float>(ww * wh);
    }
}

const InpaintFrontPoint& InpaintFront::PickBestFrontPoint(const InpaintConfidenceMap& map,
                                                          const std::vector<InpaintPair>& terms,
                                                          const CDIBPtr& edges) {
    size_t best = 0;
    const int ew = edges.IsEmpty() ? 0 : edges->GetWidth(), eh = edges.IsEmpty() ? 0 : edges->GetHeight();
    for (size_t i = 0; i < m_points.size(); ++i) {
        InpaintFrontPoint& p = m_points[i];
        float D = 0;
        const size_t k = static_cast<size_t>(p.x) + static_cast<size_t>(p.y) * m_width;
        if (k < terms.size()) D = std::fabs(terms[k].a + terms[k].b) * 0.003921569f;
        const bool inMap = map.HasData() && p.x >= 0 && p.y >= 0 && p.x < map.Width() && p.y < map.Height();
        const float C = inMap ? map.At(p.x, p.y) : -1000.0f;
        float E = 1;
        if (!edges.IsEmpty() && p.x < ew && p.y < eh) {
            int sum = 0;
            auto addRow = [&](int y) {
                const std::uint8_t* row = edges->GetScanLine(y);
                if (p.x > 0) sum += row[p.x - 1];
                sum += row[p.x];
                if (p.x + 1 < ew) sum += row[p.x + 1];
            };
            if (p.y >= 1) addRow(p.y - 1);
            addRow(p.y);
            addRow(p.y + 1 < eh ? p.y + 1 : eh - 1);
            E = sum > 10 ? static_cast<float>(sum) : 1.0f;
        }
        p.priority = D + C + 2 + E;
        if (p.priority > m_points[best].priority) best = i;
    }
    m_currentX = m_points[best].x;
    m_currentY = m_points[best].y;
    return m_points[best];
}

void InpaintFront::UpdateFront(const CDIBPtr& mask, const InpaintPatch& P, const InpaintPatch& S, int tagX,
                               int tagY) {
    std::erase_if(m_points, [&](const InpaintFrontPoint& p) {
        return P.left <= p.x && p.x <= P.right - 1 && P.top <= p.y && p.y <= P.bottom;
    });
    if (!mask.IsEmpty() && mask->GetBitCount() == 8) {
        const int W = mask->GetWidth(), H = mask->GetHeight();
        const int c0 = std::max(P.left - 1, 0), c1 = std::min(P.right, W - 1);
        const int r0 = std::max(P.top - 1, 0), r1 = std::min(P.bottom + 1, H - 1);
        auto test = [&](int x, int y) {
            if (mask->GetScanLine(y)[x]) m_points.push_back({x, y, 0.0f, S, tagX, tagY});
        };
        for (int y = r0; y <= r1; ++y) {
            if (y == r0 || y == r1) {
                for (int x = c0; x <= c1; ++x) test(x, y);
            } else {
                test(c0, y);
                if (c1 != c0) test(c1, y);
            }
        }
    }
    if (m_points.empty()) TraceContour(mask);
    m_currentX = m_currentY = -1;
}

void InpaintFiller::CopyIntoHole(const InpaintPatch& S, const InpaintPatch& T, const CDIBPtr& mask,
                                 std::vector<InpaintPair>& values, long long& remaining) const {
    if (mask.IsEmpty() || mask->GetBitCount() != 8) return;
    const int W = mask->GetWidth(), H = mask->GetHeight();
    const bool copy = !S.IsNone();
    for (int i = std::max(T.top, 0); i < std::min(T.bottom, H); ++i) {
        std::uint8_t* row = mask->GetScanLine(i);
        for (int k = 0; k < T.right - T.left; ++k) {
            const int x = T.left + k;
            if (x < 0 || x >= W || row[x] != m_holeValue) continue;
            row[x] = 0;
            if (copy) {
                const long long sx = S.left + k, sy = S.top + i - T.top;
                if (sx >= 0 && sx < W && sy >= 0 && sy < H)
                    values[static_cast<size_t>(x) + static_cast<size_t>(i) * W] =
                        values[static_cast<size_t>(sx) + static_cast<size_t>(sy) * W];
            }
            --remaining;
        }
    }
}

InpaintPatch FindMaskBounds(const CDIBPtr& mask, int threshold) {
    if (mask.IsEmpty() || mask->GetPixelFormat() != kDIB_Gray8) return {0, 0, 0, 0, 0, 0};
    const int W = mask->GetWidth(), H = mask->GetHeight();
    InpaintPatch b{0, 0, W, 0, 0, H};
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* row = mask->GetScanLine(y);
        for (int x = 0; x < W; ++x)
            if (row[x] >= threshold) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    }
    return b;
}

CDIBPtr CropToPatch(const CDIBPtr& bitmap, const InpaintPatch& patch) {
    if (bitmap.IsEmpty()) return {};
    const int H = bitmap->GetHeight();
    const RECT r{patch.left, std::max(0, H - patch.bottom), patch.right, std::min(H, H - patch.top)};
    return CropDIB(bitmap, r);
}

void ClampRectToBitmap(int width, int height, RECT& rect) {
    rect.left = std::clamp<int>(rect.left, 0, width - 1);
    rect.right = std::clamp<int>(rect.right, 0, width - 1);
    rect.top = std::clamp<int>(rect.top, 0, height - 1);
    rect.bottom = std::clamp<int>(rect.bottom, 0, height - 1);
}

float ColorDistance(const std::uint8_t* a, const std::uint8_t* b, float s) {
    const int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return std::log(static_cast<float>(d0 * d0 + d1 * d1 + d2 * d2) / (s * s) + 1.0f);
}
