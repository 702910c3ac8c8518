#include "common/pimage/bitmap/dib_clipboard.h"

#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "core/util/build_features.h"
#include "platform/system/memory.h"

namespace {

constexpr std::uint32_t kBitfields = 3;  // BI_BITFIELDS

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Position of the lowest set bit and the number of set bits of a mask.
void MaskShape(std::uint32_t mask, int& shift, int& bits) {
    shift = bits = 0;
    if (!mask) return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
}

std::uint8_t Channel(std::uint32_t pixel, int shift, int bits) {
    const std::uint32_t v = pixel >> shift;
    return static_cast<std::uint8_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
}

// A 32-bit bitmap that keeps its alpha only where the build allows it.
CDIBPtr Finish(CDIBPtr dib, int keep32) {
    if (dib.IsEmpty() || dib->GetBitCount() != 32) return dib;
    if (IsFeatureEnabled(98) && keep32) return dib;
    return Convert32To24(dib);
}

}  // namespace

std::uint16_t BitfieldPixelTo555(std::uint16_t pixel, const std::uint32_t masks[3]) {
    int s[3], n[3];
    for (int c = 0; c < 3; ++c) MaskShape(masks[c], s[c], n[c]);
    if (!masks[0] || !masks[1] || !masks[2])
        for (int c = 0; c < 3; ++c) s[c] = 0, n[c] = 8;
    const std::uint8_t r = Channel(pixel, s[0], n[0]), g = Channel(pixel, s[1], n[1]), b = Channel(pixel, s[2], n[2]);
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g & 0xF8) << 2) | (b >> 3));
}

CDIBPtr DIBFromClipboardBitmap(const std::uint8_t* data, std::size_t size, int keep32) {
    if (!data) return {};
    // A BMP file: the packed bitmap follows its 14-byte file header, the
    // pixels start at its offset field.
    std::size_t pixelStart = 0;
    if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
        pixelStart = Le32(data + 10);
        data += 14;
        size -= 14;
        if (pixelStart < 14) return {};
        pixelStart -= 14;
    }
    if (size < sizeof(BITMAPINFOHEADER)) return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof(h));
    const int bpp = h.biBitCount;
    const bool topDown = h.biHeight < 0;
    const std::int64_t width = h.biWidth, height = topDown ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    if (h.biSize < 40 || h.biSize > size || width <= 0 || height <= 0 || width > kDIBMaxDimension ||
        height > kDIBMaxDimension || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return {};
    if (h.biCompression != 0 && !(h.biCompression == kBitfields && (bpp == 16 || bpp == 32))) return {};
    // Masks: inside a larger header, or right behind a 40-byte one.
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t tableAt = h.biSize;
    if (h.biCompression == kBitfields) {
        const std::size_t at = h.biSize >= 52 ? 40 : h.biSize;
        if (at + 12 > size) return {};
        for (int c = 0; c < 3; ++c) masks[c] = Le32(data + at + 4 * c);
        if (h.biSize < 52) tableAt += 12;
    }
    const int entries = GetPaletteSize(&h);
    const std::size_t tableBytes = 4 * static_cast<std::size_t>(entries);
    if (!pixelStart) pixelStart = tableAt + tableBytes;
    const std::uint64_t stride = static_cast<std::uint64_t>(DIBPackedStride(width, bpp));
    if (tableAt + tableBytes > size || pixelStart > size || stride * height > size - pixelStart) return {};

    // A packed bitmap of our own: 40-byte header, colour table, bottom-up rows.
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + tableBytes;
    auto* block = static_cast<std::uint8_t*>(sys::GlobalAlloc(sys::GMEM_FIXED, headerBytes + stride * height));
    if (!block) return {};
    BITMAPINFOHEADER out = h;
    out.biSize = sizeof(BITMAPINFOHEADER);
    out.biHeight = static_cast<sys::LONG>(height);
    out.biCompression = 0;
    out.biSizeImage = 0;
    std::memcpy(block, &out, sizeof(out));
    std::memcpy(block + sizeof(out), data + tableAt, tableBytes);
    int shift[3], bits[3];
    for (int c = 0; c < 3; ++c) MaskShape(masks[c], shift[c], bits[c]);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* src = data + pixelStart + stride * static_cast<std::uint64_t>(topDown ? height - 1 - y : y);
        std::uint8_t* dst = block + headerBytes + stride * static_cast<std::uint64_t>(y);
        if (h.biCompression != kBitfields) {
            std::memcpy(dst, src, stride);
        } else if (bpp == 16) {
            for (std::int64_t x = 0; x < width; ++x) {
                const std::uint16_t w = static_cast<std::uint16_t>(src[2 * x] | (src[2 * x + 1] << 8));
                const std::uint16_t v = BitfieldPixelTo555(w, masks);
                dst[2 * x] = static_cast<std::uint8_t>(v);
                dst[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        } else {
            for (std::int64_t x = 0; x < width; ++x) {
                const std::uint32_t w = Le32(src + 4 * x);
                dst[4 * x] = Channel(w, shift[2], bits[2]);
                dst[4 * x + 1] = Channel(w, shift[1], bits[1]);
                dst[4 * x + 2] = Channel(w, shift[0], bits[0]);
                dst[4 * x + 3] = static_cast<std::uint8_t>(w >> 24);
            }
        }
    }
    auto factory = GetDIBFactory();
    CDIBPtr dib = factory ? factory->GetDIBFromHGLOBAL(block, true) : CDIBPtr();
    sys::GlobalFree(block);
    return Finish(dib, keep32);
}

CDIBPtr DIBFromClipboardPicture(const std::uint8_t* bgra, int width, int height, bool hasAlpha, int keep32) {
    auto factory = GetDIBFactory();
    if (!factory || !bgra || width <= 0 || height <= 0) return {};
    CDIBPtr dib = factory->GetDIB(width, height, 32);
    if (dib.IsEmpty()) return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(dib->GetScanLine(height - 1 - y), bgra + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return hasAlpha ? Finish(dib, keep32) : Convert32To24(dib);
}
