// Perspective (keystone) correction: a bitmap warped so that its four
// corners land on four given points, the coordinate routines that carry
// points through the same projection, and right-angle rotation of sizes,
// points and pixels.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CPerspectiveCorrectionParams : public CFilterParamsT<CPerspectiveCorrectionParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    std::vector<sys::POINT> PerspectiveQuadrilateral;  // top-left, top-right, bottom-right, bottom-left
    int UseOriginalColor = 0;
    int UseTransparentBg = 0;
    int AntialiasBorder = 0;
    std::uint32_t Color = 0;  // 0x00BBGGRR
    int quality = 2;          // 0 nearest, 1 bilinear, else bicubic
    RECT Rect{0, 0, 0, 0};    // frame of the corner points (width and height used)
    sys::SIZE OutputSize{0, 0};
    int UseRegions = 0;
    RECT SourceRegion{0, 0, 0, 0};
    RECT OutputRegion{0, 0, 0, 0};
    int NoQuadValidation = 0;
    int RevertToNearestNeighborInterpolationIfAlphaIsZero = 0;
};

class CPerspectiveCorrection : public CImageFilter {
public:
    static constexpr int kNameStringId = 8157;

    CPerspectiveCorrection();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

// The projective map of the unit square onto four normalised corners.
struct PerspectiveMap {
    double a, b, c, d, e, f, g, h;
    // Corners in a frame of `size` (y down), normalised with Y upward.
    static PerspectiveMap FromCorners(sys::SIZE size, const double* xs, const double* ys);
    void Forward(double s, double t, double& X, double& Y) const;
    void Inverse(double X, double Y, double& s, double& t) const;
};

// False when the quadrilateral (normalised corners) is not convex.
bool IsQuadrilateralConvex(const double* X, const double* Y);

void PerspectiveMapPointsFromSource(sys::SIZE size, const sys::POINT* corners, sys::POINT* points, int count);
void PerspectiveMapPointsToSource(sys::SIZE size, const sys::POINT* corners, sys::POINT* points, int count);
void PerspectiveMapCoordinatesFromSource(sys::SIZE size, const double* cornerX, const double* cornerY, double* xs,
                                         double* ys, int count);

sys::SIZE RotateSize90(sys::SIZE size, int angle);
void RotatePoints90(sys::SIZE size, int angle, sys::POINT* points, int count);
bool RotateDIBBits90(const CDIBPtr& source, const CDIBPtr& destination, int angle,
                     FilterProgressCallback callback = nullptr, void* userData = nullptr, double progressStart = 0.0,
                     double progressEnd = 1.0);
// A new bitmap turned by a multiple of 90 degrees (clockwise) with the
// source's depth, palette and grey layout; empty for another angle, an
// unsupported depth, a failed allocation or a cancel.
CDIBPtr RotateDIB90(const CDIBPtr& source, int angle, FilterProgressCallback callback = nullptr,
                    void* userData = nullptr, double progressStart = 0.0, double progressEnd = 1.0);
