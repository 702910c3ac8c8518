// Drawing a rectangle of a device-independent bitmap into a device context at
// another size: the scalers of the filter library (replicate, linear, reduce)
// build the 24-bit buffer of the destination size, with the display gamma and
// the monitor colour transform applied, and SetDIBitsToDevice hands it to the
// device context. Also the logical palettes selected into drawing targets,
// through which bitmap handles of 8 bpp or less are read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/pimage/filters/resize/scaled_bits.h"
#include "platform/system/wintypes.h"
#include "platform/ui/gdi/gdi.h"

namespace ui {
class DC;
}

inline constexpr unsigned DIB_RGB_COLORS = 0;

// Copies `lines` rows of a 24-bit (or 32-bit) DIB to the device context at
// (x, y), from row startScan on (whole-image copies: xSrc = ySrc = 0).
// Answers the number of rows drawn, 0 on failure or without a usable DC.
int SetDIBitsToDevice(ui::DC* dc, int x, int y, int width, int height, int xSrc, int ySrc, int startScan, int lines,
                      const void* bits, const BITMAPINFO* info, unsigned usage);

// The scalers' buffers drawn at (dx, dy): the number of rows drawn, 0 when
// the scaler refuses the arguments or nothing can be drawn.
int DrawScaledBitsReplicate(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                            const uint8_t* bits, const RGBQUAD* colors, int sx, int sy, int sw, int sh, bool bottomUp,
                            bool overlayA, bool overlayB, int shadow, int highlight, const CGammaTable* gamma,
                            ColorManagerHandle cm);
int DrawScaledBitsLinear(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                         const uint8_t* bits, const RGBQUAD* colors, int sx, int sy, int sw, int sh, bool bottomUp,
                         const CGammaTable* gamma, ColorManagerHandle cm);
// With keepBuffer set and outBuffer given, the output buffer (its first drawn
// row first) is handed to the caller after drawing.
int DrawScaledBitsReduce(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                         const uint8_t* bits, const RGBQUAD* colors, int sx, int sy, int sw, int sh, bool bottomUp,
                         bool overlayA, bool overlayB, int shadow, int highlight, const CGammaTable* gamma,
                         std::unique_ptr<uint8_t[]>* outBuffer, bool keepBuffer, ColorManagerHandle cm);

// Logical palettes selected into drawing targets. The scalers read a bitmap
// handle of 8 bpp or less through the palette selected into the target.
// Answers the palette selected before (null when none); a null palette
// deselects. The selection is kept per target object: select null (or the
// previous palette) before the target is destroyed. `forceBackground` is
// accepted for the usual call shape and has no effect.
gdi::HPALETTE SelectPalette(ui::DC* dc, gdi::HPALETTE palette, bool forceBackground);
// The object of `type` currently selected into the target: the palette for
// gdi::OBJ_PAL (null when none), null for every other type.
gdi::HGDIOBJ GetCurrentObject(ui::DC* dc, gdi::DWORD type);

// What the bitmap-handle entries hand to the bits entries.
struct BitmapDrawSource {
    BITMAPINFOHEADER Header{};
    const uint8_t* Bits = nullptr;
    std::array<RGBQUAD, 256> Colors{};
    bool HasColors = false;  // bit count 8 or less: Colors is the table to use
};

// Reads a bitmap handle for drawing into `dc`: header and pixel memory of the
// DIB section, and for 8 bpp or less a colour table of 256 entries. The
// table starts as the section's own colour table (zero beyond it); the
// entries of the palette selected into `dc`, when there is one, replace its
// first entries (blue, green, red taken from each palette entry). False for
// a null, stale or non-bitmap handle.
bool ReadBitmapForDrawing(ui::DC* dc, gdi::HBITMAP bitmap, BitmapDrawSource& out);

// The entries taking a bitmap handle: read the bitmap as above, then call
// the matching bits entry with the same arguments. 0 when the bitmap cannot
// be read or the bits entry draws nothing.
int DrawScaledReplicate(ui::DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool bottomUp,
                        gdi::HBITMAP bitmap, bool overlayA, bool overlayB, int shadow, int highlight,
                        const CGammaTable* gamma, ColorManagerHandle cm);
int DrawScaledLinear(ui::DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool bottomUp,
                     gdi::HBITMAP bitmap, const CGammaTable* gamma, ColorManagerHandle cm);
int DrawScaledReduce(ui::DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool bottomUp,
                     gdi::HBITMAP bitmap, bool overlayA, bool overlayB, int shadow, int highlight,
                     const CGammaTable* gamma, std::unique_ptr<uint8_t[]>* outBuffer, bool keepBuffer,
                     ColorManagerHandle cm);
