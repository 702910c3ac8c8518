// BlurBits: a separable smoothing with weights (r + 1 - distance)^2 over the
// distances 0 .. r, first along rows and then along columns; taps outside the
// picture are left out and the weights of the rest renormalised, with
// whole-number division.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

// 8-bit grey, 24-bit, 16-bit grey and 64-bit pictures of one size and depth
// (every channel, alpha included). After each row of the first stage the
// callback gets (user data, trunc((row / (2 height) (end - start) + start) x
// 100), 100); a zero answer stops with false. False as well when r is outside
// 1 .. 248 or the depth is not handled.
bool BlurBits(const CDIBPtr& source, const CDIBPtr& destination, int radius, FilterProgressCallback callback,
              void* userData, double progressStart, double progressEnd);
