// CHealAndCloneBrush: the picture a clone stroke paints, a copy of the
// source shifted so that the pixels around the source point land on the
// destination point. The caller lays it over the image through the stroke's
// mask; all channels (alpha too) are copied as they are.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CHealAndCloneBrushParams : public CFilterParamsT<CHealAndCloneBrushParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    sys::POINT SourcePoint{0, 0};       // image pixels, y from the top
    sys::POINT DestinationPoint{0, 0};
};

class CHealAndCloneBrush : public CImageFilter {
public:
    CHealAndCloneBrush();
    // result(x, y) = source(x + dx, y + SourcePoint.y - DestinationPoint.y)
    // over the stretch of one pixel less than the columns both share, with
    // dx = SourcePoint.x - DestinationPoint.x; elsewhere the source.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
