// CResample: resizes an image (8-bit grey, 24-, 32- and 64-bit, the alpha
// channel with the colour) by a separable weighted filter chosen by method.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CResampleParams : public CFilterParamsT<CResampleParams> {
public:
    CResampleParams() = default;
    CResampleParams(int w, int h, int method = 5) : Width(w), Height(h), Method(method) {}
    bool Equals(const CFilterParams& other) const override;

    int Width = 0;
    int Height = 0;
    // 0 box, 1 triangle, 2 Hermite, 3 quadratic B-spline, 4 cubic B-spline,
    // 5 (and any unlisted number) windowed sinc of radius 3, 6 Mitchell-Netravali,
    // 7 the sharpness-controlled method (the enhanced resampler for 24-bit
    // and 64-bit images, targets of at least 8 x 8; else as 5), 8 the grey
    // path (as 5 here), 9 high-quality cubic (as 5 without a graphics device).
    int Method = 5;
    float Sharpen = 0.0f;  // sharpness of method 7 (0 .. 1.5)
    int SharpenInt = 0;    // method 7: non-zero spares skin tones
    int Reserved2 = 0;
    int Reserved3 = 1;
};

class CResample : public CImageFilter {
public:
    static constexpr int kFilterId = 7;

    CResample();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    sys::SIZE GetOutputSize(const CDIBPtr& source, const CFilterParams& params) const override;

    // Weight function and support radius of a method.
    static double Weight(int method, double x);
    static double Support(int method);
};

// A new image resized with CResample and its default method; empty on failure.
CDIBPtr ResampleImage(const CDIBPtr& image, int width, int height);

// The one call through which bitmaps are resized outside the filter pages.
// With skipGreyShortcut 0, an 8-bit grey source shrinking both ways becomes
// an 8-bit grey result of the area shrinker; a 32-bit source is resampled by
// CResample (method 9) and keeps its alpha; everything else gets a 24-bit
// result through ResampleTwoStep. Non-zero on success; `result` is replaced.
int ResampleImage(const CDIBPtr& source, CDIBPtr& result, sys::SIZE target, int skipGreyShortcut);
// CResample (method 5) to the size of the bitmap `result` holds; `result`
// then holds the filter's output (the source's format). Non-zero when not empty.
int ResampleToSize(const CDIBPtr& source, CDIBPtr& result, int unused);
// Into the bitmap `result` holds (its size is the target): enlarging both
// ways by CResample, shrinking by the area shrinkers, mixed cases through an
// intermediate of the larger width and height.
int ResampleTwoStep(const CDIBPtr& source, CDIBPtr& result, int shrinkerOption);
