// Pasting pictures from the clipboard as bitmaps: a packed bitmap ("image/bmp")
// first, else any picture the toolkit reads (PNG first).
#pragma once

#include "common/pimage/bitmap/dib.h"

// 1 when the clipboard holds a packed bitmap or a picture.
int IsClipboardImageAvailable();
// The clipboard's picture; 32-bit only with keep32 (and when the build keeps
// 32-bit clipboard bitmaps), else 24-bit. Empty when there is none.
CDIBPtr GetClipboardImage(int keep32);
