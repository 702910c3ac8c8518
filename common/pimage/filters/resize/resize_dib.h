// Resizing whole bitmaps: the general resize, a resample by method and the
// resize with a choice of nearest neighbour, resampling or area averaging.
// Each makes a new bitmap and never changes its source.
#pragma once

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

// Resample method codes of CResample: 0 box, 1 triangle, 2 Hermite, 3 bell,
// 4 B-spline, 5 Lanczos (three lobes; the default), 6 Mitchell, 7 and 8 the
// filter's special paths, 9 high-quality cubic (falls back to 5).

// The program's general resize: a shrinking 8-bit grey source stays 8-bit
// grey with grey 0; 32-bit sources keep their alpha; everything else becomes
// 24-bit.
CDIBPtr ResizeDIB(const CDIBPtr& source, sys::SIZE size, int grey);
CDIBPtr ResampleDIB(const CDIBPtr& source, sys::SIZE size, int method);
// Modes: 3 nearest neighbour, 2 the resample filter with `method`, 0 and 1
// area averaging (1 with a 3 x 3 sharpening; 32-bit sources resample with
// method 5). Any enlargement uses mode 2. Progress (user data, rows, total);
// 0 cancels.
CDIBPtr ResizeDIBEx(const CDIBPtr& source, sys::SIZE size, int mode, ProgressProc progress, void* userData,
                    int method, int vectorPath);
