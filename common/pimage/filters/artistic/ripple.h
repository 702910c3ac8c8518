// Filters that move pixels around a centre point: CRipple lays concentric
// waves (pixels pushed towards or away from the centre by a sine of their
// distance, brightness following the same sine); CSwirl turns the picture
// inside a radius, most at the centre and not at all at the radius.
#pragma once

#include <cstdint>

#include "common/pimage/filters/artistic/artistic_filter.h"

class CRippleParams : public CFilterParamsT<CRippleParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalPos = 500;     // 0..1000: centre column in thousandths of the width
    int VerticalPos = 500;       // 0..1000: centre row in thousandths of the height
    int Amplitude = 8;           // 1..100: Amplitude x D x 0.002 pixels
    int Wavelength = 20;         // 1..100: Wavelength x D x 0.0004 pixels per radian
    int LightStrength = 30;      // 0..100 levels
    int RippleHorizontally = 1;
    int RippleVertically = 1;
    int UseOriginalColor = 1;    // outside samples take the undisplaced coordinate
    std::uint32_t Color = 0;     // fill of outside samples (0x00BBGGRR); callers set it
};

class CRipple : public CArtisticFilter {
public:
    static constexpr int kFilterId = 6;
    static constexpr int kNameStringId = 8164;

    CRipple();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CRippleParams& params);
};

class CSwirlParams : public CFilterParamsT<CSwirlParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalPos = 500;
    int VerticalPos = 500;
    int Radius = 600;    // 0..1000: D x Radius x 0.001 pixels
    int Strength = 100;  // -200..200: Strength x pi / 200 radians at the centre
    int Focus = 6;       // 1..100: exponent of the fall-off
    int SwirlHorizontally = 1;
    int SwirlVertically = 1;
    int UseOriginalColor = 1;
    std::uint32_t Color = 0;
};

class CSwirl : public CArtisticFilter {
public:
    static constexpr int kFilterId = 19;
    static constexpr int kNameStringId = 8169;

    CSwirl() { m_alphaPolicy = 2; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CSwirlParams& params);
};
