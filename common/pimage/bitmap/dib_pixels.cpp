#include "common/pimage/bitmap/dib_pixels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_bytes.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "platform/par/par.h"

namespace {

using dib_bytes::Load16;
using dib_bytes::SameSize;
using dib_bytes::Store16;

CDIBPtr NewLike(const CDIBPtr& dib, int bpp, bool grey) {
    auto factory = GetDIBFactory();
    return factory ? factory->GetDIB(dib->GetWidth(), dib->GetHeight(), bpp, 0, nullptr, nullptr, grey) : CDIBPtr();
}

RECT Merge(RECT a, const RECT& b) {
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
    return a;
}

}  // namespace

double EvalNaturalSpline(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    const size_t n = xs.size();
    if (n == 0) return 0;
    if (n == 1) return ys[0];
    // Second derivatives by the tridiagonal system of the natural spline.
    std::vector<double> y2(n, 0.0), u(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sig = (xs[i] - xs[i - 1]) / (xs[i + 1] - xs[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        const double d = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) - (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
        u[i] = (6.0 * d / (xs[i + 1] - xs[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0;
    for (size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
    size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (xs[mid] > x)
            hi = mid;
        else
            lo = mid;
    }
    const double h = xs[hi] - xs[lo];
    const double a = (xs[hi] - x) / h, b = (x - xs[lo]) / h;
    return a * ys[lo] + b * ys[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0;
}

RECT GetOpaqueBounds(const CDIBPtr& dib) {
    if (dib.IsEmpty()) return {0, 0, 0, 0};
    const int w = dib->GetWidth(), h = dib->GetHeight();
    const DIBPixelFormat f = dib->GetPixelFormat();
    if (f != kDIB_Gray8 && f != kDIB_Gray16 && f != kDIB_BGRA32 && f != kDIB_RGBA64) return {0, 0, w, h};
    const RECT none{w, h, 0, 0};
    return par::ForReduce(
        h, 0, none,
        [&](par::BlockContext& block, RECT& r) {
            for (long long row = block.begin(); row < block.end(); ++row) {
                const std::uint8_t* p = dib->GetScanLine(static_cast<int>(row));
                const int y = h - 1 - static_cast<int>(row);
                for (int x = 0; x < w; ++x) {
                    bool set;
                    switch (f) {
                        case kDIB_Gray8: set = p[x] != 0; break;
                        case kDIB_Gray16: set = Load16(p + 2 * x) != 0; break;
                        case kDIB_BGRA32: set = p[4 * x + 3] != 0; break;
                        default: set = Load16(p + 8 * x + 6) != 0; break;
                    }
                    if (set) r = Merge(r, RECT{x, y, x, y});
                }
            }
        },
        Merge);
}

CDIBPtr CompositeDIBOverColor(const CDIBPtr& dib, sys::COLORREF background) {
    if (dib.IsEmpty() || dib->GetPixelFormat() != kDIB_BGRA32) return {};
    CDIBPtr out = NewLike(dib, 24, false);
    if (out.IsEmpty()) return {};
    const float k[3] = {static_cast<float>((background >> 16) & 0xFF), static_cast<float>((background >> 8) & 0xFF),
                        static_cast<float>(background & 0xFF)};
    const int w = dib->GetWidth();
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = dib->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            const float a = static_cast<float>(s[3]) * (1.0f / 255.0f);
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(static_cast<float>(s[c]) * a + (1.0f - a) * k[c]);
        }
    });
    return out;
}

std::uint64_t MakeColor64(sys::COLORREF colour, std::uint16_t alpha) {
    const std::uint64_t r = sys::GetRValue(colour) * 257u, g = sys::GetGValue(colour) * 257u,
                        b = sys::GetBValue(colour) * 257u;
    return r | (g << 16) | (b << 32) | (static_cast<std::uint64_t>(alpha) << 48);
}

int MapStrengthThroughCurve(double x, int a) {
    const std::vector<double> xs{1, 25, 100};
    const std::vector<double> ys{1, std::trunc(std::min(a * 0.25, 100.0)), static_cast<double>(a)};
    const int p = std::clamp(static_cast<int>(x * 100), 0, 100);
    return static_cast<int>(EvalNaturalSpline(xs, ys, p));
}

double AngleFromSine(PointD p, PointD q) {
    const double d = std::hypot(p.x - q.x, p.y - q.y);
    return d == 0 ? 0.0 : std::asin(std::clamp((p.y - q.y) / d, -1.0, 1.0));
}

float AngleBetweenPointsF(PointF a, PointF b) { return std::atan2(b.y - a.y, b.x - a.x); }
double AngleBetweenPoints(sys::POINT a, sys::POINT b) {
    return std::atan2(static_cast<double>(b.y) - a.y, static_cast<double>(b.x) - a.x);
}

int MeanGrey64(const CDIBPtr& dib, const CDIBPtr& mask) {
    if (dib.IsEmpty() || dib->GetPixelFormat() != kDIB_RGBA64) return -1;
    const bool masked = !mask.IsEmpty() && SameSize(dib, mask);
    const int maskBits = masked ? mask->GetBitCount() : 0;
    const int w = dib->GetWidth();
    struct Sum {
        unsigned long long total = 0, count = 0;
    };
    const Sum s = par::ForReduce(
        dib->GetHeight(), 0, Sum{},
        [&](par::BlockContext& block, Sum& acc) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                const std::uint8_t* p = dib->GetScanLine(static_cast<int>(y));
                const std::uint8_t* m = masked ? mask->GetScanLine(static_cast<int>(y)) : nullptr;
                for (int x = 0; x < w; ++x, p += 8) {
                    if (m && (maskBits == 16 ? Load16(m + 2 * x) : m[x]) == 0) continue;
                    acc.total += (static_cast<unsigned>(Load16(p)) + Load16(p + 2) + Load16(p + 4)) / 3;
                    ++acc.count;
                }
            }
        },
        [](Sum a, const Sum& b) { return Sum{a.total + b.total, a.count + b.count}; });
    return s.count ? static_cast<int>(s.total / s.count) : 0;
}

int MeanGrey24(const CDIBPtr& dib, const CDIBPtr& mask) {
    if (dib.IsEmpty() || dib->GetPixelFormat() != kDIB_BGR24) return -1;
    const bool masked = !mask.IsEmpty() && SameSize(dib, mask);
    unsigned long long total = 0, count = 0;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const std::uint8_t* p = dib->GetScanLine(y);
        const std::uint8_t* m = masked ? mask->GetScanLine(y) : nullptr;
        for (int x = 0; x < dib->GetWidth(); ++x, p += 3) {
            if (m && m[x] == 0) continue;
            total += (static_cast<unsigned>(p[0]) + p[1] + p[2]) / 3;
            ++count;
        }
    }
    return count ? static_cast<int>(total / count) : 0;
}

sys::COLORREF AverageColor24(const CDIBPtr& dib) {
    if (dib.IsEmpty() || dib->GetPixelFormat() != kDIB_BGR24) return 0;
    const int w = dib->GetWidth(), h = dib->GetHeight();
    unsigned long long sums[3] = {0, 0, 0};
    for (int y = 0; y < h; ++y) {
        unsigned long long row[3] = {0, 0, 0};
        const std::uint8_t* p = dib->GetScanLine(y);
        for (int x = 0; x < w; ++x, p += 3)
            for (int c = 0; c < 3; ++c) row[c] += p[c];
        for (int c = 0; c < 3; ++c) sums[c] += row[c] / static_cast<unsigned>(w);
    }
    const auto mean = [&](int c) { return static_cast<sys::BYTE>(sums[c] / static_cast<unsigned>(h)); };
    return sys::RGB(mean(2), mean(1), mean(0));
}

RECT GetThresholdBounds(const CDIBPtr& dib, int t) {
    if (dib.IsEmpty()) return {0, 0, 0, 0};
    const DIBPixelFormat f = dib->GetPixelFormat();
    if (f != kDIB_Gray8 && f != kDIB_Gray16) return {0, 0, 0, 0};
    const int w = dib->GetWidth(), h = dib->GetHeight();
    RECT r{w, h, 0, 0};
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* p = dib->GetScanLine(row);
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const bool on = f == kDIB_Gray8 ? p[x] >= t : Load16(p + 2 * x) >= t * 255;
            if (on) r = Merge(r, RECT{x, y, x, y + 1});
        }
    }
    return r;
}

