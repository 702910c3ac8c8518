// The repair brush: a painted area is refilled from just outside it (the
// outside-in fill along the stroke), smoothed, and the fine texture of
// another part of the image is laid over the fill, blended in through the
// (optionally feathered) stroke mask.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CRepairBrushParams : public CFilterParamsT<CRepairBrushParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Feathering = 0;  // blur radius of the mask's edge; 0 or less: hard edge
    int NibWidth = 0;
    CDIBPtr Mask;  // 8-bit grey (16-bit grey with a 64-bit source), the source's size; non-zero = painted
    RECT RepairRect{0, 0, 0, 0};
    sys::POINT SourceOffset{0, 0};
    std::vector<sys::POINT> StrokePoints;  // top-down source pixels, in drawing order
};

class COutsideInParams : public CFilterParamsT<COutsideInParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int NibWidth = 0;
    int FillMode = 1;  // 1 along the stroke, 0 central disc
    RECT FillRect{0, 0, 0, 0};
    std::vector<sys::POINT> StrokePoints;
};

class CExtractTextureParams : public CFilterParamsT<CExtractTextureParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Level = 1;  // brightness that maps to mid-grey
};

class CRepairParams : public CFilterParamsT<CRepairParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Flag = 0;
    CDIBPtr TextureImage;
    CDIBPtr BaseImage;
};

// Common settings of the four filters: 24-bit and 64-bit pixels, no alpha.
class CRepairFilterBase : public CImageFilter {
public:
    CRepairFilterBase() { m_formats = {kDIB_BGR24, kDIB_RGBA64}; }
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
};

class CRepairBrush : public CRepairFilterBase {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    // Destination and texture rectangles; false when the destination is empty.
    static bool ComputeRepairRects(const CRepairBrushParams& params, const CDIBPtr& image, RECT& destination,
                                   RECT& texture);
};

class COutsideIn : public CRepairFilterBase {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};

class CExtractTexture : public CRepairFilterBase {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};

class CRepair : public CRepairFilterBase {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};

// Mean of (R + G + B) / 3 over the pixels whose mask pixel is non-zero (all
// pixels without a mask); 0 when none counts; -1 for other depths than 24
// and 64 bits.
int GetMaskedMeanBrightness(const CDIBPtr& image, const CDIBPtr& mask);
