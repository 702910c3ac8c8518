// CMagicWandSelector: a selection mask (8-bit, 255 selected, 0 not; graded in
// the soft mode) from a reference colour, either flooded from a seed over
// 4-connected matching pixels or tested pixel by pixel over the picture.
// Metrics: 0 hue, 1 luminance, 2 red-green-blue, 3 hue and lightness.
#pragma once

#include <array>
#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CMagicWandSelectorParams : public CFilterParamsT<CMagicWandSelectorParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    std::uint8_t ReferenceColor[4] = {0, 0, 0, 0};  // blue, green, red, alpha
    int Tolerance = 0;                              // 0 .. 255; 255 selects everything
    int SeedX = 0;                                  // seed pixel, y from the top
    int SeedY = 0;
    int ColorMetric = 2;
    int Contiguous = 1;  // flood from the seed
    int Soft = 0;        // graded membership (whole picture only)
};

// What a run derives once from the reference colour.
struct MagicWandReference {
    int R0, G0, B0, A0;
    double Y0;             // trunc(0.3 R0 + 0.59 G0 + 0.11 B0)
    float H0, S0, L0;      // hue (-1 for a grey), saturation, lightness
    std::array<float, 256> W;  // lightness weights by level
    float WL, WS;          // W at the reference's lightness and saturation
};
MagicWandReference MakeMagicWandReference(const std::uint8_t* bgra);

// The 256-entry curve behind the weights: a natural cubic spline through
// (0, 256), (48, 224), (64, 208), (128, 208), (192, 208), (208, 224), (256, 256)
// as trunc(256 - y(i) + 0.5).
void BuildMagicWandWeightCurve(int* table);

// The hard test of a pixel (bytes blue, green, red[, alpha]; bytesPerPixel 3
// or 4) and the soft membership 0 .. 1.
bool MagicWandMatch(const std::uint8_t* pixel, const MagicWandReference& ref, int tolerance, int metric,
                    int bytesPerPixel);
float MagicWandMembership(const std::uint8_t* pixel, const MagicWandReference& ref, float sigma, int metric,
                          int bytesPerPixel);

class CMagicWandSelector : public CImageFilter {
public:
    CMagicWandSelector();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;

    // Fills `mask` (8-bit, the source's size); false for a source that is
    // neither 24- nor 32-bit. A seed outside the picture selects nothing.
    static bool Select(const CDIBPtr& mask, const CDIBPtr& source, const CMagicWandSelectorParams& params);
};
