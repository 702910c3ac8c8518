// Small helpers the pixel tools share: the processor-feature test that picks
// vector code paths, point and rectangle tests for tool handles, a polar
// offset and a polyline densifier for brush strokes, two colour tweaks, the
// straight guide-line drawer and the region arithmetic of the vignette and
// develop renders.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system/wintypes.h"

// Feature codes: 0 MMX, 1 SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1, 6 SSE4.2,
// 7 SSE4a, 8 AVX, 9 XOP, 10 FMA, 11 FMA4, 12 64-bit long mode (the processor's
// own bits only). Any other code: false.
bool IsCPUFeatureSupported(int feature);

// radius > the distance between the points (strictly inside).
bool IsPointWithinRadius(sys::POINT a, sys::POINT b, int radius);
// The point's squared distance to the rectangle is below radius².
bool IsPointNearRect(sys::POINT point, const sys::RECT& rect, int radius);
void ClipRectInPlace(sys::RECT& rect, int leftBound, int rightBound, int topBound, int bottomBound);

struct PointD {
    double x, y;
};
// origin + length x (cos angle, sin angle).
PointD PolarOffset(PointD origin, double angle, double length);
// Inserts points one pixel apart between neighbours more than √2 apart.
void DensifyPolyline(std::vector<sys::POINT>& points);

// Each byte of the colour plus the offset, held to 0..255.
sys::COLORREF OffsetColour(sys::COLORREF colour, int offset);
// Clipping display: a third of the way toward red per channel at or above
// `high`, else toward green per channel at or below `low`.
void BlendTowardClipColour(int& v0, int& v1, int& v2, int maximum, int low, int high);

// A horizontal or vertical guide line into a 24-bit buffer (rows in memory
// order): black with a light neighbour in the contrast style, else a grey
// brightest in its middle. Pixels outside width x height are not written.
void DrawStraightGuideLine(int x0, int y0, int x1, int y1, std::uint8_t* bits, int stride, int height, int width,
                           bool contrastStyle);

// Where a render of part of an image reads its source planes and masks.
// R: the masked area (clipped to the image when useR is set, else unused);
// G: the region rendered; F: the source's place in the full image; A and B:
// the output and source sizes; W: the reference (target) width; S: the mask
// (image) size. In and out: p, q (first and last row), r, s (first and last
// column), t, u (row and column offsets into the source). Out: x0, y0 (the
// mask column and row offsets) and k (the mask scale).
struct VignetteRegion {
    int p = 0, q = 0, r = 0, s = 0, t = 0, u = 0;
    int x0 = 0, y0 = 0;
    double k = 1.0;
    sys::RECT output{0, 0, 0, 0};
};
void MapVignetteRegion(const sys::RECT& R, const sys::RECT& G, const sys::RECT& F, sys::SIZE A, sys::SIZE B, int W,
                       sys::SIZE S, bool useR, VignetteRegion& io);
