#include "common/layerengine/selection/selection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/select/magic_wand.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/compositing_utils.h"
#include "platform/par/par.h"

namespace {

constexpr int kFirstPointCapacity = 500;

CDIBPtr NewMask(int width, int height) {
    auto factory = GetDIBFactory();
    if (!factory || width <= 0 || height <= 0) return {};
    CDIBPtr mask = factory->GetGrayDIB(width, height);
    if (!mask) return {};
    for (int y = 0; y < height; ++y) std::memset(mask->GetScanLine(y), 0, static_cast<std::size_t>(mask->GetStride()));
    return mask;
}

}  // namespace

CSelection::CSelection(int width, int height) { Init(width, height); }

CSelection::CSelection(const CDIBPtr& mask) {
    Init(mask ? mask->GetWidth() : 0, mask ? mask->GetHeight() : 0);
    if (auto factory = GetDIBFactory(); factory && mask) {
        if (CDIBPtr copy = factory->CloneDIB(mask)) m_mask = copy;
    }
    Update();
}

CSelection::CSelection(const CSelection& other) {
    Init(other.m_width, other.m_height);
    if (!other.IsSelectionEmpty() && other.m_mask) {
        if (auto factory = GetDIBFactory()) {
            if (CDIBPtr copy = factory->CloneDIB(other.m_mask)) {
                m_mask = copy;
                m_bounds = other.m_bounds;
            }
        }
    }
    m_empty = other.m_empty;
    m_outlineFlag = other.m_outlineFlag;
}

void CSelection::Init(int width, int height) {
    m_empty = 1;
    m_mode = kReplace;
    m_bounds = kNoBounds;
    m_points.clear();
    m_points.reserve(kFirstPointCapacity);
    m_width = width;
    m_height = height;
    m_mask = NewMask(width, height);
    m_outlineFlag = 0;
}

void CSelection::GetBounds(RECT* out) const {
    if (!out) return;
    if (m_bounds.right >= m_bounds.left && m_bounds.bottom >= m_bounds.top)
        *out = m_bounds;
    else
        *out = RECT{0, 0, 0, 0};
}

bool CSelection::Contains(POINT p) const {
    if (!m_mask || p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height) return false;
    return m_mask->GetScanLine(m_height - 1 - p.y)[p.x] != 0;
}

CDIBPtr CSelection::CopyMask(bool topDown) const {
    auto factory = GetDIBFactory();
    if (!factory || !m_mask) return {};
    CDIBPtr out = factory->GetDIB(m_width, m_height, m_mask->GetBitCount(), m_mask->GetPaletteSize(), m_mask->GetPalette());
    if (!out) return {};
    const std::size_t bytes = static_cast<std::size_t>(std::min(out->GetStride(), m_mask->GetStride()));
    for (int y = 0; y < m_height; ++y)
        std::memcpy(out->GetScanLine(topDown ? m_height - 1 - y : y), m_mask->GetScanLine(y), bytes);
    return out;
}

bool CSelection::IsMaskEmpty() const {
    if (!m_mask) return true;
    const int bpp = m_mask->GetBitCount();
    if (bpp != 8 && bpp != 16) return true;
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * (bpp / 8);
    std::atomic<bool> empty{true};
    par::ForRows(m_height, [&](long long y, par::BlockContext&) {
        if (!empty.load(std::memory_order_relaxed)) return;
        const std::uint8_t* row = m_mask->GetScanLine(static_cast<int>(y));
        for (std::size_t i = 0; i < rowBytes; ++i)
            if (row[i]) {
                empty.store(false, std::memory_order_relaxed);
                return;
            }
    });
    return empty.load();
}

void CSelection::SetMode(std::int32_t mode) {
    m_mode = IsSelectionEmpty() ? kReplace : mode;
    if (m_mode == kReplace || IsSelectionEmpty()) m_bounds = kNoBounds;
    m_points.clear();
}

void CSelection::Clear() {
    m_empty = 1;
    m_bounds = kNoBounds;
    m_points.clear();
    if (m_mask)
        for (int y = 0; y < m_height; ++y)
            std::memset(m_mask->GetScanLine(y), 0, static_cast<std::size_t>(m_mask->GetStride()));
}

