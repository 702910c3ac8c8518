// CMaskBlur: feathers an 8-bit mask, blurring only the neighbourhood of its
// non-zero area; everything farther than the radius from it stays 0.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CMaskBlurParams : public CFilterParamsT<CMaskBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int radius = 0;  // pixels
};

class CMaskBlur : public CImageFilter {
public:
    CMaskBlur();
    // The feathered mask of the source's size; empty for a mask without a
    // non-zero pixel, a failed crop or blur, or a cancel.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};
