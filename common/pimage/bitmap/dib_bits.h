// Conversion of a bare header (with its colour table) and pixel array into
// another pixel format: the palette formats (1, 4 and 8 bits, grey or colour,
// with palette building, error diffusion or a given palette), 16-bit 5-5-5
// and 24-bit. The results are a new header array and a new pixel array (both
// DIBAllocArray, owned by the caller), rows DWORD-aligned, bottom row first;
// GetDIBFromHeader wraps them into a bitmap.
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

// 1 on success, 0 on failure or cancel (nothing left behind). When the
// formats are equal and the source has more than 8 bits per pixel or no
// palette is given, the outputs are the source's own header and pixels
// (nothing to free). Target 0x128 is not made here (0); target 0x30 gives
// 24-bit output. `palette` with `colorCount` entries (0: the target's
// maximum) is mapped to by the colour-palette targets.
int ConvertBitsToFormat(DIBPixelFormat sourceFormat, const BITMAPINFOHEADER* sourceHeader,
                        const std::uint8_t* sourceBits, DIBPixelFormat targetFormat, BITMAPINFO** outHeader,
                        std::uint8_t** outBits, ProgressProc proc, void* userData, const RGBQUAD* palette,
                        int colorCount);

// The same, wrapped into a new bitmap (through GetDIBFromHeader); a 24-bit
// target gives an empty handle for a failed or cancelled conversion.
CDIBPtr ConvertBitsToDIB(const CDIBPtr& source, DIBPixelFormat targetFormat, ProgressProc proc, void* userData,
                         const RGBQUAD* palette, int colorCount);