CDIBPtr MakeThresholdMask(const CDIBPtr& dib, int t, int* count, RECT* bounds) {
    if (dib.IsEmpty() || dib->GetPixelFormat() != kDIB_Gray8) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const int w = dib->GetWidth(), h = dib->GetHeight();
    CDIBPtr out = factory->GetGrayDIB(w, h);
    if (out.IsEmpty()) return {};
    int n = 0;
    RECT r{w, h, 0, 0};
    for (int i = 0; i < h; ++i) {
        const std::uint8_t* s = dib->GetScanLine(i);
        std::uint8_t* d = out->GetScanLine(i);
        for (int x = 0; x < w; ++x) {
            d[x] = s[x] >= t ? 255 : 0;
            if (d[x]) {
                ++n;
                r = Merge(r, RECT{x, h - i, x, h - i});
            }
        }
    }
    if (count) *count = n;
    if (bounds) *bounds = r;
    return out;
}

double VectorLength(sys::POINT v) { return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y); }
float PointDistanceF(PointF a, PointF b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }
double PointDistance(sys::POINT a, sys::POINT b) { return VectorLength({b.x - a.x, b.y - a.y}); }

void FillGaussianCurve(float a, float b, float c, float s, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        const float d = static_cast<float>(i) - a;
        out[i] = c * std::pow(2.7182817f, -(d * d) / (2.0f * s * s)) + b;
    }
}

