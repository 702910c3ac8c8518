// CGradientMap: every pixel replaced by a mix of two colours chosen by its
// luminance (0.3 red, 0.59 green, 0.11 blue). 24-, 32- and 64-bit pictures;
// alpha kept.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"
#include "platform/system/wintypes.h"

class CGradientMapParams : public CFilterParamsT<CGradientMapParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    sys::COLORREF Dark = 0xff0000;  // the colour of black (byte 0 red)
    sys::COLORREF Bright = 0x7cff;  // the colour of white
};

class CGradientMap : public CImageFilter {
public:
    static constexpr int kFilterId = 60;
    static constexpr int kNameStringId = 8236;

    CGradientMap();
    // Into the params' destination when one of the source's size and format
    // is given, else a new picture; empty on cancel.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
