// Putting bitmaps on device contexts: whole bitmaps at their size or
// stretched into a rectangle, the scaled drawing of raw bits, and colour
// reduction for the screen's depth. The device contexts take 24-bit rows:
// other formats are converted for display (32-bit bitmaps composited over a
// background colour).
#pragma once

#include "common/pimage/bitmap/dib.h"

namespace ui {
class DC;
}

// Stretch modes of StretchDIBits and DrawDIB (0 leaves nearest-pixel
// stretching, as COLORONCOLOR; HALFTONE averages).
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Stretches the whole of a 24-bit bitmap (DWORD rows) into the destination
// rectangle and draws it; the number of rows drawn.
int StretchDIBits(ui::DC* dc, int xDest, int yDest, int wDest, int hDest, const void* bits, const BITMAPINFO* info,
                  int stretchMode);

// The bitmap in the rectangle: unscaled when the sizes agree, else stretched
// with the mode; false for an empty bitmap or when nothing was drawn.
bool DrawDIB(const CDIBPtr& dib, ui::DC* dc, const RECT& rect, int stretchMode, sys::COLORREF background);
// The bitmap in the rectangle through the scaled drawing of its bits: false
// when the rectangle is larger in one direction and smaller in the other.
bool DrawDIBToRect(const CDIBPtr& dib, ui::DC* dc, const RECT& rect);
// Raw bits (header with colour table) into a rectangle: same size as it is,
// smaller through the averaging reducer, larger through linear enlargement;
// 0 (nothing drawn) for a rectangle larger one way and smaller the other.
int DrawDIBToDC(ui::DC* dc, int xDest, int yDest, int wDest, int hDest, const BITMAPINFO* info,
                const std::uint8_t* bits, int xSrc, int ySrc, int wSrc, int hSrc, int option);

// The bitmap reduced for the screen's colour depth (AdaptDIBToDepth with
// ui::GetDisplayBitDepth), or the bitmap itself.
CDIBPtr AdaptDIBToScreenDepth(const CDIBPtr& dib, int fixedPalette);
