// CThreshold: black and white (or black and the pixel's own colour) at a
// brightness level, for 24-bit colour and 8-bit grey pictures.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CThresholdParams : public CFilterParamsT<CThresholdParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Threshold = 128;  // at or below: black
    int KeepColor = 0;    // above: the pixel's own value instead of white
};

class CThreshold : public CImageFilter {
public:
    static constexpr int kFilterId = 14;
    static constexpr int kNameStringId = 8170;

    CThreshold();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
};

// CThreshold of `image` at `level` through Apply (empty on failure).
CDIBPtr ThresholdDIB(const CDIBPtr& image, int level, int keepColor);
