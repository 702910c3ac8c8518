// Two pixel routines the editing features share: the 8-bit mask that is full
// at one point and fades out toward a second (the gradient tool, filters with
// a graduated area, the tilt shift), and laying an 8-bit relief over a 24-bit
// picture around a mid level.
#pragma once

#include "common/pimage/bitmap/dib.h"

// An 8-bit grey bitmap of `size`: 255 on A's side of the line through A
// perpendicular to AB, 0 beyond the line through B, and in between
// 255 exp(-5 (t / |AB|)^2) with t the distance from A's line, dithered by a
// draw from 0 .. 100 of a Mersenne twister seeded with 12. Points are
// columns and memory rows. Progress (data, row, height) every tenth row; 0
// cancels. Empty on failure or cancel; all 0 when A and B coincide.
using GradientMaskProgress = int (*)(void* data, int row, int rows);
CDIBPtr CreateGradientMask(sys::SIZE size, sys::POINT a, sys::POINT b, GradientMaskProgress progress = nullptr,
                           void* data = nullptr);

// Every byte c of the 24-bit image becomes min(255, max(0, c + g - 98)),
// g the relief's value at the same place. The relief is 8-bit and at least
// the image's size. 1, or 0 (nothing changed) for other input.
int AddReliefToImage(const CDIBPtr& image, const CDIBPtr& relief);
