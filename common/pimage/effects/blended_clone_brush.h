// The clone brush in its blended form: the pixels under a painted stroke are
// replaced by the pixels at a fixed offset from them, and the area is fitted
// into its surroundings by Poisson (seamless) cloning so that colour and
// brightness join without a seam. SeamlessCloneRegion, shared with the
// inpainting filter, works on crops around the painted region with a
// 20-pixel margin, pre-fills 5-pixel bands where the region touches the
// picture's border, clones at 8 bits per channel and pastes the crop back.
#pragma once

#include <opencv2/core.hpp>

#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/filters/repair/repair_brush.h"

class CBlendedCloneBrush : public CImageFilter {
public:
    static constexpr int kMaskLevel = 128;
    static constexpr int kMargin = 20;
    static constexpr int kBand = 5;

    CBlendedCloneBrush();
    // Reads the stroke mask (8-bit grey, the picture's size), the rectangle
    // and the source offset of CRepairBrushParams; no progress.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
    // Clones into `target` (a copy of the source, replaced by the result).
    bool CloneArea(CDIBPtr& target, const CDIBPtr& source, const CRepairBrushParams& params);
};

// The destination and source rectangles of a stroke, clipped so that every
// destination pixel pairs with a source pixel inside the picture; false when
// nothing is left.
bool ClipCloneRects(const CRepairBrushParams& params, const CDIBPtr& image, RECT& destination, RECT& source);

// Clones the region `region` (target coordinates) of `patch`, whose origin
// lies at (origin.left, origin.top) of the target, into `target` under the
// mask (target coordinates, non-zero = clone). The target handle after the
// paste, or empty on failure.
CDIBPtr SeamlessCloneRegion(const RECT& region, const RECT& origin, const CDIBPtr& mask, const CDIBPtr& target,
                            const CDIBPtr& patch);
// Poisson cloning of `source` (at most the destination's size) into
// `destination` with the centre at `centre`: a new 24-bit picture of the
// destination's size, or empty.
CDIBPtr SeamlessCloneDIB(const CDIBPtr& destination, const CDIBPtr& source, const CDIBPtr& mask, sys::POINT centre);
// Copies the source crop into 5-pixel bands of the target crop along the
// sides where the region touches the picture's border (margin 0), where the
// mask crop is set. By the crops' pixel size.
void PrefillBorderBands24(const CDIBPtr& target, const CDIBPtr& source, const CDIBPtr& mask, int left, int right,
                          int top, int bottom);
void PrefillBorderBands32(const CDIBPtr& target, const CDIBPtr& source, const CDIBPtr& mask, int left, int right,
                          int top, int bottom);
void PrefillBorderBands64(const CDIBPtr& target, const CDIBPtr& source, const CDIBPtr& mask, int left, int right,
                          int top, int bottom);
// B, G, R matrices of 32-bit and 64-bit pictures (the high bytes of 16-bit
// channels); empty for another format.
cv::Mat DIB32ToMatBGR(const CDIBPtr& dib);
cv::Mat DIB64ToMatBGR(const CDIBPtr& dib);
