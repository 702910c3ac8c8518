// Bitmaps from the pictures the clipboard holds: a packed bitmap (or a BMP
// file, as the desktop's "image/bmp" clipboard target carries it) and a
// picture the toolkit decoded into B, G, R, A rows. The clipboard itself is
// read by the drawing library (clipboard_image.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pimage/bitmap/dib.h"

// A bitmap of a packed bitmap (40-byte or larger header, masks, colour
// table, pixels) or of a BMP file. 16-bit bit-field pixels are rewritten to
// 5-5-5, 32-bit bit-field pixels to B, G, R, A; top-down rows are turned
// bottom-up. A 32-bit picture becomes 24-bit unless `keep32` is set and the
// build keeps 32-bit clipboard bitmaps. Empty for bytes that do not describe
// a bitmap consistently.
CDIBPtr DIBFromClipboardBitmap(const std::uint8_t* data, std::size_t size, int keep32);

// A bitmap of B, G, R, A rows (top row first): 32-bit when the picture has
// alpha and 32-bit pictures are kept (see above), else 24-bit.
CDIBPtr DIBFromClipboardPicture(const std::uint8_t* bgra, int width, int height, bool hasAlpha, int keep32);

// The 5-5-5 word of a 16-bit pixel under the three colour masks (red, green,
// blue); with any mask 0 every shift is 0.
std::uint16_t BitfieldPixelTo555(std::uint16_t pixel, const std::uint32_t masks[3]);
