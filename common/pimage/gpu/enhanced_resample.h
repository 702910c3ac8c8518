// The enhanced resampler of the resize's enhanced method: a first pass with
// a 5 x 5 Mitchell-Netravali cubic (moderate reductions and enlargements,
// its sharpness a parameter) or a Keys cubic stretched to the reduction
// (strong reductions), and, when the image is enlarged, a refinement pass
// that sharpens along edges, restores detail with a Lanczos window and can
// spare skin tones. 24-bit (blue, green, red) and 64-bit (red, green, blue,
// alpha words) bitmaps; rows in memory order.
#pragma once

#include "common/pimage/bitmap/dib_ptr.h"

#include <cstdint>

namespace pgpu {

// Called after every output row with (user, done, total); 0 asks to stop.
using ResampleProgress = int (*)(void* user, int done, int total);

// Fills dest (allocated at its size, the source's depth) from source: 1 when
// the passes ran (also when one stopped on cancel or a side is below 8
// pixels), 0 for an unsupported or differing depth or equal sizes (dest
// untouched). sharpness 0 .. 1.5 (outside it on the first call nothing is
// written and the tables are not built).
int EnhancedResample(const CDIBPtr& source, const CDIBPtr& dest, float sharpness, int protectSkin,
                     ResampleProgress progress, void* user);

// sin(pi x) sin(pi x / 3) / ((pi x / 3) pi x); 1 near 0, 0 from 3 on.
float Lanczos3(float x);
// sqrt(a^2 + b^2) by the Moler-Morrison iteration.
float FastHypot(float a, float b);

// The process-wide tables, for the tests: the integer Lanczos-3 entry for
// index i (0..737), the integer cubic entry (0..511) and the log entry (0..255).
int ResampleLanczosEntry(int i);
int ResampleCubicEntry(int j);
int ResampleLogEntry(int v);

}  // namespace pgpu
