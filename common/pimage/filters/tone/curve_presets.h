// Tone curves built from a few control points through a natural cubic spline
// (the Lomo, skin, dodge-and-burn, colour-cube and develop filters use them),
// and the curve visualizer, the grey map of how strongly a curve changes
// each pixel that the dodge-and-burn tool shows.
//
// Control points lie in a 256 x 256 box whose y axis points down; a curve of
// N entries is sampled at x = 256 i / N and entry i is
// trunc(N - S(x) / 256 x N + 0.5), so for N = 256 a point (x, y) maps input x
// to output 256 - y.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

// Each fills table (N entries) and answers 1; 0 (the table untouched) when
// the arguments put the control points out of order.
int MakeFivePointCurve(int* table, int a, int b, int c, int d, int e, int N);
int MakeFadeCurve(int* table, int N);
int MakeShadowCurve(int* table, int a, int e, int N);
int MakeMidtoneHumpCurve(int* table, int N);
int MakeMidtoneCurve(int* table, int a, int N);
int MakeBlackLiftCurve(int* table, int a, int N);
int MakeContrastCurve(int* table, int a, int N);
int MakeHighlightCurve(int* table, int a, int b, int N);
int MakeBrightnessContrastCurve(int* table, int a, int b, int N);

class CCurveVisualizerParams : public CFilterParamsT<CCurveVisualizerParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    std::vector<int> curve;  // 256 entries read
};

class CCurveVisualizer : public CImageFilter {
public:
    static constexpr int kFilterId = 46;
    static constexpr int kNameStringId = 8202;

    // An 8-bit map of the source's size: each pixel the curve's change at the
    // pixel's mean level, scaled so the largest change reads about 128. An
    // identity curve gives an all-zero map; a curve of fewer than 256
    // entries, or a cancel, gives nothing.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
};
