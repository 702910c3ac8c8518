// CMedian: every sample becomes the median of a small window around it: the
// 3 x 3 square, the plus (centre and its four edge neighbours) or the X
// (centre and its four corner neighbours). At the picture's edges the window
// holds the samples that exist and the lower median of those is taken. It
// can run in horizontal bands that share one output.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CMedianParams : public CFilterParamsT<CMedianParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    // 0 square 3 x 3, 1 plus, 2 X. Any other value copies the source (the
    // output is never left unwritten).
    int MedianType = 0;
};

class CMedian : public CImageFilter {
public:
    static constexpr int kFilterId = 31;
    static constexpr int kNameStringId = 8155;

    CMedian();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // Rows [first, end) of `output` from the whole source; 8-bit samples
    // (grey, 24-bit) and 16-bit samples (16-bit grey, 64-bit with alpha
    // copied). False when cancelled.
    static bool Median8(const CDIBPtr& output, const CDIBPtr& source, const CMedianParams& params, int first, int end);
    static bool Median16(const CDIBPtr& output, const CDIBPtr& source, const CMedianParams& params, int first,
                         int end);
};

// The median of nine samples by a fixed exchange network.
std::uint8_t MedianOf9(const std::uint8_t* nine);
std::uint16_t MedianOf9(const std::uint16_t* nine);
// The sample of rank (n - 1) / 2 (0 = smallest): the lower median. The
// samples are reordered.
std::uint8_t SelectMedian(std::uint8_t* samples, int n);
std::uint16_t SelectMedian(std::uint16_t* samples, int n);