void CSelection::SelectAll() {
    FillBox(0, 0, m_width, m_height, 255);
    Update();
}

void CSelection::Invert() {
    if (m_mask)
        for (int y = 0; y < m_height; ++y) {
            std::uint8_t* row = m_mask->GetScanLine(y);
            for (int x = 0; x < m_width; ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
    Update();
}

void CSelection::AddPoint(int x, int y) {
    m_points.push_back(POINT{x, y});
    m_bounds.left = std::min<sys::LONG>(m_bounds.left, x);
    m_bounds.top = std::min<sys::LONG>(m_bounds.top, y);
    m_bounds.right = std::max<sys::LONG>(m_bounds.right, x + 1);
    m_bounds.bottom = std::max<sys::LONG>(m_bounds.bottom, y + 1);
}

void CSelection::DrawPolygon() {
    if (!m_mask) return;
    switch (m_mode) {
        case kReplace:
            FillBox(0, 0, m_width, m_height, 0);
            FillPolygon(m_points, 255);
            break;
        case kAdd: FillPolygon(m_points, 255); break;
        case kSubtract: FillPolygon(m_points, 0); break;
        default: break;
    }
    Update();
}

void CSelection::DrawShape(RECT* rect, int kind, std::int32_t mode) {
    if (!rect || !m_mask) return;
    if (rect->left > rect->right) std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
    if (IsSelectionEmpty()) mode = kReplace;
    auto shape = [&](std::uint8_t value) {
        if (kind == kEllipse)
            FillEllipse(rect->left, rect->top, rect->right, rect->bottom, value);
        else
            FillBox(rect->left, rect->top, rect->right, rect->bottom, value);
    };
    switch (mode) {
        case kAdd:
            shape(255);
            m_bounds.left = std::min(m_bounds.left, rect->left);
            m_bounds.top = std::min(m_bounds.top, rect->top);
            m_bounds.right = std::max<sys::LONG>(m_bounds.right, rect->right + 1);
            m_bounds.bottom = std::max<sys::LONG>(m_bounds.bottom, rect->bottom + 1);
            break;
        case kSubtract: shape(0); break;
        case kReplace:
            SetMode(kReplace);
            FillBox(0, 0, m_width, m_height, 0);
            if (kind == kEllipse) {
                // A replacing ellipse stays inside the mask.
                if (rect->left < 0) rect->left = 1;
                if (rect->top < 0) rect->top = 1;
                if (rect->right > m_width) rect->right = m_width - 1;
                if (rect->bottom > m_height) rect->bottom = m_height - 1;
            }
            shape(255);
            m_bounds = *rect;
            break;
        default: break;
    }
    Update();
}

void CSelection::Offset(int dx, int dy) {
    if (!m_mask) return;
    CDIBPtr moved = NewMask(m_width, m_height);
    if (!moved) return;
    PasteDIBInto(moved, m_mask, PasteRect{dx, dy, dx + m_width});
    m_mask = moved;
    m_bounds.left += dx;
    m_bounds.right += dx;
    m_bounds.top += dy;
    m_bounds.bottom += dy;
}

void CSelection::MagicWandSelect(const CDIBPtr& image, int x, int y, std::uint32_t colour, int tolerance,
                                 std::int32_t mode, int switch1, int switch2) {
    if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return;
    if (IsSelectionEmpty()) mode = kReplace;
    SetMode(mode);
    if (mode == kReplace) FillBox(0, 0, m_width, m_height, 0);

    CMagicWandSelectorParams params;
    params.ReferenceColor[0] = static_cast<std::uint8_t>(colour & 0xFF);
    params.ReferenceColor[1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    params.ReferenceColor[2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    // The colour carries no alpha: the seed pixel's own (opaque for 24 bits),
    // so that a 32-bit picture is matched by colour, not as transparent.
    params.ReferenceColor[3] =
        image->GetBitCount() == 32 ? image->GetScanLine(image->GetHeight() - 1 - y)[x * 4 + 3] : std::uint8_t{255};
    params.Tolerance = tolerance;
    params.SeedX = x;
    params.SeedY = y;
    params.ColorMetric = switch1;
    params.Contiguous = switch2;
    params.Soft = 0;
    CMagicWandSelector wand;
    const CDIBPtr picked = wand.Apply(image, params);

    BlendParams blend;  // alpha treatment 0, Normal, opacity 100, at (0, 0)
    if (picked) {
        switch (mode) {
            case kReplace:
                if (picked->GetWidth() == m_width && picked->GetHeight() == m_height && picked->GetBitCount() == 8)
                    m_mask = picked;
                else
                    PasteDIBInto(m_mask, picked, PasteRect{0, 0, picked->GetWidth()});
                break;
            case kAdd:
                BlendImage(m_mask, CDIBPtr(), picked, picked, blend);
                m_bounds = RECT{0, 0, m_width, m_height};
                break;
            case kSubtract: {
                CNegative negative;
                CNegativeParams none;
                if (const CDIBPtr inverse = negative.Apply(picked, none))
                    BlendImage(m_mask, CDIBPtr(), inverse, picked, blend);
                break;
            }
            default: break;
        }
    }
    Update();
}

void CSelection::Update() {
    m_empty = IsMaskEmpty() ? 1 : 0;
    RECT bounds{m_width, m_height, 0, 0};
    if (m_mask && !m_empty) {
        int left = m_width, right = -1, top = m_height, bottom = -1;
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t* row = m_mask->GetScanLine(m_height - 1 - y);
            int first = -1, last = -1;
            for (int x = 0; x < m_width; ++x)
                if (row[x]) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first < 0) continue;
            left = std::min(left, first);
            right = std::max(right, last);
            if (top == m_height) top = y;
            bottom = y;
        }
        if (right >= 0) bounds = RECT{left, top, right, bottom};
    }
    m_bounds = bounds;
}

// ---- rasterising ------------------------------------------------------------

void CSelection::Span(int y, int x0, int x1, std::uint8_t value) {
    if (y < 0 || y >= m_height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width - 1);
    if (x0 > x1) return;
    std::memset(m_mask->GetScanLine(m_height - 1 - y) + x0, value, static_cast<std::size_t>(x1 - x0 + 1));
}

void CSelection::FillBox(int left, int top, int right, int bottom, std::uint8_t value) {
    if (!m_mask) return;
    for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y) Span(y, left, right - 1, value);
}

void CSelection::FillEllipse(int left, int top, int right, int bottom, std::uint8_t value) {
    if (!m_mask || right - left < 1 || bottom - top < 1) return;
    // The ellipse touching the box's first and last columns and rows.
    const double cx = (left + right - 1) * 0.5, cy = (top + bottom - 1) * 0.5;
    const double rx = (right - left) * 0.5, ry = (bottom - top) * 0.5;
    for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y) {
        const double t = (y - cy) / ry;
        const double k = 1.0 - t * t;
        if (k < 0) continue;
        const double half = rx * std::sqrt(k);
        Span(y, static_cast<int>(std::ceil(cx - half - 1e-9)), static_cast<int>(std::floor(cx + half + 1e-9)), value);
    }
}

