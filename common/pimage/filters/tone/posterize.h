// CPosterize: every colour channel of a 24-bit picture reduced to a few
// levels through one 256-entry table. Bands run as separate images.
#pragma once

#include <array>
#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CPosterizeParams : public CFilterParamsT<CPosterizeParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int NumLevels = 5;  // levels per channel, held within 2 .. 255
};

class CPosterize : public CImageFilter {
public:
    static constexpr int kFilterId = 33;
    static constexpr int kNameStringId = 8158;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsWriteIntoDestination() const override { return true; }

    // The level table: a new level begins once a run counter, restarted at
    // 0 on every new level, has grown past 256 / levels; its value is
    // trunc(j / step x 256 / (levels - 1)) in single precision, held to 255.
    static std::array<std::uint8_t, 256> BuildTable(int levels);
};
