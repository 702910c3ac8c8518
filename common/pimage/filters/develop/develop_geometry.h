// The output corners of the develop geometry: where the four corners of an
// image go under the perspective settings and the straighten angle, and the
// size of their bounding box. The geometry stage warps the image onto these
// corners; the point mapper carries points through the same warp.
#pragma once

#include <array>

#include "common/pimage/bitmap/dib.h"

class CDevelopParams;

// Moves four points (x and y, in place) through the four perspective
// corrections of an image of `size`, in turn: horizontal, vertical and the
// two trapezoids, each a projective map of the image rectangle onto a
// quadrilateral made from the points as they were on entry.
void ApplyPerspectiveToCorners(double* xs, double* ys, sys::SIZE size, int horizontal, int vertical,
                               int trapezoidH, int trapezoidV);

// Turns four points (in place) by `angle` degrees about the centre of their
// bounding box; y grows downwards.
void RotateCornersAboutCentre(double* xs, double* ys, double angle);

// The corners top-left, top-right, bottom-right, bottom-left of an image of
// `size` after the perspective group (and the straighten angle when the
// rotation group is active), rounded and moved so that their bounding box
// starts at (0, 0); returns that box's width and height.
sys::SIZE ComputeGeometryCorners(sys::SIZE size, const CDevelopParams& settings, std::array<sys::POINT, 4>& corners);
