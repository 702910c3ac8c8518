// CPyramidNoiseRemoval: noise removal scale by scale. Luma (or grey) and the
// two chroma planes are split into five-level Laplacian pyramids; small detail
// coefficients of the four detail levels are shrunk ("cored"), and while the
// pyramid is collapsed from coarse to fine each level is smoothed with an
// edge-preserving, range-weighted mean. Luma and chroma have their own
// per-level settings.
#pragma once

#include <array>

#include "common/pimage/filters/framework/image_filter.h"

struct PyramidNoiseLevel {
    double Strength = 0.0;         // blend of coring and smoothing results
    double CoringThreshold = 0.0;  // coefficients below it are shrunk
    double MedianWeight = 0.0;     // blend of the 5 x 5 hybrid median
    double Unused = 0.0;
    double RangeScale = 0.0;  // range weights' scale, a fraction of the channel range
    int Radius = 0;           // round smoothing window
    int Passes = 0;           // smoothing passes at the level
    bool operator==(const PyramidNoiseLevel&) const = default;
};

class CPyramidNoiseRemovalParams : public CFilterParamsT<CPyramidNoiseRemovalParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    double Scale = 1.0;
    double LuminanceStrength = 1.0;
    double ChromaStrength = 1.0;
    double LuminanceBlend = 1.0;
    std::array<PyramidNoiseLevel, 4> LuminanceLevels{};  // finest first
    std::array<PyramidNoiseLevel, 4> ChromaLevels{};
};

// The working tables of a run: the four records of each kind with the
// strengths, the blend and the scale applied, and a fifth record of zeros.
// `off` is set when the scale switches the filter off.
struct PyramidNoiseTables {
    std::array<PyramidNoiseLevel, 5> luminance{};
    std::array<PyramidNoiseLevel, 5> chroma{};
    bool off = false;
};
PyramidNoiseTables MakePyramidNoiseTables(const CPyramidNoiseRemovalParams& params);

// The range weights of the smoothing for differences -D .. D (index δ + D):
// int(4096 (σ / 2) / (π t² + (π / 4) σ²)), t = δ / D.
std::vector<std::int64_t> PyramidRangeWeights(double rangeScale, int maxValue);

class CPyramidNoiseRemoval : public CImageFilter {
public:
    static constexpr int kFilterId = 9;
    static constexpr int kNameStringId = 8159;

    CPyramidNoiseRemoval() = default;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
};
