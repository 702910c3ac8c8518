#include "common/pimage/filters/develop/develop_geometry.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/geometry/projective.h"

namespace {

// The points moved by the projective map of the image rectangle onto the
// quadrilateral (tx, ty).
void MapThrough(double* xs, double* ys, sys::SIZE size, const double* tx, const double* ty) {
    PerspectiveMapCoordinatesFromSource(size, tx, ty, xs, ys, 4);
}

}  // namespace

void ApplyPerspectiveToCorners(double* xs, double* ys, sys::SIZE size, int horizontal, int vertical,
                               int trapezoidH, int trapezoidV) {
    const double w = size.cx, h = size.cy;
    double x[4], y[4];
    std::copy_n(xs, 4, x);
    std::copy_n(ys, 4, y);
    // The four targets come from the points as they are on entry.
    const double dh = horizontal * h * 0.004, ah = std::min(dh, 0.0), bh = std::max(dh, 0.0), eh = std::fabs(dh) / 12;
    const double horizontalY[4] = {y[0] - ah - eh, y[1] + bh - eh, y[2] - bh + eh, y[3] + ah + eh};
    const double dv = vertical * w * 0.004, av = std::min(dv, 0.0), bv = std::max(dv, 0.0), ev = std::fabs(dv) / 12;
    const double verticalX[4] = {x[0] - av - ev, x[1] + av + ev, x[2] - bv + ev, x[3] + bv - ev};
    const double f = trapezoidH * w * 0.002;
    const double trapezoidX[4] = {x[0] + f, x[1] + f, x[2] - f, x[3] - f};
    const double g = trapezoidV * h * 0.002;
    const double trapezoidY[4] = {y[0] - g, y[1] + g, y[2] + g, y[3] - g};
    MapThrough(xs, ys, size, x, horizontalY);
    MapThrough(xs, ys, size, verticalX, y);
    MapThrough(xs, ys, size, trapezoidX, y);
    MapThrough(xs, ys, size, x, trapezoidY);
}

void RotateCornersAboutCentre(double* xs, double* ys, double angle) {
    const auto [minX, maxX] = std::minmax_element(xs, xs + 4);
    const auto [minY, maxY] = std::minmax_element(ys, ys + 4);
    const double cx = (*minX + *maxX) / 2, cy = (*minY + *maxY) / 2;
    const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double dx = xs[i] - cx, dy = ys[i] - cy;
        xs[i] = cx + c * dx - s * dy;
        ys[i] = cy + s * dx + c * dy;
    }
}

sys::SIZE ComputeGeometryCorners(sys::SIZE size, const CDevelopParams& settings, std::array<sys::POINT, 4>& corners) {
    const double w = size.cx, h = size.cy;
    double xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    const CDevelopPerspectiveParams& p = settings.Perspective;
    ApplyPerspectiveToCorners(xs, ys, size, p.Horizontal, p.Vertical, p.TrapezoidH, p.TrapezoidV);
    if (settings.Rotation.Active) RotateCornersAboutCentre(xs, ys, settings.Rotation.StraightenAngle);
    long rx[4], ry[4];
    for (int i = 0; i < 4; ++i) {
        rx[i] = std::lround(xs[i]);
        ry[i] = std::lround(ys[i]);
    }
    const long minX = *std::min_element(rx, rx + 4), minY = *std::min_element(ry, ry + 4);
    const long maxX = *std::max_element(rx, rx + 4), maxY = *std::max_element(ry, ry + 4);
    for (int i = 0; i < 4; ++i)
        corners[static_cast<std::size_t>(i)] = {static_cast<int>(rx[i] - minX), static_cast<int>(ry[i] - minY)};
    return {static_cast<int>(maxX - minX), static_cast<int>(maxY - minY)};
}
