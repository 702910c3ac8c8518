// Filters that work along parallel straight lines at an angle: CBlinds
// covers the picture with stripes blended more and more towards a colour
// across each stripe; CShift moves groups of neighbouring lines along their
// own direction by random distances.
#pragma once

#include <cstdint>

#include "common/pimage/filters/artistic/artistic_filter.h"

class CBlindsParams : public CFilterParamsT<CBlindsParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Angle = 0;      // 0..359 degrees
    int Width = 30;     // 1..1000: stripe width in thousandths of D
    int Opacity = 68;   // 1..99: the colour's weight runs from (Opacity - 50) / 100 across a stripe
    std::uint32_t Color = 0;
};

class CBlinds : public CArtisticFilter {
public:
    static constexpr int kNameStringId = 8173;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CBlindsParams& params);
};

class CShiftParams : public CFilterParamsT<CShiftParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Angle = 45;        // degrees (any value)
    int Strength = 150;    // spread of the shifts in thousandths of 0.3 x D
    int Width = 80;        // lines per group in thousandths of 0.3 x D
    int UseOriginalColor = 0;
    std::uint32_t Color = 0;
    int RandomSeed = 10;
};

class CShift : public CArtisticFilter {
public:
    static constexpr int kNameStringId = 8188;

    CShift() { m_alphaPolicy = 2; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CShiftParams& params);
};
