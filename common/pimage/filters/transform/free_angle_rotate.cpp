#include "common/pimage/filters/transform/free_angle_rotate.h"

#include <cmath>

#include "common/pimage/filters/transform/transform.h"

bool CFreeAngleRotateParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CFreeAngleRotateParams*>(&other);
    return o && o->Angle == Angle && o->Interpolation == Interpolation && o->Background == Background &&
           o->Smoothing == Smoothing && o->TransparentBackground == TransparentBackground &&
           o->Crop.left == Crop.left && o->Crop.top == Crop.top && o->Crop.right == Crop.right &&
           o->Crop.bottom == Crop.bottom && o->Sizes.cx == Sizes.cx && o->Sizes.cy == Sizes.cy;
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

CDIBPtr CFreeAngleRotate::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CFreeAngleRotateParams*>(&baseParams);
    if (!p || source.IsEmpty() || !std::isfinite(p->Angle)) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    const sys::SIZE size = RotatedSize(w, h, p->Angle);
    CTransformParams tp;
    const double a = p->Angle * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Turn about the picture's centre, then move it to the new centre (pixels
    // are sampled at whole positions, so the centre of n pixels is (n - 1) / 2).
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, nx = (size.cx - 1) / 2.0, ny = (size.cy - 1) / 2.0;
    tp.Matrix = {static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s), static_cast<float>(c),
                 static_cast<float>(nx - (cx * c - cy * s)), static_cast<float>(ny - (cx * s + cy * c))};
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
