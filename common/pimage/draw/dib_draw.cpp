#include "common/pimage/draw/dib_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_format.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/bitmap/dib_rows.h"
#include "common/pimage/draw/scaled_draw.h"
#include "platform/ui/display.h"

namespace {

// The bitmap as the device takes it: 24-bit DWORD rows in one block.
CDIBPtr ForDisplay(const CDIBPtr& dib, sys::COLORREF background) {
    switch (dib->GetPixelFormat()) {
        case kDIB_BGR24: return MakeContiguousDIB(dib);
        case kDIB_BGRA32: return CompositeDIBOverColor(dib, background);
        case kDIB_RGBA64: return Convert64To24(dib);
        case kDIB_Gray16: return ConvertGray16To24(dib);
        default: return ConvertDIBToFormat(dib, kDIB_BGR24);
    }
}

int Present(ui::DC* dc, int x, int y, int w, int h, const CDIBPtr& rgb) {
    return SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, rgb->GetHeight(), rgb->GetBits(), rgb->GetInfo(),
                             DIB_RGB_COLORS);
}

}  // namespace

int StretchDIBits(ui::DC* dc, int xDest, int yDest, int wDest, int hDest, const void* bits, const BITMAPINFO* info,
                  int stretchMode) {
    if (!info || !bits || info->bmiHeader.biBitCount != 24 || wDest <= 0 || hDest <= 0) return 0;
    const int w = std::abs(info->bmiHeader.biWidth), h = std::abs(info->bmiHeader.biHeight);
    if (w == 0 || h == 0) return 0;
    const auto* src = static_cast<const std::uint8_t*>(bits);
    if (stretchMode == HALFTONE && ((wDest <= w && hDest <= h) || (wDest >= w && hDest >= h))) {
        ScaledOutput out;
        const bool shrink = wDest <= w && hDest <= h;
        const bool ok = shrink ? ScaleBitsReduce(wDest, hDest, &info->bmiHeader, src, nullptr, 0, 0, w, h, true,
                                                 ClipOverlay{}, nullptr, nullptr, out)
                               : ScaleBitsLinear(wDest, hDest, &info->bmiHeader, src, nullptr, 0, 0, w, h, true,
                                                 nullptr, nullptr, out);
        if (!ok) return 0;
        BITMAPINFO outInfo{};
        outInfo.bmiHeader = out.Header;
        return SetDIBitsToDevice(dc, xDest, yDest, wDest, hDest, 0, 0, 0, hDest, out.Bits, &outInfo, DIB_RGB_COLORS);
    }
    // Nearest pixel: columns by the row scaler, rows by the same accumulator.
    const std::int64_t srcStride = DIBPackedStride(w, 24), dstStride = DIBPackedStride(wDest, 24);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(dstStride) * hDest);
    long long acc = 0;
    int s = 0;
    for (int r = 0; r < hDest; ++r) {
        ScaleRowNearest(24, src + s * srcStride, w, buffer.data() + r * dstStride, wDest);
        acc += h;
        while (acc >= hDest && s < h - 1) {
            acc -= hDest;
            ++s;
        }
    }
    BITMAPINFO outInfo{};
    outInfo.bmiHeader = info->bmiHeader;
    outInfo.bmiHeader.biWidth = wDest;
    outInfo.bmiHeader.biHeight = hDest;
    return SetDIBitsToDevice(dc, xDest, yDest, wDest, hDest, 0, 0, 0, hDest, buffer.data(), &outInfo, DIB_RGB_COLORS);
}

bool DrawDIB(const CDIBPtr& dib, ui::DC* dc, const RECT& rect, int stretchMode, sys::COLORREF background) {
    if (dib.IsEmpty() || !dib->GetInfo()) return false;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const CDIBPtr rgb = ForDisplay(dib, background);
    if (rgb.IsEmpty()) return false;
    if (w == dib->GetWidth() && h == dib->GetHeight()) return Present(dc, rect.left, rect.top, w, h, rgb) > 0;
    return StretchDIBits(dc, rect.left, rect.top, w, h, rgb->GetBits(), rgb->GetInfo(), stretchMode) > 0;
}

int DrawDIBToDC(ui::DC* dc, int xDest, int yDest, int wDest, int hDest, const BITMAPINFO* info,
                const std::uint8_t* bits, int xSrc, int ySrc, int wSrc, int hSrc, int option) {
    (void)option;
    if (!info || !bits) return 0;
    const bool smaller = wDest < wSrc || hDest < hSrc, larger = wDest > wSrc || hDest > hSrc;
    if (smaller && larger) return 0;
    const BITMAPINFOHEADER* h = &info->bmiHeader;
    if (!larger && !smaller && (h->biBitCount == 24 || h->biBitCount == 32) && xSrc == 0 && ySrc == 0)
        return SetDIBitsToDevice(dc, xDest, yDest, wDest, hDest, 0, 0, 0, std::abs(h->biHeight), bits, info,
                                 DIB_RGB_COLORS);
    // Equal sizes of palette and 16-bit bits go through the reducer at 1:1.
    if (!larger)
        return DrawScaledBitsReduce(dc, xDest, yDest, wDest, hDest, h, bits, info->bmiColors, xSrc, ySrc, wSrc, hSrc,
                                    true, false, false, 1, 254, nullptr, nullptr, false, nullptr);
    return DrawScaledBitsLinear(dc, xDest, yDest, wDest, hDest, h, bits, info->bmiColors, xSrc, ySrc, wSrc, hSrc, true,
                                nullptr, nullptr);
}

bool DrawDIBToRect(const CDIBPtr& dib, ui::DC* dc, const RECT& rect) {
    if (dib.IsEmpty() || !dib->GetInfo() || (!dib->GetBits() && !dib->IsStriped())) return false;
    // The scalers read DWORD rows of up to 32 bits per pixel.
    CDIBPtr src = dib;
    const DIBPixelFormat f = dib->GetPixelFormat();
    if (f == kDIB_RGBA64 || f == kDIB_Gray16 || f == kDIB_BGRA32) src = ForDisplay(dib, sys::RGB(255, 255, 255));
    if (src.IsEmpty()) return false;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    return DrawDIBToDC(dc, rect.left, rect.top, w, h, src->GetInfo(), src->GetBits(), 0, 0, src->GetWidth(),
                       src->GetHeight(), 1) > 0;
}

CDIBPtr AdaptDIBToScreenDepth(const CDIBPtr& dib, int fixedPalette) {
    return AdaptDIBToDepth(dib, fixedPalette, ui::GetDisplayBitDepth());
}
