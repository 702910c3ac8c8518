// CDehaze: atmospheric haze taken out of a picture by the program's dehaze
// effect, run by an effect runner the filter keeps (with its effect) for
// later runs. 32-bit and 64-bit pictures; no processor route: without a
// drawing context the result is empty.
#pragma once

#include "common/pimage/filters/framework/d2d_effect_runner.h"

class CDehazeParams : public CFilterParamsT<CDehazeParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    float Amount = 0.0f;  // 0 .. 1 (the effect holds it there; NaN counts as 0)
};

class CDehaze : public CSingleEffectFilter {
public:
    static constexpr int kFilterId = 64;
    static constexpr int kNameStringId = 8244;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
};
