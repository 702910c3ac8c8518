// CSolarize: the pixels on one side of a brightness level inverted. 24-bit
// pictures; runs in bands.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CSolarizeParams : public CFilterParamsT<CSolarizeParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Threshold = 180;  // held within 0 .. 255
    int Solarize = 1;     // invert brighter pixels (else darker ones)
};

class CSolarize : public CImageFilter {
public:
    static constexpr int kFilterId = 11;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetNameStringId() const override { return 8168; }
};
