// The black and white conversion's settings: the channel mixer's weights and
// brightness, eight tonal bands each of brightness, contrast and contrast
// balance, and a tint (amount in percent, hue). The conversion itself runs
// through the colour processor's black-and-white colour table.
#pragma once

#include <array>

#include "common/pimage/filters/color/channel_mixer.h"

class CAdvancedBlackAndWhiteParams : public CFilterParamsT<CAdvancedBlackAndWhiteParams> {
public:
    bool Equals(const CFilterParams& other) const override {
        const auto* o = dynamic_cast<const CAdvancedBlackAndWhiteParams*>(&other);
        return o && CFilterParams::Equals(other) && ChannelMixer.Equals(o->ChannelMixer) &&
               Brightness == o->Brightness && Contrast == o->Contrast && Balance == o->Balance &&
               TintAmount == o->TintAmount && TintHue == o->TintHue;
    }

    CChannelMixerParams ChannelMixer;
    std::array<float, 8> Brightness{};
    std::array<float, 8> Contrast{};
    std::array<float, 8> Balance{};
    int TintAmount = 0;  // percent
    int TintHue = 0;
};
