#include "common/pimage/filters/geometry/projective.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/par/par.h"

namespace {
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
int RoundHalfUp(double v) { return static_cast<int>(v + 0.5); }
}  // namespace

bool CPerspectiveCorrectionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPerspectiveCorrectionParams*>(&other);
    if (!o || o->PerspectiveQuadrilateral.size() != PerspectiveQuadrilateral.size()) return false;
    for (std::size_t i = 0; i < PerspectiveQuadrilateral.size(); ++i)
        if (o->PerspectiveQuadrilateral[i].x != PerspectiveQuadrilateral[i].x ||
            o->PerspectiveQuadrilateral[i].y != PerspectiveQuadrilateral[i].y)
            return false;
    return o->UseOriginalColor == UseOriginalColor && o->UseTransparentBg == UseTransparentBg &&
           o->AntialiasBorder == AntialiasBorder && o->Color == Color && o->quality == quality &&
           SameRect(o->Rect, Rect) && o->OutputSize.cx == OutputSize.cx && o->OutputSize.cy == OutputSize.cy &&
           o->UseRegions == UseRegions && SameRect(o->SourceRegion, SourceRegion) &&
           SameRect(o->OutputRegion, OutputRegion) && o->NoQuadValidation == NoQuadValidation &&
           o->RevertToNearestNeighborInterpolationIfAlphaIsZero == RevertToNearestNeighborInterpolationIfAlphaIsZero;
}

// ---- projective map ---------------------------------------------------------------

PerspectiveMap PerspectiveMap::FromCorners(sys::SIZE size, const double* xs, const double* ys) {
    const double Wf = size.cx, Hf = size.cy;
    double X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        X[i] = xs[i] / Wf;
        Y[i] = (Hf - ys[i]) / Hf;
    }
    const double SX = X[0] - X[1] + X[2] - X[3], SY = Y[0] - Y[1] + Y[2] - Y[3];
    const double dX1 = X[1] - X[2], dX2 = X[3] - X[2], dY1 = Y[1] - Y[2], dY2 = Y[3] - Y[2];
    const double D = dX1 * dY2 - dX2 * dY1;
    PerspectiveMap m{};
    m.g = (SX * dY2 - dX2 * SY) / D;
    m.h = (dX1 * SY - SX * dY1) / D;
    m.a = X[1] - X[0] + m.g * X[1];
    m.b = X[3] - X[0] + m.h * X[3];
    m.c = X[0];
    m.d = Y[1] - Y[0] + m.g * Y[1];
    m.e = Y[3] - Y[0] + m.h * Y[3];
    m.f = Y[0];
    return m;
}

void PerspectiveMap::Forward(double s, double t, double& X, double& Y) const {
    const double w = g * s + h * t + 1;
    X = (a * s + b * t + c) / w;
    Y = (d * s + e * t + f) / w;
}

void PerspectiveMap::Inverse(double X, double Y, double& s, double& t) const {
    const double q = (d * h - e * g) * X + (b * g - a * h) * Y + (a * e - b * d);
    s = ((e - f * h) * X + (c * h - b) * Y + (b * f - c * e)) / q;
    t = ((f * g - d) * X + (a - c * g) * Y + (c * d - a * f)) / q;
}

bool IsQuadrilateralConvex(const double* X, const double* Y) {
    auto slope = [&](int i, int j) { return X[j] == X[i] ? 1000.0 : (Y[j] - Y[i]) / (X[j] - X[i]); };
    const double m01 = slope(0, 1), m12 = slope(1, 2), m23 = slope(2, 3), m30 = slope(3, 0);
    const double pi = M_PI;
    auto angle = [](double prev, double next) { return std::atan2(next - prev, next * prev + 1); };
    const double limit = static_cast<double>(static_cast<float>(M_PI));
    const double A[4] = {angle(m01, m12) + (X[1] < X[2] ? pi : 0.0), angle(m12, m23) + (X[2] < X[1] ? pi : 0.0),
                         angle(m23, m30) + (X[3] > X[0] ? pi : 0.0), angle(m30, m01) + (X[3] < X[0] ? pi : 0.0)};
    for (double v : A)
        if (v >= limit) return false;
    return true;
}

