// 32-bit icon bitmaps with alpha: loaded from the resource library at an
// exact size, and drawn with per-pixel alpha after a colour treatment (grey,
// darker, faded) and premultiplication.
#pragma once

#include "common/pimage/bitmap/dib_ptr.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi/gdi.h"

// Colour treatments before premultiplying.
inline constexpr int kAlphaModeGrey = 0;
inline constexpr int kAlphaModeNormal = 1;
inline constexpr int kAlphaModeDarker = 2;
inline constexpr int kAlphaModeFaded = 3;

class CAlphaBitmapHelper {
public:
    CAlphaBitmapHelper() = default;

    // The icon `id` of the resource library as a 32-bit bottom-up DIB
    // section of exactly width x height (straight alpha, or premultiplied
    // when asked); null when the library has no image of that size (a
    // drawing renders at any size, a picture only at its own).
    gdi::HBITMAP LoadIconAsBitmap(sys::UINT id, int width, int height, bool premultiply);
    // Draws the width x height part at (sx, sy) (top-down; 0 for the
    // bitmap's own size) at (dx, dy) with per-pixel alpha times
    // constAlpha. Unless the mode is kAlphaModeNormal and the bitmap is
    // already premultiplied, a treated premultiplied copy is drawn and the
    // caller's bitmap is left as it is. 0 when the bitmap cannot be read.
    int DrawBitmapAlpha(ui::DC& dc, int sx, int sy, int width, int height, int dx, int dy, gdi::HBITMAP bitmap,
                        int mode, bool premultiplied, sys::BYTE constAlpha);
    // A new 32-bit bottom-up section of the part, treated by `mode` and
    // premultiplied; null when the source is not a 32-bit DIB section.
    gdi::HBITMAP MakePremultipliedCopy(gdi::HBITMAP source, int sx, int sy, int width, int height, int mode);

private:
    CDIBPtr m_first;
    CDIBPtr m_second;
};
