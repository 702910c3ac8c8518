// Resizing, padding and flipping bitmaps: the entry points through which the
// program resizes thumbnails, previews, prints and batch results, fits a
// resized image onto a canvas and mirrors it. Each makes a new bitmap (or, where
// stated, returns the source) and never changes its source. Right-angle turns
// are RotateDIB90 (filters/geometry/projective.h).
#pragma once

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/resize/resize_dib.h"

// ResizeDIB, ResampleDIB and ResizeDIBEx live with the filters (the layers
// below this module resize with them too).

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
