// Lens correction from a DNG file's rectilinear warp (the WarpRectilinear
// opcode, platform/dng): the warp pass that fills a destination from a
// source, the filter around it, and the source rectangle a corrected region
// needs.
//
// The warp is defined over the full image in top-down pixels; the processed
// bitmap may be part of it (the area) and stores its rows bottom-up like
// every DIB. With three planes, red, green and blue take planes 0, 1 and 2.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"
#include "platform/dng/dng_warp_rectilinear.h"

class CDNGLensCorrectionParams : public CFilterParamsT<CDNGLensCorrectionParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    dng::dng_warp_params_rectilinear Warp;
    // The processed part of the full image (top-down); empty: the source is
    // the whole image.
    RECT Area{0, 0, 0, 0};
    // Size of the full image; 0: the source's (or the rectangle's) size.
    int ReferenceWidth = 0;
    int ReferenceHeight = 0;
};

// Fills every pixel of `destination` from `source` through the warp: 1 when
// all rows were written; 0 for a missing bitmap, a source that is not 24-bit
// or 64-bit, a destination of another size or depth, or a cancel (the
// progress call-back answering 0; it is called with (user data, rows done,
// rows) every hundredth row). Pixels whose corrected place lies outside the
// source turn black (a 64-bit pixel keeps the alpha of the source pixel at
// its place).
int RunRectilinearWarp(const CDIBPtr& destination, const CDIBPtr& source, const CDNGLensCorrectionParams& params);

class CDNGLensCorrection : public CImageFilter {
public:
    CDNGLensCorrection();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
};

// The part of the source (top-down, clipped to the reference size) that the
// radial warp reads for the destination rectangle d: a 3 x 3 grid of d's
// points mapped through plane 0 and the box around them and d, grown by 5
// pixels.
void CalcLensCorrectionSourceRect(const RECT& d, RECT* source, const CDNGLensCorrectionParams& params);
