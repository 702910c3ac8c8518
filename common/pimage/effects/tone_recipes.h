// Tone effects: CChildhood (five fixed recipes of old colour photographs,
// each a short chain of colour steps) and CDramatic (a strong, wide unsharp
// mask).
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CChildhoodParams : public CFilterParamsT<CChildhoodParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int FilterType = 0;  // recipe 0 .. 4
};

class CDramaticParams : public CFilterParamsT<CDramaticParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Strength = 50;  // x 8: the unsharp mask's amount
    int Radius = 50;    // thousandths of the diagonal
    int UseReferenceSize = 0;
    sys::SIZE ReferenceSize{0, 0};
    // FilterFloat of the common fields scales the radius.
};

class CChildhood : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    // The name of the last recipe run (8134 before any, or for an unknown one).
    int GetNameStringId() const override { return NameStringIdFor(m_filterType); }
    static int NameStringIdFor(int filterType);
    // The vignette's stretch for a picture: trunc((W / H - 1) x -1000) when
    // wider than tall, else trunc((H / W - 1) x 1000).
    static int VignetteStretch(int width, int height);
    // A 256-entry tone table from the spline through control points given
    // with y standing for the level 256 - y (input 0 .. 256 sampled in 256 steps).
    static std::vector<int> SplineTable(const std::vector<int>& xy);

private:
    int m_filterType = -1;
};

class CDramatic : public CImageFilter {
public:
    static constexpr int kFilterId = 58;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8213; }
    // The unsharp mask's radius: max(0, trunc(scale x trunc(Radius x 0.01 x D x 0.1))).
    static float UnsharpRadius(int radius, double diagonal, float scale);
};
