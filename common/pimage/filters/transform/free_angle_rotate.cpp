#include "common/pimage/filters/transform/free_angle_rotate.h"

#include <cmath>

#include "common/pimage/filters/transform/transform.h"

bool CFreeAngleRotateParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CFreeAngleRotateParams*>(&other);
    return o && o->Angle == Angle && o->Interpolation == Interpolation && o->Background == Background &&
           o->Smoothing == Smoothing && o->TransparentBackground == TransparentBackground &&
           o->Crop.left == Crop.left && o->Crop.top == Crop.top && o->Crop.right == Crop.right &&
           o->Crop.bottom == Crop.bottom && o->Sizes.cx == Sizes.cx && o->Sizes.cy == Sizes.cy &&
           o->UseRegion == UseRegion && o->SourceRegion.left == SourceRegion.left &&
           o->SourceRegion.top == SourceRegion.top && o->SourceRegion.right == SourceRegion.right &&
           o->SourceRegion.bottom == SourceRegion.bottom;
}

CFreeAngleRotate::CFreeAngleRotate() {
    m_formats = {kDIB_BGRA32, kDIB_RGBA64};
    m_alphaPolicy = 2;
}

sys::SIZE CFreeAngleRotate::RotatedSize(int width, int height, double angle) {
    const double a = angle * M_PI / 180.0;
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    // A hair of tolerance so that right angles give exact sizes.
    return {static_cast<int>(std::ceil(width * c + height * s - 1e-9)),
            static_cast<int>(std::ceil(width * s + height * c - 1e-9))};
}

void CFreeAngleRotate::RotatePoints(sys::POINT* points, int count, sys::SIZE size, double angle) {
    const sys::SIZE out = RotatedSize(size.cx, size.cy, angle);
    const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double cx = (size.cx - 1) / 2.0, cy = (size.cy - 1) / 2.0, nx = (out.cx - 1) / 2.0, ny = (out.cy - 1) / 2.0;
    for (int i = 0; i < count; ++i) {
        // The turn works on bitmap rows, which run bottom up.
        const double x = points[i].x, yb = size.cy - 1 - points[i].y;
        const double X = c * (x - cx) - s * (yb - cy) + nx;
        const double Yb = s * (x - cx) + c * (yb - cy) + ny;
        points[i] = {static_cast<sys::LONG>(std::lround(X)), static_cast<sys::LONG>(std::lround(out.cy - 1 - Yb))};
    }
}

CDIBPtr CFreeAngleRotate::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CFreeAngleRotateParams*>(&baseParams);
    if (!p || source.IsEmpty() || !std::isfinite(p->Angle)) return {};
    const bool region = p->UseRegion != 0;
    if (region && (p->Sizes.cx <= 0 || p->Sizes.cy <= 0 || p->Crop.right <= p->Crop.left ||
                   p->Crop.bottom <= p->Crop.top))
        return {};
    SetCurrentSource(source);
    // The whole picture and where the source lies in it (bitmap rows, bottom up).
    const int w = region ? p->Sizes.cx : source->GetWidth(), h = region ? p->Sizes.cy : source->GetHeight();
    const sys::SIZE canvas = RotatedSize(w, h, p->Angle);
    const double sx = region ? p->SourceRegion.left : 0, sy = region ? h - p->SourceRegion.bottom : 0;
    const sys::SIZE size = region ? sys::SIZE{p->Crop.right - p->Crop.left, p->Crop.bottom - p->Crop.top} : canvas;
    const double ox = region ? p->Crop.left : 0, oy = region ? canvas.cy - p->Crop.bottom : 0;
    CTransformParams tp;
    const double a = p->Angle * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Turn about the picture's centre, then move it to the new centre (pixels
    // are sampled at whole positions, so the centre of n pixels is (n - 1) / 2).
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, nx = (canvas.cx - 1) / 2.0, ny = (canvas.cy - 1) / 2.0;
    // A region moves the source's origin into the whole picture and the
    // canvas origin to the crop's corner.
    const double dx = nx - (cx * c - cy * s) + c * sx - s * sy - ox;
    const double dy = ny - (cx * s + cy * c) + s * sx + c * sy - oy;
    tp.Matrix = {static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s), static_cast<float>(c),
                 static_cast<float>(dx), static_cast<float>(dy)};
    tp.OutputSize = size;
    tp.quality = p->Interpolation == 0 ? 0 : 2;
    tp.Color = p->Background;
    tp.UseTransparentBg = p->TransparentBackground;
    tp.ProgressCallback = p->ProgressCallback;
    tp.ProgressUserData = p->ProgressUserData;
    tp.ProgressStart = p->ProgressStart;
    tp.ProgressEnd = p->ProgressEnd;
    CDIBPtr result;
    auto factory = GetDIBFactory();
    if (factory && size.cx > 0 && size.cy > 0 && size.cx <= kDIBMaxDimension && size.cy <= kDIBMaxDimension) {
        result = factory->GetDIB(size.cx, size.cy, source->GetBitCount());
        const int ok = result.IsEmpty() ? 0
                       : source->GetBitCount() == 64 ? IP_Transform64(result, source, tp)
                                                     : IP_Transform(result, source, tp);
        if (!ok) result.Release();
    }
    ReleaseSource();
    return result;
}
