// Two filters that map each pixel through a fixed rule: CColorize tints an
// image with one hue (the grey level picks an entry of a 256-entry colour
// table built by the HSL model with the level as lightness; the defaults are
// the sepia look) and always gives 24 bits; CNegative inverts every colour
// sample, or the colour table of palette images.
#pragma once

#include <array>

#include "common/pimage/filters/framework/image_filter.h"

class CColorizeParams : public CFilterParamsT<CColorizeParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HuePer = 8;   // percent of the colour circle; -100: no hue
    int SatPer = 24;  // percent
};

class CColorize : public CImageFilter {
public:
    static constexpr int kFilterId = 18;
    static constexpr int kNameStringId = 8141;

    CColorize();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }

    // The colour of each grey level as blue, green, red (a saturation above
    // 100 percent is limited to the channel range).
    using Table = std::array<std::array<std::uint8_t, 3>, 256>;
    static Table BuildTable(int huePer, int satPer);
};

class CNegativeParams : public CFilterParamsT<CNegativeParams> {
public:
    bool Equals(const CFilterParams& other) const override;
};

class CNegative : public CImageFilter {
public:
    static constexpr int kNameStringId = 8179;

    CNegative();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
