// CRGB: the red, green and blue channels scaled by separate percentages
// (gain 1 + amount / 100; -100 removes a channel). Runs in bands.
#pragma once

#include <array>
#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CRGBParams : public CFilterParamsT<CRGBParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Red = 0, Green = 0, Blue = 0;  // percent
};

class CRGB : public CImageFilter {
public:
    static constexpr int kFilterId = 39;
    static constexpr int kNameStringId = 8163;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsWriteIntoDestination() const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }

    // Entry i of a channel with `amount` percent: trunc(clamp(i x gain, 0,
    // 255) + 0.5).
    static std::array<std::uint8_t, 256> BuildTable(int amount);
};
