// CVibrance: the colour (HSL) adjustment. In one pass, in hue / saturation /
// lightness terms: vibrance (a saturation change that favours weakly
// saturated pixels and spares skin and lip hues) and three tables by hue
// step (saturation change, hue shift, lightness change). Grey pixels pass
// unchanged.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

// entry i (0 .. n - 1) = a e^(-(i - c)^2 / (2 s^2)) + b in single precision;
// nothing for n < 1. A sigma of 0 gives a at i = c and b elsewhere.
void BuildGaussianTable(float centre, float offset, float amplitude, float sigma, float* table, int n);

// The hue weights that spare skin and lip hues: one table for positive and
// one for negative strength (the bumps a third as high), rebuilt only when
// the four values they come from change.
class CVibranceAvoidance {
public:
    // True when the tables are ready (at once when nothing changed).
    bool Update(int skinRange, int lipRange, int skinStrength, int lipStrength, int n);
    // 1 - max(skin, lip) for positive (true) or negative strength.
    const std::vector<float>& Weights(bool positive) const { return positive ? m_positive : m_negative; }

private:
    std::vector<float> m_skin, m_lip, m_positive;
    std::vector<float> m_skinNegative, m_lipNegative, m_negative;
    std::array<int, 4> m_values{50, 50, 85, 85};
};

class CVibranceParams : public CFilterParamsT<CVibranceParams> {
public:
    CVibranceParams();
    // Common fields and every default (the tables 256 zeros).
    void Init() override;
    bool Equals(const CFilterParams& other) const override;

    int Strength = 0;  // vibrance, limited to -100 .. 100
    int Hue = 0;       // settings of the filter page, not read by the filter
    int Range = 0;
    std::vector<int> SaturationCurve;  // 256 entries by hue step
    std::vector<int> HueCurve;         // hue shift in 256ths of the circle
    std::vector<int> LightnessCurve;
    int CurveWidth = 0;  // setting of the filter page
    int SkinFilterRange = 50;
    int LipFilterRange = 50;
    int SkinAvoidingStrength = 85;
    int LipAvoidingStrength = 85;
    int UseHSLCache = 0;  // read hue, saturation, lightness from the filter's table cache
};

class CVibrance : public CImageFilter {
public:
    static constexpr int kNameStringId = 8134;

    CVibrance();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return false; }

    // The row work for 24/32-bit and 64-bit sources; false on failure or cancel.
    bool AdjustRows8(const CDIBPtr& output, const CDIBPtr& source, const CVibranceParams& params);
    bool AdjustRows16(const CDIBPtr& output, const CDIBPtr& source, const CVibranceParams& params);

private:
    bool AdjustRows(const CDIBPtr& output, const CDIBPtr& source, const CVibranceParams& params, bool wide);

    std::unique_ptr<CVibranceAvoidance> m_avoidance;
};
