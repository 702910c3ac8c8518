// CWhiteBalanceTintTemp: a colour cast described as a temperature and a
// green-magenta tint taken out: each channel divided by the gain the
// described light gives it (ComputeWhiteBalanceGains), with less effect
// toward white. 32-bit and 64-bit pictures (alpha kept).
//
// Beside it the two automatic estimates of the colour-cast pages: the colour
// of the light in a picture (from its bright near-neutral pixels) and the
// grey-world channel gains.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CWhiteBalanceTintTempParams : public CFilterParamsT<CWhiteBalanceTintTempParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    float Temp = 0.0f;      // -1 .. 1, 0 neutral
    float Tint = 0.0f;      // x 100 a tint step of the colour-temperature model (-150 .. 150)
    float Strength = 1.0f;  // 1 the full correction, 0 none (NaN counts as 0)
    int Auto = 0;           // the colour-cast action estimates Temp and Tint before each run
};

class CWhiteBalanceTintTemp : public CImageFilter {
public:
    CWhiteBalanceTintTemp();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

// The colour of the light in a 24-, 32- or 64-bit picture: the mean of its
// pixels between the 80th and the 100th luminance percentile that no channel
// clips, weighted toward bright and nearly grey ones, as red, green and blue
// over its luminance (1, 1, 1 when no pixel qualifies). False for another
// depth.
bool EstimateWhiteBalanceColor(const CDIBPtr& image, float* red, float* green, float* blue);

// The temperature and tint controls that take out a light of this colour
// (red, green and blue over its luminance, as EstimateWhiteBalanceColor
// answers or a picked grey gives): the colour-temperature model's nearest
// temperature and tint, the temperature turned back into its control
// (-1 .. 1, the inverse of the gains' kelvin mapping) and the tint into
// hundredths.
void WhiteBalanceControlsForLight(float red, float green, float blue, float* temp, float* tint);

// Grey-world gains of a 24-, 32- or 64-bit picture: each channel's mean
// (its high byte for 16-bit channels) over 128, then the largest mean over
// each (a channel whose mean is 0 gets 1). With withFourth the alpha channel
// takes part as a fourth (a picture without alpha counts as opaque);
// without it gains[3] is 0. False for another depth.
bool ComputeChannelBalanceGains(const CDIBPtr& image, bool withFourth, double gains[4]);