namespace {
PerspectiveMap MapOfPoints(sys::SIZE size, const sys::POINT* corners) {
    double xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = corners[i].x;
        ys[i] = corners[i].y;
    }
    return PerspectiveMap::FromCorners(size, xs, ys);
}
}  // namespace

void PerspectiveMapPointsFromSource(sys::SIZE size, const sys::POINT* corners, sys::POINT* points, int count) {
    if (!corners || !points || size.cx <= 0 || size.cy <= 0) return;
    const PerspectiveMap m = MapOfPoints(size, corners);
    const double W = size.cx, H = size.cy;
    for (int i = 0; i < count; ++i) {
        double X, Y;
        m.Forward(points[i].x / W, points[i].y / H, X, Y);
        points[i] = {RoundHalfUp(X * W), RoundHalfUp(H - Y * H)};
    }
}

void PerspectiveMapPointsToSource(sys::SIZE size, const sys::POINT* corners, sys::POINT* points, int count) {
    if (!corners || !points || size.cx <= 0 || size.cy <= 0) return;
    const PerspectiveMap m = MapOfPoints(size, corners);
    const double W = size.cx, H = size.cy;
    for (int i = 0; i < count; ++i) {
        double s, t;
        m.Inverse(points[i].x / W, (H - points[i].y) / H, s, t);
        points[i] = {RoundHalfUp(s * W), RoundHalfUp(t * H)};
    }
}

void PerspectiveMapCoordinatesFromSource(sys::SIZE size, const double* cornerX, const double* cornerY, double* xs,
                                         double* ys, int count) {
    if (!cornerX || !cornerY || !xs || !ys || size.cx <= 0 || size.cy <= 0) return;
    const PerspectiveMap m = PerspectiveMap::FromCorners(size, cornerX, cornerY);
    const double W = size.cx, H = size.cy;
    for (int i = 0; i < count; ++i) {
        double X, Y;
        m.Forward(xs[i] / W, ys[i] / H, X, Y);
        xs[i] = X * W;
        ys[i] = H - Y * H;
    }
}

// ---- right angles -----------------------------------------------------------------

sys::SIZE RotateSize90(sys::SIZE size, int angle) {
    const int a = (angle + 360) % 360;
    if (a == 90 || a == 270) return {size.cy, size.cx};
    return size;
}

void RotatePoints90(sys::SIZE size, int angle, sys::POINT* points, int count) {
    if (!points) return;
    const int a = (angle + 360) % 360;
    const int W = size.cx, H = size.cy;
    for (int i = 0; i < count; ++i) {
        const int x = points[i].x, y = points[i].y;
        switch (a) {
            case 90: points[i] = {H - 1 - y, x}; break;
            case 180: points[i] = {W - 1 - x, H - 1 - y}; break;
            case 270: points[i] = {y, W - 1 - x}; break;
            default: break;
        }
    }
}

namespace {
// Pixel k of a row of `bpp` bits, as an integer for 1/4-bit, copied bytes otherwise.
inline int GetPacked(const std::uint8_t* row, int k, int bpp) {
    const int per = 8 / bpp, mask = (1 << bpp) - 1;
    return (row[k / per] >> ((per - 1 - k % per) * bpp)) & mask;
}
inline void OrPacked(std::uint8_t* row, int k, int bpp, int v) {
    const int per = 8 / bpp;
    row[k / per] |= static_cast<std::uint8_t>(v << ((per - 1 - k % per) * bpp));
}
inline void MovePixel(const std::uint8_t* srow, int sk, std::uint8_t* drow, int dk, int bpp) {
    if (bpp < 8) {
        OrPacked(drow, dk, bpp, GetPacked(srow, sk, bpp));
    } else {
        const int n = bpp / 8;
        std::memcpy(drow + static_cast<std::size_t>(dk) * n, srow + static_cast<std::size_t>(sk) * n, n);
    }
}
}  // namespace

