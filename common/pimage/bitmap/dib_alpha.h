// Alpha, mask and fill routines: filling a bitmap with one colour, testing
// and taking out its alpha channel, applying and combining 8-bit masks,
// copying pixels under a mask, comparing bitmaps, copying 24-bit rectangles
// and the transparency checker tile. 8-bit masks hold 0 (outside) to 255
// (fully inside); rows are memory rows. Routines never change a bitmap they
// only read, and never write outside a bitmap whatever sizes they are given.
#pragma once

#include "common/pimage/bitmap/dib.h"

// 64-bit: R, G, B = each byte x 257, A = alpha; 32-bit: B, G, R and alpha's
// high byte; 24-bit: B, G, R; 16-bit: the low byte x 257; 8-bit: the low
// byte. False for other depths and for striped bitmaps other than 64-bit.
bool FillDIB(const CDIBPtr& dib, sys::COLORREF colour, unsigned alpha);
bool IsDIBFullyOpaque(CDIBPtr dib);
bool IsDIBFullyTransparent(CDIBPtr dib);
// 8-bit grey of a 32-bit bitmap's alpha, 16-bit grey of a 64-bit one's.
CDIBPtr ExtractAlphaDIB(CDIBPtr dib);
// Same size and format, the source with alpha: its alpha replaces the
// destination's.
bool CopyAlphaChannel(CDIBPtr source, CDIBPtr destination);
// A copy whose alpha (or grey value) is multiplied by mask / 255.
CDIBPtr ApplyMaskToAlpha(const CDIBPtr& dib, CDIBPtr mask);
// 8-bit grey: itself; 32-bit: 255 where red is non-zero. Other formats give
// a zero mask.
CDIBPtr MakeBinaryMask(CDIBPtr dib);
CDIBPtr MultiplyMasks(CDIBPtr a, CDIBPtr b);
bool CombineMasksMax(CDIBPtr destination, CDIBPtr source);
// Where the mask is non-zero the destination takes the source pixel (8 and
// 16-bit grey, either way).
void CopyMaskedPixels(const CDIBPtr& destination, const CDIBPtr& source, const CDIBPtr& mask);
bool CopyDIBPixels(CDIBPtr source, CDIBPtr destination);
// Equal width, height and pixel bytes (row padding not compared).
bool CompareDIBs(CDIBPtr a, CDIBPtr b);
// 24-bit rectangles in memory rows (bottom edge the lower row, top one past).
bool PasteDIB24(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect);
void CopyRectFromDIB24(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect);
// A size x size 32-bit tile of four quadrants, colour a at memory row 0,
// column 0.
CDIBPtr CreateCheckerTile(int size, sys::COLORREF a, sys::COLORREF b);
// Copies the source's pixels into the destination with its top-left corner
// at (x, y) counted from the destination's top-left, clipped to the
// destination; a source of another format is converted to the destination's
// first. Nothing happens for a source wholly outside.
void PasteImageAt(const CDIBPtr& destination, const CDIBPtr& source, int x, int y);
// Brings the bitmap to the cheaper of 64-bit and 24-bit colour.
bool EnsureRGBFormat(CDIBPtr& dib);
