// CSkinTune: skin tones made smoother and brighter by the program's
// skin-tune effect, run by an effect runner the filter keeps (with its
// effect) for later runs. 32-bit and 64-bit pictures; no processor route:
// without a drawing context the result is empty.
#pragma once

#include "common/pimage/filters/framework/d2d_effect_runner.h"

class CSkinTuneParams : public CFilterParamsT<CSkinTuneParams> {
public:
    // Smoothing, glow and radius (the reference size is not compared).
    bool Equals(const CFilterParams& other) const override;

    float Smoothing = 0.0f;  // 0 .. 1
    float Glow = 0.0f;       // 0 .. 1
    float Radius = 0.003f;   // 0 .. 1, mapped as EffectRadius says
    // The full picture's size when the source is a scaled copy of it; a
    // width of 0 means the source is the picture itself.
    sys::SIZE ReferenceSize{0, 0};

    // The effect's "Radius" for a source of this diagonal: (Radius^2 x 0.02 +
    // 0.0005) x g, g the reference diagonal over the source's (1 without a
    // reference size), in single precision.
    float EffectRadius(double sourceDiagonal) const;
};

class CSkinTune : public CSingleEffectFilter {
public:
    static constexpr int kFilterId = 63;
    static constexpr int kNameStringId = 8238;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
};
