// CCrop: cuts a rectangle (top-down coordinates, right and bottom exclusive)
// out of an image of any pixel format, keeping format and palette.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CCropParams : public CFilterParamsT<CCropParams> {
public:
    CCropParams() = default;
    explicit CCropParams(const RECT& r) : Rect(r) {}
    bool Equals(const CFilterParams& other) const override;

    RECT Rect{0, 0, 0, 0};
};

class CCrop : public CImageFilter {
public:
    static constexpr int kFilterId = 55;

    CCrop();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool IsFormatSupported(DIBPixelFormat, const CFilterParams&) const override { return true; }
    int GetFilterId() const override { return kFilterId; }
};

// A copy of `rect` of `image` (empty when the rectangle is empty, inverted or
// not inside the image).
CDIBPtr CropDIB(const CDIBPtr& image, const RECT& rect);
