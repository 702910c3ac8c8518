// CAddNoise: random noise on a 24-bit picture (density, amplitude, optional
// extra per-channel noise, optional protection of pixels far from a colour,
// repeatable seed), or, in fill mode, a picture of pure grey noise.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CAddNoiseParams : public CFilterParamsT<CAddNoiseParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Intensity = 100;             // density, held within 1 .. 1000
    int ColorProximity = 200;        // amplitude, held within 1 .. 255
    int AdjustColor = 0;             // extra per-channel noise of noiseColorAdjust
    int AdjustArea = 0;              // pixels far from noiseSource get noise less often
    int MonochromeNoise = 1;         // one value for all three channels
    std::uint32_t noiseColorAdjust = 0;  // 0x00BBGGRR: extra ranges per channel
    std::uint32_t noiseSource = 0;       // 0x00BBGGRR
    int RandomSeed = 97;             // held within 1 .. 999
    int FillWithNoise = 0;           // pure grey noise instead
};

class CAddNoise : public CImageFilter {
public:
    static constexpr int kFilterId = 30;
    static constexpr int kNameStringId = 8135;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    // The noise on a picture is one sequence of draws over every row in
    // order, which bands would restart per band: the result would depend on
    // the number of threads. It runs whole.
    bool SupportsBands(const CFilterParams&) const override { return false; }
    int GetNameStringId() const override { return kNameStringId; }
};
