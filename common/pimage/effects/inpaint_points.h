// The point, path and matcher records of the inpainting filter beside its
// fill front (inpaint_front.h): an integer point with its length and
// distances, the equality of two patch paths, the look-up of a point among
// front records, and the patch matcher's set-up from the shared settings.
#pragma once

#include <memory>
#include <vector>

#include "common/pimage/effects/inpaint.h"

// An integer point (x, y).
class IPoint : public sys::POINT {
public:
    IPoint() : sys::POINT{0, 0} {}
    IPoint(int px, int py) : sys::POINT{px, py} {}
    virtual ~IPoint() = default;
    IPoint(const IPoint&) = default;
    IPoint& operator=(const IPoint&) = default;

    bool operator==(const IPoint& o) const { return x == o.x && y == o.y; }
};

// sqrt(x^2 + y^2).
double PointLength(const IPoint& p);
bool PointIsZero(const IPoint& p);
// |a - b| of two ints, |y1 - y2| of two points (without overflow).
long long AbsDifference(int a, int b);
long long RowDistance(const IPoint& a, const IPoint& b);

// A path of patch steps: a point and two values per step.
struct InpaintPathStep {
    IPoint point;
    float a = 0.0f, b = 0.0f;
};
struct InpaintPath {
    IPoint start, end;
    int count = 0;
    std::vector<InpaintPathStep> steps;
};
// Both end points, the counts and every step (point and both values) equal.
bool PathsEqual(const InpaintPath& a, const InpaintPath& b);

// A point with two values the look-up does not read.
struct InpaintPointRecord {
    IPoint point;
    std::int32_t first = 0, second = 0;
};
// The first record whose point is `p`, or the end.
std::vector<InpaintPointRecord>::const_iterator FindFrontPointAt(const std::vector<InpaintPointRecord>& records,
                                                                 const IPoint& p);

// The patch matcher's state: the shared settings, the patch side n taken
// from them, n x n weights of 1 and the enabled flag (off, with no weights,
// when the settings switch the matcher off).
class InpaintPatchMatcher {
public:
    static constexpr int kMaxPatchSize = 4096;

    explicit InpaintPatchMatcher(std::shared_ptr<CInpaintDParams> params);

    int PatchSize() const { return m_patchSize; }
    bool IsEnabled() const { return m_enabled; }
    const std::vector<float>& Weights() const { return m_weights; }
    const std::shared_ptr<CInpaintDParams>& Params() const { return m_params; }

private:
    std::shared_ptr<CInpaintDParams> m_params;
    int m_patchSize = 0;
    std::vector<float> m_weights;
    bool m_enabled = false;
};
