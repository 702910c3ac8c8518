#include "common/vezidur/actions/geometry_actions.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"

using qel::CXMLNode;

// ---- rotation geometry ----

namespace {

double Wrap360(double d) {
    while (d < 0) d += 360;
    while (d >= 360) d -= 360;
    return d;
}

bool InTiltedQuarter(double theta) { return (theta > 45 && theta < 135) || (theta > 225 && theta < 315); }

// The largest rectangle without background in the canvas `size` of a W x H
// picture turned by theta; false when none worth keeping is found.
bool FindRotatedCrop(int W, int H, sys::SIZE size, double theta, RECT& rect) {
    const int hx = static_cast<int>(W * -0.5), hy = static_cast<int>(H * -0.5);
    const sys::POINT TL{hx, hy}, TR{-hx, hy}, BL{hx, -hy}, BR{-hx, -hy};
    if (theta < 0) theta += 360;
    if (theta > 360) theta = std::fmod(theta, 360.0);
    if (theta > 180 && theta < 270) theta -= 180;
    if (theta > 90 && theta < 180) theta += 180;
    const bool low = theta > 0 && theta < 90;
    const double phi = (low ? theta : theta - 360) * 0.01745;
    auto turn = [phi](sys::POINT p) {
        const double r = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y);
        const double a = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x));
        return sys::POINT{static_cast<int>(std::cos(a + phi) * r), static_cast<int>(std::sin(a + phi) * r)};
    };
    const sys::POINT tl = turn(TL), tr = turn(TR), bl = turn(BL), br = turn(BR);
    const sys::POINT origin{0, 0};
    sys::POINT p1{}, p2{}, p3{}, p4{};
    const bool found = low ? IntersectLines(origin, TL, tl, bl, &p1) && IntersectLines(origin, TR, tl, tr, &p2) &&
                                 IntersectLines(origin, BL, bl, br, &p3) && IntersectLines(origin, BR, tr, br, &p4)
                           : IntersectLines(origin, TL, tl, tr, &p1) && IntersectLines(origin, TR, tr, br, &p2) &&
                                 IntersectLines(origin, BL, tl, bl, &p3) && IntersectLines(origin, BR, bl, br, &p4);
    if (!found) return false;
    RECT r{std::max(p1.x, p3.x) + 1, std::max(p1.y, p2.y) + 1, std::min(p2.x, p4.x), std::min(p3.y, p4.y)};
    r.left += size.cx / 2, r.right += size.cx / 2;
    r.top += size.cy / 2, r.bottom += size.cy / 2;
    if (r.right - r.left <= 2 || r.bottom - r.top <= 2 || r.left < 0 || r.top < 0 || r.right > size.cx ||
        r.bottom > size.cy)
        return false;
    rect = r;
    return true;
}

}  // namespace

double NormalizeRotationAngle(double x) { return Wrap360(360 - x); }

float AddQuarterTurns(int n, double x) {
    float v = static_cast<float>(n * 90 + x);
    if (v < 0) v += 360;
    return v;
}

int GetQuarterTurns(double x) {
    if (x < 0) x += 360;
    if (x > 45 && x < 135) return 1;
    if (x >= 135 && x <= 225) return 2;
    if (x > 225 && x < 315) return 3;
    return 0;
}

float GetResidualAngle(double x) {
    double v = x - GetQuarterTurns(x) * 90;
    if (v <= -360) v += 360;
    if (v > 180) v -= 360;
    return static_cast<float>(v);
}

bool IsRightAngle(double x) {
    const double m = std::fmod(x, 90.0);
    return m > -0.01 && m < 0.01;
}

double RoundToDecimals(double x, int n) {
    const double f = n == 2 ? 100.0 : std::pow(10.0, n);
    return std::floor(f * x + 0.5) / f;
}

void ComputeRotatedSizeAndCrop(bool autoCrop, sys::SIZE source, sys::SIZE& size, RECT& crop, double theta) {
    double d = Wrap360(360 - theta);
    int W = source.cx, H = source.cy;
    if (IsRightAngle(theta)) {
        const int q = (static_cast<int>(d) + 360) % 360;
        size = q == 90 || q == 270 ? sys::SIZE{H, W} : sys::SIZE{W, H};
        return;
    }
    if (autoCrop && InTiltedQuarter(theta)) {
        std::swap(W, H);
        theta -= 90;
        d = NormalizeRotationAngle(theta);
    }
    size = CFreeAngleRotate::RotatedSize(W, H, d);
    if (autoCrop && !IsRightAngle(theta)) {
        RECT r{};
        if (FindRotatedCrop(W, H, size, theta, r)) {
            size = {r.right - r.left, r.bottom - r.top};
            crop = r;
        }
    }
}

// ---- perspective correction ----

bool CPerspectiveCorrectionAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CPerspectiveCorrectionParams& p = GetParams();
    std::vector<CXMLNode::IntPoint> quad;
    for (const sys::POINT& c : p.PerspectiveQuadrilateral) quad.push_back({c.x, c.y});
    const bool ok =
        (quad.empty() || CXMLNode::AddPointListChildren(e, "PerspectiveQuadrilateral", quad)) &&
        CXMLNode::AddIntChild(e, "UseOriginalColor", p.UseOriginalColor) &&
        CXMLNode::AddIntChild(e, "UseTransparentBg", p.UseTransparentBg) &&
        CXMLNode::AddIntChild(e, "AntialiasBorder", p.AntialiasBorder) && CXMLNode::AddUIntChild(e, "Color", p.Color) &&
        CXMLNode::AddRectChild(e, "Rect", {p.Rect.left, p.Rect.top, p.Rect.right, p.Rect.bottom}) &&
        CXMLNode::AddIntChild(e, "quality", p.quality) &&
        CXMLNode::AddIntChild(e, "NoQuadValidation", p.NoQuadValidation) &&
        CXMLNode::AddIntChild(e, "RevertToNearestNeighborInterpolationIfAlphaIsZero",
                              p.RevertToNearestNeighborInterpolationIfAlphaIsZero);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CPerspectiveCorrectionAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    // Each value stays as read even when a later one fails.
    CPerspectiveCorrectionParams& p = MutableParams();
    auto flag = [&](std::string_view name, int& out) {
        int v = 0;
        if (!CXMLNode::GetIntChild(element, name, v) || (v != 0 && v != 1)) return false;
        out = v;
        return true;
    };
    std::vector<CXMLNode::IntPoint> quad;
    bool ok = CXMLNode::GetPointListChildren(element, "PerspectiveQuadrilateral", quad) && quad.size() <= kMaxCorners;
    if (ok) {
        p.PerspectiveQuadrilateral.clear();
        for (const auto& c : quad) p.PerspectiveQuadrilateral.push_back({c.x, c.y});
    }
    std::uint32_t color = 0;
    CXMLNode::IntRect rect;
    int quality = 0;
    ok = ok && flag("UseOriginalColor", p.UseOriginalColor) && flag("UseTransparentBg", p.UseTransparentBg) &&
         flag("AntialiasBorder", p.AntialiasBorder) && CXMLNode::GetUIntChild(element, "Color", color) &&
         color <= 0xFFFFFF;
    if (ok) p.Color = color;
    ok = ok && CXMLNode::GetRectChild(element, "Rect", rect) && rect.left <= rect.right && rect.top <= rect.bottom;
    if (ok) p.Rect = {rect.left, rect.top, rect.right, rect.bottom};
    ok = ok && CXMLNode::GetIntChild(element, "quality", quality) && quality >= 0 && quality <= 2;
    if (ok) p.quality = quality;
    ok = ok && flag("NoQuadValidation", p.NoQuadValidation) &&
         flag("RevertToNearestNeighborInterpolationIfAlphaIsZero",
              p.RevertToNearestNeighborInterpolationIfAlphaIsZero);
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    p.Init();
    return false;
}

// ---- free-angle rotation ----

bool CRotateAngleAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const RotateAngleSettings& s = m_settings;
    const bool ok = CXMLNode::AddIntChild(e, "AutoCrop", s.AutoCrop) &&
                    CXMLNode::AddIntChild(e, "Transparent", s.Transparent) &&
                    CXMLNode::AddDoubleChild(e, "Angle", s.Angle) && CXMLNode::AddIntChild(e, "Color", s.Color);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CRotateAngleAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    RotateAngleSettings s;
    const bool ok = ReadFrame(element, 1, stepIndex) && CXMLNode::GetIntChild(element, "AutoCrop", s.AutoCrop) &&
                    (s.AutoCrop == 0 || s.AutoCrop == 1) &&
                    CXMLNode::GetIntChild(element, "Transparent", s.Transparent) &&
                    (s.Transparent == 0 || s.Transparent == 1) && CXMLNode::GetDoubleChild(element, "Angle", s.Angle) &&
                    s.Angle >= -360 && s.Angle <= 360 && CXMLNode::GetIntChild(element, "Color", s.Color) &&
                    s.Color >= 0 && s.Color <= 0xFFFFFF && CFilterAction::ReadParams(element, stepIndex, reader);
    m_settings = ok ? s : RotateAngleSettings{};
    return ok;
}

CDIBPtr CRotateAngleAction::RunFilter(const CDIBPtr& source) {
    if (source.IsEmpty()) return {};
    const RotateAngleSettings& s = m_settings;
    void* self = static_cast<CFilterAction*>(this);
    const FilterProgressCallback progress = &CFilterAction::FilterProgressProc;
    double theta = 360 - s.Angle;
    sys::SIZE size{};
    RECT crop{0, 0, 0, 0};
    ComputeRotatedSizeAndCrop(s.AutoCrop != 0, source->GetSize(), size, crop, theta);
    CDIBPtr result;
    if (IsRightAngle(theta)) {
        result = RotateDIB90(source, 360 - static_cast<int>(theta), progress, self);
    } else {
        CDIBPtr work = source;
        if (s.AutoCrop && InTiltedQuarter(theta)) {
            work = RotateDIB90(work, -90, progress, self);
            theta -= 90;
            if (work.IsEmpty()) return {};
        }
        const DIBPixelFormat format = work->GetPixelFormat();
        const bool convert = format != kDIB_BGR24 && format != kDIB_RGBA64 && format != kDIB_Gray8 &&
                             format != kDIB_Gray16 && format != kDIB_BGRA32;
        if (convert) {
            work = ConvertDIBToFormat(work, kDIB_BGR24, &CFilterAction::BitmapProgressProc, self);
            if (work.IsEmpty()) return {};
        }
        CFreeAngleRotateParams p;
        p.Angle = NormalizeRotationAngle(theta);
        p.Interpolation = 2;
        p.Background = static_cast<std::uint32_t>(s.Color);
        p.Smoothing = s.AutoCrop == 0 || IsRightAngle(theta) ? 1 : 0;
        p.TransparentBackground = s.Transparent;
        p.ProgressCallback = progress;
        p.ProgressUserData = self;
        result = CFreeAngleRotate().Apply(work, p);
        if (result.IsEmpty()) return {};
        if (convert) result = ConvertDIBToFormat(result, format, &CFilterAction::BitmapProgressProc, self);
    }
    if (result.IsEmpty() || crop.right <= crop.left || crop.bottom <= crop.top) return result;
    CCropParams c(crop);
    return CCrop().Apply(result, c);
}
