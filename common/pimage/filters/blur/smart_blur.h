// CSmartBlur: an edge-preserving blur. Each pixel becomes a weighted mean of
// its neighbours along the row, then (on the turned picture) along the
// column; the walk away from the pixel stops at the first neighbour whose
// colour differs too much, so edges stay crisp.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CSmartBlurParams : public CFilterParamsT<CSmartBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Radius = 80;     // reach in hundredths of 4 % of the diagonal
    int Threshold = 40;  // a channel differing by trunc(0.75 x this) or more stops the walk
};

class CSmartBlur : public CImageFilter {
public:
    static constexpr int kFilterId = 45;
    static constexpr int kNameStringId = 8201;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }

    // The walk's reach in pixels for a picture diagonal (at least 1).
    static int Reach(int radius, double diagonal);

private:
    CDIBPtr FilterRows(const CDIBPtr& image, const CSmartBlurParams& params, int reach, int threshold);
    int m_pass = 0;
};
