// CChannelMixer: the monochrome channel mixer. The grey level is a weighted
// sum of red, green and blue (percent weights) plus a brightness offset,
// written into all three colour channels; alpha is kept.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CChannelMixerParams : public CFilterParamsT<CChannelMixerParams> {
public:
    CChannelMixerParams() = default;
    // Common fields and the four defaults.
    void Init() override;
    bool Equals(const CFilterParams& other) const override;

    // Keys "Red", "Green", "Blue", "Brightness" in recorded actions.
    int Red = 30;        // percent
    int Blue = 11;       // percent
    int Green = 59;      // percent
    int Brightness = 0;  // 8-bit levels added after rounding
};

class CChannelMixer : public CImageFilter {
public:
    static constexpr int kFilterId = 26;
    static constexpr int kNameStringId = 8139;

    CChannelMixer();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The row kernels (24/32-bit and 64-bit); false when cancelled.
    static bool MixToGray8(const CDIBPtr& output, const CDIBPtr& source, const CChannelMixerParams& params);
    static bool MixToGray16(const CDIBPtr& output, const CDIBPtr& source, const CChannelMixerParams& params);
};
