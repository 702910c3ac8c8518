// CFreeAngleRotate: the picture turned by any angle into a new image just
// large enough to hold it, the uncovered area filled with a background.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CFreeAngleRotateParams : public CFilterParamsT<CFreeAngleRotateParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    double Angle = 0.0;            // degrees, counter-clockwise
    int Interpolation = 2;         // 2 interpolated, 0 nearest
    std::uint32_t Background = 0;  // 0x00BBGGRR
    int Smoothing = 0;             // with interpolation 2
    int TransparentBackground = 0;
    // Region form (UseRegion 1): the source holds SourceRegion of a whole
    // picture of Sizes (rows from the top); the result is the rectangle Crop
    // of the whole picture's turned canvas, as the whole turn would give it.
    RECT Crop{0, 0, 0, 0};
    sys::SIZE Sizes{0, 0};
    int UseRegion = 0;
    RECT SourceRegion{0, 0, 0, 0};
};

class CFreeAngleRotate : public CImageFilter {
public:
    static constexpr int kFilterId = 21;

    CFreeAngleRotate();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
    // Size of the turned picture.
    static sys::SIZE RotatedSize(int width, int height, double angle);
    // Points of a picture of `size` (rows from the top) to their places on
    // the turned canvas, as Run moves pixels (rounded to the nearest pixel).
    static void RotatePoints(sys::POINT* points, int count, sys::SIZE size, double angle);
};
