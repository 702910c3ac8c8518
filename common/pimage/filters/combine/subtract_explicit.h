// CSubtractExplicit: the difference of a picture and a second one of its
// size, (source - subtrahend) x Factor1 + Factor2 per colour channel, run on
// the graphics layer's subtract effect (the source's alpha is kept). With
// the factors 0.5 and 0.5 it is the high-frequency half of a frequency
// separation, mid-grey where the two agree: blended in linear light over the
// subtrahend it gives the source back.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CSubtractExplicitParams : public CFilterParamsT<CSubtractExplicitParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    CDIBPtr Subtrahend;
    float Factor1 = 0.5f;  // the difference's scale
    float Factor2 = 0.5f;  // added after the scale
};

class CSubtractExplicit : public CImageFilter {
public:
    CSubtractExplicit();
    // Empty when the subtrahend is missing or of another size.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};
