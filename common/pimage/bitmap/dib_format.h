// One entry to any pixel format: ConvertDIBToFormat picks the cheapest road
// from a bitmap's format to the requested one (the direct converters, or the
// header-and-bits converters through 24-bit), returning the source itself
// when nothing needs converting. Colour reduction for palette and 16-bit
// displays.
#pragma once

#include "common/pimage/bitmap/dib_convert.h"

// True for a header of 8 bits or less whose colour entries (biClrUsed capped
// at 256, or 2^bpp) all have red = green = blue.
bool IsGrayPalette(const BITMAPINFOHEADER* header);

// A new bitmap reduced to `targetBits` (8 or 16). 16: colour count 0; mode 1
// ordered dither to 5-5-5, other modes plain 5-5-5. 8: colour count 2..256;
// mode 3, or mode 2 with a palette, an optimal 236-colour palette (or the
// given one) with error diffusion; modes 0, 1 and 2 without a palette the
// uniform palette of the colour count without dithering, ordered or with
// error diffusion. A palette with a mode other than 2 gives an empty handle.
CDIBPtr ReduceDIBColors(const CDIBPtr& dib, int mode, int targetBits, int colorCount, const RGBQUAD* palette);

// The bitmap reduced for a screen of `screenBits` bits per pixel: on 8-bit
// screens deeper bitmaps to 236 colours (mode 2 with the fixed palette, else
// 3) and, with the fixed palette, 8-bit ones to the 240-colour palette; on
// 16-bit screens deeper bitmaps to 5-5-5 with ordered dither. Otherwise the
// bitmap itself.
CDIBPtr AdaptDIBToDepth(const CDIBPtr& dib, int fixedPalette, int screenBits);
