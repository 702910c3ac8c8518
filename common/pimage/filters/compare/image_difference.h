// Comparing two images: the explicit subtraction that frequency separation
// uses for its high-frequency layer ((source - subtrahend) x scale + offset,
// on the graphics layer), and the absolute per-channel difference of two
// images of one size and depth that the image-difference dialog shows.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CSubtractExplicitParams : public CFilterParamsT<CSubtractExplicitParams> {
public:
    // Equal scale and offset and the same subtrahend bitmap.
    bool Equals(const CFilterParams& other) const override;

    CDIBPtr subtrahend;
    float scale = 0.5f;
    float offset = 0.5f;
};

class CSubtractExplicit : public CImageFilter {
public:
    CSubtractExplicit();
    // Empty without a graphics context, a subtrahend or the effect.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

class CDifferenceFilterParams : public CFilterParamsT<CDifferenceFilterParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int scale = 1;  // multiplier of the absolute difference
    int red = 1;    // compare red (or the grey channel)
    int green = 1;
    int blue = 1;
};

class CDifference {
public:
    virtual ~CDifference() = default;
    // min(|A - B| x scale, channel maximum) per channel (unflagged colour
    // channels 0) of two images of equal size and depth: 8-bit or 16-bit
    // grey, 24-bit BGR or 64-bit RGBA (alpha as in A). Into A itself when the
    // parameters' InPlace is set. Empty for unequal or other images or a
    // cancel (the first worker reports (user data, percent, 100) every tenth
    // row over the progress range); a cancelled in-place run leaves A partly
    // written.
    CDIBPtr Run(const CDIBPtr& a, const CDIBPtr& b, CDifferenceFilterParams& params);

    double progressStart = 0.0;
    double progressEnd = 1.0;
};
