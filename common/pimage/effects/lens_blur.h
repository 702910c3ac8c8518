// CLensBlur: the out-of-focus blur of a camera lens. Every pixel becomes the
// mean of the source pixels under an iris-shaped kernel (one of 21 aperture
// shapes of the resource library); bright pixels weigh more, so highlights
// bloom into the aperture's shape. With a depth map the kernel size follows
// each pixel's depth, the in-focus part stays sharp and the band around it
// is blended in through a variable blur. The work is done on a copy reduced
// by the quality setting and enlarged again.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CLensBlurParams : public CFilterParamsT<CLensBlurParams> {
public:
    // Type, Size, BokehBrightness, BokehFrequency, the depth map (the same
    // image) and Quality.
    bool Equals(const CFilterParams& other) const override;

    int Type = 8;             // aperture shape 0 .. 20
    double Size = 0.2;        // kernel width = 0.1 x diagonal x Size
    int BokehBrightness = 5;  // highlight gain in tenths, held within 1 .. 10
    int BokehFrequency = 20;  // highlights: R + G + B above trunc((100 - BokehFrequency / 2) x 7.65)
    CDIBPtr DepthMap;         // 8-bit, the source's size: below 14 in focus, 255 farthest
    int Quality = 1;          // 0, 1 or 2: work size and denoising
};

// One two-level kernel: an 8-bit image of odd side whose non-zero pixels
// form the aperture, the count of those pixels and the width; `runs` holds,
// row by row, the first and last column of each stretch of non-zero pixels.
struct LensBlurKernel {
    CDIBPtr image;
    int count = 0;
    int width = 0;
    std::vector<std::vector<std::pair<int, int>>> runs;
};

class CLensBlur : public CImageFilter {
public:
    static constexpr int kFilterId = 54;
    static constexpr int kNameStringId = 8204;
    static constexpr int kShapeCount = 21;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }

    // The resource bitmap of an aperture shape; 0 for a type outside 0 .. 20.
    static unsigned GetShapeBitmapId(int type);
    // The aperture at `size` x `size` as an 8-bit image of 0 and 255
    // (mirrored both ways); empty when the shape is missing.
    static CDIBPtr LoadShape(int type, int size);
    // Kernels of width 3, 5, 7 ... up to the shape's width (the 3 x 3 one
    // full), every non-zero pixel 1; empty when a resample fails.
    static std::vector<LensBlurKernel> BuildKernelSet(const CDIBPtr& shape);
    // Fills `output` (the work image's size) with the bokeh of `work`.
    bool BokehPass(const CDIBPtr& output, const CDIBPtr& work, CLensBlurParams& params);

    // The kernel width of a picture diagonal: odd, at least 3.
    static int KernelWidth(double diagonal, double size);
};