bool RotateDIBBits90(const CDIBPtr& source, const CDIBPtr& destination, int angle, FilterProgressCallback callback,
                     void* userData, double progressStart, double progressEnd) {
    if (source.IsEmpty() || destination.IsEmpty()) return false;
    const int bpp = source->GetBitCount();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return false;
    if (destination->GetBitCount() != bpp) return false;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int dw = destination->GetWidth(), dh = destination->GetHeight();
    const std::size_t dRow = static_cast<std::size_t>(DIBPackedStride(dw, bpp));
    if (bpp < 8)
        for (int y = 0; y < dh; ++y) std::memset(destination->GetScanLine(y), 0, dRow);
    const int a = (angle + 360) % 360;
    if (a != 0 && a != 90 && a != 180 && a != 270) return false;
    const bool turned = a == 90 || a == 270;
    if ((turned && (dw != sh || dh != sw)) || (!turned && (dw != sw || dh != sh))) return false;
    auto percent = [&](long long i) {
        return static_cast<int>(std::lround((static_cast<double>(i) / sh * (progressEnd - progressStart) + progressStart) * 100.0));
    };
    auto report = [&](long long i) {
        if (!callback) return true;
        const int before = percent(i), after = percent(i + 1);
        return after <= before || callback(userData, after, 100) != 0;
    };
    if (!turned) {
        for (int i = 0; i < sh; ++i) {
            const std::uint8_t* s = source->GetScanLine(i);
            if (a == 0) {
                std::memcpy(destination->GetScanLine(i), s, dRow);
            } else {
                std::uint8_t* d = destination->GetScanLine(sh - 1 - i);
                for (int k = 0; k < sw; ++k) MovePixel(s, k, d, sw - 1 - k, bpp);
            }
            if (!report(i)) return false;
        }
        return true;
    }
    std::vector<std::uint8_t*> dRows(dh);
    for (int y = 0; y < dh; ++y) dRows[y] = destination->GetScanLine(y);
    // Packed destinations are merged by OR into shared bytes: one thread.
    const long long blockRows = bpp < 8 ? sh : 0;
    return par::For(
        sh, blockRows, [&](par::BlockContext& block) {
            for (long long ii = block.begin(); ii < block.end(); ++ii) {
                if (!block.Continue()) return;
                const int i = static_cast<int>(ii);
                const std::uint8_t* s = source->GetScanLine(i);
                for (int j = 0; j < sw; ++j) {
                    if (a == 90)
                        MovePixel(s, j, dRows[dh - 1 - j], i, bpp);
                    else
                        MovePixel(s, j, dRows[j], dw - 1 - i, bpp);
                }
                if (block.IsFirst() && !report(ii)) block.Cancel();
            }
        });
}

CDIBPtr RotateDIB90(const CDIBPtr& source, int angle, FilterProgressCallback callback, void* userData,
                    double progressStart, double progressEnd) {
    if (source.IsEmpty()) return {};
    const int a = (angle + 360) % 360;
    if (a != 0 && a != 90 && a != 180 && a != 270) return {};
    const sys::SIZE size = RotateSize90(source->GetSize(), angle);
    CDIBPtr out = AllocateLike(source, size.cx, size.cy);
    if (out.IsEmpty() || !RotateDIBBits90(source, out, angle, callback, userData, progressStart, progressEnd)) return {};
    return out;
}

// ---- the warp -----------------------------------------------------------------------