int IntersectLines(sys::POINT a, sys::POINT b, sys::POINT c, sys::POINT d, sys::POINT* out) {
    const double den = static_cast<double>(d.x - c.x) * (b.y - a.y) - static_cast<double>(d.y - c.y) * (b.x - a.x);
    if (den == 0) return 0;
    const double t = (static_cast<double>(c.y - a.y) * (d.x - c.x) + static_cast<double>(a.x - c.x) * (d.y - c.y)) / den;
    if (t == 0.0 || t == 1.0) return 0;
    if (out) {
        out->x = static_cast<sys::LONG>(std::trunc(a.x + t * (b.x - a.x) + 0.5));
        out->y = static_cast<sys::LONG>(std::trunc(a.y + t * (b.y - a.y) + 0.5));
    }
    return 1;
}

CDIBPtr MakeColorKeyMask(const CDIBPtr& dib, sys::COLORREF key) {
    if (dib.IsEmpty() || dib->GetBitCount() != 24) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const int w = dib->GetWidth();
    CDIBPtr out = factory->GetGrayDIB(w, dib->GetHeight());
    if (out.IsEmpty()) return {};
    const std::uint8_t kb = sys::GetBValue(key), kg = sys::GetGValue(key), kr = sys::GetRValue(key);
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = dib->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x, s += 3) d[x] = (s[0] == kb && s[1] == kg && s[2] == kr) ? 0 : 255;
    });
    return out;
}

int ScaledDiagonal(int w, int h, double factor) {
    const double diag = std::trunc(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    const int v = static_cast<int>(diag * factor);
    return v < 2 ? 1 : v;
}

PointF MidpointF(PointF a, PointF b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
PointD MidpointD(PointD a, PointD b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
sys::POINT Midpoint(sys::POINT a, sys::POINT b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

int CountNonZero8(const CDIBPtr& dib) {
    if (dib.IsEmpty() || dib->GetBitCount() != 8 || !dib->GetScanLine(0)) return -1;
    const int w = dib->GetWidth();
    return par::ForReduce(
        dib->GetHeight(), 0, 0,
        [&](par::BlockContext& block, int& n) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                const std::uint8_t* p = dib->GetScanLine(static_cast<int>(y));
                for (int x = 0; x < w; ++x) n += p[x] != 0;
            }
        },
        [](int a, int b) { return a + b; });
}

RECT BoundsOfQuad(sys::POINT a, sys::POINT b, sys::POINT c, sys::POINT d) {
    return {std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}), std::max({a.x, b.x, c.x, d.x}),
            std::max({a.y, b.y, c.y, d.y})};
}

bool InvertGreyDIB(const CDIBPtr& dib) {
    if (dib.IsEmpty() || !dib->IsGray()) return false;
    const int w = dib->GetWidth();
    if (dib->GetBitCount() == 8) {
        for (int y = 0; y < dib->GetHeight(); ++y) {
            std::uint8_t* p = dib->GetScanLine(y);
            for (int x = 0; x < w; ++x) p[x] = static_cast<std::uint8_t>(~p[x]);
        }
    } else if (dib->GetPixelFormat() == kDIB_Gray16) {
        for (int y = 0; y < dib->GetHeight(); ++y) {
            std::uint8_t* p = dib->GetScanLine(y);
            for (int x = 0; x < w; ++x) Store16(p + 2 * x, static_cast<std::uint16_t>(~Load16(p + 2 * x)));
        }
    }
    return true;
}

