#include "common/pimage/draw/scaled_draw.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "platform/ui/dc.h"

int SetDIBitsToDevice(ui::DC* dc, int x, int y, int width, int height, int xSrc, int ySrc, int startScan, int lines,
                      const void* bits, const BITMAPINFO* info, unsigned usage) {
    if (!dc || !dc->IsValid() || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0) return 0;
    if (xSrc != 0 || ySrc != 0 || startScan != 0) return 0;  // whole-image copies only
    const int w = std::min<int>(width, h.biWidth);
    const int rows = std::min({height, lines, static_cast<int>(std::labs(h.biHeight))});
    if (w <= 0 || rows <= 0) return 0;
    const int bpp = h.biBitCount / 8;
    const int stride = ((h.biWidth * h.biBitCount + 31) >> 3) & ~3;
    const bool topDown = h.biHeight < 0;
    const int total = static_cast<int>(std::labs(h.biHeight));
    wxImage img(w, rows, false);
    unsigned char* rgb = img.GetData();
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int r = 0; r < rows; ++r) {
        const int memRow = topDown ? r : total - 1 - r;
        const uint8_t* s = src + static_cast<size_t>(memRow) * stride;
        unsigned char* d = rgb + static_cast<size_t>(r) * w * 3;
        for (int c = 0; c < w; ++c, s += bpp, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    dc->GetWx()->DrawBitmap(wxBitmap(img, 24), x, y, false);
    return rows;
}

namespace {

int Present(ui::DC* dc, int dx, int dy, int dw, int dh, const ScaledOutput& out) {
    BITMAPINFO info{};
    info.bmiHeader = out.Header;
    return SetDIBitsToDevice(dc, dx, dy, dw, dh, 0, 0, 0, dh, out.Bits, &info, DIB_RGB_COLORS);
}

}  // namespace

int DrawScaledBitsReplicate(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                            const uint8_t* bits, const RGBQUAD* colors, int sx, int sy, int sw, int sh, bool bottomUp,
                            bool overlayA, bool overlayB, int shadow, int highlight, const CGammaTable* gamma,
                            ColorManagerHandle cm) {
    ScaledOutput out;
    if (!ScaleBitsReplicate(dw, dh, header, bits, colors, sx, sy, sw, sh, bottomUp,
                            ClipOverlay{overlayA, overlayB, shadow, highlight}, gamma, cm, out))
        return 0;
    return Present(dc, dx, dy, dw, dh, out);
}

int DrawScaledBitsLinear(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                         const uint8_t* bits, const RGBQUAD* colors, int sx, int sy, int sw, int sh, bool bottomUp,
                         const CGammaTable* gamma, ColorManagerHandle cm) {
    ScaledOutput out;
    if (!ScaleBitsLinear(dw, dh, header, bits, colors, sx, sy, sw, sh, bottomUp, gamma, cm, out)) return 0;
    return Present(dc, dx, dy, dw, dh, out);
}

int DrawScaledBitsReduce(ui::DC* dc, int dx, int dy, int dw, int dh, const BITMAPINFOHEADER* header,
                         const uint8_t* bits, const RGBQUAD* colors, int sx, int sy, int sw, int sh, bool bottomUp,
                         bool overlayA, bool overlayB, int shadow, int highlight, const CGammaTable* gamma,
                         std::unique_ptr<uint8_t[]>* outBuffer, bool keepBuffer, ColorManagerHandle cm) {
    ScaledOutput out;
    if (!ScaleBitsReduce(dw, dh, header, bits, colors, sx, sy, sw, sh, bottomUp,
                         ClipOverlay{overlayA, overlayB, shadow, highlight}, gamma, cm, out))
        return 0;
    const int lines = Present(dc, dx, dy, dw, dh, out);
    if (keepBuffer && outBuffer) *outBuffer = std::move(out.Buffer);
    return lines;
}

namespace {

struct PaletteSelections {
    std::mutex lock;
    std::map<const ui::DC*, gdi::HPALETTE> selected;
};

PaletteSelections& Selections() {
    static PaletteSelections s;
    return s;
}

}  // namespace

gdi::HPALETTE SelectPalette(ui::DC* dc, gdi::HPALETTE palette, bool /*forceBackground*/) {
    if (!dc) return nullptr;
    PaletteSelections& s = Selections();
    std::lock_guard<std::mutex> lk(s.lock);
    gdi::HPALETTE previous = nullptr;
    if (auto it = s.selected.find(dc); it != s.selected.end()) {
        previous = it->second;
        s.selected.erase(it);
    }
    if (palette) s.selected.emplace(dc, palette);
    return previous;
}

gdi::HGDIOBJ GetCurrentObject(ui::DC* dc, gdi::DWORD type) {
    if (!dc || type != gdi::OBJ_PAL) return nullptr;
    PaletteSelections& s = Selections();
    std::lock_guard<std::mutex> lk(s.lock);
    auto it = s.selected.find(dc);
    return it == s.selected.end() ? nullptr : it->second;
}

bool ReadBitmapForDrawing(ui::DC* dc, gdi::HBITMAP bitmap, BitmapDrawSource& out) {
    out = BitmapDrawSource{};
    if (!bitmap || gdi::GetObjectType(bitmap) != gdi::OBJ_BITMAP) return false;
    gdi::DIBSECTION ds{};
    if (gdi::GetObject(bitmap, static_cast<int>(sizeof(ds)), &ds) != static_cast<int>(sizeof(ds))) return false;
    if (!ds.dsBm.bmBits) return false;
    out.Header = ds.dsBmih;
    out.Bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    if (out.Header.biBitCount > 8) return true;
    out.HasColors = true;
    gdi::GetBitmapColorTable(bitmap, 0, 256, out.Colors.data());
    auto palette = static_cast<gdi::HPALETTE>(GetCurrentObject(dc, gdi::OBJ_PAL));
    if (palette) {
        gdi::PALETTEENTRY entries[256];
        const unsigned n = gdi::GetPaletteEntries(palette, 0, 256, entries);
        for (unsigned i = 0; i < n && i < 256; ++i) {
            out.Colors[i].rgbBlue = entries[i].peBlue;
            out.Colors[i].rgbGreen = entries[i].peGreen;
            out.Colors[i].rgbRed = entries[i].peRed;
            out.Colors[i].rgbReserved = 0;
        }
    }
    return true;
}

int DrawScaledReplicate(ui::DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool bottomUp,
                        gdi::HBITMAP bitmap, bool overlayA, bool overlayB, int shadow, int highlight,
                        const CGammaTable* gamma, ColorManagerHandle cm) {
    BitmapDrawSource src;
    if (!ReadBitmapForDrawing(dc, bitmap, src)) return 0;
    return DrawScaledBitsReplicate(dc, dx, dy, dw, dh, &src.Header, src.Bits, src.HasColors ? src.Colors.data() : nullptr,
                                   sx, sy, sw, sh, bottomUp, overlayA, overlayB, shadow, highlight, gamma,
                                   std::move(cm));
}

int DrawScaledLinear(ui::DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool bottomUp,
                     gdi::HBITMAP bitmap, const CGammaTable* gamma, ColorManagerHandle cm) {
    BitmapDrawSource src;
    if (!ReadBitmapForDrawing(dc, bitmap, src)) return 0;
    return DrawScaledBitsLinear(dc, dx, dy, dw, dh, &src.Header, src.Bits, src.HasColors ? src.Colors.data() : nullptr,
                                sx, sy, sw, sh, bottomUp, gamma, std::move(cm));
}

int DrawScaledReduce(ui::DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, bool bottomUp,
                     gdi::HBITMAP bitmap, bool overlayA, bool overlayB, int shadow, int highlight,
                     const CGammaTable* gamma, std::unique_ptr<uint8_t[]>* outBuffer, bool keepBuffer,
                     ColorManagerHandle cm) {
    BitmapDrawSource src;
    if (!ReadBitmapForDrawing(dc, bitmap, src)) return 0;
    return DrawScaledBitsReduce(dc, dx, dy, dw, dh, &src.Header, src.Bits, src.HasColors ? src.Colors.data() : nullptr,
                                sx, sy, sw, sh, bottomUp, overlayA, overlayB, shadow, highlight, gamma, outBuffer,
                                keepBuffer, std::move(cm));
}