CPerspectiveCorrection::CPerspectiveCorrection() {
    m_formats = {kDIB_Gray8, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
    m_alphaPolicy = 2;
}

namespace {

inline float Cubic(float t) {
    if (t < 1.0f) return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

template <class T, int C>
struct Warp {
    const std::vector<const T*>& rows;
    int w, h;
    T fill[4];
    bool border;  // outside neighbours take the fill pixel
    bool revert;

    const T* At(int x, int y) const { return rows[y] + static_cast<std::size_t>(x) * C; }

    void Nearest(double x, double y, T* out) const {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
            std::memcpy(out, fill, sizeof(T) * C);
            return;
        }
        std::memcpy(out, At(ix, iy), sizeof(T) * C);
    }

    void Bilinear(double x, double y, T* out) const {
        const int ix = std::clamp(static_cast<int>(x), 0, w - 1), iy = std::clamp(static_cast<int>(y), 0, h - 1);
        const double fx = x - ix, fy = y - iy;
        const int ix1 = std::min(ix + 1, w - 1), iy1 = std::min(iy + 1, h - 1);
        const T *p00 = At(ix, iy), *p01 = At(ix1, iy), *p10 = At(ix, iy1), *p11 = At(ix1, iy1);
        for (int c = 0; c < C; ++c)
            out[c] = static_cast<T>((p00[c] * (1 - fx) + p01[c] * fx) * (1 - fy) + (p10[c] * (1 - fx) + p11[c] * fx) * fy);
    }

    // False when the alpha rule declines.
    bool Bicubic(double x, double y, T* out) const {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        float acc[C] = {}, sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const int r = iy - 1 + k;
            const float wy = Cubic(std::fabs(static_cast<float>(y - r)));
            for (int m = 0; m < 4; ++m) {
                const int col = ix - 1 + m;
                const float wgt = wy * Cubic(std::fabs(static_cast<float>(x - col)));
                const T* p;
                if (col < 0 || r < 0 || col >= w || r >= h)
                    p = border ? fill : At(std::clamp(col, 0, w - 1), std::clamp(r, 0, h - 1));
                else
                    p = At(col, r);
                if constexpr (C == 4) {
                    if (revert && p[3] == 0) return false;
                }
                sum += wgt;
                for (int c = 0; c < C; ++c) acc[c] += wgt * static_cast<float>(p[c]);
            }
        }
        constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
        for (int c = 0; c < C; ++c)
            out[c] = static_cast<T>(std::clamp(std::floor(acc[c] / sum + 0.5f), 0.0f, kMax));
        return true;
    }
};

template <class T, int C>
int RunWarp(const CDIBPtr& src, const CDIBPtr& dst, const CPerspectiveCorrectionParams& p, const PerspectiveMap& map) {
    const int sw = src->GetWidth(), sh = src->GetHeight();
    const int dw = dst->GetWidth(), dh = dst->GetHeight();
    std::vector<const T*> rows;
    try {
        rows.resize(sh);
    } catch (...) {
        return 0;
    }
    for (int y = 0; y < sh; ++y) rows[y] = reinterpret_cast<const T*>(src->GetScanLine(y));
    const unsigned R = p.Color & 255, G = (p.Color >> 8) & 255, B = (p.Color >> 16) & 255;
    Warp<T, C> warp{rows, sw, sh, {}, p.AntialiasBorder && !p.UseOriginalColor,
                    p.RevertToNearestNeighborInterpolationIfAlphaIsZero != 0};
    if constexpr (C == 1) {
        warp.fill[0] = static_cast<T>((R + G + B) / 3);
    } else if constexpr (sizeof(T) == 1) {
        warp.fill[0] = static_cast<T>(B);
        warp.fill[1] = static_cast<T>(G);
        warp.fill[2] = static_cast<T>(R);
        if constexpr (C == 4) warp.fill[3] = p.UseTransparentBg ? 0 : 255;
    } else {
        warp.fill[0] = static_cast<T>(R * 256);
        warp.fill[1] = static_cast<T>(G * 256);
        warp.fill[2] = static_cast<T>(B * 256);
        warp.fill[3] = p.UseTransparentBg ? 0 : 65535;
    }
    double W = sw, H = sh, Ox = 0, Oy = sh - dh, Kx = 0, Ly = sh;
    if (p.UseRegions) {
        W = p.Rect.right - p.Rect.left;
        H = p.Rect.bottom - p.Rect.top;
        Ox = p.OutputRegion.left;
        Oy = H - p.OutputRegion.bottom;
        Kx = -p.SourceRegion.left;
        Ly = p.SourceRegion.bottom;
    }
    std::atomic<int> finished{0};
    return par::For(dh, 0, [&](par::BlockContext& block) {
        for (long long mm = block.begin(); mm < block.end(); ++mm) {
            if (!block.Continue()) return;
            const int m = static_cast<int>(mm);
            T* out = reinterpret_cast<T*>(dst->GetScanLine(m));
            for (int col = 0; col < dw; ++col) {
                double s, t;
                map.Inverse((col + Ox) / W, (m + Oy) / H, s, t);
                double x = s * W + Kx, y = Ly - t * H;
                bool outside = !(x >= 0 && x < sw) || !(y >= 0 && y < sh);
                if (outside && p.UseOriginalColor) {
                    if (!(x >= 0 && x < sw)) x = std::min(col, sw - 1);
                    if (!(y >= 0 && y < sh)) y = std::min(m, sh - 1);
                    outside = false;
                }
                T* px = out + static_cast<std::size_t>(col) * C;
                const bool bicubic = p.quality != 0 && p.quality != 1;
                // Beyond one pixel outside (two before the start) every
                // neighbour of the bicubic sample is the fill pixel; such
                // positions may also lie beyond the int range.
                const bool nearSource = x >= -2.0 && x < sw + 1.0 && y >= -2.0 && y < sh + 1.0;
                if (outside && !(bicubic && warp.border && nearSource)) {
                    std::memcpy(px, warp.fill, sizeof(T) * C);
                } else if (p.quality == 0) {
                    warp.Nearest(x, y, px);
                } else if (p.quality == 1) {
                    warp.Bilinear(x, y, px);
                } else if (!warp.Bicubic(x, y, px)) {
                    warp.Nearest(x, y, px);
                }
            }
            const int done = finished.fetch_add(1) + 1;
            if (block.IsFirst() && p.ProgressCallback) {
                const double pos = (static_cast<double>(done) / dh * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0;
                if (p.ProgressCallback(p.ProgressUserData, static_cast<int>(std::lround(pos)), 100) == 0) block.Cancel();
            }
        }
    }) ? 1 : 0;
}

}  // namespace

CDIBPtr CPerspectiveCorrection::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CPerspectiveCorrectionParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    auto factory = GetDIBFactory();
    const int fw = p->Rect.right - p->Rect.left, fh = p->Rect.bottom - p->Rect.top;
    // The filter needs exactly four corners in a frame of some size.
    if (!factory || p->PerspectiveQuadrilateral.size() != 4 || fw <= 0 || fh <= 0) {
        ReleaseSource();
        return {};
    }
    double xs[4], ys[4], X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = p->PerspectiveQuadrilateral[i].x;
        ys[i] = p->PerspectiveQuadrilateral[i].y;
        X[i] = xs[i] / fw;
        Y[i] = (fh - ys[i]) / fh;
    }
    if (!p->NoQuadValidation && !IsQuadrilateralConvex(X, Y)) {
        CDIBPtr copy = factory->CloneDIB(source);
        ReleaseSource();
        return copy;
    }
    const PerspectiveMap map = PerspectiveMap::FromCorners({fw, fh}, xs, ys);
    sys::SIZE size = source->GetSize();
    if (p->UseRegions)
        size = {p->OutputRegion.right - p->OutputRegion.left, p->OutputRegion.bottom - p->OutputRegion.top};
    else if (p->OutputSize.cx != 0 && p->OutputSize.cy != 0)
        size = p->OutputSize;
    CDIBPtr result;
    if (size.cx > 0 && size.cy > 0 && size.cx <= kDIBMaxDimension && size.cy <= kDIBMaxDimension)
        result = AllocateLike(source, size.cx, size.cy);
    if (!result.IsEmpty()) {
        int ok = 0;
        switch (source->GetBitCount()) {
            case 8: ok = RunWarp<std::uint8_t, 1>(source, result, *p, map); break;
            case 24: ok = RunWarp<std::uint8_t, 3>(source, result, *p, map); break;
            case 32: ok = RunWarp<std::uint8_t, 4>(source, result, *p, map); break;
            case 64: ok = RunWarp<std::uint16_t, 4>(source, result, *p, map); break;
            default: break;
        }
        if (!ok) result.Release();
    }
    ReleaseSource();
    return result;
}