std::uint32_t GetUniformGreyValue(const CDIBPtr& dib) {
    if (dib.IsEmpty()) return 0xFFFFFFFFu;
    const DIBPixelFormat f = dib->GetPixelFormat();
    if (f != kDIB_Gray8 && f != kDIB_Gray16) return 0xFFFFFFFFu;
    const bool deep = f == kDIB_Gray16;
    const std::uint32_t first = deep ? Load16(dib->GetScanLine(0)) : dib->GetScanLine(0)[0];
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const std::uint8_t* p = dib->GetScanLine(y);
        for (int x = 0; x < dib->GetWidth(); ++x)
            if ((deep ? Load16(p + 2 * x) : p[x]) != first) return 0xFFFFFFFFu;
    }
    return first;
}

bool SetAlphaFromMask(const CDIBPtr& mask, const CDIBPtr& dib) {
    if (!SameSize(mask, dib) || !dib->HasAlpha()) return false;
    const DIBPixelFormat mf = mask->GetPixelFormat();
    if (mf != kDIB_Gray8 && mf != kDIB_Gray16) return false;
    const bool deep = dib->GetBitCount() == 64, mask16 = mf == kDIB_Gray16;
    const int w = dib->GetWidth();
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* m = mask->GetScanLine(static_cast<int>(y));
        std::uint8_t* p = dib->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            const unsigned v = mask16 ? Load16(m + 2 * x) : m[x];
            if (deep)
                Store16(p + 8 * x + 6, static_cast<std::uint16_t>(mask16 ? v : v * 257));
            else
                p[4 * x + 3] = static_cast<std::uint8_t>(mask16 ? v * 255 / 65535 : v);
        }
    });
    return true;
}

int IsRectilinearPath(const sys::POINT* points, int count) {
    for (int i = 1; i < count; ++i) {
        const bool dx = points[i].x != points[i - 1].x, dy = points[i].y != points[i - 1].y;
        if (dx == dy) return 0;
    }
    return 1;
}

namespace {

template <class Fn>
CDIBPtr MapAlphaPixels(const CDIBPtr& dib, Fn fn) {
    if (dib.IsEmpty() || !dib->HasAlpha()) return {};
    const bool deep = dib->GetBitCount() == 64;
    CDIBPtr out = NewLike(dib, deep ? 64 : 32, false);
    if (out.IsEmpty()) return {};
    const int w = dib->GetWidth();
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = dib->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            if (deep) {
                const std::uint32_t a = Load16(s + 8 * x + 6);
                for (int c = 0; c < 3; ++c) Store16(d + 8 * x + 2 * c, static_cast<std::uint16_t>(fn(Load16(s + 8 * x + 2 * c), a, 65535u)));
                Store16(d + 8 * x + 6, static_cast<std::uint16_t>(a));
            } else {
                const std::uint32_t a = s[4 * x + 3];
                for (int c = 0; c < 3; ++c) d[4 * x + c] = static_cast<std::uint8_t>(fn(s[4 * x + c], a, 255u));
                d[4 * x + 3] = static_cast<std::uint8_t>(a);
            }
        }
    });
    return out;
}

}  // namespace

CDIBPtr PremultiplyAlpha(const CDIBPtr& dib) {
    return MapAlphaPixels(dib, [](std::uint32_t c, std::uint32_t a, std::uint32_t max) -> std::uint32_t {
        if (max == 255)
            return std::min(static_cast<std::uint32_t>(static_cast<float>(c) * static_cast<float>(a) * (1.0f / 255.0f)), 255u);
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(c) * a / 65535u);
    });
}

CDIBPtr UnpremultiplyAlpha(const CDIBPtr& dib) {
    return MapAlphaPixels(dib, [](std::uint32_t c, std::uint32_t a, std::uint32_t max) -> std::uint32_t {
        if (a == 0) return 0;
        return std::min<std::uint32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(c) * max / a), max);
    });
}

float RemapAroundPivot(float a, float b, float c, float d, float x) { return d + (x - d) * (a - b) / (c - b); }

