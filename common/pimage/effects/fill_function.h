// CFillFunction: the paint-bucket fill. From the clicked point the magic
// wand selects the similar colours around it (or all over the picture), and
// the fill colour is blended in through that selection with a blend mode and
// an opacity, limited to the optional selection mask.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CFillFunctionParams : public CFilterParamsT<CFillFunctionParams> {
public:
    // The common fields, Target within 0.001, the six ints and the mask by identity.
    bool Equals(const CFilterParams& other) const override;

    float TargetX = 0.0f, TargetY = 0.0f;  // clicked point, fractions (y from the top)
    int Threshold = 0;                     // colour tolerance of the selection
    int Contiguous = 1;                    // only pixels connected to the clicked one
    sys::COLORREF Fill = 0;
    int Opacity = 100;    // percent
    int BlendMode = 0;    // the blend codes of BlendImage
    int AlphaBlend = 0;   // composite the fill over the picture's alpha
    CDIBPtr SelectionMask;  // where the fill may land (empty: everywhere)
};

class CFillFunction : public CImageFilter {
public:
    CFillFunction();
    // A filled copy of the source; empty only for a picture without pixels.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The seed pixel of a clicked point: trunc(size x fraction + 0.5), held
    // to the last column and row.
    static sys::POINT SeedPoint(sys::SIZE size, float x, float y);
};
