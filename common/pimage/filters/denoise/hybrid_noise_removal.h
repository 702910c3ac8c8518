// CHybridNoiseRemoval: edge-preserving noise removal by hybrid medians at four
// window sizes, largest first. A pixel takes the first scale whose median lies
// within that scale's tolerance of its own value, so flat areas are smoothed
// over wide windows while edges, whose medians move far, are left alone.
// Colour pictures are worked in luma / chroma planes with tolerances of their
// own.
#pragma once

#include <array>

#include "common/pimage/filters/framework/image_filter.h"

class CHybridNoiseRemovalParams : public CFilterParamsT<CHybridNoiseRemovalParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Size = 0;                     // window extent; negative is refused
    double LuminanceTolerance = 0.0;  // luma plane (and grey pictures)
    double ChromaTolerance = 0.0;     // the two colour-difference planes
};

// The four scales of one plane: radii Size / 2, Size / 5, Size / 9, 1 (0 =
// off) with tolerances t / 3, t / 2, 2t, 10t, t = trunc(tolerance x 100 +
// 0.5), shifted left by 8 for 16-bit planes.
struct HybridNoiseScales {
    std::array<int, 4> radius{};
    std::array<int, 4> tolerance{};
    int MaxRadius() const;
};
HybridNoiseScales MakeHybridNoiseScales(int size, double tolerance, bool sixteenBit);

class CHybridNoiseRemoval : public CImageFilter {
public:
    static constexpr int kFilterId = 9;
    static constexpr int kNameStringId = 8154;

    CHybridNoiseRemoval();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
    int GetBandOverlap(int height, const CFilterParams& params) const override;
};
