// CHSL: every pixel shifted in hue, saturation and lightness by fixed
// amounts, through the per-pixel hue / saturation / lightness table of the
// filter's result caches (kept between runs on the same source). 24-bit and
// 64-bit pictures; a 64-bit picture keeps its alpha. Bands run as separate
// images, each band on a fresh filter with a table of its own.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CHSLParams : public CFilterParamsT<CHSLParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    // Hundredths of a turn of the colour circle (one wrap: -100 .. 100; runs
    // hold larger values to that range).
    int Hue = 0;
    // Hundredths of the saturation and lightness ranges: -100 grey / black,
    // 100 full saturation / white.
    int Saturation = 0;
    int Lightness = 0;
};

class CHSL : public CImageFilter {
public:
    static constexpr int kFilterId = 1;
    static constexpr int kNameStringId = 8153;

    CHSL();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsWriteIntoDestination() const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
