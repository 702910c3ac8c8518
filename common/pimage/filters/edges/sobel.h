// CSobel: an edge picture of a 24-bit image, per channel the larger of the
// absolute horizontal and vertical 3 x 3 Sobel responses (limited to 255).
// Bands share one output, each computing its own rows from the whole source.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CSobelParams : public CFilterParamsT<CSobelParams> {
public:
    bool Equals(const CFilterParams& other) const override {
        return dynamic_cast<const CSobelParams*>(&other) != nullptr;
    }
};

class CSobel : public CImageFilter {
public:
    static constexpr int kFilterId = 2;
    static constexpr int kNameStringId = 8167;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
};
