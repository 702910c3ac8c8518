// CSkeletonize: thins the bright shapes of a 24-bit picture toward lines one
// pixel wide, in repeated passes until a pass removes nothing. A pixel is
// bright (foreground) when its three bytes sum to 400 or more while it is
// tested, and to more than 400 when it is counted as a neighbour; a removed
// pixel becomes black. The two outermost rows and columns never change.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CSkeletonizeParams : public CFilterParamsT<CSkeletonizeParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Flags = 0;  // compared and copied; the filter does not read it
};

class CSkeletonize : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;

    // One thinning pass over the picture in place; the number of pixels it
    // removed, or -1 when the callback stopped it.
    static long long ThinningPass(const CDIBPtr& image, const CFilterParams& params);
};
