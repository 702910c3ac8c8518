// The detail mask of the non-local-means noise removal: an 8-bit image that
// is high where the blurred grey picture has strong gradients (a thresholded
// and scaled Sobel magnitude), so that the denoiser spares detail.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/pimage/bitmap/dib.h"

// Fills the inner pixels of `mask` (8-bit, zero-filled by the caller, the
// size of `blurred`, an 8-bit grey picture): m = sqrt(gv^2 + gh^2) of the
// 3 x 3 Sobel responses; m x scale, rounded (ties to even) and limited to
// 0 .. 255, where m > threshold, else 0. The frame of one pixel stays 0.
// Rows are skipped while `continueFlag` is 0 (the kernel never clears it).
// A 16-bit grey source gives a 16-bit mask in the same way, with the
// threshold in 8-bit levels (times 257) and values limited to 0 .. 65535.
void DetailEdgeRows(const std::atomic<int>& continueFlag, int width, int height, const CDIBPtr& mask, float scale,
                    int threshold, const CDIBPtr& blurred);

// The grey picture of `source` (24, 32 bits: 8-bit grey; 64 bits: 16-bit
// grey) blurred with CGaussianBlur of `radius`, then DetailEdgeRows with
// `scale` and the threshold trunc(fraction x 255). Empty when a step fails.
CDIBPtr BuildDetailMask(const CDIBPtr& source, float radius, float scale, float thresholdFraction);
