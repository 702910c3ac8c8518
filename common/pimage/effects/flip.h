// CFlip: a picture mirrored left to right, top to bottom or both, in its
// own format and palette (1-, 4- and 8-bit palettes, 16-bit grey, 24-, 32-
// and 64-bit colour; other formats are converted to one of these first).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CFlipParams : public CFilterParamsT<CFlipParams> {
public:
    // The common fields and both flags.
    bool Equals(const CFilterParams& other) const override;

    int Horizontal = 0;  // mirror left to right
    int Vertical = 0;    // mirror top to bottom
};

class CFlip : public CImageFilter {
public:
    CFlip();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
