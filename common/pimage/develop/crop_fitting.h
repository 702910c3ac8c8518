// Crop rectangles kept inside the valid area of a geometry-corrected image.
// After a rotation, perspective or lens correction the corrected picture no
// longer fills its bounding box; callers describe the valid area by its
// outline (integer points in canvas pixels, rasterised edge by edge; the
// outline is closed only when its last point repeats the first) and test a
// point or a rectangle against it, move a rectangle inside, find the largest
// rectangle (optionally of a fixed aspect ratio) or follow a drag of the crop
// rectangle's corners and edges. The valid area is, on each canvas row,
// everything between the row's first and last outline pixel; the outline of
// a corrected image is convex, which makes that enough.
//
// Rectangles here have inclusive edges: right and bottom are the last column
// and row inside.
#pragma once

#include "platform/system/wintypes.h"

#include <utility>
#include <vector>

// The outline rasterised into per-row and per-column spans.
struct OutlineSpans {
    std::vector<std::pair<int, int>> m_rowSpans;     // per row y: first and last outline x; {maxX + 1, -1} when none
    std::vector<std::pair<int, int>> m_columnSpans;  // per column x: first and last y; {maxY + 1, -1} when none
    int m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
};

// Largest coordinate an outline may reach (the largest bitmap side).
inline constexpr int kOutlineMaxCoordinate = 1 << 20;

// False for no points, an outline with a negative coordinate, one that is
// flat (all on one row or one column) or one beyond kOutlineMaxCoordinate.
bool BuildOutlineSpans(const sys::POINT* points, int count, OutlineSpans& spans);

// 1 when the point lies in the valid area; 0 outside or for an invalid outline.
int IsPointInOutline(const sys::POINT* outline, int count, sys::POINT point);

// Moves the rectangle (without resizing it) to the nearest place inside: 1
// with the moved rectangle, 0 (unchanged) when it fits nowhere.
int MoveRectInsideOutline(sys::RECT& rect, const sys::POINT* outline, int count);

// The largest rectangle inside, nearest to the anchor (by default the middle
// of the outline's extent), of width / height `ratio` when keepRatio is set:
// 1 with the rectangle, 0 when none has a positive area.
int FindLargestRectInOutline(const sys::POINT* outline, int count, const sys::POINT* anchor, int keepRatio,
                             double ratio, sys::RECT& out);

// Follows a drag of the crop rectangle by a handle (0 the whole rectangle,
// 1-4 the corners bottom-right, bottom-left, top-right and top-left, 5-8 the
// bottom, right, left and top edges) so that it stays inside; the rectangle
// is changed in place. 1 when the result lies inside; an unknown handle
// answers 0 and changes nothing.
int ConstrainCropRect(sys::RECT& rect, const sys::POINT* outline, int count, int keepRatio, double ratio,
                      int handle, int fitRequested);

// Each point limited to [0, width - 1] x [0, height - 1].
void ClampPointsToSize(sys::SIZE size, sys::POINT* points, int count);
