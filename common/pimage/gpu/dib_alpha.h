// Alpha helpers the GPU uploads and read-backs apply to bitmaps: premultiplied
// and un-premultiplied copies, the all-opaque test, and the 8-bit grey form a
// mask is uploaded in.
#pragma once

#include "common/pimage/bitmap/dib.h"

namespace pgpu {

// True when every alpha value of a 32-bit or 64-bit bitmap is at its maximum
// (also for bitmaps without alpha).
bool AllAlphaAtMax(const CDIBPtr& dib);

// A new bitmap of the same format, colour multiplied by alpha: 32-bit
// trunc(C x A x (1/255)) in single precision, 64-bit trunc(C x A / 65535);
// alpha kept. Empty for bitmaps without alpha or when memory runs out.
CDIBPtr PremultipliedDIB(const CDIBPtr& dib);

// The inverse: min(trunc(C x max / A), max), 0 where A is 0; alpha kept.
CDIBPtr UnpremultipliedDIB(const CDIBPtr& dib);

// The 8-bit grey form (code 0x48) of a 32-bit, 64-bit, 16-bit grey or 8-bit
// grey bitmap; empty for other formats.
CDIBPtr ToGrey8DIB(const CDIBPtr& dib);

}  // namespace pgpu
