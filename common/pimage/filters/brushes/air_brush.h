// Brushes whose filter makes paint rather than a change of the picture: the
// air brush a patch of the brush colour shaped by the nib (the nib's
// coverage as alpha where the format has alpha), the eraser a picture-sized
// image of what erasing leaves (transparency, or the background colour where
// the picture has no alpha). The source's pixels are not read.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CAirBrushParams : public CFilterParamsT<CAirBrushParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    CDIBPtr NibMask;            // 8-bit coverage of one dab; its size is the patch's
    int Opacity = 100;          // 0 .. 65535 (65535 = full coverage)
    sys::COLORREF Color = 0;    // set before each run
};

class CAirBrush : public CImageFilter {
public:
    CAirBrush();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

class CEraserBrushParams : public CFilterParamsT<CEraserBrushParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    sys::COLORREF Color = 0;  // background where the picture has no alpha
};

class CEraserBrush : public CImageFilter {
public:
    CEraserBrush();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
