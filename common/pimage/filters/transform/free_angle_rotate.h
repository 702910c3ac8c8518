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
    RECT Crop{0, 0, 0, 0};
    sys::SIZE Sizes{0, 0};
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
};
