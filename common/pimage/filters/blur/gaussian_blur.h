// CGaussianBlur: the blur every filter uses. 32-bit images (and 64-bit ones
// unless UseGPUFor64Bit is 0) go through the graphics effect route; the other
// formats through two triangle-kernel passes on the processor (down the
// columns, then along the rows in place) whose cost does not depend on the
// radius.
#pragma once

#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/filters/framework/image_filter.h"

class CGaussianBlurParams : public CFilterParamsT<CGaussianBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    float Radius = 30.0f;           // negative: empty result
    int IntegerRadius = 0;          // non-zero: integer-radius kernel
    int StopBlurringAtBorders = 1;  // non-zero: drop the taps outside the image
    int UseGPUFor64Bit = 1;         // non-zero: 64-bit images take the effect route
};

class CGaussianBlur : public CImageFilter {
public:
    static constexpr int kFilterId = 10;
    static constexpr int kNameStringId = 8152;

    CGaussianBlur();

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    CDIBPtr ConvertToSupportedFormat(const CDIBPtr& source, const CFilterParams& params) override;

    // The graphics layer's Gaussian blur (standard deviation Radius / 3, hard
    // borders) over the input; null when the layer cannot make it.
    std::shared_ptr<gfx::Image> CreateBlurEffect(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                 const std::shared_ptr<gfx::Image>& input, float radius) const;

    // The processor passes: 1 when both passes completed, 0 when cancelled or
    // when the source's depth is not 8, 16, 24 or 64 bits.
    static int BlurFractionalRadius(const CDIBPtr& result, const CDIBPtr& source, const CGaussianBlurParams& params);
    static int BlurIntegerRadius(const CDIBPtr& result, const CDIBPtr& source, const CGaussianBlurParams& params);
};

// Asks for 2 MB pages for the pixels of a large bitmap held in one block,
// before they are first touched: a 24-megapixel picture is otherwise some
// 18000 page faults, a large share of a whole blur. Only a hint: nothing
// changes when the system declines it.
void AdviseLargePages(const CDIB& dib);
