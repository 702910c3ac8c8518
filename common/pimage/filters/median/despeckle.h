// CDespeckle: removes speckle with complementary hulling (the Crimmins
// filter) in four directions, each with a dark-pixel and a light-pixel
// adjustment of one level, on every colour channel independently. One run is
// one iteration.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CDespeckleParams : public CFilterParamsT<CDespeckleParams> {
public:
    bool Equals(const CFilterParams& other) const override;
};

class CDespeckle : public CImageFilter {
public:
    static constexpr int kNameStringId = 8134;

    CDespeckle();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // 8-bit samples (grey, 24-bit) and 16-bit samples (16-bit grey, 64-bit
    // with alpha copied); false on failure or cancel.
    static bool Despeckle8(const CDIBPtr& output, const CDIBPtr& source, const CDespeckleParams& params);
    static bool Despeckle16(const CDIBPtr& output, const CDIBPtr& source, const CDespeckleParams& params);
};