bool CopyRowRange(const CDIBPtr& source, const CDIBPtr& target, int first, int end, int sourceRow) {
    if (source.IsEmpty() || target.IsEmpty() || first < 0 || end > target->GetHeight()) return false;
    if (first >= end) return true;
    if (sourceRow < 0 || sourceRow + (end - first) > source->GetHeight()) return false;
    const std::size_t bytes = static_cast<std::size_t>(std::min(source->GetStride(), target->GetStride()));
    for (int i = first; i < end; ++i) std::memcpy(target->GetScanLine(i), source->GetScanLine(sourceRow + i - first), bytes);
    return true;
}

PointD RotatePointD(PointD point, PointD centre, double angle) {
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    const double r = std::hypot(dx, dy), phi = std::atan2(dy, dx);
    return {centre.x + r * std::cos(phi + angle), centre.y + r * std::sin(phi + angle)};
}

sys::POINT RotatePoint(sys::POINT point, sys::POINT centre, double angle) {
    const PointD p = RotatePointD({static_cast<double>(point.x), static_cast<double>(point.y)},
                                  {static_cast<double>(centre.x), static_cast<double>(centre.y)}, angle);
    return {static_cast<sys::LONG>(std::trunc(p.x + 0.5)), static_cast<sys::LONG>(std::trunc(p.y + 0.5))};
}

PointD ExtendSegment(PointD start, PointD end, double extra) {
    const double phi = std::atan2(end.y - start.y, end.x - start.x);
    const double r = std::hypot(end.x - start.x, end.y - start.y) + extra;
    return {start.x + r * std::cos(phi), start.y + r * std::sin(phi)};
}

sys::POINT ScalePoint(sys::POINT point, double sx, double sy) {
    return {static_cast<sys::LONG>(point.x * sx + 0.5), static_cast<sys::LONG>(point.y * sy + 0.5)};
}

RECT ScaleRect(const RECT& rect, double sx, double sy) {
    const sys::POINT a = ScalePoint({rect.left, rect.top}, sx, sy), b = ScalePoint({rect.right, rect.bottom}, sx, sy);
    return {a.x, a.y, b.x, b.y};
}

bool SetDIBAlpha(const CDIBPtr& dib, float level) {
    if (dib.IsEmpty() || !dib->HasAlpha()) return false;
    const bool deep = dib->GetBitCount() == 64;
    const auto a8 = static_cast<std::uint8_t>(std::clamp(static_cast<int>(level * 255.0f), 0, 255));
    const auto a16 = static_cast<std::uint16_t>(std::clamp(static_cast<int>(level * 65535.0f), 0, 65535));
    const int w = dib->GetWidth();
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        std::uint8_t* p = dib->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            if (deep)
                Store16(p + 8 * x + 6, a16);
            else
                p[4 * x + 3] = a8;
        }
    });
    return true;
}

namespace {

// Runs `lift`(source row, mask row, output row) on every row in parallel; a
// row the source or the mask lacks is cleared in the output. Empty when an
// output row is missing.
template <class Lift>
CDIBPtr LiftRows(const CDIBPtr& source, const CDIBPtr& mask, CDIBPtr out, std::size_t rowBytes, Lift lift) {
    if (out.IsEmpty()) return {};
    std::atomic<bool> missing{false};
    par::ForRows(source->GetHeight(), [&](long long y, par::BlockContext&) {
        std::uint8_t* s = source->GetScanLine(static_cast<int>(y));
        const std::uint8_t* m = mask->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        if (!d)
            missing = true;
        else if (!s || !m)
            std::memset(d, 0, rowBytes);
        else
            lift(s, m, d);
    });
    return missing ? CDIBPtr() : out;
}

}  // namespace

CDIBPtr LiftByMask(const CDIBPtr& source, const CDIBPtr& mask) {
    if (!SameSize(source, mask) || !source->HasAlpha()) return {};
    const bool deep = source->GetBitCount() == 64;
    const int w = source->GetWidth();
    return LiftRows(source, mask, NewLike(source, deep ? 64 : 32, false), static_cast<std::size_t>(w) * (deep ? 8 : 4),
                    [&](std::uint8_t* s, const std::uint8_t* m, std::uint8_t* d) {
                        for (int x = 0; x < w; ++x) {
                            const float f = static_cast<float>(m[x]) * (1.0f / 255.0f);
                            if (deep) {
                                std::memcpy(d + 8 * x, s + 8 * x, 6);
                                const std::uint16_t a = Load16(s + 8 * x + 6);
                                const auto lifted = static_cast<std::uint16_t>(f * static_cast<float>(a));
                                Store16(d + 8 * x + 6, lifted);
                                Store16(s + 8 * x + 6, static_cast<std::uint16_t>(a - lifted));
                            } else {
                                std::memcpy(d + 4 * x, s + 4 * x, 3);
                                const std::uint8_t a = s[4 * x + 3];
                                const auto lifted = static_cast<std::uint8_t>(f * static_cast<float>(a));
                                d[4 * x + 3] = lifted;
                                s[4 * x + 3] = static_cast<std::uint8_t>(a - lifted);
                            }
                        }
                    });
}

