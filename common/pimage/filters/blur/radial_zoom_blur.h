// Spin and zoom blurs around a centre point. CRadialBlur smears each pixel
// along the circle through it around the centre, CZoomBlur along the line
// through it and the centre; both sample the source along these paths and
// write back at every sample the mean of a run of samples next to it.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CRadialBlurParams : public CFilterParamsT<CRadialBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalPos = 500;  // centre, thousandths of the width
    int VerticalPos = 500;    // thousandths of the height, rows in storage order
    int Angle = 45;           // spin, degrees
    int Clockwise = 1;        // the window runs toward increasing angles
};

class CZoomBlurParams : public CFilterParamsT<CZoomBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalPos = 500;
    int VerticalPos = 500;
    int Intensity = 500;  // smear length, thousandths of a fifth of the diagonal
    int ZoomIn = 1;       // average toward the border (else toward the centre)
};

class CRadialBlur : public CImageFilter {
public:
    static constexpr int kNameStringId = 8160;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};

class CZoomBlur : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};

// One ring's samples in walking order for a centre (cx, cy) and radius r:
// the points (trunc(cos t r) + cx, trunc(sin t r) + cy) for t = 0, step, ...
// below the single-precision 2 pi, step = atan2(0.4, r), inside a w x h
// picture; `gapBefore` marks a sample that points outside the picture came
// just before. The walk stops once the list holds `capacity` points.
struct RingPoint {
    int x, y;
    bool gapBefore;
};
void WalkRing(int cx, int cy, int r, int width, int height, int capacity, std::vector<RingPoint>& out);
