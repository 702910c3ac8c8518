// Resizing, padding and flipping bitmaps: the entry points through which the
// program resizes thumbnails, previews, prints and batch results, fits a
// resized image onto a canvas and mirrors it. Each makes a new bitmap (or, where
// stated, returns the source) and never changes its source. Right-angle turns
// are RotateDIB90 (filters/geometry/projective.h).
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
// The source resampled to the inclusive rectangle and pasted onto a canvas of
// `canvas` size filled with `fill` (8 or 16-bit when the fill is grey and
// the resampled depth allows, else 24 or 64-bit).
CDIBPtr ResizeDIBOntoCanvas(const CDIBPtr& source, sys::SIZE canvas, const RECT& rect, sys::COLORREF fill,
                            int method, ProgressProc progress, void* userData);
// The source when it is at least the minimum size both ways; else a bitmap of
// exactly that size, black and transparent, with the source at its top-left.
CDIBPtr PadDIBToSize(CDIBPtr source, sys::SIZE minimum);
// A mirrored (left-right) and/or flipped (top-bottom) copy of the same size,
// depth, palette and grey layout; progress in percent over start..end.
CDIBPtr FlipDIB(const CDIBPtr& source, bool mirror, bool flip, ProgressProc progress, void* userData, double start,
                double end);
