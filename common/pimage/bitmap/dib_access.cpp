// Single-pixel access and the Windows interchange forms of a bitmap.
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_quantize.h"
#include "platform/system/memory.h"

namespace {

void Store3(std::uint8_t* out, const std::uint8_t* bgr) {
    out[0] = bgr[0];
    out[1] = bgr[1];
    out[2] = bgr[2];
}

std::size_t PackedRowBytes(const BITMAPINFOHEADER& h) {
    const std::int64_t w = h.biWidth < 0 ? -static_cast<std::int64_t>(h.biWidth) : h.biWidth;
    return static_cast<std::size_t>(DIBPackedStride(w, h.biBitCount));
}

}  // namespace

std::uint8_t* CDIB::GetPixel(std::uint8_t* out, int x, int y, std::uint64_t* raw64,
                             std::uint32_t* raw32) const {
    const int width = GetWidth();
    const int height = GetHeight();
    if (x < 0 || x >= width || y < 0 || y >= height) {
        out[0] = out[1] = out[2] = 0;
        return out;
    }
    const std::uint8_t* row = GetScanLine(height - 1 - y);
    if (!row) {
        out[0] = out[1] = out[2] = 0;
        return out;
    }
    const int bpp = GetBitCount();
    auto fromPalette = [&](int index) {
        // An index past the colour table reads as black rather than past the header.
        const RGBQUAD* pal = GetPalette();
        if (!pal || index >= GetPaletteSize()) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        out[0] = pal[index].rgbBlue;
        out[1] = pal[index].rgbGreen;
        out[2] = pal[index].rgbRed;
    };
    switch (bpp) {
        case 1:
            fromPalette((row[x / 8] & (0x80 >> (x % 8))) ? 1 : 0);
            break;
        case 4:
            fromPalette((x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 0x0F));
            break;
        case 8:
            fromPalette(row[x]);
            break;
        case 15:
        case 16: {
            const unsigned v = static_cast<unsigned>(row[2 * x]) | (static_cast<unsigned>(row[2 * x + 1]) << 8);
            out[0] = static_cast<std::uint8_t>(v << 3);
            out[1] = static_cast<std::uint8_t>((v >> 2) & 0xF8);
            out[2] = static_cast<std::uint8_t>((v >> 7) & 0xF8);
            break;
        }
        case 24:
            Store3(out, row + 3 * x);
            break;
        case 32:
            Store3(out, row + 4 * x);
            if (raw32) std::memcpy(raw32, row + 4 * x, 4);
            break;
        case 64: {
            // Words R, G, B, A: the high byte of each word.
            const std::uint8_t* p = row + 8 * static_cast<std::size_t>(x);
            out[0] = p[5];
            out[1] = p[3];
            out[2] = p[1];
            if (raw64) std::memcpy(raw64, p, 8);
            break;
        }
        default:
            break;
    }
    return out;
}

std::uint8_t* CDIB::GetPixelColor(std::uint8_t* out, int x, int y) const {
    const DIBPixelFormat format = GetPixelFormat();
    const bool inside = x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight();
    std::uint64_t raw64 = 0;
    std::uint32_t raw32 = 0;
    GetPixel(out, x, y, &raw64, &raw32);
    if (format == kDIB_RGBA64) {
        // Outside the bitmap a pixel with alpha reads as transparent black.
        std::uint8_t w[8];
        std::memcpy(w, &raw64, 8);
        out[0] = w[5];
        out[1] = w[3];
        out[2] = w[1];
        out[3] = inside ? w[7] : 0;
    } else if (format == kDIB_BGRA32) {
        std::memcpy(out, &raw32, 4);
    } else {
        out[3] = 255;
    }
    return out;
}

void CDIB::SetPixel24(int x, int y, const std::uint8_t* bgr) {
    std::uint8_t* p = m_bits + static_cast<std::size_t>(GetHeight() - 1 - y) * static_cast<std::size_t>(GetStride()) +
                      3 * static_cast<std::size_t>(x);
    Store3(p, bgr);
}

int CDIB::CopyBitsTo(std::uint8_t* dest) const {
    if (!dest) return 0;
    const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(GetWidth(), GetBitCount()));
    for (int y = 0, h = GetHeight(); y < h; ++y) {
        const std::uint8_t* row = GetScanLine(y);
        if (row) std::memcpy(dest + static_cast<std::size_t>(y) * rowBytes, row, rowBytes);
    }
    return 1;
}

