// CPainting: repaints a photograph as a painting. It starts from a blurred
// copy (or a plain canvas colour), stamps brush dabs shaped by the brush
// bitmap of the resource library whose colour is the saturation-boosted
// average of the picture under the dab, and gives the paint relief with an
// emboss. 24-bit pictures.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CPaintingParams : public CFilterParamsT<CPaintingParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int BrushSize = 100;
    int Density = 1200;
    int PaintThickness = 15;  // emboss weight of the relief; 0 or less: none
    int Colorfulness = 25;    // added saturation, percent
    int UseOriginalColor = 1;
    std::uint32_t Color = 0xFFFFFF;  // canvas when UseOriginalColor is 0
    int RandomSeed = 1;
    int UseFullSize = 0;             // FullSize holds the full picture's size
    int FullWidth = 0, FullHeight = 0;
    // FilterFloat of the common fields: the preview scale (source / full picture).
};

class CPainting : public CImageFilter {
public:
    static constexpr int kFilterId = 59;
    static constexpr unsigned kBrushBitmapId = 8834;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8215; }

    // The stroke threshold T (a stroke starts where a 15-bit draw is at most T).
    static int StrokeThreshold(int brushSize, int density, float scale);
    // A uniform draw of 0 .. n - 1 from the generator: the output modulo n,
    // drawn again while it falls in the last incomplete block of 2^32.
    static std::uint32_t UniformBelow(std::mt19937& g, std::uint32_t n);
    // The saturation-boosted colour of an average (blue, green, red in and out).
    static void BoostColour(const int bgr[3], int colorfulness, std::uint8_t out[3]);
    // The brush dab's offsets for a brush of longer side `size`: shape 0 as
    // drawn, 1 mirrored left to right, 2 also top to bottom.
    static bool LoadBrushShapes(int size, std::vector<std::pair<int, int>> shapes[3]);
};
