// CAutoColor: each of red, green and blue stretched between its own dark
// and bright clip levels (from the picture's histograms), then each channel
// given back its share of the luminance change, so that mainly the colour
// balance changes. 24-, 32- and 64-bit pictures; alpha kept.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/filters/histogram/histograms.h"

class CAutoColorParams : public CFilterParamsT<CAutoColorParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    double ShadowClipPercent = 0.1;     // dark-end budget, percent of the pixels (0 .. 100)
    double HighlightClipPercent = 0.1;  // bright-end budget
    // The picture's histograms, counted by the caller (256 levels, 65,536
    // for 64-bit pictures); shared, not owned.
    const CHistogramData* Histogram = nullptr;
    // Pure red where a channel is newly clipped at the top, pure green where
    // one is newly clipped at the bottom.
    int ShowClipping = 0;
};

class CAutoColor : public CImageFilter {
public:
    static constexpr int kFilterId = 38;
    static constexpr int kNameStringId = 8137;

    CAutoColor();
    // Into the params' destination when one is given (it must have the
    // source's size and format), else a new picture; empty without usable
    // histograms, when a channel's dark level is not below its bright one,
    // on allocation failure or cancel.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The stretch table of one channel: entry i = trunc(u M + 0.5) with
    // u = ((i - lo) M / (hi - lo)) (1 / M), held to 0 .. M.
    static std::vector<int> BuildStretchTable(int lo, int hi, int maximum);
};
