// CSplitTone: the shadows of a picture tinted with one hue and the
// highlights with another, the split between them set by a balance. 24-bit
// and 64-bit pictures (alpha kept); per level tables (256 or 65,536 levels)
// of the balance curve and the two tints.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CSplitToningParams : public CFilterParamsT<CSplitToningParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int ShadowsHue = 0;            // degrees; -360: no hue (grey)
    int ShadowsSaturation = 0;     // tint strength: x 0.0075
    int HighlightsHue = 0;         // degrees; -360: no hue
    int HighlightsSaturation = 0;  // tint strength: x 0.0075
    int Balance = 50;              // where the split lies; its sign picks the side the curve is built from
};

class CSplitTone : public CImageFilter {
public:
    static constexpr int kFilterId = 43;
    static constexpr int kNameStringId = 8200;

    CSplitTone();
    // The very source when both saturations are 0; empty on failure or cancel.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The weight of the shadow tint at each of levels + 1 lightness levels.
    static std::vector<float> BuildBalanceCurve(int balance, int levels);
    // The colour (red, green, blue, 0 .. levels) of a hue in degrees at full
    // saturation at each lightness level; a hue of -360 gives grey.
    static std::vector<int> BuildTintTable(int hue, int levels);
};
