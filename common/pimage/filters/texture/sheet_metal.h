// CSheetMetal: a picture pressed into metal. It is smoothed, reduced to a few
// tones, and every stretch of one tone along lines at the light angle is
// shaded between a metal colour and the picture's colour, giving raised or
// indented plates.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CSheetMetalParams : public CFilterParamsT<CSheetMetalParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Rounding = 4;               // smoothing radius, 1 .. 248
    int Detail = 5;                 // tone levels
    int Angle = 45;                 // light angle, held within 0 .. 359
    int Indented = 0;               // metal at the ends of each stretch (else in the middle)
    std::uint32_t MetalColor = 0;   // 0x00BBGGRR
};

class CSheetMetal : public CImageFilter {
public:
    static constexpr int kNameStringId = 8187;
    CSheetMetal() = default;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};

// The shading along lines at the params' angle, of a 24-bit picture into
// `output` (of its size; points on no stretch keep what output holds).
// False on a cancel or when the lines cannot be built.
bool ShadeAlongLines(const CDIBPtr& toned, const CDIBPtr& output, const CSheetMetalParams& params);
