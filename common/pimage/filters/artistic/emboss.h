// CEmboss: a grey relief. The picture's brightness is a height field; each
// pixel is shaded by how much its surface normal (from its 3 x 3
// neighbourhood) faces a light of a given direction and height. The result
// is 8-bit grey, turned back into the source's format on request.
#pragma once

#include "common/pimage/filters/artistic/artistic_filter.h"

class CEmbossParams : public CFilterParamsT<CEmbossParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Azimuth = 0;             // light direction in the picture plane, degrees
    int Elevation = 15;          // light height above the plane, degrees
    int Weight = 15;             // bump strength (below 1 acts as 1)
    int KeepOriginalFormat = 1;  // exactly 1: the result in the source's format
};

class CEmboss : public CImageFilter {
public:
    static constexpr int kFilterId = 13;
    static constexpr int kNameStringId = 8150;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 3; }
    // Fills the 8-bit output from the 8-bit grey source; false on cancel.
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CEmbossParams& params);
};
