// CWavelet: noise reduction of the luma by an undecimated (a trous) wavelet
// transform. The picture is split into a luma and two colour differences;
// each level smooths the luma with a 1-2-1 kernel whose taps lie 2^level
// apart, and rebuilds it from the detail layers, a detail replaced by its
// neighbourhood's mean where that neighbourhood is flat against a threshold
// that shrinks level by level. The colour differences pass through.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CWaveletParams : public CFilterParamsT<CWaveletParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int levels = 1;
    int strength = 0;  // threshold x 10
};

class CWavelet : public CImageFilter {
public:
    static constexpr int kFilterId = 44;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 16; }

    // The wavelet procedure on channel `channel` of `c` (three floats a
    // pixel, width x height), adding the rebuilt values into the same
    // channel of `acc`.
    void DenoiseChannel(std::vector<float>& c, std::vector<float>& acc, float threshold, int channel);

    double m_threshold = 0;
    int m_width = 0, m_height = 0;
    int m_levels = 0;
};
