// The building blocks of the inpainting filter: the patch rectangle, the
// fill front (boundary pixels of the hole) with its contour tracing and
// priority choice, the confidence map, the copy of guide values into the
// hole and a few rectangle and distance routines.
//
// Coordinates are columns and buffer rows of the mask (row 0 the first row
// of the pixel buffer). A patch covers columns left .. right - 1 and rows
// top .. bottom - 1: `bottom` is the larger row bound. Mask bytes: 0 known,
// anything else hole.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/pimage/bitmap/dib.h"

struct InpaintPatch {
    int x = 0, y = 0;  // the reference (centre) pixel
    int left = 0, right = 0, bottom = 0, top = 0;

    static InpaintPatch FromBounds(int left, int bottom, int right, int top) {
        return {0, 0, left, right, bottom, top};
    }
    static InpaintPatch Empty() { return {0, 0, -1, -1, -1, -1}; }
    static InpaintPatch WholeBitmap(int width, int height) { return {0, 0, 0, width, height, 0}; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right == left || top == bottom; }
    bool IsNone() const { return left == -1 && right == -1 && top == -1 && bottom == -1; }
    bool Contains(int px, int py) const { return left <= px && px <= right && top <= py && py <= bottom; }
    // This patch lies inside `other`.
    bool ContainsPatch(const InpaintPatch& other) const {
        return left >= other.left && right <= other.right && top >= other.top && bottom <= other.bottom;
    }
    bool Differs(const InpaintPatch& o) const {
        return left != o.left || right != o.right || bottom != o.bottom || top != o.top;
    }
    void Inflate(int dx, int dy) { left -= dx, right += dx, bottom += dy, top -= dy; }
    void Offset(int dx, int dy) { left += dx, right += dx, bottom += dy, top += dy; }
    void Scale(int k) { x *= k, y *= k, left *= k, right *= k, bottom *= k, top *= k; }
    int CentreX() const { return (right - left) / 2 + left; }
    int CentreY() const { return (bottom - top) / 2 + top; }
    void ClampTo(int width, int height);
};

struct InpaintFrontPoint {
    int x = 0, y = 0;
    float priority = 0;
    InpaintPatch source = InpaintPatch::Empty();  // the source that filled the target next to it
    int tagX = 0, tagY = 0;                       // the centre of that target
};

// Guide values of one pixel (the isophote pair of the core).
struct InpaintPair {
    float a = 0, b = 0;
};

class InpaintConfidenceMap {
public:
    InpaintConfidenceMap() = default;
    // 255 where the mask byte is 0, 0 elsewhere; no data without an 8-bit mask.
    explicit InpaintConfidenceMap(const CDIBPtr& mask);
    bool HasData() const { return !m_values.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float& At(int x, int y) { return m_values[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width]; }
    float At(int x, int y) const { return m_values[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width]; }
    void Release() { m_values.clear(); }

private:
    std::vector<float> m_values;
    int m_width = 0, m_height = 0;
};

class InpaintFront {
public:
    // The outline of the mask's first hole region; empty for a missing or
    // not 8-bit mask.
    explicit InpaintFront(const CDIBPtr& mask);

    bool IsEmpty() const { return m_points.empty(); }
    const std::vector<InpaintFrontPoint>& Points() const { return m_points; }
    int CurrentX() const { return m_currentX; }
    int CurrentY() const { return m_currentY; }

    // Clears the front and fills it with the outline of the first hole region
    // (a Moore-neighbour trace of at most width x height probes).
    void TraceContour(const CDIBPtr& mask);
    // The window mean of the confidence map (a window of the template's size
    // around each point, point by point in list order) into the point's entry.
    void ComputePatchConfidences(const InpaintPatch& templ, InpaintConfidenceMap& map, int width, int height);
    // The point of highest priority (the first among equals), made current.
    // Call with a non-empty front.
    const InpaintFrontPoint& PickBestFrontPoint(const InpaintConfidenceMap& map, const std::vector<InpaintPair>& terms,
                                                const CDIBPtr& edges);
    // After a patch was filled: points inside it go, the hole pixels of the
    // ring around it join (with the source and tag), and an empty front is
    // traced again from the mask.
    void UpdateFront(const CDIBPtr& mask, const InpaintPatch& filled, const InpaintPatch& source, int tagX, int tagY);
    // Drops one point (by position in the list).
    void Remove(size_t index) { m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(index)); }

private:
    static constexpr int kOffsets[8][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};
    std::vector<InpaintFrontPoint> m_points;
    int m_currentX = -1, m_currentY = -1;
    int m_width = 0, m_height = 0;
};

// Copies guide values into the hole: every pixel of T whose mask byte is the
// hole value becomes 0, takes the value of the pixel at the same place in S
// (unless S is the empty patch) and counts one down.
class InpaintFiller {
public:
    explicit InpaintFiller(std::uint8_t holeValue) : m_holeValue(holeValue) {}
    std::uint8_t GetHoleValue() const { return m_holeValue; }
    void CopyIntoHole(const InpaintPatch& S, const InpaintPatch& T, const CDIBPtr& mask,
                      std::vector<InpaintPair>& values, long long& remaining) const;

private:
    std::uint8_t m_holeValue;
};

// Bounds of the pixels at or above the threshold (right and bottom
// inclusive); left = width, right = 0, bottom = 0, top = height without one;
// all 0 for a missing mask or one that is not 8-bit grey.
InpaintPatch FindMaskBounds(const CDIBPtr& mask, int threshold);
// The crop of a bitmap to a patch (its rows counted from the buffer's start).
CDIBPtr CropToPatch(const CDIBPtr& bitmap, const InpaintPatch& patch);
// Each edge limited to 0 .. width - 1, 0 .. height - 1.
void ClampRectToBitmap(int width, int height, RECT& rect);
// ln(1 + (squared difference of the first three bytes) / s^2), in single precision.
float ColorDistance(const std::uint8_t* a, const std::uint8_t* b, float s);
