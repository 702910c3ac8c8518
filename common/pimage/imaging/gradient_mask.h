// The soft elliptical mask of the gradient tool.
#pragma once

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

// An 8-bit mask of the image size: 255 outside an ellipse (0 when inverted)
// whose axis of length |AB| runs along A-B and whose axis of length `width`
// runs across it, centred between A and B, then blurred by
// (|AB| / 2 + width / 2) x max(softness, 1) x 0.005. Empty on failure or cancel.
CDIBPtr CreateEllipticalGradientMask(sys::SIZE image, sys::POINT a, sys::POINT b, double width, int inverted,
                                     int softness, ProgressProc progress, void* userData);
