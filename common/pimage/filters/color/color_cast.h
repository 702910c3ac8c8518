// Two per-pixel colour filters that change the balance of a pixel's
// channels: CColorCast removes a cast by dividing each channel by how far a
// picked colour's channel stands above that colour's luminance (scaled by a
// strength); CSaturation mixes every channel with a weighted grey of the
// pixel (the 79 / 156 / 21 saturation matrix in 256ths).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CColorCastParams : public CFilterParamsT<CColorCastParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Strength = 100;  // percent of the correction
    // The colour that should become neutral: blue, green, red. Kept in
    // presets as one int with red in the low byte ("Color").
    std::uint8_t Color[3] = {255, 255, 255};
};

class CColorCast : public CImageFilter {
public:
    static constexpr int kNameStringId = 8134;

    CColorCast();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The correction of one level v by divisor k (the level count N, 256 or
    // 65,536): trunc(v / k) limited to 0 .. N - 1; a divisor of 0 maps 0 to
    // 0 and every other level to the top.
    static int Correct(int v, double k, int top);
};

class CSaturationParams : public CFilterParamsT<CSaturationParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Saturation = 0;  // percent change: -100 grey, 0 none, > 0 more
};

class CSaturation : public CImageFilter {
public:
    static constexpr int kFilterId = 29;
    static constexpr int kNameStringId = 8165;

    CSaturation();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
};
