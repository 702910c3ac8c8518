// The processor passes of the Gaussian blur: two triangle-kernel sweeps
// (down the columns, then along the rows in place). Every form of them (ring
// buffers per line, bands of columns with a row of running sums, groups of
// rows copied to position-major buffers, AVX2 or baseline code) makes the
// same samples. For the filter and for the tests that compare the forms and
// the instruction sets; the line kernels are in gaussian_blur_lines.h.
#pragma once

#include "common/pimage/filters/blur/gaussian_blur.h"

namespace blur_passes {

// Whether the passes may use AVX2 (the processor has it); tests turn it off
// to reach the baseline code.
bool& UseAvx2();

// Both passes from source into result (the same bitmap for a blur in place)
// with the integer- or the fractional-radius kernel: 1 when both passes
// completed, 0 when cancelled, for bitmaps of different sizes or depths, or
// when the depth is not 8, 16, 24 or 64 bits (8 and 16 not striped).
int DispatchPasses(const CDIBPtr& result, const CDIBPtr& source, const CGaussianBlurParams& params, bool integer);

}  // namespace blur_passes
