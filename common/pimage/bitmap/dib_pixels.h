// Pixel, mask and geometry routines the drawing code, the edit tools, layer
// operations, develop pages and filters share: compositing and alpha
// premultiplication, lifting pixels out by a mask, bounds and statistics,
// masks by threshold and by colour key, anti-aliased guide lines and small
// geometry. Rows are memory rows (bottom-up) unless a routine says it counts
// from the top. Routines that make a bitmap return an empty handle for an
// input they do not handle.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_geometry.h"

struct PointF {
    float x, y;
};

// Pixels that are set (non-zero grey, non-zero alpha), as {left, top, right,
// bottom} with y from the top and right/bottom the last set column and row;
// {width, height, 0, 0} when none is set; {0, 0, width, height} for a bitmap
// without alpha that is not grey; {0, 0, 0, 0} for an empty handle.
RECT GetOpaqueBounds(const CDIBPtr& dib);
// A 32-bit bitmap over a background colour: a new 24-bit bitmap.
CDIBPtr CompositeDIBOverColor(const CDIBPtr& dib, sys::COLORREF background);
// A 64-bit pixel (R, G, B, A words from the low word up) of a colour.
std::uint64_t MakeColor64(sys::COLORREF colour, std::uint16_t alpha);
// A natural cubic spline through (1, 1), (25, min(a / 4, 100)), (100, a) at
// trunc(x x 100) held to 0..100.
int MapStrengthThroughCurve(double x, int a);
double AngleFromSine(PointD p, PointD q);
float AngleBetweenPointsF(PointF a, PointF b);
double AngleBetweenPoints(sys::POINT a, sys::POINT b);
// Means of trunc((R + G + B) / 3) over the pixels (under the mask's non-zero
// values when a mask is given); -1 for another format.
int MeanGrey64(const CDIBPtr& dib, const CDIBPtr& mask);
int MeanGrey24(const CDIBPtr& dib, const CDIBPtr& mask);
// The mean of the rows' channel means, as a COLORREF; 0 for non-24-bit.
sys::COLORREF AverageColor24(const CDIBPtr& dib);
// Bounds (y from the top, bottom one past) of the grey pixels at or above t
// (16-bit: t x 255); {0, 0, 0, 0} for other formats.
RECT GetThresholdBounds(const CDIBPtr& dib, int t);
// 255 where an 8-bit grey pixel is at or above t, else 0; the count of 255
// pixels and their bounds ({width, height, 0, 0} when none).
CDIBPtr MakeThresholdMask(const CDIBPtr& dib, int t, int* count, RECT* bounds);
double VectorLength(sys::POINT v);
float PointDistanceF(PointF a, PointF b);
double PointDistance(sys::POINT a, sys::POINT b);
// out[i] = c x e^(-(i - a)^2 / (2 s^2)) + b.
void FillGaussianCurve(float a, float b, float c, float s, float* out, int count);
// Where the lines through a, b and through c, d meet: 1 with the point, 0
// for parallel lines or a meeting exactly at a or b.
int IntersectLines(sys::POINT a, sys::POINT b, sys::POINT c, sys::POINT d, sys::POINT* out);
// 0 where the 24-bit pixel is exactly the key colour, else 255.
CDIBPtr MakeColorKeyMask(const CDIBPtr& dib, sys::COLORREF key);
int ScaledDiagonal(int w, int h, double factor);
PointF MidpointF(PointF a, PointF b);
PointD MidpointD(PointD a, PointD b);
sys::POINT Midpoint(sys::POINT a, sys::POINT b);
// Non-zero pixels of an 8-bit bitmap; -1 for another depth.
int CountNonZero8(const CDIBPtr& dib);
RECT BoundsOfQuad(sys::POINT a, sys::POINT b, sys::POINT c, sys::POINT d);
// Inverts 8-bit and 16-bit grey samples in place; true for every grey bitmap.
bool InvertGreyDIB(const CDIBPtr& dib);
// The value every pixel of an 8- or 16-bit grey bitmap shares, or 0xFFFFFFFF.
std::uint32_t GetUniformGreyValue(const CDIBPtr& dib);
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// Writes a grey mask (8 or 16-bit) into the alpha of a bitmap of the same size.
bool SetAlphaFromMask(const CDIBPtr& mask, const CDIBPtr& dib);
// 1 when every step of the path changes exactly one coordinate.
int IsRectilinearPath(const sys::POINT* points, int count);
CDIBPtr PremultiplyAlpha(const CDIBPtr& dib);
CDIBPtr UnpremultiplyAlpha(const CDIBPtr& dib);
float RemapAroundPivot(float a, float b, float c, float d, float x);
// Target memory rows first .. end - 1 from source rows sourceRow on.
bool CopyRowRange(const CDIBPtr& source, const CDIBPtr& target, int first, int end, int sourceRow);
PointD RotatePointD(PointD point, PointD centre, double angle);
sys::POINT RotatePoint(sys::POINT point, sys::POINT centre, double angle);
PointD ExtendSegment(PointD start, PointD end, double extra);
sys::POINT ScalePoint(sys::POINT point, double sx, double sy);
RECT ScaleRect(const RECT& rect, double sx, double sy);
// Every alpha value set to the fraction of its maximum (truncated, held to
// the range); false for a bitmap without alpha.
bool SetDIBAlpha(const CDIBPtr& dib, float level);
// Moves the masked part of a 32/64-bit bitmap into a new bitmap (alpha x
// mask) and takes it from the source's alpha.
CDIBPtr LiftByMask(const CDIBPtr& source, const CDIBPtr& mask);
// Moves the masked grey values into a new bitmap, leaving `fill` behind.
CDIBPtr LiftGreyByMask(const CDIBPtr& source, const CDIBPtr& mask, int fill);
// An anti-aliased guide line into a 24-bit buffer of memory rows.
void DrawGuideLine(int x0, int y0, int x1, int y1, std::uint8_t* bits, int stride, int height, int width,
                   bool contrastStyle, bool tintStyle);

// A natural cubic spline (second derivatives 0 at both ends) through the
// points, evaluated at x.
double EvalNaturalSpline(const std::vector<double>& xs, const std::vector<double>& ys, double x);
