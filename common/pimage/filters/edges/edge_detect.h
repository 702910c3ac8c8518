// CEdgeDetect: the outline of a picture by the 3 x 3 edge kernel
// 1 1 1 / 1 -8 1 / 1 1 1 (24-bit pictures).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CEdgeDetectParams : public CFilterParamsT<CEdgeDetectParams> {
public:
    bool Equals(const CFilterParams& other) const override {
        return dynamic_cast<const CEdgeDetectParams*>(&other) != nullptr;
    }
};

class CEdgeDetect : public CImageFilter {
public:
    static constexpr int kNameStringId = 8196;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};