std::uint8_t* CDIB::CopyPackedBits() const {
    if (!m_bits) return nullptr;
    std::uint8_t* copy = DIBAllocArray(GetPackedImageSize());
    if (copy) CopyBitsTo(copy);
    return copy;
}

gdi::HBITMAP CDIB::CreateHBITMAP() const {
    if (!m_info) return nullptr;
    void* bits = nullptr;
    gdi::HBITMAP section =
        gdi::CreateDIBSection(nullptr, m_info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) return nullptr;
    // The section's rows are DWORD-aligned: padded 32-bpp rows and strips are
    // repacked row by row.
    if (bits) CopyBitsTo(static_cast<std::uint8_t*>(bits));
    return section;
}

HGLOBAL CDIB::CreateHGLOBAL() const {
    if (!m_info) return nullptr;
    const std::size_t tableBytes = 4 * static_cast<std::size_t>(GetPaletteSize());
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + tableBytes;
    HGLOBAL block = sys::GlobalAlloc(sys::GMEM_FIXED, headerBytes + GetPackedImageSize());
    if (!block) return nullptr;
    auto* base = static_cast<std::uint8_t*>(sys::GlobalLock(block));
    std::memcpy(base, m_info, headerBytes);
    // The block holds DWORD-aligned rows, so the private "16-byte aligned
    // rows" mark does not describe it.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    if (header->biCompression == kDIBCompressionAligned32) header->biCompression = sys::BI_RGB;
    CopyBitsTo(base + headerBytes);
    sys::GlobalUnlock(block);
    return block;
}

gdi::HPALETTE CDIB::CreatePalette(double gamma) const {
    if (!m_info || GetBitCount() > 8) return nullptr;
    const int entries = GetPaletteSize();
    const RGBQUAD* table = GetPalette();
    if (entries == 0 || !table) return nullptr;
    std::uint8_t map[256];
    BuildGammaMap(gamma, map);
    std::vector<std::uint8_t> storage(sizeof(gdi::LOGPALETTE) + sizeof(gdi::PALETTEENTRY) * entries);
    auto* lp = reinterpret_cast<gdi::LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<sys::WORD>(entries);
    for (int i = 0; i < entries; ++i)
        lp->palPalEntry[i] = gdi::PALETTEENTRY{map[table[i].rgbRed], map[table[i].rgbGreen], map[table[i].rgbBlue], 0};
    return gdi::CreatePalette(lp);
}

HGLOBAL PackedDIBFromHBITMAP(gdi::HBITMAP bitmap) {
    gdi::DIBSECTION ds{};
    if (!bitmap || gdi::GetObject(bitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) || !ds.dsBm.bmBits)
        return nullptr;
    const BITMAPINFOHEADER& sh = ds.dsBmih;
    std::size_t entries = sh.biClrUsed;
    if (sh.biBitCount <= 8) {
        const std::size_t full = std::size_t{1} << sh.biBitCount;
        if (entries == 0 || entries > full) entries = full;
    } else if (entries > 256) {
        entries = 256;
    }
    const std::size_t rows = static_cast<std::size_t>(sh.biHeight < 0 ? -static_cast<std::int64_t>(sh.biHeight) : sh.biHeight);
    const std::size_t pixelBytes = PackedRowBytes(sh) * rows;
    HGLOBAL block = sys::GlobalAlloc(sys::GMEM_FIXED, pixelBytes + 4 * entries + sizeof(BITMAPINFOHEADER));
    if (!block) return nullptr;
    auto* base = static_cast<std::uint8_t*>(sys::GlobalLock(block));
    std::memcpy(base, &sh, sizeof(BITMAPINFOHEADER));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    header->biCompression = sys::BI_RGB;
    auto* table = reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER));
    std::memset(table, 0, 4 * entries);
    if (entries) DIBReadSectionColorTable(bitmap, static_cast<sys::UINT>(entries), table);
    std::memcpy(base + sizeof(BITMAPINFOHEADER) + 4 * entries, ds.dsBm.bmBits, pixelBytes);
    sys::GlobalUnlock(block);
    return block;
}