void CSelection::Line(POINT a, POINT b, std::uint8_t value) {
    const long dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long err = dx + dy;
    long x = a.x, y = a.y;
    for (;;) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_mask->GetScanLine(m_height - 1 - y)[x] = value;
        if (x == b.x && y == b.y) break;
        const long e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

void CSelection::FillPolygon(const std::vector<POINT>& points, std::uint8_t value) {
    if (!m_mask || points.size() < 2) return;
    const std::size_t n = points.size();
    long minY = points[0].y, maxY = points[0].y;
    for (const POINT& p : points) minY = std::min<long>(minY, p.y), maxY = std::max<long>(maxY, p.y);
    // Interior by the alternate rule, sampled at the pixel centres.
    std::vector<double> xs;
    for (long y = std::max<long>(minY, 0); y <= std::min<long>(maxY, m_height - 1); ++y) {
        const double sy = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const POINT a = points[i], b = points[(i + 1) % n];
            if ((a.y <= sy) == (b.y <= sy)) continue;
            xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
            Span(static_cast<int>(y), static_cast<int>(std::ceil(xs[k] - 0.5)),
                 static_cast<int>(std::ceil(xs[k + 1] - 0.5)) - 1, value);
    }
    // The outline drawn by the pen.
    for (std::size_t i = 0; i < n; ++i) Line(points[i], points[(i + 1) % n], value);
}