CDIBPtr LiftGreyByMask(const CDIBPtr& source, const CDIBPtr& mask, int fill) {
    if (!SameSize(source, mask)) return {};
    const DIBPixelFormat f = source->GetPixelFormat();
    if (f != kDIB_Gray8 && f != kDIB_Gray16) return {};
    const bool deep = f == kDIB_Gray16;
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const int w = source->GetWidth();
    CDIBPtr out = deep ? NewLike(source, 16, true) : factory->GetGrayDIB(w, source->GetHeight());
    return LiftRows(source, mask, out, static_cast<std::size_t>(w) * (deep ? 2 : 1),
                    [&](std::uint8_t* s, const std::uint8_t* m, std::uint8_t* d) {
                        for (int x = 0; x < w; ++x) {
                            if (deep) {
                                Store16(d + 2 * x, m[x] ? Load16(s + 2 * x) : 0);
                                if (m[x]) Store16(s + 2 * x, static_cast<std::uint16_t>(fill << 8));
                            } else {
                                d[x] = m[x] ? s[x] : 0;
                                if (m[x]) s[x] = static_cast<std::uint8_t>(fill);
                            }
                        }
                    });
}

namespace {

// Blends a 24-bit pixel toward light grey (200) by (255 - v) x strength / 255.
void FadePixelTowardGrey(std::uint8_t* bits, int stride, int height, int width, int x, int y, int v, double strength) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const double f = std::trunc((255 - v) * strength) / 255.0;
    std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] * (1.0 - f) + f * 200.0);
}

}  // namespace

void DrawGuideLine(int x0, int y0, int x1, int y1, std::uint8_t* bits, int stride, int height, int width,
                   bool contrastStyle, bool tintStyle) {
    if ((x0 == x1 || y0 == y1) && !tintStyle) {
        DrawStraightGuideLine(x0, y0, x1, y1, bits, stride, height, width, contrastStyle);
        return;
    }
    const bool xMajor = std::abs(x1 - x0) > std::abs(y1 - y0);
    int a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;  // major
    int b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;  // minor
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const int length = a1 - a0;
    if (length == 0) return;
    const int mid = a0 + length / 2;
    const long long step = static_cast<long long>(b1 - b0) * 65536 / length;
    long long minor = static_cast<long long>(b0) * 65536;
    auto grey = [&](int major, int minorPos, int v) {
        const int x = xMajor ? major : minorPos, y = xMajor ? minorPos : major;
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    };
    auto fade = [&](int major, int minorPos, int v, double s) {
        FadePixelTowardGrey(bits, stride, height, width, xMajor ? major : minorPos, xMajor ? minorPos : major, v, s);
    };
    for (int pos = a0; pos < a1; ++pos, minor += step) {
        const int k = static_cast<int>(minor >> 16);
        const int F = static_cast<int>((minor & 0xFFFF) >> 8), G = 255 - F;
        const double D = 1.0 - std::abs(mid - pos) / static_cast<double>(length);
        if (contrastStyle && !tintStyle) {
            if (xMajor) {
                grey(pos, k, 0);
                grey(pos, k + 1, G);
                grey(pos, k + 2, F);
            } else {
                grey(pos, k, G);
                grey(pos, k + 1, F);
                grey(pos, k + 2, 0);
            }
        } else if (contrastStyle && tintStyle) {
            if (xMajor) {
                fade(pos, k + 1, F, 1.0);
                fade(pos, k + 2, G, 1.0);
                fade(pos, k, F, 0.0);
            } else {
                fade(pos, k, F, 1.0);
                fade(pos, k + 1, G, 1.0);
                fade(pos, k + 2, F, 0.0);
            }
        } else if (tintStyle && xMajor) {
            fade(pos, k, F, D);
            fade(pos, k + 1, G, D);
        } else {
            grey(pos, k, static_cast<int>((255 - F) * D));
            grey(pos, k + 1, static_cast<int>((255 - G) * D));
        }
    }
}
