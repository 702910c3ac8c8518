// CTurbulence and CJiggle: one effect graph of the graphics layer. The
// turbulence replaces a picture's colours with grey fractal noise (where the
// picture covers); the jiggle uses that noise as a displacement map that
// shifts every pixel by a noise-driven amount. No processor path: without a
// graphics context the result is empty.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CTurbulenceParams : public CFilterParamsT<CTurbulenceParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Octaves = 5;
    float BaseFrequency = 90.0f;  // base frequency (101 - BaseFrequency) / D cycles per pixel
    sys::SIZE ReferenceSize{0, 0};  // the full picture's size when the source is a scaled copy
    int RandomSeed = 1;
};

class CJiggleParams : public CFilterParamsT<CJiggleParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Octaves = 5;
    float BaseFrequency = 90.0f;
    sys::SIZE ReferenceSize{0, 0};
    int Strength = 50;  // displacement: Strength x FilterFloat x 8 pixels at full swing
    int RandomSeed = 1;
};

// The noise's base frequency for a source of `size`: (101 - BaseFrequency)
// / D, D the reference size's diagonal when that is at least 0.00001, else
// the source's.
float TurbulenceBaseFrequency(float baseFrequency, sys::SIZE referenceSize, sys::SIZE size);

class CTurbulence : public CImageFilter {
public:
    static constexpr int kFilterId = 61;
    CTurbulence();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8241; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

class CJiggle : public CImageFilter {
public:
    static constexpr int kFilterId = 62;
    CJiggle();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8242; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
